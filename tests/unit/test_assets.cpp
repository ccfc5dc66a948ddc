// The generated Data/ tree: the generator is run twice into two fresh folders;
// every file must have its exact TGA layout, the two runs the same bytes, and
// the pictures the properties the game's drawing relies on (mask and image
// pairs that agree, glyph cells that don't bleed, hot spots in the top-left
// pixel, the panel atlas the right way up, screens told apart by colour),
// and the desktop icon is there at every size.
#include "assetgen_path.h"
#include "support/screens_art.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct FileSpec {
    const char* path;
    int width, height, bits;
};

const FileSpec kFiles[] = {
    {"Font/baseFont.tga", 256, 128, 32},
    {"Mouse/mouse.tga", 128, 32, 24},
    {"Mouse/mouseMask.tga", 128, 32, 24},
    {"SlideShows/Logo/Logo.tga", 1024, 1024, 24},
    {"SlideShows/Logo/Title.tga", 1024, 1024, 24},
    {"Menu/menu_background.tga", 1024, 1024, 24},
    {"Menu/scene1.tga", 512, 512, 24},
    {"Menu/scene2.tga", 512, 512, 24},
    {"Menu/scene3.tga", 512, 512, 24},
    {"Menu/scene4.tga", 512, 512, 24},
    {"Menu/scene5.tga", 512, 512, 24},
    {"Menu/text.tga", 256, 128, 24},
    {"Menu/textMask.tga", 256, 128, 24},
    {"Menu/menu.tga", 1024, 256, 24},
    {"Menu/menuMask.tga", 1024, 256, 24},
    {"Level1/Scene1/plate003-0.tga", 1024, 1024, 24},
    {"Level1/Scene1/plate003-1.tga", 512, 1024, 24},
    {"Level1/Scene1/plate003-2.tga", 512, 1024, 24},
};

const int kIconSizes[] = {256, 128, 64, 48, 32};
std::string IconPath(int n) {
    return "icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/tarvel.png";
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A picture in viewing order: row 0 is the TOP row (the file stores the
// bottom row first), channels R, G, B(, A).
struct Picture {
    int w = 0, h = 0, bpp = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * bpp]; }
    int Grey(int x, int y) const { return At(x, y)[0]; }
};

Picture Load(const fs::path& p) {
    std::vector<uint8_t> b = ReadBytes(p);
    Picture pic;
    if (b.size() < 18) return pic;
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8, bpp = b[16] / 8;
    if (b.size() != 18 + size_t(w) * h * bpp) return pic;
    pic.w = w, pic.h = h, pic.bpp = bpp;
    pic.px.resize(size_t(w) * h * bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &b[18 + (size_t(h - 1 - y) * w + x) * bpp];
            uint8_t* d = &pic.px[(size_t(y) * w + x) * bpp];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (bpp == 4) d[3] = s[3];
        }
    return pic;
}

// Runs the generator; `cpuSeconds`, when given, receives the processor time
// it used (user and system), which a busy machine barely changes.
int RunGenerator(const std::vector<std::string>& args, double* cpuSeconds = nullptr) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TARVEL_ASSETGEN));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execv(TARVEL_ASSETGEN, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// About 2 s of processor time in an optimised build; the sanitizer build
// instruments the generator too and takes two to three times as long.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kGeneratorSecondsLimit = 40.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kGeneratorSecondsLimit = 40.0;
#else
constexpr double kGeneratorSecondsLimit = 10.0;
#endif
#else
constexpr double kGeneratorSecondsLimit = 10.0;
#endif

fs::path MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tarvel-assets-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

class GeneratedData : public ::testing::Test {
protected:
    static inline fs::path s_first, s_second;
    static inline bool s_ok = false;
    static inline double s_seconds = 0;

    // One run per test program; the second run only where it is compared.
    static void SetUpTestSuite() {
        s_first = MakeTempDir();
        s_ok = !s_first.empty() &&
               RunGenerator({s_first.string(), "--icons", (s_first / "icons").string()},
                            &s_seconds) == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!s_first.empty()) fs::remove_all(s_first, ec);
        if (!s_second.empty()) fs::remove_all(s_second, ec);
    }
    void SetUp() override { ASSERT_TRUE(s_ok) << "the generator failed: " << TARVEL_ASSETGEN; }

    static Picture Get(const char* rel) { return Load(s_first / "Data" / rel); }
};

TEST_F(GeneratedData, EveryFileHasItsExactTgaLayout) {
    for (const FileSpec& f : kFiles) {
        SCOPED_TRACE(f.path);
        std::vector<uint8_t> b = ReadBytes(s_first / "Data" / f.path);
        ASSERT_EQ(b.size(), 18 + size_t(f.width) * f.height * (f.bits / 8));
        EXPECT_EQ(b[0], 0) << "no image ID";
        EXPECT_EQ(b[1], 0) << "no colour map";
        EXPECT_EQ(b[2], 2) << "uncompressed true colour";
        for (int i = 3; i < 12; ++i)
            EXPECT_EQ(b[i], 0) << "colour-map fields and origin, byte " << i;
        EXPECT_EQ(b[12] | b[13] << 8, f.width);
        EXPECT_EQ(b[14] | b[15] << 8, f.height);
        EXPECT_EQ(b[16], f.bits);
        EXPECT_EQ(b[17], f.bits == 32 ? 0x08 : 0x00) << "bottom-left origin";
    }
}

TEST_F(GeneratedData, TwoRunsWriteTheSameTreeByteForByte) {
    s_second = MakeTempDir();
    ASSERT_FALSE(s_second.empty());
    ASSERT_EQ(RunGenerator({s_second.string(), "--icons", (s_second / "icons").string()}), 0);
    std::set<std::string> written, expected;
    for (const auto& e : fs::recursive_directory_iterator(s_first))
        if (e.is_regular_file()) written.insert(fs::relative(e.path(), s_first).string());
    for (const FileSpec& f : kFiles) expected.insert(std::string("Data/") + f.path);
    for (int n : kIconSizes) expected.insert(IconPath(n));
    expected.insert("icons/tarvel.ico");
    EXPECT_EQ(written, expected);
    for (const std::string& f : expected)
        EXPECT_TRUE(ReadBytes(s_first / f) == ReadBytes(s_second / f))
            << f << " differs between two runs";
    // Processor time, not the clock: every test program of this file runs the
    // generator at once, on a machine that may be busy with other builds. Loose
    // on purpose: a generator gone slow by an order of magnitude fails.
    EXPECT_LT(s_seconds, kGeneratorSecondsLimit);
}

TEST(AssetGenerator, RefusesABadCommandLineAndAnUnwritableFolder) {
    EXPECT_EQ(RunGenerator({}), 2);
    EXPECT_EQ(RunGenerator({"a", "b"}), 2);
    EXPECT_EQ(RunGenerator({"--icons"}), 2) << "--icons without its folder";
    fs::path dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "file") << "x";
    EXPECT_NE(RunGenerator({(dir / "file").string()}), 0) << "the out folder is a file";
    fs::remove_all(dir);
}

// The icon: a PNG with an alpha channel at every size, a round emblem whose
// corners are clear, whose middle is opaque and whose rim is anti-aliased.
TEST_F(GeneratedData, IconIsARoundEmblemOnAClearGroundAtEverySize) {
    for (int n : kIconSizes) {
        SCOPED_TRACE(IconPath(n));
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, (s_first / IconPath(n)).c_str()))
            << img.message;
        EXPECT_EQ(int(img.width), n);
        EXPECT_EQ(int(img.height), n);
        EXPECT_TRUE(img.format & PNG_FORMAT_FLAG_ALPHA) << "the file has an alpha channel";
        img.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) << img.message;
        auto alpha = [&](int x, int y) { return int(px[(size_t(y) * n + x) * 4 + 3]); };
        EXPECT_EQ(alpha(0, 0) + alpha(n - 1, 0) + alpha(0, n - 1) + alpha(n - 1, n - 1), 0);
        EXPECT_EQ(alpha(n / 2, n / 2), 255);
        int partial = 0;
        for (int x = 0; x < n / 2; ++x) partial += alpha(x, n / 2) > 0 && alpha(x, n / 2) < 255;
        EXPECT_GE(partial, 1) << "a soft edge, not a stair-stepped one";
        EXPECT_LE(partial, n / 8) << "and not a blur";
    }
}

// The Windows icon: 16, 32, 48 and 256 px in one .ico; the small ones are
// 32-bit bitmaps (bottom-up BGRA, then a mask set where the icon is clear),
// 256 is a PNG. The bitmaps of 32 and 48 show the same pixels as the desktop
// icon's PNG files of those sizes, so neither the channel order nor the
// orientation can be off.
TEST_F(GeneratedData, WindowsIconHoldsEverySizeTheRightWayUp) {
    const std::vector<uint8_t> ico = ReadBytes(s_first / "icons/tarvel.ico");
    ASSERT_GE(ico.size(), 6u);
    auto u16 = [&](size_t at) { return unsigned(ico.at(at) | ico.at(at + 1) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at) | u16(at + 2) << 16); };
    ASSERT_EQ(u16(0), 0u);
    ASSERT_EQ(u16(2), 1u) << "an icon, not a cursor";
    const int sizes[] = {16, 32, 48, 256};
    ASSERT_EQ(u16(4), std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const int n = sizes[i];
        SCOPED_TRACE(n);
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico.at(entry), n == 256 ? 0 : n);
        EXPECT_EQ(ico.at(entry + 1), n == 256 ? 0 : n);
        EXPECT_EQ(u16(entry + 6), 32u);
        const uint32_t length = u32(entry + 8), at = u32(entry + 12);
        ASSERT_LE(size_t(at) + length, ico.size());
        if (n == 256) {
            const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            EXPECT_TRUE(std::equal(std::begin(png), std::end(png), ico.begin() + at));
            continue;
        }
        ASSERT_EQ(u32(at), 40u);
        EXPECT_EQ(u32(at + 4), uint32_t(n));
        EXPECT_EQ(u32(at + 8), uint32_t(2 * n));
        EXPECT_EQ(u16(at + 14), 32u);
        const size_t maskRow = size_t((n + 31) / 32) * 4;
        ASSERT_EQ(length, 40 + size_t(n) * n * 4 + maskRow * n);
        // (x, y) from the top, as the PNG has it.
        auto bgra = [&](int x, int y) { return &ico[at + 40 + (size_t(n - 1 - y) * n + x) * 4]; };
        auto clear = [&](int x, int y) {
            const uint8_t byte =
                ico[at + 40 + size_t(n) * n * 4 + size_t(n - 1 - y) * maskRow + x / 8];
            return (byte & (0x80 >> (x % 8))) != 0;
        };
        EXPECT_TRUE(clear(0, 0) && clear(n - 1, n - 1));
        EXPECT_FALSE(clear(n / 2, n / 2));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) ASSERT_EQ(clear(x, y), bgra(x, y)[3] == 0) << x << "," << y;
        if (n == 16) continue;
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, (s_first / IconPath(n)).c_str()));
        img.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
        int differ = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = &px[(size_t(y) * n + x) * 4];
                const uint8_t* b = bgra(x, y);
                differ += b[0] != p[2] || b[1] != p[1] || b[2] != p[0] || b[3] != p[3];
            }
        EXPECT_EQ(differ, 0);
    }
}

// The masked technique multiplies the frame by the mask, then adds the image.
// So the mask is grey, the image black wherever the mask is white, and never
// brighter than the mask lets through (image <= 255 - mask), or an edge
// would glow over the background.
TEST_F(GeneratedData, MasksAndImagesAgree) {
    const char* pairs[][2] = {{"Mouse/mouse.tga", "Mouse/mouseMask.tga"},
                              {"Menu/text.tga", "Menu/textMask.tga"},
                              {"Menu/menu.tga", "Menu/menuMask.tga"},
                              {"Level1/Scene1/plate003-2.tga", "Level1/Scene1/plate003-1.tga"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        Picture img = Get(p[0]), mask = Get(p[1]);
        ASSERT_EQ(img.px.size(), mask.px.size());
        ASSERT_FALSE(img.px.empty());
        long bad = 0, opaque = 0, clear = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const uint8_t *m = mask.At(x, y), *i = img.At(x, y);
                if (m[0] != m[1] || m[0] != m[2]) ++bad;
                for (int c = 0; c < 3; ++c)
                    if (i[c] > 255 - m[0]) ++bad;
                opaque += m[0] == 0;
                clear += m[0] == 255;
            }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(opaque, 0) << "a figure exists";
        EXPECT_GT(clear, 0) << "and it has an outside";
    }
}

// The level's foreground figure is anti-aliased where it meets the sky: of
// the neighbouring pixel pairs that cross its outline (one mostly inside,
// one mostly outside), few jump straight from fully opaque to fully clear.
TEST_F(GeneratedData, LevelFigureOutlineIsSmooth) {
    Picture mask = Get("Level1/Scene1/plate003-1.tga");
    ASSERT_EQ(mask.w, 512);
    int crossings = 0, hard = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 512; ++x)
            for (auto [nx, ny] : {std::pair{x + 1, y}, std::pair{x, y + 1}}) {
                if (nx >= 512 || ny >= 600) continue;
                int a = mask.Grey(x, y), b = mask.Grey(nx, ny);
                if ((a < 128) == (b < 128)) continue;
                ++crossings;
                hard += std::min(a, b) == 0 && std::max(a, b) == 255;
            }
    ASSERT_GT(crossings, 1000) << "a figure with a long outline";
    EXPECT_LT(hard, crossings / 50) << hard << " hard steps of " << crossings;
}

// Glyph i sits in column i % 16, row i / 16 from the top, 16 x 16 texels.
TEST_F(GeneratedData, FontCellsHoldTheirGlyphsAndNothingCrossesABorder) {
    Picture f = Get("Font/baseFont.tga");
    ASSERT_EQ(f.bpp, 4);
    auto alpha = [&](int cell, int x, int y) {
        return int(f.At((cell % 16) * 16 + x, (cell / 16) * 16 + y)[3]);
    };
    for (size_t i = 0; i < f.px.size(); i += 4)
        ASSERT_TRUE(f.px[i] == 255 && f.px[i + 1] == 255 && f.px[i + 2] == 255)
            << "every texel is white; only alpha carries the glyphs";
    for (int cell = 0; cell < 128; ++cell) {
        int ink = 0, ring = 0, minX = 16, maxX = -1, minY = 16, maxY = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int a = alpha(cell, x, y);
                if (a == 0) continue;
                ink += a;
                if (x == 0 || y == 0 || x == 15 || y == 15) ++ring;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        SCOPED_TRACE("cell " + std::to_string(cell) + " (code " + std::to_string(cell + 32) + ")");
        EXPECT_EQ(ring, 0) << "the outer ring of a cell stays clear";
        if (cell == 0 || cell >= 95)
            EXPECT_EQ(ink, 0) << "the space and the unused cells are empty";
        else
            EXPECT_GT(ink, 0) << "a printable code has a glyph";
        // Readable at 16 px: capitals and digits are tall, 'M' and 'W' wide.
        int code = cell + 32;
        if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
            EXPECT_GE(maxY - minY + 1, 9);
        }
        if (code == 'M' || code == 'W') {
            EXPECT_GE(maxX - minX + 1, 7);
        }
    }
    // Descenders hang below the capitals' baseline yet inside the cell.
    auto lowest = [&](char c) {
        int cell = c - 32, low = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (alpha(cell, x, y) > 64) low = std::max(low, y);
        return low;
    };
    EXPECT_GT(lowest('g'), lowest('A') + 1);
    EXPECT_GT(lowest('y'), lowest('x') + 1);
}

// The game's hit point is the sprite's top-left corner: every cursor covers
// its top-left pixel, and the four pictures are different figures.
TEST_F(GeneratedData, CursorsHaveTheirHotSpotTopLeftAndDiffer) {
    Picture mask = Get("Mouse/mouseMask.tga");
    ASSERT_EQ(mask.w, 128);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("cursor " + std::to_string(i));
        EXPECT_LT(mask.Grey(32 * i, 0), 128) << "the hot spot pixel is inside the figure";
        int inside = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) inside += mask.Grey(32 * i + x, y) < 128;
        EXPECT_GT(inside, 120) << "a figure, not a dot";
        for (int j = 0; j < i; ++j) {
            int differ = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    differ += (mask.Grey(32 * i + x, y) < 128) != (mask.Grey(32 * j + x, y) < 128);
            EXPECT_GT(differ, 60) << "cursor " << j << " has the same outline";
        }
    }
}

// Everything the game cuts from the hidden parts must be the figure's
// "outside": the level sprite's rows below the shown 600, the panel atlas
// below its pictures. A picture drawn upside down fails here.
TEST_F(GeneratedData, MaskedArtLiesInTheShownRows) {
    Picture sprite = Get("Level1/Scene1/plate003-1.tga");
    ASSERT_EQ(sprite.h, 1024);
    int hidden = 0, shown = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 512; ++x) (y < 600 ? shown : hidden) += sprite.Grey(x, y) != 255;
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(shown, 512 * 600 / 8) << "the figure fills a good part of the shown area";

    // Atlas rows from the bottom: 0..106 hold only the selector pictures
    // (x 829..957, y 136..229), so the bottom 107 rows are empty.
    Picture atlas = Get("Menu/menuMask.tga"), image = Get("Menu/menu.tga");
    int used = 0;
    for (int y = 256 - 107; y < 256; ++y)
        for (int x = 0; x < 1024; ++x) used += atlas.Grey(x, y) != 255 || image.Grey(x, y) != 0;
    EXPECT_EQ(used, 0);
}

// Rectangles of the atlas as the game cuts them: x from the left, y from the
// bottom row, in texels.
struct AtlasRect {
    int x, y, w, h;
};
int TopRow(const AtlasRect& r) {
    return 256 - r.y - r.h;
}

TEST_F(GeneratedData, PanelAtlasHasItsRegionsInPlace) {
    Picture mask = Get("Menu/menuMask.tga"), img = Get("Menu/menu.tga");
    // The masked regions are opaque across their inside (the plate's right
    // corners are rounded, hence the inset).
    const AtlasRect masked[] = {{627, 107, 174, 149}, {0, 107, 12, 149}, {12, 107, 615, 149}};
    for (const AtlasRect& r : masked) {
        int clear = 0;
        for (int y = TopRow(r) + 8; y < TopRow(r) + r.h - 8; ++y)
            for (int x = r.x; x < r.x + r.w - 8; ++x) clear += mask.Grey(x, y) != 0;
        EXPECT_EQ(clear, 0) << "region at x " << r.x;
    }
    auto differ = [&](AtlasRect a, AtlasRect b) {
        int n = 0;
        for (int y = 0; y < std::min(a.h, b.h); ++y)
            for (int x = 0; x < std::min(a.w, b.w); ++x) {
                const uint8_t *p = img.At(a.x + x, TopRow(a) + y),
                              *q = img.At(b.x + x, TopRow(b) + y);
                int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                n += d > 60;
            }
        return n;
    };
    // A pressed button looks different from the plate's own button under it.
    const AtlasRect pressed[] = {
        {828, 231, 26, 25}, {854, 231, 26, 25}, {880, 231, 28, 25}, {908, 231, 27, 25}};
    const int plateOffsetX[] = {29, 54, 80, 108};
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(differ(pressed[i], {627 + plateOffsetX[i], 107 + 97, pressed[i].w, 25}), 100)
            << "button " << i + 1;
    // The five selector pictures are told apart easily.
    const int selectorX[] = {829, 856, 882, 908, 934};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_GT(differ({selectorX[i], 136, 24, 94}, {selectorX[j], 136, 24, 94}), 60)
                << "selector pictures " << j << " and " << i;
    // The grip the user looks for (plate offset (148, 115), 20 x 20) stands
    // out from the plate's body next to it.
    EXPECT_GT(differ({627 + 148, 107 + 115, 20, 20}, {627 + 148, 107 + 115 - 20, 20, 20}), 20);
}

// The selector (plate x 132..157, y 12..106) is drawn over the last three
// columns of button 4's region (plate x 108..135, y 97..122) in its bottom
// nine rows, so anything of the button there would be cut off. Both of its
// pictures keep clear: under the selector's frame the plain plate shows only
// the selector's dark slot (blue below 60; the plate's body and both faces
// are bluer or gold), and the highlighted picture matches the plain one there
// and in the column before, so its face (where the two differ) is a whole
// button ending short of the selector.
TEST_F(GeneratedData, Button4IsDrawnClearOfTheSelector) {
    Picture img = Get("Menu/menu.tga");
    ASSERT_EQ(img.w, 1024);
    // (u, v): region columns from the left, rows from the bottom.
    auto plain = [&](int u, int v) { return img.At(627 + 108 + u, 148 - 97 - v); };
    auto lit = [&](int u, int v) { return img.At(908 + u, 24 - v); };
    for (int v = 0; v < 9; ++v)
        for (int u = 24; u < 27; ++u)
            EXPECT_LT(int(plain(u, v)[2]), 60)
                << "plain button 4 under the selector at (" << u << ", " << v << ")";
    int faceLeft = 27, faceRight = -1;
    for (int v = 0; v < 25; ++v)
        for (int u = 0; u < 27; ++u) {
            const uint8_t *p = plain(u, v), *q = lit(u, v);
            int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            if (u >= 23) {
                EXPECT_LE(d, 6) << "the highlight differs from the plate at (" << u << ", " << v
                                << ")"; // the two are dithered at different places
            }
            if (d > 60) faceLeft = std::min(faceLeft, u), faceRight = std::max(faceRight, u);
        }
    EXPECT_GE(faceRight - faceLeft + 1, 18) << "the face is a whole button";
    EXPECT_LE(faceRight, 22);
}

// The items are white, so the game's yellow tint works; their backing is
// kept to the letters, so most of each band shows the preview through.
TEST_F(GeneratedData, MenuItemBandsAreWhiteLettersOverSeeThrough) {
    Picture text = Get("Menu/text.tga"), mask = Get("Menu/textMask.tga");
    for (int band = 0; band < 4; ++band) {
        SCOPED_TRACE("band " + std::to_string(band) + " from the top");
        int letters = 0, seeThrough = 0, tinted = 0;
        for (int y = band * 32; y < band * 32 + 32; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint8_t* p = text.At(x, y);
                tinted += p[0] != p[1] || p[1] != p[2];
                letters += p[0] > 200;
                seeThrough += mask.Grey(x, y) == 255;
            }
        EXPECT_EQ(tinted, 0);
        EXPECT_GT(letters, 150);
        EXPECT_GT(seeThrough, 256 * 32 / 3);
    }
}

// Each screen is told apart by the colour of what it shows: the top-left
// 800 x 600 of the full-screen pictures, the top 512 x 360 of the previews.
TEST_F(GeneratedData, ShownAreasHaveDistinctAverageColours) {
    struct Shown {
        const char* path;
        int w, h;
    };
    const Shown shown[] = {{"SlideShows/Logo/Logo.tga", 800, 600},
                           {"SlideShows/Logo/Title.tga", 800, 600},
                           {"Menu/menu_background.tga", 800, 600},
                           {"Menu/scene1.tga", 512, 360},
                           {"Menu/scene2.tga", 512, 360},
                           {"Menu/scene3.tga", 512, 360},
                           {"Menu/scene4.tga", 512, 360},
                           {"Menu/scene5.tga", 512, 360},
                           {"Level1/Scene1/plate003-0.tga", 800, 600}};
    std::vector<std::array<double, 3>> avg;
    for (const Shown& s : shown) {
        Picture p = Get(s.path);
        std::array<double, 3> sum{};
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                for (int c = 0; c < 3; ++c) sum[c] += p.At(x, y)[c];
        for (double& v : sum) v /= double(s.w) * s.h;
        avg.push_back(sum);
    }
    for (size_t i = 0; i < avg.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            double d =
                std::sqrt(std::pow(avg[i][0] - avg[j][0], 2) + std::pow(avg[i][1] - avg[j][1], 2) +
                          std::pow(avg[i][2] - avg[j][2], 2));
            EXPECT_GT(d, 40.0) << shown[i].path << " looks like " << shown[j].path;
        }
}

// The menu background frames the window where the previews are drawn:
// columns 145..656, rows 93..452 from the top. Its gold frame just outside
// is much brighter than the recess just inside.
TEST_F(GeneratedData, MenuBackgroundFramesThePreviewWindow) {
    Picture bg = Get("Menu/menu_background.tga");
    auto lum = [&](int x, int y) {
        const uint8_t* p = bg.At(x, y);
        return 0.3 * p[0] + 0.6 * p[1] + 0.1 * p[2];
    };
    double outside = 0, inside = 0;
    int n = 0;
    for (int x = 160; x < 640; x += 4, ++n) {
        outside += lum(x, 93 - 5) + lum(x, 453 + 4);
        inside += lum(x, 93 + 3) + lum(x, 453 - 4);
    }
    for (int y = 110; y < 440; y += 4, ++n) {
        outside += lum(145 - 5, y) + lum(657 + 4, y);
        inside += lum(145 + 3, y) + lum(657 - 4, y);
    }
    EXPECT_GT(outside / n, inside / n + 60);
}

// ---- the HUD corner, on every screen as the game draws it ------------------------

// The HUD prints "FPS n" at (10, 10) and the cursor position at (30, 30),
// 16-pixel glyphs added in white over whatever the screen drew. It reads only
// where the art keeps a quiet, dark field. The rule: in the box x 6..330,
// y 4..52 (window pixels, y up), white text has at least 7:1 contrast
// (relative luminance as sRGB defines it) over the brightest 1% of the art's
// pixels; and across the glyph rows (y 10..25 and 30..45) no pixel's luma
// lies more than 24 of 255 levels from its band's median, so no rule, frame
// or object edge runs through the letters (grain and slow shading do not
// count).
struct CornerVerdict {
    double contrast = 0;    // white against the 99th percentile of luminance
    int worstDeviation = 0; // levels of luma from the band median
    int worstX = 0, worstY = 0;
};

double Linear(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

CornerVerdict JudgeCorner(const std::vector<uint8_t>& frame, int width) {
    CornerVerdict v;
    auto px = [&](int x, int y) { return &frame[(size_t(y) * width + x) * 4]; };
    std::vector<double> lum;
    for (int y = 4; y <= 52; ++y)
        for (int x = 6; x <= 330; ++x) {
            const uint8_t* p = px(x, y);
            lum.push_back(0.2126 * Linear(p[0]) + 0.7152 * Linear(p[1]) + 0.0722 * Linear(p[2]));
        }
    std::sort(lum.begin(), lum.end());
    v.contrast = 1.05 / (lum[size_t(lum.size() * 0.99)] + 0.05);
    for (int band : {10, 30}) {
        std::vector<int> luma;
        auto at = [&](int x, int y) {
            const uint8_t* p = px(x, y);
            return int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5);
        };
        for (int y = band; y < band + 16; ++y)
            for (int x = 6; x <= 330; ++x) luma.push_back(at(x, y));
        std::vector<int> sorted = luma;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        int median = sorted[sorted.size() / 2];
        for (int y = band; y < band + 16; ++y)
            for (int x = 6; x <= 330; ++x)
                if (std::abs(at(x, y) - median) > v.worstDeviation)
                    v.worstDeviation = std::abs(at(x, y) - median), v.worstX = x, v.worstY = y;
    }
    return v;
}

// The game on the generated art, with the font and the cursor made invisible
// so that each frame shows the art alone.
TEST_F(GeneratedData, HudCornerStaysQuietAndDarkOnEveryScreen) {
    namespace sa = screens_art;
    namespace script = plat::script;
    harness::Game game;
    const fs::path data = fs::path(game.folder.path) / "Data";
    fs::remove(data);
    for (const FileSpec& f : kFiles) {
        fs::create_directories((data / f.path).parent_path());
        fs::create_symlink(s_first / "Data" / f.path, data / f.path);
    }
    for (const char* hidden : {"Font/baseFont.tga", "Mouse/mouse.tga"}) {
        fs::remove(data / hidden);
        sa::WriteFlat((data / hidden).string(), sa::kBlack);
    }
    fs::remove(data / "Mouse/mouseMask.tga");
    sa::WriteFlat((data / "Mouse/mouseMask.tga").string(), sa::kWhite);
    ASSERT_TRUE(game.Start());

    auto judge = [&](const char* screen) {
        SCOPED_TRACE(screen);
        CornerVerdict v = JudgeCorner(harness::ReadFrame(800, 600), 800);
        EXPECT_GE(v.contrast, 7.0) << "the corner is too bright for white text";
        EXPECT_LE(v.worstDeviation, 24)
            << "an edge runs through the glyph rows at (" << v.worstX << ", " << v.worstY << ")";
    };
    script::SetCursor(700, 100); // away from the items
    game.Frames(3, sa::kStep);
    judge("logo slide");
    sa::Press(game);
    game.Frame(sa::kStep);
    judge("title slide");
    sa::Press(game);
    game.Frames(sa::kFramesToItems, sa::kStep);
    judge("menu page, nothing hovered");
    for (int item = 2; item <= 5; ++item) {
        script::SetCursor(250, sa::CursorYOver(item));
        game.Frames(3, sa::kStep);
        judge(("menu page, item " + std::to_string(item) + " hovered").c_str());
    }
    script::SetCursor(250, sa::CursorYOver(2));
    sa::Press(game);
    game.Frames(2, sa::kStep);
    judge("level, panel at its start");
    script::SetCursor(18, 500); // where the side bar overlaps the shelf: fold it
    sa::Press(game);
    script::SetCursor(420, 260);
    game.Frames(2, sa::kStep);
    judge("level, panel folded");
}

} // namespace
