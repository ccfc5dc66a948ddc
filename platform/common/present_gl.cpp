// The presentation step's GL half (present.h): the game's picture drawn into
// a framebuffer of the step's own where the context has framebuffer objects,
// else copied out of the back buffer into a texture; then drawn scaled over
// the cleared window. OpenGL 1.1 and, looked up by name, the
// GL_EXT_framebuffer_object calls. Not in the page's build: the page's canvas
// is scaled by its CSS.
#include "platform/common/present.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace plat::present {

#ifndef APIENTRY
#define APIENTRY
#endif

namespace {

int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// GL_EXT_framebuffer_object's names and calls (OpenGL 1.1's header has
// neither), and the two enums of OpenGL 1.2 and 1.4 the offscreen way uses
// (a context with framebuffer objects has both).
constexpr GLenum kFramebuffer = 0x8D40, kRenderbuffer = 0x8D41;
constexpr GLenum kColourAttachment0 = 0x8CE0, kDepthAttachment = 0x8D00;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kDepth16 = 0x81A5, kDepth24 = 0x81A6, kDepth32 = 0x81A7;
constexpr GLenum kClampToEdge = 0x812F;

struct FramebufferCalls {
    void(APIENTRY* genFramebuffers)(GLsizei, GLuint*);
    void(APIENTRY* deleteFramebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* bindFramebuffer)(GLenum, GLuint);
    void(APIENTRY* framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    GLenum(APIENTRY* checkFramebufferStatus)(GLenum);
    void(APIENTRY* genRenderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* deleteRenderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* bindRenderbuffer)(GLenum, GLuint);
    void(APIENTRY* renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);
};
// One set for the process: every context of a driver gives the same entry
// points (the calls are looked up again when a presenter attaches).
FramebufferCalls g_fbo;

template <typename F> bool Load(GetProc get, const char* name, F* call) {
    *call = reinterpret_cast<F>(get(name));
    return *call != nullptr;
}

// A whole token in the extension string (GL_EXT_framebuffer_object is also
// the start of GL_EXT_framebuffer_object_other).
bool HasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(all, name); at; at = std::strstr(at + 1, name))
        if ((at == all || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    return false;
}

} // namespace

bool Presenter::Attach() {
    attached_ = true;
    if (!getProc_ || !HasExtension("GL_EXT_framebuffer_object")) return false;
    // The window's own layout decides the framebuffer's: 8 bits a colour
    // channel only (a 16-bit window's picture would be drawn at another
    // precision than the window gives the game), its alpha, its depth.
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    if (red != 8 || green != 8 || blue != 8) return false;
    colourFormat_ = alpha > 0 ? GL_RGBA8 : GL_RGB8;
    depthFormat_ = depth <= 0 ? 0 : depth <= 16 ? kDepth16 : depth <= 24 ? kDepth24 : kDepth32;
    anySize_ = HasExtension("GL_ARB_texture_non_power_of_two");
    FramebufferCalls& f = g_fbo;
    return Load(getProc_, "glGenFramebuffersEXT", &f.genFramebuffers) &&
           Load(getProc_, "glDeleteFramebuffersEXT", &f.deleteFramebuffers) &&
           Load(getProc_, "glBindFramebufferEXT", &f.bindFramebuffer) &&
           Load(getProc_, "glFramebufferTexture2DEXT", &f.framebufferTexture2D) &&
           Load(getProc_, "glCheckFramebufferStatusEXT", &f.checkFramebufferStatus) &&
           Load(getProc_, "glGenRenderbuffersEXT", &f.genRenderbuffers) &&
           Load(getProc_, "glDeleteRenderbuffersEXT", &f.deleteRenderbuffers) &&
           Load(getProc_, "glBindRenderbufferEXT", &f.bindRenderbuffer) &&
           Load(getProc_, "glRenderbufferStorageEXT", &f.renderbufferStorage) &&
           Load(getProc_, "glFramebufferRenderbufferEXT", &f.framebufferRenderbuffer);
}

// The framebuffer at width x height (made, or its storage remade for a new
// size), with the window's framebuffer bound again. False when the driver
// won't complete it.
bool Presenter::MakeFramebuffer(int width, int height) {
    if (framebuffer_ != 0 && drawWidth_ == width && drawHeight_ == height) return true;
    const FramebufferCalls& f = g_fbo;
    if (framebuffer_ == 0) {
        f.genFramebuffers(1, &framebuffer_);
        glGenTextures(1, &colour_);
        if (depthFormat_ != 0) f.genRenderbuffers(1, &depth_);
    }
    const int wantWidth = anySize_ ? width : PowerOfTwoAtLeast(width);
    const int wantHeight = anySize_ ? height : PowerOfTwoAtLeast(height);
    GLint gameTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &gameTexture);
    glBindTexture(GL_TEXTURE_2D, colour_);
    if (wantWidth != colourWidth_ || wantHeight != colourHeight_) {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(colourFormat_), wantWidth, wantHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glPopClientAttrib();
        colourWidth_ = wantWidth;
        colourHeight_ = wantHeight;
    }
    // No mipmaps: a texture sampled with a mipmap filter isn't complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, GLuint(gameTexture));
    f.bindFramebuffer(kFramebuffer, framebuffer_);
    f.framebufferTexture2D(kFramebuffer, kColourAttachment0, GL_TEXTURE_2D, colour_, 0);
    if (depth_ != 0) {
        f.bindRenderbuffer(kRenderbuffer, depth_);
        f.renderbufferStorage(kRenderbuffer, depthFormat_, wantWidth, wantHeight);
        f.bindRenderbuffer(kRenderbuffer, 0);
        f.framebufferRenderbuffer(kFramebuffer, kDepthAttachment, kRenderbuffer, depth_);
    }
    const bool complete = f.checkFramebufferStatus(kFramebuffer) == kFramebufferComplete;
    f.bindFramebuffer(kFramebuffer, 0);
    drawWidth_ = width;
    drawHeight_ = height;
    return complete;
}

void Presenter::BindWindow() {
    if (!offscreen_) return;
    g_fbo.bindFramebuffer(kFramebuffer, 0);
    offscreen_ = false;
}

void Presenter::BeginFrame(const Layout& layout) {
    if (layout.Direct() || failed_ || layout.sourceWidth <= 0 || layout.sourceHeight <= 0) {
        BindWindow();
        return;
    }
    if (!attached_ && !Attach()) failed_ = true;
    if (!failed_ &&
        !(offscreen_ && drawWidth_ == layout.sourceWidth && drawHeight_ == layout.sourceHeight)) {
        BindWindow();
        if (!MakeFramebuffer(layout.sourceWidth, layout.sourceHeight)) {
            // The driver has the calls but not this framebuffer: copied from
            // now on, as a context without them is.
            Release();
            failed_ = true;
        }
    }
    if (failed_ || offscreen_) return;
    g_fbo.bindFramebuffer(kFramebuffer, framebuffer_);
    offscreen_ = true;
}

void Presenter::Forget() {
    texture_ = 0, textureWidth_ = textureHeight_ = 0;
    attached_ = failed_ = offscreen_ = false;
    framebuffer_ = colour_ = depth_ = 0;
    drawWidth_ = drawHeight_ = colourWidth_ = colourHeight_ = 0;
    lastSource_ = 0;
}

void Presenter::Release() {
    BindWindow();
    if (framebuffer_ != 0) g_fbo.deleteFramebuffers(1, &framebuffer_);
    if (depth_ != 0) g_fbo.deleteRenderbuffers(1, &depth_);
    if (colour_ != 0) glDeleteTextures(1, &colour_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    const bool failed = failed_, attached = attached_;
    Forget();
    failed_ = failed, attached_ = attached; // what the context can have stays known
}

void Presenter::Present(const Layout& layout) {
    const bool offscreen = offscreen_;
    if (!offscreen && layout.Direct()) return;
    BindWindow();
    if (layout.windowWidth <= 0 || layout.windowHeight <= 0) return; // minimised
    // Everything the step changes is saved here and put back below: the
    // attribute groups (enables, viewport, scissor, colour and texture state,
    // the bound texture, the read buffer) and the three matrices.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // What is drawn: the game's framebuffer, or the copy of the back buffer's
    // corner (of a window smaller than the picture, only what it holds).
    int sourceWidth = drawWidth_, sourceHeight = drawHeight_;
    int sourceTextureWidth = colourWidth_, sourceTextureHeight = colourHeight_;
    if (offscreen) {
        glBindTexture(GL_TEXTURE_2D, colour_);
        lastSource_ = colour_;
    } else {
        sourceWidth = layout.sourceWidth;
        sourceHeight = layout.sourceHeight;
        const int copyWidth = std::min(sourceWidth, layout.windowWidth);
        const int copyHeight = std::min(sourceHeight, layout.windowHeight);
        const int wantWidth = PowerOfTwoAtLeast(sourceWidth);
        const int wantHeight = PowerOfTwoAtLeast(sourceHeight);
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
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, wantWidth, wantHeight, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            textureWidth_ = wantWidth;
            textureHeight_ = wantHeight;
        }
        glReadBuffer(GL_BACK);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, copyWidth, copyHeight);
        sourceTextureWidth = textureWidth_;
        sourceTextureHeight = textureHeight_;
        lastSource_ = texture_;
    }
    const Rect& r = layout.shown;
    const bool whole = r.w % sourceWidth == 0 && r.h % sourceHeight == 0;
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The framebuffer's texture is exactly the picture (or its corner is):
    // its edge repeats at the picture's edge. OpenGL 1.1's clamp would blend
    // the border colour into the outer half pixel of a linear fit.
    const GLint wrap = offscreen ? GLint(kClampToEdge) : GLint(GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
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
        const float s = float(sourceWidth) / float(sourceTextureWidth);
        const float t = float(sourceHeight) / float(sourceTextureHeight);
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
