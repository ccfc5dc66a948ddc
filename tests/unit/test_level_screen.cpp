// The level screen on a real GL context: the scene it builds, which layers it
// draws, the panel over them, its input and what its destruction gives back,
// from flat-colour art written for the test.
#include "support/flat_art.h"
#include "support/game_harness.h"
#include "support/gl_fixtures.h"

#include "graphics/TextureManager.h"
#include "screens/LevelScreen.h"
#include "screens/ScreenManager.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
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

const Color kOutside{200, 0, 0};  // background texels the level must not show
const Color kBorder{0, 200, 0};   // the shown area's outermost texels
const Color kInside{0, 0, 200};   // the rest of the shown area
const Color kFigure{220, 220, 0}; // the foreground sprite's figure
const Color kPlate{220, 0, 220};  // the panel's main plate

// Level art: the background's top-left 800 x 600 texels (rows 424..1023) framed
// by a one-texel border; the sprite's figure a 100 x 100 square whose lower-left
// corner is 100, 300 pixels into the sprite; the panel's atlas showing only its
// main plate.
void WriteLevelArt() {
    fs::create_directories("Data/Level1/Scene1");
    fs::create_directories("Data/Menu");
    Image background(1024, 1024, kOutside);
    background.Fill(0, 424, 800, 600, kBorder);
    background.Fill(1, 425, 798, 598, kInside);
    background.Save("Data/Level1/Scene1/plate003-0.tga");

    Image image(512, 1024, kBlack), mask(512, 1024, kWhite);
    image.Fill(100, 724, 100, 100, kFigure);
    mask.Fill(100, 724, 100, 100, kBlack);
    image.Save("Data/Level1/Scene1/plate003-2.tga");
    mask.Save("Data/Level1/Scene1/plate003-1.tga");

    Image atlas(1024, 256, kBlack), atlasMask(1024, 256, kWhite);
    atlas.Fill(627, 107, 174, 149, kPlate);
    atlasMask.Fill(627, 107, 174, 149, kBlack);
    atlas.Save("Data/Menu/menu.tga");
    atlasMask.Save("Data/Menu/menuMask.tga");

    for (const auto& [name, color] :
         {std::pair{"red", Color{255, 0, 0}}, std::pair{"green", Color{0, 255, 0}},
          std::pair{"yellow", Color{255, 255, 0}}})
        Image(4, 4, color).Save(std::string("Data/") + name + ".tga");
}

using fixtures::InSlots;
using fixtures::UsedSlots;

class Level : public ::testing::Test {
protected:
    void SetUp() override {
        flat_art::UseOwnData();
        WriteLevelArt();
        ASSERT_TRUE(game.Start());
    }

    void Render(LevelScreen& level) {
        flat_art::ClearFrame();
        level.Render();
    }

    static Color At(int x, int y) { return flat_art::ColorAt(x, y); }

    static Picture* Solid(const char* name, float x, float y, float w, float h) {
        Picture* picture = new Picture;
        picture->Allocate(1);
        picture->SetPosition(x, y);
        picture->SetQuad(0, (std::string("Data/") + name + ".tga").c_str(), 0, 0, 4, 4, w, h);
        return picture;
    }
    static Layer* LayerOf(int id, Picture* picture) {
        Layer* layer = new Layer;
        layer->id = id;
        layer->Add(picture);
        return layer;
    }

    harness::Game game{std::string("800 600 200 24 0")};
};

TEST_F(Level, BuildsOneLayerOfBackgroundAndForegroundAndPlacesThePanel) {
    const int before = UsedSlots();
    LevelScreen level;
    EXPECT_EQ(level.activeLayer, -1);
    level.BuildLevel1Scene1();

    EXPECT_EQ(UsedSlots(), before + 5);
    ASSERT_EQ(level.layers.size(), 1u);
    const Layer& layer = *level.layers[0];
    EXPECT_EQ(layer.id, 1);
    EXPECT_EQ(level.activeLayer, 1);
    ASSERT_EQ(layer.drawables.size(), 2u);
    EXPECT_EQ(layer.drawables[0]->kind, kPicture);
    EXPECT_EQ(layer.drawables[1]->kind, kMaskedSprite);

    // The single-precision 5.9, not 6 and not a double's rounding.
    EXPECT_EQ(level.panel.posX, 627.0f);
    EXPECT_EQ(level.panel.posY, 5.9f);
    EXPECT_EQ(level.panel.savedX, 627.0f);
    EXPECT_EQ(level.panel.savedY, 5.9f);
    EXPECT_TRUE(level.panel.expanded);
    EXPECT_EQ(level.panel.selectedButton, 12);
}

TEST_F(Level, DrawsTheBackgroundOverTheWholeWindowTheFigureOverItAndThePanelOnTop) {
    LevelScreen level;
    level.BuildLevel1Scene1();
    Render(level);

    // The window's outermost pixels are the border texels, the next ones in
    // are inside it: the picture covers exactly 800 x 600 with its top-left
    // 800 x 600 texels.
    const std::vector<uint8_t> frame = harness::ReadFrame(800, 600);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &frame[(size_t(y) * 800 + x) * 4];
        return Color{p[0], p[1], p[2]};
    };
    for (int x = 0; x < 800; ++x) {
        ASSERT_EQ(pixel(x, 0), kBorder) << x;
        ASSERT_EQ(pixel(x, 599), kBorder) << x;
    }
    for (int y = 0; y < 600; ++y) ASSERT_EQ(pixel(0, y), kBorder) << y;
    for (int y = 155; y < 600; ++y) ASSERT_EQ(pixel(799, y), kBorder) << y;
    EXPECT_EQ(pixel(1, 1), kInside);
    EXPECT_EQ(pixel(798, 598), kInside);

    // The sprite at (38, 0): its figure covers x 138..237, y 300..399; the
    // rest of it lets the background through.
    EXPECT_EQ(pixel(138, 300), kFigure);
    EXPECT_EQ(pixel(237, 399), kFigure);
    EXPECT_EQ(pixel(137, 300), kInside);
    EXPECT_EQ(pixel(238, 399), kInside);
    EXPECT_EQ(pixel(138, 400), kInside);
    EXPECT_EQ(pixel(300, 350), kInside);

    // The panel's plate at (627, 5.9) over the scene, to the window's edge.
    EXPECT_EQ(pixel(628, 7), kPlate);
    EXPECT_EQ(pixel(799, 154), kPlate);
    EXPECT_EQ(pixel(700, 155), kInside);
}

TEST_F(Level, WithNoActiveLayerOnlyThePanelIsDrawn) {
    LevelScreen level;
    level.BuildLevel1Scene1();
    level.activeLayer = -1;
    Render(level);
    EXPECT_EQ(At(400, 400), kClear);
    EXPECT_EQ(At(150, 350), kClear);
    EXPECT_EQ(At(700, 80), kPlate);
}

TEST_F(Level, DrawsEveryLayerWithTheActiveIdInTheirOrderAndNoOther) {
    LevelScreen level;
    level.AddLayer(LayerOf(2, Solid("red", 0, 0, 800, 600)));
    level.AddLayer(LayerOf(1, Solid("green", 0, 0, 400, 600)));
    level.AddLayer(nullptr);
    level.AddLayer(LayerOf(1, Solid("yellow", 100, 100, 50, 50)));
    EXPECT_EQ(level.layers.size(), 3u);

    level.activeLayer = 1;
    Render(level);
    EXPECT_EQ(At(600, 300), kClear);
    EXPECT_EQ(At(300, 300), (Color{0, 255, 0}));
    EXPECT_EQ(At(125, 125), (Color{255, 255, 0}));

    level.activeLayer = 2;
    Render(level);
    EXPECT_EQ(At(600, 300), (Color{255, 0, 0}));
    EXPECT_EQ(At(125, 125), (Color{255, 0, 0}));

    level.activeLayer = 7;
    Render(level);
    EXPECT_EQ(At(125, 125), kClear);
}

TEST_F(Level, RenderLeavesTheStacksAndBlendingOff) {
    LevelScreen level;
    level.BuildLevel1Scene1();
    const harness::GlDepths before = harness::CurrentDepths();
    Render(level);
    EXPECT_EQ(harness::CurrentDepths(), before);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Level, MouseInputGoesToThePanel) {
    LevelScreen level;
    level.BuildLevel1Scene1();
    // Cursor button 2 of the panel at its start place.
    for (bool down : {false, true}) {
        script::SetCursor(694, 517);
        script::SetButton(0, down);
        g_app.input.Poll();
        level.HandleInput();
    }
    EXPECT_EQ(level.panel.selectedButton, 2);
    EXPECT_EQ(g_app.input.cursorFrame, 1);
}

TEST_F(Level, DestructionGivesBackTheSceneTexturesOnceAndKeepsThePanels) {
    const int before = UsedSlots();
    auto* level = new LevelScreen;
    level->BuildLevel1Scene1();
    const auto* background = static_cast<const Picture*>(level->layers[0]->drawables[0]);
    const auto* foreground = static_cast<const MaskedSprite*>(level->layers[0]->drawables[1]);
    const int scene[] = {background->textureIds[0], foreground->imageTexture,
                         foreground->maskTexture};
    const int panel[] = {level->panel.imageTexture, level->panel.maskTexture};
    for (int name : scene) ASSERT_NE(name, -1);
    for (int name : panel) ASSERT_NE(name, -1);

    delete level;
    EXPECT_EQ(UsedSlots(), before + 2);
    for (int name : scene) {
        EXPECT_FALSE(InSlots(name)) << name;
        EXPECT_FALSE(glIsTexture(GLuint(name))) << name;
    }
    for (int name : panel) {
        EXPECT_TRUE(InSlots(name)) << name;
        EXPECT_TRUE(glIsTexture(GLuint(name))) << name;
    }
}

// The running game: once the level is requested, the next pass of the loop
// builds and draws it, and every later pass hands the mouse to its panel.
TEST(LevelInTheGame, OpensOnRequestAndItsPanelTakesTheMouseEveryFrame) {
    harness::Game game("800 600 200 24 0");
    ASSERT_TRUE(game.Start());
    g_screens.RequestLevel();
    ASSERT_TRUE(game.Frame());
    ASSERT_NE(g_screens.level, nullptr);
    ControlPanel& panel = g_screens.level->panel;
    EXPECT_EQ(panel.posY, 5.9f);

    // Cursor button 1, pressed on one pass and released on the next.
    script::SetCursor(669, 517);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, true);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, false);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(panel.selectedButton, 1);
    EXPECT_EQ(g_app.input.cursorFrame, 0);

    // The drag handle: the press pass leaves the panel, the held passes move
    // it up with the cursor (only vertically, the panel is expanded).
    script::SetCursor(780, 500);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, true);
    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(panel.dragging);
    EXPECT_EQ(panel.posY, 5.9f);
    script::SetCursor(700, 400);
    ASSERT_TRUE(game.Frame());
    EXPECT_FLOAT_EQ(panel.posX, 627);
    EXPECT_FLOAT_EQ(panel.posY, 105.9f);
    script::SetButton(0, false);
    ASSERT_TRUE(game.Frame());
    EXPECT_FALSE(panel.dragging);
    EXPECT_EQ(game.Close(), 0);
}

} // namespace
