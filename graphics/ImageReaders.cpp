// The BMP and TGA readers. Both trust nothing in a file: every size is worked
// out in 64 bits from the header and checked against the bytes the file
// really holds before anything is allocated, so a short or lying file is
// refused with a message instead of being read past its end or uploaded with
// bytes that were never read.
#include "graphics/TextureManager.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes in the file, or -1 when they can't be counted; leaves the file at its
// start.
int64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Closes the file when the reader leaves, whichever way it leaves.
struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// Stored blue, green, red -> red, green, blue, over `count` 3-byte pixels.
void SwapRedBlue3Plain(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 3) {
        const uint8_t blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
}

// The same over 4-byte pixels; alpha stays in place.
void SwapRedBlue4Plain(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint8_t blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
}

#if defined(__SSE2__)
__m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void Store(uint8_t* p, __m128i x) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
}

// Byte masks for 16 bytes whose first byte has place `phase` in its 3-byte
// pixel: [phase][0] marks the blue places (they take the byte two to the
// right), [phase][1] the green ones (kept), [phase][2] the red ones (they take
// the byte two to the left).
struct PixelMasks {
    alignas(16) uint8_t bytes[3][3][16];
};

constexpr PixelMasks MakePixelMasks() {
    PixelMasks masks{};
    for (int phase = 0; phase < 3; ++phase)
        for (int i = 0; i < 16; ++i) masks.bytes[phase][(phase + i) % 3][i] = 0xFF;
    return masks;
}

constexpr PixelMasks kPixelMasks = MakePixelMasks();

__m128i Mask(int phase, int place) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kPixelMasks.bytes[phase][place]));
}

__m128i Pick(__m128i right, __m128i keep, __m128i left, int phase) {
    return _mm_or_si128(
        _mm_and_si128(keep, Mask(phase, 1)),
        _mm_or_si128(_mm_and_si128(right, Mask(phase, 0)), _mm_and_si128(left, Mask(phase, 2))));
}
#endif

// 16 pixels (48 bytes, three 16-byte words) a round: each byte is picked from
// its word as it is or moved two bytes either way, with the neighbouring
// word's bytes shifted in. The rest goes pixel by pixel.
void SwapRedBlue3(uint8_t* p, size_t count) {
#if defined(__SSE2__)
    for (; count >= 16; count -= 16, p += 48) {
        const __m128i x0 = Load(p), x1 = Load(p + 16), x2 = Load(p + 32);
        const __m128i r0 = _mm_or_si128(_mm_srli_si128(x0, 2), _mm_slli_si128(x1, 14));
        const __m128i r1 = _mm_or_si128(_mm_srli_si128(x1, 2), _mm_slli_si128(x2, 14));
        const __m128i r2 = _mm_srli_si128(x2, 2);
        const __m128i l0 = _mm_slli_si128(x0, 2);
        const __m128i l1 = _mm_or_si128(_mm_slli_si128(x1, 2), _mm_srli_si128(x0, 14));
        const __m128i l2 = _mm_or_si128(_mm_slli_si128(x2, 2), _mm_srli_si128(x1, 14));
        Store(p, Pick(r0, x0, l0, 0));
        Store(p + 16, Pick(r1, x1, l1, 1));
        Store(p + 32, Pick(r2, x2, l2, 2));
    }
#endif
    SwapRedBlue3Plain(p, count);
}

// Four pixels a round: the red and blue bytes of each 32-bit pixel trade
// places by shifts; green and alpha stay.
void SwapRedBlue4(uint8_t* p, size_t count) {
#if defined(__SSE2__)
    const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; count >= 4; count -= 4, p += 16) {
        const __m128i x = Load(p);
        Store(p, _mm_or_si128(_mm_and_si128(x, greenAlpha),
                              _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low),
                                           _mm_slli_epi32(_mm_and_si128(x, low), 16))));
    }
#endif
    SwapRedBlue4Plain(p, count);
}

// Stored blue, green, red -> red, green, blue, 255: `count` 3-byte pixels
// read into the back three quarters of a buffer of `count` x 4 bytes come out
// as 4-byte pixels from its front, in one pass. A pixel's four bytes never
// reach the bytes of a pixel not yet read: pixel i is written at 4i and read
// from count + 3i.
void WidenRgbPlain(uint8_t* buffer, size_t from, size_t count) {
    const uint8_t* source = buffer + count + 3 * from;
    for (uint8_t* out = buffer + 4 * from; from < count; ++from, source += 3, out += 4) {
        const uint8_t blue = source[0], green = source[1], red = source[2];
        out[0] = red;
        out[1] = green;
        out[2] = blue;
        out[3] = 0xFF;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define TARVEL_WIDEN_SSSE3 1
#include <tmmintrin.h>

// Sixteen pixels a round: four 16-byte loads of four pixels each (and four
// bytes of the next, unused) put in order by one byte shuffle each, alpha
// set. A round stores 64 bytes at 4i and the next one loads from count +
// 3i + 48, so rounds run while i <= count - 16; the last load of a round ends
// 4 bytes past its pixels, so they stop 2 pixels earlier still.
__attribute__((target("ssse3"))) void WidenRgbSsse3(uint8_t* buffer, size_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 18 <= count; i += 16) {
        const uint8_t* source = buffer + count + 3 * i;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 12));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 24));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 36));
        __m128i* out = reinterpret_cast<__m128i*>(buffer + 4 * i);
        _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, order), alpha));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(b, order), alpha));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(c, order), alpha));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(d, order), alpha));
    }
    WidenRgbPlain(buffer, i, count);
}
#endif

bool HasByteShuffle() {
#if defined(TARVEL_WIDEN_SSSE3)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
#else
    return false;
#endif
}

void WidenRgb(uint8_t* buffer, size_t count) {
#if defined(TARVEL_WIDEN_SSSE3)
    if (HasByteShuffle()) return WidenRgbSsse3(buffer, count);
#endif
    WidenRgbPlain(buffer, 0, count);
}

// The largest pixel block either reader will take: beyond this the side
// checks already hold (2^30 x 2^30 x 4 fits in 64 bits), this only keeps the
// arithmetic far from wrapping.
constexpr uint64_t kMaxBlock = uint64_t(1) << 62;

} // namespace

void TextureManager::HintCompressed(int imageType) {
    // 9, 10 and 11 are the run-length encoded forms of types 1, 2 and 3.
    if (imageType >= 9 && imageType <= 11)
        std::snprintf(artHint, sizeof artHint, "RLE-compressed TGA: save uncompressed");
}

void TextureManager::HintSides(uint32_t width, uint32_t height, uint32_t largest) {
    // The nearest sides that would load, rounded up, as the example.
    auto up = [largest](uint32_t n) {
        uint32_t power = 2;
        while (power < n && power < largest) power *= 2;
        return power;
    };
    std::snprintf(artHint, sizeof artHint,
                  "%u x %u: width and height must be powers of two (e.g. %u x %u)", unsigned(width),
                  unsigned(height), unsigned(up(width)), unsigned(up(height)));
}

bool TextureManager::IsPowerOfTwo(int n) {
    return n >= 2 && (n & (n - 1)) == 0;
}

bool TextureManager::CanWiden() {
    // Without the byte shuffle the widening pass costs about what the 3-byte
    // upload saves.
    return HasByteShuffle();
}

uint8_t* TextureManager::ReadBmp(const char* path, int* width, int* height, int* bytesPerPixel) {
    int pixelBytes = 0;
    return ReadBmp(path, width, height, bytesPerPixel, false, &pixelBytes);
}

uint8_t* TextureManager::ReadTga(const char* path, int* width, int* height, int* bytesPerPixel) {
    int pixelBytes = 0;
    return ReadTga(path, width, height, bytesPerPixel, false, &pixelBytes);
}

uint8_t* TextureManager::ReadBmp(const char* path, int* width, int* height, int* bytesPerPixel,
                                 bool widen, int* pixelBytes) {
    FileCloser file{plat::OpenReadFile(path)};
    if (!file.file) {
        SetStatus("ERROR : [%s] File Not Found!", path);
        return nullptr;
    }
    const int64_t fileSize = FileSize(file.file);

    // The 14-byte file header, then the 40-byte information header.
    uint8_t header[54];
    const size_t got = std::fread(header, 1, sizeof header, file.file);
    if (got >= 2 && (header[0] != 'B' || header[1] != 'M')) {
        SetStatus("ERROR : [%s] Is not a valid Bitmap!", path);
        return nullptr;
    }
    if (got < sizeof header || fileSize < int64_t(sizeof header)) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    const uint32_t offset = Le32(header + 10);
    const uint32_t infoSize = Le32(header + 14);
    // Headers shorter than 40 bytes (OS/2 bitmaps) keep other fields at 18 and
    // 22, so nothing below would mean what it says.
    if (infoSize < 40) {
        SetStatus("ERROR : [%s] Is not a 24-bit uncompressed Bitmap!", path);
        return nullptr;
    }
    const int w = int(Le32(header + 18));
    const int h = int(Le32(header + 22));
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) {
        SetStatus("ERROR : Improper Dimension");
        // A negative height is a top-down bitmap, whose sides may be fine.
        if (w > 0 && h > 0) HintSides(uint32_t(w), uint32_t(h), uint32_t(1) << 30);
        return nullptr;
    }
    const uint32_t bitsPerPixel = Le16(header + 28);
    const uint32_t compression = Le32(header + 30);
    if (bitsPerPixel != 24 || compression != 0) {
        SetStatus("ERROR : [%s] Is not a 24-bit uncompressed Bitmap!", path);
        return nullptr;
    }

    // The block size follows from the sides (rows filled up to 4 bytes); the
    // image-size field may be 0 or wrong and is not used.
    const uint64_t row = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    const uint64_t size = row * uint64_t(h);
    if (size > kMaxBlock || size > uint64_t(SIZE_MAX)) {
        SetStatus("ERROR : Improper Dimension");
        return nullptr;
    }
    if (uint64_t(offset) > uint64_t(fileSize) || size > uint64_t(fileSize) - offset) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    // Only a 2-pixel-wide row has filler (6 bytes of pixels, 2 of filler),
    // which stays as read; such a block is never widened.
    const size_t count = size_t(w) * size_t(h);
    widen = widen && row == uint64_t(w) * 3;
    const size_t allocated = widen ? count * 4 : size_t(size);
    uint8_t* pixels = new (std::nothrow) uint8_t[allocated];
    if (!pixels) {
        SetStatus("ERROR : Out Of Memory!");
        return nullptr;
    }
    if (std::fseek(file.file, long(offset), SEEK_SET) != 0 ||
        std::fread(pixels + (allocated - size_t(size)), 1, size_t(size), file.file) !=
            size_t(size)) {
        delete[] pixels;
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    if (widen)
        WidenRgb(pixels, count);
    else if (row == uint64_t(w) * 3)
        SwapRedBlue3(pixels, count);
    else
        for (size_t y = 0; y < size_t(h); ++y) SwapRedBlue3(pixels + y * row, size_t(w));

    *width = w;
    *height = h;
    *bytesPerPixel = 3;
    *pixelBytes = widen ? 4 : 3;
    return pixels;
}

uint8_t* TextureManager::ReadTga(const char* path, int* width, int* height, int* bytesPerPixel,
                                 bool widen, int* pixelBytes) {
    FileCloser file{plat::OpenReadFile(path)};
    if (!file.file) {
        SetStatus("ERROR : [%s] File Not Found!", path);
        return nullptr;
    }
    const int64_t fileSize = FileSize(file.file);

    uint8_t header[18];
    const size_t got = std::fread(header, 1, sizeof header, file.file);
    if (got < 3) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }
    const uint8_t idLength = header[0];
    const uint8_t colorMapType = header[1];
    const uint8_t imageType = header[2];
    if (imageType != 2 && imageType != 3) {
        SetStatus("ERROR : Unsuported Image Type (Color Depth or Compression)");
        HintCompressed(imageType);
        return nullptr;
    }
    if (got < sizeof header || fileSize < int64_t(sizeof header)) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    const int w = int16_t(Le16(header + 12));
    const int h = int16_t(Le16(header + 14));
    const int bpp = header[16] / 8;
    const uint8_t descriptor = header[17];
    if (bpp != 3 && bpp != 4) {
        SetStatus("ERROR : Unsuported Image Type (Color Depth or Compression)");
        return nullptr;
    }
    if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) {
        SetStatus("ERROR : Improper Dimension");
        // The file's sides as stored (16 bits each); 16384 is the largest
        // power of two the signed fields take.
        HintSides(Le16(header + 12), Le16(header + 14), 16384);
        return nullptr;
    }

    // The pixels follow the image ID and, when the file carries one, the
    // colour map (entries of a whole number of bytes each).
    uint64_t start = sizeof header + uint64_t(idLength);
    if (colorMapType == 1) start += uint64_t(Le16(header + 5)) * ((uint64_t(header[7]) + 7) / 8);
    const uint64_t row = uint64_t(w) * uint64_t(bpp);
    const uint64_t size = row * uint64_t(h); // at most 16384 x 16384 x 4
    if (start > uint64_t(fileSize) || size > uint64_t(fileSize) - start) {
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    const size_t count = size_t(w) * size_t(h);
    widen = widen && bpp == 3;
    const size_t allocated = widen ? count * 4 : size_t(size);
    uint8_t* pixels = new (std::nothrow) uint8_t[allocated];
    if (!pixels) {
        SetStatus("ERROR : Out Of Memory");
        return nullptr;
    }
    if (std::fseek(file.file, long(start), SEEK_SET) != 0 ||
        std::fread(pixels + (allocated - size_t(size)), 1, size_t(size), file.file) !=
            size_t(size)) {
        delete[] pixels;
        SetStatus("ERROR : [%s] Is truncated!", path);
        return nullptr;
    }

    if (widen)
        WidenRgb(pixels, count);
    else if (bpp == 3)
        SwapRedBlue3(pixels, count);
    else
        SwapRedBlue4(pixels, count);

    // Rows come out bottom first and left to right whatever the file's
    // origin: a top origin (bit 0x20) swaps the rows, a right one (0x10)
    // mirrors each row.
    const size_t stride = widen ? 4 : size_t(bpp);
    const size_t outRow = size_t(w) * stride;
    if (descriptor & 0x20)
        for (size_t y = 0; y < size_t(h) / 2; ++y)
            std::swap_ranges(pixels + y * outRow, pixels + (y + 1) * outRow,
                             pixels + (size_t(h) - 1 - y) * outRow);
    if (descriptor & 0x10)
        for (size_t y = 0; y < size_t(h); ++y) {
            uint8_t* left = pixels + y * outRow;
            uint8_t* right = left + outRow - stride;
            for (; left < right; left += stride, right -= stride)
                std::swap_ranges(left, left + stride, right);
        }

    *width = w;
    *height = h;
    *bytesPerPixel = bpp;
    *pixelBytes = int(stride);
    return pixels;
}
