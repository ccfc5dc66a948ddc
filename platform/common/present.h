// The presentation step every desktop backend shares: the game draws its
// W x H picture in the back buffer's bottom-left corner as in a W x H window,
// and the layer shows it at a scale in the real window, centred, with black
// bars where the aspects differ, and maps the real pointer back into the
// game's pixels. No system headers; the GL step needs only OpenGL 1.1.
// Internal to platform/.
#pragma once

#include "platform/platform.h"

namespace plat::present {

// The largest integer scale a window is made at.
constexpr int kMaxScale = 8;

// The integer scale of a window for the request: the factor asked for, the
// desktop's own scale (at least 1) when none was, lowered until a window of
// scale x game size fits the work area (never below 1). *lowered says it had
// to be lowered. Fit starts from the desktop's scale, as Desktop does.
int ChooseScale(const Presentation& request, int desktopScale, int gameWidth, int gameHeight,
                int areaWidth, int areaHeight, bool* lowered);

// A rectangle in the real window's pixels, from its top-left corner, y down.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Where the game's picture lies in a real window.
struct Layout {
    int gameWidth = 0, gameHeight = 0; // the game's layout (options.txt's size)
    // The client size the game is told and draws in: the back buffer's
    // bottom-left sourceWidth x sourceHeight.
    int sourceWidth = 0, sourceHeight = 0;
    int windowWidth = 0, windowHeight = 0; // the real drawable
    Rect shown;                            // where the source is drawn
    // True when the source is the whole window at 1:1: nothing is copied and
    // the swap is the plain one.
    bool Direct() const {
        return sourceWidth == windowWidth && sourceHeight == windowHeight &&
               shown == Rect{0, 0, windowWidth, windowHeight};
    }
};

// The layout of a game of gameWidth x gameHeight in a window of
// windowWidth x windowHeight (either may be 0 for a minimised window).
// fit: the game draws at its own size and the picture is the largest that
// fits, fractional, centred. Otherwise the game draws in window / scale
// (each side at least 1) and the picture is that times scale from the
// top-left corner: at scale 1 the whole window, as a plain window is.
Layout Place(bool fit, int scale, int gameWidth, int gameHeight, int windowWidth, int windowHeight);

// A real pointer at (x, y) in the window's client area, in the game's
// layout pixels: the shown picture spans the game's W x H. A pointer outside
// the picture reads outside it (negative, or past the size); a picture of no
// size maps everything to 0.
void ToGame(const Layout& layout, int x, int y, int* gameX, int* gameY);

// A GL call of the current context by name (SDL_GL_GetProcAddress,
// wglGetProcAddress): the framebuffer-object calls past OpenGL 1.1.
using GetProc = void* (*)(const char* name);

// The GL step. Two ways, the same picture:
//   - drawn offscreen: where the context has framebuffer objects
//     (GL_EXT_framebuffer_object) and the window 8 bits a colour channel,
//     BeginFrame binds a W x H framebuffer of the step's own (a colour
//     texture with the window's alpha, a depth buffer of the window's depth
//     bits) for the game to draw its frame in, and Present draws that texture
//     into the window. Nothing is copied, and a window smaller than the
//     picture still shows all of it;
//   - copied: otherwise the game draws in the back buffer's bottom-left
//     corner and Present copies it out into a power-of-two texture.
// Present draws the picture over the cleared bars at layout.shown (nearest
// sampling at whole multiples, linear otherwise). Every GL state either
// touches is restored, the attribute and matrix stacks are as deep as before,
// and the bound texture is the game's.
class Presenter {
public:
    // Where the backend looks its context's calls up; without it the
    // picture is always copied.
    void UseProcs(GetProc get) { getProc_ = get; }
    // With the context current, before the game draws a frame (after each
    // swap, a change of layout, a context made current): binds the step's
    // framebuffer for a layout that isn't Direct, when it can be had, the
    // window's otherwise.
    void BeginFrame(const Layout& layout);
    // At swap time, the context current: the picture into the window, the
    // window's framebuffer left bound. Nothing happens for a Direct layout
    // the game drew in the window.
    void Present(const Layout& layout);
    // Its GL objects are forgotten (their context is gone); the next frame
    // makes others.
    void Forget();
    // Deletes its GL objects (their context current).
    void Release();
    // True between a BeginFrame that bound the step's framebuffer and the
    // next Present.
    bool DrawingOffscreen() const { return offscreen_; }
    // The texture the picture was last drawn from.
    unsigned Texture() const { return lastSource_; }

private:
    bool Attach();
    bool MakeFramebuffer(int width, int height);
    void BindWindow();

    GetProc getProc_ = nullptr;
    unsigned texture_ = 0; // the copy's
    int textureWidth_ = 0, textureHeight_ = 0;
    // The offscreen framebuffer: attached once per context; failed for good
    // when the context can't have one (the copy is used).
    bool attached_ = false, failed_ = false, offscreen_ = false;
    bool anySize_ = false; // textures of any size (else powers of two)
    unsigned colourFormat_ = 0, depthFormat_ = 0;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int drawWidth_ = 0, drawHeight_ = 0;     // the game's framebuffer
    int colourWidth_ = 0, colourHeight_ = 0; // its texture's size
    unsigned lastSource_ = 0;
};

// The request the launcher set (SetPresentation), for the backends.
const Presentation& Requested();
// True once the launcher set a request with --scale or TARVEL_SCALE: the
// player chose a scale, and fullscreen takes the desktop's mode as it is.
bool ScaleGiven();

} // namespace plat::present
