// The cursor strip: 128 x 32, four 32 x 32 figures side by side, picture 0 at
// the left, with its mask. The game's hit point is the sprite's top-left
// corner, so every figure has its hot spot (finger tip, arrow tip) in the
// top-left pixel. Figures: 0 hand (use), 1 magnifier (look), 2 speech
// bubble (talk), 3 arrow (the pointer the game starts with). A dark outline,
// a light fill and a soft shadow make them read on any background.
#include "assets.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace art {

namespace {

using Sd = std::function<double(double, double)>; // grid units in, grid units out

struct Pen {
    Canvas& cv;
    double ox, oy, s; // hot spot in pixels, pixels per grid unit

    int X0() const { return int(std::floor(ox)) - 1; }
    int Y0() const { return int(std::floor(oy)) - 1; }
    int X1() const { return int(std::ceil(ox + 33 * s)) + 1; }
    int Y1() const { return int(std::ceil(oy + 33 * s)) + 1; }
    double U(double px) const { return (px - ox) / s; }
    double V(double py) const { return (py - oy) / s; }

    void Shadow(const Sd& sd) {
        double dx = 1.1, dy = 1.5;
        SoftShadow(
            cv, X0(), Y0(), X1() + 2, Y1() + 2,
            [&](double px, double py) { return sd(U(px) - dx, V(py) - dy) * s; }, Rgb(0, 0, 0),
            1.6 * s, 0.38);
    }

    // An outlined part: the outline ring first, then the fill shaded from
    // `top` to `bottom` down the drawing grid, with a light inner rim.
    void Part(const Sd& sd, Col top, Col bottom, double outline = 1.35, double opacity = 1.0) {
        FillShape(
            cv, X0(), Y0(), X1(), Y1(),
            [&](double px, double py) { return (sd(U(px), V(py)) - outline) * s; },
            [&](double, double, double) { return pal::Ink(); });
        FillShape(
            cv, X0(), Y0(), X1(), Y1(), [&](double px, double py) { return sd(U(px), V(py)) * s; },
            [&](double px, double py, double d) {
                Col c = Mix(top, bottom, Clamp01(V(py) / 30.0));
                double rim = 1.0 - Smoothstep(-2.2 * s, -0.6 * s, d);
                (void)px;
                return Mix(c, Rgb(255, 255, 255), 0.25 * (1.0 - rim));
            },
            opacity);
    }

    void Dot(double u, double v, double r, Col col) {
        FillShape(
            cv, X0(), Y0(), X1(), Y1(),
            [&](double px, double py) { return SdCircle(U(px), V(py), u, v, r) * s; },
            [&](double, double, double) { return col; });
    }
};

double Union(double a, double b) {
    return std::min(a, b);
}

const std::vector<Pt>& ArrowOutline() {
    static const std::vector<Pt> pts = {{1.0, 1.0},   {1.0, 24.0},  {6.5, 18.8}, {10.6, 27.6},
                                        {14.2, 26.0}, {10.2, 17.4}, {17.4, 17.4}};
    return pts;
}

Sd ArrowSd(double k) {
    return [k](double u, double v) {
        return SdPolygon(1.0 + (u - 1.0) / k, 1.0 + (v - 1.0) / k, ArrowOutline()) * k;
    };
}

void Arrow(Pen& p, double k) {
    Sd sd = ArrowSd(k);
    p.Shadow(sd);
    p.Part(sd, pal::Cream(), Rgb(226, 206, 168));
}

// The hand points along the diagonal to its finger tip at the top left. Its
// parts are laid out in a frame with lx across the hand and ly running from
// the finger tip towards the wrist.
void Hand(Pen& p) {
    const double r2 = std::sqrt(0.5);
    const double tipU = 0.9, tipV = 0.9;
    auto local = [=](double u, double v, double& lx, double& ly) {
        double du = u - tipU, dv = v - tipV;
        lx = (du - dv) * r2;
        ly = (du + dv) * r2;
    };
    auto seg = [&](double ax, double ay, double bx, double by, double r) -> Sd {
        return [=](double u, double v) {
            double lx, ly;
            local(u, v, lx, ly);
            return SdSegment(lx, ly, ax, ay, bx, by) - r;
        };
    };
    auto box = [&](double cx, double cy, double hw, double hh, double rr) -> Sd {
        return [=](double u, double v) {
            double lx, ly;
            local(u, v, lx, ly);
            return SdBox(lx, ly, cx, cy, hw, hh, rr);
        };
    };
    Sd palm = box(3.4, 18.6, 6.3, 5.8, 3.0);
    Sd finger = seg(0.0, 2.5, 0.0, 13.0, 2.5);
    Sd k1 = seg(2.9, 13.2, 2.9, 15.5, 2.3);
    Sd k2 = seg(5.5, 13.8, 5.5, 16.0, 2.2);
    Sd k3 = seg(7.9, 14.8, 7.9, 16.6, 2.0);
    Sd thumb = seg(-2.2, 19.0, -5.4, 13.8, 2.2);
    Sd cuff = box(3.4, 26.4, 6.6, 2.3, 1.0);
    Sd all = [&](double u, double v) {
        double d = Union(palm(u, v), finger(u, v));
        d = Union(d, Union(k1(u, v), Union(k2(u, v), k3(u, v))));
        return Union(d, Union(thumb(u, v), cuff(u, v)));
    };
    p.Shadow(all);
    Col skinTop = pal::Cream(), skinBottom = Rgb(236, 200, 160);
    p.Part(palm, skinTop, skinBottom);
    p.Part(k3, skinTop, skinBottom);
    p.Part(k2, skinTop, skinBottom);
    p.Part(k1, skinTop, skinBottom);
    p.Part(thumb, skinTop, skinBottom);
    p.Part(finger, skinTop, skinBottom);
    p.Part(cuff, pal::GoldLight(), pal::Gold());
}

void Look(Pen& p) {
    const double cx = 18.8, cy = 17.8, r = 7.0;
    Sd handle = [=](double u, double v) { return SdSegment(u, v, 23.6, 22.6, 29.2, 28.2) - 2.1; };
    Sd lens = [=](double u, double v) { return SdCircle(u, v, cx, cy, r); };
    Sd glass = [=](double u, double v) { return SdCircle(u, v, cx, cy, r - 2.0); };
    Sd arrow = ArrowSd(0.58);
    p.Shadow(
        [&](double u, double v) { return Union(arrow(u, v), Union(lens(u, v), handle(u, v))); });
    p.Part(arrow, pal::Cream(), Rgb(226, 206, 168));
    p.Part(handle, Rgb(150, 96, 52), Rgb(96, 56, 30));
    p.Part(lens, pal::GoldLight(), pal::Gold());
    // The glass lets the background through faintly; a crescent of light.
    FillShape(
        p.cv, p.X0(), p.Y0(), p.X1(), p.Y1(),
        [&](double px, double py) { return (glass(p.U(px), p.V(py)) + 0.2) * p.s; },
        [&](double px, double py, double) {
            double hl = Smoothstep(2.5, 0.0, SdCircle(p.U(px), p.V(py), cx - 1.6, cy - 1.8, 2.6));
            return Mix(Rgb(150, 214, 236), Rgb(255, 255, 255), hl);
        },
        0.6);
}

void Talk(Pen& p) {
    static const std::vector<Pt> tail = {{13.0, 21.0}, {10.6, 29.0}, {20.0, 23.0}};
    Sd bubble = [](double u, double v) {
        return Union(SdEllipse(u, v, 20.6, 16.8, 10.4, 7.6), SdPolygon(u, v, tail) - 0.4);
    };
    Sd arrow = ArrowSd(0.58);
    p.Shadow([&](double u, double v) { return Union(arrow(u, v), bubble(u, v)); });
    p.Part(arrow, pal::Cream(), Rgb(226, 206, 168));
    p.Part(bubble, Rgb(255, 250, 238), Rgb(232, 222, 200));
    for (int i = 0; i < 3; ++i) p.Dot(16.4 + 4.2 * i, 16.8, 1.35, pal::Wine());
}

} // namespace

void DrawCursorFigure(Canvas& cv, CursorKind kind, double ox, double oy, double s) {
    Pen p{cv, ox, oy, s};
    switch (kind) {
    case kCursorHand:
        Hand(p);
        break;
    case kCursorLook:
        Look(p);
        break;
    case kCursorTalk:
        Talk(p);
        break;
    case kCursorArrow:
        Arrow(p, 1.0);
        break;
    }
}

bool MakeCursors(const std::string& data) {
    Canvas strip(128, 32);
    for (int i = 0; i < 4; ++i) {
        // Each figure is drawn alone and copied in, so no shadow leaks into
        // the neighbouring picture.
        Canvas one(32, 32);
        DrawCursorFigure(one, CursorKind(i), 0.0, 0.0, 1.0);
        strip.Blit(one, 0, 0, 32, 32, 32 * i, 0);
    }
    return WriteMaskPair(data + "/Mouse/mouse.tga", data + "/Mouse/mouseMask.tga", strip);
}

} // namespace art
