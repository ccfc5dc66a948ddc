// Small software rasteriser for the asset generator: float canvases,
// anti-aliased shapes from signed distances, value noise, and the TGA writer.
//
// Everything here must give the same bytes on every run and machine, so it
// uses no libm transcendental functions (our own Sin/Cos/Atan2 below, sqrt is
// exactly rounded by IEEE), no clock and no unseeded randomness.
//
// Canvas coordinates are top-down: (0, 0) is the top-left pixel and pixel
// (x, y) has its centre at (x + 0.5, y + 0.5). The TGA writer turns this into
// the file's bottom-row-first order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

// ---- numbers ----------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;

double Clamp(double v, double lo, double hi);
double Clamp01(double v);
double Lerp(double a, double b, double t);
double Smoothstep(double e0, double e1, double x);
double Sin(double x);
double Cos(double x);
double Atan2(double y, double x);
double Length(double x, double y);

// xorshift32 with a fixed seed: the only randomness the art uses.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next();
    double Unit();                      // [0, 1)
    double Range(double lo, double hi); // [lo, hi)
};

uint32_t Hash(int x, int y, uint32_t seed);
double ValueNoise(double x, double y, uint32_t seed); // smooth, [0, 1]
double Fbm(double x, double y, int octaves, uint32_t seed);

// ---- colour -----------------------------------------------------------------

struct Col {
    double r = 0, g = 0, b = 0;
};

Col Rgb(int r, int g, int b); // 0..255 to 0..1
Col Mix(Col a, Col b, double t);
Col Scale(Col c, double k);
Col Add(Col a, Col b);
// A vertical multi-stop gradient: stops are (position 0..1, colour), sorted.
struct Stop {
    double at;
    Col col;
};
Col Gradient(const std::vector<Stop>& stops, double t);

// ---- canvases ----------------------------------------------------------------

// Premultiplied colour plus coverage. Opaque art keeps a == 1 everywhere;
// masked art starts transparent and its coverage becomes the mask.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Col> c;
    std::vector<double> a;

    Canvas() = default;
    Canvas(int width, int height);
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Col& At(int x, int y) { return c[y * w + x]; }
    const Col& At(int x, int y) const { return c[y * w + x]; }
    double& Alpha(int x, int y) { return a[y * w + x]; }
    double Alpha(int x, int y) const { return a[y * w + x]; }

    void FillOpaque(Col col);
    // Source-over of an unpremultiplied colour with the given opacity.
    void Paint(int x, int y, Col col, double alpha);
    // Copies a w x h block of another canvas to (dx, dy).
    void Blit(const Canvas& from, int sx, int sy, int bw, int bh, int dx, int dy);
};

// A single-channel coverage map (text, soft shadows).
struct Gray {
    int w = 0, h = 0;
    std::vector<double> v;

    Gray() = default;
    Gray(int width, int height) : w(width), h(height), v(size_t(width) * height, 0.0) {}
    double Get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0 : v[size_t(y) * w + x];
    }
    double& At(int x, int y) { return v[size_t(y) * w + x]; }
};

Gray Blur(const Gray& g, int radius); // three box passes, grows by 3 * radius each side
Gray Grow(const Gray& g, int margin); // same map with a clear margin added
Gray Dilate(const Gray& g, int radius);

// ---- shapes as signed distances (negative inside, in pixels) -------------------

struct Pt {
    double x, y;
};

double SdCircle(double px, double py, double cx, double cy, double r);
double SdBox(double px, double py, double cx, double cy, double hw, double hh, double radius);
double SdSegment(double px, double py, double ax, double ay, double bx, double by);
double SdPolygon(double px, double py, const std::vector<Pt>& pts);
double SdEllipse(double px, double py, double cx, double cy, double rx, double ry);
double Coverage(double d); // a one-pixel anti-aliased edge

// Cuts the box [x0, x1) x [y0, y1) down to the canvas.
inline void ClipBox(const Canvas& cv, int& x0, int& y0, int& x1, int& y1) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > cv.w) x1 = cv.w;
    if (y1 > cv.h) y1 = cv.h;
}

// Paints every pixel of the box [x0, x1) x [y0, y1) that the shape covers;
// `shade(x, y, d)` gives the colour at the pixel centre, d its distance.
template <class Sdf, class Shade>
void FillShape(Canvas& cv, int x0, int y0, int x1, int y1, Sdf sdf, Shade shade,
               double opacity = 1.0) {
    ClipBox(cv, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = sdf(px, py);
            double cov = Coverage(d);
            if (cov <= 0.0) continue;
            cv.Paint(x, y, shade(px, py, d), cov * opacity);
        }
}

// FillShape for shapes whose "distance" is not a true one (a circle union
// roughened by noise, say): there the one-sample edge of FillShape comes out
// stair-stepped. Pixels whose corners and centre lie clearly on one side are
// filled or skipped whole; every other pixel's coverage is the mean of 4 x 4
// sub-samples, each with an edge a quarter of a pixel wide.
template <class Sdf, class Shade>
void FillShapeSmooth(Canvas& cv, int x0, int y0, int x1, int y1, Sdf sdf, Shade shade) {
    ClipBox(cv, x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0) return;
    const int cw = x1 - x0 + 1;
    std::vector<double> corner(size_t(cw) * (y1 - y0 + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) corner[size_t(y - y0) * cw + (x - x0)] = sdf(x, y);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = sdf(px, py);
            const double* c0 = &corner[size_t(y - y0) * cw + (x - x0)];
            double lo = std::min({d, c0[0], c0[1], c0[cw], c0[cw + 1]});
            double hi = std::max({d, c0[0], c0[1], c0[cw], c0[cw + 1]});
            double cov;
            if (lo > 0.5)
                continue;
            else if (hi < -0.5)
                cov = 1.0;
            else {
                cov = 0.0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        cov += Coverage(4.0 * sdf(x + (i + 0.5) / 4, y + (j + 0.5) / 4));
                cov /= 16.0;
                if (cov <= 0.0) continue;
            }
            cv.Paint(x, y, shade(px, py, d), cov);
        }
}

// Paints a soft shadow of a shape: full `opacity` inside, fading out over
// `soft` pixels past the edge.
template <class Sdf>
void SoftShadow(Canvas& cv, int x0, int y0, int x1, int y1, Sdf sdf, Col col, double soft,
                double opacity) {
    ClipBox(cv, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double d = sdf(x + 0.5, y + 0.5);
            double t = 1.0 - Smoothstep(-soft * 0.5, soft, d);
            if (t <= 0.0) continue;
            cv.Paint(x, y, col, t * opacity);
        }
}

// Paints a coverage map at (ox, oy); `shade(x, y)` gives the colour.
template <class Shade>
void PaintGray(Canvas& cv, const Gray& g, int ox, int oy, Shade shade, double opacity = 1.0) {
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            double cov = g.v[size_t(y) * g.w + x];
            if (cov <= 0.0) continue;
            int cx = ox + x, cy = oy + y;
            if (!cv.Inside(cx, cy)) continue;
            cv.Paint(cx, cy, shade(cx + 0.5, cy + 0.5), cov * opacity);
        }
}

// ---- output ----------------------------------------------------------------------

// Average colour of the block [x0, x1) x [y0, y1), 0..255.
Col Average(const Canvas& cv, int x0, int y0, int x1, int y1);

// Canvas to file bytes. Opaque pictures are dithered (a tiny ordered dither
// keeps the long gradients free of bands); masked pairs get the mask as
// 255 - coverage in all three channels and the image as the premultiplied
// colour, which is never brighter than the coverage allows, so the image is
// exactly black wherever the mask is white.
bool WriteTga24(const std::string& path, const Canvas& cv);
bool WriteMaskPair(const std::string& imagePath, const std::string& maskPath, const Canvas& cv);
bool WriteTga32(const std::string& path, int w, int h, const std::vector<uint8_t>& rgbaTopDown);
// A canvas as an 8-bit RGBA PNG with straight (not premultiplied) colour.
bool WritePngRgba(const std::string& path, const Canvas& cv);
// The canvas as straight (not premultiplied) 8-bit RGBA, top row first.
std::vector<uint8_t> StraightRgba(const Canvas& cv);
// The canvas as the bytes of an RGBA PNG file.
bool PngBytes(const Canvas& cv, std::vector<uint8_t>* out);

bool MakeDirs(const std::string& dir);

} // namespace art
