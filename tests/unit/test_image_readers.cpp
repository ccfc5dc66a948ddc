// ReadBmp, ReadTga and IsPowerOfTwo on small files written here: what they
// accept, the pixels they hand out, and the message of every refusal.
#include "graphics/TextureManager.h"
#include "support/image_fixtures.h"
#include "support/no_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

// The readers allocate their pixel block with the non-throwing array new; the
// largest request is remembered, so a test can tell that a lying header did
// not make the reader reserve what the file can't fill, and a test can make
// the requests fail. Every array form is replaced so allocation and release
// stay paired on malloc and free.
namespace {
size_t g_largestArrayRequest = 0;
bool g_refuseArrayRequests = false;
} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (size > g_largestArrayRequest) g_largestArrayRequest = size;
    if (g_refuseArrayRequests) return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using fixtures::BmpOptions;
using fixtures::Image;
using fixtures::TgaOptions;

constexpr const char* kImproper = "ERROR : Improper Dimension";
constexpr const char* kUnsupported = "ERROR : Unsuported Image Type (Color Depth or Compression)";

enum class Format { Tga, Bmp };

// One reader call with its outputs; the outputs start at a sentinel so a
// refusal can be seen to leave them alone.
struct Read {
    uint8_t* pixels = nullptr;
    int width = -7, height = -7, bytesPerPixel = -7;
    std::string status;

    Read(Format format, const std::string& path) {
        TextureManager* manager = TextureManager::Instance();
        pixels = format == Format::Tga
                     ? manager->ReadTga(path.c_str(), &width, &height, &bytesPerPixel)
                     : manager->ReadBmp(path.c_str(), &width, &height, &bytesPerPixel);
        status = manager->statusText;
    }
    ~Read() { delete[] pixels; }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;

    bool Untouched() const { return width == -7 && height == -7 && bytesPerPixel == -7; }
};

std::string Truncated(const std::string& path) {
    return "ERROR : [" + path + "] Is truncated!";
}

// The reader's pixels against the image, row by row; BMP rows carry their
// filler, which is skipped here.
void ExpectPixels(const Read& read, const Image& image, size_t rowStride) {
    ASSERT_NE(read.pixels, nullptr) << read.status;
    ASSERT_EQ(read.width, image.width);
    ASSERT_EQ(read.height, image.height);
    ASSERT_EQ(read.bytesPerPixel, image.bytesPerPixel);
    const size_t rowBytes = size_t(image.width) * size_t(image.bytesPerPixel);
    for (int y = 0; y < image.height; ++y)
        ASSERT_EQ(0, std::memcmp(read.pixels + size_t(y) * rowStride, image.At(0, y), rowBytes))
            << "row " << y;
}

void ExpectTga(const Read& read, const Image& image) {
    ExpectPixels(read, image, size_t(image.width) * size_t(image.bytesPerPixel));
}

void ExpectBmp(const Read& read, const Image& image) {
    ExpectPixels(read, image, fixtures::BmpRow(image.width));
}

class ImageReaders : public ::testing::Test {
protected:
    fixtures::TempDir dir;
};

TEST(IsPowerOfTwo, AcceptsTwoToTwoToTheThirtieth) {
    const struct {
        int n;
        bool expected;
    } cases[] = {{2, true},           {4, true},
                 {1024, true},        {1 << 30, true},
                 {1, false},          {0, false},
                 {-2, false},         {3, false},
                 {6, false},          {(1 << 30) + 1, false},
                 {-(1 << 30), false}, {int(0x80000000u), false},
                 {0x7FFFFFFF, false}};
    for (const auto& c : cases) EXPECT_EQ(TextureManager::IsPowerOfTwo(c.n), c.expected) << c.n;
}

TEST_F(ImageReaders, DimensionRules) {
    const struct {
        int width, height;
        bool accepted;
    } cases[] = {{1, 1, false}, {1, 4, false}, {4, 1, false}, {3, 4, false}, {4, 3, false},
                 {4, 2, true},  {2, 4, true},  {2, 2, true},  {8, 16, true}, {6, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        for (int bpp : {3, 4}) {
            const Image image =
                fixtures::Pattern(c.width, c.height, bpp, uint32_t(c.width * 7 + c.height));
            Read tga(Format::Tga, dir.Write("d.tga", fixtures::MakeTga(image)));
            if (c.accepted) {
                ExpectTga(tga, image);
            } else {
                EXPECT_EQ(tga.pixels, nullptr);
                EXPECT_EQ(tga.status, kImproper);
                EXPECT_TRUE(tga.Untouched());
            }
        }
        const Image image = fixtures::Pattern(c.width, c.height, 3, uint32_t(c.height));
        Read bmp(Format::Bmp, dir.Write("d.bmp", fixtures::MakeBmp(image)));
        if (c.accepted) {
            ExpectBmp(bmp, image);
        } else {
            EXPECT_EQ(bmp.pixels, nullptr);
            EXPECT_EQ(bmp.status, kImproper);
            EXPECT_TRUE(bmp.Untouched());
        }
    }
}

TEST_F(ImageReaders, MissingFileFromEitherReader) {
    const std::string path = (dir.path / "nothing.tga").string();
    Read tga(Format::Tga, path);
    EXPECT_EQ(tga.pixels, nullptr);
    EXPECT_EQ(tga.status, "ERROR : [" + path + "] File Not Found!");
    Read bmp(Format::Bmp, path);
    EXPECT_EQ(bmp.pixels, nullptr);
    EXPECT_EQ(bmp.status, "ERROR : [" + path + "] File Not Found!");
    EXPECT_TRUE(bmp.Untouched());
}

// Only regular files are read: a FIFO with no writer (which would keep open()
// waiting forever), a device and a folder count as files not found, from
// either reader, at once.
TEST_F(ImageReaders, NonRegularFilesCountAsNotFound) {
    const std::string fifo = (dir.path / "fifo.tga").string();
    fixtures::MakeFifo(fifo);
    const std::string device = (dir.path / "device.tga").string();
    std::filesystem::create_symlink("/dev/zero", device);
    const std::string folder = (dir.path / "folder.bmp").string();
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, device, folder})
        for (Format format : {Format::Tga, Format::Bmp}) {
            SCOPED_TRACE(path + (format == Format::Tga ? " as TGA" : " as BMP"));
            std::string status;
            bool refused = false;
            EXPECT_TRUE(fixtures::ReturnsWithoutWaiting(fifo, [&] {
                Read read(format, path);
                refused = read.pixels == nullptr && read.Untouched();
                status = read.status;
            }));
            EXPECT_TRUE(refused);
            EXPECT_EQ(status, "ERROR : [" + path + "] File Not Found!");
        }
}

TEST_F(ImageReaders, LongPathMessagesStayInTheStatusLine) {
    const std::string path = (dir.path / (std::string(150, 'x') + ".bmp")).string();
    Read read(Format::Bmp, path);
    EXPECT_EQ(read.pixels, nullptr);
    ASSERT_EQ(read.status.size(), 79u);
    EXPECT_EQ(read.status, ("ERROR : [" + path).substr(0, 79));
}

// ---- BMP -------------------------------------------------------------------

TEST_F(ImageReaders, BmpSwapsRedAndBlueAndKeepsRowOrder) {
    const Image image = fixtures::Solid(4, 2, 3, 10, 20, 30);
    Read read(Format::Bmp, dir.Write("s.bmp", fixtures::MakeBmp(image)));
    ExpectBmp(read, image);
    EXPECT_EQ(read.pixels[0], 10); // stored 30, 20, 10
    EXPECT_EQ(read.pixels[2], 30);

    const Image pattern = fixtures::Pattern(16, 8, 3, 5);
    Read patterned(Format::Bmp, dir.Write("p.bmp", fixtures::MakeBmp(pattern)));
    ExpectBmp(patterned, pattern);
}

TEST_F(ImageReaders, BmpTwoPixelsWideKeepsItsFiller) {
    const Image image = fixtures::Pattern(2, 8, 3, 9);
    BmpOptions options;
    options.filler = 0xAB;
    Read read(Format::Bmp, dir.Write("narrow.bmp", fixtures::MakeBmp(image, options)));
    ExpectBmp(read, image);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(read.pixels[y * 8 + 6], 0xAB) << "row " << y;
        EXPECT_EQ(read.pixels[y * 8 + 7], 0xAB) << "row " << y;
    }
}

TEST_F(ImageReaders, BmpTopDownIsRefused) {
    BmpOptions options;
    options.topDown = true;
    Read read(Format::Bmp,
              dir.Write("td.bmp", fixtures::MakeBmp(fixtures::Pattern(4, 4, 3), options)));
    EXPECT_EQ(read.pixels, nullptr);
    EXPECT_EQ(read.status, kImproper);
}

TEST_F(ImageReaders, BmpHeaderShapesThatLoad) {
    const Image image = fixtures::Pattern(8, 4, 3, 3);
    const struct {
        const char* name;
        BmpOptions options;
    } cases[] = {
        {"v4 header", {108, 24, 0, -1, false, 0xEE, 0}},
        {"v5 header", {124, 24, 0, -1, false, 0xEE, 0}},
        {"image size 0", {40, 24, 0, 0, false, 0xEE, 0}},
        {"image size too small", {40, 24, 0, 5, false, 0xEE, 0}},
        {"image size too large", {40, 24, 0, 0x7FFFFFF0, false, 0xEE, 0}},
        {"gap before the pixels", {40, 24, 0, -1, false, 0xEE, 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Read read(Format::Bmp, dir.Write("h.bmp", fixtures::MakeBmp(image, c.options)));
        ExpectBmp(read, image);
    }
}

TEST_F(ImageReaders, BmpOtherThan24BitUncompressedIsRefused) {
    const Image image = fixtures::Pattern(4, 4, 3);
    const struct {
        const char* name;
        BmpOptions options;
    } cases[] = {
        {"8-bit", {40, 8, 0, -1, false, 0, 0}},        {"16-bit", {40, 16, 0, -1, false, 0, 0}},
        {"32-bit", {40, 32, 0, -1, false, 0, 0}},      {"1-bit", {40, 1, 0, -1, false, 0, 0}},
        {"RLE8", {40, 24, 1, -1, false, 0, 0}},        {"bit fields", {40, 24, 3, -1, false, 0, 0}},
        {"OS/2 header", {12, 24, 0, -1, false, 0, 0}}, {"zero header", {0, 24, 0, -1, false, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("f.bmp", fixtures::MakeBmp(image, c.options));
        Read read(Format::Bmp, path);
        EXPECT_EQ(read.pixels, nullptr);
        EXPECT_EQ(read.status, "ERROR : [" + path + "] Is not a 24-bit uncompressed Bitmap!");
        EXPECT_TRUE(read.Untouched());
    }
}

TEST_F(ImageReaders, BmpWithoutSignature) {
    std::vector<uint8_t> bytes = fixtures::MakeBmp(fixtures::Pattern(4, 4, 3));
    bytes[1] = 'A';
    const std::string path = dir.Write("sig.bmp", bytes);
    Read read(Format::Bmp, path);
    EXPECT_EQ(read.status, "ERROR : [" + path + "] Is not a valid Bitmap!");
    // Two bytes decide it, even when nothing follows.
    Read shortOne(Format::Bmp, dir.Write("sig2.bmp", {'P', 'K'}));
    EXPECT_EQ(shortOne.status,
              "ERROR : [" + (dir.path / "sig2.bmp").string() + "] Is not a valid Bitmap!");
}

TEST_F(ImageReaders, BmpPixelOffsetBeyondTheFileIsTruncated) {
    std::vector<uint8_t> bytes = fixtures::MakeBmp(fixtures::Pattern(4, 4, 3));
    for (uint32_t offset : {uint32_t(bytes.size()), 0x7FFFFF30u, 0xFFFFFFFFu}) {
        fixtures::Put32(bytes, 10, offset);
        const std::string path = dir.Write("off.bmp", bytes);
        Read read(Format::Bmp, path);
        EXPECT_EQ(read.pixels, nullptr);
        EXPECT_EQ(read.status, Truncated(path)) << offset;
    }
}

// ---- TGA -------------------------------------------------------------------

TEST_F(ImageReaders, TgaSwapsRedAndBlueAndKeepsAlpha) {
    const Image rgb = fixtures::Solid(2, 2, 3, 1, 2, 3);
    Read read3(Format::Tga, dir.Write("s3.tga", fixtures::MakeTga(rgb)));
    ExpectTga(read3, rgb);
    EXPECT_EQ(read3.pixels[0], 1);

    const Image rgba = fixtures::Pattern(8, 4, 4, 11);
    Read read4(Format::Tga, dir.Write("s4.tga", fixtures::MakeTga(rgba)));
    ExpectTga(read4, rgba);
    EXPECT_EQ(read4.bytesPerPixel, 4);

    // Type 3 files of 3 or 4 bytes per pixel are read the same way.
    TgaOptions grey;
    grey.imageType = 3;
    Read read3g(Format::Tga, dir.Write("g.tga", fixtures::MakeTga(rgb, grey)));
    ExpectTga(read3g, rgb);
}

TEST_F(ImageReaders, TgaOriginsComeOutBottomLeft) {
    const struct {
        bool top, right;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int bpp : {3, 4})
        for (const auto& c : cases) {
            SCOPED_TRACE("top " + std::to_string(c.top) + " right " + std::to_string(c.right) +
                         " bpp " + std::to_string(bpp));
            for (const auto& [w, h] : {std::pair{4, 8}, std::pair{2, 2}, std::pair{8, 2}}) {
                const Image image = fixtures::Pattern(w, h, bpp, uint32_t(w + h));
                TgaOptions options;
                options.topOrigin = c.top;
                options.rightOrigin = c.right;
                Read read(Format::Tga, dir.Write("o.tga", fixtures::MakeTga(image, options)));
                ExpectTga(read, image);
            }
        }
}

// The image as LoadTexture's widened buffer holds it: 3-byte pixels with an
// opaque alpha byte after each.
Image Widened(const Image& image) {
    Image wide{image.width, image.height, 4, {}};
    for (size_t k = 0; k < image.pixels.size(); k += 3) {
        wide.pixels.insert(wide.pixels.end(), image.pixels.begin() + long(k),
                           image.pixels.begin() + long(k) + 3);
        wide.pixels.push_back(255);
    }
    return wide;
}

TEST_F(ImageReaders, WidenedPixelsAreTheSwappedOnesWithOpaqueAlpha) {
    // Pixel counts below, at and around the 16-pixel rounds of the widening
    // pass (it stops two pixels short of the end), every TGA origin, and BMP
    // blocks with and without row filler. 32-bit files are never widened.
    TextureManager* manager = TextureManager::Instance();
    const std::pair<int, int> sides[] = {{2, 2}, {2, 8},  {4, 4},  {2, 16}, {16, 2}, {4, 8},
                                         {8, 8}, {32, 2}, {64, 4}, {8, 32}, {64, 64}};
    for (const auto& [w, h] : sides)
        for (int origin = 0; origin < 4; ++origin) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", origin " +
                         std::to_string(origin));
            const Image image = fixtures::Pattern(w, h, 3, uint32_t(w * 31 + h + origin));
            TgaOptions options;
            options.topOrigin = origin & 1;
            options.rightOrigin = origin & 2;
            const std::string tga = dir.Write("w.tga", fixtures::MakeTga(image, options));
            int width = 0, height = 0, bpp = 0, pixelBytes = 0;
            uint8_t* pixels =
                manager->ReadTga(tga.c_str(), &width, &height, &bpp, true, &pixelBytes);
            ASSERT_NE(pixels, nullptr) << manager->statusText;
            EXPECT_EQ(bpp, 3);
            EXPECT_EQ(pixelBytes, 4);
            const Image wide = Widened(image);
            EXPECT_EQ(0, std::memcmp(pixels, wide.pixels.data(), wide.pixels.size()));
            delete[] pixels;
            if (origin != 0) continue;

            const std::string bmp = dir.Write("w.bmp", fixtures::MakeBmp(image));
            pixels = manager->ReadBmp(bmp.c_str(), &width, &height, &bpp, true, &pixelBytes);
            ASSERT_NE(pixels, nullptr) << manager->statusText;
            EXPECT_EQ(bpp, 3);
            if (w == 2) {
                // Rows with filler stay as read: 6 bytes of pixels, 2 of filler.
                EXPECT_EQ(pixelBytes, 3);
                for (int y = 0; y < h; ++y)
                    EXPECT_EQ(0, std::memcmp(pixels + size_t(y) * 8, image.At(0, y), 6));
            } else {
                EXPECT_EQ(pixelBytes, 4);
                EXPECT_EQ(0, std::memcmp(pixels, wide.pixels.data(), wide.pixels.size()));
            }
            delete[] pixels;
        }

    const Image rgba = fixtures::Pattern(8, 4, 4, 5);
    const std::string path = dir.Write("w4.tga", fixtures::MakeTga(rgba));
    int width = 0, height = 0, bpp = 0, pixelBytes = 0;
    uint8_t* pixels = manager->ReadTga(path.c_str(), &width, &height, &bpp, true, &pixelBytes);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixelBytes, 4);
    EXPECT_EQ(0, std::memcmp(pixels, rgba.pixels.data(), rgba.pixels.size()));
    delete[] pixels;
}

TEST_F(ImageReaders, TgaImageIdAndColourMapAreSkipped) {
    const Image image = fixtures::Pattern(4, 4, 3, 21);
    const struct {
        const char* name;
        TgaOptions options;
    } cases[] = {
        {"ID of 26", {2, 26, 0, 0, 24, false, false, -1}},
        {"ID of 255", {2, 255, 0, 0, 24, false, false, -1}},
        {"map of 16 x 24 bits", {2, 0, 1, 16, 24, false, false, -1}},
        {"map of 3 x 15 bits", {2, 0, 1, 3, 15, false, false, -1}},
        {"ID and map of 256 x 32 bits", {2, 7, 1, 256, 32, true, false, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Read read(Format::Tga, dir.Write("id.tga", fixtures::MakeTga(image, c.options)));
        ExpectTga(read, image);
    }
    // Without a map (type 0) its length fields mean nothing and skip nothing.
    std::vector<uint8_t> bytes = fixtures::MakeTga(image);
    fixtures::Put16(bytes, 5, 40);
    bytes[7] = 24;
    Read read(Format::Tga, dir.Write("nomap.tga", bytes));
    ExpectTga(read, image);
}

TEST_F(ImageReaders, TgaUnsupportedTypesAndDepths) {
    const struct {
        const char* name;
        uint8_t type;
        int depth;
    } cases[] = {{"RLE true-colour", 10, 24}, {"colour-mapped", 1, 8}, {"RLE grey", 11, 8},
                 {"8-bit grey", 3, 8},        {"16-bit", 2, 16},       {"15-bit", 2, 15},
                 {"no image", 0, 24},         {"40-bit", 2, 40},       {"23-bit", 2, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TgaOptions options;
        options.imageType = c.type;
        options.depthBits = c.depth;
        Read read(Format::Tga,
                  dir.Write("u.tga", fixtures::MakeTga(fixtures::Pattern(4, 4, 3), options)));
        EXPECT_EQ(read.pixels, nullptr);
        EXPECT_EQ(read.status, kUnsupported);
        EXPECT_TRUE(read.Untouched());
    }
    // 31 bits still come to 3 bytes (the remainder is dropped), 39 to 4.
    std::vector<uint8_t> bytes = fixtures::MakeTga(fixtures::Pattern(2, 2, 4));
    bytes[16] = 39;
    Read read(Format::Tga, dir.Write("39.tga", bytes));
    EXPECT_NE(read.pixels, nullptr) << read.status;
}

TEST_F(ImageReaders, TgaSidesOf32768AndMoreAreNegative) {
    std::vector<uint8_t> bytes = fixtures::MakeTga(fixtures::Pattern(2, 2, 3));
    fixtures::Put16(bytes, 12, 32768);
    Read read(Format::Tga, dir.Write("neg.tga", bytes));
    EXPECT_EQ(read.status, kImproper);
}

// ---- both: short files and lying headers -------------------------------------

TEST_F(ImageReaders, CutFilesAreRefusedAsTruncated) {
    struct Source {
        Format format;
        std::vector<uint8_t> bytes;
        size_t pixelStart;
    };
    TgaOptions withId;
    withId.idLength = 10;
    withId.colorMapType = 1;
    withId.colorMapLength = 4;
    const Source sources[] = {
        {Format::Tga, fixtures::MakeTga(fixtures::Pattern(8, 4, 3)), 18},
        {Format::Tga, fixtures::MakeTga(fixtures::Pattern(4, 4, 4)), 18},
        {Format::Tga, fixtures::MakeTga(fixtures::Pattern(4, 4, 3), withId), 18 + 10 + 12},
        {Format::Bmp, fixtures::MakeBmp(fixtures::Pattern(8, 4, 3)), 54},
        {Format::Bmp, fixtures::MakeBmp(fixtures::Pattern(2, 4, 3)), 54},
    };
    for (const Source& source : sources) {
        const size_t size = source.bytes.size();
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(13), size_t(14),
                           size_t(17), size_t(18), size_t(53), source.pixelStart - 1,
                           source.pixelStart, source.pixelStart + 1, size / 2, size - 1}) {
            if (cut >= size) continue;
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(size));
            const std::vector<uint8_t> part(source.bytes.begin(), source.bytes.begin() + long(cut));
            const std::string path =
                dir.Write(source.format == Format::Tga ? "cut.tga" : "cut.bmp", part);
            Read read(source.format, path);
            EXPECT_EQ(read.pixels, nullptr);
            EXPECT_TRUE(read.Untouched());
            EXPECT_EQ(read.status, Truncated(path));
        }
    }
}

TEST_F(ImageReaders, HugeClaimsInTinyFilesAllocateNothing) {
    // A 30-byte TGA claiming 16384 x 16384 x 4 and BMPs claiming up to
    // 2^30 x 2^30: refused before any pixel block is reserved.
    std::vector<uint8_t> tga = fixtures::MakeTga(fixtures::Pattern(2, 2, 4));
    fixtures::Put16(tga, 12, 16384);
    fixtures::Put16(tga, 14, 16384);
    tga.resize(30);
    std::vector<uint8_t> bmpBig = fixtures::MakeBmp(fixtures::Pattern(2, 2, 3));
    fixtures::Put32(bmpBig, 18, 1u << 30);
    fixtures::Put32(bmpBig, 22, 1u << 30);
    std::vector<uint8_t> bmpWide = bmpBig;
    fixtures::Put32(bmpWide, 22, 2);
    std::vector<uint8_t> bmpSizeField = fixtures::MakeBmp(fixtures::Pattern(2, 2, 3));
    fixtures::Put32(bmpSizeField, 34, 0xFFFFFFF0u);

    const struct {
        const char* name;
        Format format;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"tga 16384^2", Format::Tga, &tga},
                 {"bmp 2^30 x 2^30", Format::Bmp, &bmpBig},
                 {"bmp 2^30 x 2", Format::Bmp, &bmpWide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.Write(c.format == Format::Tga ? "big.tga" : "big.bmp", *c.bytes);
        g_largestArrayRequest = 0;
        Read read(c.format, path);
        EXPECT_EQ(read.pixels, nullptr);
        EXPECT_EQ(read.status, Truncated(path));
        EXPECT_LT(g_largestArrayRequest, size_t(4096));
    }

    // A lying image-size field changes nothing: the block comes from the sides.
    g_largestArrayRequest = 0;
    Read read(Format::Bmp, dir.Write("sizefield.bmp", bmpSizeField));
    EXPECT_NE(read.pixels, nullptr) << read.status;
    EXPECT_EQ(g_largestArrayRequest, size_t(16));
}

TEST_F(ImageReaders, NoMemoryForThePixelsIsReported) {
    const std::string tga = dir.Write("m.tga", fixtures::MakeTga(fixtures::Pattern(4, 4, 4)));
    const std::string bmp = dir.Write("m.bmp", fixtures::MakeBmp(fixtures::Pattern(4, 4, 3)));
    g_refuseArrayRequests = true;
    Read fromTga(Format::Tga, tga);
    Read fromBmp(Format::Bmp, bmp);
    g_refuseArrayRequests = false;
    EXPECT_EQ(fromTga.pixels, nullptr);
    EXPECT_EQ(fromTga.status, "ERROR : Out Of Memory");
    EXPECT_EQ(fromBmp.pixels, nullptr);
    EXPECT_EQ(fromBmp.status, "ERROR : Out Of Memory!");
    EXPECT_TRUE(fromBmp.Untouched());
    // Nothing was left half done: the same files read fine afterwards.
    Read again(Format::Tga, tga);
    EXPECT_NE(again.pixels, nullptr) << again.status;
}

} // namespace
