// The main menu run frame by frame in the real game loop: the logo show, the
// page with its static, the hover step and its hit test, the press that starts
// the level, the GL state its drawing leaves and the textures it gives back.
#include "support/screens_art.h"
#include "support/game_harness.h"

#include "app/Application.h"
#include "graphics/TextureManager.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using harness::Game;
using namespace screens_art;
namespace script = plat::script;

namespace {

// What the preview area shows: scene k (1..5), static, or neither.
constexpr int kNoise = -1;
constexpr int kEmpty = 0;
constexpr int kOther = -2;

int PreviewShown() {
    // Samples right of the items, inside the preview area.
    if (WhitePixels(440, 150, 210, 350) > 1000) return kNoise;
    const Rgb a = PixelAt(600, 450), b = PixelAt(450, 160);
    if (a == kBackground && b == kBackground && WhitePixels(145, 147, 512, 360) == 0) return kEmpty;
    for (int k = 1; k <= 5; ++k)
        if (a == kScenes[k] && b == kScenes[k]) return k;
    return kOther;
}

int ItemY(int item) {
    return 300 - 40 * (item - 2);
}
// The right half of an item shows its text band, tinted.
Rgb ItemText(int item) {
    return PixelAt(370, ItemY(item) + 16);
}
Rgb White(int item) {
    return {TextRed(item), 255, 255};
}
Rgb Yellow(int item) {
    return {TextRed(item), 255, 0};
}

class MenuTest : public ::testing::Test {
protected:
    explicit MenuTest(const char* options = "800 600 200 24 0") : game(options) {}
    void SetUp() override {
        MakeData(game);
        ASSERT_TRUE(game.Start());
        baseline = NamesInUse(); // the font's and the cursor's
    }
    MainMenu& Menu() { return *g_screens.menu; }
    // Cursor over item k, a point well inside it.
    void Over(int item, int x = 250) { script::SetCursor(x, CursorYOver(item)); }

    Game game;
    std::vector<int> baseline;
};

TEST_F(MenuTest, LogoThenTitleThenThePageWhenNothingIsClicked) {
    // 250 ms a frame from 1 s: the logo's clock starts in frame 4 (2 s) and it
    // is passed in the first frame after 4 s; the title likewise 2 s later.
    std::vector<Rgb> seen;
    for (int frame = 1; frame <= 23; ++frame) {
        game.Frame(kStep);
        seen.push_back(PixelAt(700, 550)); // outside the preview area
    }
    for (int frame = 1; frame <= 23; ++frame) {
        const Rgb expected = frame <= 2    ? kBlack
                             : frame <= 12 ? kLogo
                             : frame <= 21 ? kTitle
                                           : kBackground;
        EXPECT_EQ(seen[frame - 1], expected) << "frame " << frame;
    }
    EXPECT_EQ(Menu().phase, MenuShown);
    EXPECT_EQ(Menu().slideShow, nullptr);
}

TEST_F(MenuTest, TwoPressesEndTheShowAndBuildThePageAtOnce) {
    game.Frames(3, kStep);
    EXPECT_EQ(PixelAt(700, 550), kLogo);
    Press(game);
    EXPECT_EQ(PixelAt(700, 550), kTitle);
    game.Frame(kStep);
    Press(game);
    EXPECT_EQ(Menu().phase, MenuShown);
    EXPECT_EQ(Menu().slideShow, nullptr);
    EXPECT_EQ(Menu().effectTimer, 4.5f);
    EXPECT_EQ(PixelAt(700, 550), kBackground);
    EXPECT_EQ(PreviewShown(), kNoise);
}

TEST_F(MenuTest, StaticFillsThePreviewAreaOnly) {
    ToPage(game);
    // 10000 points over 510 x 360 from (145, 147): a few collide, none stray.
    EXPECT_GT(WhitePixels(144, 146, 513, 363), 9000);
    EXPECT_EQ(WhitePixels(0, 0, 800, 600), WhitePixels(144, 146, 513, 363));
    EXPECT_EQ(PixelAt(700, 550), kBackground);
}

TEST_F(MenuTest, NoItemsAndNoInputDuringTheStaticAndTheFrameAfter) {
    ToPage(game); // page built at 2.5 s
    Over(2);
    // 2.75 .. 4.5 s: static; 4.75 s: neither static nor preview. Presses over
    // the top item all the while, every other frame (frame 1 reads the release
    // of the press that built the page, each later release is read by the
    // frame after its press).
    for (int frame = 1; frame <= 9; ++frame) {
        if (frame % 2 && frame > 1)
            Press(game);
        else
            game.Frame(kStep);
        SCOPED_TRACE(frame);
        EXPECT_EQ(g_screens.state, MenuRunning);
        EXPECT_EQ(Menu().hoveredItem, 0);
        EXPECT_FALSE(Menu().itemsVisible);
        EXPECT_EQ(PreviewShown(), frame < 9 ? kNoise : kEmpty);
        EXPECT_NE(ItemText(4).r, TextRed(4));
    }
    // 5 s: the items, and the hover step of the same frame finds the top item.
    game.Frame(kStep);
    EXPECT_TRUE(Menu().itemsVisible);
    EXPECT_EQ(Menu().hoveredItem, 2);
    EXPECT_EQ(g_screens.state, MenuRunning);
}

TEST_F(MenuTest, HoverSwitchesThePreviewThroughABurstOfStatic) {
    ToItems(game);
    EXPECT_EQ(Menu().hoveredItem, 1);
    EXPECT_EQ(PreviewShown(), 1);
    for (int item = 2; item <= 5; ++item) EXPECT_EQ(ItemText(item), White(item)) << item;
    // Left halves let the preview through the mask.
    EXPECT_EQ(PixelAt(200, ItemY(3) + 16), kScenes[1]);

    struct Step {
        int x, y; // cursor
        int hovered;
        int preview;
    };
    const int y3 = CursorYOver(3), y4 = CursorYOver(4);
    const Step steps[] = {
        {250, y3, 3, kNoise},  // none -> 3 at 5.25 s: static to 5.5 s
        {250, y3, 3, kNoise},  // 5.5 s: still (not past its end)
        {250, y3, 3, kEmpty},  // 5.75 s: the frame with neither
        {250, y3, 3, 3},       // 6 s: scene 3
        {250, y4, 4, kNoise},  // 3 -> 4
        {250, y4, 4, kNoise},  //
        {250, y4, 4, kEmpty},  //
        {250, y4, 4, 4},       // scene 4
        {400, y4 - 10, 4, 4},  // moving within item 4 changes nothing
        {700, 100, 1, kNoise}, // off the items: back to none, with static
        {700, 100, 1, kNoise}, //
        {700, 100, 1, kEmpty}, //
        {700, 100, 1, 1},      // scene 1
    };
    int i = 0;
    for (const Step& s : steps) {
        script::SetCursor(s.x, s.y);
        game.Frame(kStep);
        SCOPED_TRACE(i++);
        EXPECT_EQ(Menu().hoveredItem, s.hovered);
        EXPECT_EQ(PreviewShown(), s.preview);
        for (int item = 2; item <= 5; ++item)
            EXPECT_EQ(ItemText(item), item == s.hovered ? Yellow(item) : White(item)) << item;
    }
}

struct PressCase {
    const char* name;
    int item;             // 2..5, or 0 for a point on no item
    bool heldOnto;        // the button went down elsewhere and is held onto the item
    bool moveInSameFrame; // the cursor arrives in the frame of the press
    bool startsLevel;
};
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuPress : public MenuTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(MenuPress, OnlyAPressOverTheTopItemRequestsTheLevel) {
    const PressCase c = GetParam();
    ToItems(game);
    auto target = [&] {
        if (c.item)
            Over(c.item);
        else
            script::SetCursor(700, 100);
    };
    if (c.heldOnto) {
        script::SetCursor(700, 100);
        script::SetButton(0, true);
        game.Frame(kStep);
        target();
        game.Frame(kStep);
    } else {
        if (!c.moveInSameFrame) {
            target();
            game.Frame(kStep);
        }
        target();
        Press(game);
    }
    EXPECT_EQ(g_screens.state, c.startsLevel ? OpenLevel : MenuRunning);
    script::SetButton(0, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuPress,
                         ::testing::Values(PressCase{"TopItem", 2, false, false, true},
                                           PressCase{"TopItemInTheFrameItIsReached", 2, false, true,
                                                     true},
                                           PressCase{"HeldOntoTheTopItem", 2, true, false, false},
                                           PressCase{"Item3", 3, false, false, false},
                                           PressCase{"Item4", 4, false, false, false},
                                           PressCase{"Item5", 5, false, false, false},
                                           PressCase{"NoItem", 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the hit test's borders on a 480-high window: 170 < x < 426, 180 < y < 212 ----

struct BorderCase {
    int x, y;
    bool hit;
};
void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ")";
}

class SmallWindowMenu : public MenuTest, public ::testing::WithParamInterface<BorderCase> {
protected:
    SmallWindowMenu() : MenuTest("640 480 200 24 0") {}
};

TEST_P(SmallWindowMenu, TopItemBordersAreOutside) {
    const BorderCase c = GetParam();
    ToItems(game);
    EXPECT_EQ(Menu().HitTest(c.x, c.y, Menu().Item(2)), c.hit);
    script::SetCursor(c.x, c.y);
    game.Frame(kStep);
    EXPECT_EQ(Menu().hoveredItem, c.hit ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Borders, SmallWindowMenu,
                         ::testing::Values(BorderCase{171, 181, true}, BorderCase{425, 211, true},
                                           BorderCase{300, 196, true}, BorderCase{170, 196, false},
                                           BorderCase{426, 196, false}, BorderCase{300, 180, false},
                                           BorderCase{300, 212, false}));

// ---- a cursor outside the window's pixel range ------------------------------------------

struct OutsideCase {
    int x, y;
    int hovered; // afterwards, having been on item 3
};
void PrintTo(const OutsideCase& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ")";
}

class MenuCursorOutside : public MenuTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(MenuCursorOutside, ChangesNothing) {
    const OutsideCase c = GetParam();
    ToItems(game);
    Over(3);
    game.Frames(4, kStep);
    ASSERT_EQ(PreviewShown(), 3);
    script::SetCursor(c.x, c.y);
    Press(game);
    EXPECT_EQ(Menu().hoveredItem, c.hovered);
    EXPECT_EQ(g_screens.state, MenuRunning);
    if (c.hovered == 3) {
        EXPECT_EQ(Menu().effectTimer, 0.0f);
        EXPECT_EQ(PreviewShown(), 3);
        EXPECT_EQ(ItemText(3), Yellow(3));
    }
}

INSTANTIATE_TEST_SUITE_P(Points, MenuCursorOutside,
                         ::testing::Values(OutsideCase{-1, 340, 3}, OutsideCase{801, 340, 3},
                                           OutsideCase{250, -1, 3}, OutsideCase{250, 601, 3},
                                           // the edges themselves are inside
                                           OutsideCase{800, 340, 1}, OutsideCase{250, 600, 1}));

// ---- GL state --------------------------------------------------------------------------

TEST_F(MenuTest, DrawingLeavesTheStacksAndTheDocumentedFlags) {
    ToItems(game);
    MainMenu& menu = Menu();
    glEnable(GL_DEPTH_TEST);
    const harness::GlDepths before = harness::CurrentDepths();

    // The whole page: the colour set before the bracket stays current.
    glColor4f(0.2f, 0.3f, 0.4f, 1);
    menu.Render();
    EXPECT_EQ(harness::CurrentDepths(), before);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[2], 1);
    EXPECT_FLOAT_EQ(colour[3], 0.9f);

    Begin2D();
    const harness::GlDepths inside = harness::CurrentDepths();
    glColor4f(0.2f, 0.3f, 0.4f, 1);
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    menu.effectTimer = g_app.clock.now + 1;
    menu.DrawStaticNoise();
    EXPECT_EQ(harness::CurrentDepths(), inside);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    menu.DrawItems();
    EXPECT_EQ(harness::CurrentDepths(), inside);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    End2D();
    EXPECT_EQ(harness::CurrentDepths(), before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- textures ----------------------------------------------------------------------------

TEST_F(MenuTest, DestroyedDuringTheShowItGivesBackTheLogoSlides) {
    game.Frames(3, kStep);
    ASSERT_EQ(Menu().phase, ShowRunning);
    // The show Attach made was replaced, not kept beside the new one.
    const std::vector<int> names = NamesInUse();
    EXPECT_EQ(names.size(), baseline.size() + 2);
    g_screens.DestroyMenu();
    EXPECT_EQ(NamesInUse(), baseline);
    for (int name : names) {
        if (std::find(baseline.begin(), baseline.end(), name) == baseline.end()) {
            EXPECT_FALSE(glIsTexture(GLuint(name))) << name;
        }
    }
}

TEST_F(MenuTest, DestroyedAfterThePageItGivesBackEachTextureOnce) {
    ToItems(game);
    MainMenu& menu = Menu();
    std::set<int> own = {menu.textTexture, menu.textMaskTexture};
    for (const Picture& picture : menu.pictures) {
        ASSERT_EQ(picture.count, 1);
        own.insert(picture.textureIds[0]);
    }
    EXPECT_EQ(own.size(), 8u) << "eight distinct names";
    EXPECT_EQ(own.count(-1), 0u);
    EXPECT_EQ(NamesInUse().size(), baseline.size() + 8) << "the logo slides went back";
    g_screens.DestroyMenu();
    EXPECT_EQ(NamesInUse(), baseline);
    for (int name : own) EXPECT_FALSE(glIsTexture(GLuint(name))) << name;
}

} // namespace
