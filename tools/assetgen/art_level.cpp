// Level 1, scene 1: the Violet Vale.
//  - plate003-0.tga (1024 x 1024, top-left 800 x 600 shown): a valley at
//    dusk, violet sky, moon, ridges, a lake and a dark meadow;
//  - plate003-2.tga / plate003-1.tga (512 x 1024, image and mask, the top
//    512 x 600 shown): an old tree in autumn leaf on a rock, the foreground
//    figure the game draws at (38, 0) over the valley. Everything below the
//    shown rows is outside the figure.
#include "assets.h"

#include <cmath>

namespace art {

namespace {

constexpr int kW = 800, kH = 600;
// The HUD's corner of the window (from the bottom left), which every picture
// keeps dark and quiet; here the meadow, the rock and the foot of the tree.
constexpr int kHudW = 336, kHudH = 56;

bool Valley(const std::string& path, std::vector<Swatch>& swatches) {
    Canvas cv(1024, 1024);
    const double horizon = 330, moonX = 640, moonY = 118;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Col c = Gradient({{0.0, Rgb(40, 26, 80)},
                              {0.45, Rgb(96, 62, 140)},
                              {0.8, Rgb(176, 108, 168)},
                              {1.0, Rgb(236, 156, 168)}},
                             y / horizon);
            double d = Length(x - moonX, y - moonY) / 90.0;
            c = Mix(c, Rgb(230, 210, 250), 0.4 / (1.0 + d * d * 3.0));
            double cloud = Smoothstep(0.58, 0.78, Fbm(x * 0.005, y * 0.03, 5, 301));
            c = Mix(c, Rgb(70, 44, 110), cloud * 0.4 * Smoothstep(300, 60, y));
            cv.At(x, y) = c;
            cv.Alpha(x, y) = 1.0;
        }
    Rng stars(302);
    for (int i = 0; i < 120; ++i) {
        int x = int(stars.Range(0, kW)), y = int(stars.Range(0, 200));
        cv.Paint(x, y, Rgb(250, 240, 255), stars.Range(0.2, 0.9) * (1.0 - y / 220.0));
    }
    FillShape(
        cv, int(moonX) - 40, int(moonY) - 40, int(moonX) + 41, int(moonY) + 41,
        [&](double px, double py) { return SdCircle(px, py, moonX, moonY, 34); },
        [&](double px, double py, double) {
            double m = Fbm(px * 0.08, py * 0.08, 3, 303);
            return Scale(Rgb(250, 240, 250), 0.92 + 0.1 * m);
        });
    const RidgeLayer ridges[] = {
        {300, 40, 0.005, 304, Rgb(150, 110, 176), Rgb(136, 96, 166)},
        {332, 30, 0.007, 305, Rgb(106, 72, 146), Rgb(90, 60, 130)},
        {364, 18, 0.009, 306, Rgb(70, 46, 110), Rgb(58, 38, 96)},
    };
    for (const RidgeLayer& l : ridges)
        FillBelowRidge(cv, kW, kH, l, [&](double px, double py, double depth) {
            Col c = Mix(l.top, l.bottom, Clamp01(depth / 40.0));
            return Scale(c, 0.94 + 0.12 * Fbm(px * 0.03, py * 0.03, 3, l.seed));
        });
    // The lake mirrors the sky and the ridges, darker and rippled.
    const double lakeTop = 372, lakeBottom = 452;
    for (int y = int(lakeTop); y < int(lakeBottom); ++y)
        for (int x = 0; x < kW; ++x) {
            double depth = y - lakeTop;
            double ripple = (Fbm(x * 0.01, y * 0.3, 3, 307) - 0.5) * 8.0;
            int sx = int(Clamp(x + ripple, 0, kW - 1));
            int sy = int(Clamp(lakeTop - depth * 2.2 - 2, 0, kH - 1));
            Col c = Mix(cv.At(sx, sy), Rgb(44, 34, 90), 0.35 + depth / 300.0);
            double glint = Smoothstep(0.72, 0.95, Fbm(x * 0.08, y * 0.8, 2, 308)) *
                           Smoothstep(90, 0, std::fabs(x - moonX));
            cv.At(x, y) = Mix(c, Rgb(240, 226, 255), glint * 0.6);
        }
    // The near shore and the meadow.
    FillBelow(
        cv, kW, kH, [&](double x) { return Ridge(x, 452, 10, 0.006, 309); },
        [&](double px, double py, double depth) {
            Col c = Mix(Rgb(58, 52, 86), Rgb(28, 24, 46), Clamp01(depth / 100.0));
            double grass = Fbm(px * 0.4, py * 0.05, 3, 310);
            return Scale(c, 0.85 + 0.3 * grass);
        });
    // Fireflies over the meadow.
    // None in the bottom-left corner, where the HUD is printed.
    Rng flies(311);
    for (int i = 0; i < 26; ++i) {
        double fx = flies.Range(20, 780), fy = flies.Range(400, 560), r = flies.Range(1.0, 2.0);
        if (fx < kHudW + 10 && fy > kH - kHudH - 10) continue;
        SoftShadow(
            cv, int(fx) - 8, int(fy) - 8, int(fx) + 9, int(fy) + 9,
            [&](double px, double py) { return SdCircle(px, py, fx, fy, r); }, Rgb(255, 226, 120),
            5, 0.5);
        FillShape(
            cv, int(fx) - 3, int(fy) - 3, int(fx) + 4, int(fy) + 4,
            [&](double px, double py) { return SdCircle(px, py, fx, fy, r * 0.6); },
            [&](double, double, double) { return Rgb(255, 246, 200); });
    }
    swatches.push_back({"Level1/Scene1/plate003-0.tga", Average(cv, 0, 0, kW, kH)});
    ExtendEdges(cv, kW, kH);
    return WriteTga24(path, cv);
}

// A capsule whose radius runs from ra at a to rb at b.
double SdTaper(double px, double py, double ax, double ay, double bx, double by, double ra,
               double rb) {
    double pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    double h = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    return Length(pax - bax * h, pay - bay * h) - Lerp(ra, rb, h);
}

struct Branch {
    double ax, ay, bx, by, ra, rb;
};

const Branch kBranches[] = {
    {190, 600, 182, 420, 34, 24}, {182, 420, 196, 300, 24, 17}, {196, 300, 150, 190, 16, 9},
    {196, 300, 270, 200, 15, 8},  {184, 380, 96, 300, 13, 6},   {190, 340, 330, 270, 12, 5},
    {150, 190, 100, 130, 8, 4},   {270, 200, 330, 140, 7, 3},   {96, 300, 50, 250, 6, 3},
    {330, 270, 400, 240, 5, 2.5}, {196, 300, 210, 150, 10, 5},
};

double TreeWood(double px, double py) {
    double d = 1e9;
    for (const Branch& b : kBranches)
        d = std::min(d, SdTaper(px, py, b.ax, b.ay, b.bx, b.by, b.ra, b.rb));
    // Roots spreading over the rock.
    d = std::min(d, SdTaper(px, py, 180, 560, 120, 600, 14, 6));
    d = std::min(d, SdTaper(px, py, 200, 560, 270, 604, 14, 6));
    return d;
}

struct Blob {
    double x, y, r;
};

std::vector<Blob> Canopy() {
    std::vector<Blob> blobs;
    Rng rng(321);
    const double centres[][3] = {{200, 150, 80}, {110, 140, 60}, {300, 160, 70}, {60, 240, 46},
                                 {380, 230, 52}, {200, 70, 60},  {140, 250, 40}, {260, 250, 46}};
    for (const auto& c : centres)
        for (int i = 0; i < 6; ++i) {
            double a = rng.Range(0, 2 * kPi), r = rng.Range(0, c[2] * 0.6);
            blobs.push_back(
                {c[0] + Cos(a) * r, c[1] + Sin(a) * r * 0.8, rng.Range(0.45, 0.7) * c[2]});
        }
    return blobs;
}

double TreeLeaves(double px, double py, const std::vector<Blob>& blobs) {
    double d = 1e9;
    for (const Blob& b : blobs) d = std::min(d, SdCircle(px, py, b.x, b.y, b.r));
    // A ragged, leafy edge.
    return d + (Fbm(px * 0.06, py * 0.06, 4, 322) - 0.5) * 26.0;
}

bool Tree(const std::string& imagePath, const std::string& maskPath) {
    Canvas cv(512, 1024);
    const int w = 512, h = 600;
    std::vector<Blob> blobs = Canopy();
    // The rock the tree grows on.
    auto rock = [&](double px, double py) {
        double d = SdEllipse(px, py, 200, 606, 170, 50);
        return d + (Fbm(px * 0.03, py * 0.03, 3, 323) - 0.5) * 16.0;
    };
    FillShapeSmooth(cv, 0, 520, w, h, rock, [&](double px, double py, double d) {
        // In the tree's shadow and the dusk: lit only towards its right end,
        // which lies beyond the HUD's corner.
        double lit = Clamp01((px - 300) / 120.0 - (py - 560) / 100.0);
        Col c = Mix(Rgb(36, 30, 52), Rgb(96, 84, 116), lit);
        c = Scale(c, 0.85 + 0.3 * Fbm(px * 0.07, py * 0.07, 4, 324));
        return Mix(c, Rgb(20, 16, 30), Smoothstep(-6, 0, d) * 0.5);
    });
    // Bark: dark, lit from the moon on the right, with long fissures.
    FillShape(
        cv, 0, 0, w, h, [&](double px, double py) { return TreeWood(px, py); },
        [&](double px, double py, double d) {
            double fissure = Fbm(px * 0.25, py * 0.02, 3, 325);
            Col c = Mix(Rgb(46, 30, 36), Rgb(110, 80, 84), Clamp01(0.5 + (px - 190) / 80.0));
            c = Scale(c, 0.7 + 0.5 * fissure);
            // The foot of the tree and its roots fall into the rock's shadow.
            c = Mix(c, Rgb(34, 26, 40), Smoothstep(500, 556, py) * 0.8);
            return Mix(c, Rgb(16, 10, 16), Smoothstep(-4, 0, d) * 0.6);
        });
    // Leaves: gold where the light falls, rust and wine in the shade. The
    // ragged outline is sampled finely, so where the foliage meets the sky
    // the mask and the image share one smooth edge.
    FillShapeSmooth(
        cv, 0, 0, w, h, [&](double px, double py) { return TreeLeaves(px, py, blobs); },
        [&](double px, double py, double d) {
            double lit = Clamp01(0.55 - (py - 150) / 260.0 + (px - 220) / 600.0);
            Col c = Gradient({{0.0, Rgb(90, 24, 40)},
                              {0.45, Rgb(184, 70, 40)},
                              {0.75, Rgb(232, 144, 56)},
                              {1.0, Rgb(255, 212, 110)}},
                             lit);
            double leaf = Fbm(px * 0.22, py * 0.22, 3, 326);
            c = Scale(c, 0.72 + 0.5 * leaf);
            return Mix(c, Rgb(50, 14, 28), Smoothstep(-10, 0, d) * 0.45);
        });
    // A few leaves on their way down.
    Rng rng(327);
    for (int i = 0; i < 14; ++i) {
        double lx = rng.Range(30, 470), ly = rng.Range(300, 540), a = rng.Range(0, kPi);
        double ca = Cos(a), sa = Sin(a);
        FillShape(
            cv, int(lx) - 8, int(ly) - 8, int(lx) + 9, int(ly) + 9,
            [&](double px, double py) {
                double u = (px - lx) * ca + (py - ly) * sa, v = -(px - lx) * sa + (py - ly) * ca;
                return SdEllipse(u, v, 0, 0, 5.0, 2.4);
            },
            [&](double, double, double) { return i % 3 ? Rgb(236, 150, 60) : Rgb(200, 80, 44); });
    }
    return WriteMaskPair(imagePath, maskPath, cv);
}

} // namespace

bool MakeLevel(const std::string& data, std::vector<Swatch>& swatches) {
    const std::string dir = data + "/Level1/Scene1/";
    return Valley(dir + "plate003-0.tga", swatches) &&
           Tree(dir + "plate003-2.tga", dir + "plate003-1.tga");
}

} // namespace art
