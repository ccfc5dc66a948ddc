// Frame time of the menu page, with and without its static noise (10000
// immediate-mode points), against an empty frame (clear and swap), all in one
// run of the real game headless on the scripted platform and Mesa. The game
// runs from a scratch folder whose Data/ points at the generated art beside
// this program (../game/Data); the clock is held still while a variant is
// timed, so the page stays in the state it was put in. After the runs the
// ratios to the empty frame are printed.
//
//   build/bench/bench_menu [--benchmark_repetitions=5 ...]
#include "app/Application.h"
#include "bench_game.h"
#include "platform/script.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace script = plat::script;

namespace {

bool g_ready = false;

void Turn(uint32_t ms, bool down) {
    script::AdvanceTime(ms);
    script::SetButton(0, down);
    int code = 0;
    PumpMessages(&code);
}

// Start-up, then the logo show passed by two presses and the page's first
// static waited out: the items are up, nothing hovered.
bool StartGame() {
    if (!bench::StartGame("tarvel-bench-menu", 700, 100)) return false;
    for (int i = 0; i < 3; ++i) Turn(250, false);
    Turn(250, true);
    Turn(250, false);
    Turn(250, true);
    for (int i = 0; i < 12; ++i) Turn(250, false);
    return g_screens.menu && g_screens.menu->itemsVisible && g_screens.menu->hoveredItem == 1;
}

void EmptyFrame(benchmark::State& state) {
    if (!g_ready) return state.SkipWithError("game did not start");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFlush();
        plat::SwapBuffers(g_app.deviceContext);
        glFinish();
    }
}

// The whole frame pass over the page: the screens, the cursor and the HUD.
void MenuFrame(benchmark::State& state, bool noise) {
    if (!g_ready) return state.SkipWithError("game did not start");
    MainMenu& menu = *g_screens.menu;
    for (auto _ : state) {
        // The clock is not ticked, so a burst that runs far ahead never ends.
        menu.effectTimer = noise ? g_app.clock.now + 1000.0f : 0.0f;
        RenderFrame();
        glFinish();
    }
    menu.effectTimer = 0;
}

void MenuPage(benchmark::State& state) {
    MenuFrame(state, false);
}
void MenuPageWithNoise(benchmark::State& state) {
    MenuFrame(state, true);
}

BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(MenuPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(MenuPageWithNoise)->Unit(benchmark::kMicrosecond);

class RatioReporter : public SummaryReporter {
public:
    RatioReporter() : SummaryReporter("mean") {}
    void Keep(const Run& run, bool aggregate) override {
        auto& slot = times_[run.run_name.function_name];
        if (aggregate || !slot.second) slot = {run.GetAdjustedRealTime(), aggregate};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double empty = Time("EmptyFrame"), page = Time("MenuPage"),
                     noise = Time("MenuPageWithNoise");
        if (empty <= 0 || page <= 0 || noise <= 0) return;
        std::printf("\n%-20s %12s\n", "frame", "x empty");
        std::printf("%-20s %12.2f\n", "MenuPage", page / empty);
        std::printf("%-20s %12.2f\n", "MenuPageWithNoise", noise / empty);
        std::printf("%-20s %12.2f\n", "noise / page", noise / page);
    }

private:
    double Time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second.first;
    }
    std::map<std::string, std::pair<double, bool>> times_;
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
