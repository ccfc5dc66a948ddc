// The desktop icon: the studio's emblem on a clear ground, as PNG files in
// the freedesktop icon theme layout, one per size, and as one .ico file for
// the Windows program. Each size is drawn at about 512 pixels and boxed down,
// so the small ones stay smooth and round.
#include "assets.h"

#include <cstdio>

namespace art {

namespace {

Canvas DrawIcon(int n) {
    const int ss = (512 + n - 1) / n, big = n * ss;
    Canvas cv(big, big);
    double c = big * 0.5, r = big * 0.44;
    // A faint shadow under the rim, kept inside the icon's square.
    SoftShadow(
        cv, 0, 0, big, big,
        [&](double px, double py) { return SdCircle(px, py, c, c + r * 0.04, r); }, Rgb(40, 24, 16),
        r * 0.08, 0.5);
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
    return small;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One image of an .ico: a 32-bit device-independent bitmap (BGRA rows from
// the bottom up, then the 1-bit mask, set where the icon is clear), which
// every version of Windows reads.
std::vector<uint8_t> IcoBitmap(const Canvas& cv) {
    const int n = cv.w;
    const std::vector<uint8_t> rgba = StraightRgba(cv);
    const int maskRow = ((n + 31) / 32) * 4;
    std::vector<uint8_t> out;
    Put32(out, 40);    // BITMAPINFOHEADER
    Put32(out, n);     // width
    Put32(out, 2 * n); // height: the colours and the mask
    Put16(out, 1);     // planes
    Put16(out, 32);    // bits per pixel
    Put32(out, 0);     // no compression
    Put32(out, uint32_t(n * n * 4 + maskRow * n));
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * n + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(maskRow), 0);
        for (int x = 0; x < n; ++x)
            if (rgba[(size_t(y) * n + x) * 4 + 3] == 0)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The sizes of kIcoSizes in one file: the small ones as bitmaps, 256 as a PNG
// (as Windows keeps its own large icons).
bool WriteIco(const std::string& path) {
    std::vector<std::vector<uint8_t>> images;
    for (int n : kIcoSizes) {
        const Canvas cv = DrawIcon(n);
        std::vector<uint8_t> bytes;
        if (n >= 256) {
            if (!PngBytes(cv, &bytes)) return false;
        } else {
            bytes = IcoBitmap(cv);
        }
        images.push_back(std::move(bytes));
    }
    std::vector<uint8_t> out;
    Put16(out, 0); // reserved
    Put16(out, 1); // an icon, not a cursor
    Put16(out, unsigned(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int n = kIcoSizes[i];
        out.push_back(uint8_t(n >= 256 ? 0 : n)); // 0 stands for 256
        out.push_back(uint8_t(n >= 256 ? 0 : n));
        out.push_back(0); // no palette
        out.push_back(0);
        Put16(out, 1);  // planes
        Put16(out, 32); // bits per pixel
        Put32(out, uint32_t(images[i].size()));
        Put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "tarvel-assetgen: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

bool MakeIcons(const std::string& dir) {
    for (int n : kIconSizes) {
        std::string sub = dir + "/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps";
        if (!MakeDirs(sub) || !WritePngRgba(sub + "/tarvel.png", DrawIcon(n))) return false;
    }
    return WriteIco(dir + "/tarvel.ico");
}

} // namespace art
