// Small TGA and BMP files built byte by byte for the reader and manager tests,
// and a temporary folder to write them into. The expected pixels always come
// from the Image a file was made from, never from the reader under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

// Pixels as the readers hand them out: rows bottom first, red, green, blue
// (, alpha), no row filler.
struct Image {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    std::vector<uint8_t> pixels;

    const uint8_t* At(int x, int y) const {
        return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerPixel);
    }
};

// A picture where every channel of every pixel differs from its neighbours,
// so a swapped channel, a flipped row or a shifted start all show.
inline Image Pattern(int width, int height, int bytesPerPixel, uint32_t seed = 1) {
    Image image{width, height, bytesPerPixel, {}};
    image.pixels.resize(size_t(width) * size_t(height) * size_t(bytesPerPixel));
    uint32_t state = seed * 2654435761u + 12345u;
    for (auto& byte : image.pixels) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return image;
}

// One colour everywhere.
inline Image Solid(int width, int height, int bytesPerPixel, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a = 255) {
    Image image{width, height, bytesPerPixel, {}};
    for (int i = 0; i < width * height; ++i) {
        image.pixels.insert(image.pixels.end(), {r, g, b});
        if (bytesPerPixel == 4) image.pixels.push_back(a);
    }
    return image;
}

inline void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

struct TgaOptions {
    uint8_t imageType = 2;
    int idLength = 0;         // bytes of image ID after the header
    uint8_t colorMapType = 0; // 1 writes a colour map of the length below
    int colorMapLength = 0;
    uint8_t colorMapEntryBits = 24;
    bool topOrigin = false;   // descriptor bit 0x20: first stored row is the top
    bool rightOrigin = false; // descriptor bit 0x10: each row stored right to left
    int depthBits = -1;       // -1: 8 x the image's bytes per pixel
};

// A TGA file of the image: header, ID bytes, colour map, then the pixels
// stored blue, green, red (, alpha) in the order the descriptor announces.
inline std::vector<uint8_t> MakeTga(const Image& image, const TgaOptions& options = {}) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = uint8_t(options.idLength);
    bytes[1] = options.colorMapType;
    bytes[2] = options.imageType;
    Put16(bytes, 5, uint32_t(options.colorMapLength));
    bytes[7] = options.colorMapEntryBits;
    Put16(bytes, 12, uint32_t(image.width));
    Put16(bytes, 14, uint32_t(image.height));
    bytes[16] = uint8_t(options.depthBits >= 0 ? options.depthBits : image.bytesPerPixel * 8);
    bytes[17] = uint8_t((image.bytesPerPixel == 4 ? 8 : 0) | (options.topOrigin ? 0x20 : 0) |
                        (options.rightOrigin ? 0x10 : 0));
    for (int i = 0; i < options.idLength; ++i) bytes.push_back(uint8_t(0xA0 + i));
    if (options.colorMapType == 1) {
        const int entryBytes = (options.colorMapEntryBits + 7) / 8;
        for (int i = 0; i < options.colorMapLength * entryBytes; ++i)
            bytes.push_back(uint8_t(0x55 ^ i));
    }
    for (int row = 0; row < image.height; ++row) {
        const int y = options.topOrigin ? image.height - 1 - row : row;
        for (int column = 0; column < image.width; ++column) {
            const int x = options.rightOrigin ? image.width - 1 - column : column;
            const uint8_t* p = image.At(x, y);
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
            if (image.bytesPerPixel == 4) bytes.push_back(p[3]);
        }
    }
    return bytes;
}

struct BmpOptions {
    uint32_t infoSize = 40; // 40, 108, 124; the extra bytes are zero
    uint16_t bitsPerPixel = 24;
    uint32_t compression = 0;
    int64_t imageSizeField = -1; // -1: the true block size
    bool topDown = false;        // negative height, rows stored top first
    uint8_t filler = 0xEE;       // the bytes that fill each row up to 4
    int gap = 0;                 // bytes between the headers and the pixels
};

// Bytes in one stored 24-bit row, filled up to a multiple of 4.
inline size_t BmpRow(int width) {
    return (size_t(width) * 3 + 3) & ~size_t(3);
}

inline std::vector<uint8_t> MakeBmp(const Image& image, const BmpOptions& options = {}) {
    const size_t row = BmpRow(image.width);
    // The 40-byte layout is written even when a smaller header size is
    // claimed, so the file stays long enough for every field.
    const size_t offset = 14 + std::max<size_t>(options.infoSize, 40) + size_t(options.gap);
    std::vector<uint8_t> bytes(offset, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(offset + row * size_t(image.height)));
    Put32(bytes, 10, uint32_t(offset));
    Put32(bytes, 14, options.infoSize);
    Put32(bytes, 18, uint32_t(image.width));
    Put32(bytes, 22, uint32_t(options.topDown ? -image.height : image.height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, options.bitsPerPixel);
    Put32(bytes, 30, options.compression);
    Put32(bytes, 34,
          uint32_t(options.imageSizeField >= 0 ? options.imageSizeField
                                               : int64_t(row * size_t(image.height))));
    for (int stored = 0; stored < image.height; ++stored) {
        const int y = options.topDown ? image.height - 1 - stored : stored;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            bytes.insert(bytes.end(), {p[2], p[1], p[0]});
        }
        for (size_t k = size_t(image.width) * 3; k < row; ++k) bytes.push_back(options.filler);
    }
    return bytes;
}

// A fresh folder under the system's temporary directory, named prefix and six
// random characters, removed with everything in it when the object goes.
class TempDir {
public:
    std::filesystem::path path;

    explicit TempDir(const std::string& prefix = "tarvel-img-") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes to name in the folder; the file's full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string full = (path / name).string();
        std::ofstream(full, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return full;
    }
};

} // namespace fixtures
