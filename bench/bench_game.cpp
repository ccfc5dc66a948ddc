/*
 * Steps the game by hand: each turn moves the scripted clock, sets the button and then pumps
 * messages once. The globals record how far StartGame got, so EndGame can also follow a start that
 * failed midway.
 */
#include "bench_game.h"

#include "app/Application.h"
#include "platform/script/script.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace bench {
namespace {
fs::path g_folder, g_previous;
bool g_started = false;

void Turn(uint32_t ms, bool down) {
    plat::script::AdvanceTime(ms);
    plat::script::SetButton(0, down);
    int code = 0;
    PumpMessages(&code);
}
} // namespace

bool StartGame(const char* name, int cursorX, int cursorY) {
    const fs::path data = fs::canonical("/proc/self/exe").parent_path().parent_path() / "game/Data";
    if (!fs::exists(data / "Menu/menu_background.tga")) {
        std::fprintf(stderr, "no art at %s (build the game_data target)\n", data.c_str());
        return false;
    }
    g_previous = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) return false;
    g_folder = pattern;
    std::ofstream(g_folder / "options.txt") << "800 600 200 24 0";
    // The link works from inside the scratch folder because data is an absolute path.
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

bool PassToMenuItems() {
    for (int i = 0; i < 3; ++i) Turn(250, false);
    Turn(250, true);
    // The release between the presses keeps them two separate presses.
    Turn(250, false);
    Turn(250, true);
    // Twelve turns of 250 ms let 3 s pass.
    for (int i = 0; i < 12; ++i) Turn(250, false);
    return g_screens.menu && g_screens.menu->itemsVisible && g_screens.menu->hoveredItem == 1;
}

void EndGame() {
    if (g_started) EndMessageLoop(0);
    g_started = false;
    std::error_code ignored;
    if (!g_previous.empty()) fs::current_path(g_previous, ignored);
    // remove_all doesn't follow symlinks, so the Data link goes and the art it points at stays.
    if (!g_folder.empty()) fs::remove_all(g_folder, ignored);
    g_folder.clear();
}

} // namespace bench
