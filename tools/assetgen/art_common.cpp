// Helpers shared by the pictures: text with effects, edge extension.
#include "assets.h"

namespace art {

void DrawText(Canvas& cv, const TextLine& line, int x, int baseline, const TextStyle& st) {
    int ox = x - (line.baseline - line.ascent), oy = baseline - line.baseline;
    // The pad equals baseline - ascent, so ox puts the pen at x.
    if (st.shadowBlur > 0) {
        Gray sh = Blur(line.cov, st.shadowBlur);
        // Blurring widens the coverage by this margin on each side, so the origin moves back by
        // it: a blur of 3 shifts 9 pixels.
        int m = 3 * st.shadowBlur;
        PaintGray(
            cv, sh, ox - m + st.shadowDx, oy - m + st.shadowDy,
            [&](double, double) { return st.shadow; }, st.shadowOpacity);
    }
    if (st.outlineRadius > 0) {
        Gray ol = Dilate(line.cov, st.outlineRadius);
        int m = st.outlineRadius;
        PaintGray(
            cv, ol, ox - m, oy - m, [&](double, double) { return st.outline; }, st.outlineOpacity);
    }
    // The ramp covers three quarters of the ascent and ends on the baseline: ascent 40 gives 30
    // rows, and descenders keep the bottom colour.
    double top = baseline - line.ascent * 0.75, span = line.ascent * 0.75;
    PaintGray(cv, line.cov, ox, oy, [&](double, double py) {
        return Mix(st.top, st.bottom, Clamp01((py - top) / span));
    });
}

void DrawTextCentred(Canvas& cv, const TextLine& line, int cx, int baseline,
                     const TextStyle& style) {
    DrawText(cv, line, cx - line.width / 2, baseline, style);
}

double Ridge(double x, double base, double amp, double freq, uint32_t seed) {
    // Rows count downwards, so noise above 0.5 lifts the line: base 268, amp 24 and noise 0.75
    // give 256.
    return base - amp * (Fbm(x * freq, 3.7, 5, seed) - 0.5) * 2.0;
}

void ExtendEdges(Canvas& cv, int shownW, int shownH) {
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            if (x < shownW && y < shownH) continue;
            // Sources lie inside the shown area, which the loop skips, so copying in place reads
            // unchanged pixels.
            int sx = x < shownW ? x : shownW - 1, sy = y < shownH ? y : shownH - 1;
            cv.At(x, y) = cv.At(sx, sy);
            cv.Alpha(x, y) = cv.Alpha(sx, sy);
        }
}

} // namespace art
