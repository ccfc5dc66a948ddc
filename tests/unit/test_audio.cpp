// The sound layer: the WAV reader on each format and each fault, the mixer's
// sums, limits, loops, stops and volumes, resampling, and the scripted
// backend's capture of the stream pass by pass.
#include "audio/Mixer.h"
#include "audio/SoundManager.h"
#include "platform/script/script.h"
#include "support/sound_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::Wav;
using fixtures::Wave;
using fixtures::WavOptions;

// The manager with an open scripted stream and an empty capture.
SoundManager* FreshSounds() {
    plat::script::Reset();
    SoundManager* sounds = SoundManager::Instance();
    sounds->CloseStream();
    sounds->stream = SoundManager::Stream::Closed;
    EXPECT_TRUE(sounds->OpenStream());
    return sounds;
}

// The stereo frames of the capture from `from` on.
std::vector<int16_t> Captured(size_t fromFrame, size_t frames) {
    const auto& capture = plat::script::AudioCapture();
    return {capture.begin() + ptrdiff_t(2 * fromFrame),
            capture.begin() + ptrdiff_t(2 * (fromFrame + frames))};
}

TEST(WavReader, ReadsEachFormatSampleForSample) {
    const std::vector<int16_t> wave = Wave(40);
    // 8-bit files keep only the high byte.
    std::vector<int16_t> wave8;
    for (int16_t s : wave) wave8.push_back(int16_t((s >> 8) * 256));
    WavOptions extensible;
    extensible.formatTag = 0xFFFE;
    extensible.fmtSize = 40;
    extensible.channels = 2;
    WavOptions padded;
    padded.chunkBeforeData = true;
    const struct {
        const char* name;
        WavOptions options;
        const std::vector<int16_t>& expected;
    } cases[] = {
        {"16-bit mono", {}, wave},           {"16-bit stereo", {.channels = 2}, wave},
        {"8-bit mono", {.bits = 8}, wave8},  {"8-bit stereo", {.channels = 2, .bits = 8}, wave8},
        {"extensible", extensible, wave},    {"a chunk before the data", padded, wave},
        {"22050 Hz", {.rate = 22050}, wave},
    };
    fixtures::TempDir dir("tarvel-wav-");
    SoundManager* sounds = SoundManager::Instance();
    for (const auto& c : cases) {
        const std::string path = dir.Write("a.wav", Wav(wave, c.options));
        int frames = 0, channels = 0, rate = 0;
        int16_t* samples = sounds->ReadWav(path.c_str(), &frames, &channels, &rate);
        ASSERT_NE(samples, nullptr) << c.name << ": " << sounds->statusText;
        EXPECT_EQ(channels, int(c.options.channels)) << c.name;
        EXPECT_EQ(rate, int(c.options.rate)) << c.name;
        ASSERT_EQ(size_t(frames) * size_t(channels), c.expected.size()) << c.name;
        EXPECT_EQ(std::vector<int16_t>(samples, samples + c.expected.size()), c.expected) << c.name;
        delete[] samples;
    }
}

TEST(WavReader, RefusesEachFaultWithOneLineNamingTheFile) {
    const std::vector<int16_t> wave = Wave(64);
    const std::vector<uint8_t> good = Wav(wave);
    auto cut = [&good](size_t keep) {
        return std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(keep));
    };
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "Is not a RIFF/WAVE"},
        {"cut in the header", cut(10), "Is cut short"},
        {"cut in the format", cut(30), "Is cut short"},
        {"cut in the data", cut(good.size() - 3), "Is cut short"},
        {"not RIFF", notRiff, "Is not a RIFF/WAVE"},
        {"a data size past the end", Wav(wave, {.dataSize = 1 << 30}), "Is cut short"},
        {"data in half frames", Wav(wave, {.channels = 2, .dataSize = 126}),
         "Lies about its sizes"},
        {"a short format", Wav(wave, {.fmtSize = 12}), "Lies about its sizes"},
        {"a wrong block size", Wav(wave, {.blockAlign = 4}), "Lies about its sizes"},
        {"float samples", Wav(wave, {.formatTag = 3}), "Unknown format"},
        {"24 bits", Wav(wave, {.bits = 24}), "Unknown format"},
        {"three channels", Wav(wave, {.channels = 3}), "Unknown format"},
        {"no rate", Wav(wave, {.rate = 0}), "Unknown format"},
        {"data before the format", Wav(wave, {.fmtAfterData = true}), "Has no fmt before its data"},
        {"no data", Wav(wave, {.noData = true}), "Is cut short"},
    };
    fixtures::TempDir dir("tarvel-wav-");
    std::filesystem::create_directory(dir.path / "folder.wav");
    SoundManager* sounds = FreshSounds();
    auto loadsSilently = [&](const std::string& path, const char* name, const char* says) {
        const size_t before = plat::script::FailureReports().size();
        EXPECT_EQ(sounds->LoadSound(path.c_str()), -1) << name;
        EXPECT_EQ(sounds->LoadSound(path.c_str()), -1) << name;
        ASSERT_EQ(plat::script::FailureReports().size(), before + 1) << name;
        const std::string& line = plat::script::FailureReports().back();
        EXPECT_NE(line.find(path), std::string::npos) << name << ": " << line;
        EXPECT_NE(line.find(says), std::string::npos) << name << ": " << line;
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.Write("bad" + std::to_string(n++) + ".wav", c.bytes);
        loadsSilently(path, c.name, c.says);
    }
    loadsSilently((dir.path / "folder.wav").string(), "a folder", "Not Found");
    loadsSilently((dir.path / "missing.wav").string(), "missing", "Not Found");
    loadsSilently(dir.Write("noise.ogg", good), "a WAV named .ogg", "Is not an Ogg Vorbis");
    loadsSilently(dir.Write("a.mp3", good), "another kind", "extension [MP3]");
    // Play goes on: a bad sound's number plays nothing.
    EXPECT_EQ(sounds->Play(-1, 1.0f, false), -1);
}

TEST(OggReader, DecodesARealFile) {
    const char* path = "/usr/share/emscripten/tests/sounds/pluck.ogg";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not on this machine";
    SoundManager* sounds = FreshSounds();
    int frames = 0, channels = 0, rate = 0;
    int16_t* samples = sounds->ReadOgg(path, &frames, &channels, &rate);
    ASSERT_NE(samples, nullptr) << sounds->statusText;
    EXPECT_GT(frames, 1000);
    EXPECT_TRUE(channels == 1 || channels == 2);
    bool sound = false;
    for (int i = 0; i < frames * channels && !sound; ++i) sound = samples[i] != 0;
    EXPECT_TRUE(sound);
    delete[] samples;
    EXPECT_GE(sounds->LoadSound(path), 0) << sounds->statusText;
}

// Mixes `frames` stereo frames from the mixer.
std::vector<int16_t> Mix(Mixer& mixer, int frames) {
    std::vector<int16_t> out(size_t(frames) * 2, 1234);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(MixerTest, SumsClipsLoopsStopsAndScales) {
    const std::vector<int16_t> a = {1000, -2000, 3000, 30000, -30000};
    const std::vector<int16_t> b = {7, 7, 7, 7, 7};
    const SoundSamples monoA{a.data(), 5, 1}, monoB{b.data(), 5, 1};
    auto mixer = std::make_unique<Mixer>();

    // Two voices summed; mono plays on both sides; the loud frames saturate.
    mixer->Play(monoA, 1.0f, false);
    mixer->Play(monoA, 1.0f, false);
    mixer->Play(monoB, 1.0f, false);
    const std::vector<int16_t> sum = Mix(*mixer, 6);
    const int16_t expected[] = {2007, -3993, 6007, 32767, -32768, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sum[2 * i], expected[i]) << i;
        EXPECT_EQ(sum[2 * i + 1], expected[i]) << i;
    }

    // A loop's seam: frame 5 is frame 0 again, with nothing between.
    const int looped = mixer->Play(monoA, 1.0f, true);
    const std::vector<int16_t> loop = Mix(*mixer, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(loop[2 * i], a[size_t(i % 5)]) << i;
    EXPECT_TRUE(mixer->Playing(looped));

    // Volume: half is the samples halved, from the next mix on.
    mixer->SetVolume(looped, 0.5f);
    const std::vector<int16_t> half = Mix(*mixer, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(half[2 * i], a[size_t((i + 2) % 5)] / 2) << i;

    // Stop: silence from the next mix, and the voice's id is spent.
    EXPECT_TRUE(mixer->Stop(looped));
    EXPECT_EQ(Mix(*mixer, 8), std::vector<int16_t>(16, 0));
    EXPECT_FALSE(mixer->Playing(looped));
    EXPECT_FALSE(mixer->Stop(looped));
    EXPECT_FALSE(mixer->SetVolume(looped, 1.0f));

    // 32 voices at most; one played out frees its voice.
    std::vector<int> voices;
    for (int i = 0; i < Mixer::kVoices; ++i) voices.push_back(mixer->Play(monoB, 1.0f, i > 0));
    EXPECT_EQ(mixer->Play(monoB, 1.0f, false), -1);
    Mix(*mixer, 5);
    EXPECT_FALSE(mixer->Playing(voices[0]));
    EXPECT_GT(mixer->Play(monoB, 1.0f, false), 0);
}

TEST(MixerTest, ResamplesA22050HzFileToTheStreamsRate) {
    // A ramp, so linear interpolation has one right answer at every frame.
    std::vector<int16_t> ramp(2205);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 10);
    fixtures::TempDir dir("tarvel-wav-");
    const std::string path = dir.Write("ramp.wav", Wav(ramp, {.rate = 22050}));
    SoundManager* sounds = FreshSounds();
    const int sound = sounds->LoadSound(path.c_str());
    ASSERT_GE(sound, 0) << sounds->statusText;
    // 100 ms at 22050 Hz are 100 ms at 48000 Hz.
    EXPECT_EQ(sounds->slots[sound].frames, 4800);
    const SoundSamples& s = sounds->slots[sound];
    for (int j = 0; j < 4800; j += 7) {
        const int64_t want = int64_t(j) * 22050 * 10 / 48000;
        EXPECT_NEAR(s.data[j], want, 1) << j;
    }
    EXPECT_EQ(s.data[4799], 22040); // past the last input frame: held, never beyond it
}

TEST(ScriptedCapture, MixesExactlyTheTimeEachPassAdvanced) {
    // A rate that isn't whole samples a millisecond: the parts carry over.
    plat::script::Reset();
    SoundManager::Instance()->CloseStream();
    SoundManager::Instance()->stream = SoundManager::Stream::Closed;
    auto silence = [](void*, int16_t* out, int frames) {
        for (int i = 0; i < frames; ++i) out[i] = 1;
    };
    ASSERT_TRUE(plat::OpenAudio(44100, 1, silence, nullptr));
    for (int pass = 0; pass < 10; ++pass) plat::script::AdvanceTime(1);
    plat::script::AdvanceTime(0);
    plat::script::SetTime(5); // back: nothing, and counting goes on from 5
    plat::script::QueueTimes({7, 1007});
    plat::TimeGetTime();
    plat::TimeGetTime();
    const std::vector<int> expected = {44, 44, 44, 44, 44, 44, 44, 44, 44, 45, 88, 44100};
    EXPECT_EQ(plat::script::AudioPassFrames(), expected);
    EXPECT_EQ(plat::script::AudioCapture().size(), size_t(44629));
    plat::CloseAudio();
}

TEST(ScriptedCapture, ASoundStartedAtAPassIsSilentBeforeItAndPlaysFromIt) {
    const std::vector<int16_t> wave = Wave(2 * 480);
    fixtures::TempDir dir("tarvel-wav-");
    const std::string path = dir.Write("blip.wav", Wav(wave, {.channels = 2}));
    SoundManager* sounds = FreshSounds();
    const int sound = sounds->LoadSound(path.c_str());
    ASSERT_GE(sound, 0) << sounds->statusText;
    for (int pass = 0; pass < 3; ++pass) plat::script::AdvanceTime(16); // passes 0-2
    const int voice = sounds->Play(sound, 1.0f, false);                 // pass 3
    ASSERT_GT(voice, 0);
    for (int pass = 0; pass < 3; ++pass) plat::script::AdvanceTime(16);
    ASSERT_EQ(plat::script::AudioCapture().size(), size_t(6 * 16 * 48 * 2));
    EXPECT_EQ(Captured(0, 3 * 768), std::vector<int16_t>(2 * 3 * 768, 0));
    EXPECT_EQ(Captured(3 * 768, 480), wave);
    EXPECT_EQ(Captured(3 * 768 + 480, 3 * 768 - 480), std::vector<int16_t>(2 * (3 * 768 - 480), 0));
    EXPECT_FALSE(sounds->Playing(voice));
}

TEST(SoundManagerTest, NoDeviceIsOneLineAndSilence) {
    plat::script::Reset();
    SoundManager* sounds = SoundManager::Instance();
    sounds->CloseStream();
    sounds->stream = SoundManager::Stream::Closed;
    plat::script::SetFault(plat::script::Fault::OpenAudio, true);
    fixtures::TempDir dir("tarvel-wav-");
    const std::string path = dir.Write("a.wav", Wav(Wave(100)));
    const int sound = sounds->LoadSound(path.c_str());
    EXPECT_GE(sound, 0); // the file is fine; only the stream is missing
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sounds->Play(sound, 1.0f, false), -1);
    ASSERT_EQ(plat::script::FailureReports().size(), size_t(1));
    EXPECT_NE(plat::script::FailureReports()[0].find("no sound device"), std::string::npos);
    EXPECT_FALSE(plat::script::AudioOpen());
    plat::script::SetFault(plat::script::Fault::OpenAudio, false);
    sounds->stream = SoundManager::Stream::Closed;
}

} // namespace
