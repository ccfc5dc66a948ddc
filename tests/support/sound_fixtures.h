// Small WAV files built byte by byte for the sound reader and mixer tests.
// The expected samples always come from the samples a file was made from,
// never from the reader under test.
#pragma once

#include "support/image_fixtures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct WavOptions {
    uint32_t formatTag = 1; // 1 PCM, 3 float, 0xFFFE extensible (PCM inside)
    uint32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t bits = 16;
    int64_t blockAlign = -1;      // -1: channels * bits / 8
    uint32_t fmtSize = 16;        // 40 for the extensible form
    int64_t dataSize = -1;        // -1: the samples' bytes
    bool chunkBeforeData = false; // an odd-sized LIST chunk (with its filler byte)
    bool fmtAfterData = false;
    bool noData = false;
};

// A RIFF/WAVE file of the samples: 16-bit ones as they are, 8-bit ones as
// (sample >> 8) + 128.
inline std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, const WavOptions& o = {}) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    auto chunk = [&out](const char* id, const std::vector<uint8_t>& body, int64_t size) {
        out.insert(out.end(), id, id + 4);
        const size_t at = out.size();
        out.resize(at + 4);
        Put32(out, at, uint32_t(size));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1) out.push_back(0);
    };
    std::vector<uint8_t> fmt(o.fmtSize, 0);
    const uint32_t align = o.blockAlign >= 0 ? uint32_t(o.blockAlign) : o.channels * o.bits / 8;
    if (fmt.size() >= 16) {
        Put16(fmt, 0, o.formatTag);
        Put16(fmt, 2, o.channels);
        Put32(fmt, 4, o.rate);
        Put32(fmt, 8, o.rate * align);
        Put16(fmt, 12, align);
        Put16(fmt, 14, o.bits);
    }
    if (fmt.size() >= 26 && o.formatTag == 0xFFFE) Put16(fmt, 24, 1);
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        if (o.bits == 8) {
            data.push_back(uint8_t((s >> 8) + 128));
        } else {
            data.push_back(uint8_t(s));
            data.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    if (!o.fmtAfterData) chunk("fmt ", fmt, int64_t(fmt.size()));
    if (o.chunkBeforeData) chunk("LIST", {'I', 'N', 'F', 'O', 'x'}, 5);
    if (!o.noData) chunk("data", data, o.dataSize >= 0 ? o.dataSize : int64_t(data.size()));
    if (o.fmtAfterData) chunk("fmt ", fmt, int64_t(fmt.size()));
    Put32(out, 4, uint32_t(out.size() - 8));
    return out;
}

// A wave where every sample differs from its neighbours, in 16 bits.
inline std::vector<int16_t> Wave(size_t count, int step = 997) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = int16_t((int(i) * step) % 30000 - 15000);
    return samples;
}

} // namespace fixtures
