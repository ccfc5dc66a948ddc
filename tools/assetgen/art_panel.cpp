// The level's control-panel atlas (1024 x 256) and its mask. The game cuts
// fixed rectangles out of it; in texels, x from the left and y from the
// bottom row (our canvas rows are top-down, so row = 256 - y - h):
//   main plate   (627, 107, 174, 149)   side bar (0, 107, 12, 149)
//   extension    (12, 107, 615, 149)    selector (828, 136, 25, 94)
//   pressed cursor buttons (828|854|880|908, 231, 26|26|28|27, 25), drawn
//   opaque over the plate at plate offsets (29|54|80|108, 97)
//   selector pictures at x 829, 856, 882, 908, 934 (y 136, 24 x 94 each),
//   drawn opaque at plate offset (132, 12)
// The plate also shows the drag grip at plate offset (148, 115), 20 x 20,
// which the game only hit-tests. Side bar, extension and plate form one
// strip across the top 149 rows (the game lays them side by side when the
// panel is unfolded). The mask is black wherever a picture is opaque (the
// strip, the pressed buttons and the selector pictures) and white elsewhere.
#include "assets.h"

#include <cmath>
#include <string>

namespace art {

namespace {

constexpr int kAtlasW = 1024, kAtlasH = 256;
constexpr int kStripH = 149;
constexpr int kPlateX = 627, kPlateW = 174;
constexpr int kExtX = 12;
// The unfolded shelf lies under the HUD, which the game prints in the
// window's bottom-left corner up to about x 330, y 52. With the panel at its
// start (627, 5.9) the shelf begins at window x 13 (at x 1 when it is
// unfolded again), so its bottom-left kHudFieldW x kHudFieldH stays a plain,
// dark field, and so does the side bar's lower part beside it.
constexpr int kHudFieldW = 340, kHudFieldH = 50;

// Top-down canvas row of the top edge of an atlas rectangle given from the
// bottom row.
constexpr int Row(int y, int h) {
    return kAtlasH - y - h;
}

struct Rect {
    int x, y, w, h; // top-down canvas pixels
};

// A rectangle at a plate offset (from the plate's bottom-left corner).
Rect OnPlate(int ox, int oy, int w, int h) {
    return Rect{kPlateX + ox, Row(107 + oy, h), w, h};
}

const Rect kButtonsOnPlate[4] = {OnPlate(29, 97, 26, 25), OnPlate(54, 97, 26, 25),
                                 OnPlate(80, 97, 28, 25), OnPlate(108, 97, 27, 25)};
const Rect kButtonsPressed[4] = {{828, Row(231, 25), 26, 25},
                                 {854, Row(231, 25), 26, 25},
                                 {880, Row(231, 25), 28, 25},
                                 {908, Row(231, 25), 27, 25}};
const int kSelectorX[5] = {829, 856, 882, 908, 934};
const Rect kSelectorOnPlate = OnPlate(132, 12, 25, 94);
const Rect kGripOnPlate = OnPlate(148, 115, 20, 20);

Col BodyColour(double x, double y) {
    Col c = Gradient({{0.0, Rgb(70, 80, 122)}, {0.08, Rgb(54, 62, 100)}, {1.0, Rgb(26, 30, 58)}},
                     y / double(kStripH));
    double brush = Fbm(x * 0.004, y * 0.35, 4, 201) - 0.5;
    return Scale(c, 1.0 + brush * 0.16);
}

void GoldLine(Canvas& cv, double x0, double x1, double y, double half) {
    FillShape(
        cv, int(x0) - 2, int(y - half) - 2, int(x1) + 3, int(y + half) + 3,
        [&](double px, double py) { return SdSegment(px, py, x0, y, x1, y) - half; },
        [&](double, double py, double) {
            return Mix(pal::GoldLight(), pal::GoldDark(), Clamp01((py - y + half) / (2 * half)));
        });
}

// A sunken field: darker inside, shadowed along its top edge.
void Recess(Canvas& cv, Rect r, double radius) {
    double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    FillShape(
        cv, r.x - 2, r.y - 2, r.x + r.w + 2, r.y + r.h + 2,
        [&](double px, double py) { return SdBox(px, py, cx, cy, r.w / 2.0, r.h / 2.0, radius); },
        [&](double, double py, double d) {
            Col c = Mix(Rgb(14, 16, 34), Rgb(24, 28, 52), Clamp01((py - r.y) / r.h));
            c = Mix(c, Rgb(4, 4, 12), Smoothstep(r.y + 6.0, double(r.y), py) * 0.6);
            double rim = Smoothstep(-1.5, 0, d);
            return Mix(c, pal::GoldDark(), rim * 0.8);
        });
}

void Text(Canvas& cv, Typesetter& ts, const char* face, int size, const std::string& s, int x,
          int baseline, Col col) {
    TextStyle st;
    st.top = st.bottom = col;
    st.shadow = Rgb(6, 6, 16);
    st.shadowBlur = 1;
    st.shadowOpacity = 0.7;
    st.shadowDy = 1;
    DrawText(cv, ts.Render(face, size, s, 2), x, baseline, st);
}

// The strip: side bar, extension and plate sharing one body.
void Strip(Canvas& cv) {
    for (int y = 0; y < kStripH; ++y)
        for (int x = 0; x <= kPlateX + kPlateW - 1; ++x) {
            cv.At(x, y) = BodyColour(x, y);
            cv.Alpha(x, y) = 1.0;
        }
    // The plate's outer corners on the right are rounded: clear them first.
    const double px1 = kPlateX + kPlateW, r = 10;
    for (int y = 0; y < kStripH; ++y)
        for (int x = int(px1 - r) - 1; x < int(px1); ++x) {
            double d = SdBox(x + 0.5, y + 0.5, px1 - 60, kStripH / 2.0, 60, kStripH / 2.0, r);
            double cov = Coverage(d);
            cv.At(x, y) = Scale(cv.At(x, y), cov);
            cv.Alpha(x, y) *= cov;
        }
    // Trim: a light edge on top, gold rules along top and bottom.
    for (int x = 0; x < int(px1); ++x) {
        cv.Paint(x, 0, Rgb(150, 160, 200), 0.6 * cv.Alpha(x, 0));
        cv.Paint(x, kStripH - 1, Rgb(6, 6, 14), 0.8 * cv.Alpha(x, kStripH - 1));
    }
    GoldLine(cv, 14, px1 - 8, 5.5, 0.9);
    // The bottom rule starts right of the HUD field (see Extension).
    GoldLine(cv, kExtX + kHudFieldW + 8, px1 - 8, kStripH - 6.5, 0.9);
    FillShape(
        cv, kExtX + kHudFieldW, kStripH - 12, kExtX + kHudFieldW + 12, kStripH - 1,
        [&](double px, double py) {
            return (std::fabs(px - (kExtX + kHudFieldW + 5)) + std::fabs(py - (kStripH - 6.5)) -
                    3.5) *
                   0.7071;
        },
        [&](double, double, double) { return pal::Gold(); });
}

void SideBar(Canvas& cv) {
    // Two grooves and three diamonds: the handle that folds the shelf.
    // They stop short of the HUD field at the bottom.
    const int end = kStripH - kHudFieldH - 4;
    for (int y = 8; y < end; ++y) {
        double fade = Smoothstep(end, end - 6.0, y);
        cv.Paint(3, y, Rgb(8, 8, 20), 0.6 * fade);
        cv.Paint(8, y, Rgb(8, 8, 20), 0.6 * fade);
        cv.Paint(4, y, Rgb(120, 130, 170), 0.4 * fade);
        cv.Paint(9, y, Rgb(120, 130, 170), 0.4 * fade);
    }
    for (double cy : {24.0, 50.0, 76.0})
        FillShape(
            cv, 0, int(cy) - 6, 12, int(cy) + 7,
            [&](double px, double py) {
                return (std::fabs(px - 6) + std::fabs(py - cy) - 4.5) * 0.7071;
            },
            [&](double, double py, double) {
                return Mix(pal::GoldLight(), pal::GoldDark(), Clamp01((py - cy + 4.5) / 9));
            });
    // The seam between the bar and the shelf.
    for (int y = 2; y < end; ++y)
        cv.Paint(11, y, Rgb(8, 8, 20), 0.7 * Smoothstep(end, end - 6.0, y));
}

void Compass(Canvas& cv, double cx, double cy, double r) {
    FillShape(
        cv, int(cx - r - 3), int(cy - r - 3), int(cx + r + 4), int(cy + r + 4),
        [&](double px, double py) { return std::fabs(SdCircle(px, py, cx, cy, r - 2)) - 2.0; },
        [&](double, double py, double) {
            return Mix(pal::GoldLight(), pal::GoldDark(), Clamp01((py - cy + r) / (2 * r)));
        });
    for (int i = 0; i < 8; ++i) {
        double a = i * kPi / 4, len = i % 2 ? r * 0.55 : r * 0.9, wid = i % 2 ? 4.0 : 6.5;
        double dx = Cos(a), dy = Sin(a);
        std::vector<Pt> pt = {{cx + dx * len, cy + dy * len},
                              {cx - dy * wid, cy + dx * wid},
                              {cx - dx * 2, cy - dy * 2},
                              {cx + dy * wid, cy - dx * wid}};
        bool lightHalf = i % 2 == 0;
        FillShape(
            cv, int(cx - r), int(cy - r), int(cx + r + 1), int(cy + r + 1),
            [&](double px, double py) { return SdPolygon(px, py, pt); },
            [&](double px, double py, double) {
                double side = (px - cx) * dy - (py - cy) * dx;
                Col lit = lightHalf ? pal::Cream() : pal::GoldLight();
                Col dark = lightHalf ? Rgb(170, 150, 120) : pal::GoldDark();
                return side > 0 ? lit : dark;
            });
    }
    FillShape(
        cv, int(cx - 4), int(cy - 4), int(cx + 5), int(cy + 5),
        [&](double px, double py) { return SdCircle(px, py, cx, cy, 2.5); },
        [&](double, double, double) { return pal::Wine(); });
}

void Extension(Canvas& cv, Typesetter& ts) {
    // The left 12 columns stay plain: the unfolded side bar covers them.
    // The text sits in a recess above the HUD field; the field stays bare.
    Rect scroll{kExtX + 26, 13, 430, kStripH - kHudFieldH - 13 - 4};
    Recess(cv, scroll, 6);
    int x = scroll.x + 14;
    Text(cv, ts, "DejaVuSans-Bold.ttf", 15, "Level 1, Scene 1: the Violet Vale", x, 33,
         pal::GoldLight());
    const char* lines[] = {"Drag the grip at the top right to move the panel.",
                           "Click the bar on the left to fold this shelf away.",
                           "The four buttons choose the cursor; right-click turns the dial."};
    for (int i = 0; i < 3; ++i)
        Text(cv, ts, "DejaVuSans.ttf", 12, lines[i], x, 52 + i * 17, pal::Cream());
    Compass(cv, kExtX + 540, 74, 48);
}

// The face of button i inside its region. The fourth region (plate x
// 108..135) runs three columns into the selector's (from x 132), which is
// drawn over it; its face stops short of the selector by about the gap the
// other faces keep between them.
Rect Face(Rect r, int i) {
    if (i == 3) r.w = 132 - 108 - 1;
    return r;
}

// A cursor button face in `r` (top-down), raised or pressed.
void ButtonFace(Canvas& cv, Rect r, int cursor, bool pressed) {
    double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    double hw = r.w / 2.0 - 1.5, hh = r.h / 2.0 - 1.5;
    if (!pressed)
        SoftShadow(
            cv, r.x, r.y, r.x + r.w, r.y + r.h,
            [&](double px, double py) { return SdBox(px, py, cx + 0.5, cy + 1.2, hw, hh, 4); },
            Rgb(4, 4, 12), 2, 0.6);
    FillShape(
        cv, r.x, r.y, r.x + r.w, r.y + r.h,
        [&](double px, double py) { return SdBox(px, py, cx, cy, hw, hh, 4); },
        [&](double, double py, double d) {
            double t = Clamp01((py - r.y) / r.h);
            Col c = pressed ? Gradient({{0, pal::GoldLight()}, {1, pal::Gold()}}, t)
                            : Gradient({{0, Rgb(92, 104, 150)}, {1, Rgb(44, 50, 86)}}, t);
            double rim = Smoothstep(-1.6, 0, d);
            return Mix(c, pressed ? pal::GoldDark() : pal::Gold(), rim * 0.9);
        });
    // The figure, at 0.6 of its size, centred with its hot spot at the top left.
    double s = 0.6;
    double ox = r.x + (r.w - 32 * s) / 2 + (pressed ? 1 : 0);
    double oy = r.y + (r.h - 32 * s) / 2 + (pressed ? 1 : 0);
    DrawCursorFigure(cv, CursorKind(cursor), ox, oy, s);
}

void Plate(Canvas& cv, Typesetter& ts) {
    const int x0 = kPlateX;
    // An inner gold frame.
    FillShape(
        cv, x0, 0, x0 + kPlateW, kStripH,
        [&](double px, double py) {
            return std::fabs(SdBox(px, py, x0 + kPlateW / 2.0 - 1, kStripH / 2.0, kPlateW / 2.0 - 6,
                                   kStripH / 2.0 - 10, 6)) -
                   0.6;
        },
        [&](double, double, double) { return pal::GoldDark(); });
    Text(cv, ts, "DejaVuSans-Bold.ttf", 10, "CURSOR", x0 + 31, 23, pal::GoldLight());
    // The dial's slot (the selector picture covers its inside), before the
    // buttons, so a button face drawn too wide would show over it.
    Rect s = kSelectorOnPlate;
    Recess(cv, Rect{s.x, s.y - 2, s.w + 2, s.h + 4}, 3);
    for (int i = 0; i < 4; ++i) ButtonFace(cv, Face(kButtonsOnPlate[i], i), i, false);

    // The grip: a pad of raised studs.
    Rect g = kGripOnPlate;
    Recess(cv, Rect{g.x + 1, g.y + 1, g.w - 2, g.h - 2}, 4);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            double cx = g.x + 4.5 + i * 5.5, cy = g.y + 4.5 + j * 5.5;
            FillShape(
                cv, int(cx) - 3, int(cy) - 3, int(cx) + 4, int(cy) + 4,
                [&](double px, double py) { return SdCircle(px, py, cx, cy, 1.9); },
                [&](double, double py, double) {
                    return Mix(pal::GoldLight(), pal::GoldDark(), Clamp01((py - cy + 2) / 4));
                });
        }

    // The level's name and a hint pointing at the dial.
    Text(cv, ts, "DejaVuSans-Bold.ttf", 13, "Level 1", x0 + 14, 72, pal::Cream());
    Text(cv, ts, "DejaVuSans.ttf", 11, "Scene 1", x0 + 14, 88, Rgb(210, 200, 180));
    Recess(cv, Rect{x0 + 10, 98, 112, 36}, 5);
    Text(cv, ts, "DejaVuSans.ttf", 10, "right-click", x0 + 18, 113, pal::GoldLight());
    Text(cv, ts, "DejaVuSans.ttf", 10, "turns the dial", x0 + 18, 127, pal::GoldLight());
    std::vector<Pt> arrow = {{x0 + 127.0, 112}, {x0 + 127.0, 122}, {x0 + 131.0, 117}};
    FillShape(
        cv, x0 + 124, 108, x0 + 134, 126,
        [&](double px, double py) { return SdPolygon(px, py, arrow); },
        [&](double, double, double) { return pal::GoldLight(); });
}

// Selector picture k (0..4): the digit k + 1 over a column of five pips,
// k + 1 of them lit from the bottom.
void SelectorPicture(Canvas& cv, Typesetter& ts, int k) {
    Rect r{kSelectorX[k], Row(136, 94), 24, 94};
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            cv.At(x, y) = Mix(Rgb(12, 14, 30), Rgb(28, 32, 58), double(y - r.y) / r.h);
            cv.Alpha(x, y) = 1.0;
        }
    FillShape(
        cv, r.x, r.y, r.x + r.w, r.y + r.h,
        [&](double px, double py) {
            return std::fabs(SdBox(px, py, r.x + 12, r.y + 47, 11.2, 46.2, 3)) - 0.7;
        },
        [&](double, double, double) { return pal::Gold(); });
    TextLine digit = ts.Render("DejaVuSans-Bold.ttf", 16, std::to_string(k + 1), 2);
    TextStyle st;
    st.top = Rgb(255, 250, 230);
    st.bottom = pal::GoldLight();
    DrawTextCentred(cv, digit, r.x + 12, r.y + 20, st);
    for (int i = 0; i < 5; ++i) {
        double cx = r.x + 12, cy = r.y + 84 - i * 13.5;
        bool lit = i <= k;
        if (lit)
            SoftShadow(
                cv, r.x + 2, int(cy) - 9, r.x + 22, int(cy) + 10,
                [&](double px, double py) { return SdCircle(px, py, cx, cy, 4); },
                Rgb(255, 200, 90), 5, 0.45);
        FillShape(
            cv, r.x + 2, int(cy) - 7, r.x + 22, int(cy) + 8,
            [&](double px, double py) { return SdCircle(px, py, cx, cy, 4.6); },
            [&](double px, double py, double) {
                double hl = Smoothstep(3.0, 0.0, Length(px - cx + 1.5, py - cy + 1.5));
                Col base = lit ? Mix(pal::Gold(), Rgb(255, 246, 200), hl)
                               : Mix(Rgb(40, 44, 72), Rgb(80, 86, 120), hl * 0.6);
                return base;
            });
    }
}

} // namespace

bool MakePanel(Typesetter& ts, const std::string& data) {
    Canvas cv(kAtlasW, kAtlasH);
    Strip(cv);
    SideBar(cv);
    Extension(cv, ts);
    Plate(cv, ts);
    // The pressed buttons: the plate's own pixels round a pressed face, so the
    // highlight's margins match the plate it is drawn over.
    for (int i = 0; i < 4; ++i) {
        const Rect& from = kButtonsOnPlate[i];
        const Rect& to = kButtonsPressed[i];
        cv.Blit(cv, from.x, from.y, from.w, from.h, to.x, to.y);
        ButtonFace(cv, Face(to, i), i, true);
    }
    for (int k = 0; k < 5; ++k) SelectorPicture(cv, ts, k);
    return WriteMaskPair(data + "/Menu/menu.tga", data + "/Menu/menuMask.tga", cv);
}

} // namespace art
