// The cost of a frame in every phase of the game's path, side by side in one
// run, headless on Mesa's software rasteriser (the scripted platform):
//   - the game's idle turn (clock, input, camera, the frame pass) in each
//     phase: a logo slide, the page's opening static, the menu page still and
//     under a hover burst, the level with its panel expanded and collapsed,
//     and a drag of the panel;
//   - against three references in the same run: an empty frame (clear, swap);
//     the same draw list (same_list_renderer.h: the same quads, passes and
//     points with the fewest state changes); and the fewest fragments
//     (fewest_fragments.h: the game's picture as one window-sized quad, plus
//     the static points where they are drawn);
//   - the CPU time of the game's thread and of the whole process (every
//     rasteriser thread of the driver) in the game's frame;
//   - the two hitch frames that load textures - the frame that ends the logo
//     show and builds the menu page (eight files), the frame that opens the
//     level (five) - against the bare read of the same files, the fastest
//     upload of their pixels on this driver and the frame's own drawing.
// Every frame ends with glFinish, so the GL work is in the figure. The frames
// compared are interleaved - empty, game, same list, fewest fragments in every
// iteration, each timed on its own, medians reported - so that a machine
// shared with other work loads all alike. The clock is held still while a
// phase is timed, so the game stays in the phase it was put in (the static and
// the hover burst never run out); the drag moves the pointer between two
// points every frame. Before the runs, each phase's same-list frame is
// compared with the game's, pixel by pixel (pixels_differ; the noise area is
// left out).
//
//   build/bench/bench_frames [--benchmark_repetitions=5 ...]
#include "fewest_fragments.h"
#include "same_list_renderer.h"

#include "app/Application.h"
#include "bench_game.h"
#include "phases.h"
#include "platform/script/script.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include "summary_reporter.h"
#include "timing.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace script = plat::script;

namespace {

bool g_ready = false;

using bench::Enter;
using bench::GameFrame;
using bench::kPhaseCount;
using bench::kPhaseNames;
using bench::kSlide, bench::kStatic, bench::kBurst, bench::kExpanded;
using bench::Phase;

MainMenu* Menu() {
    return g_screens.menu;
}

void EmptyFrame() {
    bench::EmptyFrame();
}

using bench::Clock;
using bench::CpuMicroseconds;
using bench::Median;
using bench::Microseconds;

// The size of the surface the game draws into (its viewport).
void SurfaceSize(int* width, int* height) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    *width = viewport[2];
    *height = viewport[3];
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
    const same_list::DrawList list = same_list::Capture();
    same_list::Begin(list);
    same_list::Frame(list);
    glFinish();
    same_list::End();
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

// One phase: in every iteration an empty frame, the game's frame, the
// same-list reference's (its second of two, so that it starts from the state
// its own previous frame left) and the fewest-fragments reference's, each
// timed on its own; the medians and their ratios go into the counters.
// Interleaving keeps the four under the same load.
void PhaseFrames(benchmark::State& state, Phase phase) {
    if (!g_ready || !Enter(phase)) return state.SkipWithError("could not reach the phase");
    // The picture is compared at the game's own size only.
    int width = 0, height = 0;
    SurfaceSize(&width, &height);
    const bool ownSize = width == g_app.screenWidth && height == g_app.screenHeight;
    const long differ = ownSize ? CompareImages(phase) : -1;
    GameFrame(phase, 0);
    const bool noise = phase == kStatic || phase == kBurst;
    if (!fewest::Capture(width, height, noise, 145, 147))
        return state.SkipWithError("could not take the picture");
    std::vector<double> empty, game, list, least, thread, process;
    int i = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        EmptyFrame();
        Clock::time_point t1 = Clock::now();
        const double thread0 = CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        GameFrame(phase, i++);
        const double process1 = CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double thread1 = CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        Clock::time_point t2 = Clock::now();
        const same_list::DrawList drawList = same_list::Capture();
        same_list::Begin(drawList);
        same_list::Frame(drawList);
        glFinish();
        Clock::time_point t3 = Clock::now();
        same_list::Frame(drawList);
        glFinish();
        Clock::time_point t4 = Clock::now();
        same_list::End();
        Clock::time_point t5 = Clock::now();
        fewest::Frame();
        glFinish();
        Clock::time_point t6 = Clock::now();
        empty.push_back(Microseconds(t0, t1));
        game.push_back(Microseconds(t1, t2));
        list.push_back(Microseconds(t3, t4));
        least.push_back(Microseconds(t5, t6));
        thread.push_back(thread1 - thread0);
        process.push_back(process1 - process0);
        state.SetIterationTime(Microseconds(t1, t2) * 1e-6);
    }
    fewest::Release();
    const double e = Median(empty), g = Median(game), l = Median(list), f = Median(least);
    state.counters["empty_us"] = e;
    state.counters["game_us"] = g;
    state.counters["list_us"] = l;
    state.counters["fewest_us"] = f;
    state.counters["thread_cpu_us"] = Median(thread);
    state.counters["process_cpu_us"] = Median(process);
    state.counters["x_list"] = g / l;
    state.counters["x_fewest"] = g / f;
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

// The bare read of each file: one fread of the whole file into a buffer
// that is kept from file to file.
bool ReadFiles(const char* const* files, int count, std::vector<uint8_t>* bytes) {
    for (int i = 0; i < count; ++i) {
        FILE* file = std::fopen(files[i], "rb");
        if (!file) return false;
        std::fseek(file, 0, SEEK_END);
        bytes->resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
        std::fclose(file);
        if (got != bytes->size() || got < 18) return false;
    }
    return true;
}

// The files' pixels as this driver uploads them fastest (4 bytes a texel,
// RGBA, into the texture format the game gives them), made before the timing.
struct Upload {
    int width = 0, height = 0;
    GLenum internal = GL_RGB;
    std::vector<uint8_t> rgba;
};

bool PrepareUploads(const char* const* files, int count, std::vector<Upload>* uploads) {
    uploads->clear();
    for (int i = 0; i < count; ++i) {
        FILE* file = std::fopen(files[i], "rb");
        if (!file) return false;
        uint8_t header[18];
        const bool got = std::fread(header, 1, sizeof header, file) == sizeof header;
        std::fclose(file);
        if (!got) return false;
        Upload upload;
        upload.width = header[12] | header[13] << 8;
        upload.height = header[14] | header[15] << 8;
        upload.internal = header[16] == 32 ? GL_RGBA : GL_RGB;
        upload.rgba.assign(size_t(upload.width) * size_t(upload.height) * 4, 0x80);
        uploads->push_back(std::move(upload));
    }
    return true;
}

void UploadAll(const std::vector<Upload>& uploads, GLuint* names) {
    glGenTextures(GLsizei(uploads.size()), names);
    for (size_t i = 0; i < uploads.size(); ++i) {
        const Upload& u = uploads[i];
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(u.internal), u.width, u.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, u.rgba.data());
    }
    glFinish();
}

// In every iteration: the game's hitch frame, the steady frame after it, the
// bare read of the same files and the fastest upload of their pixels, each
// timed on its own. The goal compares the hitch frame with the sum of the
// last three.
template <int N>
void Hitch(benchmark::State& state, Phase before, void (*prepare)(),
           const char* const (&files)[N]) {
    if (!g_ready || !Enter(before)) return state.SkipWithError("could not reach the phase");
    std::vector<Upload> uploads;
    if (!PrepareUploads(files, N, &uploads)) return state.SkipWithError("a file did not read");
    std::vector<uint8_t> bytes;
    std::vector<double> hitch, steady, read, upload;
    for (auto _ : state) {
        prepare();
        Clock::time_point t0 = Clock::now();
        IdleTurn();
        glFinish();
        Clock::time_point t1 = Clock::now();
        IdleTurn();
        glFinish();
        Clock::time_point t2 = Clock::now();
        if (!ReadFiles(files, N, &bytes)) return state.SkipWithError("a file did not read");
        const Clock::time_point t3 = Clock::now();
        // Timed on its second round, into the memory the driver just freed,
        // as the game's loads reuse what the textures they replace held.
        GLuint names[N];
        UploadAll(uploads, names);
        glDeleteTextures(N, names);
        const Clock::time_point u0 = Clock::now();
        UploadAll(uploads, names);
        const Clock::time_point u1 = Clock::now();
        glDeleteTextures(N, names);
        hitch.push_back(Microseconds(t0, t1));
        steady.push_back(Microseconds(t1, t2));
        read.push_back(Microseconds(t2, t3));
        upload.push_back(Microseconds(u0, u1));
        state.SetIterationTime(Microseconds(t0, t1) * 1e-6);
    }
    const double h = Median(hitch), s = Median(steady), r = Median(read), u = Median(upload);
    state.counters["hitch_us"] = h;
    state.counters["steady_us"] = s;
    state.counters["read_us"] = r;
    state.counters["upload_us"] = u;
    state.counters["x_floor"] = h / (r + u + s);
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
        std::printf("\n%-15s %7s %7s %7s %7s %8s %8s %7s %8s %6s\n", "phase", "empty", "game",
                    "list", "fewest", "x list", "x fewest", "thread", "process", "pixels");
        std::printf("%-15s %7s %7s %7s %7s %8s %8s %7s %8s %6s\n", "", "us", "us", "us", "us", "",
                    "", "cpu us", "cpu us", "");
        for (const char* phase : kPhaseNames) {
            const auto it = counters_.find(phase);
            if (it == counters_.end()) continue;
            const auto& c = it->second.first;
            std::printf("%-15s %7.0f %7.0f %7.0f %7.0f %8.3f %8.3f %7.0f %8.0f %6.0f\n", phase,
                        Get(c, "empty_us"), Get(c, "game_us"), Get(c, "list_us"),
                        Get(c, "fewest_us"), Get(c, "x_list"), Get(c, "x_fewest"),
                        Get(c, "thread_cpu_us"), Get(c, "process_cpu_us"), Get(c, "pixels_differ"));
        }
        std::printf("\n%-12s %9s %9s %9s %9s %9s %6s\n", "hitch", "hitch us", "read us",
                    "upload us", "steady us", "x floor", "goal");
        for (const char* hitch : {"MenuHitch", "LevelHitch"}) {
            const auto it = counters_.find(hitch);
            if (it == counters_.end()) continue;
            const auto& c = it->second.first;
            std::printf("%-12s %9.0f %9.0f %9.0f %9.0f %9.3f %6s\n", hitch, Get(c, "hitch_us"),
                        Get(c, "read_us"), Get(c, "upload_us"), Get(c, "steady_us"),
                        Get(c, "x_floor"), Get(c, "x_floor") <= 1.3 ? "met" : "MISSED");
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

// --size=WxH: after start-up the window is resized to W x H (the surface
// with it), so every phase is timed at that size.
bool TakeSize(int* argc, char** argv, int* width, int* height) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp(argv[i], "--size=", 7) == 0) {
            if (std::sscanf(argv[i] + 7, "%dx%d", width, height) != 2) return false;
            for (int k = i; k + 1 < *argc; ++k) argv[k] = argv[k + 1];
            --*argc;
            return true;
        }
    return true;
}

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int width = 800, height = 600;
    if (!TakeSize(&argc, argv, &width, &height)) {
        std::fprintf(stderr, "bench_frames: --size=WIDTHxHEIGHT\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_ready = bench::StartGame("tarvel-bench-frames", 700, 100);
    if (g_ready && (width != 800 || height != 600)) {
        // The game keeps its 800 x 600 layout (its settings) and draws it
        // scaled over the new viewport, as it does in a resized window.
        script::Resize(width, height);
        int code = 0;
        PumpMessages(&code);
        int w = 0, h = 0;
        SurfaceSize(&w, &h);
        g_ready = w == width && h == height;
        if (!g_ready) std::fprintf(stderr, "bench_frames: the window did not take the size\n");
    }
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::EndGame();
    return g_ready ? 0 : 1;
}
