// Pictures, masked sprites and layers drawn into a real GL context and read
// back, with their textures loaded from small TGA files written per test.
#include "graphics/Drawable.h"
#include "graphics/TextureManager.h"
#include "support/game_harness.h"
#include "support/gl_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using harness::ReadPixel;
using harness::Rgba;

namespace {

// A 32-bit uncompressed TGA; color(x, row) gives RGBA with row 0 at the bottom
// (the order the file stores its rows in).
void WriteTga(const std::string& path, int width, int height,
              const std::function<Rgba(int, int)>& color) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const Rgba c = color(x, row);
            bytes.insert(bytes.end(), {c[2], c[1], c[0], c[3]});
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteSolid(const std::string& path, Rgba color) {
    WriteTga(path, 2, 2, [&](int, int) { return color; });
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kBackground{0, 64, 128, 255};

using fixtures::InSlots;
using fixtures::UsedSlots;

// The screens' 2D bracket: one unit per pixel, origin bottom left.
class Drawables : public fixtures::GlCanvasTest {
protected:
    Drawables() : GlCanvasTest("tarvel-drawables-", kBackground, Projection::Pixels) {}

    void SetUp() override {
        GlCanvasTest::SetUp();
        if (HasFatalFailure()) return;
        WriteSolid(Path("red"), kRed);
        WriteSolid(Path("green"), kGreen);
        WriteSolid(Path("blue"), kBlue);
        WriteSolid(Path("white"), kWhite);
        WriteSolid(Path("black"), kBlack);
    }

    std::string Path(const std::string& name) const { return InDir(name + ".tga"); }
};

// ---- quads ---------------------------------------------------------------------

struct QuadCase {
    const char* name;
    float left, bottom, textureWidth, textureHeight, width, height;
    TexturedQuad expected;
};

std::ostream& operator<<(std::ostream& out, const QuadCase& c) {
    return out << c.name;
}

class QuadGeometry : public Drawables, public ::testing::WithParamInterface<QuadCase> {};

void ExpectQuad(const TexturedQuad& actual, const TexturedQuad& expected) {
    const float* a = &actual.x0;
    const float* e = &expected.x0;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], e[i]) << "float " << i;
}

TEST_P(QuadGeometry, FillsCornersCounterClockwiseFromTopLeft) {
    const QuadCase& c = GetParam();
    Picture picture;
    picture.Allocate(1);
    // The quad is set whether or not its texture loads.
    picture.SetQuad(0, Path("red").c_str(), c.left, c.bottom, c.textureWidth, c.textureHeight,
                    c.width, c.height);
    ExpectQuad(picture.quads[0], c.expected);

    // A sprite's quad is the same with its lower-left corner at its position.
    MaskedSprite sprite;
    sprite.Setup(Path("white").c_str(), Path("black").c_str(), c.textureWidth, c.textureHeight,
                 c.width, c.height);
    TexturedQuad atOrigin = c.expected;
    float* p = &atOrigin.x0;
    for (int i = 0; i < 8; i += 2) p[i] -= c.left, p[i + 1] -= c.bottom;
    ExpectQuad(sprite.quad, atOrigin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadGeometry,
    ::testing::Values(
        QuadCase{"level_background",
                 0,
                 0,
                 1024,
                 1024,
                 800,
                 600,
                 {0, 600, 0, 0, 800, 0, 800, 600, 0, 1, 0, 0.4140625f, 0.78125f, 0.4140625f,
                  0.78125f, 1}},
        QuadCase{"full_width_region",
                 0,
                 0,
                 512,
                 512,
                 512,
                 360,
                 {0, 360, 0, 0, 512, 0, 512, 360, 0, 1, 0, 0.296875f, 1, 0.296875f, 1, 1}},
        QuadCase{"offset_corner",
                 10,
                 20,
                 256,
                 128,
                 64,
                 32,
                 {10, 52, 10, 20, 74, 20, 74, 52, 0, 1, 0, 0.75f, 0.25f, 0.75f, 0.25f, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pictures ------------------------------------------------------------------

TEST_F(Drawables, PictureDrawsOnlyOnceEveryQuadHasATexture) {
    Picture picture;
    picture.Allocate(2);
    picture.SetPosition(50, 40);
    EXPECT_FALSE(picture.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 100, 100));
    picture.Draw();
    EXPECT_EQ(ReadPixel(100, 90), kBackground) << "drawn with one quad still missing";

    // A failed load leaves the picture waiting.
    EXPECT_FALSE(picture.SetQuad(1, Path("missing").c_str(), 200, 0, 2, 2, 100, 100));
    EXPECT_EQ(picture.textureIds[1], -1);
    picture.Draw();
    EXPECT_EQ(ReadPixel(100, 90), kBackground) << "drawn with a failed quad";

    EXPECT_TRUE(picture.SetQuad(1, Path("blue").c_str(), 200, 0, 2, 2, 100, 100));
    EXPECT_TRUE(picture.ready);
    picture.Draw();
    EXPECT_EQ(ReadPixel(100, 90), kRed);
    EXPECT_EQ(ReadPixel(300, 90), kBlue);
    // Quads cover exactly their rectangle, offset by the picture's position.
    EXPECT_EQ(ReadPixel(49, 90), kBackground);
    EXPECT_EQ(ReadPixel(50, 40), kRed);
    EXPECT_EQ(ReadPixel(149, 139), kRed);
    EXPECT_EQ(ReadPixel(150, 90), kBackground);
    EXPECT_EQ(ReadPixel(100, 140), kBackground);
    EXPECT_EQ(ReadPixel(349, 90), kBlue);
    EXPECT_EQ(ReadPixel(350, 90), kBackground);
}

// Texels are modulated by the caller's current colour, the same on every
// pixel of the quad, and that colour is still current afterwards.
TEST_F(Drawables, QuadsTakeTheCallersColourAndLeaveIt) {
    Picture picture;
    picture.Allocate(1);
    picture.SetQuad(0, Path("white").c_str(), 0, 0, 512, 1024, 512, 600);
    glColor4f(0.5f, 0.25f, 1.0f, 0.9f);
    picture.Draw();
    for (auto [x, y] : {std::pair{0, 0}, {511, 599}, {256, 300}, {0, 599}}) {
        const Rgba pixel = ReadPixel(x, y);
        EXPECT_NEAR(pixel[0], 128, 1) << x << "," << y;
        EXPECT_NEAR(pixel[1], 64, 1) << x << "," << y;
        EXPECT_EQ(pixel[2], 255) << x << "," << y;
    }
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.5f);
    EXPECT_FLOAT_EQ(color[1], 0.25f);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.9f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Drawables, PictureWithoutQuadsIsNeverReady) {
    Picture empty;
    empty.Allocate(0);
    EXPECT_EQ(empty.count, 0);
    // Index 0 does not exist: the call must neither write nor load anything.
    EXPECT_FALSE(empty.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 800, 600));
    EXPECT_FALSE(empty.ready);
    EXPECT_EQ(UsedSlots(), 0);
    empty.Draw();
    EXPECT_EQ(ReadPixel(400, 300), kBackground);

    Picture negative;
    negative.Allocate(-3);
    EXPECT_EQ(negative.count, 0);
    EXPECT_EQ(negative.textureIds, nullptr);
    EXPECT_EQ(negative.quads, nullptr);
    EXPECT_FALSE(negative.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 800, 600));

    Picture fresh;
    fresh.Allocate(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.textureIds[i], -1);
    const float* q = &fresh.quads[2].x0;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], 0.0f);
}

TEST_F(Drawables, PictureReleasesItsTexturesAndIgnoresFailedOnes) {
    const int bystander = TextureManager::Instance()->LoadTexture(Path("green").c_str(), -1, false);
    int red = -1;
    {
        Picture picture;
        picture.Allocate(2);
        picture.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 10, 10);
        picture.SetQuad(1, Path("missing").c_str(), 0, 0, 2, 2, 10, 10);
        red = picture.textureIds[0];
        ASSERT_NE(red, -1);
        EXPECT_TRUE(InSlots(red));
    }
    EXPECT_FALSE(InSlots(red));
    EXPECT_FALSE(glIsTexture(GLuint(red)));
    EXPECT_TRUE(InSlots(bystander));
    EXPECT_EQ(UsedSlots(), 1);
}

// Setting a quad, a picture's quads or a sprite's pair again hands the textures
// they replace back instead of leaving them registered for good.
TEST_F(Drawables, SettingAgainReleasesWhatItReplaces) {
    {
        Picture picture;
        picture.Allocate(1);
        picture.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 10, 10);
        const int first = picture.textureIds[0];
        EXPECT_TRUE(picture.SetQuad(0, Path("blue").c_str(), 0, 0, 2, 2, 10, 10));
        EXPECT_FALSE(InSlots(first));
        EXPECT_EQ(UsedSlots(), 1);

        picture.Allocate(2);
        EXPECT_EQ(picture.count, 2);
        EXPECT_EQ(UsedSlots(), 0);
        EXPECT_FALSE(picture.ready) << "new quads without textures";
        picture.Draw();
        EXPECT_EQ(ReadPixel(5, 5), kBackground);
    }
    {
        MaskedSprite sprite;
        sprite.Setup(Path("white").c_str(), Path("black").c_str(), 2, 2, 10, 10);
        sprite.Setup(Path("green").c_str(), Path("black").c_str(), 2, 2, 10, 10);
        EXPECT_EQ(UsedSlots(), 2);
    }
    EXPECT_EQ(UsedSlots(), 0);
}

// ---- placement -----------------------------------------------------------------

struct PlacementCase {
    const char* name;
    bool sprite;
    float preTranslate; // model-view translation in force when Draw is called
    int left, right;    // first and one-past-last covered column
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) {
    return out << c.name;
}

class Placement : public Drawables, public ::testing::WithParamInterface<PlacementCase> {};

// A picture places itself from the identity; a sprite is drawn relative to the
// current model-view matrix.
TEST_P(Placement, CoversItsQuadFromItsPosition) {
    const PlacementCase& c = GetParam();
    Picture picture;
    picture.Allocate(1);
    picture.SetPosition(38, 0);
    picture.SetQuad(0, Path("white").c_str(), 0, 0, 512, 1024, 512, 600);
    MaskedSprite sprite;
    sprite.x = 38;
    sprite.Setup(Path("white").c_str(), Path("black").c_str(), 512, 1024, 512, 600);

    const harness::GlDepths before = harness::CurrentDepths();
    glTranslatef(c.preTranslate, 0, 0);
    if (c.sprite)
        sprite.Draw();
    else
        picture.Draw();
    glLoadIdentity();
    EXPECT_EQ(harness::CurrentDepths(), before);

    for (int y : {0, 300, 599}) {
        EXPECT_EQ(ReadPixel(c.left - 1, y), kBackground) << "y " << y;
        EXPECT_EQ(ReadPixel(c.left, y), kWhite) << "y " << y;
        EXPECT_EQ(ReadPixel(c.right - 1, y), kWhite) << "y " << y;
        EXPECT_EQ(ReadPixel(c.right, y), kBackground) << "y " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(PlacementCase{"picture", false, 0, 38, 550},
                      PlacementCase{"picture_ignores_modelview", false, 100, 38, 550},
                      PlacementCase{"sprite", true, 0, 38, 550},
                      PlacementCase{"sprite_follows_modelview", true, 100, 138, 650}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- masked sprites ------------------------------------------------------------

TEST_F(Drawables, MaskedSpriteShowsTheImageInsideItsMaskOnly) {
    // Left half of the figure is inside (mask black, image coloured), the right
    // half outside (mask white, image black).
    const Rgba figure{200, 100, 50, 255};
    WriteTga(Path("mask"), 64, 64, [](int x, int) { return x < 32 ? kBlack : kWhite; });
    WriteTga(Path("image"), 64, 64, [&](int x, int) { return x < 32 ? figure : kBlack; });

    // A background that is not uniform shows that the outside keeps what was there.
    Picture stripe;
    stripe.Allocate(1);
    stripe.SetPosition(0, 100);
    stripe.SetQuad(0, Path("red").c_str(), 0, 0, 2, 2, 800, 32);
    stripe.Draw();

    MaskedSprite sprite;
    sprite.x = 100;
    sprite.y = 100;
    sprite.Setup(Path("image").c_str(), Path("mask").c_str(), 64, 64, 64, 64);
    sprite.Draw();

    EXPECT_EQ(ReadPixel(110, 110), figure); // inside, over the stripe
    EXPECT_EQ(ReadPixel(110, 150), figure); // inside, over the plain background
    EXPECT_EQ(ReadPixel(150, 110), kRed);   // outside keeps the stripe
    EXPECT_EQ(ReadPixel(150, 150), kBackground);
    EXPECT_EQ(ReadPixel(131, 150), figure);
    EXPECT_EQ(ReadPixel(132, 150), kBackground);

    // Blending is off again with the image pass's function left in place, and
    // texturing stays on.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE);
}

TEST_F(Drawables, SpriteBeforeSetupCoversNothing) {
    MaskedSprite sprite;
    EXPECT_EQ(sprite.kind, 2);
    EXPECT_EQ(sprite.imageTexture, -1);
    EXPECT_EQ(sprite.maskTexture, -1);
    sprite.x = 400;
    sprite.y = 300;
    sprite.Draw();
    const std::vector<uint8_t> frame = harness::ReadFrame(kWidth, kHeight);
    for (size_t i = 0; i < frame.size(); i += 4)
        ASSERT_EQ((Rgba{frame[i], frame[i + 1], frame[i + 2], frame[i + 3]}), kBackground)
            << "pixel " << i / 4;
}

// ---- layers --------------------------------------------------------------------

TEST_F(Drawables, LayerDrawsInOrderAndReleasesEveryTextureOnce) {
    const int bystander = TextureManager::Instance()->LoadTexture(Path("blue").c_str(), -1, false);
    int pictureTexture = -1, image = -1, mask = -1;
    {
        Layer layer;
        EXPECT_EQ(layer.id, -1);

        Picture* background = new Picture();
        background->Allocate(1);
        background->SetQuad(0, Path("red").c_str(), 0, 0, 1024, 1024, 800, 600);
        MaskedSprite* figure = new MaskedSprite();
        figure->x = 100;
        figure->y = 100;
        figure->Setup(Path("green").c_str(), Path("black").c_str(), 64, 64, 64, 64);
        pictureTexture = background->textureIds[0];
        image = figure->imageTexture;
        mask = figure->maskTexture;

        layer.Add(background);
        layer.Add(nullptr);
        layer.Add(figure);
        ASSERT_EQ(layer.drawables.size(), 2u);
        EXPECT_EQ(layer.drawables[0], background);
        EXPECT_EQ(layer.drawables[1], figure);

        layer.Draw();
        EXPECT_EQ(ReadPixel(130, 130), kGreen); // the sprite over the picture
        EXPECT_EQ(ReadPixel(300, 300), kRed);
        EXPECT_EQ(ReadPixel(799, 599), kRed);

        for (int name : {pictureTexture, image, mask}) EXPECT_TRUE(InSlots(name));
        EXPECT_EQ(UsedSlots(), 4);
    }
    // Destroyed as what they are: the picture's texture and both of the sprite's
    // are handed back, nothing else.
    for (int name : {pictureTexture, image, mask}) {
        EXPECT_FALSE(InSlots(name)) << name;
        EXPECT_FALSE(glIsTexture(GLuint(name))) << name;
    }
    EXPECT_TRUE(InSlots(bystander));
    EXPECT_EQ(UsedSlots(), 1);
}

} // namespace
