// The screen state machine in the real game loop: which frames draw which
// screen, the path from the menu's top item to the level, and the states no
// screen enters by itself (set here directly).
#include "support/screens_art.h"
#include "support/game_harness.h"

#include "app/Application.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using harness::Game;
using namespace screens_art;
namespace script = plat::script;

namespace {

// Each test steps its own started game frame by frame and reads the result from the global
// g_screens, which some tests also overwrite to force a state that play would not reach.
class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeData(game);
        ASSERT_TRUE(game.Start());
    }
    // From the page's items, a press on the top item and one more frame.
    void ToLevel() {
        // ASSERT_EQ is fatal only to this helper: when it fails, ToLevel returns and the calling
        // test still runs on.
        ToItems(game);
        script::SetCursor(250, CursorYOver(2));
        Press(game);
        // The press only moves the state to OpenLevel. The level is made in the frame after it, so
        // the state is not LevelRunning until this frame has run.
        game.Frame(kStep);
        ASSERT_EQ(g_screens.state, LevelRunning);
    }
    Game game;
};

// The state moves one step a frame, Starting to OpenMenu to MenuRunning. The frame that makes the
// menu doesn't draw it yet, so the logo appears one frame after the menu exists.
TEST_F(ScreenManagerTest, FirstTwoFramesDrawNoScreenAndTheShowFromTheThird) {
    EXPECT_EQ(g_screens.state, Starting);
    game.Frame(kStep);
    EXPECT_EQ(g_screens.state, OpenMenu);
    EXPECT_EQ(g_screens.menu, nullptr);
    EXPECT_TRUE(FrameIsBlack());

    game.Frame(kStep);
    EXPECT_EQ(g_screens.state, MenuRunning);
    ASSERT_NE(g_screens.menu, nullptr);
    EXPECT_EQ(g_screens.menu->owner, &g_screens);
    EXPECT_EQ(g_screens.menu->phase, StartShow);
    EXPECT_TRUE(FrameIsBlack());

    game.Frame(kStep);
    EXPECT_EQ(g_screens.menu->phase, ShowRunning);
    // Opposite corners of the 800 by 600 picture, so a slide that is shifted or too small fails
    // one of the two.
    EXPECT_EQ(PixelAt(0, 0), kLogo);
    EXPECT_EQ(PixelAt(799, 599), kLogo);
}

TEST_F(ScreenManagerTest, PressOnTheTopItemOpensTheLevelAndKeepsTheMenu) {
    ToItems(game);
    script::SetCursor(250, CursorYOver(2));
    Press(game);
    EXPECT_EQ(g_screens.state, OpenLevel);
    EXPECT_EQ(g_screens.level, nullptr);
    EXPECT_TRUE(FrameIsBlack()) << "the frame of the press draws no screen";

    game.Frame(kStep);
    EXPECT_EQ(g_screens.state, LevelRunning);
    ASSERT_NE(g_screens.level, nullptr);
    EXPECT_EQ(PixelAt(400, 300), kPlate);
    EXPECT_EQ(PixelAt(700, 550), kPlate);

    // The menu stays, neither updated nor drawn, with everything it loaded.
    ASSERT_NE(g_screens.menu, nullptr);
    MainMenu& menu = *g_screens.menu;
    const std::vector<int> names = NamesInUse();
    std::vector<int> own = {menu.textTexture, menu.textMaskTexture};
    for (const Picture& picture : menu.pictures) own.push_back(picture.textureIds[0]);
    // Two separate conditions: the name is still listed as in use, and GL still has a texture
    // object behind it.
    for (int name : own) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_TRUE(glIsTexture(GLuint(name))) << name;
    }
    // A menu that was still updated would follow the cursor to item 4 and move its timer during
    // the four frames. Both values staying put shows that it is idle.
    const float effect = menu.effectTimer;
    script::SetCursor(250, CursorYOver(4));
    game.Frames(4, kStep);
    EXPECT_EQ(menu.hoveredItem, 2);
    EXPECT_EQ(menu.effectTimer, effect);
}

// One forced close: the state and nextState written into g_screens, and what must be left one
// frame later.
struct CloseCase {
    const char* name;
    int state, nextState;
    bool menuAfter, levelAfter; // still there after the close
    int stateAfter;
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseStates : public ScreenManagerTest, public ::testing::WithParamInterface<CloseCase> {};

// ToLevel leaves both the menu and the level alive, so each case shows that one screen is
// destroyed and also that the other is left alone.
TEST_P(CloseStates, DestroyTheirScreenAndGoOnToNextState) {
    const CloseCase c = GetParam();
    ToLevel();
    g_screens.state = c.state;
    g_screens.nextState = c.nextState;
    game.Frame(kStep);
    EXPECT_EQ(g_screens.menu != nullptr, c.menuAfter);
    EXPECT_EQ(g_screens.level != nullptr, c.levelAfter);
    EXPECT_EQ(g_screens.state, c.stateAfter);
    // The close uses nextState up: it is copied into state and falls back to Starting, so an old
    // target can't steer a later close.
    EXPECT_EQ(g_screens.nextState, Starting);
    EXPECT_TRUE(FrameIsBlack());
    if (c.stateAfter != Starting) return;

    // Back through the start: the menu made anew two frames later.
    game.Frame(kStep);
    EXPECT_EQ(g_screens.state, OpenMenu);
    game.Frame(kStep);
    EXPECT_EQ(g_screens.state, MenuRunning);
    ASSERT_NE(g_screens.menu, nullptr);
    // After CloseLevel the old menu was still there, long past its show. StartShow therefore tells
    // a newly made menu from the kept one.
    EXPECT_EQ(g_screens.menu->phase, StartShow);
    EXPECT_EQ(g_screens.menu->owner, &g_screens);
    game.Frame(kStep);
    EXPECT_EQ(PixelAt(400, 300), kLogo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseStates,
    ::testing::Values(
        CloseCase{"CloseMenu", CloseMenu, Starting, false, true, Starting},
        CloseCase{"CloseLevel", CloseLevel, Starting, true, false, Starting},
        CloseCase{"CloseMenuToOpenLevel", CloseMenu, OpenLevel, false, true, OpenLevel},
        CloseCase{"CloseLevelToCloseAll", CloseLevel, CloseAll, true, false, CloseAll}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenManagerTest, CloseAllDestroysBothAndStays) {
    ToLevel();
    g_screens.state = CloseAll;
    // The first pass destroys both screens. The later passes show that the state has no way out,
    // by time or by a press.
    for (int frame = 0; frame < 3; ++frame) {
        Press(game);
        EXPECT_EQ(g_screens.state, CloseAll);
        EXPECT_EQ(g_screens.menu, nullptr);
        EXPECT_EQ(g_screens.level, nullptr);
        EXPECT_TRUE(FrameIsBlack());
        game.Frame(kStep);
    }
}

class OutOfRangeState : public ScreenManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutOfRangeState, DoesNothing) {
    game.Frames(3, kStep); // the logo show is up
    // Kept for comparison at the end, where the same pointer must still be in g_screens.
    MainMenu* menu = g_screens.menu;
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->slideShow, nullptr);
    g_screens.state = GetParam();
    // Seconds pass and the button is pressed: nothing runs, nothing is drawn.
    for (int frame = 0; frame < 4; ++frame) {
        Press(game, 2000);
        EXPECT_TRUE(FrameIsBlack());
        game.Frame(kStep);
    }
    EXPECT_EQ(g_screens.state, GetParam());
    EXPECT_EQ(g_screens.menu, menu);
    EXPECT_EQ(g_screens.level, nullptr);
    ASSERT_EQ(menu->phase, ShowRunning);
    ASSERT_NE(menu->slideShow, nullptr);
    EXPECT_EQ(menu->slideShow->current, 0);
    // AdvanceByTime sets startTime to the clock's reading on its first call, so a value of 0 after
    // all these seconds means the show was never advanced.
    EXPECT_EQ(menu->slideShow->startTime, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(States, OutOfRangeState, ::testing::Values(-1, 8, 1000));

} // namespace
