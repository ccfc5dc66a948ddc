#include "Replay.h"

#include "app/Application.h"
#include "platform/script.h"

#include <GL/gl.h>
#include <png.h>

#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace replay {
namespace {

volatile std::sig_atomic_t g_signal = 0;

void OnSignal(int signal) {
    g_signal = signal;
}

bool ToInt(const std::string& text, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || parsed < -1000000000 || parsed > 1000000000)
        return false;
    *value = int(parsed);
    return true;
}

// A clock value: an unsigned 32-bit count of milliseconds.
bool ToTime(const std::string& text, uint32_t* value) {
    char* end = nullptr;
    if (text.empty() || text[0] == '-') return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || parsed > 0xFFFFFFFFull) return false;
    *value = uint32_t(parsed);
    return true;
}

int ButtonOf(const std::string& name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    if (name == "x1") return 3;
    return -1;
}

int KeyOf(const std::string& name) {
    static const std::map<std::string, int> keys = {
        {"up", plat::KEY_UP},        {"down", plat::KEY_DOWN}, {"left", plat::KEY_LEFT},
        {"right", plat::KEY_RIGHT},  {"w", plat::KEY_W},       {"a", plat::KEY_A},
        {"s", plat::KEY_S},          {"d", plat::KEY_D},       {"space", plat::KEY_SPACE},
        {"escape", plat::KEY_ESCAPE}};
    const auto found = keys.find(name);
    if (found != keys.end()) return found->second;
    // Any other key by its scan code.
    int code = 0;
    if (ToInt(name, &code) && code > 0 && code < plat::kKeyboardStateSize) return code;
    return -1;
}

// A message box text as a script line holds it: line breaks and '#' (a
// comment) as blanks, runs of blanks as one.
std::string BoxText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '#' || std::isspace(static_cast<unsigned char>(c))) c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// How many arguments each command takes, and whether they are numbers.
bool CheckArgs(const Command& c, std::string* why) {
    auto count = [&](size_t lo, size_t hi) {
        if (c.args.size() < lo || c.args.size() > hi) {
            *why = "wrong number of arguments";
            return false;
        }
        return true;
    };
    auto numbers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < c.args.size(); ++i) {
            int ignored;
            if (!ToInt(c.args[i], &ignored)) {
                *why = "not a number: " + c.args[i];
                return false;
            }
        }
        return true;
    };
    auto times = [&](size_t from) {
        for (size_t i = from; i < c.args.size(); ++i) {
            uint32_t ignored;
            if (!ToTime(c.args[i], &ignored)) {
                *why = "not a clock value: " + c.args[i];
                return false;
            }
        }
        return true;
    };
    auto either = [&](const char* a, const char* b) {
        if (c.args.back() == a || c.args.back() == b) return true;
        *why = c.name + " takes " + a + " or " + b;
        return false;
    };
    const std::string& n = c.name;
    if (n == "pass") return count(0, 8) && times(0);
    if (n == "idle") return count(2, 2) && numbers(0, 1) && times(1);
    if (n == "paint") return count(0, 0);
    if (n == "fail") {
        if (!count(2, 2)) return false;
        if (c.args[0] != "keyboard" && c.args[0] != "mouse") {
            *why = "fail takes keyboard or mouse";
            return false;
        }
        return either("on", "off");
    }
    if (n == "box") return true;
    if (n == "options") {
        for (const std::string& token : c.args)
            if (token.find_first_not_of("0123456789+-x") != std::string::npos &&
                !(token == "missing" && c.args.size() == 1)) {
                *why = "options takes the file's tokens (digits, signs, x) or missing";
                return false;
            }
        return count(0, 5);
    }
    if (n == "display") return count(3, 3) && numbers(0, 3);
    if (n == "mode") return count(2, 2) && numbers(0, 2);
    if (n == "window")
        return count(2, 3) && numbers(0, 2) && (c.args.size() == 2 || either("framed", "popup"));
    if (n == "step" || n == "wait" || n == "time") return count(1, 1) && numbers(0, 1);
    if (n == "frame") return count(0, 1) && numbers(0, 1);
    if (n == "move" || n == "resize") return count(2, 2) && numbers(0, 2);
    if (n == "press" || n == "release" || n == "click") {
        if (!count(n == "click" ? 0 : 1, 1)) return false;
        if (!c.args.empty() && ButtonOf(c.args[0]) < 0) {
            *why = "unknown button: " + c.args[0];
            return false;
        }
        return true;
    }
    if (n == "key") {
        if (!count(2, 2)) return false;
        if (KeyOf(c.args[0]) < 0) {
            *why = "unknown key: " + c.args[0];
            return false;
        }
        if (c.args[1] != "down" && c.args[1] != "up") {
            *why = "key takes down or up";
            return false;
        }
        return true;
    }
    if (n == "focus") {
        if (!count(1, 1)) return false;
        if (c.args[0] != "on" && c.args[0] != "off") {
            *why = "focus takes on or off";
            return false;
        }
        return true;
    }
    if (n == "close") return count(0, 0);
    if (n == "shot") return count(1, 1);
    *why = "unknown command";
    return false;
}

} // namespace

void WatchSignals() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND; // the second signal takes its default course
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Interrupted() {
    return g_signal;
}

bool Parse(const std::string& text, std::vector<Command>* commands, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int step = 16; // as the run will have it, so that a wait that can't end is refused here
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        Command command;
        command.line = number;
        if (!(words >> command.name)) continue;
        for (std::string word; words >> word;) command.args.push_back(word);
        std::string why;
        if (CheckArgs(command, &why)) {
            int value = 0;
            if (command.name == "step") {
                ToInt(command.args[0], &value);
                step = value < 0 ? 0 : value; // as the run takes it
            } else if (command.name == "wait" && step == 0) {
                ToInt(command.args[0], &value);
                if (value > 0)
                    why = "the clock doesn't advance (step 0), so the wait would never end";
            }
        }
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + command.name + ": " + why;
            return false;
        }
        commands->push_back(command);
    }
    return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
    return std::fclose(file) == 0;
}

namespace {

// A recording names the options.txt it was made with: the game then runs in
// a folder of its own holding that file (or none) and the game folder's Data.
class OptionsFolder {
public:
    bool Enter(const Command& options, std::string* error) {
        std::error_code failed;
        const std::filesystem::path data = std::filesystem::absolute("Data", failed);
        std::string pattern =
            (std::filesystem::temp_directory_path(failed) / "tarvel-replay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            *error = "can't make a folder for the recording's options.txt";
            return false;
        }
        dir_ = pattern;
        previous_ = std::filesystem::current_path(failed);
        std::filesystem::create_directory_symlink(data, dir_ / "Data", failed);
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

} // namespace

Result Run(const std::vector<Command>& commands, uint32_t startMs,
           const std::function<void()>& afterPass) {
    Result result;
    // The machine the recording names: its display modes and its options.txt.
    std::vector<plat::DisplayMode> modes;
    const Command* options = nullptr;
    for (const Command& c : commands) {
        int v[3] = {};
        for (size_t i = 0; i < c.args.size() && i < 3; ++i) ToInt(c.args[i], &v[i]);
        if (c.name == "display") modes.insert(modes.begin(), plat::DisplayMode{v[0], v[1], v[2]});
        if (c.name == "mode") modes.push_back({v[0], v[1], 0});
        if (c.name == "options") options = &c;
    }
    if (!modes.empty()) {
        for (plat::DisplayMode& mode : modes) mode.bitsPerPixel = modes.front().bitsPerPixel;
        plat::script::SetDisplayModes(modes);
    }
    OptionsFolder folder;
    if (options && !folder.Enter(*options, &result.error)) {
        result.error = At(*options) + result.error;
        result.exitCode = 1;
        return result;
    }
    plat::script::SetTime(startMs);
    if (!StartUp(nullptr)) {
        result.exitCode = 1;
        return result;
    }
    BeginMessageLoop();
    int step = 16;
    bool running = true;
    int exitCode = 0;
    size_t boxes = 0;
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
    auto pass = [&]() {
        if (running) plat::script::AdvanceTime(uint32_t(step));
        run();
    };
    for (const Command& c : commands) {
        // Once the loop has ended, a screenshot still shows its last frame.
        if (!running && (result.interrupted || c.name != "shot")) continue;
        int a = 0, b = 0;
        if (!c.args.empty()) ToInt(c.args[0], &a);
        if (c.args.size() > 1) ToInt(c.args[1], &b);
        const std::string& n = c.name;
        if (n == "step") {
            step = a < 0 ? 0 : a;
        } else if (n == "frame") {
            const int count = c.args.empty() ? 1 : a;
            for (int i = 0; i < count && running; ++i) pass();
        } else if (n == "pass") {
            std::vector<uint32_t> reads(c.args.size());
            for (size_t i = 0; i < c.args.size(); ++i) ToTime(c.args[i], &reads[i]);
            plat::script::QueueTimes(reads);
            run();
        } else if (n == "idle") {
            // The counter goes evenly from where it stands to the end value,
            // the last pass at exactly that value.
            uint32_t end = 0;
            ToTime(c.args[1], &end);
            const uint32_t from = plat::script::Time(), span = end - from;
            for (int i = 1; i <= a && running; ++i) {
                plat::script::SetTime(from + uint32_t(uint64_t(span) * uint64_t(i) / uint64_t(a)));
                run();
            }
        } else if (n == "wait") {
            // Counted modulo 2^32, so a wait across the counter's wrap ends too.
            const uint32_t from = plat::script::Time(), span = uint32_t(a < 0 ? 0 : a);
            if (step == 0 && span > 0) {
                result.error = At(c) + "wait with step 0 can't end";
                break;
            }
            while (running && plat::script::Time() - from < span) pass();
        } else if (n == "time") {
            plat::script::AdvanceTime(uint32_t(a < 0 ? 0 : a));
        } else if (n == "move") {
            plat::script::SetCursor(a, b);
        } else if (n == "press" || n == "release") {
            plat::script::SetButton(ButtonOf(c.args[0]), n == "press");
        } else if (n == "click") {
            const int button = c.args.empty() ? 0 : ButtonOf(c.args[0]);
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
            if (width != a || height != b ||
                (c.args.size() > 2 && popup != (c.args[2] == "popup"))) {
                result.error = At(c) + "the recording's window was " + Joined(c.args) +
                               ", this one is " + std::to_string(width) + " " +
                               std::to_string(height) + (popup ? " popup" : " framed");
                break;
            }
        } else if (n == "box") {
            const std::vector<std::string>& shown = plat::script::MessageBoxes();
            if (boxes >= shown.size() || BoxText(shown[boxes]) != BoxText(Joined(c.args))) {
                result.error = At(c) + "the game showed " +
                               (boxes < shown.size() ? "\"" + shown[boxes] + "\"" : "no box") +
                               " where the recording has \"" + Joined(c.args) + "\"";
                break;
            }
            ++boxes; // answered: the scripted box returns at once
        } else if (n == "close") {
            plat::script::PostClose();
            for (int i = 0; i < 100 && running; ++i) pass();
        } else if (n == "shot") {
            int width = 0, height = 0;
            plat::GetClientSize(g_app.window, &width, &height);
            std::vector<uint8_t> pixels(size_t(width) * height * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
            if (!WritePng(c.args[0], width, height, pixels)) {
                result.error = At(c) + "can't write " + c.args[0];
                break;
            }
            result.screenshots.push_back(c.args[0]);
        }
    }
    if (running) {
        plat::script::PostClose();
        for (int i = 0; i < 100 && running; ++i) pass();
    }
    result.exitCode = running ? EndMessageLoop(0) : EndMessageLoop(exitCode);
    return result;
}

} // namespace replay
