// Any bytes as a WAV file, written to a scratch file and read back by the
// real ReadWav, then resampled to the stream's rate as LoadSound does.
// Whatever the reader hands out must be as big as it says (every sample is
// read here, so a short buffer shows up under AddressSanitizer), and must be
// no more samples than the file has bytes for.
#include "audio/SoundManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile() {
    const char* shm = "/dev/shm";
    std::string base = access(shm, W_OK) == 0 ? shm : "/tmp";
    std::string pattern = base + "/tarvel-fuzz-wav-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern + "/sound.wav";
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    SoundManager* sounds = SoundManager::Instance();
    int frames = -1, channels = -1, rate = -1;
    int16_t* samples = sounds->ReadWav(path.c_str(), &frames, &channels, &rate);
    if (!samples) return 0;
    Check(frames > 0 && (channels == 1 || channels == 2), "a sound of frames and channels");
    Check(rate >= 1000 && rate <= 192000, "a rate in range");
    // 8-bit files give a sample a byte; no file gives more samples than bytes.
    Check(size_t(frames) * size_t(channels) <= size, "no more samples than bytes");
    int64_t sum = 0;
    for (int i = 0; i < frames * channels; ++i) sum += samples[i];
    int outFrames = 0;
    int16_t* resampled = SoundManager::Resample(samples, frames, channels, rate, 48000, &outFrames);
    if (resampled) {
        Check(outFrames >= 1 && int64_t(outFrames) <= int64_t(frames) * 48000 / rate + 1,
              "the resampled length");
        for (int i = 0; i < outFrames * channels; ++i) sum += resampled[i];
    }
    delete[] resampled;
    delete[] samples;
    return sum == 1; // read, never folded away
}
