// The cost of a frame in every phase of the game's path, side by side in one
// run, headless on Mesa's software rasteriser (the scripted platform):
//   - the game's idle turn (clock, input, camera, the frame pass) in each
//     phase: a logo slide, the page's opening static, the menu page still and
//     under a hover burst, the level with its panel expanded and collapsed,
//     and a drag of the panel;
//   - against two references in the same run: an empty frame (clear, swap)
//     and the reference renderer (reference_renderer.h), which draws the
//     same quads, passes and points with the fewest state changes;
//   - the two hitch frames that load textures - the frame that ends the logo
//     show and builds the menu page (eight files), the frame that opens the
//     level (five) - against a plain read of the same files plus their upload.
// Every frame ends with glFinish, so the GL work is in the figure. The frames
// compared are interleaved - empty, game, reference in every iteration, each
// timed on its own, medians reported - so that a machine shared with other
// work loads all three alike. The clock is held still while a phase is timed,
// so the game stays in the phase it was put in (the static and the hover burst
// never run out); the drag moves the pointer between two points every frame.
// Before the runs, each phase's reference frame is compared with the game's,
// pixel by pixel (pixels_differ; the noise area is left out).
//
//   build/bench/bench_frames [--benchmark_repetitions=5 ...]
#include "reference_renderer.h"

#include "app/Application.h"
#include "bench_game.h"
#include "platform/script.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace script = plat::script;

namespace {

bool g_ready = false;

void Turn(uint32_t ms) {
    script::AdvanceTime(ms);
    int code = 0;
    PumpMessages(&code);
}

void Click(int x, int y) {
    script::SetCursor(x, y);
    script::SetButton(0, true);
    Turn(16);
    script::SetButton(0, false);
    Turn(16);
}

// ---- the phases, in the order the path reaches them --------------------------

enum Phase { kSlide, kStatic, kPage, kBurst, kExpanded, kCollapsed, kDrag, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"LogoSlide",      "OpeningStatic", "MenuPage",
                                              "MenuHoverBurst", "LevelExpanded", "LevelCollapsed",
                                              "LevelDrag"};
int g_phase = -1;

MainMenu* Menu() {
    return g_screens.menu;
}

// Moves the game forward into `phase` (it never goes back).
bool Enter(Phase phase) {
    while (g_phase < phase) {
        switch (++g_phase) {
        case kSlide:
            for (int i = 0; i < 3; ++i) Turn(16);
            if (!Menu() || !Menu()->slideShow) return false;
            break;
        case kStatic:
            if (Menu()->phase != MenuShown) {
                Click(700, 100);
                Click(700, 100);
            }
            if (Menu()->phase != MenuShown || Menu()->itemsVisible) return false;
            break;
        case kPage:
            script::SetCursor(700, 100); // over the background, on no item
            for (int i = 0; i < 12; ++i) Turn(250);
            if (!Menu()->itemsVisible || Menu()->hoveredItem != 1) return false;
            break;
        case kBurst:
            // Over the third item: a burst starts, and with the clock held it
            // never ends.
            script::SetCursor(300, 356);
            Turn(16);
            if (Menu()->effectTimer == 0 || Menu()->hoveredItem != 3) return false;
            break;
        case kExpanded:
            if (g_screens.state != LevelRunning) {
                script::SetCursor(300, 316);
                Turn(16);
                Click(300, 316);
            }
            script::SetCursor(400, 200);
            Turn(16);
            if (g_screens.state != LevelRunning || !g_screens.level->panel.expanded) return false;
            break;
        case kCollapsed:
            Click(17, 550);
            script::SetCursor(400, 200);
            Turn(16);
            if (g_screens.level->panel.expanded) return false;
            break;
        case kDrag:
            script::SetCursor(780, 500);
            script::SetButton(0, true);
            Turn(16);
            if (!g_screens.level->panel.dragging) return false;
            break;
        }
    }
    return g_phase == phase;
}

// One frame of the phase: the drag moves the pointer every frame.
void GameFrame(Phase phase, int i) {
    if (phase == kDrag) script::SetCursor(i % 2 ? 760 : 780, i % 2 ? 480 : 500);
    IdleTurn();
    glFinish();
}

void EmptyFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    plat::SwapBuffers(g_app.deviceContext);
    glFinish();
}

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- the same image ----------------------------------------------------------------

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> pixels(size_t(g_app.screenWidth) * g_app.screenHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g_app.screenWidth, g_app.screenHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
}

// Pixels that differ by more than 2 in a channel between the game's frame and
// the reference's, the preview area left out where noise is drawn.
long CompareImages(Phase phase) {
    GameFrame(phase, 0);
    const std::vector<uint8_t> game = ReadFrame();
    const reference::DrawList list = reference::Capture();
    reference::Begin(list);
    reference::Frame(list);
    glFinish();
    reference::End();
    const std::vector<uint8_t> ref = ReadFrame();
    const bool noise = phase == kStatic || phase == kBurst;
    long differ = 0;
    int x0 = g_app.screenWidth, y0 = g_app.screenHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < g_app.screenHeight; ++y)
        for (int x = 0; x < g_app.screenWidth; ++x) {
            if (noise && x >= 145 && x <= 656 && y >= 147 && y <= 508) continue;
            const size_t at = (size_t(y) * g_app.screenWidth + x) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(game[at + c]) - int(ref[at + c])) > 2) {
                    ++differ;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                    break;
                }
        }
    if (differ)
        std::fprintf(stderr, "%s: the reference differs within x %d..%d, y %d..%d\n",
                     kPhaseNames[phase], x0, x1, y0, y1);
    return differ;
}

// One phase: in every iteration an empty frame, the game's frame and the
// reference's (its second of two, so that it starts from the state its own
// previous frame left), each timed on its own; the medians and their ratios
// go into the counters. Interleaving keeps the three under the same load.
void PhaseFrames(benchmark::State& state, Phase phase) {
    if (!g_ready || !Enter(phase)) return state.SkipWithError("could not reach the phase");
    const long differ = CompareImages(phase);
    std::vector<double> empty, game, ref;
    int i = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        EmptyFrame();
        Clock::time_point t1 = Clock::now();
        GameFrame(phase, i++);
        Clock::time_point t2 = Clock::now();
        const reference::DrawList list = reference::Capture();
        reference::Begin(list);
        reference::Frame(list);
        glFinish();
        Clock::time_point t3 = Clock::now();
        reference::Frame(list);
        glFinish();
        Clock::time_point t4 = Clock::now();
        reference::End();
        empty.push_back(Microseconds(t0, t1));
        game.push_back(Microseconds(t1, t2));
        ref.push_back(Microseconds(t3, t4));
        state.SetIterationTime(Microseconds(t1, t2) * 1e-6);
    }
    const double e = Median(empty), g = Median(game), r = Median(ref);
    state.counters["empty_us"] = e;
    state.counters["game_us"] = g;
    state.counters["ref_us"] = r;
    state.counters["x_empty"] = g / e;
    state.counters["x_ref"] = g / r;
    state.counters["pixels_differ"] = double(differ);
}

// ---- the hitch frames ------------------------------------------------------------

const char* const kMenuFiles[] = {"Data/Menu/menu_background.tga",
                                  "Data/Menu/scene1.tga",
                                  "Data/Menu/scene2.tga",
                                  "Data/Menu/scene3.tga",
                                  "Data/Menu/scene4.tga",
                                  "Data/Menu/scene5.tga",
                                  "Data/Menu/text.tga",
                                  "Data/Menu/textMask.tga"};
const char* const kLevelFiles[] = {
    "Data/Level1/Scene1/plate003-0.tga", "Data/Level1/Scene1/plate003-2.tga",
    "Data/Level1/Scene1/plate003-1.tga", "Data/Menu/menu.tga", "Data/Menu/menuMask.tga"};

// The menu in its last slide with its time run out: the next turn ends the
// show and builds the page (eight files).
void MenuAboutToBuild() {
    delete g_screens.menu;
    g_screens.menu = new MainMenu();
    g_screens.menu->Attach(&g_screens);
    g_screens.state = MenuRunning;
    g_screens.menu->phase = ShowRunning;
    g_screens.menu->slideShow->current = 1;
    g_screens.menu->slideShow->startTime = g_app.clock.now - 10;
}

// No level, and the manager about to open one (five files).
void LevelAboutToOpen() {
    delete g_screens.level;
    g_screens.level = nullptr;
    g_screens.state = OpenLevel;
}

// Each file read whole with one fread and its pixels uploaded as they are;
// the names to delete afterwards go into names.
bool ReadAndUpload(const char* const* files, int count, GLuint* names) {
    static std::vector<uint8_t> bytes;
    glGenTextures(count, names);
    for (int i = 0; i < count; ++i) {
        FILE* file = std::fopen(files[i], "rb");
        if (!file) return false;
        std::fseek(file, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        if (got != bytes.size() || got < 18) return false;
        const int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
        const GLenum format = bytes[16] == 32 ? GL_RGBA : GL_RGB;
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                     bytes.data() + 18);
    }
    glFinish();
    return true;
}

// In every iteration: the game's hitch frame, the steady frame after it, and
// a plain read plus upload of the same files, each timed on its own.
template <int N>
void Hitch(benchmark::State& state, Phase before, void (*prepare)(),
           const char* const (&files)[N]) {
    if (!g_ready || !Enter(before)) return state.SkipWithError("could not reach the phase");
    std::vector<double> hitch, steady, plain;
    for (auto _ : state) {
        prepare();
        Clock::time_point t0 = Clock::now();
        IdleTurn();
        glFinish();
        Clock::time_point t1 = Clock::now();
        IdleTurn();
        glFinish();
        Clock::time_point t2 = Clock::now();
        GLuint names[N];
        if (!ReadAndUpload(files, N, names)) return state.SkipWithError("a file did not read");
        Clock::time_point t3 = Clock::now();
        glDeleteTextures(N, names);
        hitch.push_back(Microseconds(t0, t1));
        steady.push_back(Microseconds(t1, t2));
        plain.push_back(Microseconds(t2, t3));
        state.SetIterationTime(Microseconds(t0, t1) * 1e-6);
    }
    const double h = Median(hitch), s = Median(steady), p = Median(plain);
    state.counters["hitch_us"] = h;
    state.counters["steady_us"] = s;
    state.counters["plain_us"] = p;
    state.counters["x_plain"] = h / p;
    state.counters["x_plain_frame"] = h / (p + s);
    // The hitch frame also draws the frame it opens; less that, the loading.
    state.counters["x_plain_load"] = (h - s) / p;
}

void MenuHitch(benchmark::State& state) {
    Hitch(state, kSlide, MenuAboutToBuild, kMenuFiles);
    if (Menu()->phase != MenuShown) state.SkipWithError("the page was not built");
}

void LevelHitch(benchmark::State& state) {
    script::SetCursor(400, 200);
    Hitch(state, kBurst, LevelAboutToOpen, kLevelFiles);
    if (g_screens.state != LevelRunning) state.SkipWithError("the level did not open");
}

void Register() {
    const int iterations = 200;
    for (int p = 0; p < kPhaseCount; ++p) {
        const Phase phase = Phase(p);
        if (phase == kStatic)
            benchmark::RegisterBenchmark("MenuHitch", MenuHitch)
                ->Iterations(20)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        if (phase == kExpanded)
            benchmark::RegisterBenchmark("LevelHitch", LevelHitch)
                ->Iterations(20)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(kPhaseNames[p],
                                     [phase](benchmark::State& s) { PhaseFrames(s, phase); })
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

// The summary, from the medians over the repetitions (or the one run).
class RatioReporter : public SummaryReporter {
public:
    RatioReporter() : SummaryReporter("median") {}
    void Keep(const Run& run, bool aggregate) override {
        auto& slot = counters_[run.run_name.function_name];
        if (aggregate || !slot.second) {
            std::map<std::string, double> values;
            for (const auto& [name, counter] : run.counters) values[name] = counter.value;
            slot = {values, aggregate};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %9s %9s %9s %8s %8s %6s %6s\n", "phase", "empty us", "game us",
                    "ref us", "x empty", "x ref", "goal", "pixels");
        for (const char* phase : kPhaseNames) {
            const auto it = counters_.find(phase);
            if (it == counters_.end()) continue;
            const auto& c = it->second.first;
            std::printf("%-16s %9.0f %9.0f %9.0f %8.2f %8.3f %6s %6.0f\n", phase,
                        Get(c, "empty_us"), Get(c, "game_us"), Get(c, "ref_us"), Get(c, "x_empty"),
                        Get(c, "x_ref"), Get(c, "x_ref") <= 1.15 ? "met" : "MISSED",
                        Get(c, "pixels_differ"));
        }
        std::printf("\n%-16s %9s %9s %9s %9s %14s %14s %6s\n", "hitch", "hitch us", "plain us",
                    "steady us", "x plain", "x plain+frame", "load x plain", "goal");
        for (const char* hitch : {"MenuHitch", "LevelHitch"}) {
            const auto it = counters_.find(hitch);
            if (it == counters_.end()) continue;
            const auto& c = it->second.first;
            std::printf("%-16s %9.0f %9.0f %9.0f %9.3f %14.3f %14.3f %6s\n", hitch,
                        Get(c, "hitch_us"), Get(c, "plain_us"), Get(c, "steady_us"),
                        Get(c, "x_plain"), Get(c, "x_plain_frame"), Get(c, "x_plain_load"),
                        Get(c, "x_plain") <= 1.3 ? "met" : "MISSED");
        }
    }

private:
    static double Get(const std::map<std::string, double>& values, const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? 0.0 : it->second;
    }
    std::map<std::string, std::pair<std::map<std::string, double>, bool>> counters_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_ready = bench::StartGame("tarvel-bench-frames", 700, 100);
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::EndGame();
    return g_ready ? 0 : 1;
}
