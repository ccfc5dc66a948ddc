// The presentation step (platform/common/present.h): the scale a window is
// made at, where the picture lies in a window, the real pointer mapped back
// to the game's pixels, and the GL copy on a real Mesa context: the picture it
// shows, and the GL state it leaves as it found it.
#include "platform/common/present.h"
#include "platform/script/script.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Presentation;
using plat::ScaleMode;
using plat::present::Layout;
using plat::present::Rect;

TEST(ParseScale, TakesOneToEightAndFitOnly) {
    const struct {
        const char* text;
        bool ok;
        ScaleMode mode;
        int factor;
    } cases[] = {
        {"1", true, ScaleMode::Fixed, 1},
        {"2", true, ScaleMode::Fixed, 2},
        {"8", true, ScaleMode::Fixed, 8},
        {"fit", true, ScaleMode::Fit, 0},
        {"0", false, {}, 0},
        {"9", false, {}, 0},
        {"x", false, {}, 0},
        {"", false, {}, 0},
        {"22", false, {}, 0},
        {"-1", false, {}, 0},
        {"2x", false, {}, 0},
        {"FIT", false, {}, 0},
        {" 2", false, {}, 0},
        {"fits", false, {}, 0},
    };
    for (const auto& c : cases) {
        Presentation p{ScaleMode::Desktop, 7};
        EXPECT_EQ(plat::ParseScale(c.text, &p), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(p.mode, c.mode) << c.text;
            EXPECT_EQ(p.factor, c.factor) << c.text;
        } else {
            EXPECT_EQ(p.mode, ScaleMode::Desktop) << "left alone by '" << c.text << "'";
        }
    }
    EXPECT_FALSE(plat::ParseScale(nullptr, nullptr));
}

TEST(ChooseScale, TheAskedOrTheDesktopsLoweredToTheWorkArea) {
    const struct {
        Presentation request;
        int desktop, areaW, areaH;
        int scale;
        bool lowered;
    } cases[] = {
        {{ScaleMode::Desktop, 0}, 1, 1920, 1080, 1, false}, // a 96-dpi desktop: as today
        {{ScaleMode::Desktop, 0}, 2, 2000, 1500, 2, false},
        {{ScaleMode::Desktop, 0}, 2, 1920, 1080, 1, true},   // 1600 x 1200 doesn't fit
        {{ScaleMode::Desktop, 0}, 0, 1920, 1080, 1, false},  // a desktop scale of 0 is 1
        {{ScaleMode::Desktop, 0}, 40, 8000, 8000, 8, false}, // at most 8
        {{ScaleMode::Fixed, 3}, 1, 3840, 2160, 3, false},
        {{ScaleMode::Fixed, 4}, 1, 3840, 2160, 3, true},
        {{ScaleMode::Fixed, 2}, 1, 800, 600, 1, true},
        {{ScaleMode::Fixed, 1}, 1, 640, 480, 1, false}, // never below 1
        {{ScaleMode::Fixed, 2}, 1, 0, 0, 2, false},     // no work area known
        {{ScaleMode::Fit, 0}, 2, 3840, 2160, 2, false}, // fit starts at the desktop's
    };
    for (const auto& c : cases) {
        bool lowered = !c.lowered;
        EXPECT_EQ(
            plat::present::ChooseScale(c.request, c.desktop, 800, 600, c.areaW, c.areaH, &lowered),
            c.scale)
            << "factor " << c.request.factor << " desktop " << c.desktop << " area " << c.areaW
            << "x" << c.areaH;
        EXPECT_EQ(lowered, c.lowered) << c.areaW << "x" << c.areaH;
    }
}

TEST(Place, WhereThePictureLiesAndWhatTheGameDrawsIn) {
    const struct {
        bool fit;
        int scale, windowW, windowH;
        int sourceW, sourceH;
        Rect shown;
        bool direct;
    } cases[] = {
        {false, 1, 800, 600, 800, 600, {0, 0, 800, 600}, true}, // today's swap
        {false, 2, 1600, 1200, 800, 600, {0, 0, 1600, 1200}, false},
        {false, 1, 1600, 900, 1600, 900, {0, 0, 1600, 900}, true}, // resized: stretched
        {false, 2, 1001, 601, 500, 300, {0, 0, 1000, 600}, false},
        {false, 2, 1, 1, 1, 1, {0, 0, 2, 2}, false},
        {false, 1, 0, 0, 0, 0, {0, 0, 0, 0}, true}, // minimised at scale 1
        {true, 1, 1920, 1080, 800, 600, {240, 0, 1440, 1080}, false},
        {true, 1, 1000, 1000, 800, 600, {0, 125, 1000, 750}, false},
        {true, 1, 800, 600, 800, 600, {0, 0, 800, 600}, true},
        {true, 1, 1600, 1200, 800, 600, {0, 0, 1600, 1200}, false},
        {true, 1, 1, 1, 800, 600, {0, 0, 1, 0}, false},
        {true, 1, 0, 0, 800, 600, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        const Layout layout = plat::present::Place(c.fit, c.scale, 800, 600, c.windowW, c.windowH);
        const Rect& r = layout.shown;
        EXPECT_EQ(layout.sourceWidth, c.sourceW) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(layout.sourceHeight, c.sourceH) << c.windowW << "x" << c.windowH;
        EXPECT_TRUE(r == c.shown) << c.windowW << "x" << c.windowH << " fit " << c.fit << ": shown "
                                  << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(layout.Direct(), c.direct) << c.windowW << "x" << c.windowH;
    }
}

TEST(ToGame, TheRealPointerInTheGamesPixels) {
    const struct {
        bool fit;
        int scale, windowW, windowH, x, y;
        int gameX, gameY;
    } cases[] = {
        {false, 1, 800, 600, 300, 316, 300, 316}, // scale 1: the pointer as it is
        {false, 1, 800, 600, -5, 650, -5, 650},   // outside reads outside
        {false, 2, 1600, 1200, 600, 632, 300, 316},
        {false, 2, 1600, 1200, 1599, 1199, 799, 599},
        {false, 2, 1600, 1200, -1, -1, -1, -1}, // left of the picture is negative
        {false, 2, 1600, 1200, -2, -3, -1, -2},
        {false, 1, 1600, 900, 800, 450, 400, 300}, // resized: the cursor under the pointer
        {false, 1, 1600, 900, 1600, 900, 800, 600},
        {true, 1, 1920, 1080, 240, 0, 0, 0},
        {true, 1, 1920, 1080, 780, 641, 300, 356},
        {true, 1, 1920, 1080, 100, 540, -78, 300}, // over the left bar
        {true, 1, 1000, 1000, 500, 125, 400, 0},
        {true, 1, 1000, 1000, 500, 50, 400, -60}, // over the top bar
        {true, 1, 0, 0, 10, 10, 0, 0},            // minimised: no division by zero
        {true, 1, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Layout layout = plat::present::Place(c.fit, c.scale, 800, 600, c.windowW, c.windowH);
        int gx = 12345, gy = 12345;
        plat::present::ToGame(layout, c.x, c.y, &gx, &gy);
        EXPECT_EQ(gx, c.gameX) << c.windowW << "x" << c.windowH << " at " << c.x << "," << c.y;
        EXPECT_EQ(gy, c.gameY) << c.windowW << "x" << c.windowH << " at " << c.x << "," << c.y;
    }
}

// ---- the GL step on a real context -------------------------------------------

constexpr int kGameW = 40, kGameH = 30;
constexpr int kWindowW = 120, kWindowH = 100;
constexpr GLenum kFramebufferBinding = 0x8CA6; // GL_FRAMEBUFFER_BINDING_EXT

// A colour for each game pixel that tells the pixels apart.
void PixelColour(int x, int y, unsigned char* rgb) {
    rgb[0] = static_cast<unsigned char>(x * 6);
    rgb[1] = static_cast<unsigned char>(y * 8);
    rgb[2] = static_cast<unsigned char>(((x + y) & 1) ? 255 : 40);
}

// The game's frame: a grey clear of what it draws in, and a width x height
// picture of PixelColour at its bottom-left corner.
void DrawGamePicture(int width, int height, int viewW, int viewH) {
    glViewport(0, 0, viewW, viewH);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) PixelColour(x, y, &pixels[(size_t(y) * width + x) * 3]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, viewW, 0, viewH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// The two ways of the step: the picture copied out of the window's back
// buffer (a context without framebuffer objects), or drawn offscreen.
enum class Way { Copied, Offscreen };
const char* Name(Way way) {
    return way == Way::Copied ? "copied" : "offscreen";
}

class PresentGl : public ::testing::TestWithParam<Way> {
protected:
    static void SetUpTestSuite() {
        plat::script::Reset();
        contextOk = plat::script::OpenTestContext(kWindowW, kWindowH);
    }
    void SetUp() override {
        if (!contextOk) GTEST_SKIP() << "no GL context";
        if (GetParam() == Way::Offscreen) presenter.UseProcs(plat::script::GlProc);
    }
    void TearDown() override {
        if (contextOk) presenter.Release();
    }
    // The frame as a backend makes it: the step's BeginFrame, the game's
    // picture (gameW x gameH), the swap's Present.
    void Frame(const Layout& layout, int gameW = kGameW, int gameH = kGameH) {
        presenter.BeginFrame(layout);
        ASSERT_EQ(presenter.DrawingOffscreen(), GetParam() == Way::Offscreen && !layout.Direct());
        DrawGamePicture(gameW, gameH, layout.sourceWidth, layout.sourceHeight);
        presenter.Present(layout);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        GLint bound = -1;
        glGetIntegerv(kFramebufferBinding, &bound);
        ASSERT_EQ(bound, 0) << "the window's framebuffer after Present";
    }
    // The window's pixel at (x, y) from its top-left corner.
    static void Read(int x, int y, unsigned char* rgb) {
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kWindowH - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    plat::present::Presenter presenter;
    static inline bool contextOk = false;
};

INSTANTIATE_TEST_SUITE_P(Ways, PresentGl, ::testing::Values(Way::Copied, Way::Offscreen),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_P(PresentGl, ShowsEachGamePixelAsAScaleByScaleBlockOverBlackBars) {
    // Scale 2 in a 120 x 100 window: the game draws in 60 x 50, shown 120 x 100.
    // The pixels past the game's 40 x 30 are the grey of its clear.
    const Layout layout = plat::present::Place(false, 2, kGameW, kGameH, kWindowW, kWindowH);
    ASSERT_EQ(layout.sourceWidth, 60);
    Frame(layout);
    for (int y = 0; y < kGameH; y += 7)
        for (int x = 0; x < kGameW; x += 3) {
            unsigned char want[3], got[3];
            PixelColour(x, y, want);
            // Game row y counts from the bottom; the window's rows from the top.
            for (int d = 0; d < 4; ++d) {
                Read(2 * x + d % 2, kWindowH - 1 - (2 * y + d / 2), got);
                ASSERT_EQ(got[0], want[0]) << x << "," << y << " part " << d;
                ASSERT_EQ(got[1], want[1]) << x << "," << y << " part " << d;
                ASSERT_EQ(got[2], want[2]) << x << "," << y << " part " << d;
            }
        }
    unsigned char got[3];
    Read(2 * 50, 10, got); // game (50, 44): past the picture, in the clear
    EXPECT_EQ(got[0], 128);
    EXPECT_EQ(got[2], 128);
}

TEST_P(PresentGl, FitsThePictureCentredWithBlackBars) {
    // 40 x 30 in 120 x 100: shown 120 x 90 from (0, 5), bars of 5 rows.
    const Layout layout = plat::present::Place(true, 1, kGameW, kGameH, kWindowW, kWindowH);
    ASSERT_TRUE(layout.shown == (Rect{0, 5, 120, 90}));
    Frame(layout);
    unsigned char got[3];
    for (int y : {0, 4, 95, 99}) {
        Read(60, y, got);
        EXPECT_EQ(got[0] + got[1] + got[2], 0) << "bar row " << y;
    }
    // Scale 3 exactly: nearest sampling, each game pixel a 3 x 3 block.
    unsigned char want[3];
    PixelColour(10, 29, want); // the game's top row
    Read(31, 6, got);
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
    EXPECT_EQ(got[2], want[2]);
}

// Only drawn offscreen: the copy can take no more than the back buffer holds.
class PresentGlOffscreen : public PresentGl {};
INSTANTIATE_TEST_SUITE_P(Ways, PresentGlOffscreen, ::testing::Values(Way::Offscreen),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST_P(PresentGlOffscreen, ShowsAllOfAPictureLargerThanTheWindow) {
    // A fit window made smaller than the game: 240 x 200 shown 120 x 100,
    // each window pixel the mean of a 2 x 2 block of the game's. The copy
    // would take only the 120 x 100 the back buffer holds; drawn offscreen,
    // all of the picture is there.
    const Layout layout = plat::present::Place(true, 1, 240, 200, kWindowW, kWindowH);
    ASSERT_TRUE(layout.shown == (Rect{0, 0, 120, 100}));
    Frame(layout, 240, 200);
    ASSERT_TRUE(presenter.Texture() != 0);
    for (int y = 0; y < kWindowH; y += 9)
        for (int x = 0; x < kWindowW; x += 7) {
            // Window (x, y) from the top covers game columns 2x, 2x+1 and
            // rows 2r, 2r+1 from the bottom, r = 99 - y.
            const int r = kWindowH - 1 - y;
            unsigned char got[3];
            Read(x, y, got);
            for (int c = 0; c < 3; ++c) {
                double mean = 0;
                for (int d = 0; d < 4; ++d) {
                    unsigned char one[3];
                    PixelColour(2 * x + d % 2, 2 * r + d / 2, one);
                    mean += one[c] / 4.0;
                }
                EXPECT_NEAR(got[c], mean, 1.5) << x << "," << y << " channel " << c;
            }
        }
}

TEST_P(PresentGl, LeavesTheGlStateAsItFoundIt) {
    // A game's state at swap time, every piece the step touches set otherwise.
    GLuint gameTexture = 0;
    glGenTextures(1, &gameTexture);
    glBindTexture(GL_TEXTURE_2D, gameTexture);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 4, 20, 10);
    glViewport(1, 2, 30, 40);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glTranslatef(5, 0, 0);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glPushMatrix();
    glRotatef(30, 0, 0, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);

    GLint depthsBefore[4], viewportBefore[4], scissorBefore[4], mode = 0, env = 0, bound = 0;
    GLfloat colour[4], clear[4], projection[16], modelview[16], texture[16];
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthsBefore[0]);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthsBefore[1]);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthsBefore[2]);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depthsBefore[3]);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, texture);

    // Each call checked on its own: a frame's start and its swap, for a
    // scale, a fit, and a fit of a new size (the framebuffer remade).
    struct Step {
        const char* what;
        bool fit;
        int windowW, windowH;
        bool begin;
    };
    const Step steps[] = {
        {"begin, scale 2", false, kWindowW, kWindowH, true},
        {"present, scale 2", false, kWindowW, kWindowH, false},
        {"begin, fit", true, kWindowW, kWindowH, true},
        {"present, fit", true, kWindowW, kWindowH, false},
        {"begin, a larger fit", true, 2 * kWindowW, kWindowH, true},
        {"present, a larger fit", true, 2 * kWindowW, kWindowH, false},
    };
    for (const Step& step : steps) {
        const Layout layout = plat::present::Place(step.fit, 2, step.fit ? 2 * kGameW : kGameW,
                                                   kGameH, step.windowW, step.windowH);
        if (step.begin)
            presenter.BeginFrame(layout);
        else
            presenter.Present(layout);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << step.what;
        GLint depths[4];
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depths[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depths[1]);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depths[2]);
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depths[3]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(depths[i], depthsBefore[i]) << "stack " << i;
        GLint clientDepth = 0;
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth);
        EXPECT_EQ(clientDepth, 0);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), gameTexture) << step.what;
        if (!step.begin) {
            EXPECT_NE(presenter.Texture(), gameTexture);
        }
        glGetIntegerv(GL_VIEWPORT, viewportBefore);
        EXPECT_EQ(viewportBefore[0], 1);
        EXPECT_EQ(viewportBefore[3], 40);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBefore);
        EXPECT_EQ(scissorBefore[0], 3);
        EXPECT_EQ(scissorBefore[2], 20);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        EXPECT_EQ(env, GL_MODULATE);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 2) << step.what;
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        EXPECT_FLOAT_EQ(colour[2], 0.75f);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[3], 0.4f);
        GLfloat now[16];
        glGetFloatv(GL_PROJECTION_MATRIX, now);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(now[i], projection[i]);
        glGetFloatv(GL_MODELVIEW_MATRIX, now);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(now[i], modelview[i]);
        glGetFloatv(GL_TEXTURE_MATRIX, now);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(now[i], texture[i]);
    }

    // The window minimised, then a direct layout: nothing drawn, no error,
    // the window's framebuffer bound.
    const Layout minimised = plat::present::Place(true, 1, kGameW, kGameH, 0, 0);
    presenter.BeginFrame(minimised);
    presenter.Present(minimised);
    const Layout direct = plat::present::Place(false, 1, kGameW, kGameH, kWindowW, kWindowH);
    presenter.BeginFrame(direct);
    EXPECT_FALSE(presenter.DrawingOffscreen());
    presenter.Present(direct);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glGetIntegerv(kFramebufferBinding, &bound);
    EXPECT_EQ(bound, 0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDeleteTextures(1, &gameTexture);
}

} // namespace
