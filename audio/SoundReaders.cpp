// The WAV and Ogg readers. They trust nothing in a file: every size is
// checked against the bytes the file really holds before anything is
// allocated, so a cut or lying file is refused with a message instead of
// being read past its end.
#include "audio/SoundManager.h"
#include "audio/VorbisDecoder.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Built from single bytes, so neither the host's byte order nor the pointer's alignment matters.
uint32_t Le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Each byte is widened before its shift; a top byte of 0x80 or more would otherwise overflow a
// signed int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Leaves the file at its start, ready for the caller's first read. A failure gives -1, which both
// readers refuse through their own lower limits on the size.
int64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Closes the file on every way out of a reader, so the early returns need no cleanup of their own
// for it.
struct FileCloser {
    FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// The rates taken: from telephone sound to studio sound.
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 192000;
// The largest Ogg file read into memory.
constexpr int64_t kMaxOggBytes = int64_t(64) << 20;

} // namespace

// Walks the chunks, keeps what "fmt " says, and converts and returns at the first "data". The
// three outputs are written only on success; the caller then owns the buffer.
int16_t* SoundManager::ReadWav(const char* path, int* frames, int* channels, int* rate) {
    FileCloser file{plat::OpenReadFile(path)};
    if (!file.file) {
        SetStatus("ERROR : File Not Found (or not a file)!");
        return nullptr;
    }
    const int64_t fileSize = FileSize(file.file);
    uint8_t riff[12];
    const size_t got = std::fread(riff, 1, sizeof riff, file.file);
    // The order keeps memcmp within the bytes that were read. A file that starts with RIFF but
    // ends before 12 bytes passes here and is reported as cut short below.
    if (got < 4 || std::memcmp(riff, "RIFF", 4) != 0 ||
        (got == 12 && std::memcmp(riff + 8, "WAVE", 4) != 0)) {
        SetStatus("ERROR : Is not a RIFF/WAVE file!");
        return nullptr;
    }
    if (got < sizeof riff || fileSize < int64_t(sizeof riff)) {
        SetStatus("ERROR : Is cut short!");
        return nullptr;
    }

    // The chunks, each an id, a size and the size's bytes (filled to an even
    // count), up to the data chunk; "fmt " must come before it.
    bool haveFormat = false;
    uint32_t formatChannels = 0, formatRate = 0, bits = 0;
    int64_t at = sizeof riff;
    while (true) {
        uint8_t chunk[8];
        // The seek is needed each time round, because the previous chunk's body was skipped or
        // only partly read.
        if (at + 8 > fileSize || std::fseek(file.file, long(at), SEEK_SET) != 0 ||
            std::fread(chunk, 1, 8, file.file) != 8) {
            SetStatus(haveFormat ? "ERROR : Is cut short (no data)!"
                                 : "ERROR : Is cut short (no fmt)!");
            return nullptr;
        }
        const uint32_t size = Le32(chunk + 4);
        const int64_t body = at + 8;
        // Compared in 64 bits with what remains. In a 50-byte file the first chunk's body starts
        // at 20, so a size of 30 passes and 31 is refused.
        if (int64_t(size) > fileSize - body) {
            SetStatus("ERROR : Is cut short (a chunk of %u bytes runs past the end)!",
                      unsigned(size));
            return nullptr;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t format[40] = {};
            // The fields read below reach up to byte 16, so a shorter chunk cannot hold them.
            if (size < 16) {
                SetStatus("ERROR : Lies about its sizes (fmt of %u bytes)!", unsigned(size));
                return nullptr;
            }
            // Reads 40 bytes at most; the step at the loop's end skips the rest, as it counts from
            // `body` and not from the file position.
            const size_t want = size < sizeof format ? size_t(size) : sizeof format;
            if (std::fread(format, 1, want, file.file) != want) {
                SetStatus("ERROR : Is cut short!");
                return nullptr;
            }
            uint32_t tag = Le16(format);
            // WAVE_FORMAT_EXTENSIBLE names its real format in its sub-format.
            if (tag == 0xFFFE && size >= 26) tag = Le16(format + 24);
            formatChannels = Le16(format + 2);
            formatRate = Le32(format + 4);
            const uint32_t blockAlign = Le16(format + 12);
            bits = Le16(format + 14);
            if (tag != 1 || (bits != 8 && bits != 16) || formatChannels < 1 || formatChannels > 2 ||
                formatRate < kMinRate || formatRate > kMaxRate) {
                SetStatus("ERROR : Unknown format (tag %u, %u ch, %u bits, %u Hz)!", unsigned(tag),
                          unsigned(formatChannels), unsigned(bits), unsigned(formatRate));
                return nullptr;
            }
            // Two channels of 16 bits must give 4. The data is later split by the computed value,
            // so a file that disagrees is refused.
            if (blockAlign != formatChannels * bits / 8) {
                SetStatus("ERROR : Lies about its sizes (block of %u bytes)!",
                          unsigned(blockAlign));
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                SetStatus("ERROR : Has no fmt before its data!");
                return nullptr;
            }
            // Never zero, as the format check left 1 or 2 channels of 8 or 16 bits, so the
            // division below is defined.
            const uint32_t frameBytes = formatChannels * bits / 8;
            // Only whole frames are taken: 10 bytes at 4 a frame are refused.
            if (size % frameBytes != 0 || size == 0) {
                SetStatus("ERROR : Lies about its sizes (data of %u bytes)!", unsigned(size));
                return nullptr;
            }
            const int64_t count = int64_t(size / frameBytes);
            if (count * kMinRate > kMaxFrames * int64_t(formatRate)) {
                SetStatus("ERROR : Is too long!");
                return nullptr;
            }
            uint8_t* raw = new (std::nothrow) uint8_t[size];
            int16_t* samples = new (std::nothrow) int16_t[size_t(count) * size_t(formatChannels)];
            // Either allocation may have failed alone; delete[] on the null one does nothing.
            if (!raw || !samples) {
                delete[] raw;
                delete[] samples;
                SetStatus("ERROR : Out Of Memory!");
                return nullptr;
            }
            if (std::fseek(file.file, long(body), SEEK_SET) != 0 ||
                std::fread(raw, 1, size, file.file) != size) {
                delete[] raw;
                delete[] samples;
                SetStatus("ERROR : Is cut short!");
                return nullptr;
            }
            const size_t total = size_t(count) * size_t(formatChannels);
            // Eight-bit samples are spread over the 16-bit range: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512. Sixteen-bit ones are two little-endian bytes reread as
            // signed, so 00 80 becomes -32768.
            if (bits == 8) // unsigned, 128 the middle
                for (size_t i = 0; i < total; ++i) samples[i] = int16_t((int(raw[i]) - 128) * 256);
            else
                for (size_t i = 0; i < total; ++i) samples[i] = int16_t(Le16(raw + 2 * i));
            delete[] raw;
            *frames = int(count);
            *channels = int(formatChannels);
            *rate = int(formatRate);
            return samples;
        }
        // An odd size is followed by a filler byte: a body at 20 with size 5 puts the next chunk
        // at 26. Each round moves on by at least 8 bytes, so the walk ends.
        at = body + int64_t(size) + (size & 1);
    }
}

// Reads the whole file into memory, since the decoder works on a buffer, then hands out a copy of
// the decoded samples.
int16_t* SoundManager::ReadOgg(const char* path, int* frames, int* channels, int* rate) {
    FileCloser file{plat::OpenReadFile(path)};
    if (!file.file) {
        SetStatus("ERROR : File Not Found (or not a file)!");
        return nullptr;
    }
    const int64_t fileSize = FileSize(file.file);
    // The upper limit also keeps the size within the int that DecodeVorbis takes.
    if (fileSize <= 0 || fileSize > kMaxOggBytes) {
        SetStatus(fileSize <= 0 ? "ERROR : Is empty!" : "ERROR : Is too long!");
        return nullptr;
    }
    uint8_t* bytes = new (std::nothrow) uint8_t[size_t(fileSize)];
    if (!bytes) {
        SetStatus("ERROR : Out Of Memory!");
        return nullptr;
    }
    if (std::fread(bytes, 1, size_t(fileSize), file.file) != size_t(fileSize)) {
        delete[] bytes;
        SetStatus("ERROR : Is cut short!");
        return nullptr;
    }
    int count = 0, hz = 0, got = 0;
    int16_t* decoded = DecodeVorbis(bytes, int(fileSize), &got, &count, &hz);
    // Not needed once decoding is over, whether it worked or not.
    delete[] bytes;
    if (!decoded) {
        SetStatus("ERROR : Is not an Ogg Vorbis file, or is damaged!");
        return nullptr;
    }
    // The same channel counts and rates as ReadWav takes, so Load treats both kinds alike.
    if (count < 1 || count > 2 || hz < int(kMinRate) || hz > int(kMaxRate)) {
        FreeVorbis(decoded);
        SetStatus("ERROR : Unknown format (%d ch, %d Hz)!", count, hz);
        return nullptr;
    }
    // The copy changes the allocator: Load releases samples with delete[], while the decoder's
    // buffer has to go through FreeVorbis.
    int16_t* samples = new (std::nothrow) int16_t[size_t(got) * size_t(count)];
    if (!samples) {
        FreeVorbis(decoded);
        SetStatus("ERROR : Out Of Memory!");
        return nullptr;
    }
    std::memcpy(samples, decoded, size_t(got) * size_t(count) * sizeof(int16_t));
    FreeVorbis(decoded);
    *frames = got;
    *channels = count;
    *rate = hz;
    return samples;
}
