// The pictures of the Data/ tree, one maker per file group. Each writes its
// files under `data` (the Data folder itself) and returns false, after a
// message on stderr, when a file can't be written.
#pragma once

#include "raster.h"
#include "type.h"

#include <string>
#include <vector>

namespace art {

// The shown area of a picture and its average colour, for the summary the
// generator prints (each screen must be told apart by colour).
struct Swatch {
    std::string name;
    Col average;
};

bool MakeFont(Typesetter& ts, const std::string& data);
bool MakeCursors(const std::string& data);
bool MakeSlides(Typesetter& ts, const std::string& data, std::vector<Swatch>& swatches);
bool MakeMenu(Typesetter& ts, const std::string& data, std::vector<Swatch>& swatches);
bool MakePanel(Typesetter& ts, const std::string& data);
bool MakeLevel(const std::string& data, std::vector<Swatch>& swatches);
// The desktop icon, DIR/hicolor/<N>x<N>/apps/tarvel.png for every size below,
// and DIR/tarvel.ico, the Windows program's icon, with the sizes after it.
inline constexpr int kIconSizes[] = {256, 128, 64, 48, 32};
inline constexpr int kIcoSizes[] = {16, 32, 48, 256};
bool MakeIcons(const std::string& dir);

// The studio's emblem (the logo slide's medallion) centred on (cx, cy) with
// outer radius r, with or without its soft drop shadow.
void DrawEmblem(Canvas& cv, double cx, double cy, double r, bool shadow);

// The cursor figures, shared by the cursor strip and the panel's buttons.
// Each draws one figure with its hot spot at (ox, oy), `s` pixels per unit
// of the 32-pixel drawing grid.
enum CursorKind { kCursorHand = 0, kCursorLook = 1, kCursorTalk = 2, kCursorArrow = 3 };
void DrawCursorFigure(Canvas& cv, CursorKind kind, double ox, double oy, double s);

// Fills the hidden part of a picture (right of and below the shown w x h
// block) with the block's edge colours, so a sampling mistake never shows a
// hard black seam.
void ExtendEdges(Canvas& cv, int shownW, int shownH);

// A line of text set on a canvas: a soft shadow, an optional outline, and a
// fill shaded from `top` (cap height) to `bottom` (baseline).
struct TextStyle {
    Col top, bottom;
    Col outline;
    int outlineRadius = 0; // 0: none
    double outlineOpacity = 1.0;
    Col shadow;
    int shadowBlur = 0; // 0: none
    double shadowOpacity = 0.6;
    int shadowDx = 0, shadowDy = 0;
};
// `x` is the left end of the text, `baseline` its baseline row.
void DrawText(Canvas& cv, const TextLine& line, int x, int baseline, const TextStyle& style);
// The same, centred on column `cx`.
void DrawTextCentred(Canvas& cv, const TextLine& line, int cx, int baseline,
                     const TextStyle& style);

// A skyline: the row of a ridge at column x, wandering `amp` rows round `base`.
double Ridge(double x, double base, double amp, double freq, uint32_t seed);

// Paints every pixel of the w x h block below `ridge(x)` (a row per column);
// `shade(x, y, depth)` gives the colour, depth counting rows below the line.
template <class RidgeFn, class Shade>
void FillBelow(Canvas& cv, int w, int h, RidgeFn ridge, Shade shade) {
    for (int x = 0; x < w; ++x) {
        double r = ridge(x + 0.5);
        int y0 = int(r) - 1;
        if (y0 < 0) y0 = 0;
        for (int y = y0; y < h; ++y) {
            double cov = Clamp01(y + 1.0 - r);
            if (cov > 0) cv.Paint(x, y, shade(x + 0.5, y + 0.5, y + 0.5 - r), cov);
        }
    }
}

// A ridge line, Ridge(x, base, amp, freq, seed), and the colours its ground is
// shaded between from the line downwards.
struct RidgeLayer {
    double base, amp, freq;
    uint32_t seed;
    Col top, bottom;
};

// FillBelow the layer's ridge line.
template <class Shade>
void FillBelowRidge(Canvas& cv, int w, int h, const RidgeLayer& l, Shade shade) {
    FillBelow(
        cv, w, h, [&](double x) { return Ridge(x, l.base, l.amp, l.freq, l.seed); }, shade);
}

// The house palette.
namespace pal {
inline Col Ink() {
    return Rgb(24, 18, 30);
}
inline Col Cream() {
    return Rgb(246, 236, 214);
}
inline Col Gold() {
    return Rgb(226, 172, 72);
}
inline Col GoldLight() {
    return Rgb(255, 222, 140);
}
inline Col GoldDark() {
    return Rgb(128, 84, 30);
}
inline Col Wine() {
    return Rgb(92, 26, 44);
}
inline Col WineDark() {
    return Rgb(46, 12, 24);
}
inline Col Navy() {
    return Rgb(26, 34, 66);
}
inline Col Slate() {
    return Rgb(44, 52, 82);
}
} // namespace pal

} // namespace art
