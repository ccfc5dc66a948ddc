// Fault injection, headless: every file of the Data/ tree in turn missing,
// empty, cut short or overwritten with noise; options.txt missing, empty,
// garbage or asking for absurd sizes; the display mode, the pixel format, the
// window and the context refused; the input devices failing at each step of
// their opening, and their reads failing; the foreground lost in the middle of
// a drag. In every case the game either plays its whole path - slides, menu
// page, a click on the top item, the level, a drag of the panel - with what it
// could load, or ends cleanly with its exit code; never an OpenGL error, a GL
// stack left deeper or shallower, a crash or a hang (the suite also runs under
// the sanitizers).
#include "support/game_harness.h"

#include "graphics/TextureManager.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"
#include "support/prerequisite.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace script = plat::script;
using Fault = script::Fault;

namespace {

const char* const kDataFiles[] = {
    "Font/baseFont.tga",
    "Mouse/mouse.tga",
    "Mouse/mouseMask.tga",
    "SlideShows/Logo/Logo.tga",
    "SlideShows/Logo/Title.tga",
    "Menu/menu_background.tga",
    "Menu/scene1.tga",
    "Menu/scene2.tga",
    "Menu/scene3.tga",
    "Menu/scene4.tga",
    "Menu/scene5.tga",
    "Menu/text.tga",
    "Menu/textMask.tga",
    "Menu/menu.tga",
    "Menu/menuMask.tga",
    "Level1/Scene1/plate003-0.tga",
    "Level1/Scene1/plate003-1.tga",
    "Level1/Scene1/plate003-2.tga",
};

const std::string kGeneratedData = std::string(TARVEL_GAME_DIR) + "/Data";

// Which of the game's textures loaded, by file: filled in as the path
// reaches the screen that loads each.
using Census = std::map<std::string, bool>;

void TakeCensus(Census* census) {
    const auto note = [&](const char* file, bool loaded) { (*census)[file] = loaded; };
    note("Font/baseFont.tga", g_app.font.textureId != -1);
    note("Mouse/mouse.tga", g_app.input.cursorTexture != -1);
    note("Mouse/mouseMask.tga", g_app.input.cursorMaskTexture != -1);
    const MainMenu* menu = g_screens.menu;
    if (menu && menu->slideShow && menu->slideShow->count == 2) {
        note("SlideShows/Logo/Logo.tga", menu->slideShow->pictures[0].ready);
        note("SlideShows/Logo/Title.tga", menu->slideShow->pictures[1].ready);
    }
    if (menu && menu->phase == MenuShown) {
        note("Menu/menu_background.tga", menu->pictures[0].ready);
        for (int k = 1; k <= 5; ++k) note(kDataFiles[5 + k], menu->pictures[k].ready);
        note("Menu/text.tga", menu->textTexture != -1);
        note("Menu/textMask.tga", menu->textMaskTexture != -1);
    }
    const LevelScreen* level = g_screens.level;
    if (level) {
        note("Menu/menu.tga", level->panel.imageTexture != -1);
        note("Menu/menuMask.tga", level->panel.maskTexture != -1);
        if (!level->layers.empty() && level->layers[0]->drawables.size() == 2) {
            const auto* plate = static_cast<const Picture*>(level->layers[0]->drawables[0]);
            const auto* sprite = static_cast<const MaskedSprite*>(level->layers[0]->drawables[1]);
            note("Level1/Scene1/plate003-0.tga", plate->ready);
            note("Level1/Scene1/plate003-2.tga", sprite->imageTexture != -1);
            note("Level1/Scene1/plate003-1.tga", sprite->maskTexture != -1);
        }
    }
}

struct PathResult {
    bool started = false;
    bool reachedMenu = false;  // the menu page with its items up
    bool reachedLevel = false; // the top item's click opened the level
    bool dragged = false;      // the panel followed a drag from its grip
    int frames = 0;
    int exitCode = -1;
    std::string glFault; // the first GL error or unbalanced stack, if any
    Census census;
    harness::Rgba backgroundPixel{}; // level: where only the background plate draws
    harness::Rgba spritePixel{};     // level: inside the foreground sprite
};

// Plays the path with few frames and long clock steps, then closes the
// window; stops early when the game ends by itself.
class PathRunner {
public:
    // afterStart runs once start-up is done, before the first frame.
    explicit PathRunner(harness::Game& game, std::function<void()> afterStart = nullptr)
        : game_(game), afterStart_(std::move(afterStart)) {}

    PathResult Run() {
        result_.started = game_.Start();
        if (!result_.started) {
            result_.exitCode = game_.exitCode;
            return result_;
        }
        if (afterStart_) afterStart_();
        depths_ = harness::CurrentDepths();
        const int height = g_app.screenHeight;
        script::SetCursor(g_app.screenWidth / 2, height / 2);
        // Starting, the menu made, its slide show: one frame each.
        if (!Frames(3, 16)) return Finish();
        // Slide 0 passed by a click, slide 1 by time; then the page's static
        // runs out, and the next frame shows the items.
        if (!Click() || !Frames(1, 2100) || !Frames(3, 2100)) return Finish();
        const MainMenu* menu = g_screens.menu;
        result_.reachedMenu = menu && menu->phase == MenuShown && menu->itemsVisible;

        // The top item: its sprite corner over the item's middle.
        script::SetCursor(300, height - 284);
        if (!Frames(1, 16) || !Click() || !Frames(1, 16)) return Finish();
        result_.reachedLevel = g_screens.state == LevelRunning && g_screens.level;
        if (result_.reachedLevel) {
            result_.backgroundPixel = harness::ReadPixel(700, 300);
            result_.spritePixel = harness::ReadPixel(300, 400);
            const ControlPanel& panel = g_screens.level->panel;
            const float startY = panel.posY;
            // The grip, then 50 pixels up while held.
            const int gripX = int(panel.posX) + 158;
            const int gripY = height + 32 - int(panel.posY + 125);
            script::SetCursor(gripX, gripY);
            script::SetButton(0, true);
            if (!Frames(1, 16)) return Finish();
            script::SetCursor(gripX, gripY - 50);
            if (!Frames(2, 16)) return Finish();
            script::SetButton(0, false);
            if (!Frames(1, 16)) return Finish();
            result_.dragged = g_screens.level->panel.posY > startY;
        }
        game_.Close();
        return Finish();
    }

private:
    harness::Game& game_;
    std::function<void()> afterStart_;
    PathResult result_;
    harness::GlDepths depths_{};

    bool Frames(int n, uint32_t ms) {
        for (int i = 0; i < n; ++i) {
            if (!game_.Frame(ms)) return false;
            ++result_.frames;
            Check();
        }
        return true;
    }

    bool Click() {
        script::SetButton(0, true);
        if (!Frames(1, 16)) return false;
        script::SetButton(0, false);
        return Frames(1, 16);
    }

    void Check() {
        TakeCensus(&result_.census);
        if (!result_.glFault.empty()) return;
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            char text[64];
            std::snprintf(text, sizeof text, "GL error 0x%04x in frame %d", error, result_.frames);
            result_.glFault = text;
        } else if (!(harness::CurrentDepths() == depths_)) {
            result_.glFault = "GL stacks unbalanced in frame " + std::to_string(result_.frames);
        }
    }

    PathResult Finish() {
        result_.exitCode = game_.Finish();
        return result_;
    }
};

// ---- the Data tree ------------------------------------------------------------

enum class Damage { Missing, Empty, CutInHeader, CutInPixels, Noise };

const char* Name(Damage damage) {
    switch (damage) {
    case Damage::Missing:
        return "missing";
    case Damage::Empty:
        return "empty";
    case Damage::CutInHeader:
        return "cut in its header";
    case Damage::CutInPixels:
        return "cut in its pixels";
    case Damage::Noise:
        return "random bytes";
    }
    return "?";
}

// The game folder's Data/ becomes a private tree: a link to every generated
// file but `damaged`, which is written (or left out) as `damage` says.
void PrivateDataTree(const std::string& folder, const std::string& damaged, Damage damage) {
    const fs::path data = fs::path(folder) / "Data";
    fs::remove(data); // the harness's link to the whole tree
    for (const char* file : kDataFiles) {
        const fs::path target = data / file;
        fs::create_directories(target.parent_path());
        const fs::path source = fs::path(kGeneratedData) / file;
        if (file != damaged) {
            fs::create_symlink(source, target);
            continue;
        }
        if (damage == Damage::Missing) continue;
        std::vector<char> bytes;
        {
            std::ifstream in(source, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (damage == Damage::Empty) bytes.clear();
        if (damage == Damage::CutInHeader) bytes.resize(10);
        if (damage == Damage::CutInPixels) bytes.resize(bytes.size() / 2);
        if (damage == Damage::Noise) {
            std::mt19937 noise(uint32_t(bytes.size()));
            for (char& byte : bytes) byte = char(noise());
        }
        std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

class DamagedDataFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedDataFile, ThePathPlaysWithoutIt) {
    if (!fs::exists(kGeneratedData + "/Menu/menu.tga"))
        TARVEL_PREREQUISITE_MISSING() << "no generated Data tree";
    const std::string file = GetParam();
    for (Damage damage : {Damage::Missing, Damage::Empty, Damage::CutInHeader, Damage::CutInPixels,
                          Damage::Noise}) {
        SCOPED_TRACE(file + " " + Name(damage));
        harness::Game game;
        PrivateDataTree(game.folder.path, file, damage);
        const PathResult r = PathRunner(game).Run();
        EXPECT_EQ(r.glFault, "");
        EXPECT_TRUE(r.reachedMenu);
        EXPECT_TRUE(r.reachedLevel);
        EXPECT_TRUE(r.dragged);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(script::MessageBoxes().empty());
        // That file's texture, and no other, failed.
        ASSERT_EQ(r.census.size(), std::size(kDataFiles));
        for (const auto& [name, loaded] : r.census) EXPECT_EQ(loaded, name != file) << name;
        // A picture without its image is not drawn (the clear colour shows
        // through); a sprite without its image is still drawn, untextured.
        const bool black = r.backgroundPixel == harness::Rgba{0, 0, 0, 255};
        EXPECT_EQ(black, file == "Level1/Scene1/plate003-0.tga");
        if (file == "Level1/Scene1/plate003-2.tga") {
            EXPECT_EQ(r.spritePixel, (harness::Rgba{255, 255, 255, 255}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, DamagedDataFile, ::testing::ValuesIn(kDataFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ---- options.txt and the platform ------------------------------------------------

const std::vector<std::string> kNoBox;
const plat::DisplayMode kDesktop{1024, 768, 24};
const plat::DisplayMode k800{800, 600, 24};

// How far a run gets.
enum Outcome {
    kNoWindow,  // WinMain returns 1
    kNoFrame,   // a quit request from start-up ends the loop before its first frame
    kMenuOnly,  // runs, but the top item lies outside the window
    kLevel,     // the level opens, but the panel's grip lies outside the window
    kWholePath, // slides, menu page, level and a drag of the panel
};

struct StartCase {
    const char* label;
    std::optional<std::string> options;
    std::vector<Fault> faults;
    std::vector<plat::DisplayMode> modes; // empty: the scripted default
    std::vector<std::string> boxes;       // the message boxes shown, in order
    Outcome outcome;
    int width, height; // the settings start-up ends with
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.label;
}

class StartFault : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFault, PlaysThePathOrEndsCleanly) {
    const StartCase& c = GetParam();
    harness::Game game(c.options);
    if (!c.modes.empty()) script::SetDisplayModes(c.modes);
    for (Fault fault : c.faults) script::SetFault(fault, true);
    const PathResult r = PathRunner(game).Run();

    EXPECT_EQ(script::MessageBoxes(), c.boxes);
    EXPECT_EQ(r.exitCode, c.outcome == kNoWindow ? 1 : 0);
    EXPECT_EQ(r.started, c.outcome != kNoWindow);
    EXPECT_EQ(script::FramesPresented() > 0, c.outcome > kNoFrame);
    EXPECT_EQ(r.glFault, "");
    EXPECT_EQ(r.reachedMenu, c.outcome >= kMenuOnly);
    EXPECT_EQ(r.reachedLevel, c.outcome >= kLevel);
    EXPECT_EQ(r.dragged, c.outcome == kWholePath);
    if (r.started) {
        EXPECT_EQ(g_app.screenWidth, c.width);
        EXPECT_EQ(g_app.screenHeight, c.height);
    }
    // However it ended, the desktop is as it was.
    EXPECT_FALSE(script::DisplayModeChanged());
    EXPECT_EQ(script::CursorCount(), 0);
}

const char* const kCantOpen = "Can't Open Options file, reverting to defaults.";
const char* const kCantRead = "Can't Read Options File, reverting to defaults.";
const std::string k800x600 = "800 600 200 24 0";
const std::string kFullscreen = "800 600 200 24 1";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFault,
    ::testing::Values(
        // options.txt: the defaults are 640 x 480, where the panel's grip is
        // off the right edge.
        StartCase{"NoOptionsFile", std::nullopt, {}, {}, {kCantOpen}, kLevel, 640, 480},
        StartCase{"EmptyOptions", "", {}, {}, kNoBox, kLevel, 640, 480},
        StartCase{"BlankOptions", " \n\t\n", {}, {}, kNoBox, kLevel, 640, 480},
        StartCase{"WordFirst", "abc 800 600", {}, {}, {kCantRead}, kLevel, 640, 480},
        StartCase{"BinaryGarbage",
                  std::string("\x01\xff\x7f\0zz", 6),
                  {},
                  {},
                  {kCantRead},
                  kLevel,
                  640,
                  480},
        StartCase{
            "TrailingGarbage", "800 600 200 24 0 )(*&^%$", {}, {}, kNoBox, kWholePath, 800, 600},
        // Larger than any drawing surface: the scripted system makes the
        // window (as Windows does) on a surface at the limit, and the game
        // plays at the size it asked for.
        StartCase{"HugeSize", "100000 100000", {}, {}, kNoBox, kWholePath, 100000, 100000},
        StartCase{"OverflowingSize",
                  "99999999999999999999 600",
                  {},
                  {},
                  kNoBox,
                  kWholePath,
                  2147483647,
                  600},
        StartCase{"ZeroSize", "0 0", {}, {}, kNoBox, kNoWindow, 0, 0},
        StartCase{"NegativeSize", "-800 -600", {}, {}, kNoBox, kNoWindow, 0, 0},
        StartCase{"TinyWindow", "2 2", {}, {}, kNoBox, kMenuOnly, 2, 2},
        StartCase{"NegativeFarPlane", "800 600 -50 24 0", {}, {}, kNoBox, kWholePath, 800, 600},
        StartCase{"ZeroFarPlane", "800 600 0 24 0", {}, {}, kNoBox, kWholePath, 800, 600},
        StartCase{"ZeroColourBits", "800 600 200 0 0", {}, {}, kNoBox, kWholePath, 800, 600},
        // 99999 & 0xFF = 159 bits: no such format.
        StartCase{"AbsurdColourBits",
                  "800 600 200 99999 0",
                  {},
                  {},
                  {"ChoosePixelFormat failed"},
                  kNoFrame,
                  800,
                  600},
        // The display, the window and the context.
        StartCase{"FullscreenAtADisplayMode",
                  kFullscreen,
                  {},
                  {kDesktop, k800},
                  kNoBox,
                  kWholePath,
                  800,
                  600},
        StartCase{"FullscreenModeRefused",
                  kFullscreen,
                  {},
                  {kDesktop},
                  {"Display Mode Not Compatible"},
                  kNoFrame,
                  800,
                  600},
        StartCase{"DisplayModeUnreadable",
                  kFullscreen,
                  {Fault::ReadDisplayMode},
                  {},
                  {"Could Not Enum Display Settings"},
                  kWholePath,
                  800,
                  600},
        StartCase{"PixelFormatNotFound",
                  k800x600,
                  {Fault::ChoosePixelFormat},
                  {},
                  {"ChoosePixelFormat failed"},
                  kNoFrame,
                  800,
                  600},
        StartCase{"PixelFormatRefused",
                  k800x600,
                  {Fault::SetPixelFormat},
                  {},
                  {"SetPixelFormat failed"},
                  kNoFrame,
                  800,
                  600},
        StartCase{"NoWindow", k800x600, {Fault::CreateWindow}, {}, kNoBox, kNoWindow, 0, 0},
        StartCase{"NoWindowAfterTheSwitch",
                  kFullscreen,
                  {Fault::CreateWindow},
                  {kDesktop, k800},
                  kNoBox,
                  kNoWindow,
                  0,
                  0},
        // No context: every GL call does nothing, the game still runs.
        StartCase{"NoContext", k800x600, {Fault::CreateContext}, {}, kNoBox, kWholePath, 800, 600}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.label); });

// ---- input devices ---------------------------------------------------------------

} // namespace

// GoogleTest finds a parameter's printer beside its type; without one it
// prints the enum's bytes into the test names.
namespace plat::script {
void PrintTo(Fault fault, std::ostream* out) {
    *out << FaultName(fault);
}
} // namespace plat::script

namespace {

class DeviceFault : public ::testing::TestWithParam<Fault> {};

// Without a working mouse the game runs on: the slides pass by time and the
// page shows, but no click can start the level. Each step fails once for the
// whole run and once only during start-up; in the second run the poll that
// finds the step working again opens what Init could not, and the path plays.
TEST_P(DeviceFault, TheGameRunsOnWithoutTheDeviceAndPicksItUpWhenItWorks) {
    const Fault fault = GetParam();
    for (bool transient : {false, true}) {
        SCOPED_TRACE(std::string(script::FaultName(fault)) +
                     (transient ? ", only during start-up" : ", for the whole run"));
        harness::Game game;
        script::SetFault(fault, true);
        const PathResult r = PathRunner(game, [&] { script::SetFault(fault, !transient); }).Run();
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.glFault, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.reachedMenu);
        EXPECT_EQ(r.reachedLevel, transient);
        EXPECT_EQ(r.dragged, transient);
        EXPECT_TRUE(script::MessageBoxes().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, DeviceFault,
                         ::testing::Values(Fault::CreateInputSystem, Fault::CreateKeyboard,
                                           Fault::KeyboardDataFormat,
                                           Fault::KeyboardCooperativeLevel, Fault::KeyboardAcquire,
                                           Fault::CreateMouse, Fault::MouseCooperativeLevel,
                                           Fault::MouseDataFormat, Fault::MouseAcquire,
                                           Fault::KeyboardRead, Fault::MouseRead),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(script::FaultName(info.param));
                         });

// A window manager that doesn't let a new window take the foreground: the
// game starts behind, and once the user brings the window to the front the
// first click is seen and the level opens.
TEST(FocusFault, StartedBehindTheLevelOpensOnceTheWindowIsInFront) {
    harness::Game game;
    script::SetFocus(false);
    const PathResult r = PathRunner(game, [] { script::SetFocus(true); }).Run();
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.glFault, "");
    EXPECT_TRUE(r.reachedLevel);
    EXPECT_TRUE(r.dragged);
    EXPECT_EQ(r.exitCode, 0);
}

// The foreground lost in the middle of a drag: the devices are lost, the
// mouse snapshot keeps the button down, so the panel goes on following the
// pointer; once the window is back in front the release is seen, the drag
// ends and the mouse works as before.
TEST(FocusFault, LostInTheMiddleOfADrag) {
    harness::Game game;
    ASSERT_TRUE(game.Start());
    const harness::GlDepths depths = harness::CurrentDepths();
    ASSERT_TRUE(game.Frames(3));
    script::SetButton(0, true); // past both slides
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, false);
    ASSERT_TRUE(game.Frames(1, 2100));
    ASSERT_TRUE(game.Frames(3, 2100));
    script::SetCursor(300, 316);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, true);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, false);
    ASSERT_TRUE(game.Frame());
    ASSERT_EQ(g_screens.state, LevelRunning);
    ControlPanel& panel = g_screens.level->panel;

    script::SetCursor(780, 500); // the grip
    script::SetButton(0, true);
    ASSERT_TRUE(game.Frames(2));
    ASSERT_TRUE(panel.dragging);
    script::SetFocus(false);
    script::SetCursor(780, 400);
    ASSERT_TRUE(game.Frames(2));
    const float whileAway = panel.posY;
    EXPECT_TRUE(panel.dragging);
    script::SetButton(0, false); // released while away: no device sees it
    script::SetCursor(780, 450);
    ASSERT_TRUE(game.Frames(2));
    EXPECT_TRUE(panel.dragging);
    EXPECT_GT(whileAway, 5.9f);

    script::SetFocus(true);
    ASSERT_TRUE(game.Frames(3));
    EXPECT_FALSE(panel.dragging);
    const float settled = panel.posY;
    script::SetCursor(700, 300);
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(panel.posY, settled);
    EXPECT_GE(panel.posY, 0.0f);
    EXPECT_LE(panel.posY, 600.0f - 149.0f);
    // The mouse answers again: a right click turns the selector.
    const int selector = panel.selectorValue;
    script::SetButton(1, true);
    ASSERT_TRUE(game.Frame());
    script::SetButton(1, false);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(panel.selectorValue, (selector + 1) % 5);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(harness::CurrentDepths(), depths);
    EXPECT_EQ(game.Close(), 0);
}

} // namespace
