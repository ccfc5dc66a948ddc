// Reading a 1024 x 1024 24-bit and a 512 x 1024 32-bit TGA file four ways:
// through ReadTga; through stb_image; as one read of the whole file into one
// buffer followed by the plainest red/blue swap loop; and as that one read
// alone, the floor no reader can go below. The files are written to a scratch
// folder first and stay in the page cache, so the figures are of the code,
// not of the disk. Each is timed warm (the heap hands the freed buffer of the
// previous read back) and cold (the heap is trimmed between reads, so every
// read writes into fresh pages: the page faults are in the figure, as they
// are for the first load of a size in the game).
//
// Then the 24-bit picture's upload into a GL_RGB texture on this driver
// (Mesa, a context of the scripted platform): its pixels as 3-byte RGB, as
// 3-byte BGR, and as 4-byte RGBA; and the whole load both ways LoadTexture
// can take - the plain one (in-place swap, 3-byte upload) and the widened one
// (the reader's swap pass writes 4-byte pixels, uploaded as RGBA).
// After the runs the ratios are printed.
//
//   build/bench/bench_image_readers [--benchmark_repetitions=5 ...]
#include "graphics/TextureManager.h"
#include "platform/script/script.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#ifdef TARVEL_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>
#endif

#include <GL/gl.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Sample {
    const char* label;
    int width, height, bytesPerPixel;
    std::string path;
};

std::filesystem::path g_folder;
Sample g_samples[] = {{"24-bit 1024x1024", 1024, 1024, 3, {}},
                      {"32-bit 512x1024", 512, 1024, 4, {}}};

void WriteSamples() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    for (Sample& sample : g_samples) {
        const size_t size =
            size_t(sample.width) * size_t(sample.height) * size_t(sample.bytesPerPixel);
        std::vector<uint8_t> bytes(18 + size);
        bytes[2] = 2;
        bytes[12] = uint8_t(sample.width);
        bytes[13] = uint8_t(sample.width >> 8);
        bytes[14] = uint8_t(sample.height);
        bytes[15] = uint8_t(sample.height >> 8);
        bytes[16] = uint8_t(sample.bytesPerPixel * 8);
        bytes[17] = sample.bytesPerPixel == 4 ? 8 : 0;
        uint32_t state = 12345;
        for (size_t i = 18; i < bytes.size(); ++i) {
            state = state * 1103515245u + 12345u;
            bytes[i] = uint8_t(state >> 16);
        }
        sample.path = (g_folder / (std::to_string(sample.bytesPerPixel * 8) + ".tga")).string();
        FILE* file = std::fopen(sample.path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
    }
}

void SetBytes(benchmark::State& state, const Sample& sample) {
    state.SetBytesProcessed(int64_t(state.iterations()) * sample.width * sample.height *
                            sample.bytesPerPixel);
    state.SetLabel(sample.label);
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Between two timed reads of a cold run: the heap gives its free top back to
// the system, so the next buffer is fresh pages.
void Trim(benchmark::State& state, bool cold) {
    if (!cold) return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

void PageFaults(benchmark::State& state, long before) {
    state.counters["faults"] =
        benchmark::Counter(double(MinorFaults() - before), benchmark::Counter::kAvgIterations);
}

void ReadTga(benchmark::State& state, bool cold) {
    const Sample& sample = g_samples[state.range(0)];
    TextureManager* manager = TextureManager::Instance();
    const long faults = MinorFaults();
    for (auto _ : state) {
        int width = 0, height = 0, bytesPerPixel = 0;
        uint8_t* pixels = manager->ReadTga(sample.path.c_str(), &width, &height, &bytesPerPixel);
        if (!pixels) {
            state.SkipWithError(manager->statusText);
            break;
        }
        benchmark::DoNotOptimize(pixels);
        delete[] pixels;
        Trim(state, cold);
    }
    PageFaults(state, faults);
    SetBytes(state, sample);
}

#ifdef TARVEL_HAVE_STB
void StbImage(benchmark::State& state, bool cold) {
    const Sample& sample = g_samples[state.range(0)];
    const long faults = MinorFaults();
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(sample.path.c_str(), &width, &height, &channels, 0);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        Trim(state, cold);
    }
    PageFaults(state, faults);
    SetBytes(state, sample);
}
#endif

// The whole file in one read, then (unless `swap` is false) the plainest
// swap loop.
void PlainRead(benchmark::State& state, bool swap, bool cold) {
    const Sample& sample = g_samples[state.range(0)];
    const size_t stride = size_t(sample.bytesPerPixel);
    const long faults = MinorFaults();
    for (auto _ : state) {
        FILE* file = std::fopen(sample.path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const size_t size = size_t(std::ftell(file));
        std::fseek(file, 0, SEEK_SET);
        uint8_t* bytes = new uint8_t[size];
        if (std::fread(bytes, 1, size, file) != size) std::abort();
        std::fclose(file);
        if (swap)
            for (size_t k = 18; k + 2 < size; k += stride) std::swap(bytes[k], bytes[k + 2]);
        benchmark::DoNotOptimize(bytes);
        delete[] bytes;
        Trim(state, cold);
    }
    PageFaults(state, faults);
    SetBytes(state, sample);
}

// ---- the 24-bit picture's upload on this driver ---------------------------------

bool g_context = false;

// The sample's pixels once, as they are uploaded below: RGB, BGR, RGBA.
std::vector<uint8_t> g_rgb, g_bgr, g_rgba;

void MakeUploadPixels() {
    const Sample& sample = g_samples[0];
    const size_t count = size_t(sample.width) * size_t(sample.height);
    g_bgr = std::vector<uint8_t>(count * 3);
    uint32_t state = 777;
    for (auto& byte : g_bgr) byte = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    g_rgb = g_bgr;
    for (size_t i = 0; i < count; ++i) std::swap(g_rgb[3 * i], g_rgb[3 * i + 2]);
    g_rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(&g_rgba[4 * i], &g_rgb[3 * i], 3);
        g_rgba[4 * i + 3] = 255;
    }
}

// One texture made, filled and deleted, as a load does it.
void UploadInto(GLenum format, const uint8_t* pixels, int width, int height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glFinish();
    glDeleteTextures(1, &name);
}

void Upload(benchmark::State& state, GLenum format) {
    if (!g_context) return state.SkipWithError("no GL context");
    const Sample& sample = g_samples[0];
    const uint8_t* pixels = format == GL_RGBA  ? g_rgba.data()
                            : format == GL_BGR ? g_bgr.data()
                                               : g_rgb.data();
    for (auto _ : state) UploadInto(format, pixels, sample.width, sample.height);
    SetBytes(state, sample);
}

// The whole load of the 24-bit file, reader and upload, either way.
void Load(benchmark::State& state, bool widen) {
    if (!g_context) return state.SkipWithError("no GL context");
    const Sample& sample = g_samples[0];
    TextureManager* manager = TextureManager::Instance();
    for (auto _ : state) {
        int width = 0, height = 0, bytesPerPixel = 0, pixelBytes = 0;
        uint8_t* pixels = manager->ReadTga(sample.path.c_str(), &width, &height, &bytesPerPixel,
                                           widen, &pixelBytes);
        if (!pixels) return state.SkipWithError(manager->statusText);
        UploadInto(pixelBytes == 4 ? GL_RGBA : GL_RGB, pixels, width, height);
        delete[] pixels;
    }
    SetBytes(state, sample);
}

void Register() {
    for (const bool cold : {false, true}) {
        const std::string when = cold ? "/Cold" : "/Warm";
        benchmark::RegisterBenchmark(("ReadTga" + when).c_str(),
                                     [cold](benchmark::State& s) { ReadTga(s, cold); })
            ->DenseRange(0, 1)
            ->Unit(benchmark::kMicrosecond);
#ifdef TARVEL_HAVE_STB
        benchmark::RegisterBenchmark(("StbImage" + when).c_str(),
                                     [cold](benchmark::State& s) { StbImage(s, cold); })
            ->DenseRange(0, 1)
            ->Unit(benchmark::kMicrosecond);
#endif
        benchmark::RegisterBenchmark(("PlainRead/AndSwap" + when).c_str(),
                                     [cold](benchmark::State& s) { PlainRead(s, true, cold); })
            ->DenseRange(0, 1)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("PlainRead/Only" + when).c_str(),
                                     [cold](benchmark::State& s) { PlainRead(s, false, cold); })
            ->DenseRange(0, 1)
            ->Unit(benchmark::kMicrosecond);
    }
    const std::pair<const char*, GLenum> uploads[] = {
        {"Upload/Rgb", GL_RGB}, {"Upload/Bgr", GL_BGR}, {"Upload/Rgba", GL_RGBA}};
    for (const auto& upload : uploads) {
        const GLenum format = upload.second;
        benchmark::RegisterBenchmark(upload.first,
                                     [format](benchmark::State& s) { Upload(s, format); })
            ->Arg(0)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Load/Plain", [](benchmark::State& s) { Load(s, false); })
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Load/Widened", [](benchmark::State& s) { Load(s, true); })
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond);
}

// The console report, and afterwards the ratios of each reader's time to the
// others', per sample (mean times when repetitions are asked for).
class RatioReporter : public SummaryReporter {
public:
    RatioReporter() : SummaryReporter("mean") {}
    void Keep(const Run& run, bool aggregate) override {
        const std::string name = run.run_name.function_name;
        const int sample = std::atoi(run.run_name.args.c_str());
        auto& slot = times_[{name, sample}];
        if (aggregate || !slot.second) slot = {run.GetAdjustedRealTime(), aggregate};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [](double t, double of) { return of > 0 ? t / of : 0.0; };
        for (const char* when : {"/Warm", "/Cold"}) {
            std::printf("\n%-18s %-15s %12s %12s %12s\n", "sample", "reader", "x read only",
                        "x read+swap", "x stb_image");
            const std::string w = when;
            for (int sample = 0; sample < 2; ++sample)
                for (const char* reader : {"ReadTga", "StbImage"}) {
                    const double t = Time(reader + w, sample);
                    if (t <= 0) continue;
                    std::printf("%-18s %-15s %12.2f %12.2f %12.2f\n", g_samples[sample].label,
                                (reader + w).c_str(), ratio(t, Time("PlainRead/Only" + w, sample)),
                                ratio(t, Time("PlainRead/AndSwap" + w, sample)),
                                ratio(t, Time("StbImage" + w, sample)));
                }
        }
        const double rgb = Time("Upload/Rgb", 0), bgr = Time("Upload/Bgr", 0),
                     rgba = Time("Upload/Rgba", 0), plain = Time("Load/Plain", 0),
                     widened = Time("Load/Widened", 0);
        if (rgb > 0 && rgba > 0) {
            std::printf("\nupload of 1024x1024 into GL_RGB:  RGB %.0f us, BGR %.0f us, RGBA %.0f us"
                        "  (RGBA / RGB %.2f, BGR / RGB %.2f)\n",
                        rgb, bgr, rgba, ratio(rgba, rgb), ratio(bgr, rgb));
            std::printf("whole load (read + upload):      plain %.0f us, widened %.0f us"
                        "  (widened / plain %.2f)\n",
                        plain, widened, ratio(widened, plain));
        }
    }

private:
    double Time(const std::string& name, int sample) const {
        const auto it = times_.find({name, sample});
        return it == times_.end() ? 0.0 : it->second.first;
    }
    std::map<std::pair<std::string, int>, std::pair<double, bool>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    WriteSamples();
    MakeUploadPixels();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::script::Reset();
    g_context = plat::script::OpenTestContext(64, 64);
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    plat::script::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
