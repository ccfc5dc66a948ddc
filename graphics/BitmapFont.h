// Single lines of ASCII text over the scene: a glyph sheet of 16 x 8 cells cut
// into 95 display lists (codes 32 to 126), printed in a screen-aligned
// orthographic space of the font's own.
// Fonts are independent: a second BitmapFont built from another sheet of the
// same 16 x 8 layout has lists and a sheet of its own.
#pragma once

#include <cstdarg>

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
    // printf-style text with the lower-left corner of its first glyph at (x, y),
    // in the current colour.
    void Print(int x, int y, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    // One line of printf-style text in a tint, for a screen's own lines.
    // (x, y) is the lower-left corner of the first glyph in the font's text
    // space: pixels with the origin at the bottom left, y up, screenWidth x
    // screenHeight of them over the viewport - the window's own pixels when
    // Build was given the window's size, as the game's font is. The glyphs are
    // the sheet's texels times (r, g, b) (each 0 to 1), added to the frame as
    // Print adds them. It leaves the GL state as Print does, and the current
    // colour as it was (the current-state group is pushed and popped around
    // the tint), so the attribute stack is as deep as before.
    void PrintTinted(int x, int y, float r, float g, float b, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 7, 8)))
#endif
        ;
    // Deletes the lists and hands the sheet back to the texture manager.
    void Free();

private:
    void PrintFormatted(int x, int y, const float* tint, const char* format, std::va_list args);
};
