// The level's control panel on a real GL context: hit tests, dragging and its
// clamps, expanding and collapsing, the cursor buttons, the selector and what
// each state draws, from an atlas of flat colours written for the test.
#include "support/flat_art.h"
#include "support/game_harness.h"

#include "screens/ControlPanel.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace script = plat::script;

namespace {

using flat_art::Color;
using flat_art::Image;
using flat_art::kBlack;
using flat_art::kClear;
using flat_art::kWhite;

const Color kSideBar{220, 0, 0};
const Color kExtension{0, 220, 0};
const Color kPlate{0, 0, 220};
const Color kButtons{220, 220, 0};
const Color kSelector[5] = {
    {255, 0, 255}, {0, 255, 255}, {255, 128, 0}, {128, 0, 255}, {255, 255, 255}};
const int kSelectorAtlasX[5] = {829, 856, 882, 908, 934};

// The atlas in the panel's layout: every region a flat colour, the plate's
// first 10 columns cut out of the figure (black image, white mask) so that the
// background shows there; the selector's pictures side by side with black gaps.
void WritePanelArt(const std::string& folder) {
    Image image(1024, 256, kBlack), mask(1024, 256, kWhite);
    image.Fill(0, 107, 12, 149, kSideBar);
    image.Fill(12, 107, 615, 149, kExtension);
    image.Fill(627, 107, 174, 149, kPlate);
    image.Fill(627, 107, 10, 149, kBlack);
    mask.Fill(0, 107, 627, 149, kBlack);
    mask.Fill(637, 107, 164, 149, kBlack);
    image.Fill(828, 231, 107, 25, kButtons);
    for (int v = 0; v < 5; ++v) image.Fill(kSelectorAtlasX[v], 136, 24, 94, kSelector[v]);
    image.Save(folder + "/menu.tga");
    mask.Save(folder + "/menuMask.tga");
}

// The game folder's Data/ becomes a tree of its own: the generated font and
// cursor (when there are any) and the test's atlas.
void UseTestData() {
    flat_art::UseOwnData();
    fs::create_directories("Data/Menu");
    WritePanelArt("Data/Menu");
}

class Panel : public ::testing::Test {
protected:
    explicit Panel(const char* options = "800 600 200 24 0") : game(std::string(options)) {}

    void SetUp() override {
        UseTestData();
        ASSERT_TRUE(game.Start());
        Place(627, 5.9f);
    }

    // As the level screen does it: Setup, then the start position.
    void Place(float x, float y) {
        ASSERT_TRUE(panel.Setup());
        panel.posX = panel.savedX = x;
        panel.posY = panel.savedY = y;
    }

    // One idle turn's worth of input: the mouse as given, a poll, the panel.
    bool Step(int x, int y, bool left, bool right = false) {
        script::SetCursor(x, y);
        script::SetButton(0, left);
        script::SetButton(1, right);
        g_app.input.Poll();
        return panel.HandleInput();
    }
    // A left click: pressed on one turn, released on the next.
    bool Click(int x, int y) {
        const bool taken = Step(x, y, true);
        Step(x, y, false);
        return taken;
    }

    // The panel alone over a grey frame.
    void Render() {
        flat_art::ClearFrame();
        panel.Draw();
    }
    // The colour at a point given relative to the panel's position.
    Color At(float dx, float dy) {
        return flat_art::ColorAt(int(panel.posX + dx), int(panel.posY + dy));
    }

    harness::Game game;
    ControlPanel panel;
};

class PanelOn640 : public Panel {
protected:
    PanelOn640() : Panel("640 480 200 24 0") {}
};

// ---- hit tests ---------------------------------------------------------------

struct HitCase {
    const char* name;
    int x, y, region;
    bool hit;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const HitCase& c, std::ostream* out) {
    *out << c.name;
}

class PanelHitTest : public Panel, public ::testing::WithParamInterface<HitCase> {};

TEST_P(PanelHitTest, TruncatesOffsetsAndTestsBothBoundsStrictly) {
    const HitCase& c = GetParam();
    EXPECT_EQ(panel.HitTest(c.x, c.y, c.region), c.hit);
}

// The panel at (627, 5.9) on 800 x 600. The cursor's test point is its
// sprite's top-left corner: (x, 600 - y + 32).
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelHitTest,
    ::testing::Values(HitCase{"plate_ix73_iy66", 700, 560, 0, true},
                      HitCase{"handle_ix5_iy11", 780, 500, 7, true},
                      HitCase{"plate_left_edge_ix0", 627, 560, 0, false},
                      HitCase{"plate_ix1", 628, 560, 0, true},
                      HitCase{"plate_ix173", 800, 560, 0, true},
                      HitCase{"plate_right_edge_ix174", 801, 560, 0, false},
                      HitCase{"plate_bottom_edge_iy0", 700, 626, 0, false}, // 0.1
                      HitCase{"plate_iy1", 700, 625, 0, true},              // 1.1
                      HitCase{"plate_iy148", 700, 478, 0, true},            // 148.1
                      HitCase{"plate_top_edge_iy149", 700, 477, 0, false},  // 149.1
                      HitCase{"handle_left_edge", 775, 500, 7, false},
                      HitCase{"handle_right_edge", 795, 500, 7, false},
                      HitCase{"side_bar_after_setup_at_minus_12", 616, 560, 5, true},
                      HitCase{"left_of_side_bar", 615, 560, 5, false},
                      HitCase{"button3", 721, 517, 3, true},
                      HitCase{"between_buttons_2_and_3", 707, 517, 3, false},
                      HitCase{"far_outside_int_range", INT_MIN, INT_MAX, 0, false},
                      HitCase{"far_outside_other_way", INT_MAX, INT_MIN, 0, false},
                      HitCase{"region_9_does_not_exist", 700, 560, 9, false},
                      HitCase{"region_minus_1_does_not_exist", 700, 560, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- dragging ----------------------------------------------------------------

struct DragCase {
    const char* name;
    bool expanded;
    float startX, startY;
    int moveX, moveY; // cursor motion between the two polls, desktop y down
    float endX, endY;
};

void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class PanelDrag : public PanelOn640, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PanelDrag, FollowsTheCursorWithinTheWindow) {
    const DragCase& c = GetParam();
    Place(c.startX, c.startY);
    panel.expanded = c.expanded;
    script::SetCursor(300, 300);
    g_app.input.Poll();
    script::SetCursor(300 + c.moveX, 300 + c.moveY);
    g_app.input.Poll();
    panel.Drag();
    EXPECT_FLOAT_EQ(panel.posX, c.endX);
    EXPECT_FLOAT_EQ(panel.posY, c.endY);
}

// On 640 x 480: the plate is 174 x 149, the side bar 12 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelDrag,
    ::testing::Values(
        // 500 + 172 > 640: flush with the right edge.
        DragCase{"right_past_edge_goes_flush", false, 400, 100, 100, 0, 466, 100},
        // 468 + 172 = 640 is not past it: the plate overhangs by 2.
        DragCase{"right_to_overhang_of_2_stays", false, 400, 100, 68, 0, 468, 100},
        DragCase{"left_past_side_bar_width", false, 20, 100, -15, 0, 12, 100},
        DragCase{"follows_freely", false, 200, 100, 30, -20, 230, 120},
        DragCase{"up_past_top", false, 200, 300, 0, -100, 200, 331},
        DragCase{"down_past_bottom", false, 200, 50, 0, 60, 200, 0},
        DragCase{"expanded_moves_only_vertically", true, 615, 100, -300, -50, 615, 150},
        DragCase{"expanded_still_clamped", true, 615, 100, 0, 400, 615, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The handle of a collapsed panel at (300, 100) on 800 x 600 is at window
// x 449..467, y 216..234: the cursor (458, 407) puts the test point at its middle.
TEST_F(Panel, HandlePressStartsADragThatMovesOnTheFollowingHeldFrames) {
    Place(300, 100);
    panel.expanded = false;
    Step(450, 400, false);
    // The cursor moved since the last turn, but the press itself moves nothing.
    EXPECT_TRUE(Step(458, 407, true));
    EXPECT_TRUE(panel.dragging);
    EXPECT_FLOAT_EQ(panel.posX, 300);
    EXPECT_FLOAT_EQ(panel.posY, 100);

    EXPECT_TRUE(Step(478, 397, true));
    EXPECT_FLOAT_EQ(panel.posX, 320);
    EXPECT_FLOAT_EQ(panel.posY, 110);
    // The drag goes on wherever the cursor goes while the button is held.
    EXPECT_TRUE(Step(100, 597, true));
    EXPECT_FLOAT_EQ(panel.posX, 12);
    EXPECT_FLOAT_EQ(panel.posY, 0);

    // Releasing ends it; later motion moves nothing.
    Step(100, 597, false);
    EXPECT_FALSE(panel.dragging);
    Step(400, 300, false);
    EXPECT_FLOAT_EQ(panel.posX, 12);
    EXPECT_FLOAT_EQ(panel.posY, 0);
}

TEST_F(Panel, PressOffTheHandleDoesNotDrag) {
    Place(300, 100);
    panel.expanded = false;
    Step(440, 407, false);
    EXPECT_TRUE(Step(440, 407, true)); // on the plate, left of the handle
    EXPECT_FALSE(panel.dragging);
    Step(458, 407, true); // held onto the handle: not a press
    EXPECT_FALSE(panel.dragging);
}

TEST_F(Panel, CursorOutsideTheWindowIsIgnoredAndTheDragResumesWhenBack) {
    Place(300, 100);
    panel.expanded = false;
    Step(458, 407, false);
    Step(458, 407, true);
    ASSERT_TRUE(panel.dragging);

    // Outside: not even a release or a right press is seen.
    EXPECT_FALSE(Step(801, 407, false, true));
    EXPECT_TRUE(panel.dragging);
    EXPECT_EQ(panel.selectorValue, 0);
    EXPECT_FLOAT_EQ(panel.posX, 300);

    // Back inside with the button down again: the drag goes on, from where
    // the cursor was last seen.
    EXPECT_TRUE(Step(781, 407, true));
    EXPECT_TRUE(panel.dragging);
    EXPECT_FLOAT_EQ(panel.posX, 280);
}

// The button let go while the cursor is outside: that frame's Released is
// ignored with the rest, so back inside the button first reads Up, never
// Released. Up ends the drag all the same, and the panel stops following.
TEST_F(Panel, ReleaseOutsideTheWindowEndsTheDragOnTheFirstUpFrameBackInside) {
    Place(300, 100);
    panel.expanded = false;
    Step(458, 407, false);
    Step(458, 407, true);
    Step(478, 407, true);
    ASSERT_TRUE(panel.dragging);
    ASSERT_FLOAT_EQ(panel.posX, 320);

    Step(801, 407, false); // released outside
    ASSERT_EQ(g_app.input.MouseButtonState(0), Released);
    EXPECT_TRUE(panel.dragging);

    Step(781, 407, false);
    ASSERT_EQ(g_app.input.MouseButtonState(0), Up);
    EXPECT_FALSE(panel.dragging);
    Step(700, 300, false);
    EXPECT_FLOAT_EQ(panel.posX, 320);
    EXPECT_FLOAT_EQ(panel.posY, 100);
}

TEST_F(Panel, WindowBoundsAreInclusive) {
    struct Point {
        int x, y;
        bool inside;
    };
    const Point points[] = {{-1, 300, false},  {801, 300, false}, {400, -1, false},
                            {400, 601, false}, {0, 0, true},      {800, 600, true}};
    for (const Point& p : points) {
        const int before = panel.selectorValue;
        Step(p.x, p.y, false, true);
        Step(p.x, p.y, false, false);
        EXPECT_EQ(panel.selectorValue, p.inside ? (before + 1) % 5 : before) << p.x << ", " << p.y;
    }
}

// ---- expanding and collapsing ------------------------------------------------

// With the panel collapsed at (300, 100), the side bar spans window x 288..300;
// once expanded at 615 and drawn, it hangs at -616: window x -1..11, over the
// extension's left end (x 1..616) at x 2..10.
TEST_F(Panel, SideBarExpandsAndTheOverlapCollapsesBackToTheSavedPlace) {
    Place(300, 100);
    panel.expanded = false;
    panel.Draw();

    EXPECT_TRUE(Click(294, 450));
    EXPECT_TRUE(panel.expanded);
    EXPECT_FLOAT_EQ(panel.posX, 615);
    EXPECT_FLOAT_EQ(panel.posY, 100);
    EXPECT_FLOAT_EQ(panel.savedX, 300);
    panel.Draw();

    // The side bar outside the extension and the extension outside the side
    // bar both leave it expanded; the extension takes the click.
    EXPECT_FALSE(Click(0, 450));
    EXPECT_TRUE(Click(300, 450));
    EXPECT_TRUE(panel.expanded);
    // Held onto the overlap: not a press.
    Step(300, 450, true);
    Step(5, 450, true);
    EXPECT_TRUE(panel.expanded);
    Step(5, 450, false);

    EXPECT_TRUE(Click(5, 450));
    EXPECT_FALSE(panel.expanded);
    EXPECT_FLOAT_EQ(panel.posX, 300);
    EXPECT_FLOAT_EQ(panel.posY, 100);
}

TEST_F(Panel, ExpandKeepsTheDraggedHeightAndCollapseRestoresTheSavedOne) {
    Place(300, 100);
    panel.expanded = false;
    panel.posY = 250; // moved since it was placed
    EXPECT_TRUE(Click(294, 300));
    EXPECT_FLOAT_EQ(panel.posY, 250);
    panel.Draw();
    panel.posY = 50;
    EXPECT_TRUE(Click(5, 500));
    EXPECT_FALSE(panel.expanded);
    EXPECT_FLOAT_EQ(panel.posX, 300);
    EXPECT_FLOAT_EQ(panel.posY, 250);
}

// ---- cursor buttons and selector ---------------------------------------------

TEST_F(Panel, SetupSelectsNoButtonAndLeavesTheCursorPicture) {
    EXPECT_EQ(g_app.input.cursorFrame, 3);
    g_app.input.cursorFrame = 1;
    ControlPanel fresh;
    fresh.Setup();
    EXPECT_EQ(fresh.selectedButton, 12);
    EXPECT_EQ(fresh.selectorValue, 0);
    EXPECT_TRUE(fresh.expanded);
    EXPECT_FALSE(fresh.dragging);
    EXPECT_EQ(g_app.input.cursorFrame, 1);
}

TEST_F(Panel, ButtonPressSelectsItAndTheCursorPicture) {
    // Button centres at the panel's start place (627, 5.9).
    const int centreX[5] = {0, 669, 694, 721, 748};
    for (int button : {3, 1, 4, 2}) {
        EXPECT_TRUE(Click(centreX[button], 517));
        EXPECT_EQ(panel.selectedButton, button);
        EXPECT_EQ(g_app.input.cursorFrame, button - 1);
    }
    // The plate away from the buttons, and a held button, change nothing.
    EXPECT_TRUE(Click(700, 560));
    Step(700, 560, true);
    Step(721, 517, true);
    Step(721, 517, false);
    EXPECT_EQ(panel.selectedButton, 2);
    EXPECT_EQ(g_app.input.cursorFrame, 1);
}

TEST_F(Panel, RightPressesCycleTheSelectorAnywhereAlsoDuringADrag) {
    const int expected[] = {1, 2, 3, 4, 0, 1};
    for (int value : expected) {
        Step(40, 40, false, true);
        Step(40, 40, false, false);
        EXPECT_EQ(panel.selectorValue, value);
    }
    Place(300, 100);
    panel.expanded = false;
    Step(458, 407, false);
    Step(458, 407, true);
    ASSERT_TRUE(panel.dragging);
    EXPECT_TRUE(Step(468, 407, true, true));
    EXPECT_EQ(panel.selectorValue, 1);
    EXPECT_FLOAT_EQ(panel.posX, 310);
}

// ---- drawing -----------------------------------------------------------------

TEST_F(Panel, DrawsPlateExtensionAndSideBarByState) {
    Place(615, 100);
    Render();
    EXPECT_EQ(At(90, 140), kPlate);
    EXPECT_EQ(At(5, 70), kClear) << "the plate's cut-out shows the frame";
    EXPECT_EQ(At(-300, 70), kExtension);
    EXPECT_EQ(At(-603, 70), kExtension);
    EXPECT_EQ(At(-606, 70), kSideBar) << "the side bar hangs over the extension's end";
    EXPECT_EQ(At(90, -10), kClear);

    panel.posX = 300;
    panel.expanded = false;
    Render();
    EXPECT_EQ(At(90, 140), kPlate);
    EXPECT_EQ(At(-6, 70), kSideBar);
    EXPECT_EQ(At(-13, 70), kClear);
    EXPECT_EQ(At(-200, 70), kClear) << "no extension while collapsed";
}

TEST_F(Panel, SelectedButtonIsDrawnOpaqueOverThePlate) {
    Place(300, 100);
    Render();
    for (float x : {42.0f, 67.0f, 94.0f, 121.0f}) EXPECT_EQ(At(x, 109), kPlate);

    EXPECT_TRUE(Click(394, 417)); // button 3, at (80, 97) on the panel
    ASSERT_EQ(panel.selectedButton, 3);
    Render();
    EXPECT_EQ(At(94, 109), kButtons);
    EXPECT_EQ(At(81, 98), kButtons);
    EXPECT_EQ(At(107, 121), kButtons);
    EXPECT_EQ(At(67, 109), kPlate);
    EXPECT_EQ(At(121, 109), kPlate);
}

// The selector shows 24 texel columns over its 25 pixels: both its first and
// its last pixel column still fall on the picture, not the gaps around it.
TEST_F(Panel, SelectorShowsThePictureOfItsValue) {
    Place(300, 100);
    for (int v = 0; v < 5; ++v) {
        panel.selectorValue = v;
        Render();
        for (float x : {132.0f, 144.0f, 156.0f})
            for (float y : {12.0f, 58.0f, 105.0f})
                EXPECT_EQ(At(x, y), kSelector[v]) << "value " << v << " at " << x << ", " << y;
        EXPECT_EQ(At(157, 58), kPlate);
        EXPECT_EQ(At(144, 106), kPlate);
    }
}

TEST_F(Panel, DrawLeavesTheStacksAndBlendingOff) {
    for (bool expanded : {true, false}) {
        panel.expanded = expanded;
        panel.selectedButton = 2;
        const harness::GlDepths before = harness::CurrentDepths();
        Render();
        EXPECT_EQ(harness::CurrentDepths(), before);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
