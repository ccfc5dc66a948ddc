// What one frame pass draws on every screen, run through the real game loop:
// the HUD lines come after the cursor sprite, so the text stays readable where
// the sprite covers it.
#include "support/game_harness.h"
#include "support/screens_art.h"

#include "screens/ScreenManager.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

using harness::Game;
using namespace screens_art;
namespace script = plat::script;

namespace {

// The flat art, with a font sheet of solid white (every glyph a white 16 x 16
// cell) and a cursor of solid black (a black mask and a black image): wherever
// the two overlap, the one drawn last shows.
void MakeFrameData(const Game& game) {
    MakeData(game);
    const std::string data = game.folder.path + "/Data";
    WriteFlat(data + "/Font/baseFont.tga", kWhite);
    WriteFlat(data + "/Mouse/mouseMask.tga", kBlack);
}

enum class Screen { Slide, Menu, Level };

const char* Name(Screen screen) {
    switch (screen) {
    case Screen::Slide:
        return "Slide";
    case Screen::Menu:
        return "Menu";
    case Screen::Level:
        return "Level";
    }
    return "?";
}

// From start-up to the given screen, 250 ms a frame.
void ReachScreen(Game& game, Screen screen) {
    switch (screen) {
    case Screen::Slide:
        game.Frames(3, kStep);
        break;
    case Screen::Menu:
        ToItems(game);
        break;
    case Screen::Level:
        ToItems(game);
        script::SetCursor(250, CursorYOver(2));
        Press(game);
        game.Frame(kStep);
        break;
    }
}

// The cursor at desktop (5, 595) of 800 x 600: its 32 x 32 sprite covers window
// x 5..36, y 5..36, over the start of both HUD lines, "FPS 4" from (10, 10) and
// "5 595" from (30, 30), 16 x 16 a glyph.
constexpr int kCursorX = 5, kCursorY = 595;
struct Point {
    const char* what;
    int x, y;
};
constexpr Point kFpsUnderCursor{"FPS line under the cursor", 20, 18};
constexpr Point kPositionUnderCursor{"position line under the cursor", 34, 34};
constexpr Point kCursorOnly{"cursor, off both lines", 7, 7};
constexpr Point kFpsOnly{"FPS line, off the cursor", 60, 18};

class FrameOnEveryScreen : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        MakeFrameData(game);
        ASSERT_TRUE(game.Start());
        ReachScreen(game, GetParam());
    }
    Game game;
};

TEST_P(FrameOnEveryScreen, HudLinesAreDrawnOverTheCursor) {
    const int expectedState = GetParam() == Screen::Level ? LevelRunning : MenuRunning;
    ASSERT_EQ(g_screens.state, expectedState);
    script::SetCursor(kCursorX, kCursorY);
    game.Frame(kStep);
    ASSERT_EQ(g_app.input.cursorY, kCursorY);

    // The text adds white over whatever lies under it, the sprite is black:
    // the text on top comes out near white (at least 0.9 of it, the menu's
    // alpha), the sprite on top black.
    for (const Point& p : {kFpsUnderCursor, kPositionUnderCursor, kFpsOnly}) {
        const Rgb pixel = PixelAt(p.x, p.y);
        EXPECT_GE(pixel.r, 229) << p.what;
        EXPECT_GE(pixel.g, 229) << p.what;
        EXPECT_GE(pixel.b, 229) << p.what;
    }
    // The sprite is there, where no line covers it.
    EXPECT_EQ(PixelAt(kCursorOnly.x, kCursorOnly.y), kBlack) << kCursorOnly.what;
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameOnEveryScreen,
                         ::testing::Values(Screen::Slide, Screen::Menu, Screen::Level),
                         [](const auto& info) { return std::string(Name(info.param)); });

} // namespace
