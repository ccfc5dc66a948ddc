// The main menu's pictures:
//  - menu_background.tga (1024 x 1024, top-left 800 x 600 shown): a wine
//    velvet page with gold trim and a recessed window where the previews sit
//    (512 x 360 at window (145, 147) from the bottom left, i.e. columns
//    145..656 and rows 93..452 from the top);
//  - scene1..5.tga (512 x 512, top 512 x 360 shown): five previews, each with
//    its own dominant hue, calm on the left where the items are drawn over
//    them (columns 25..280, rows 175..326 of the preview);
//  - text.tga / textMask.tga (256 x 128): four 32-row bands, the top band is
//    the top item; white letters on black, the mask black under the letters
//    and their soft dark halo.
#include "assets.h"

#include <cmath>

namespace art {

namespace {

constexpr int kW = 800, kH = 600;
// The row is the bottom-up origin turned over: 600 - 147 - 360 = 93. The three numbers have to
// change together.
constexpr int kWinX = 145, kWinY = 93, kWinW = 512, kWinH = 360; // top-down
constexpr int kSceneW = 512, kSceneH = 360;

// A gold band, lit from the top, along the outline of a rounded rectangle
// from which the bottom-left HUD corner (kHudW x kHudH) is cut out; `inset`
// moves the cut that many pixels further in, for a band inside another.
constexpr int kHudW = 336, kHudH = 56;
void NotchedFrame(Canvas& cv, double cx, double cy, double hw, double hh, double radius,
                  double thickness, double inset) {
    // With inset 0 the corner is at (336, 544); with inset 6 it is at (342, 538), further up and
    // to the right.
    const double nx = kHudW + inset, ny = kH - kHudH - inset; // the notch's inner corner
    FillShape(
        cv, int(cx - hw - 3), int(cy - hh - 3), int(cx + hw + 4), int(cy + hh + 4),
        [&](double px, double py) {
            double page = SdBox(px, py, cx, cy, hw, hh, radius);
            // The notch box runs 100 pixels past the left and bottom edges of the page, so of its
            // rounded corners just the top right one shapes the band.
            double notch = SdBox(px, py, nx / 2 - 50, (ny + kH) / 2 + 50, nx / 2 + 50,
                                 (kH - ny) / 2 + 50, radius);
            // Taking the maximum with the negated notch subtracts it from the page, so the outline
            // turns inwards round the corner.
            double d = std::max(page, -notch);
            // This turns the solid into a band lying just inside its outline. With thickness 2, d
            // = 0 and d = -2 both give 0, the two rims, and d = -1 gives -1, the middle.
            return std::fabs(d + thickness / 2) - thickness / 2;
        },
        [&](double, double py, double) {
            double t = Clamp01((py - (cy - hh)) / (2 * hh));
            return Gradient({{0.0, pal::GoldLight()}, {0.5, pal::Gold()}, {1.0, pal::GoldDark()}},
                            t);
        });
}

void Diamond(Canvas& cv, double cx, double cy, double r, Col col) {
    FillShape(
        cv, int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3),
        [&](double px, double py) {
            // The sum of the two offsets grows by about 1.414 per pixel walked straight away from
            // an edge; the factor 0.7071 turns it back into pixels, the unit the other shapes hand
            // to FillShape.
            return (std::fabs(px - cx) + std::fabs(py - cy) - r) * 0.7071;
        },
        [&](double, double py, double) {
            return Mix(pal::GoldLight(), pal::GoldDark(), Clamp01((py - cy + r) / (2 * r)));
        });
    (void)col;
}

// Works from back to front: velvet, darkened corner, borders, window, lettering, ornaments. The
// later steps paint over the earlier ones, so the order matters. The average and the edge
// extension come last, when the shown area is finished.
bool Background(Typesetter& ts, const std::string& path, std::vector<Swatch>& swatches) {
    Canvas cv(1024, 1024);
    // Velvet: a deep wine with a faint diamond damask and soft mottling.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double t = y / double(kH);
            Col c = Mix(Rgb(136, 38, 64), Rgb(84, 20, 42), t);
            double dx = (x - 400.0) / 470.0, dy = (y - 300.0) / 380.0;
            // Darkens towards the corners by up to 35 percent. The squared distance is 0 at the
            // centre and about 1.35 in a corner, where the clamp holds the factor at 0.65.
            c = Scale(c, 1.0 - 0.35 * Clamp01(dx * dx + dy * dy));
            double u = (x + y) / 34.0, v = (x - y) / 34.0;
            double fu = u - std::floor(u), fv = v - std::floor(v);
            double line = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
            double damask = 1.0 - Smoothstep(0.0, 0.06, line);
            c = Mix(c, Rgb(150, 70, 70), damask * 0.10);
            // Noise of 0.5 leaves the colour as it is; 0.6 brightens it by 2.2 percent.
            c = Scale(c, 1.0 + (Fbm(x * 0.01, y * 0.01, 4, 51) - 0.5) * 0.22);
            cv.At(x, y) = c;
            cv.Alpha(x, y) = 1.0;
        }
    // The page border. It steps round the bottom-left corner (x < 336,
    // the bottom 56 rows), which stays plain, darker velvet: the HUD is
    // printed there.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The box spans x from -80 to 336 and y from 544 to 680. Its overhang keeps the soft
            // edge away from the window's own left and bottom borders, so the darkening fades
            // towards the page alone.
            double d = SdBox(x + 0.5, y + 0.5, kHudW / 2.0 - 40, kH - kHudH / 2.0 + 40,
                             kHudW / 2.0 + 40, kHudH / 2.0 + 40, 10);
            // The edges are given in falling order: the factor is 0 from 6 pixels outside the box
            // and reaches its full 30 percent 10 pixels inside.
            cv.At(x, y) = Scale(cv.At(x, y), 1.0 - 0.3 * Smoothstep(6, -10, d));
        }
    NotchedFrame(cv, 400, 300, 386, 286, 12, 2.0, 0);
    // This half size is 6 less than that of the outer band, and the inset is 6 to match, so the
    // gap between the two bands stays the same round the notch.
    NotchedFrame(cv, 400, 300, 380, 280, 9, 1.0, 6);

    // The preview window: a soft shadow round it, a bevelled gold frame and
    // a dark recess (the previews cover it; the static noise shows over it).
    double wcx = kWinX + kWinW / 2.0, wcy = kWinY + kWinH / 2.0;
    // Drawn before the frame, which then covers the middle of it. The shape sits 3 pixels to the
    // right and 7 down, hence the extra 10 rows at the bottom of the painted area.
    SoftShadow(
        cv, kWinX - 40, kWinY - 40, kWinX + kWinW + 40, kWinY + kWinH + 50,
        [&](double px, double py) {
            return SdBox(px, py, wcx + 3, wcy + 7, kWinW / 2.0 + 12, kWinH / 2.0 + 12, 8);
        },
        Rgb(10, 2, 6), 20, 0.7);
    // Fills a solid plate reaching 11 pixels beyond the window. The recess painted next overwrites
    // the inside, and the rim that remains is the frame.
    FillShape(
        cv, kWinX - 16, kWinY - 16, kWinX + kWinW + 16, kWinY + kWinH + 16,
        [&](double px, double py) {
            return SdBox(px, py, wcx, wcy, kWinW / 2.0 + 11, kWinH / 2.0 + 11, 7);
        },
        [&](double px, double py, double d) {
            // Brightest at the top and slightly brighter on the left: on the centre column it runs
            // from 1.0 at the upper rim (191 / 382 above the middle value of 0.5) down to 0.0 at
            // the lower one.
            double lit = Clamp01(0.5 - (py - wcy) / (kWinH + 22.0) - (px - wcx) / (3.0 * kWinW));
            Col c = Mix(pal::GoldDark(), pal::GoldLight(), lit);
            // The rim is 11 pixels wide, so d = -5.5 is its middle; the dark line fades out within
            // 1.6 pixels on either side.
            double groove = 1.0 - Smoothstep(0.0, 1.6, std::fabs(d + 5.5));
            return Mix(c, pal::GoldDark(), groove * 0.7);
        });
    for (int y = kWinY; y < kWinY + kWinH; ++y)
        for (int x = kWinX; x < kWinX + kWinW; ++x) {
            // Distance in pixels to the nearest side of the window, 0 on the outermost pixels.
            double edge = std::min(std::min(x - kWinX, kWinX + kWinW - 1 - x),
                                   std::min(y - kWinY, kWinY + kWinH - 1 - y));
            // This is 1 at the border and 0 from 24 pixels inwards, so the recess is darkest along
            // the frame, as if the frame cast a shade into it.
            double inner = 1.0 - Smoothstep(0, 24, edge);
            cv.At(x, y) = Mix(Rgb(58, 16, 32), Rgb(14, 4, 10), inner);
        }

    // Header and footer.
    TextStyle head;
    head.top = pal::GoldLight();
    head.bottom = pal::Gold();
    head.shadow = Rgb(20, 4, 10);
    head.shadowBlur = 3;
    head.shadowOpacity = 0.8;
    head.shadowDy = 3;
    TextLine name = ts.Render("DejaVuSans-Bold.ttf", 40, "TARVEL", 2, 10);
    DrawTextCentred(cv, name, 400, 66, head);
    for (int side = -1; side <= 1; side += 2) {
        // The rules follow the measured width of the title, so they keep their gap if the text
        // changes. For a width of 200 the left rule runs from 278 out to 130 and the right one
        // from 522 to 670.
        double a = 400 + side * (name.width / 2 + 22), b = 400 + side * (name.width / 2 + 170);
        FillShape(
            cv, 0, 40, kW, 60,
            [&](double px, double py) { return SdSegment(px, py, a, 50, b, 50) - 0.9; },
            [&](double, double, double) { return pal::Gold(); });
        Diamond(cv, a, 50, 5, pal::Gold());
        Diamond(cv, b + side * 8, 50, 3.5, pal::Gold());
    }
    TextStyle foot;
    foot.top = pal::Cream();
    foot.bottom = Rgb(226, 206, 176);
    foot.shadow = Rgb(20, 4, 10);
    foot.shadowBlur = 2;
    foot.shadowOpacity = 0.7;
    foot.shadowDy = 2;
    DrawTextCentred(cv,
                    ts.Render("DejaVuSans.ttf", 17, "Point at an entry to preview its scene", 2, 1),
                    400, 498, foot);
    // The copy keeps the shadow settings made above; equal top and bottom colours switch the
    // gradient off.
    TextStyle dim = foot;
    dim.top = dim.bottom = Rgb(206, 150, 96);
    DrawTextCentred(cv, ts.Render("DejaVuSans.ttf", 15, "Click Start Game to begin", 2, 1), 400,
                    522, dim);
    TextLine ver = ts.Render("DejaVuSans-Bold.ttf", 13, "v0.1", 2, 1);
    // Subtracting the width sets the text flush right, ending at x = 760, which leaves 20 pixels
    // to the inner border at x = 780.
    DrawText(cv, ver, 760 - ver.width, 578, dim);

    // Side ornaments: a gold stem with diamonds, left and right of the window.
    for (double sx : {70.0, 730.0}) {
        FillShape(
            cv, int(sx) - 3, 100, int(sx) + 4, 450,
            [&](double px, double py) { return SdSegment(px, py, sx, 110, sx, 440) - 0.8; },
            [&](double, double, double) { return pal::GoldDark(); });
        // The middle diamond is level with the centre of the window, 93 + 180 = 273, and the
        // others sit 123 rows above and below it.
        for (double y : {150.0, 273.0, 396.0}) Diamond(cv, sx, y, 9, pal::Gold());
        // Small diamonds close both ends of the stem and mark the midpoints between the large
        // ones: (150 + 273) / 2 = 211.5.
        for (double y : {110.0, 211.5, 334.5, 440.0}) Diamond(cv, sx, y, 3.5, pal::Gold());
    }

    swatches.push_back({"Menu/menu_background.tga", Average(cv, 0, 0, kW, kH)});
    // The loops above fill 800 x 600 of the 1024 x 1024 canvas; this gives the rest the colours of
    // the nearest shown edge before the file is written.
    ExtendEdges(cv, kW, kH);
    return WriteTga24(path, cv);
}

// ---- the five previews ---------------------------------------------------------

Canvas NewScene() {
    // The painters fill just the first 360 of the 512 rows; Scenes extends the last one downwards
    // afterwards.
    return Canvas(kSceneW, 512);
}

// Has to run first in a scene: it overwrites the colour of the shown rows and makes them opaque,
// and several later loops set the colour alone. Rows below the horizon get positions above 1 and
// are meant to be painted over.
void SkyGradient(Canvas& cv, const std::vector<Stop>& stops, double horizon) {
    for (int y = 0; y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            cv.At(x, y) = Gradient(stops, y / horizon);
            cv.Alpha(x, y) = 1.0;
        }
}

void Glow(Canvas& cv, double cx, double cy, double radius, Col col, double strength) {
    for (int y = 0; y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            double d = Length(x + 0.5 - cx, y + 0.5 - cy) / radius;
            // The strength halves at one radius and falls to a fifth at two, but never reaches
            // zero, so the loop covers the whole picture instead of a box. With strength 0.6 and
            // radius 70, 0.3 is left at 70 pixels.
            cv.Paint(x, y, col, strength / (1.0 + d * d));
        }
}

void Disc(Canvas& cv, double cx, double cy, double r, Col top, Col bottom) {
    FillShape(
        cv, int(cx - r - 2), int(cy - r - 2), int(cx + r + 3), int(cy + r + 3),
        [&](double px, double py) { return SdCircle(px, py, cx, cy, r); },
        [&](double, double py, double) {
            return Mix(top, bottom, Clamp01((py - cy + r) / (2 * r)));
        });
}

// Scene 1: sunrise over rolling hills, rose sky, fresh green slopes.
Canvas SunriseHills() {
    Canvas cv = NewScene();
    SkyGradient(cv,
                {{0.0, Rgb(150, 96, 160)},
                 {0.45, Rgb(232, 140, 160)},
                 {0.8, Rgb(255, 186, 160)},
                 {1.0, Rgb(255, 222, 170)}},
                190);
    // The glow goes on before the disc, so the sun keeps a crisp edge and its own colours.
    Glow(cv, 392, 176, 70, Rgb(255, 230, 170), 0.6);
    Disc(cv, 392, 176, 30, Rgb(255, 250, 220), Rgb(255, 214, 150));
    // Ordered from far to near; each hill hides the lower part of those before it.
    const RidgeLayer hills[] = {
        {196, 16, 0.008, 61, Rgb(196, 140, 170), Rgb(214, 160, 176)},
        {228, 22, 0.006, 62, Rgb(150, 150, 130), Rgb(176, 150, 150)},
        {268, 24, 0.005, 63, Rgb(100, 150, 90), Rgb(130, 160, 110)},
        {318, 20, 0.004, 64, Rgb(70, 130, 66), Rgb(96, 150, 80)},
    };
    for (const RidgeLayer& l : hills)
        FillBelowRidge(cv, kSceneW, kSceneH, l, [&](double px, double, double depth) {
            // Falls in a straight line from 1 in the sun's column to 0 at 360 pixels to either
            // side.
            double sun = Clamp01(1.0 - std::fabs(px - 392) / 360.0);
            Col c = Mix(l.top, l.bottom, Clamp01(depth / 40.0));
            // Warm light lies along the crest and is gone 12 pixels below it.
            return Mix(c, Rgb(255, 220, 170), sun * Smoothstep(12, 0, depth) * 0.45);
        });
    // A few round trees on the right-hand slopes.
    Rng rng(65);
    for (int i = 0; i < 9; ++i) {
        // Repeats the numbers of the third hill, so Ridge returns that same crest and the trees
        // stand 4 to 30 rows below it. If that hill is changed, these arguments must follow.
        double x = rng.Range(330, 505), base = Ridge(x, 268, 24, 0.005, 63) + rng.Range(4, 30);
        double r = rng.Range(5, 9);
        Disc(cv, x, base - r, r, Rgb(70, 120, 60), Rgb(40, 86, 44));
    }
    return cv;
}

// Scene 2: a city at night under the moon, lights on the water.
Canvas NightCity() {
    Canvas cv = NewScene();
    SkyGradient(cv, {{0.0, Rgb(12, 16, 52)}, {0.6, Rgb(30, 44, 108)}, {1.0, Rgb(72, 80, 156)}},
                270);
    Rng stars(71);
    for (int i = 0; i < 140; ++i) {
        int x = int(stars.Range(0, kSceneW)), y = int(stars.Range(0, 220));
        double b = stars.Range(0.3, 1.0);
        cv.Paint(x, y, Rgb(230, 236, 255), b);
    }
    Glow(cv, 430, 70, 40, Rgb(200, 210, 255), 0.35);
    FillShape(
        cv, 400, 40, 460, 100,
        [&](double px, double py) {
            // Subtracts a second circle, shifted up and to the right, from the moon, which leaves
            // a crescent open on that side.
            return std::max(SdCircle(px, py, 430, 70, 22), -SdCircle(px, py, 441, 63, 19));
        },
        [&](double, double py, double) {
            return Mix(Rgb(252, 250, 232), Rgb(224, 226, 212), Clamp01((py - 48) / 44));
        });
    const double water = 300;
    // Two rows of buildings, low on the left, tall on the right.
    Rng rng(72);
    // Row 0 is the far one, taller and paler; row 1 is drawn over it.
    for (int row = 0; row < 2; ++row) {
        double x = -4;
        while (x < kSceneW) {
            double w = rng.Range(18, 44);
            double t = x / kSceneW;
            // The squared position keeps the left low: in the far row it adds 42 pixels halfway
            // across and nearly 170 at the right edge.
            double hgt = (row == 0 ? 40 : 20) + rng.Range(10, 40) + t * t * (row == 0 ? 170 : 110);
            Col body = row == 0 ? Rgb(30, 34, 70) : Rgb(16, 18, 42);
            int x0 = int(x), x1 = int(x + w), y0 = int(water - hgt);
            for (int y = y0; y < int(water); ++y)
                for (int xx = x0; xx < x1; ++xx) {
                    // The first house starts at x = -4 and the last can run past the right edge,
                    // so the columns outside are skipped.
                    if (xx < 0 || xx >= kSceneW) continue;
                    Col c = Mix(body, Scale(body, 0.7), (y - y0) / hgt);
                    int wx = (xx - x0) % 6, wy = (y - y0) % 8;
                    // Each 6 x 8 cell holds a window 2 pixels wide and 3 high; the remaining tests
                    // keep bare wall at the sides and below the roof.
                    if (wx >= 2 && wx <= 3 && wy >= 3 && wy <= 5 && xx - x0 > 2 && x1 - xx > 2 &&
                        y - y0 > 4) {
                        // Hashes the cell and not the pixel, so the pixels of one window agree on
                        // being lit and on their tint.
                        uint32_t hsh = Hash((xx - x0) / 6 + x0 * 7, (y - y0) / 8, 73 + row);
                        // The low three bits light 2 windows in 8 in the far row and 3 in 8 in the
                        // near one; the tint comes from higher bits, apart from that choice.
                        if ((hsh & 7) < (row == 0 ? 2u : 3u))
                            c = Mix(Rgb(255, 206, 110), Rgb(255, 240, 190),
                                    (hsh >> 8 & 255) / 255.0);
                    }
                    cv.At(xx, y) = c;
                }
            x += w + rng.Range(0, 6);
        }
    }
    // The river: the sky and lights mirrored, broken by ripples.
    for (int y = int(water); y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            double depth = y - water;
            double ripple = (Fbm(x * 0.01, y * 0.25, 3, 74) - 0.5) * 6.0;
            int sx = int(Clamp(x + ripple, 0, kSceneW - 1));
            Col c = {0, 0, 0};
            for (int k = 0; k < 4; ++k) // a short vertical smear: light on moving water
                c = Add(
                    c, Scale(cv.At(sx, int(Clamp(water - depth * 1.3 - 1 - k * 3, 0, kSceneH - 1))),
                             0.25));
            Col base = Mix(Rgb(26, 34, 80), Rgb(10, 14, 40), Clamp01(depth / 60.0));
            cv.At(x, y) = Mix(base, c, 0.45);
        }
    return cv;
}

// Scene 3: a misty pine forest with light falling through.
Canvas Forest() {
    Canvas cv = NewScene();
    SkyGradient(cv, {{0.0, Rgb(190, 220, 170)}, {0.6, Rgb(140, 186, 130)}, {1.0, Rgb(90, 140, 86)}},
                360);
    // Pines in layers: hazier and paler further back, fewer on the left.
    Rng rng(81);
    const Col layerCol[] = {Rgb(120, 166, 112), Rgb(74, 128, 74), Rgb(36, 86, 44), Rgb(16, 54, 28)};
    for (int layer = 0; layer < 4; ++layer) {
        int count = 10 + layer * 4;
        double ground = 230 + layer * 36;
        for (int i = 0; i < count; ++i) {
            double x = rng.Range(-20, kSceneW + 20);
            // In the two nearest layers about 70 percent of the trees that land left of x = 300
            // are moved to the right, which keeps the area behind the menu items calm.
            if (layer >= 2 && x < 300 && rng.Unit() < 0.7) x = 300 + rng.Range(0, 230);
            double h = rng.Range(90, 150) * (0.7 + 0.15 * layer);
            double w = h * 0.32;
            double top = ground - h;
            Col c = layerCol[layer];
            FillShape(
                cv, int(x - w - 2), int(top - 2), int(x + w + 3), int(ground + 2),
                [&](double px, double py) {
                    // Stacked tiers with a ragged edge.
                    double t = Clamp01((py - top) / h);
                    // Runs from 0 to 1 five times down the tree. Each tier widens from 70 to 100
                    // percent of the outline and then jumps back, which makes the steps.
                    double tier = (t * 5.0) - std::floor(t * 5.0);
                    double half = w * (0.25 + 0.75 * t) * (0.7 + 0.3 * tier);
                    double trunk = py > ground - 8 ? 2.0 : 0.0;
                    double dx = std::fabs(px - x) - std::max(half * (py < top ? 0 : 1), trunk);
                    return std::max(dx, top - py);
                },
                [&](double px, double, double) {
                    double lit = Clamp01(0.5 + (x - px) / (2 * w));
                    return Mix(Scale(c, 0.85), Mix(c, Rgb(200, 230, 150), 0.25), lit);
                });
        }
        // Mist between the layers.
        for (int y = 0; y < kSceneH; ++y)
            for (int x = 0; x < kSceneW; ++x) {
                // Mist thickens from 70 rows above the layer's ground and fades out 60 rows below
                // it. It is painted after the layer's trees and before the next layer, so distant
                // trees gather more veils than near ones.
                double m =
                    Smoothstep(ground - 70, ground + 10, y) * Smoothstep(ground + 60, ground, y);
                m *= 0.25 + 0.35 * Fbm(x * 0.01, y * 0.03, 3, 82 + layer);
                cv.Paint(x, y, Rgb(210, 232, 200), m * 0.5);
            }
    }
    // Light shafts from the top right.
    for (int y = 0; y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            // Equal values of u lie on slanted lines: 100 rows further down, a shaft has moved 55
            // pixels to the left.
            double u = (x + y * 0.55) * 0.025;
            double shaft = Smoothstep(0.6, 0.9, ValueNoise(u, 1.5, 83));
            // No light left of x = 200, and less towards the ground; the last factor stays
            // positive because y ends at 359.
            shaft *= Smoothstep(200, 512, x) * (1.0 - y / 400.0);
            cv.Paint(x, y, Rgb(250, 250, 200), shaft * 0.22);
        }
    // The forest floor.
    FillBelow(
        cv, kSceneW, kSceneH, [&](double x) { return Ridge(x, 336, 8, 0.01, 84); },
        [&](double px, double py, double) {
            return Scale(Rgb(40, 80, 36), 0.9 + 0.2 * Fbm(px * 0.05, py * 0.05, 3, 85));
        });
    return cv;
}

// Scene 4: dunes under a white-hot sky, pyramids far to the right.
Canvas Desert() {
    Canvas cv = NewScene();
    SkyGradient(
        cv, {{0.0, Rgb(236, 200, 120)}, {0.6, Rgb(250, 226, 160)}, {1.0, Rgb(255, 240, 200)}}, 170);
    Glow(cv, 360, 60, 60, Rgb(255, 255, 230), 0.5);
    Disc(cv, 360, 60, 18, Rgb(255, 255, 240), Rgb(255, 246, 210));
    // Pyramids on the horizon.
    const double pyr[][3] = {{400, 168, 40}, {460, 170, 28}, {356, 170, 20}};
    for (const auto& p : pyr) {
        // The base is 2.6 times as wide as the height and reaches 2 rows below the given ground
        // row, where the first dune is drawn over it. {400, 168, 40} has its tip at (400, 128).
        std::vector<Pt> tri = {
            {p[0], p[1] - p[2]}, {p[0] + p[2] * 1.3, p[1] + 2}, {p[0] - p[2] * 1.3, p[1] + 2}};
        FillShape(
            cv, int(p[0] - p[2] * 1.4), int(p[1] - p[2] - 2), int(p[0] + p[2] * 1.4), int(p[1] + 4),
            [&](double px, double py) { return SdPolygon(px, py, tri); },
            [&](double px, double, double) {
                // The column of the tip divides the lit face from the shaded one.
                return px < p[0] ? Rgb(214, 160, 96) : Rgb(180, 124, 72);
            });
    }
    // Dunes: each with a lit face and a shaded face, fine ripples in the sand.
    struct D {
        double base, amp, freq;
        uint32_t seed;
    };
    const D dunes[] = {
        {172, 6, 0.01, 91}, {210, 22, 0.006, 92}, {262, 30, 0.005, 93}, {320, 26, 0.004, 94}};
    for (int i = 0; i < 4; ++i) {
        const D& d = dunes[i];
        // Takes the values 1, 2/3, 1/3 and 0 from the farthest dune to the nearest; it fades the
        // colour and flattens the ripples.
        double haze = (3 - i) / 3.0;
        FillBelow(
            cv, kSceneW, kSceneH, [&](double x) { return Ridge(x, d.base, d.amp, d.freq, d.seed); },
            [&](double px, double py, double depth) {
                // Height difference of the crest over 6 pixels. Rows count downwards, so sand
                // rising to the right gives a negative slope and is lit: -2 gives 1.0, +2 gives
                // 0.0.
                double slope = Ridge(px + 3, d.base, d.amp, d.freq, d.seed) -
                               Ridge(px - 3, d.base, d.amp, d.freq, d.seed);
                double lit = Clamp01(0.5 - slope * 0.25);
                Col c = Mix(Rgb(196, 128, 58), Rgb(242, 196, 112), lit);
                c = Mix(c, Rgb(226, 170, 96), Clamp01(depth / 60.0) * 0.5);
                double ripple =
                    Sin((px * 0.25 + py * 0.9 + Fbm(px * 0.02, py * 0.02, 2, d.seed) * 30));
                c = Scale(c, 1.0 + ripple * 0.025 * (1 - haze));
                return Mix(c, Rgb(250, 226, 170), haze * 0.45);
            });
    }
    // A cactus on the right-hand dune.
    auto cactus = [&](double px, double py) {
        double d = SdSegment(px, py, 470, 250, 470, 300) - 5;
        // The minimum joins the rounded strokes into one shape; each arm is a stroke outwards
        // followed by one upwards.
        d = std::min(d, SdSegment(px, py, 470, 280, 458, 280) - 3.5);
        d = std::min(d, SdSegment(px, py, 458, 280, 458, 262) - 3.5);
        d = std::min(d, SdSegment(px, py, 470, 272, 482, 272) - 3.5);
        return std::min(d, SdSegment(px, py, 482, 272, 482, 256) - 3.5);
    };
    FillShape(cv, 440, 240, 500, 310, cactus, [&](double px, double, double) {
        return px < 468 ? Rgb(96, 130, 60) : Rgb(62, 92, 44);
    });
    return cv;
}

// Scene 5: a turquoise sea with a lighthouse on a rock.
Canvas Sea() {
    Canvas cv = NewScene();
    const double horizon = 170;
    SkyGradient(cv,
                {{0.0, Rgb(96, 186, 220)}, {0.7, Rgb(170, 224, 236)}, {1.0, Rgb(220, 244, 240)}},
                horizon);
    // Soft clouds.
    for (int y = 0; y < int(horizon); ++y)
        for (int x = 0; x < kSceneW; ++x) {
            double c = Smoothstep(0.55, 0.75, Fbm(x * 0.008, y * 0.02, 5, 101));
            cv.Paint(x, y, Rgb(255, 255, 255), c * 0.7);
        }
    for (int y = int(horizon); y < kSceneH; ++y)
        for (int x = 0; x < kSceneW; ++x) {
            double depth = (y - horizon) / (kSceneH - horizon);
            Col c = Mix(Rgb(60, 190, 196), Rgb(14, 110, 140), depth);
            // Dividing by the depth stretches the waves towards the viewer: before the noise bends
            // them, crests are about 4 rows apart halfway down and 12 at the bottom.
            double wave = Sin(y * 0.9 / (0.15 + depth) + Fbm(x * 0.02, y * 0.05, 3, 102) * 8.0);
            double crest = Smoothstep(0.75, 1.0, wave) * (0.2 + 0.6 * depth);
            c = Mix(c, Rgb(200, 246, 240), crest * 0.35);
            // Glitter stays within 150 columns of x = 400 and dies away from the horizon to the
            // bottom row.
            double glitter = Smoothstep(0.8, 1.0, Fbm(x * 0.15, y * 0.6, 2, 103)) *
                             Smoothstep(150, 0, std::fabs(x - 400.0)) * (1 - depth);
            c = Mix(c, Rgb(255, 255, 240), glitter * 0.8);
            cv.At(x, y) = c;
        }
    // Rock and lighthouse on the right.
    auto rock = [&](double px, double py) {
        // Cuts the ellipse off at row 250, the waterline that the reflection below is mirrored
        // about.
        return std::max(SdEllipse(px, py, 430, 246, 70, 30), py - 250.0);
    };
    FillShape(cv, 350, 210, 512, 260, rock, [&](double px, double py, double) {
        double lit = Clamp01(0.6 - (px - 430) / 140.0);
        return Scale(Mix(Rgb(70, 76, 86), Rgb(130, 128, 120), lit),
                     0.9 + 0.2 * Fbm(px * 0.08, py * 0.08, 3, 104));
    });
    std::vector<Pt> tower = {{420, 120}, {436, 120}, {442, 226}, {414, 226}};
    FillShape(
        cv, 408, 100, 450, 230, [&](double px, double py) { return SdPolygon(px, py, tower); },
        [&](double px, double py, double) {
            // Bands of 22 rows counted from the top of the tower: rows 120 to 141 are light, 142
            // to 163 red, and so on.
            bool red = int((py - 120) / 22) % 2 == 1;
            Col c = red ? Rgb(200, 58, 52) : Rgb(246, 244, 236);
            return Scale(c, px < 426 ? 1.0 : 0.82);
        });
    FillShape(
        cv, 410, 98, 448, 124,
        [&](double px, double py) { return SdBox(px, py, 428, 114, 12, 6, 1); },
        [&](double, double, double) { return Rgb(255, 236, 150); });
    FillShape(
        cv, 410, 94, 448, 112,
        [&](double px, double py) {
            std::vector<Pt> roof = {{428, 96}, {442, 108}, {414, 108}};
            return SdPolygon(px, py, roof);
        },
        [&](double, double, double) { return Rgb(160, 40, 40); });
    // The rock's reflection, broken by the waves.
    for (int y = 250; y < 290; ++y)
        for (int x = 350; x < 512; ++x) {
            double ripple = Sin(y * 1.3 + x * 0.05) * 3.0;
            // 500 - y mirrors the row about 250, so row 260 tests the rock at row 240. The rock's
            // top at 216 lands on row 284, inside the loop's range.
            double d = SdEllipse(x + ripple, 500 - y, 430, 246, 70, 30);
            if (d < 0) cv.Paint(x, y, Rgb(20, 70, 86), 0.35 * Smoothstep(290, 250, y));
        }
    // A sail far out.
    std::vector<Pt> sail = {{150, 150}, {150, 170}, {136, 170}};
    FillShape(
        cv, 130, 146, 160, 176, [&](double px, double py) { return SdPolygon(px, py, sail); },
        [&](double, double, double) { return Rgb(255, 255, 250); });
    // The hull comes after the sail and covers its foot at row 170.
    FillShape(
        cv, 130, 168, 162, 178,
        [&](double px, double py) { return SdBox(px, py, 148, 172, 10, 2, 1.5); },
        [&](double, double, double) { return Rgb(120, 70, 50); });
    return cv;
}

bool Scenes(const std::string& data, std::vector<Swatch>& swatches) {
    // The position in this table sets the file number, so reordering it changes which preview
    // belongs to which menu item.
    Canvas (*makers[5])() = {SunriseHills, NightCity, Forest, Desert, Sea};
    for (int i = 0; i < 5; ++i) {
        Canvas cv = makers[i]();
        std::string name = "Menu/scene" + std::to_string(i + 1) + ".tga";
        swatches.push_back({name, Average(cv, 0, 0, kSceneW, kSceneH)});
        ExtendEdges(cv, kSceneW, kSceneH);
        // Stops at the first file that fails; swatches added up to then stay in the list.
        if (!WriteTga24(data + "/" + name, cv)) return false;
    }
    return true;
}

// ---- the item labels -------------------------------------------------------------

bool Items(Typesetter& ts, const std::string& data) {
    // Only "Start Game" leads anywhere yet; the other entries say so.
    const char* labels[4] = {"Start Game", "Gallery (soon)", "Options (soon)", "Credits (soon)"};
    Canvas cv(256, 128);
    for (int band = 0; band < 4; ++band) {
        TextLine line = ts.Render(band == 0 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf",
                                  band == 0 ? 22 : 20, labels[band], 6);
        // Puts the baselines at rows 23, 55, 87 and 119, leaving 8 rows in each band for
        // descenders.
        int baseline = band * 32 + 23;
        int x = 10;
        // The halo: a soft dark backing so white or yellow letters read over
        // any preview. Kept inside the band so no item darkens its neighbour.
        Gray halo = Blur(Dilate(line.cov, 1), 2);
        // The margin is 1 pixel for the dilation and 3 x 2 for the blur; the other 6 is the
        // padding passed to Render. The halo then starts at column 10 - 6 - 7 = -3, which is why
        // the next loop has to clip.
        int m = 1 + 6, ox = x - 6 - m, oy = baseline - line.baseline - m;
        Canvas layer(256, 128);
        for (int y = 0; y < halo.h; ++y)
            for (int xx = 0; xx < halo.w; ++xx) {
                int cx = ox + xx, cy = oy + y;
                if (cx < 0 || cx >= 256 || cy < band * 32 || cy >= band * 32 + 32) continue;
                // The gain of 1.6 makes the halo reach its full 0.75 wherever the blurred coverage
                // is 0.625 or more.
                layer.Paint(cx, cy, Rgb(0, 0, 0), Clamp01(halo.Get(xx, y) * 1.6) * 0.75);
            }
        TextStyle st;
        st.top = Rgb(255, 255, 255);
        st.bottom = Rgb(228, 228, 228);
        DrawText(layer, line, x, baseline, st);
        // Copies just this band's rows, so a letter reaching beyond them is cut off and cannot
        // touch the next item. Colour and alpha are copied together because the mask pair is made
        // from both.
        for (int y = band * 32; y < band * 32 + 32; ++y)
            for (int xx = 0; xx < 256; ++xx) {
                cv.At(xx, y) = layer.At(xx, y);
                cv.Alpha(xx, y) = layer.Alpha(xx, y);
            }
    }
    return WriteMaskPair(data + "/Menu/text.tga", data + "/Menu/textMask.tga", cv);
}

} // namespace

bool MakeMenu(Typesetter& ts, const std::string& data, std::vector<Swatch>& swatches) {
    // The pictures are made in this order and the chain ends at the first failure. The
    // background's swatch therefore comes before those of the scenes; the item labels add none.
    return Background(ts, data + "/Menu/menu_background.tga", swatches) && Scenes(data, swatches) &&
           Items(ts, data);
}

} // namespace art
