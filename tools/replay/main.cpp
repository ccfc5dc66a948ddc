// tarvel-replay: runs the game headless from a script and writes the
// screenshots it asks for.
//
//   tarvel-replay [--game DIR] [--shots DIR] [--shot FILE] [--scale N] [--audio FILE.wav]
//                 [--long] [--strict] SCRIPT
//   tarvel-replay [--game DIR] --soak SEED FRAMES
//
// DIR is the game folder (options.txt and Data/; default: the current
// directory). A script's `shot NAME` writes NAME (a plain file name) in the
// output folder and nowhere else: --shots DIR, else the folder of --shot
// FILE, else the directory the runner was started in. --shot FILE writes the
// last frame the script leaves (a recording's last pass); --scale N writes
// every shot N times as large, each pixel an N x N block. --long lifts the
// bound on how long a script may run (a day of game time, ten million
// passes: Script.h). Prints one line per screenshot written, and exits with
// the game's exit code (2 on a bad or unreadable script or a failed
// screenshot, 1 when the game doesn't start); every exit but 0 leaves one line
// on stderr saying why.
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
// --audio FILE.wav writes the script's soundtrack: the game's sound stream
// (48000 Hz, stereo, 16-bit PCM) as the scripted backend mixes it, exactly
// the samples of the script's time from its start to its end (silence where
// the game plays nothing). The file is made before the run starts.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end either kind of run after the pass
// under way, with 128 + the signal's number (130, 143, 129, 131) and a line
// saying how far it got.
#include "Replay.h"
#include "Soak.h"

#include "graphics/TextureManager.h"
#include "platform/platform.h"
#include "platform/script/script.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

const char* const kUsage =
    "usage: tarvel-replay [--game DIR] [--shots DIR] [--shot FILE] [--scale N] "
    "[--audio FILE.wav] [--long] [--strict] SCRIPT\n"
    "       tarvel-replay [--game DIR] --soak SEED FRAMES\n"
    "       tarvel-replay --help\n";

// The game's failure lines not yet written, on stderr as the game writes
// them: called after every pass, so that each line comes out when it happens.
void ReportFailures() {
    static size_t written = 0;
    const std::vector<std::string>& lines = plat::script::FailureReports();
    for (; written < lines.size(); ++written)
        std::fprintf(stderr, "tarvel: %s\n", lines[written].c_str());
}

// The millisecond counter when the game starts (Run's own default).
constexpr uint32_t kStartMs = 1000;

// --strict: a picture that failed to load fails the run.
bool PicturesFailed() {
    return !TextureManager::Instance()->reportedFailures.empty();
}

int ExitForSignal(int signal, int passes, const char* what) {
    std::fprintf(stderr, "tarvel-replay: %s interrupted by %s after %d passes\n", what,
                 signal == SIGINT    ? "SIGINT"
                 : signal == SIGTERM ? "SIGTERM"
                 : signal == SIGHUP  ? "SIGHUP"
                 : signal == SIGQUIT ? "SIGQUIT"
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

// The script as a regular file, or null with the reason on stderr: a folder,
// a FIFO or a device is refused without waiting on it.
std::FILE* OpenScript(const std::string& path) {
    std::FILE* file = plat::OpenReadFile(path.c_str());
    if (file) return file;
    struct stat info;
    const int error = errno;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        std::fprintf(stderr, "tarvel-replay: can't read %s: not a regular file (%s)\n",
                     path.c_str(),
                     S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISFIFO(info.st_mode) ? "a FIFO"
                                              : "a device or socket");
    else
        std::fprintf(stderr, "tarvel-replay: can't read %s: %s\n", path.c_str(),
                     std::strerror(error ? error : ENOENT));
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    replay::WatchSignals();
    std::string gameDir = ".", scriptPath, audioPath;
    replay::Output output;
    bool shotsGiven = false, unbounded = false, strict = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kUsage);
            std::printf("\nPlays the game headless from a replay script (or a recording made\n"
                        "with tarvel --record FILE) in the game folder DIR (default: here),\n"
                        "and prints the path of every screenshot written. A script's shots\n"
                        "go into --shots DIR, else the folder of --shot FILE, else here.\n"
                        "--scale N writes each shot N times as large, as tarvel --scale N\n"
                        "shows it. --audio FILE.wav writes the script's soundtrack (48000 Hz\n"
                        "stereo). --long plays a script past a day of game time. --soak plays a\n"
                        "seeded random player for FRAMES frames and prints its report.\n"
                        "Each picture that fails to load gives one line on stderr; with\n"
                        "--strict such a failure makes the exit code 1.\n");
            return 0;
        }
        if (arg == "--game" && i + 1 < argc)
            gameDir = argv[++i];
        else if (arg == "--shot" && i + 1 < argc)
            output.lastShot = argv[++i];
        else if (arg == "--shots" && i + 1 < argc) {
            output.folder = argv[++i];
            shotsGiven = true;
        } else if (arg == "--scale" && i + 1 < argc) {
            plat::Presentation scale;
            if (!plat::ParseScale(argv[++i], &scale) || scale.mode != plat::ScaleMode::Fixed) {
                std::fprintf(stderr, "tarvel-replay: --scale takes 1 to 8, not '%s'\n", argv[i]);
                return 2;
            }
            output.scale = scale.factor;
        } else if (arg == "--audio" && i + 1 < argc) {
            audioPath = argv[++i];
        } else if (arg == "--long")
            unbounded = true;
        else if (arg == "--strict")
            strict = true;
        else if (arg == "--soak" && i + 2 < argc && scriptPath.empty()) {
            const int code = Soak(gameDir, argv[i + 1], argv[i + 2]);
            if (code >= 0) return code;
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        } else if (scriptPath.empty() && (arg.empty() || arg[0] != '-'))
            scriptPath = arg;
        else {
            std::fprintf(stderr, "tarvel-replay: unexpected argument '%s'\n%s", arg.c_str(),
                         kUsage);
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr, "tarvel-replay: no script named\n%s", kUsage);
        return 2;
    }
    const std::filesystem::path lastShot(output.lastShot);
    if (!output.lastShot.empty() && !replay::PlainFileName(lastShot.filename().string())) {
        std::fprintf(stderr, "tarvel-replay: --shot %s names no file\n", output.lastShot.c_str());
        return 2;
    }
    if (!shotsGiven && lastShot.has_parent_path()) output.folder = lastShot.parent_path().string();
    std::FILE* file = OpenScript(scriptPath);
    if (!file) return 2;
    // Gone through once before the game starts: a bad line anywhere is
    // refused before anything runs or is written.
    replay::FileSource script(file, unbounded);
    replay::Command command;
    std::string error;
    while (script.Next(&command, &error)) {
    }
    if (!error.empty()) {
        std::fprintf(stderr, "tarvel-replay: %s: %s\n", scriptPath.c_str(), error.c_str());
        std::fclose(file);
        return 2;
    }
    if (script.SkippedMark())
        std::fprintf(stderr, "tarvel-replay: %s: skipped a UTF-8 byte-order mark at the start\n",
                     scriptPath.c_str());
    if (script.CutLine())
        std::fprintf(stderr,
                     "tarvel-replay: %s: line %d is cut short (the recording ends mid-line); "
                     "playing the lines before it\n",
                     scriptPath.c_str(), script.CutLine());
    // The output folders are taken from where the runner was started.
    std::error_code failed;
    for (std::string* path : {&output.folder, &output.lastShot}) {
        if (path->empty()) continue;
        const std::filesystem::path absolute = std::filesystem::absolute(*path, failed);
        if (!failed) *path = absolute.string();
    }
    if (shotsGiven && !std::filesystem::is_directory(output.folder, failed)) {
        std::fprintf(stderr, "tarvel-replay: --shots %s is no folder\n", output.folder.c_str());
        std::fclose(file);
        return 2;
    }
    // The soundtrack's file, made where the runner was started.
    std::FILE* audio = nullptr;
    if (!audioPath.empty() && !(audio = std::fopen(audioPath.c_str(), "wb"))) {
        std::fprintf(stderr, "tarvel-replay: --audio %s: can't make it: %s\n", audioPath.c_str(),
                     std::strerror(errno));
        std::fclose(file);
        return 2;
    }
    std::filesystem::current_path(gameDir, failed);
    if (failed) {
        std::fprintf(stderr, "tarvel-replay: can't enter %s: %s\n", gameDir.c_str(),
                     failed.message().c_str());
        std::fclose(file);
        return 2;
    }
    output.sound = audio != nullptr;
    const replay::Result result = replay::Run(script, output, kStartMs, ReportFailures);
    if (audio) {
        const bool written = replay::WriteWav(audio, plat::kAudioRate, plat::kAudioChannels,
                                              plat::script::AudioCapture());
        if (std::fclose(audio) != 0 || !written) {
            std::fprintf(stderr, "tarvel-replay: --audio %s: can't write it: %s\n",
                         audioPath.c_str(), std::strerror(errno));
            std::fclose(file);
            return 2;
        }
    }
    ReportFailures(); // start-up's and the last pass's
    std::fclose(file);
    for (const std::string& shot : result.screenshots) std::printf("%s\n", shot.c_str());
    std::fflush(stdout);
    if (result.interrupted) return ExitForSignal(result.interrupted, result.frames, "replay");
    if (!result.error.empty()) {
        std::fprintf(stderr, "tarvel-replay: %s: %s\n", scriptPath.c_str(), result.error.c_str());
        return result.exitCode == 1 ? 1 : 2;
    }
    if (result.exitCode != 0)
        std::fprintf(stderr, "tarvel-replay: the game ended with %d\n", result.exitCode);
    if (strict && result.exitCode == 0 && PicturesFailed()) {
        const size_t failed = TextureManager::Instance()->reportedFailures.size();
        std::fprintf(stderr, "tarvel-replay: --strict: %zu picture%s failed to load\n", failed,
                     failed == 1 ? "" : "s");
        return 1;
    }
    return result.exitCode;
}
