/*
 * Supplies the arithmetic, noise, colours, pixel buffers, shape distances and file writers that
 * the pictures are made with. A shape function gives a signed distance in pixels, negative inside;
 * Coverage turns it into an opacity, and Canvas::Paint blends a colour in with it. Canvas colours
 * are doubles with 1.0 as full intensity, premultiplied by alpha, and are rounded to bytes only
 * when a picture is encoded. Noise is a pure function of position and seed, while Rng carries a
 * state from call to call. Rows count from the top until EncodeTga turns them over.
 */
#include "raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace art {

// ---- numbers ----------------------------------------------------------------

double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
double Clamp01(double v) {
    return Clamp(v, 0.0, 1.0);
}
double Lerp(double a, double b, double t) {
    // t isn't clamped: values outside 0..1 run on past a or b, and Mix inherits this.
    return a + (b - a) * t;
}

// With e0 above e1 the ramp falls instead of rising: Smoothstep(340, 120, 230) has t = 0.5 and
// gives 0.5, while x = 340 gives 0. The edges must differ, as their difference is the divisor.
double Smoothstep(double e0, double e1, double x) {
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

double Sin(double x) {
    // Reduce to [-pi/2, pi/2], then a Taylor polynomial (error below 1e-7).
    double k = std::floor(x / (2.0 * kPi) + 0.5);
    // k is the nearest whole number of turns, so r lands in [-pi, pi].
    double r = x - k * 2.0 * kPi;
    // The sine is mirrored about a quarter turn, so folding keeps the value: r = 3 becomes about
    // 0.1416. The polynomial is accurate only near zero.
    if (r > kPi / 2) r = kPi - r;
    if (r < -kPi / 2) r = -kPi - r;
    double r2 = r * r;
    // Evaluated from the highest power down, starting at 1/13!; each step multiplies by r squared
    // and adds the next coefficient.
    double p = 1.0 / 6227020800.0;
    p = -1.0 / 39916800.0 + r2 * p;
    p = 1.0 / 362880.0 + r2 * p;
    p = -1.0 / 5040.0 + r2 * p;
    p = 1.0 / 120.0 + r2 * p;
    p = -1.0 / 6.0 + r2 * p;
    return r + r * r2 * p;
}

double Cos(double x) {
    return Sin(x + kPi / 2);
}

// Divides the smaller side by the larger so the polynomial sees 0..1, then unfolds the angle by
// octant. For y = 1, x = -1 it gets pi/4, which x < 0 turns into 3 pi/4. The origin returns 0
// early, as it would divide zero by zero.
double Atan2(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    double ax = std::fabs(x), ay = std::fabs(y);
    bool swap = ay > ax;
    double t = swap ? ax / ay : ay / ax;
    double t2 = t * t;
    double a =
        t * (0.9998660 + t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
    if (swap) a = kPi / 2 - a;
    if (x < 0) a = kPi - a;
    return y < 0 ? -a : a;
}

double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// A xorshift step. A state of zero yields zero forever, so the generator needs a nonzero seed.
uint32_t Rng::Next() {
    uint32_t s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    state = s;
    return s;
}

double Rng::Unit() {
    // Uses the top 24 bits over 2^24, so the result can be 0 but stays below 1.
    return (Next() >> 8) * (1.0 / 16777216.0);
}
double Rng::Range(double lo, double hi) {
    return lo + (hi - lo) * Unit();
}

// Depends on its arguments alone, so pixels can be visited in any order. Negative coordinates wrap
// to unsigned values, and the multiplications wrap by design.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= uint32_t(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

static double Lattice(int x, int y, uint32_t seed) {
    // Divides by 2^24 - 1, so unlike Rng::Unit this can return exactly 1.
    return (Hash(x, y, seed) >> 8) / 16777215.0;
}

// Blends the hashed values of the four surrounding lattice points. floor, not a plain cast, keeps
// cells even across zero: x = -0.3 belongs to cell -1 with tx = 0.7.
double ValueNoise(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    double tx = x - fx, ty = y - fy;
    // Quintic fade: no visible grid creases.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// Adds octaves at half the strength each and divides by the total weight, so the result stays in
// 0..1: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875. At least one octave is needed, or the
// division is 0 / 0.
double Fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + uint32_t(i) * 1013u);
        norm += amp;
        amp *= 0.5;
        // Rotate a little between octaves so the lattice never lines up.
        double nx = x * 1.6 - y * 1.2, ny = x * 1.2 + y * 1.6;
        // The step (1.6, 1.2) has length 2, so the turn also doubles the frequency. The added
        // offsets move the origin, which turning and scaling alone would leave in place.
        x = nx + 17.3;
        y = ny + 5.7;
    }
    return sum / norm;
}

// ---- colour -----------------------------------------------------------------

Col Rgb(int r, int g, int b) {
    return Col{r / 255.0, g / 255.0, b / 255.0};
}
Col Mix(Col a, Col b, double t) {
    return Col{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}
// The result may exceed 1; Quantize clamps it when the file is written.
Col Scale(Col c, double k) {
    return Col{c.r * k, c.g * k, c.b * k};
}
Col Add(Col a, Col b) {
    return Col{a.r + b.r, a.g + b.g, a.b + b.b};
}

// Needs at least one stop, in ascending order of at. Values outside the range take the end
// colours. Two stops at the same place make a hard step and never divide by zero, since t is
// already past the earlier one.
Col Gradient(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) return stops.front().col;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].at) {
            double u = (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            // Easing each span flattens the change at every stop, which hides the kinks a straight
            // blend would show.
            return Mix(stops[i - 1].col, stops[i].col, Smoothstep(0, 1, u));
        }
    return stops.back().col;
}

// ---- canvases ----------------------------------------------------------------

Canvas::Canvas(int width, int height)
    : w(width), h(height), c(size_t(width) * height), a(size_t(width) * height, 0.0) {
}

void Canvas::FillOpaque(Col col) {
    std::fill(c.begin(), c.end(), col);
    std::fill(a.begin(), a.end(), 1.0);
}

// Takes a straight colour and stores it premultiplied. White at 0.5 on an empty pixel leaves
// colour and alpha at 0.5; a second coat brings both to 0.75. Pixels off the canvas are ignored,
// so callers may overshoot.
void Canvas::Paint(int x, int y, Col col, double alpha) {
    if (!Inside(x, y) || alpha <= 0.0) return;
    alpha = Clamp01(alpha);
    size_t i = size_t(y) * w + x;
    Col& d = c[i];
    d.r = col.r * alpha + d.r * (1 - alpha);
    d.g = col.g * alpha + d.g * (1 - alpha);
    d.b = col.b * alpha + d.b * (1 - alpha);
    a[i] = alpha + a[i] * (1 - alpha);
}

// Copies colour and alpha without blending, so transparent source pixels erase what was there.
// Pixels outside either canvas are skipped one by one.
void Canvas::Blit(const Canvas& from, int sx, int sy, int bw, int bh, int dx, int dy) {
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            if (!from.Inside(sx + x, sy + y) || !Inside(dx + x, dy + y)) continue;
            At(dx + x, dy + y) = from.At(sx + x, sy + y);
            Alpha(dx + x, dy + y) = from.Alpha(sx + x, sy + y);
        }
}

// The content moves by (m, m); whoever places the result must subtract that margin again.
Gray Grow(const Gray& g, int m) {
    Gray out(g.w + 2 * m, g.h + 2 * m);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) out.At(x + m, y + m) = g.Get(x, y);
    return out;
}

// Averages 2 r + 1 pixels along one axis, so running it both ways gives a square window at far
// less cost.
static Gray BoxPass(const Gray& g, int r, bool horizontal) {
    Gray out(g.w, g.h);
    double k = 1.0 / (2 * r + 1);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i) s += horizontal ? g.Get(x + i, y) : g.Get(x, y + i);
            out.At(x, y) = s * k;
        }
    return out;
}

// Three box blurs in a row come close to a Gaussian. Each spreads the ink by radius, so a margin
// of 3 * radius holds it all: radius 2 adds 6 pixels on every side.
Gray Blur(const Gray& g, int radius) {
    Gray out = Grow(g, 3 * radius);
    for (int pass = 0; pass < 3; ++pass) {
        out = BoxPass(out, radius, true);
        out = BoxPass(out, radius, false);
    }
    return out;
}

Gray Dilate(const Gray& g, int radius) {
    Gray out = Grow(g, radius);
    // Reads come from this copy because out is overwritten as the loop goes; reading out itself
    // would spread the ink again and again.
    Gray src = out;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            double m = 0;
            for (int j = -radius; j <= radius; ++j)
                for (int i = -radius; i <= radius; ++i) {
                    // Keeps a round neighbourhood; the extra radius puts the limit close to
                    // (radius + 0.5) squared. For radius 2 the limit is 6, so (2, 1) counts and
                    // (2, 2) doesn't.
                    if (i * i + j * j > radius * radius + radius) continue;
                    m = std::max(m, src.Get(x + i, y + j));
                }
            out.At(x, y) = m;
        }
    return out;
}

// ---- shapes -----------------------------------------------------------------

double SdCircle(double px, double py, double cx, double cy, double r) {
    return Length(px - cx, py - cy) - r;
}

// Shrinks the box by the corner radius, measures to that core and takes the radius off again,
// which rounds the corners without changing the outer size. The min term supplies the negative
// distance inside.
double SdBox(double px, double py, double cx, double cy, double hw, double hh, double radius) {
    double qx = std::fabs(px - cx) - hw + radius, qy = std::fabs(py - cy) - hh + radius;
    double outside = Length(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// The distance is never negative; callers subtract half the stroke's thickness to get a shape. If
// both ends coincide, it is the distance to that point.
double SdSegment(double px, double py, double ax, double ay, double bx, double by) {
    double pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    double len2 = bax * bax + bay * bay;
    double h = len2 > 0 ? Clamp01((pax * bax + pay * bay) / len2) : 0.0;
    return Length(pax - bax * h, pay - bay * h);
}

// Keeps the smallest squared distance to an edge and takes the root once at the end. The sign
// starts positive, for outside. The outline closes itself and may run either way round, but needs
// at least one point.
double SdPolygon(double px, double py, const std::vector<Pt>& v) {
    double d = (px - v[0].x) * (px - v[0].x) + (py - v[0].y) * (py - v[0].y);
    double s = 1.0;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        double wx = px - v[i].x, wy = py - v[i].y;
        double h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        double bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        bool c1 = py >= v[i].y, c2 = py<v[j].y, c3 = ex * wy> ey * wx;
        // Flips the sign for each edge that a sideways ray from the point crosses, so an odd count
        // means inside. One end of an edge counts with >= and the other with <, so a shared corner
        // isn't counted twice.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

double SdEllipse(double px, double py, double cx, double cy, double rx, double ry) {
    // First-order distance: exact on the axes, close enough for soft edges.
    double nx = (px - cx) / rx, ny = (py - cy) / ry;
    double k = Length(nx, ny);
    // At the centre the formula below would be 0 / 0, so the shorter half-axis is returned as the
    // depth.
    if (k == 0.0) return -std::min(rx, ry);
    double gx = nx / rx, gy = ny / ry;
    return (k - 1.0) * k / Length(gx, gy);
}

// An edge through the pixel's centre gives 0.5; the ramp is one pixel wide, full at d = -0.5 and
// empty at d = 0.5.
double Coverage(double d) {
    return Clamp01(0.5 - d);
}

// ---- output ----------------------------------------------------------------

Col Average(const Canvas& cv, int x0, int y0, int x1, int y1) {
    double r = 0, g = 0, b = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Col& c = cv.At(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
        }
    // Folding 255 into the count makes the average come out on a 0..255 scale. x1 and y1 are
    // exclusive, and the block must not be empty.
    double n = double(x1 - x0) * (y1 - y0) / 255.0;
    return Col{r / n, g / n, b / n};
}

static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

static uint8_t Quantize(double v, int x, int y) {
    // The offset lies within 0.47 either way, and within 0.43 after the factor 0.9. That is less
    // than half a step, so a colour that is an exact byte value stays flat and only values in
    // between are dithered.
    double dither = (kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
    double q = std::floor(Clamp01(v) * 255.0 + 0.5 + dither * 0.9);
    return uint8_t(Clamp(q, 0, 255));
}

static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "tarvel-assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may first fail to reach the disk on closing, so fclose counts too. It stands
    // before && so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "tarvel-assetgen: short write on %s\n", path.c_str());
    return ok;
}

// Width and height are stored low byte first in 16 bits: 1024 becomes 0, 4. Larger sizes than
// 65535 don't fit.
static std::vector<uint8_t> TgaHeader(int w, int h, int bits) {
    std::vector<uint8_t> hd(18, 0);
    hd[2] = 2; // uncompressed true colour, no ID, no colour map
    hd[12] = uint8_t(w & 0xFF);
    hd[13] = uint8_t(w >> 8);
    hd[14] = uint8_t(h & 0xFF);
    hd[15] = uint8_t(h >> 8);
    hd[16] = uint8_t(bits);
    hd[17] = bits == 32 ? 0x08 : 0x00; // bottom-left origin, alpha bits
    return hd;
}

// A top-down w x h picture of RGB (channels 3) or RGBA (4) pixels as a TGA
// file: pixel (x, y) lands in file row h - 1 - y, stored BGR(A).
static std::vector<uint8_t> EncodeTga(int w, int h, const std::vector<uint8_t>& topDown,
                                      int channels) {
    std::vector<uint8_t> out = TgaHeader(w, h, channels * 8);
    out.reserve(out.size() + size_t(w) * h * channels);
    // The header declares a bottom-left origin, so the last row is written first.
    for (int row = h - 1; row >= 0; --row)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &topDown[(size_t(row) * w + x) * channels];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (channels == 4) out.push_back(p[3]);
        }
    return out;
}

// Alpha is ignored, so a pixel that isn't fully covered comes out as if over black.
bool WriteTga24(const std::string& path, const Canvas& cv) {
    std::vector<uint8_t> rgb(size_t(cv.w) * cv.h * 3);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            const Col& c = cv.At(x, y);
            uint8_t* p = &rgb[(size_t(y) * cv.w + x) * 3];
            p[0] = Quantize(c.r, x, y);
            p[1] = Quantize(c.g, x, y);
            p[2] = Quantize(c.b, x, y);
        }
    return WriteFile(path, EncodeTga(cv.w, cv.h, rgb, 3));
}

bool WriteMaskPair(const std::string& imagePath, const std::string& maskPath, const Canvas& cv) {
    std::vector<uint8_t> img(size_t(cv.w) * cv.h * 3), mask(size_t(cv.w) * cv.h * 3);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            size_t i = (size_t(y) * cv.w + x) * 3;
            int a8 = int(std::floor(Clamp01(cv.Alpha(x, y)) * 255.0 + 0.5));
            const Col& c = cv.At(x, y); // premultiplied
            // One dither value for all three channels keeps greys grey.
            uint8_t ch[3] = {Quantize(c.r, x, y), Quantize(c.g, x, y), Quantize(c.b, x, y)};
            for (int k = 0; k < 3; ++k) {
                // Dither may lift a channel above its alpha; the cap prevents that, so image plus
                // mask never passes 255. A fully transparent pixel gives image 0 and mask 255.
                img[i + k] = uint8_t(std::min<int>(ch[k], a8));
                mask[i + k] = uint8_t(255 - a8);
            }
        }
    return WriteFile(imagePath, EncodeTga(cv.w, cv.h, img, 3)) &&
           WriteFile(maskPath, EncodeTga(cv.w, cv.h, mask, 3));
}

bool WriteTga32(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    return WriteFile(path, EncodeTga(w, h, rgba, 4));
}

// Undoes the premultiplication: colour 0.25 at alpha 0.5 becomes 0.5, stored as 128. Where alpha
// rounds to 0 the colour is set to 0, which also avoids dividing by zero.
std::vector<uint8_t> StraightRgba(const Canvas& cv) {
    std::vector<uint8_t> rgba(size_t(cv.w) * cv.h * 4);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * cv.w + x) * 4];
            double a = Clamp01(cv.Alpha(x, y));
            int a8 = int(std::floor(a * 255.0 + 0.5));
            const Col& c = cv.At(x, y); // premultiplied
            double ch[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k)
                p[k] = a8 == 0 ? 0 : uint8_t(std::floor(Clamp01(ch[k] / a) * 255.0 + 0.5));
            p[3] = uint8_t(a8);
        }
    return rgba;
}

namespace {
png_image PngImage(const Canvas& cv) {
    // libpng's simplified interface expects the structure zeroed, with the version filled in,
    // before the first call.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(cv.w);
    img.height = png_uint_32(cv.h);
    img.format = PNG_FORMAT_RGBA;
    return img;
}
} // namespace

bool WritePngRgba(const std::string& path, const Canvas& cv) {
    const std::vector<uint8_t> rgba = StraightRgba(cv);
    png_image img = PngImage(cv);
    // The zero after the pixel data is the row stride, which tells libpng that rows are packed
    // without padding.
    if (!png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "tarvel-assetgen: cannot write %s: %s\n", path.c_str(), img.message);
        return false;
    }
    return true;
}

// Runs the encoder twice, first to learn the size and then to fill the buffer. On failure it
// prints nothing, and out may already have been resized.
bool PngBytes(const Canvas& cv, std::vector<uint8_t>* out) {
    const std::vector<uint8_t> rgba = StraightRgba(cv);
    png_image img = PngImage(cv);
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(img, size, 0, rgba.data(), 0, nullptr)) return false;
    out->resize(size);
    if (!png_image_write_to_memory(&img, out->data(), &size, 0, rgba.data(), 0, nullptr))
        return false;
    // The call sets size to the bytes really written, so the buffer is cut to match.
    out->resize(size);
    return true;
}

// Creates missing parents as well, and a folder that already exists is no error. Passing ec makes
// failures come back as a code instead of an exception.
bool MakeDirs(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tarvel-assetgen: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace art
