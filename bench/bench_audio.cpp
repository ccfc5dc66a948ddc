// What sound costs. The mixer alone with all 32 voices playing (16 mono, 16
// stereo, looping), mixing one 16.7 ms frame of the 48 kHz stereo stream per
// iteration: its share of the frame. Then whole passes of the loop over the
// menu page (the real game headless on the scripted platform and Mesa, 800 x
// 600, the stream open: each pass's 16 ms of clock mixes 768 frames on the
// loop's own thread), a pass with 8 sounds playing against a silent one,
// interleaved pass by pass (the order swapped every iteration) so that the
// machine's drift falls on both alike. After the runs the figures are printed.
//
//   build/bench/bench_audio [--benchmark_repetitions=3 ...]
#include "app/Application.h"
#include "audio/Mixer.h"
#include "audio/SoundManager.h"
#include "bench_game.h"
#include "platform/script/script.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace script = plat::script;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr int kFrameSamples = 801; // 16.7 ms at 48 kHz

bool g_ready = false;
int g_sound = -1;

// One second of a wave, `channels` interleaved.
std::vector<int16_t> Wave(int channels) {
    std::vector<int16_t> samples(size_t(48000 * channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i * 997) % 20000 - 10000);
    return samples;
}

void Mix32Voices(benchmark::State& state) {
    static const std::vector<int16_t> mono = Wave(1), stereo = Wave(2);
    auto mixer = std::make_unique<Mixer>();
    for (int i = 0; i < Mixer::kVoices; ++i) {
        const bool two = i % 2;
        mixer->Play(SoundSamples{two ? stereo.data() : mono.data(), 48000, two ? 2 : 1},
                    0.1f + 0.02f * float(i), true);
    }
    std::vector<int16_t> out(size_t(kFrameSamples) * 2);
    for (auto _ : state) {
        mixer->Mix(out.data(), kFrameSamples);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

// A WAV of a second of stereo at 48 kHz, in the scratch folder.
bool WriteWav(const char* path) {
    const std::vector<int16_t> samples = Wave(2);
    const uint32_t bytes = uint32_t(samples.size() * 2);
    std::ofstream file(path, std::ios::binary);
    auto put = [&file](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) file.put(char(value >> (8 * i)));
    };
    file.write("RIFF", 4);
    put(36 + bytes, 4);
    file.write("WAVEfmt ", 8);
    put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(192000, 4), put(4, 2), put(16, 2);
    file.write("data", 4);
    put(bytes, 4);
    for (int16_t s : samples) put(uint16_t(s), 2);
    return bool(file);
}

bool StartGame() {
    if (!bench::StartGame("tarvel-bench-audio", 700, 100)) return false;
    if (!bench::PassToMenuItems()) return false;
    if (!WriteWav("bench.wav")) return false;
    g_sound = SoundManager::Instance()->LoadSound("bench.wav");
    return g_sound >= 0 && script::AudioOpen();
}

double PassSeconds(bool sounds) {
    SoundManager* manager = SoundManager::Instance();
    int voices[8] = {};
    const auto start = std::chrono::steady_clock::now();
    if (sounds)
        for (int& voice : voices) voice = manager->Play(g_sound, 0.3f, true);
    script::AdvanceTime(16); // mixes the pass's 768 frames
    int code = 0;
    PumpMessages(&code);
    glFinish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (sounds)
        for (int voice : voices) manager->Stop(voice);
    return took.count();
}

void Passes(benchmark::State& state) {
    if (!g_ready) return state.SkipWithError("game did not start");
    double silent = 0, sounding = 0;
    bool soundFirst = false;
    for (auto _ : state) {
        double with = 0, without = 0;
        if (soundFirst) {
            with = PassSeconds(true);
            without = PassSeconds(false);
        } else {
            without = PassSeconds(false);
            with = PassSeconds(true);
        }
        soundFirst = !soundFirst;
        silent += without;
        sounding += with;
        state.SetIterationTime(with);
    }
    const double iterations = double(state.iterations());
    state.counters["silent_us"] = silent / iterations * 1e6;
    state.counters["sounds_us"] = sounding / iterations * 1e6;
    state.counters["ratio"] = silent > 0 ? sounding / silent : 0;
}

BENCHMARK(Mix32Voices)->Unit(benchmark::kMicrosecond);
BENCHMARK(Passes)->UseManualTime()->MinTime(5)->Unit(benchmark::kMicrosecond);

class AudioReporter : public SummaryReporter {
public:
    AudioReporter() : SummaryReporter("mean") {}
    void Keep(const Run& run, bool aggregate) override {
        auto& slot = runs_[run.run_name.function_name];
        if (aggregate || !slot.second) slot = {run, aggregate};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (const auto it = runs_.find("Mix32Voices"); it != runs_.end())
            std::printf("\nmixer, 32 voices: %.2f us a 16.7 ms frame, %.3f %% of it\n",
                        it->second.first.GetAdjustedRealTime(),
                        it->second.first.GetAdjustedRealTime() * 1e-6 / kFrameSeconds * 100.0);
        if (const auto it = runs_.find("Passes"); it != runs_.end()) {
            const auto& c = it->second.first.counters;
            std::printf("passes: silent %.1f us, 8 sounds %.1f us, ratio %.4f\n",
                        Counter(c, "silent_us"), Counter(c, "sounds_us"), Counter(c, "ratio"));
        }
    }

private:
    static double Counter(const benchmark::UserCounters& counters, const char* name) {
        const auto it = counters.find(name);
        return it == counters.end() ? 0.0 : double(it->second);
    }
    std::map<std::string, std::pair<Run, bool>> runs_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_ready = StartGame();
    AudioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::EndGame();
    return g_ready ? 0 : 1;
}
