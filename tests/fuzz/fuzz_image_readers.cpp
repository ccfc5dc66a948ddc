// Any bytes as an image file. The first byte picks the file's ending (and so,
// through the same path test LoadTexture makes, the reader); the rest is the
// file, written to a scratch file and read back by the real ReadTga/ReadBmp.
// Whatever a reader hands out must be as big as it says (every byte of it is
// compared here, so a short buffer shows up under AddressSanitizer) and must
// be the file's pixels: they are worked out here again, pixel by pixel.
#include "graphics/TextureManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* const kEndings[] = {".tga", ".bmp", ".TGA", ".Bmp", "tga", "bmp", ".jpg", ".tg"};

std::string ScratchFolder() {
    const char* shm = "/dev/shm";
    std::string base = access(shm, W_OK) == 0 ? shm : "/tmp";
    std::string pattern = base + "/tarvel-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The pixel at (x, y), y counted from the bottom, as red, green, blue
// (, alpha), straight from the file's bytes.
void ExpectTgaPixels(const uint8_t* file, const uint8_t* pixels, int width, int height, int bpp) {
    size_t start = 18 + file[0];
    if (file[1] == 1) start += size_t(Le(file + 5, 2)) * ((file[7] + 7u) / 8u);
    const bool top = file[17] & 0x20, right = file[17] & 0x10;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sy = top ? height - 1 - y : y, sx = right ? width - 1 - x : x;
            const uint8_t* in =
                file + start + (size_t(sy) * size_t(width) + size_t(sx)) * size_t(bpp);
            const uint8_t* out = pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp);
            Check(out[0] == in[2] && out[1] == in[1] && out[2] == in[0], "TGA colours");
            Check(bpp == 3 || out[3] == in[3], "TGA alpha");
        }
}

void ExpectBmpPixels(const uint8_t* file, const uint8_t* pixels, int width, int height) {
    const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    const uint8_t* block = file + Le(file + 10, 4);
    for (size_t k = 0; k < row * size_t(height); ++k) {
        const size_t column = k % row;
        const uint8_t want = column >= size_t(width) * 3 ? block[k]     // filler as read
                             : column % 3 == 1           ? block[k]     // green
                             : column % 3 == 0           ? block[k + 2] // red from blue's
                                                         : block[k - 2];          // blue from red's
        Check(pixels[k] == want, "BMP bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = ScratchFolder();
    if (size < 1) return 0;
    const char* ending = kEndings[data[0] % (sizeof kEndings / sizeof kEndings[0])];
    const std::string path = folder + "/input" + ending;
    if (!WriteFile(path, data + 1, size - 1)) std::abort();

    TextureManager* manager = TextureManager::Instance();
    char upper[4];
    const TextureManager::ImageKind kind = TextureManager::KindOfPath(path.c_str(), upper);
    Check(std::strlen(upper) == 3, "three-character ending");

    int width = -1, height = -1, bytesPerPixel = -1;
    uint8_t* pixels = nullptr;
    size_t expected = 0;
    if (kind == TextureManager::ImageKind::Tga) {
        pixels = manager->ReadTga(path.c_str(), &width, &height, &bytesPerPixel);
        if (pixels) expected = size_t(width) * size_t(height) * size_t(bytesPerPixel);
    } else if (kind == TextureManager::ImageKind::Bmp) {
        pixels = manager->ReadBmp(path.c_str(), &width, &height, &bytesPerPixel);
        if (pixels) expected = ((size_t(width) * 3 + 3) & ~size_t(3)) * size_t(height);
    }
    Check(std::memchr(manager->statusText, 0, sizeof manager->statusText) != nullptr,
          "status line terminated");
    if (pixels) {
        Check(TextureManager::IsPowerOfTwo(width) && TextureManager::IsPowerOfTwo(height),
              "power-of-two sides");
        Check(bytesPerPixel == 3 || (bytesPerPixel == 4 && kind == TextureManager::ImageKind::Tga),
              "3 or 4 bytes per pixel");
        // Every pixel byte was read from the file, so the block is no larger
        // than it.
        Check(expected <= size - 1, "no more pixels than the file holds");
        if (kind == TextureManager::ImageKind::Tga)
            ExpectTgaPixels(data + 1, pixels, width, height, bytesPerPixel);
        else
            ExpectBmpPixels(data + 1, pixels, width, height);
        delete[] pixels;
    } else {
        Check(width == -1 || kind == TextureManager::ImageKind::Tga,
              "the bitmap reader writes its outputs only on success");
    }
    return 0;
}
