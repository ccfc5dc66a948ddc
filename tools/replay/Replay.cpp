#include "Replay.h"

#include "app/Application.h"
#include "platform/script.h"

#include <GL/gl.h>
#include <png.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

int ButtonOf(const std::string& name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    return -1;
}

int KeyOf(const std::string& name) {
    static const std::map<std::string, int> keys = {
        {"up", plat::KEY_UP},        {"down", plat::KEY_DOWN}, {"left", plat::KEY_LEFT},
        {"right", plat::KEY_RIGHT},  {"w", plat::KEY_W},       {"a", plat::KEY_A},
        {"s", plat::KEY_S},          {"d", plat::KEY_D},       {"space", plat::KEY_SPACE},
        {"escape", plat::KEY_ESCAPE}};
    const auto found = keys.find(name);
    return found == keys.end() ? -1 : found->second;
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
    const std::string& n = c.name;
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

Result Run(const std::vector<Command>& commands, uint32_t startMs) {
    Result result;
    plat::script::SetTime(startMs);
    if (!StartUp(nullptr)) {
        result.exitCode = 1;
        return result;
    }
    BeginMessageLoop();
    int step = 16;
    bool running = true;
    int exitCode = 0;
    auto pass = [&]() {
        if (running && Interrupted()) {
            result.interrupted = Interrupted();
            running = false;
        }
        if (!running) return;
        plat::script::AdvanceTime(uint32_t(step));
        if (!PumpMessages(&exitCode)) running = false;
        ++result.frames;
    };
    for (const Command& c : commands) {
        if (!running) break;
        int a = 0, b = 0;
        if (!c.args.empty()) ToInt(c.args[0], &a);
        if (c.args.size() > 1) ToInt(c.args[1], &b);
        const std::string& n = c.name;
        if (n == "step") {
            step = a < 0 ? 0 : a;
        } else if (n == "frame") {
            const int count = c.args.empty() ? 1 : a;
            for (int i = 0; i < count && running; ++i) pass();
        } else if (n == "wait") {
            // Counted modulo 2^32, so a wait across the counter's wrap ends too.
            const uint32_t from = plat::script::Time(), span = uint32_t(a < 0 ? 0 : a);
            if (step == 0 && span > 0) {
                result.error = "line " + std::to_string(c.line) + ": wait with step 0 can't end";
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
                result.error = "line " + std::to_string(c.line) + ": can't write " + c.args[0];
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
