// The bitmap font printed into a real GL context and read back, from a glyph
// sheet written per test whose cells are solid and tell each other apart.
#include "graphics/BitmapFont.h"
#include "graphics/TextureManager.h"
#include "support/game_harness.h"
#include "support/gl_fixtures.h"
#include "support/prerequisite.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using harness::ReadPixel;
using harness::Rgba;

namespace {

constexpr int kWidth = fixtures::GlCanvasTest::kWidth;
constexpr int kHeight = fixtures::GlCanvasTest::kHeight;

// The colour of every texel of the cell in column `column`, row `row` (row 0
// at the top of the sheet); the top-left quarter of a cell is bluer than the
// rest so that a mirrored glyph shows.
Rgba CellColor(int column, int row, bool topLeft) {
    return {uint8_t(column * 16 + 8), uint8_t(row * 32 + 16), uint8_t(topLeft ? 255 : 128), 255};
}

// A 256 x 128 32-bit sheet of 16 x 8 cells of 16 x 16 texels, rows stored
// bottom first; every texel white when `white`.
void WriteSheet(const std::string& path, bool white = false) {
    const int width = 256, height = 128;
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int fromTop = height - 1 - fileRow;
        for (int x = 0; x < width; ++x) {
            const Rgba c = white ? Rgba{255, 255, 255, 255}
                                 : CellColor(x / 16, fromTop / 16, x % 16 < 8 && fromTop % 16 < 8);
            bytes.insert(bytes.end(), {c[2], c[1], c[0], c[3]});
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using fixtures::InSlots;

struct Rect {
    int left, bottom, right, top; // right and top one past the last pixel
};

// Every pixel of the frame lit exactly inside `ink` (an empty rect: none lit).
void ExpectInkExactly(const Rect& ink) {
    const std::vector<uint8_t> frame = harness::ReadFrame(kWidth, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &frame[(size_t(y) * kWidth + x) * 4];
            const bool lit = p[0] || p[1] || p[2];
            const bool inside = x >= ink.left && x < ink.right && y >= ink.bottom && y < ink.top;
            if (lit != inside && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (lit ? "lit" : "dark");
        }
    EXPECT_EQ(wrong, 0);
}

// Both matrices the identity, texturing off (Print leaves it on), the frame
// black.
class Font : public fixtures::GlCanvasTest {
protected:
    Font() : GlCanvasTest("tarvel-font-", {0, 0, 0, 255}, Projection::Identity) {}

    void SetUp() override {
        GlCanvasTest::SetUp();
        if (HasFatalFailure()) return;
        sheet = InDir("sheet.tga");
        WriteSheet(sheet);
    }

    std::string sheet;
};

// ---- where the ink goes -------------------------------------------------------

struct InkCase {
    const char* name;
    int spaceWidth, spaceHeight; // the text space given to Build
    int x, y;
    const char* text;
    Rect ink;
};

std::ostream& operator<<(std::ostream& out, const InkCase& c) {
    return out << c.name;
}

class Ink : public Font, public ::testing::WithParamInterface<InkCase> {};

TEST_P(Ink, LightsExactlyTheGlyphCells) {
    const InkCase& c = GetParam();
    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, c.spaceWidth, c.spaceHeight);
    font.Print(c.x, c.y, "%s", c.text);
    ExpectInkExactly(c.ink);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ink,
                         ::testing::Values(
                             // Six glyphs of 16 x 16 from (10, 10), y up from the bottom edge.
                             InkCase{"fps_line", 800, 600, 10, 10, "FPS 60", {10, 10, 106, 26}},
                             InkCase{"empty_text", 800, 600, 10, 10, "", {0, 0, 0, 0}},
                             // The space draws cell 0 like any glyph.
                             InkCase{"space", 800, 600, 300, 200, " ", {300, 200, 316, 216}},
                             // Bytes outside 32..126 neither draw nor move the pen.
                             InkCase{"outside_bytes",
                                     800,
                                     600,
                                     40,
                                     50,
                                     "\x01"
                                     "A\x7f\x80\x1f"
                                     "B\xff",
                                     {40, 50, 72, 66}},
                             // The text space is what Build was given, stretched over the viewport.
                             InkCase{
                                 "stretched_space", 400, 300, 10, 10, "FPS 60", {20, 20, 212, 52}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Font, FpsFormatPrintsItsNumber) {
    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, 800, 600);
    font.Print(10, 10, "FPS %i", 60);
    EXPECT_STREQ(font.text, "FPS 60");
    ExpectInkExactly({10, 10, 106, 26});
}

// ---- which cell each code draws -------------------------------------------------

TEST_F(Font, EachCodeDrawsItsCellUpright) {
    struct Glyph {
        char code;
        int column, row;
    };
    // Row 0 is the top of the sheet: codes 32..47, then 48..63 and so on.
    const Glyph glyphs[] = {{' ', 0, 0}, {'/', 15, 0}, {'0', 0, 1},
                            {'A', 1, 2}, {'o', 15, 4}, {'~', 14, 5}};
    std::string text;
    for (const Glyph& g : glyphs) text += g.code;

    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, 800, 600);
    font.Print(100, 100, "%s", text.c_str());
    for (size_t k = 0; k < std::size(glyphs); ++k) {
        const Glyph& g = glyphs[k];
        const int left = 100 + 16 * int(k);
        // Top left of the glyph on screen is the cell's top-left quarter.
        EXPECT_EQ(ReadPixel(left + 4, 100 + 12), CellColor(g.column, g.row, true)) << g.code;
        EXPECT_EQ(ReadPixel(left + 12, 100 + 4), CellColor(g.column, g.row, false)) << g.code;
        EXPECT_EQ(ReadPixel(left + 12, 100 + 12), CellColor(g.column, g.row, false)) << g.code;
    }
}

// Bytes 128..255 go to GL as unsigned: read as signed they would reach back
// below the font's lists into another font's.
TEST_F(Font, HighBytesNameNoOtherLists) {
    BitmapFont other, font;
    other.Build(sheet.c_str(), 16, 16, 800, 600);
    font.Build(sheet.c_str(), 16, 16, 800, 600);
    // 0xE0 and 0xFF as signed bytes would call lists listBase - 64 and - 33.
    ASSERT_GE(font.listBase, other.listBase + 64);
    ASSERT_LT(font.listBase, other.listBase + 95 + 33);
    font.Print(40, 50,
               "\xe0\xff"
               "A");
    ExpectInkExactly({40, 50, 56, 66});
}

// ---- long text -----------------------------------------------------------------

TEST_F(Font, TextIsCutAt255Characters) {
    const std::string longText(300, 'W');
    BitmapFont font;
    // 4160 units over 800 pixels: 255 glyphs end at 784.6 px, 256 at 787.7 px.
    font.Build(sheet.c_str(), 16, 16, 4160, 600);
    font.Print(0, 0, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(font.text), 255u);
    EXPECT_NE(ReadPixel(783, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(786, 5), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(ReadPixel(799, 5), (Rgba{0, 0, 0, 255}));
}

// ---- GL state ------------------------------------------------------------------

struct Matrices {
    std::array<float, 16> projection, modelview;
    bool operator==(const Matrices&) const = default;
};

Matrices CurrentMatrices() {
    Matrices m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, m.modelview.data());
    return m;
}

class PrintState : public Font, public ::testing::WithParamInterface<const char*> {};

TEST_P(PrintState, LeavesTheDocumentedStateBehind) {
    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, 800, 600);

    // A caller in the middle of 3D drawing with the projection current.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 100);
    glPushMatrix(); // stacks deeper than the bottom
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glTexCoord2f(0.125f, 0.375f);
    const Matrices matrices = CurrentMatrices();
    const harness::GlDepths depths = harness::CurrentDepths();

    font.Print(10, 10, "%s", GetParam());

    EXPECT_EQ(CurrentMatrices(), matrices);
    EXPECT_EQ(harness::CurrentDepths(), depths);
    GLint mode = 0, source = 0, destination = 0, bound = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, font.textureId);
    // The current-state group comes back through the attribute stack.
    float color[4], texCoord[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    EXPECT_EQ(color[0], 0.25f);
    EXPECT_EQ(color[2], 0.75f);
    EXPECT_EQ(texCoord[0], 0.125f);
    EXPECT_EQ(texCoord[1], 0.375f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

INSTANTIATE_TEST_SUITE_P(Texts, PrintState, ::testing::Values("", "FPS 60"),
                         [](const auto& info) { return info.index == 0 ? "empty" : "fps"; });

TEST_F(Font, NullFormatDrawsNothingAndChangesNoState) {
    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, 800, 600);
    glMatrixMode(GL_PROJECTION);
    const harness::GlDepths depths = harness::CurrentDepths();
    font.Print(10, 10, nullptr);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(harness::CurrentDepths(), depths);
    glMatrixMode(GL_MODELVIEW);
    ExpectInkExactly({0, 0, 0, 0});
}

// ---- building and freeing ------------------------------------------------------

TEST_F(Font, ConstructedFontHasTheDefaultTextSpace) {
    BitmapFont font;
    EXPECT_EQ(font.listBase, 0u);
    EXPECT_EQ(font.textureId, 0);
    EXPECT_EQ(font.screenWidth, 800);
    EXPECT_EQ(font.screenHeight, 600);
}

TEST_F(Font, MissingSheetStillBuildsEveryList) {
    BitmapFont font;
    font.Build(InDir("missing.tga").c_str(), 16, 16, 640, 480);
    EXPECT_EQ(font.textureId, -1);
    EXPECT_EQ(font.screenWidth, 640);
    EXPECT_EQ(font.screenHeight, 480);
    ASSERT_NE(font.listBase, 0u);
    EXPECT_TRUE(glIsList(font.listBase));
    EXPECT_TRUE(glIsList(font.listBase + 94));
    EXPECT_FALSE(glIsList(font.listBase + 95));
    font.Print(10, 10, "FPS %i", 60); // draws with no sheet bound, and must not fail
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Font, DestructionDeletesTheListsAndReleasesTheSheet) {
    BitmapFont other;
    other.Build(sheet.c_str(), 16, 16, 800, 600);
    unsigned base = 0;
    int texture = -1;
    {
        BitmapFont font;
        font.Build(sheet.c_str(), 16, 16, 800, 600);
        base = font.listBase;
        texture = font.textureId;
        ASSERT_NE(texture, -1);
        EXPECT_TRUE(InSlots(texture));
    }
    for (unsigned i = 0; i < 95; ++i) ASSERT_FALSE(glIsList(base + i)) << i;
    EXPECT_FALSE(InSlots(texture));
    EXPECT_FALSE(glIsTexture(GLuint(texture)));

    // A font destroyed without being built deletes no one else's lists or sheet.
    { BitmapFont unbuilt; }
    for (unsigned i = 0; i < 95; ++i) ASSERT_TRUE(glIsList(other.listBase + i)) << i;
    EXPECT_TRUE(InSlots(other.textureId));
}

TEST_F(Font, BuildingAgainFreesTheFirstBuild) {
    BitmapFont font;
    font.Build(sheet.c_str(), 16, 16, 800, 600);
    font.Build(sheet.c_str(), 8, 8, 400, 300);
    // The freed names may come back, so count: one sheet and 95 lists in use.
    const TextureManager* manager = TextureManager::Instance();
    int used = 0;
    for (int i = 0; i < manager->slotCount; ++i) used += manager->slots[i] != -1;
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(InSlots(font.textureId));
    int lists = 0;
    for (unsigned name = 1; name < font.listBase + 400; ++name) lists += glIsList(name);
    EXPECT_EQ(lists, 95);
    font.Print(0, 0, "AB");
    // 8-unit glyphs in a 400 x 300 space: two glyphs are 32 x 16 pixels.
    ExpectInkExactly({0, 0, 32, 16});
}

// ---- a tint, and a second font --------------------------------------------------

// Near enough: 0.5 of 255 may round either way.
void ExpectColor(int x, int y, Rgba expected) {
    const Rgba p = ReadPixel(x, y);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(int(p[i]), int(expected[i]), 1) << "pixel (" << x << ", " << y << ") " << i;
}

// A screen's line: in the window's pixels (the text space is the canvas),
// at its place, in the tint; the caller's colour and every stack as they were.
TEST_F(Font, TintedLineLandsAtItsPlaceInItsTint) {
    const std::string white = InDir("white.tga");
    WriteSheet(white, true);
    BitmapFont font;
    font.Build(white.c_str(), 16, 16, kWidth, kHeight);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glEnable(GL_LIGHTING);
    const harness::GlDepths depths = harness::CurrentDepths();

    font.PrintTinted(100, 200, 1.0f, 0.5f, 0.0f, "L%d", 7);

    ExpectInkExactly({100, 200, 132, 216});
    ExpectColor(100, 200, {255, 128, 0, 255});
    ExpectColor(131, 215, {255, 128, 0, 255});
    EXPECT_EQ(harness::CurrentDepths(), depths);
    float color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 0.25f);
    EXPECT_EQ(color[1], 0.5f);
    EXPECT_EQ(color[2], 0.75f);
    // What Print leaves: lighting and depth test on, blending off.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // The tint is the line's alone: Print after it draws in the current colour.
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    font.Print(0, 0, "L");
    ExpectColor(0, 0, {255, 255, 255, 255});
    // A null format draws nothing and leaves the stacks alone.
    font.PrintTinted(300, 300, 1, 1, 1, nullptr);
    EXPECT_EQ(ReadPixel(300, 300), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(harness::CurrentDepths(), depths);
}

// Two fonts from two sheets of the same layout, of two glyph sizes: each
// prints from its own sheet, and freeing one leaves the other whole.
TEST_F(Font, ASecondFontKeepsASheetOfItsOwn) {
    const std::string white = InDir("white.tga");
    WriteSheet(white, true);
    BitmapFont first;
    first.Build(sheet.c_str(), 16, 16, kWidth, kHeight);
    {
        BitmapFont second;
        second.Build(white.c_str(), 8, 8, kWidth, kHeight);
        EXPECT_NE(second.textureId, first.textureId);
        EXPECT_NE(second.listBase, first.listBase);
        glColor4f(1, 1, 1, 1);
        first.Print(10, 10, "A");
        second.Print(100, 10, "AA");
        // 'A' is cell 33: column 1, row 2; the lower half of a glyph is its
        // cell's plain colour.
        ExpectColor(20, 12, CellColor(1, 2, false));
        ExpectColor(100, 10, {255, 255, 255, 255});
        ExpectColor(115, 17, {255, 255, 255, 255});
        EXPECT_EQ(ReadPixel(116, 10), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(100, 18), (Rgba{0, 0, 0, 255}));
    }
    EXPECT_TRUE(InSlots(first.textureId));
    for (unsigned i = 0; i < 95; ++i) ASSERT_TRUE(glIsList(first.listBase + i)) << i;
    glClear(GL_COLOR_BUFFER_BIT);
    first.Print(10, 10, "A");
    ExpectInkExactly({10, 10, 26, 26});
    ExpectColor(20, 12, CellColor(1, 2, false));
}

// ---- the running game ----------------------------------------------------------

TEST(FontInGame, HudLinesAreDrawnEveryFrame) {
    if (!fs::exists(std::string(TARVEL_GAME_DIR) + "/Data/Font/baseFont.tga"))
        TARVEL_PREREQUISITE_MISSING() << "no generated game data";
    harness::Game game("800 600 200 24 0");
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frames(3));
    // The lines are white glyphs added over the logo slide: in the "FPS %i"
    // band from (10, 10) and the cursor line from (30, 30), and nowhere left
    // of them.
    auto brightIn = [](int x, int y, int width, int height) {
        const std::vector<uint8_t> frame = harness::ReadFrame(kWidth, kHeight);
        int bright = 0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column) {
                const uint8_t* p = &frame[(size_t(row) * kWidth + column) * 4];
                bright += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return bright;
    };
    EXPECT_GE(brightIn(10, 10, 96, 16), 20);
    EXPECT_GE(brightIn(30, 30, 48, 16), 10);
    EXPECT_EQ(brightIn(0, 0, 10, 50), 0);
    EXPECT_EQ(brightIn(10, 0, 96, 10), 0);
}

} // namespace
