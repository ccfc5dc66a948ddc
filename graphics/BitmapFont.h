// Single lines of ASCII text over the scene: a glyph sheet of 16 x 8 cells cut
// into 95 display lists (codes 32 to 126), printed in a screen-aligned
// orthographic space of the font's own.
#pragma once

class BitmapFont {
public:
    unsigned listBase; // first of the 95 glyph lists; list listBase + i draws code i + 32
    int textureId;     // the glyph sheet, -1 when it could not be loaded
    int screenWidth;   // the text space: x from 0 to screenWidth, left to right
    int screenHeight;  // y from 0 to screenHeight, bottom to top
    char text[256];    // the formatted line, at most 255 characters

    BitmapFont();
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Loads the sheet and compiles the glyph lists; needs a current GL context.
    void Build(const char* path, int glyphWidth, int glyphHeight, int screenWidth,
               int screenHeight);
    // printf-style text with the lower-left corner of its first glyph at (x, y).
    void Print(int x, int y, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    // Deletes the lists and hands the sheet back to the texture manager.
    void Free();
};
