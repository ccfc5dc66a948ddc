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

// The GL step, at swap time with the window's context current: copies the
// source out of the back buffer into a texture of its own and draws it over
// the cleared window at layout.shown (nearest sampling at whole multiples,
// linear otherwise). Every GL state it touches is restored, the attribute and
// matrix stacks are as deep as before, and the bound texture is the game's.
// Nothing happens for a Direct layout.
class Presenter {
public:
    void Present(const Layout& layout);
    // The texture is forgotten (its context is gone); the next Present makes
    // another.
    void Forget() { texture_ = 0, textureWidth_ = textureHeight_ = 0; }
    unsigned Texture() const { return texture_; }

private:
    unsigned texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
};

// The request the launcher set (SetPresentation), for the backends.
const Presentation& Requested();
// True once the launcher set a request with --scale or TARVEL_SCALE: the
// player chose a scale, and fullscreen takes the desktop's mode as it is.
bool ScaleGiven();

} // namespace plat::present
