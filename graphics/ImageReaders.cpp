// The BMP and TGA readers. First cut: the plain formats; hardening follows.
#include "graphics/TextureManager.h"

#include <cstdio>
#include <cstring>
#include <utility>

uint8_t* TextureManager::ReadBmp(const char* path, int* width, int* height, int* bytesPerPixel) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        SetStatus("ERROR : [%s] File Not Found!", path);
        return nullptr;
    }
    uint8_t header[54];
    if (std::fread(header, 1, 54, file) != 54 || header[0] != 'B' || header[1] != 'M') {
        SetStatus("ERROR : [%s] Is not a valid Bitmap!", path);
        std::fclose(file);
        return nullptr;
    }
    auto u32 = [&](int at) {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 |
               uint32_t(header[at + 2]) << 16 | uint32_t(header[at + 3]) << 24;
    };
    const int w = int(u32(18)), h = int(u32(22));
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) {
        SetStatus("ERROR : Improper Dimension");
        std::fclose(file);
        return nullptr;
    }
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    const size_t size = row * size_t(h);
    std::fseek(file, long(u32(10)), SEEK_SET);
    uint8_t* pixels = new uint8_t[size];
    if (std::fread(pixels, 1, size, file) != size) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        delete[] pixels;
        std::fclose(file);
        return nullptr;
    }
    for (size_t y = 0; y < size_t(h); ++y)
        for (size_t x = 0; x < size_t(w); ++x)
            std::swap(pixels[y * row + x * 3], pixels[y * row + x * 3 + 2]);
    std::fclose(file);
    *width = w;
    *height = h;
    *bytesPerPixel = 3;
    return pixels;
}

uint8_t* TextureManager::ReadTga(const char* path, int* width, int* height, int* bytesPerPixel) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        SetStatus("ERROR : [%s] File Not Found!", path);
        return nullptr;
    }
    uint8_t header[18] = {};
    const size_t got = std::fread(header, 1, 18, file);
    if (got < 3 || (header[2] != 2 && header[2] != 3)) {
        SetStatus("ERROR : Unsuported Image Type (Color Depth or Compression)");
        std::fclose(file);
        return nullptr;
    }
    *width = int16_t(header[12] | header[13] << 8);
    *height = int16_t(header[14] | header[15] << 8);
    *bytesPerPixel = header[16] / 8;
    if (*bytesPerPixel != 3 && *bytesPerPixel != 4) {
        SetStatus("ERROR : Unsuported Image Type (Color Depth or Compression)");
        std::fclose(file);
        return nullptr;
    }
    if (!IsPowerOfTwo(*width) || !IsPowerOfTwo(*height)) {
        SetStatus("ERROR : Improper Dimension");
        std::fclose(file);
        return nullptr;
    }
    const size_t size = size_t(*width) * size_t(*height) * size_t(*bytesPerPixel);
    uint8_t* pixels = new uint8_t[size];
    if (std::fread(pixels, 1, size, file) != size) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        delete[] pixels;
        std::fclose(file);
        return nullptr;
    }
    for (size_t k = 0; k + 2 < size; k += size_t(*bytesPerPixel))
        std::swap(pixels[k], pixels[k + 2]);
    std::fclose(file);
    return pixels;
}
