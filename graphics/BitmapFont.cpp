#include "graphics/BitmapFont.h"

#include "graphics/PixelSpace.h"
#include "graphics/TextureManager.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kGlyphCount = 95; // codes 32 to 126
constexpr int kFirstCode = 32;
constexpr int kColumns = 16;
constexpr float kCellWidth = 1.0f / 16.0f; // of the sheet's width
constexpr float kCellHeight = 1.0f / 8.0f; // of its height
} // namespace

BitmapFont::BitmapFont() : listBase(0), textureId(0), screenWidth(800), screenHeight(600), text{} {
}

BitmapFont::~BitmapFont() {
    Free();
}

void BitmapFont::Build(const char* path, int glyphWidth, int glyphHeight, int width, int height) {
    // Built once; a second build must not leave the first lists and sheet behind.
    Free();
    screenWidth = width;
    screenHeight = height;
    textureId = TextureManager::Instance()->LoadTexture(path, -1, false);
    listBase = glGenLists(kGlyphCount);
    glBindTexture(GL_TEXTURE_2D, GLuint(textureId));
    // No 95 free names in a row (or no context): compiling into names we were
    // not given would overwrite lists that are not ours.
    if (listBase == 0) return;
    for (int i = 0; i < kGlyphCount; ++i) {
        const float left = float(i % kColumns) * kCellWidth;
        const float right = left + kCellWidth;
        const float top = 1.0f - float(i / kColumns) * kCellHeight;
        const float bottom = top - kCellHeight;
        glNewList(listBase + GLuint(i), GL_COMPILE);
        glBegin(GL_TRIANGLE_STRIP);
        glTexCoord2f(right, top);
        glVertex2i(glyphWidth, glyphHeight);
        glTexCoord2f(left, top);
        glVertex2i(0, glyphHeight);
        glTexCoord2f(right, bottom);
        glVertex2i(glyphWidth, 0);
        glTexCoord2f(left, bottom);
        glVertex2i(0, 0);
        glEnd();
        // Fixed pitch: every glyph moves the pen by its width.
        glTranslated(glyphWidth, 0, 0);
        glEndList();
    }
}

void BitmapFont::Print(int x, int y, const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    PrintFormatted(x, y, nullptr, format, args);
    va_end(args);
}

void BitmapFont::PrintTinted(int x, int y, float r, float g, float b, const char* format, ...) {
    if (!format) return;
    const float tint[3] = {r, g, b};
    va_list args;
    va_start(args, format);
    PrintFormatted(x, y, tint, format, args);
    va_end(args);
}

void BitmapFont::PrintFormatted(int x, int y, const float* tint, const char* format,
                                std::va_list args) {
    const int formatted = std::vsnprintf(text, sizeof text, format, args);
    // vsnprintf reports the untruncated length; the buffer holds at most 255.
    int length = formatted < 0 ? 0 : formatted;
    if (length > int(sizeof text) - 1) length = int(sizeof text) - 1;
    if (formatted < 0) text[0] = '\0';
    // Without lists of our own, the bytes would name lists that are not ours.
    if (listBase == 0) length = 0;

    // One push for the tint and the lists alike: Mesa's pop of a push nested
    // inside another loses a colour set between the two.
    glPushAttrib(GL_CURRENT_BIT);
    if (tint) glColor4f(tint[0], tint[1], tint[2], 1.0f);
    glDisable(GL_LIGHTING);
    // Additive: each texel adds its colour, weighted by its alpha.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, GLuint(textureId));
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    PushPixelProjection(screenWidth, screenHeight);
    glTranslated(x, y, 0);
    // Byte c calls list listBase - 32 + c; a byte outside 32..126 names no list
    // and draws nothing. Unsigned bytes, so that codes 128..255 stay above.
    glListBase(listBase - kFirstCode);
    glCallLists(length, GL_UNSIGNED_BYTE, reinterpret_cast<const unsigned char*>(text));
    PopPixelProjection();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

void BitmapFont::Free() {
    // Nothing built yet: list 0 is no name of ours, and the sheet was never loaded.
    if (listBase != 0) glDeleteLists(listBase, kGlyphCount);
    TextureManager::Instance()->ReleaseTexture(textureId);
    listBase = 0;
    textureId = -1;
}
