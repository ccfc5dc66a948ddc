/*
 * Plays a recorded list of commands against the game through the scripted platform layer and
 * writes PNG screenshots and WAV data. The main Run reads its Source twice: a first scan collects
 * the display modes and options that must be in place before StartUp, then after a Rewind the
 * commands run one by one. They change the scripted clock, mouse, keys and window, and the game
 * sees those changes when a pass pumps its messages. Signals only set a flag, which is looked at
 * between passes. Screenshot folders are opened before the working folder changes, and the first
 * error ends the commands but still lets the game close.
 */
#include "Replay.h"

#include "app/Application.h"
#include "audio/SoundManager.h"
#include "platform/script/script.h"

#include <GL/gl.h>
#include <png.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace replay {
namespace {

// A handler may portably write only a lock-free atomic or this type. Signal numbers are positive,
// so 0 means that none has come.
volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    g_signal = signal;
}

// A message box text as a script line holds it: line breaks and '#' (a
// comment) as blanks, runs of blanks as one.
std::string BoxText(const std::string& text) {
    // Both sides of a comparison go through here, so a box with "Disk full\n\nRetry #2 " equals a
    // script line reading "Disk full Retry 2".
    std::string out;
    for (char c : text) {
        // The cast matters: isspace is undefined for negative values, which bytes above 127 are
        // where char is signed.
        if (c == '#' || std::isspace(static_cast<unsigned char>(c))) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Puts one blank between words and none before the first, so {"640", "480"} gives "640 480" and an
// empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace

void WatchSignals() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND; // the second signal takes its default course
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) and SIGQUIT end a run like SIGTERM.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

// The number of the signal that came, or 0 while there is none.
int Interrupted() {
    return g_signal;
}

// Takes over `file` and closes it on every path, so the caller must not touch it afterwards.
// `rgba` holds four bytes a pixel with the bottom row first, and may be longer than the picture
// needs but not shorter.
bool WritePng(std::FILE* file, int width, int height, const std::vector<uint8_t>& rgba) {
    if (!file) return false;
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) {
        std::fclose(file);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handler given, libpng reports a failure in any call below by jumping back here
    // with a nonzero value, and this branch then cleans up. Such a jump runs no destructors, so no
    // object that needs one should be created between here and the end of the writing.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // GL rows come bottom first; PNG rows top first.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up in this result.
    return std::fclose(file) == 0;
}

namespace {

// A recording names the options.txt it was made with: the game then runs in
// a folder of its own holding that file (or none) and the game folder's Data.
class OptionsFolder {
public:
    bool Enter(const Command& options, std::string* error) {
        std::error_code failed;
        // Resolved while the game folder is still current; a relative link target would be looked
        // up from inside the new folder.
        const std::filesystem::path data = std::filesystem::absolute("Data", failed);
        std::string pattern =
            (std::filesystem::temp_directory_path(failed) / "tarvel-replay-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, which is why the pattern is a string that
        // can be changed.
        if (!mkdtemp(pattern.data())) {
            *error = "can't make a folder for the recording's options.txt";
            return false;
        }
        // Set only once the folder exists, so the destructor never removes something this object
        // didn't make.
        dir_ = pattern;
        previous_ = std::filesystem::current_path(failed);
        std::filesystem::create_directory_symlink(data, dir_ / "Data", failed);
        // The single word "missing" stands for a recording made without an options.txt, so no file
        // is written. Otherwise the arguments become its one line.
        if (!(options.args.size() == 1 && options.args[0] == "missing")) {
            std::ofstream file(dir_ / "options.txt");
            file << Joined(options.args) << "\n";
            if (!file) {
                *error = "can't write the recording's options.txt";
                return false;
            }
        }
        std::filesystem::current_path(dir_, failed);
        if (failed) {
            *error = "can't enter " + dir_.string();
            return false;
        }
        return true;
    }
    // Goes back to the old folder before deleting the one it leaves. remove_all deletes the "Data"
    // link itself and doesn't follow it, so the game's pictures stay. The error_code forms keep
    // exceptions out of the destructor, and empty paths mark steps that Enter never reached.
    ~OptionsFolder() {
        std::error_code failed;
        if (!previous_.empty()) std::filesystem::current_path(previous_, failed);
        if (!dir_.empty()) std::filesystem::remove_all(dir_, failed);
    }

private:
    std::filesystem::path dir_, previous_;
};

std::string At(const Command& c) {
    return c.line > 0 ? "line " + std::to_string(c.line) + ": " : c.name + ": ";
}

// A folder screenshots are written in, opened once: the name it was given
// keeps its meaning when the game changes folder, and a file is made only
// inside it. Each screenshot is written under a temporary name and renamed
// into place, so an existing entry of that name (a link to a file elsewhere,
// a second name of one) is replaced, never written through.
class ShotFolder {
public:
    explicit ShotFolder(const std::string& path) : path_(path) {
        fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Kept at once because later calls may change errno. The failure is reported by Write, so
        // a run that takes no screenshot works without the folder.
        error_ = fd_ < 0 ? errno : 0;
        std::error_code failed;
        const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
        // From here on the path serves only for messages and PathOf; files are reached through the
        // descriptor.
        if (!failed) path_ = absolute.lexically_normal().string();
        while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    }
    ~ShotFolder() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ShotFolder(const ShotFolder&) = delete;
    ShotFolder& operator=(const ShotFolder&) = delete;

    std::string PathOf(const std::string& name) const {
        // The root folder is the one path that keeps its slash, so "a.png" there gives "/a.png"
        // and not "//a.png".
        return (path_ == "/" ? "" : path_) + "/" + name;
    }
    // Empty when the PNG is in place, else why not.
    std::string Write(const std::string& name, int width, int height,
                      const std::vector<uint8_t>& rgba) const {
        if (fd_ < 0) return "can't open the output folder " + path_ + ": " + std::strerror(error_);
        // Cutting the name to 200 bytes leaves room for the suffix and process number within the
        // usual 255-byte limit on file names.
        const std::string temporary =
            "." + name.substr(0, 200) + ".tarvel-replay-" + std::to_string(getpid());
        const int fd = openat(fd_, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return "can't write " + PathOf(name) + ": " + std::strerror(errno);
        std::FILE* file = fdopen(fd, "wb");
        // WritePng returns false for a null file, so this case shares the clean-up below. After a
        // successful fdopen the descriptor belongs to `file`, and WritePng closes both.
        if (!file) close(fd);
        if (!WritePng(file, width, height, rgba)) {
            unlinkat(fd_, temporary.c_str(), 0);
            return "can't write " + PathOf(name);
        }
        if (renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) {
            // Saved first, since unlinkat may overwrite errno.
            const int error = errno;
            unlinkat(fd_, temporary.c_str(), 0);
            return "can't write " + PathOf(name) + ": " + std::strerror(error);
        }
        return "";
    }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

} // namespace

// Runs a ready-made list of commands with the default Output.
Result Run(const std::vector<Command>& commands, uint32_t startMs,
           const std::function<void()>& afterPass) {
    VectorSource source(commands);
    return Run(source, Output{}, startMs, afterPass);
}

// Writes the 44-byte header and then 16-bit samples, with channels interleaved. Unlike WritePng it
// leaves `file` open for the caller to close, and only flushes it.
bool WriteWav(std::FILE* file, int rate, int channels, const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    uint8_t header[44];
    // Stores the low byte first whatever the machine's own order: 44100 (0xAC44) in four bytes
    // becomes 44 AC 00 00.
    auto put = [&header](int at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + i] = uint8_t(value >> (8 * i));
    };
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 36 of the header's 44 count.
    put(4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2); // PCM
    put(22, uint32_t(channels), 2);
    put(24, uint32_t(rate), 4);
    // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400. The next field is the
    // size of one sample for all channels, 4 in that case.
    put(28, uint32_t(rate * channels * 2), 4);
    put(32, uint32_t(channels * 2), 2);
    put(34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    put(40, dataBytes, 4);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return false;
    for (int16_t sample : samples) {
        const uint8_t bytes[2] = {uint8_t(sample), uint8_t(uint16_t(sample) >> 8)};
        if (std::fwrite(bytes, 1, 2, file) != 2) return false;
    }
    return std::fflush(file) == 0;
}

// Exit code 2 means that the commands couldn't be read and 1 that the game didn't start. A command
// that fails later sets result.error while the exit code still comes from the message loop, so a
// caller must look at both.
Result Run(Source& source, const Output& output, uint32_t startMs,
           const std::function<void()>& afterPass) {
    Result result;
    // Opened before the game changes folder.
    const ShotFolder shots(output.folder);
    // Split into folder and file name: "pics/end.png" opens "pics", and a bare "end.png" opens the
    // current folder.
    std::filesystem::path lastShot(output.lastShot);
    const ShotFolder lastShotFolder(lastShot.has_parent_path() ? lastShot.parent_path().string()
                                                               : std::string("."));
    // The machine the recording names: its display modes and its options.txt.
    std::vector<plat::DisplayMode> modes;
    std::optional<Command> options;
    Command c;
    source.Rewind(&result.error);
    while (result.error.empty() && source.Next(&c, &result.error)) {
        int v[3] = {};
        for (size_t i = 0; i < c.args.size() && i < 3; ++i) ToSide(c.args[i], &v[i]);
        // The display goes to the front and modes to the back, so it comes first wherever it
        // stands in the recording.
        if (c.name == "display") modes.insert(modes.begin(), plat::DisplayMode{v[0], v[1], v[2]});
        if (c.name == "mode") modes.push_back({v[0], v[1], 0});
        if (c.name == "options") options = c;
    }
    // The scan used up the source, and the commands need it from the start again.
    if (result.error.empty()) source.Rewind(&result.error);
    if (!result.error.empty()) {
        result.exitCode = 2;
        return result;
    }
    if (!modes.empty()) {
        // A mode command gives no colour depth, so each takes that of the first entry: "display
        // 1024 768 16" makes a later "mode 640 480" 16 bits too.
        for (plat::DisplayMode& mode : modes) mode.bitsPerPixel = modes.front().bitsPerPixel;
        plat::script::SetDisplayModes(modes);
    }
    // Lives until Run returns, so the game stays in this folder through its whole shutdown.
    OptionsFolder folder;
    if (options && !folder.Enter(*options, &result.error)) {
        result.error = At(*options) + result.error;
        result.exitCode = 1;
        return result;
    }
    // Set before StartUp, so clock readings during start-up already begin at startMs.
    plat::script::SetTime(startMs);
    if (output.sound) SoundManager::Instance()->OpenStream();
    if (!StartUp(nullptr)) {
        // What the game said on its way out, if anything.
        const std::vector<std::string>& failures = plat::script::FailureReports();
        result.error =
            "the game didn't start: " +
            (!failures.empty() ? failures.back()
                               : "it made no window of " + std::to_string(g_app.screenWidth) +
                                     " x " + std::to_string(g_app.screenHeight));
        if (options)
            result.error = At(*options) + result.error + " (the options.txt \"" +
                           Joined(options->args) + "\")";
        result.exitCode = 1;
        return result;
    }
    BeginMessageLoop();
    int step = 16;
    bool running = true;
    int exitCode = 0;
    // How many message boxes the recording has matched so far, and so the index of the next one to
    // compare.
    size_t boxes = 0;
    // One pass of the message loop with the clock left alone. A signal is noticed before the pump,
    // so a pass is never cut in half. The pass that ends the loop still counts as a frame, but
    // afterPass isn't called for it.
    auto run = [&]() {
        if (running && Interrupted()) {
            result.interrupted = Interrupted();
            running = false;
        }
        if (!running) return;
        if (!PumpMessages(&exitCode)) running = false;
        ++result.frames;
        if (running && afterPass) afterPass();
    };
    // The clock moves first, so the game sees the new time within this same pass.
    auto pass = [&]() {
        if (running) plat::script::AdvanceTime(uint32_t(step));
        run();
    };
    // The last frame presented, as a PNG; false with result.error set.
    auto shoot = [&](const Command& c, const ShotFolder& into, const std::string& name) {
        int width = 0, height = 0;
        plat::GetClientSize(g_app.window, &width, &height);
        if (width <= 0 || height <= 0) {
            result.error = At(c) + "the window has no frame to shoot (" + std::to_string(width) +
                           " x " + std::to_string(height) + ")";
            return false;
        }
        // The game may see a window larger than any surface: only the picture
        // is bounded, before anything is allocated for it.
        if (width > kMaxShotSide || height > kMaxShotSide) {
            result.error = At(c) + (c.line > 0 ? "shot " + name + ": " : "") + "a " +
                           std::to_string(width) + " x " + std::to_string(height) +
                           " picture is too large to write (at most " +
                           std::to_string(kMaxShotSide) + " pixels a side)";
            return false;
        }
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The picture must come out opaque whatever alpha the frame buffer holds.
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        // At a scale, each pixel an N x N block: the picture as the game
        // shows it at --scale N.
        const int n = std::clamp(output.scale, 1, 8);
        if (n > 1 && (long(width) * n > kMaxShotSide || long(height) * n > kMaxShotSide)) {
            result.error = At(c) + "a " + std::to_string(width * n) + " x " +
                           std::to_string(height * n) + " picture is too large to write";
            return false;
        }
        if (n > 1) {
            // Each side grows n times, so 640 x 480 at scale 2 goes from 1228800 to 4915200 bytes.
            // Integer division picks the source pixel: at scale 3, columns 0 to 2 copy column 0
            // and 3 to 5 copy column 1. Rows stay bottom first, as WritePng expects.
            std::vector<uint8_t> large(pixels.size() * size_t(n) * size_t(n));
            const size_t row = size_t(width) * n * 4;
            for (int y = 0; y < height * n; ++y)
                for (int x = 0; x < width * n; ++x)
                    std::memcpy(&large[size_t(y) * row + size_t(x) * 4],
                                &pixels[(size_t(y / n) * width + size_t(x / n)) * 4], 4);
            pixels.swap(large);
        }
        const std::string why = into.Write(name, width * n, height * n, pixels);
        if (!why.empty()) {
            result.error = At(c) + why;
            return false;
        }
        // Listed only once the file is in place under its final name.
        result.screenshots.push_back(into.PathOf(name));
        return true;
    };
    while (source.Next(&c, &result.error)) {
        // Once the loop has ended, a screenshot still shows its last frame.
        if (!running && (result.interrupted || c.name != "shot")) continue;
        int a = 0, b = 0;
        // Window sizes take any int; every other number is in ToInt's range.
        if (!c.args.empty()) ToSide(c.args[0], &a);
        if (c.args.size() > 1) ToSide(c.args[1], &b);
        const std::string& n = c.name;
        if (n == "step") {
            step = a < 0 ? 0 : a;
        } else if (n == "frame") {
            const int count = c.args.empty() ? 1 : a;
            for (int i = 0; i < count && running; ++i) pass();
        } else if (n == "pass") {
            // Each argument is a clock reading queued for the game; this pass uses run, so the
            // step isn't added on top.
            std::vector<uint32_t> reads(c.args.size());
            for (size_t i = 0; i < c.args.size(); ++i) ToTime(c.args[i], &reads[i]);
            plat::script::QueueTimes(reads);
            run();
        } else if (n == "idle") {
            // The counter goes evenly from where it stands to the end value,
            // the last pass at exactly that value.
            uint32_t end = 0;
            ToTime(c.args[1], &end);
            // Unsigned subtraction carries the span over the wrap: from 4294967290 to 4 is 10.
            const uint32_t from = plat::script::Time(), span = end - from;
            for (int i = 1; i <= a && running; ++i) {
                // The 64-bit product can't overflow. A span of 10 over 4 passes gives offsets 2,
                // 5, 7 and 10. With a count of 0 the loop never gets to the division.
                plat::script::SetTime(from + uint32_t(uint64_t(span) * uint64_t(i) / uint64_t(a)));
                run();
            }
        } else if (n == "wait") {
            // Counted modulo 2^32, so a wait across the counter's wrap ends too.
            const uint32_t from = plat::script::Time(), span = uint32_t(a < 0 ? 0 : a);
            // With step 0 the passes wouldn't move the clock, and the loop below would go on
            // forever. Otherwise whole steps are taken, so a wait of 40 at step 16 ends after
            // three passes, at 48.
            if (step == 0 && span > 0) {
                result.error = At(c) + "wait with step 0 can't end";
                break;
            }
            while (running && plat::script::Time() - from < span) pass();
        } else if (n == "time") {
            // Moves the clock without a pass; the game can notice only in the next one.
            plat::script::AdvanceTime(uint32_t(a < 0 ? 0 : a));
        } else if (n == "move") {
            plat::script::SetCursor(a, b);
        } else if (n == "press" || n == "release") {
            plat::script::SetButton(ButtonOf(c.args[0]), n == "press");
        } else if (n == "click") {
            const int button = c.args.empty() ? 0 : ButtonOf(c.args[0]);
            // The pass between down and up lets the game see the button held; without it both
            // changes would fall between two passes.
            plat::script::SetButton(button, true);
            pass();
            plat::script::SetButton(button, false);
            pass();
        } else if (n == "key") {
            plat::script::SetKey(KeyOf(c.args[0]), c.args[1] == "down");
        } else if (n == "focus") {
            plat::script::SetFocus(c.args[0] == "on");
        } else if (n == "resize") {
            plat::script::Resize(a, b);
        } else if (n == "paint") {
            plat::script::PostPaint();
        } else if (n == "fail") {
            plat::script::SetFault(c.args[0] == "keyboard" ? plat::script::Fault::KeyboardRead
                                                           : plat::script::Fault::MouseRead,
                                   c.args[1] == "on");
        } else if (n == "window") {
            int width = 0, height = 0;
            plat::GetClientSize(g_app.window, &width, &height);
            const bool popup = plat::script::CurrentWindowStyle() == plat::WindowStyle::Popup;
            // The style is compared only when the recording names one as a third argument.
            if (width != a || height != b ||
                (c.args.size() > 2 && popup != (c.args[2] == "popup"))) {
                result.error = At(c) + "the recording's window was " + Joined(c.args) +
                               ", this one is " + std::to_string(width) + " " +
                               std::to_string(height) + (popup ? " popup" : " framed");
                break;
            }
        } else if (n == "box") {
            const std::vector<std::string>& shown = plat::script::MessageBoxes();
            // A box must have been shown by now and be the next in order; boxes left over at the
            // end of the recording aren't checked.
            if (boxes >= shown.size() || BoxText(shown[boxes]) != BoxText(Joined(c.args))) {
                result.error = At(c) + "the game showed " +
                               (boxes < shown.size() ? "\"" + shown[boxes] + "\"" : "no box") +
                               " where the recording has \"" + Joined(c.args) + "\"";
                result.error = Printable(result.error);
                break;
            }
            ++boxes; // answered: the scripted box returns at once
        } else if (n == "close") {
            plat::script::PostClose();
            // Stops as soon as the loop ends. If the game is still running after 100 passes, the
            // next command simply follows.
            for (int i = 0; i < 100 && running; ++i) pass();
        } else if (n == "shot") {
            if (!shoot(c, shots, c.args[0])) break;
        }
    }
    if (result.error.empty() && !output.lastShot.empty() && !result.interrupted)
        shoot(Command{"--shot", {}, 0}, lastShotFolder, lastShot.filename().string());
    if (running) {
        // The commands ran out or one failed while the game was still up, so it gets the same 100
        // passes to close by itself.
        plat::script::PostClose();
        for (int i = 0; i < 100 && running; ++i) pass();
    }
    // If it is still running even now, the loop is ended with 0, as no exit code has come from the
    // game.
    result.exitCode = running ? EndMessageLoop(0) : EndMessageLoop(exitCode);
    return result;
}

} // namespace replay
