// The desktop icon: the studio's emblem on a clear ground, as PNG files in
// the freedesktop icon theme layout, one per size. Each size is drawn at
// about 512 pixels and boxed down, so the small ones stay smooth and round.
#include "assets.h"

namespace art {

bool MakeIcons(const std::string& dir) {
    for (int n : kIconSizes) {
        const int ss = (512 + n - 1) / n, big = n * ss;
        Canvas cv(big, big);
        double c = big * 0.5, r = big * 0.44;
        // A faint shadow under the rim, kept inside the icon's square.
        SoftShadow(
            cv, 0, 0, big, big,
            [&](double px, double py) { return SdCircle(px, py, c, c + r * 0.04, r); },
            Rgb(40, 24, 16), r * 0.08, 0.5);
        DrawEmblem(cv, c, c, r, false);
        // Box filter of the premultiplied colour and the coverage.
        Canvas small(n, n);
        const double w = 1.0 / (double(ss) * ss);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Col sum;
                double a = 0;
                for (int j = 0; j < ss; ++j)
                    for (int i = 0; i < ss; ++i) {
                        const Col& p = cv.At(x * ss + i, y * ss + j);
                        sum = Add(sum, p);
                        a += cv.Alpha(x * ss + i, y * ss + j);
                    }
                small.At(x, y) = Scale(sum, w);
                small.Alpha(x, y) = a * w;
            }
        std::string sub = dir + "/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps";
        if (!MakeDirs(sub) || !WritePngRgba(sub + "/tarvel.png", small)) return false;
    }
    return true;
}

} // namespace art
