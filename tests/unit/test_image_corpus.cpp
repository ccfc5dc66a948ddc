// Image files made by other programs: ImageMagick writes a set during the run,
// and ../shared/corpora holds public test images of other readers (bmpsuite,
// fuzzer crashers, TGA conformance files). Every one loads or is refused with
// a message; the ones of a shape we take load with the pixels another decoder
// sees, and cut short anywhere before their last pixel they are refused.
#include "graphics/TextureManager.h"
#include "platform/script/script.h"
#include "support/gl_fixtures.h"
#include "support/image_fixtures.h"
#include "support/prerequisite.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

using fixtures::Image;
using fixtures::Uploaded;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HasEnding(const fs::path& path, const char* ending) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ending;
}

// What the game accepts, worked out from the header on its own: uncompressed
// 24/32-bit TGA and 24-bit uncompressed BMP with sides of 2, 4, ..., with
// every pixel present. `pixelEnd` is the byte just past the last pixel.
struct Shape {
    bool accepted = false;
    size_t pixelEnd = 0;
    int bytesPerPixel = 0;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

bool Side(int64_t n) {
    return n >= 2 && n <= (int64_t(1) << 30) && (n & (n - 1)) == 0;
}

Shape TgaShape(const std::vector<uint8_t>& b) {
    Shape shape;
    if (b.size() < 18 || (b[2] != 2 && b[2] != 3)) return shape;
    const int bpp = b[16] / 8;
    const int64_t w = int16_t(Le(b, 12, 2)), h = int16_t(Le(b, 14, 2));
    if ((bpp != 3 && bpp != 4) || !Side(w) || !Side(h)) return shape;
    size_t start = 18 + b[0];
    if (b[1] == 1) start += Le(b, 5, 2) * ((b[7] + 7u) / 8);
    shape.pixelEnd = start + size_t(w * h * bpp);
    shape.accepted = shape.pixelEnd <= b.size();
    shape.bytesPerPixel = bpp;
    return shape;
}

Shape BmpShape(const std::vector<uint8_t>& b) {
    Shape shape;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 14, 4) < 40) return shape;
    const int64_t w = int32_t(Le(b, 18, 4)), h = int32_t(Le(b, 22, 4));
    if (!Side(w) || !Side(h) || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0) return shape;
    shape.pixelEnd = size_t(Le(b, 10, 4)) + size_t(((w * 3 + 3) & ~3) * h);
    shape.accepted = shape.pixelEnd <= b.size();
    shape.bytesPerPixel = 3;
    return shape;
}

// Rows bottom first, as a second decoder (stb_image) sees the file.
Image DecodeElsewhere(const std::string& path, int bytesPerPixel) {
    Image image;
    image.bytesPerPixel = bytesPerPixel;
    stbi_set_flip_vertically_on_load(1);
    int channels = 0;
    uint8_t* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, bytesPerPixel);
    if (data) {
        image.pixels.assign(data, data + size_t(image.width) * size_t(image.height) *
                                             size_t(bytesPerPixel));
        stbi_image_free(data);
    }
    return image;
}

class ImageCorpus : public ::testing::Test {
protected:
    static inline bool s_haveContext = false;

    static void SetUpTestSuite() {
        plat::script::Reset();
        s_haveContext = plat::script::OpenTestContext(64, 64);
    }
    static void TearDownTestSuite() { plat::script::Reset(); }

    TextureManager* manager = TextureManager::Instance();
    fixtures::TempDir dir;

    void SetUp() override {
        if (!s_haveContext) TARVEL_PREREQUISITE_MISSING() << "no GL context";
    }

    // Loads the file; on success checks the upload against `expected` and
    // gives the name back.
    bool LoadAndCompare(const std::string& path, const Image& expected) {
        const int name = manager->LoadTexture(path.c_str(), -1, false);
        if (name == -1) return false;
        const Image got = Uploaded(name, expected.bytesPerPixel);
        EXPECT_EQ(got.width, expected.width) << path;
        EXPECT_EQ(got.height, expected.height) << path;
        EXPECT_TRUE(got.pixels == expected.pixels) << path << ": pixels differ";
        manager->ReleaseTexture(name);
        return true;
    }
};

// ---- ImageMagick -------------------------------------------------------------

bool HaveConvert() {
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(ImageCorpus, FilesWrittenByImageMagick) {
    if (!HaveConvert()) TARVEL_PREREQUISITE_MISSING() << "ImageMagick's convert is not installed";
    const std::string alpha = "-alpha set -channel A -fx \"(i+2*j)/(w+2*h)\" +channel";
    const struct {
        const char* name;
        const char* size;
        std::string options;
        const char* file; // the coder prefix, if any, and the ending
        bool loads;
        int bytesPerPixel;
    } cases[] = {
        {"24-bit TGA, bottom-left", "16x8", "-type TrueColor -compress None", "a.tga", true, 3},
        {"24-bit TGA, top-left", "16x8", "-type TrueColor -compress None -orient TopLeft", "b.tga",
         true, 3},
        {"24-bit TGA with an image ID", "8x16",
         "-type TrueColor -compress None -set comment "
         "\"written for the reader test\"",
         "c.tga", true, 3},
        {"24-bit TGA, 2 wide", "2x8", "-type TrueColor -compress None", "d.tga", true, 3},
        {"32-bit TGA, bottom-left", "16x8", alpha + " -type TrueColorAlpha -compress None", "e.tga",
         true, 4},
        {"32-bit TGA, top-left", "8x8",
         alpha + " -type TrueColorAlpha -compress None -orient TopLeft", "f.tga", true, 4},
        {"RLE TGA", "16x8", "-type TrueColor -compress RLE", "g.tga", false, 3},
        {"grey TGA", "16x8", "-type Grayscale -compress None", "h.tga", false, 3},
        {"colour-mapped TGA", "16x8", "-type Palette -compress None", "i.tga", false, 3},
        {"TGA 12 wide", "12x8", "-type TrueColor -compress None", "j.tga", false, 3},
        {"24-bit BMP, 40-byte header", "16x8", "-type TrueColor", "BMP3:k.bmp", true, 3},
        {"24-bit BMP, 124-byte header", "8x4", "-type TrueColor", "BMP:l.bmp", true, 3},
        {"24-bit BMP, 2 wide", "2x4", "-type TrueColor", "BMP3:m.bmp", true, 3},
        {"8-bit BMP", "16x8", "-type Palette", "BMP3:n.bmp", false, 3},
        {"RLE8 BMP", "16x8", "-type Palette -compress RLE", "BMP3:o.bmp", false, 3},
        {"32-bit BMP", "16x8", alpha + " -type TrueColorAlpha", "BMP:p.bmp", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file;
        const std::string plain = file.substr(file.find(':') + 1);
        const std::string path = (dir.path / plain).string();
        const std::string target =
            file.find(':') == std::string::npos ? path : file.substr(0, file.find(':') + 1) + path;
        ASSERT_TRUE(Shell(std::string("convert -size ") + c.size + " -seed 7 plasma:fractal " +
                          c.options + " '" + target + "'"));
        if (!c.loads) {
            EXPECT_EQ(manager->LoadTexture(path.c_str(), -1, false), -1);
            EXPECT_EQ(std::string(manager->statusText).rfind("ERROR : ", 0), 0u)
                << manager->statusText;
            continue;
        }
        // ImageMagick's own reading of the file it wrote, turned upright: its
        // reader keeps the stored row order and only notes the origin, so
        // -auto-orient is what puts the top row first. (Its TGA writer stores
        // rows top first while flagging a bottom-left origin; by the format
        // that file's first row is the bottom one, and that is what both
        // decoders make of it.)
        const std::string raw = path + ".raw";
        ASSERT_TRUE(Shell("convert '" + path + "' -auto-orient -depth 8 " +
                          (c.bytesPerPixel == 4 ? "rgba:" : "rgb:") + "'" + raw + "'"));
        const std::vector<uint8_t> topFirst = ReadAll(raw);
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(c.size, "%dx%d", &w, &h), 2);
        ASSERT_EQ(topFirst.size(), size_t(w * h * c.bytesPerPixel));
        Image expected{w, h, c.bytesPerPixel, {}};
        const size_t row = size_t(w * c.bytesPerPixel);
        for (int y = h - 1; y >= 0; --y)
            expected.pixels.insert(expected.pixels.end(), topFirst.begin() + long(size_t(y) * row),
                                   topFirst.begin() + long(size_t(y + 1) * row));
        EXPECT_TRUE(LoadAndCompare(path, expected)) << manager->statusText;
    }
}

// ---- the shared corpora --------------------------------------------------------

fs::path CorpusDir() {
    return fs::path(TARVEL_SOURCE_DIR) / ".." / "shared" / "corpora";
}

std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(CorpusDir(), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() &&
            (HasEnding(it->path(), ".tga") || HasEnding(it->path(), ".bmp")))
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

Shape ShapeOf(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return HasEnding(path, ".tga") ? TgaShape(bytes) : BmpShape(bytes);
}

TEST_F(ImageCorpus, EveryCorpusFileLoadsOrIsRefused) {
    const std::vector<fs::path> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    std::vector<std::string> accepted;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<uint8_t> bytes = ReadAll(file);
        const Shape shape = ShapeOf(file, bytes);
        if (shape.accepted) {
            const Image expected = DecodeElsewhere(file.string(), shape.bytesPerPixel);
            ASSERT_FALSE(expected.pixels.empty()) << "the second decoder can't read it";
            EXPECT_TRUE(LoadAndCompare(file.string(), expected)) << manager->statusText;
            accepted.push_back(file.filename().string());
        } else {
            EXPECT_EQ(manager->LoadTexture(file.string().c_str(), -1, false), -1);
            EXPECT_EQ(std::string(manager->statusText).rfind("ERROR : ", 0), 0u)
                << manager->statusText;
        }
    }
    // The files of our shape that the corpus is known to hold.
    for (const char* name :
         {"utc24.tga", "utc32.tga", "rgb24_top_left.tga", "rgb32_bottom_left.tga", "hopper.bmp"})
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), name), accepted.end()) << name;
}

TEST_F(ImageCorpus, AcceptedFilesCutShortAreRefused) {
    const std::vector<fs::path> files = CorpusFiles();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
    int cuts = 0;
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = ReadAll(file);
        const Shape shape = ShapeOf(file, bytes);
        if (!shape.accepted) continue;
        const bool tga = HasEnding(file, ".tga");
        const std::string path = (dir.path / (tga ? "cut.tga" : "cut.bmp")).string();
        for (size_t length = 0; length < bytes.size(); length += 37) {
            SCOPED_TRACE(file.filename().string() + " cut to " + std::to_string(length));
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
            int w = 0, h = 0, bpp = 0;
            uint8_t* pixels = tga ? manager->ReadTga(path.c_str(), &w, &h, &bpp)
                                  : manager->ReadBmp(path.c_str(), &w, &h, &bpp);
            if (length < shape.pixelEnd) {
                EXPECT_EQ(pixels, nullptr);
                EXPECT_EQ(std::string(manager->statusText), "ERROR : [" + path + "] Is truncated!");
            } else {
                // Only trailing blocks (a TGA footer, say) are missing.
                EXPECT_NE(pixels, nullptr) << manager->statusText;
            }
            delete[] pixels;
            ++cuts;
        }
    }
    EXPECT_GT(cuts, 1000);
}

} // namespace
