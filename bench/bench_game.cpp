#include "bench_game.h"

#include "app/Application.h"
#include "platform/script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace bench {
namespace {
fs::path g_folder, g_previous;
bool g_started = false;
} // namespace

bool StartGame(const char* name, int cursorX, int cursorY) {
    const fs::path data = fs::canonical("/proc/self/exe").parent_path().parent_path() / "game/Data";
    if (!fs::exists(data / "Menu/menu_background.tga")) {
        std::fprintf(stderr, "no art at %s (build the game_data target)\n", data.c_str());
        return false;
    }
    g_previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return false;
    g_folder = pattern;
    std::ofstream(g_folder / "options.txt") << "800 600 200 24 0";
    fs::create_directory_symlink(data, g_folder / "Data");
    fs::current_path(g_folder);

    plat::script::Reset();
    plat::script::SetTime(1000);
    plat::script::SetCursor(cursorX, cursorY);
    if (!StartUp(nullptr)) return false;
    BeginMessageLoop();
    g_started = true;
    return true;
}

void EndGame() {
    if (g_started) EndMessageLoop(0);
    g_started = false;
    std::error_code ignored;
    if (!g_previous.empty()) fs::current_path(g_previous, ignored);
    if (!g_folder.empty()) fs::remove_all(g_folder, ignored);
    g_folder.clear();
}

} // namespace bench
