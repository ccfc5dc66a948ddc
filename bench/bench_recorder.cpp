// What recording costs a frame: whole passes of the loop over the menu page
// (the real game headless on the scripted platform and Mesa, 800 x 600), with
// and without the recorder, interleaved pass by pass (the order swapped every
// iteration) so that the machine's drift falls on both alike. Two players: an
// idle one (only the clock moves: the recorder compares and writes nothing)
// and a busy one (the pointer moves every pass: a line or two per pass). Then
// the recorder's hooks alone, for their cost in nanoseconds per pass. The
// recording goes to a file in the scratch folder. After the runs the ratios
// are printed.
//
//   build/bench/bench_recorder [--benchmark_repetitions=5 ...]
#include "app/Application.h"
#include "bench_game.h"
#include "platform/common/recorder.h"
#include "platform/script/script.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace script = plat::script;

namespace {

bool g_ready = false;

// Start-up, the logo show passed by two presses, the page's first static
// waited out, a recording started: the items are up, item 1 hovered (no
// static comes while an item is).
bool StartGame() {
    if (!bench::StartGame("tarvel-bench-recorder", 700, 100)) return false;
    if (!bench::PassToMenuItems()) return false;
    return plat::StartRecording("bench.replay");
}

double PassSeconds(bool record, bool busy, int* n) {
    plat::rec::g_on = record; // the recording stays open; only its hooks go quiet
    script::AdvanceTime(1);
    if (busy) script::SetCursor(640 + (*n)++ % 100, 100);
    const auto start = std::chrono::steady_clock::now();
    int code = 0;
    PumpMessages(&code);
    glFinish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void Interleaved(benchmark::State& state, bool busy) {
    if (!g_ready) return state.SkipWithError("game did not start");
    double plain = 0, recorded = 0;
    int n = 0;
    bool recordFirst = false;
    for (auto _ : state) {
        double with = 0, without = 0;
        if (recordFirst) {
            with = PassSeconds(true, busy, &n);
            without = PassSeconds(false, busy, &n);
        } else {
            without = PassSeconds(false, busy, &n);
            with = PassSeconds(true, busy, &n);
        }
        recordFirst = !recordFirst;
        plain += without;
        recorded += with;
        state.SetIterationTime(with);
    }
    plat::rec::g_on = true;
    const double iterations = double(state.iterations());
    state.counters["plain_us"] = plain / iterations * 1e6;
    state.counters["recorded_us"] = recorded / iterations * 1e6;
    state.counters["ratio"] = plain > 0 ? recorded / plain : 0;
}

void IdlePasses(benchmark::State& state) {
    Interleaved(state, false);
}
void BusyPasses(benchmark::State& state) {
    Interleaved(state, true);
}

// The hooks a pass of the game calls, alone.
void Hooks(benchmark::State& state, bool busy) {
    if (!g_ready) return state.SkipWithError("game did not start");
    plat::rec::g_on = true;
    uint32_t t = script::Time();
    int x = 0;
    for (auto _ : state) {
        plat::rec::PassBegins();
        plat::rec::Time(++t);
        plat::rec::Pointer(busy ? ++x % 800 : 0, 100);
        plat::rec::DeviceRead(true, 0);
        plat::rec::DeviceRead(false, 0);
        plat::rec::Time(t);
    }
    script::SetTime(t);
}

void HooksIdle(benchmark::State& state) {
    Hooks(state, false);
}
void HooksBusy(benchmark::State& state) {
    Hooks(state, true);
}

BENCHMARK(IdlePasses)->UseManualTime()->MinTime(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BusyPasses)->UseManualTime()->MinTime(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(HooksIdle)->Unit(benchmark::kNanosecond);
BENCHMARK(HooksBusy)->Unit(benchmark::kNanosecond);

class RatioReporter : public SummaryReporter {
public:
    RatioReporter() : SummaryReporter("mean") {}
    void Keep(const Run& run, bool aggregate) override {
        auto& slot = runs_[run.run_name.function_name];
        if (aggregate || !slot.second) slot = {run, aggregate};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %12s %12s %12s\n", "passes", "plain us", "recorded us", "ratio");
        for (const char* name : {"IdlePasses", "BusyPasses"}) {
            const auto it = runs_.find(name);
            if (it == runs_.end()) continue;
            const auto& c = it->second.first.counters;
            std::printf("%-12s %12.1f %12.1f %12.4f\n", name, Counter(c, "plain_us"),
                        Counter(c, "recorded_us"), Counter(c, "ratio"));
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
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_ready = StartGame();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::StopRecording();
    bench::EndGame();
    return g_ready ? 0 : 1;
}
