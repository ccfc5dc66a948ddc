// The two logo slides, 1024 x 1024 of which the top-left 800 x 600 shows:
// the studio card (cream paper, a gold-and-navy medallion, "TARVEL WORKS")
// and the title card (a sunset over layered ridges, "Tarvel", "v0.1").
#include "assets.h"

#include <cmath>

namespace art {

namespace {

// The visible part of each slide. The paint loops, edge rules and averages stop at these bounds,
// although both canvases are 1024 square.
constexpr int kW = 800, kH = 600;

} // namespace

// The studio's emblem: a gold medallion round a dawn sky over mountains, drawn
// on a 104-pixel grid and scaled by r / 104 (at r = 104 every offset is the
// number written here).
void DrawEmblem(Canvas& cv, double cx, double cy, double r, bool shadow) {
    const double k = r / 104.0;
    // The shadow's disk is shifted by (2, 8) grid units, so the box is lopsided too: 30 above and
    // 50 below leave 38 and 42 units past the shifted disk, enough room for the blur of 22.
    if (shadow)
        SoftShadow(
            cv, int(cx - r - 40 * k), int(cy - r - 30 * k), int(cx + r + 40 * k),
            int(cy + r + 50 * k),
            [&](double px, double py) { return SdCircle(px, py, cx + 2 * k, cy + 8 * k, r); },
            Rgb(96, 64, 40), 22 * k, 0.45);
    // One box serves every shape below, so nothing drawn with it may reach past the rim. The extra
    // pixel on the far sides makes up for int() cutting fractions off.
    int x0 = int(cx - r - 2), y0 = int(cy - r - 2), x1 = int(cx + r + 3), y1 = int(cy + r + 3);
    // The gold rim, lit from the top left.
    FillShape(
        cv, x0, y0, x1, y1, [&](double px, double py) { return SdCircle(px, py, cx, cy, r); },
        [&](double px, double py, double d) {
            // At the top-left rim point both offsets are about -0.707 r, so their sum over 2.8 r
            // is about -0.5 and lit reaches 1. It is 0.5 at the centre and 0 at the bottom right.
            double lit = Clamp01(0.5 - ((px - cx) + (py - cy)) / (2.8 * r));
            Col c = Mix(pal::GoldDark(), pal::GoldLight(), lit);
            // d is negative inside the circle, so this darkens only the outermost three grid
            // units, by at most 35 percent.
            double bevel = Smoothstep(-3.0 * k, -0.5 * k, d) * 0.35;
            return Mix(c, pal::GoldDark(), bevel);
        });
    // At r = 104 this is about 89.4. The dark disk drawn next is 2.5 wider, which leaves roughly
    // 12 pixels of bright gold outside it.
    double ri = r * 0.86;
    FillShape(
        cv, x0, y0, x1, y1,
        [&](double px, double py) { return SdCircle(px, py, cx, cy, ri + 2.5 * k); },
        [&](double, double, double) { return pal::GoldDark(); });
    // The night-to-dawn sky inside.
    auto disk = [&](double px, double py) { return SdCircle(px, py, cx, cy, ri); };
    FillShape(cv, x0, y0, x1, y1, disk, [&](double, double py, double d) {
        // t reaches 1 at 0.6 ri below the centre. The lowest part of the disk keeps the dawn
        // colour, mostly behind the mountains.
        double t = Clamp01((py - (cy - ri)) / (1.6 * ri));
        Col c =
            Gradient({{0.0, Rgb(18, 26, 58)}, {0.55, Rgb(60, 40, 88)}, {1.0, Rgb(186, 88, 78)}}, t);
        return Mix(c, Rgb(8, 10, 24), Smoothstep(-10 * k, 0, d) * 0.5);
    });
    // Sun, mountains and stars, all clipped to the inner disk.
    auto clip = [&](double d, double px, double py) { return std::max(d, disk(px, py)); };
    // Turns an offset on the 104 grid into a canvas point. Rows grow downwards, so a negative dy
    // lies above the centre.
    auto at = [&](double dx, double dy) { return Pt{cx + dx * k, cy + dy * k}; };
    // The sun goes in before both mountain polygons, so that they cover its lower part.
    FillShape(
        cv, x0, y0, x1, y1,
        [&](double px, double py) {
            return clip(SdCircle(px, py, cx + 18 * k, cy + 6 * k, 24 * k), px, py);
        },
        [&](double, double py, double) {
            return Mix(pal::GoldLight(), pal::Gold(), Clamp01((py - cy + 18 * k) / (48 * k)));
        });
    // The outline follows the crest from left to right, then closes through two corners at the
    // height of the disk's bottom. Those corners lie outside the disk, and clip cuts them away.
    std::vector<Pt> far = {{cx - ri, cy + 40 * k},
                           at(-46, -6),
                           at(-20, 14),
                           at(10, -30),
                           at(56, 26),
                           at(76, 12),
                           {cx + ri, cy + 34 * k},
                           {cx + ri, cy + ri},
                           {cx - ri, cy + ri}};
    std::vector<Pt> near = {
        {cx - ri, cy + 46 * k}, at(-56, 30),        at(-10, 56),       at(40, 40),
        {cx + ri, cy + 60 * k}, {cx + ri, cy + ri}, {cx - ri, cy + ri}};
    FillShape(
        cv, x0, y0, x1, y1,
        [&](double px, double py) { return clip(SdPolygon(px, py, far), px, py); },
        [&](double px, double py, double) {
            // Brighter to the left and upwards, in keeping with the rim's light. The peak at (10,
            // -30) gets 0.6 - 0.056 + 0.112, about 0.66.
            double lit = Clamp01(0.6 - (px - cx) / (2 * ri) - (py - cy) / (3 * ri));
            return Mix(Rgb(120, 70, 96), pal::Cream(), lit);
        });
    // Snow caps on the big peak.
    std::vector<Pt> cap = {at(-8, -17), at(10, -30), at(27, -13),
                           at(16, -9),  at(8, -15),  at(-1, -8)};
    FillShape(
        cv, x0, y0, x1, y1, [&](double px, double py) { return SdPolygon(px, py, cap); },
        [&](double, double, double) { return Rgb(255, 250, 236); });
    FillShape(
        cv, x0, y0, x1, y1,
        [&](double px, double py) { return clip(SdPolygon(px, py, near), px, py); },
        [&](double, double py, double) {
            return Mix(Rgb(58, 34, 62), Rgb(28, 18, 40), Clamp01((py - cy - 30 * k) / (50 * k)));
        });
    // Each row holds dx, dy and radius in grid units. Position alone keeps the stars inside the
    // disk: the farthest, (-18, -64), is about 66 units out against an inner radius of 89.4. One
    // moved much farther would land on the gold.
    const double stars[][3] = {{-40, -48, 2.2}, {-62, -20, 1.5}, {-18, -64, 1.6}, {40, -50, 1.4}};
    for (const auto& s : stars)
        FillShape(
            cv, x0, y0, x1, y1,
            [&](double px, double py) {
                return SdCircle(px, py, cx + s[0] * k, cy + s[1] * k, s[2] * k);
            },
            [&](double, double, double) { return Rgb(255, 240, 200); });
}

namespace {

bool Logo(Typesetter& ts, const std::string& path, std::vector<Swatch>& swatches) {
    Canvas cv(1024, 1024);
    // Warm paper: a soft vignette and a fine grain.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The vignette is centred at (400, 280), a little above the middle. At the top-left
            // corner the squares add up to 0.59 + 0.44, which clamps to 1, the darkest paper.
            double dx = (x - 400.0) / 520.0, dy = (y - 280.0) / 420.0;
            double v = Clamp01(dx * dx + dy * dy);
            Col c = Mix(Rgb(244, 236, 218), Rgb(208, 190, 160), v);
            double grain = Fbm(x * 0.35, y * 0.35, 3, 11) - 0.5;
            // The noise runs thirty times faster down the page than across it, which draws the
            // fibres out into horizontal streaks.
            double fibre = Fbm(x * 0.02, y * 0.6, 3, 12) - 0.5;
            c = Scale(c, 1.0 + grain * 0.05 + fibre * 0.03);
            cv.At(x, y) = c;
            cv.Alpha(x, y) = 1.0;
        }
    DrawEmblem(cv, 400, 230, 104, true);

    // The footer: a navy band across the bottom under a gold double rule. It
    // gives the HUD in the bottom-left corner (up to about 52 pixels from the
    // bottom) a dark, quiet field to read on.
    const int footTop = 536;
    // Only the colour is replaced here; alpha is already 1 from the paper loop.
    for (int y = footTop; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double t = double(y - footTop) / (kH - footTop);
            Col c = Mix(Rgb(30, 38, 72), Rgb(18, 22, 46), t);
            double weave = Fbm(x * 0.05, y * 0.5, 3, 13) - 0.5;
            cv.At(x, y) = Scale(c, 1.0 + weave * 0.08);
        }
    for (double ry : {footTop - 4.5, footTop + 1.0})
        FillShape(
            cv, 0, int(ry) - 3, kW, int(ry) + 4,
            [&](double px, double py) {
                // The ends lie ten pixels beyond both sides, so the segment's rounded caps never
                // show. The upper rule is the thinner one.
                return SdSegment(px, py, -10, ry, kW + 10, ry) - (ry < footTop ? 0.6 : 1.0);
            },
            [&](double, double, double) { return ry < footTop ? pal::GoldDark() : pal::Gold(); });

    TextStyle name;
    name.top = pal::Slate();
    name.bottom = pal::Navy();
    name.shadow = Rgb(120, 90, 60);
    name.shadowBlur = 2;
    name.shadowOpacity = 0.35;
    name.shadowDy = 2;
    DrawTextCentred(cv, ts.Render("DejaVuSans-Bold.ttf", 54, "TARVEL WORKS", 2, 7), 400, 420, name);

    TextStyle small;
    small.top = small.bottom = pal::Wine();
    // Rendered before it is drawn because its width also places the rules on either side.
    TextLine presents = ts.Render("DejaVuSans.ttf", 19, "presents", 2, 4);
    DrawTextCentred(cv, presents, 400, 466, small);
    for (int side = -1; side <= 1; side += 2) {
        // a is the end near the word and b the far end, mirrored by side. For a width of 100 the
        // right rule runs from 468 to 570 and the left one from 332 to 230.
        double a = 400 + side * (presents.width / 2 + 18),
               b = 400 + side * (presents.width / 2 + 120);
        FillShape(
            cv, 0, 450, kW, 466,
            [&](double px, double py) { return SdSegment(px, py, a, 459, b, 459) - 0.8; },
            [&](double, double, double) { return pal::Gold(); });
        FillShape(
            cv, 0, 450, kW, 466,
            [&](double px, double py) {
                return SdBox(px, py, a - side * 6, 459, 2.6, 2.6, 0) + 0.0;
            },
            [&](double, double, double) { return pal::Gold(); });
    }
    // The average covers the visible area only, and is stored under the path relative to the data
    // folder. It is added before the write, so a failed write still leaves the entry.
    swatches.push_back({"SlideShows/Logo/Logo.tga", Average(cv, 0, 0, kW, kH)});
    // The drawing above is laid out within 800 x 600, so the rest of the square is left to this
    // call, which must follow the last drawing step.
    ExtendEdges(cv, kW, kH);
    return WriteTga24(path, cv);
}

bool Title(Typesetter& ts, const std::string& path, std::vector<Swatch>& swatches) {
    Canvas cv(1024, 1024);
    const double sunX = 520, sunY = 352, sunR = 64;
    // Sky: deep rose above, amber at the horizon, a glow round the sun and
    // long thin clouds.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double t = y / 380.0;
            Col c = Gradient({{0.0, Rgb(104, 34, 72)},
                              {0.35, Rgb(186, 62, 66)},
                              {0.7, Rgb(236, 118, 54)},
                              {1.0, Rgb(255, 186, 92)}},
                             t);
            // Vertical distance counts 1.4 times, so the glow is wider than tall. Its weight is
            // 0.55 at the sun and about 0.08 at 260 pixels to the side, without a hard edge.
            double d = Length(x - sunX, (y - sunY) * 1.4) / 260.0;
            c = Mix(c, Rgb(255, 214, 130), 0.55 / (1.0 + d * d * 6.0));
            double cloud = Fbm(x * 0.004, y * 0.045, 5, 21);
            // The second factor has its edges reversed: it is 1 down to row 120, one half at row
            // 230 and 0 from row 340, so the clouds fade out towards the horizon.
            double band = Smoothstep(0.55, 0.72, cloud) * Smoothstep(340, 120, y);
            c = Mix(c, Rgb(120, 40, 80), band * 0.55);
            // A rise and a fall that meet at 0.7 give a narrow peak, which lights the clouds'
            // edges and not their cores.
            double rim = Smoothstep(0.62, 0.7, cloud) * Smoothstep(0.8, 0.7, cloud);
            c = Mix(c, Rgb(255, 170, 110), rim * band * 0.5);
            cv.At(x, y) = c;
            cv.Alpha(x, y) = 1.0;
        }
    // Drawn over the finished sky, so no cloud crosses the sun, and before the ridges, which may
    // then hide its foot.
    FillShape(
        cv, int(sunX - sunR - 2), int(sunY - sunR - 2), int(sunX + sunR + 3), int(sunY + sunR + 3),
        [&](double px, double py) { return SdCircle(px, py, sunX, sunY, sunR); },
        [&](double, double py, double) {
            return Mix(Rgb(255, 246, 200), Rgb(255, 200, 110),
                       Clamp01((py - sunY + sunR) / (2 * sunR)));
        });
    // Ridges from far to near: each darker and less hazy.
    const RidgeLayer layers[] = {
        {352, 34, 0.006, 31, Rgb(214, 112, 86), Rgb(196, 96, 82)},
        {400, 48, 0.005, 32, Rgb(160, 66, 74), Rgb(134, 50, 66)},
        {460, 42, 0.007, 33, Rgb(100, 34, 58), Rgb(80, 26, 50)},
        // The nearest ridge stays above row 530, so its dark ground fills the
        // bottom-left corner where the HUD is printed.
        {500, 26, 0.004, 34, Rgb(54, 18, 36), Rgb(30, 10, 24)},
    };
    // The array order is the paint order: a nearer ridge must come later to cover the ones behind
    // it.
    for (const RidgeLayer& l : layers)
        FillBelowRidge(cv, kW, kH, l, [&](double px, double, double depth) {
            Col c = Mix(l.top, l.bottom, Clamp01(depth / 80.0));
            // The seed both picks the noise and shifts its sample position, so the layers do not
            // repeat one another's texture.
            double tex = Fbm(px * 0.05, depth * 0.05 + l.seed, 3, l.seed) - 0.5;
            return Scale(c, 1.0 + tex * 0.12);
        });

    TextStyle title;
    title.top = Rgb(255, 248, 228);
    title.bottom = pal::GoldLight();
    title.outline = Rgb(70, 20, 40);
    title.outlineRadius = 3;
    title.outlineOpacity = 0.9;
    title.shadow = Rgb(40, 8, 24);
    title.shadowBlur = 6;
    title.shadowOpacity = 0.7;
    title.shadowDy = 8;
    title.shadowDx = 4;
    TextLine name = ts.Render("DejaVuSans-Bold.ttf", 156, "Tarvel", 4, 2);
    // Worked out by hand instead of with DrawTextCentred, because the version label below is
    // placed from the same left edge.
    int left = 400 - name.width / 2;
    DrawText(cv, name, left, 250, title);

    // A copy, so the label keeps the title's outline and shadow colours. The radii and offsets
    // shrink to suit the much smaller letters.
    TextStyle ver = title;
    ver.top = ver.bottom = pal::GoldLight();
    ver.outlineRadius = 2;
    ver.shadowBlur = 3;
    ver.shadowDy = 3;
    ver.shadowDx = 2;
    TextLine v = ts.Render("DejaVuSans-Bold.ttf", 32, "v0.1", 2, 1);
    // The label ends six pixels short of the title's right edge: with widths of 500 and 70, left
    // is 150 and the label spans 574 to 644.
    DrawText(cv, v, left + name.width - v.width - 6, 300, ver);

    TextStyle hint;
    hint.top = hint.bottom = Rgb(236, 180, 150);
    DrawTextCentred(cv, ts.Render("DejaVuSans.ttf", 17, "click to continue", 2, 3), 400, 540, hint);

    swatches.push_back({"SlideShows/Logo/Title.tga", Average(cv, 0, 0, kW, kH)});
    ExtendEdges(cv, kW, kH);
    return WriteTga24(path, cv);
}

} // namespace

// The && stops at the first failure: if the logo cannot be written, the title is neither drawn nor
// added to swatches. On success the logo's swatch comes first.
bool MakeSlides(Typesetter& ts, const std::string& data, std::vector<Swatch>& swatches) {
    return Logo(ts, data + "/SlideShows/Logo/Logo.tga", swatches) &&
           Title(ts, data + "/SlideShows/Logo/Title.tga", swatches);
}

} // namespace art
