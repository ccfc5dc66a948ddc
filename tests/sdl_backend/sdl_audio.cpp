// The SDL backend's sound stream, end to end: a WAV played through the
// SoundManager over SDL's disk driver comes out in the driver's file sample
// for sample, and SDL's dummy driver is refused with one line. Each test runs
// as a ctest of its own, with SDL_AUDIODRIVER (and SDL_DISKAUDIOFILE) set.
#include "audio/SoundManager.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SdlAudio, DiskDriverWritesTheWaveform) {
    const char* out = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(out, nullptr) << "run with SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE";
    std::remove(out);
    // 100 ms of stereo at the stream's rate: played as it is, no resampling.
    const std::vector<int16_t> wave = fixtures::Wave(2 * 4800, 331);
    fixtures::TempDir dir("tarvel-sdl-audio-");
    const std::string path = dir.Write("wave.wav", fixtures::Wav(wave, {.channels = 2}));
    SoundManager* sounds = SoundManager::Instance();
    const int sound = sounds->LoadSound(path.c_str());
    ASSERT_GE(sound, 0) << sounds->statusText;
    ASSERT_EQ(sounds->stream, SoundManager::Stream::Open);
    const int voice = sounds->Play(sound, 1.0f, false);
    ASSERT_GT(voice, 0);
    // Until SDL's thread has mixed the voice out; the bound only keeps a
    // broken stream from hanging the run, the check doesn't depend on it.
    for (int i = 0; i < 6000 && sounds->Playing(voice); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(sounds->Playing(voice)) << "SDL never pulled the stream";
    sounds->CloseStream(); // the buffer holding the end is written before this returns

    std::ifstream file(out, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    // Silence, the waveform whole, silence (the first sample is nonzero).
    size_t start = 0;
    while (start < samples.size() && samples[start] == 0) ++start;
    ASSERT_LE(start + wave.size(), samples.size()) << "the file holds " << samples.size();
    EXPECT_EQ(start % 2, 0u);
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + ptrdiff_t(start),
                                   samples.begin() + ptrdiff_t(start + wave.size())),
              wave);
    for (size_t i = start + wave.size(); i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST(SdlAudio, DummyDriverIsOneLineAndSilence) {
    const std::vector<int16_t> wave = fixtures::Wave(480);
    fixtures::TempDir dir("tarvel-sdl-audio-");
    const std::string path = dir.Write("wave.wav", fixtures::Wav(wave));
    SoundManager* sounds = SoundManager::Instance();
    testing::internal::CaptureStderr();
    const int sound = sounds->LoadSound(path.c_str());
    const int first = sounds->Play(sound, 1.0f, false);
    const int second = sounds->Play(sound, 1.0f, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(sound, 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(err, "tarvel: no sound device (SDL's dummy audio driver): the game plays silently\n");
}

} // namespace
