// Frame time of the menu page, with and without its static noise (10000
// immediate-mode points), against an empty frame (clear and swap), all in one
// run of the real game headless on the scripted platform and Mesa. The game
// runs from a scratch folder whose Data/ points at the generated art beside
// this program (../game/Data); the clock is held still, so the page stays in
// the state it was put in. The three frames are interleaved - empty, page,
// page with noise in every iteration, each timed on its own and ended with
// glFinish - so the load of a shared machine falls on all three alike; the
// medians and their ratios are printed after the runs.
//
//   build/bench/bench_menu [--benchmark_repetitions=5 ...]
#include "app/Application.h"
#include "bench_game.h"
#include "phases.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"

#include "summary_reporter.h"
#include "timing.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

bool g_ready = false;

// Start-up, then the logo show passed by two presses and the page's first
// static waited out: the items are up, nothing hovered.
bool StartGame() {
    return bench::StartGame("tarvel-bench-menu", 700, 100) && bench::PassToMenuItems();
}

using bench::Clock;
using bench::Median;
using bench::Microseconds;

// The whole frame pass over the page (the screens, the cursor and the HUD),
// with or without a burst of static.
void MenuFrame(MainMenu& menu, bool noise) {
    // The clock is not ticked, so a burst that runs far ahead never ends.
    menu.effectTimer = noise ? g_app.clock.now + 1000.0f : 0.0f;
    RenderFrame();
    glFinish();
}

void MenuFrames(benchmark::State& state) {
    if (!g_ready) return state.SkipWithError("game did not start");
    MainMenu& menu = *g_screens.menu;
    std::vector<double> empty, page, noise;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        bench::EmptyFrame();
        const Clock::time_point t1 = Clock::now();
        MenuFrame(menu, false);
        const Clock::time_point t2 = Clock::now();
        MenuFrame(menu, true);
        const Clock::time_point t3 = Clock::now();
        empty.push_back(Microseconds(t0, t1));
        page.push_back(Microseconds(t1, t2));
        noise.push_back(Microseconds(t2, t3));
        state.SetIterationTime(Microseconds(t1, t2) * 1e-6);
    }
    menu.effectTimer = 0;
    state.counters["empty_us"] = Median(empty);
    state.counters["page_us"] = Median(page);
    state.counters["noise_us"] = Median(noise);
}

BENCHMARK(MenuFrames)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public SummaryReporter {
public:
    RatioReporter() : SummaryReporter("median") {}
    void Keep(const Run& run, bool aggregate) override {
        if (aggregate || !kept_) {
            for (const auto& [name, counter] : run.counters) values_[name] = counter.value;
            kept_ = aggregate;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double empty = values_["empty_us"], page = values_["page_us"],
                     noise = values_["noise_us"];
        if (empty <= 0 || page <= 0 || noise <= 0) return;
        std::printf("\n%-20s %10s %10s\n", "frame", "us", "x empty");
        std::printf("%-20s %10.0f %10.2f\n", "EmptyFrame", empty, 1.0);
        std::printf("%-20s %10.0f %10.2f\n", "MenuPage", page, page / empty);
        std::printf("%-20s %10.0f %10.2f\n", "MenuPageWithNoise", noise, noise / empty);
        std::printf("%-20s %10s %10.2f\n", "noise / page", "", noise / page);
    }

private:
    std::map<std::string, double> values_;
    bool kept_ = false;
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
    bench::EndGame();
    return g_ready ? 0 : 1;
}
