// The presentation step's GL copy (present.h): the game's picture out of the
// back buffer into a texture, drawn scaled over the cleared window. OpenGL 1.1
// only. Not in the page's build: the page's canvas is scaled by its CSS.
#include "platform/common/present.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>

namespace plat::present {

namespace {
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}
} // namespace

void Presenter::Present(const Layout& layout) {
    if (layout.Direct()) return;
    if (layout.windowWidth <= 0 || layout.windowHeight <= 0) return; // minimised
    // Everything the step changes is saved here and put back below: the
    // attribute groups (enables, viewport, scissor, colour and texture state,
    // the bound texture, the read buffer) and the three matrices.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    const int copyWidth = std::min(layout.sourceWidth, layout.windowWidth);
    const int copyHeight = std::min(layout.sourceHeight, layout.windowHeight);
    const int wantWidth = PowerOfTwoAtLeast(layout.sourceWidth);
    const int wantHeight = PowerOfTwoAtLeast(layout.sourceHeight);
    if (texture_ == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture_ = name;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (textureWidth_ != wantWidth || textureHeight_ != wantHeight) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, wantWidth, wantHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        textureWidth_ = wantWidth;
        textureHeight_ = wantHeight;
    }
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, copyWidth, copyHeight);
    const Rect& r = layout.shown;
    const bool whole = r.w % layout.sourceWidth == 0 && r.h % layout.sourceHeight == 0;
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // The bars are black: each strip of the window the picture leaves is
    // cleared on its own (a full clear would cost a window of fragments).
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    const int W = layout.windowWidth, H = layout.windowHeight;
    const int left = std::clamp(r.x, 0, W), right = std::clamp(r.x + r.w, 0, W);
    const int top = std::clamp(r.y, 0, H), bottom = std::clamp(r.y + r.h, 0, H);
    const int bars[4][4] = {
        {0, 0, W, H - bottom},                        // below the picture (GL's y is up)
        {0, H - top, W, top},                         // above it
        {0, H - bottom, left, bottom - top},          // left of it
        {right, H - bottom, W - right, bottom - top}, // right of it
    };
    for (const auto& bar : bars) {
        if (bar[2] <= 0 || bar[3] <= 0) continue;
        glScissor(bar[0], bar[1], bar[2], bar[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    if (r.w > 0 && r.h > 0) {
        glViewport(0, 0, layout.windowWidth, layout.windowHeight);
        for (GLenum off : {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_FOG,
                           GL_CULL_FACE, GL_STENCIL_TEST, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                           GL_COLOR_MATERIAL, GL_DITHER, GL_COLOR_LOGIC_OP})
            glDisable(off);
        glEnable(GL_TEXTURE_2D);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4f(1, 1, 1, 1);
        for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPushMatrix();
            glLoadIdentity();
        }
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, layout.windowWidth, 0, layout.windowHeight, -1, 1);
        // From the top-left rectangle to GL's bottom-up window coordinates.
        const float x0 = float(r.x), x1 = float(r.x + r.w);
        const float y0 = float(layout.windowHeight - r.y - r.h);
        const float y1 = float(layout.windowHeight - r.y);
        const float s = float(layout.sourceWidth) / float(textureWidth_);
        const float t = float(layout.sourceHeight) / float(textureHeight_);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(x0, y0);
        glTexCoord2f(s, 0);
        glVertex2f(x1, y0);
        glTexCoord2f(s, t);
        glVertex2f(x1, y1);
        glTexCoord2f(0, t);
        glVertex2f(x0, y1);
        glEnd();
        for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPopMatrix();
        }
    }
    glPopClientAttrib();
    glPopAttrib(); // the matrix mode, the binding and every enable come back
}

} // namespace plat::present
