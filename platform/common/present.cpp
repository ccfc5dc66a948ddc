// The presentation step (present.h): the scale's choice, the picture's place
// in the real window, the pointer's way back into the game's pixels, and the
// pointer's layout; the GL copy is in present_gl.cpp.
#include "platform/common/present.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {
Presentation g_requested;
bool g_given = false;
} // namespace

bool ParseScale(const char* text, Presentation* presentation) {
    if (!text || !presentation) return false;
    if (std::strcmp(text, "fit") == 0) {
        *presentation = {ScaleMode::Fit, 0};
        return true;
    }
    if (text[0] >= '1' && text[0] <= '0' + present::kMaxScale && text[1] == '\0') {
        *presentation = {ScaleMode::Fixed, text[0] - '0'};
        return true;
    }
    return false;
}

void SetPresentation(const Presentation& presentation) {
    g_requested = presentation;
    g_given = presentation.mode != ScaleMode::Desktop;
}

namespace present {

const Presentation& Requested() {
    return g_requested;
}

bool ScaleGiven() {
    return g_given;
}

int ChooseScale(const Presentation& request, int desktopScale, int gameWidth, int gameHeight,
                int areaWidth, int areaHeight, bool* lowered) {
    int scale = request.mode == ScaleMode::Fixed ? request.factor : desktopScale;
    scale = std::clamp(scale, 1, kMaxScale);
    const int wanted = scale;
    // A work area that can't be read (0) holds any window.
    while (scale > 1 && areaWidth > 0 && areaHeight > 0 &&
           (long(scale) * gameWidth > areaWidth || long(scale) * gameHeight > areaHeight))
        --scale;
    if (lowered) *lowered = scale != wanted;
    return scale;
}

Layout Place(bool fit, int scale, int gameWidth, int gameHeight, int windowWidth,
             int windowHeight) {
    Layout layout;
    layout.gameWidth = std::max(gameWidth, 1);
    layout.gameHeight = std::max(gameHeight, 1);
    layout.windowWidth = std::max(windowWidth, 0);
    layout.windowHeight = std::max(windowHeight, 0);
    if (fit) {
        layout.sourceWidth = layout.gameWidth;
        layout.sourceHeight = layout.gameHeight;
        // The largest picture of the game's aspect inside the window: compare
        // W * windowH with H * windowW to know which side limits it.
        const long long byWidth = (long long)layout.windowWidth * layout.gameHeight;
        const long long byHeight = (long long)layout.windowHeight * layout.gameWidth;
        Rect& r = layout.shown;
        if (byWidth <= byHeight) {
            r.w = layout.windowWidth;
            r.h = int(byWidth / layout.gameWidth);
        } else {
            r.h = layout.windowHeight;
            r.w = int(byHeight / layout.gameHeight);
        }
        r.x = (layout.windowWidth - r.w) / 2;
        r.y = (layout.windowHeight - r.h) / 2;
        return layout;
    }
    scale = std::clamp(scale, 1, kMaxScale);
    layout.sourceWidth = std::max(layout.windowWidth / scale, 1);
    layout.sourceHeight = std::max(layout.windowHeight / scale, 1);
    if (scale == 1) {
        layout.sourceWidth = layout.windowWidth;
        layout.sourceHeight = layout.windowHeight;
    }
    layout.shown = {0, 0, layout.sourceWidth * scale, layout.sourceHeight * scale};
    return layout;
}

namespace {
// Floor of a / b for b > 0, so a pointer left of the picture reads negative.
int FloorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return int(q);
}
} // namespace

void ToGame(const Layout& layout, int x, int y, int* gameX, int* gameY) {
    const Rect& r = layout.shown;
    int gx = 0, gy = 0;
    if (r.w > 0 && r.h > 0) {
        gx = FloorDiv((long long)(x - r.x) * layout.gameWidth, r.w);
        gy = FloorDiv((long long)(y - r.y) * layout.gameHeight, r.h);
    }
    if (gameX) *gameX = gx;
    if (gameY) *gameY = gy;
}

} // namespace present
} // namespace plat
