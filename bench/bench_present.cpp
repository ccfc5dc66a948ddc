// The cost of showing the game at a scale: the menu page's frame (the game's
// own idle frame, the clock held still) on a 1920 x 1080 surface, headless on
// Mesa's software rasteriser (the scripted platform), swapped
//   - unscaled: the plain swap, the 800 x 600 picture at 1:1 in the corner;
//   - scale 1: through the presentation step with the layout a window of the
//     game's own size has (nothing drawn offscreen or copied: it must cost
//     nothing);
//   - scale 2: the game drawn in the step's 800 x 600 framebuffer and that
//     drawn 1600 x 1200, centred (the surface's 1080 rows show 1600 x 1080 of
//     it), nearest sampling;
//   - scale 2, copied: the same picture the way a context without
//     framebuffer objects shows it, copied out of the back buffer;
//   - fit: drawn offscreen and shown 1440 x 1080 between black bars, linear
//     sampling;
//   - the step alone at scale 2: the framebuffer's picture drawn into the
//     window and the bars cleared, with no game frame (the floor of any
//     scaled frame on this rasteriser: 1.7 M textured fragments).
// The six are interleaved in every iteration, each timed on its own with a
// glFinish, medians reported, so a machine shared with other work loads all
// alike; the ratios are against the unscaled frame.
//
//   build/bench/bench_present [--benchmark_repetitions=5 ...]
#include "app/Application.h"
#include "bench_game.h"
#include "platform/common/present.h"
#include "platform/script/script.h"

#include "summary_reporter.h"
#include "timing.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

namespace present = plat::present;
using bench::Clock;
using bench::Median;
using bench::Microseconds;

constexpr int kSurfaceW = 1920, kSurfaceH = 1080;
bool g_ready = false;

bool StartGame() {
    if (!bench::StartGame("tarvel-bench-present", 700, 100) || !bench::PassToMenuItems())
        return false;
    // The surface grows to 1920 x 1080; the game goes on drawing its own
    // 800 x 600, as a scaled window tells it.
    plat::script::Resize(kSurfaceW, kSurfaceH);
    plat::Message message;
    while (plat::PeekMessage(&message)) {
    }
    ResizeProjection(800, 600, g_app.viewDistance);
    return true;
}

double Frame(const present::Layout* layout) {
    plat::script::PresentAt(layout);
    const Clock::time_point t0 = Clock::now();
    RenderFrame();
    glFinish();
    return Microseconds(t0, Clock::now());
}

// The game's frame in the window, then shown by a step that copies it.
double CopiedFrame(present::Presenter* copier, const present::Layout& layout) {
    plat::script::PresentAt(nullptr);
    const Clock::time_point t0 = Clock::now();
    RenderFrame();
    copier->Present(layout);
    glFinish();
    return Microseconds(t0, Clock::now());
}

// The step's own work: its framebuffer's picture into the window.
double StepAlone(present::Presenter* step, const present::Layout& layout) {
    plat::script::PresentAt(nullptr);
    step->BeginFrame(layout); // a context without framebuffer objects: the copy's work
    const Clock::time_point t0 = Clock::now();
    step->Present(layout);
    glFinish();
    return Microseconds(t0, Clock::now());
}

void PresentFrames(benchmark::State& state) {
    if (!g_ready) return state.SkipWithError("game did not start");
    const present::Layout one = present::Place(false, 1, 800, 600, 800, 600);
    present::Layout two = present::Place(false, 2, 800, 600, 1600, 1200);
    two.windowWidth = kSurfaceW;
    two.windowHeight = kSurfaceH;
    two.shown = {(kSurfaceW - 1600) / 2, (kSurfaceH - 1200) / 2, 1600, 1200};
    const present::Layout fit = present::Place(true, 1, 800, 600, kSurfaceW, kSurfaceH);
    present::Presenter copier, step;
    step.UseProcs(plat::script::GlProc);
    std::vector<double> plain, scale1, scale2, copied, fitted, alone;
    for (auto _ : state) {
        plain.push_back(Frame(nullptr));
        scale1.push_back(Frame(&one));
        scale2.push_back(Frame(&two));
        copied.push_back(CopiedFrame(&copier, two));
        fitted.push_back(Frame(&fit));
        alone.push_back(StepAlone(&step, two));
        state.SetIterationTime(scale2.back() * 1e-6);
    }
    plat::script::PresentAt(nullptr);
    copier.Release();
    step.Release();
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("a GL error in the frames");
    state.counters["unscaled_us"] = Median(plain);
    state.counters["scale1_us"] = Median(scale1);
    state.counters["scale2_us"] = Median(scale2);
    state.counters["scale2_copied_us"] = Median(copied);
    state.counters["fit_us"] = Median(fitted);
    state.counters["step_alone_us"] = Median(alone);
}

BENCHMARK(PresentFrames)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
        const double plain = values_["unscaled_us"];
        if (plain <= 0) return;
        std::printf("\n%-28s %10s %12s\n", "frame on 1920 x 1080", "us", "x unscaled");
        for (const char* name :
             {"unscaled", "scale1", "scale2", "scale2_copied", "fit", "step_alone"}) {
            const double us = values_[std::string(name) + "_us"];
            std::printf("%-28s %10.0f %12.2f\n", name, us, us / plain);
        }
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
