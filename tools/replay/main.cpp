// tarvel-replay: runs the game headless from a script and writes the
// screenshots it asks for.
//
//   tarvel-replay [--game DIR] [--shot FILE] [--strict] SCRIPT
//   tarvel-replay [--game DIR] --soak SEED FRAMES
//
// DIR is the game folder (options.txt and Data/; default: the current
// directory); screenshot paths in the script are relative to the directory
// the runner was started in. --shot FILE writes the last frame the script
// leaves (a recording's last pass) as if the script ended with `shot FILE`. Prints one line per
// screenshot written, and exits with the game's exit code (2 on a bad script or a failed
// screenshot).
//
// Every line the game leaves for a failure it can't show (each picture that
// failed to load, once per file) goes to stderr as "tarvel: LINE", as the
// game itself writes it. --strict makes a run in which any picture failed to
// load end with 1 (after everything else went through), for developers'
// checks of their own art.
//
// --soak plays FRAMES frames of a random player seeded with SEED instead of a
// script (tools/replay/Soak.h), prints its report, and exits with 0 when every
// check held, 1 when one failed.
//
// SIGINT and SIGTERM end either kind of run after the pass under way, with
// 128 + the signal's number (130, 143) and a line saying how far it got.
#include "Replay.h"
#include "Soak.h"

#include "graphics/TextureManager.h"
#include "platform/script.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kUsage = "usage: tarvel-replay [--game DIR] [--shot FILE] [--strict] SCRIPT\n"
                           "       tarvel-replay [--game DIR] --soak SEED FRAMES\n"
                           "       tarvel-replay --help\n";

// The game's failure lines the run left, on stderr as the game writes them.
void ReportFailures() {
    for (const std::string& line : plat::script::FailureReports())
        std::fprintf(stderr, "tarvel: %s\n", line.c_str());
}

// --strict: a picture that failed to load fails the run.
bool PicturesFailed() {
    return !TextureManager::Instance()->reportedFailures.empty();
}

int ExitForSignal(int signal, int passes, const char* what) {
    std::fprintf(stderr, "tarvel-replay: %s interrupted by %s after %d passes\n", what,
                 signal == SIGINT    ? "SIGINT"
                 : signal == SIGTERM ? "SIGTERM"
                                     : "a signal",
                 passes);
    return 128 + signal;
}

int Soak(const std::string& gameDir, const char* seed, const char* frames) {
    char* end = nullptr;
    soak::Options options;
    options.seed = uint32_t(std::strtoul(seed, &end, 10));
    if (*end != 0) return -1;
    options.frames = int(std::strtol(frames, &end, 10));
    if (*end != 0 || options.frames <= 0) return -1;
    std::error_code failed;
    std::filesystem::current_path(gameDir, failed);
    if (failed) {
        std::fprintf(stderr, "tarvel-replay: can't enter %s\n", gameDir.c_str());
        return 2;
    }
    const soak::Report report = soak::Run(options);
    std::printf("%s", soak::Describe(options, report).c_str());
    std::fflush(stdout);
    if (report.interrupted) return ExitForSignal(report.interrupted, report.frames, "soak");
    return report.Passed() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    replay::WatchSignals();
    std::string gameDir = ".", scriptPath, lastShot;
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            std::printf("\nPlays the game headless from a replay script (or a recording made\n"
                        "with tarvel --record FILE) in the game folder DIR (default: here),\n"
                        "and prints the path of every screenshot written. --soak plays a\n"
                        "seeded random player for FRAMES frames and prints its report.\n"
                        "Each picture that fails to load gives one line on stderr; with\n"
                        "--strict such a failure makes the exit code 1.\n");
            return 0;
        }
        if (arg == "--game" && i + 1 < argc)
            gameDir = argv[++i];
        else if (arg == "--shot" && i + 1 < argc)
            lastShot = argv[++i];
        else if (arg == "--strict")
            strict = true;
        else if (arg == "--soak" && i + 2 < argc && scriptPath.empty()) {
            const int code = Soak(gameDir, argv[i + 1], argv[i + 2]);
            if (code >= 0) return code;
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        } else if (scriptPath.empty())
            scriptPath = arg;
        else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    std::ifstream file(scriptPath);
    if (!file) {
        std::fprintf(stderr, "tarvel-replay: can't read %s\n", scriptPath.c_str());
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<replay::Command> commands;
    std::string error;
    if (!replay::Parse(text.str(), &commands, &error)) {
        std::fprintf(stderr, "tarvel-replay: %s: %s\n", scriptPath.c_str(), error.c_str());
        return 2;
    }
    if (!lastShot.empty()) commands.push_back({"shot", {lastShot}, 0});
    // Screenshots land where the runner was started; the game runs in its folder.
    const std::filesystem::path here = std::filesystem::current_path();
    for (replay::Command& c : commands)
        if (c.name == "shot") c.args[0] = (here / c.args[0]).string();
    std::error_code failed;
    std::filesystem::current_path(gameDir, failed);
    if (failed) {
        std::fprintf(stderr, "tarvel-replay: can't enter %s\n", gameDir.c_str());
        return 2;
    }
    const replay::Result result = replay::Run(commands);
    ReportFailures();
    for (const std::string& shot : result.screenshots) std::printf("%s\n", shot.c_str());
    std::fflush(stdout);
    if (result.interrupted) return ExitForSignal(result.interrupted, result.frames, "replay");
    if (!result.error.empty()) {
        std::fprintf(stderr, "tarvel-replay: %s\n", result.error.c_str());
        return 2;
    }
    if (strict && PicturesFailed() && result.exitCode == 0) return 1;
    return result.exitCode;
}
