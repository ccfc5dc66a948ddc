// Reading a 1024 x 1024 24-bit and a 512 x 1024 32-bit TGA file four ways:
// through ReadTga; through stb_image; as one read of the whole file into one
// buffer followed by the plainest red/blue swap loop; and as that one read
// alone, the floor no reader can go below. The files are written to a scratch
// folder first and stay in the page cache, so the figures are of the code,
// not of the disk. After the runs the ratios of ReadTga and stb_image to the
// other three are printed.
//
//   build/bench/bench_image_readers [--benchmark_repetitions=5 ...]
#include "graphics/TextureManager.h"

#include "summary_reporter.h"

#include <benchmark/benchmark.h>

#ifdef TARVEL_HAVE_STB
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#include <stb/stb_image.h>
#endif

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

void ReadTga(benchmark::State& state) {
    const Sample& sample = g_samples[state.range(0)];
    TextureManager* manager = TextureManager::Instance();
    for (auto _ : state) {
        int width = 0, height = 0, bytesPerPixel = 0;
        uint8_t* pixels = manager->ReadTga(sample.path.c_str(), &width, &height, &bytesPerPixel);
        if (!pixels) {
            state.SkipWithError(manager->statusText);
            break;
        }
        benchmark::DoNotOptimize(pixels);
        delete[] pixels;
    }
    SetBytes(state, sample);
}

#ifdef TARVEL_HAVE_STB
void StbImage(benchmark::State& state) {
    const Sample& sample = g_samples[state.range(0)];
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(sample.path.c_str(), &width, &height, &channels, 0);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    SetBytes(state, sample);
}
#endif

// The whole file in one read, then (unless `swap` is false) the plainest
// swap loop.
void PlainRead(benchmark::State& state, bool swap) {
    const Sample& sample = g_samples[state.range(0)];
    const size_t stride = size_t(sample.bytesPerPixel);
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
    }
    SetBytes(state, sample);
}

BENCHMARK(ReadTga)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
#ifdef TARVEL_HAVE_STB
BENCHMARK(StbImage)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK_CAPTURE(PlainRead, AndSwap, true)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainRead, Only, false)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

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
        std::printf("\n%-18s %-10s %12s %12s %12s\n", "sample", "reader", "x read only",
                    "x read+swap", "x stb_image");
        auto ratio = [](double t, double of) { return of > 0 ? t / of : 0.0; };
        for (int sample = 0; sample < 2; ++sample)
            for (const char* reader : {"ReadTga", "StbImage"}) {
                const double t = Time(reader, sample);
                if (t <= 0) continue;
                std::printf("%-18s %-10s %12.2f %12.2f %12.2f\n", g_samples[sample].label, reader,
                            ratio(t, Time("PlainRead/Only", sample)),
                            ratio(t, Time("PlainRead/AndSwap", sample)),
                            ratio(t, Time("StbImage", sample)));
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
