// Start-up, options.txt, the window and context, the message loop and shutdown,
// run for real on the scripted platform.
#include "support/game_harness.h"
#include "support/no_wait.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

using harness::Game;
namespace script = plat::script;

namespace {

// Runs the game's real start-up, message loop and shutdown against the scripted platform, and
// checks the outcome in g_app, in OpenGL's state and in what the platform recorded: message boxes,
// cursor counter, display mode and frames presented. A typical test builds a Game with an options
// text, sets the display modes or the fault it needs, then calls Start, Frame and Close; modes and
// faults have to be in place before Start, which meets them. The clock tests at the end need no
// window: they set the scripted time and tick a zeroed FrameClock by hand.
struct OptionsCase {
    const char* name;
    std::optional<std::string> text; // nullopt: no options.txt
    // What g_app must hold after Start, in the order of the file's tokens. A token the file lacks
    // leaves its default: 640, 480, 200, 24.
    int width, height, viewDistance, colorBits;
    bool fullscreen;
    // The whole list of messages, in order; empty means that none may be shown.
    std::vector<std::string> boxes;
};

const char* const kCantOpen = "Can't Open Options file, reverting to defaults.";
// For a file whose first token is not a number. An empty or blank file shows neither message and
// gives the defaults.
const char* const kCantRead = "Can't Read Options File, reverting to defaults.";

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << c.name;
}

class OptionsFile : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsFile, GivesTheSettingsAndTheMessage) {
    const OptionsCase& c = GetParam();
    Game game(c.text);
    // The fullscreen case asks for 800 x 600 with 32 colour bits while these modes have 24, and
    // still expects no message: the switch must not be refused over the depth.
    script::SetDisplayModes({{1024, 768, 24}, {800, 600, 24}, {640, 480, 24}});
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(g_app.screenWidth, c.width);
    EXPECT_EQ(g_app.screenHeight, c.height);
    EXPECT_EQ(g_app.viewDistance, c.viewDistance);
    EXPECT_EQ(g_app.colorBits, c.colorBits);
    EXPECT_EQ(g_app.fullscreen, c.fullscreen);
    EXPECT_EQ(script::MessageBoxes(), c.boxes);
    // Asks the platform for the size, so a window made with other values than those in g_app is
    // caught.
    int w = 0, h = 0;
    plat::GetClientSize(g_app.window, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(script::CurrentWindowStyle(),
              c.fullscreen ? plat::WindowStyle::Popup : plat::WindowStyle::Framed);
    EXPECT_EQ(script::WindowTitle(), "Tarvel v0.1");
    // The loop hides the cursor, so a frame has to run before Close for the counter check below to
    // show that shutdown brings it back to 0.
    EXPECT_TRUE(game.Frame());
    EXPECT_EQ(game.Close(), 0);
    EXPECT_EQ(script::CursorCount(), 0);
    EXPECT_FALSE(script::DisplayModeChanged());
}

// Reading stops at the first token that is no number and keeps what came before: "800 x 500 32 1"
// sets the width to 800 and leaves height 480, and the 500, 32 and 1 are not used. For the fifth
// value, 1 means fullscreen, while 2, -1 and 0 mean a framed window. A value too large for int
// becomes 2147483647. The binary case passes its length, 7, because a plain literal would end at
// the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsFile,
    ::testing::Values(
        OptionsCase{"missing", std::nullopt, 640, 480, 200, 24, false, {kCantOpen}},
        OptionsCase{"empty", "", 640, 480, 200, 24, false, {}},
        OptionsCase{"blanks", "  \n\n \t\n", 640, 480, 200, 24, false, {}},
        OptionsCase{"word", "abc 800 600", 640, 480, 200, 24, false, {kCantRead}},
        OptionsCase{"two_values", "800 600", 800, 600, 200, 24, false, {}},
        OptionsCase{"all_five_fullscreen", "800 600 500 32 1", 800, 600, 500, 32, true, {}},
        OptionsCase{"fifth_2", "800 600 500 24 2", 800, 600, 500, 24, false, {}},
        OptionsCase{"fifth_minus_1", "800 600 500 24 -1", 800, 600, 500, 24, false, {}},
        OptionsCase{"fifth_0", "800 600 500 24 0", 800, 600, 500, 24, false, {}},
        OptionsCase{"letter_stops_scan", "800 x 500 32 1", 800, 480, 200, 24, false, {}},
        OptionsCase{"separate_lines", "800\n600\n300\n16\n0\n", 800, 600, 300, 16, false, {}},
        OptionsCase{"signs_and_trailing", "+640 480 -5 24 0 99 junk", 640, 480, -5, 24, false, {}},
        OptionsCase{"binary_bytes",
                    std::string("\x01\xff\x00\x80 12", 7),
                    640,
                    480,
                    200,
                    24,
                    false,
                    {kCantRead}},
        OptionsCase{"huge_view_distance",
                    "640 480 99999999999999999999",
                    640,
                    480,
                    2147483647,
                    24,
                    false,
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a regular file is read: a folder, a device or a FIFO with no writer
// (which would keep open() waiting forever) in its place counts as missing.
TEST(OptionsFile, NonRegularFilesCountAsMissing) {
    // The makers use a relative path, so they may run only once the Game below exists and its
    // folder is the current one. The device never reaches an end of file, so reading it whole
    // would not finish.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"folder", [] { std::filesystem::create_directory("options.txt"); }},
        {"device", [] { std::filesystem::create_symlink("/dev/zero", "options.txt"); }},
        {"FIFO", [] { fixtures::MakeFifo("options.txt"); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        Game game(std::nullopt);
        make();
        const std::string fifo = game.folder.path + "/options.txt";
        // The first read goes through this guard, before Start, so that a read that waits is
        // reported as a failure. The continue matters: Start would read the same file again,
        // without the guard.
        if (!fixtures::ReturnsWithoutWaiting(fifo, ReadOptionsFile)) {
            ADD_FAILURE() << "reading options.txt waited on it";
            continue;
        }
        // Checked before Start, whose own read of the file would add to the list.
        EXPECT_EQ(script::MessageBoxes(), std::vector<std::string>{kCantOpen});
        ASSERT_TRUE(game.Start());
        EXPECT_EQ(g_app.screenWidth, 640);
        EXPECT_EQ(game.Close(), 0);
    }
}

// Sizes no window can have end the program with 1 and no message.
TEST(StartUp, NoWindowReturnsOne) {
    // The last width is below the range of int as well as negative, and must still be refused.
    // Height 0 is refused here, at creation, though a later resize to it is accepted
    // (HeightZeroUsesOne).
    for (const char* text : {"0 480", "-640 480", "640 0", "-99999999999 480"}) {
        // The braces are needed: with parentheses this line would declare a function with a
        // parameter named text.
        Game game{std::string(text)};
        EXPECT_FALSE(game.Start()) << text;
        EXPECT_EQ(game.exitCode, 1) << text;
        EXPECT_TRUE(script::MessageBoxes().empty()) << text;
        EXPECT_EQ(script::CursorCount(), 0) << text;
    }
}

TEST(StartUp, FailedWindowAfterFullscreenSwitchRestoresDisplayAndCursor) {
    Game game(std::string("800 600 200 24 1"));
    // The list has to hold 800 x 600, so that the switch succeeds and the window fails after it.
    // With the mode missing, start-up would take the refused-mode path, which shows a message and
    // posts a quit.
    script::SetDisplayModes({{1024, 768, 24}, {800, 600, 24}});
    script::SetFault(script::Fault::CreateWindow, true);
    EXPECT_FALSE(game.Start());
    EXPECT_EQ(game.exitCode, 1);
    EXPECT_FALSE(script::DisplayModeChanged());
    EXPECT_EQ(script::CursorCount(), 0);
}

struct QuitCase {
    const char* name;
    std::string options;
    script::Fault fault; // Fault::Count for none
    // The exact list of messages, so a second message after the first failure fails the test.
    std::vector<std::string> boxes;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << c.name;
}

class QuitDuringStartUp : public ::testing::TestWithParam<QuitCase> {};

// A start-up failure posts a quit: the loop ends before any frame, Shutdown
// still runs, the cursor counter comes back and the exit code is 0.
TEST_P(QuitDuringStartUp, DrawsNoFrameAndEndsWithZero) {
    const QuitCase& c = GetParam();
    Game game(c.options);
    // 800 x 600 is left out on purpose: the fullscreen case is refused for want of a matching
    // mode, with no fault set.
    script::SetDisplayModes({{1024, 768, 24}});
    // Fault::Count marks a case whose options alone cause the failure; it is not a fault to switch
    // on.
    if (c.fault != script::Fault::Count) script::SetFault(c.fault, true);
    // Start still reports success, unlike the case of no window: the posted quit is found by the
    // first Frame, which returns false with exit code 0.
    ASSERT_TRUE(game.Start());
    EXPECT_FALSE(game.Frame());
    EXPECT_EQ(game.exitCode, 0);
    EXPECT_EQ(script::FramesPresented(), 0);
    EXPECT_EQ(script::CursorCount(), 0);
    EXPECT_FALSE(script::DisplayModeChanged());
    EXPECT_EQ(script::MessageBoxes(), c.boxes);
}

// The 48 colour bits fail with no fault set and must give the same message as the forced
// ChoosePixelFormat failure.
INSTANTIATE_TEST_SUITE_P(Cases, QuitDuringStartUp,
                         ::testing::Values(QuitCase{"display_mode_refused",
                                                    "800 600 200 24 1",
                                                    script::Fault::Count,
                                                    {"Display Mode Not Compatible"}},
                                           QuitCase{"too_many_colour_bits",
                                                    "640 480 200 48 0",
                                                    script::Fault::Count,
                                                    {"ChoosePixelFormat failed"}},
                                           QuitCase{"choose_refused",
                                                    "640 480 200 24 0",
                                                    script::Fault::ChoosePixelFormat,
                                                    {"ChoosePixelFormat failed"}},
                                           QuitCase{"set_refused",
                                                    "640 480 200 24 0",
                                                    script::Fault::SetPixelFormat,
                                                    {"SetPixelFormat failed"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, UnreadableDisplayModeKeepsGoingAsPopup) {
    Game game(std::string("800 600 200 24 1"));
    // A display mode that can't be read gives a message and start-up goes on, whereas a refused
    // mode ends the program. Fullscreen stays set, so the window is still a popup.
    script::SetFault(script::Fault::ReadDisplayMode, true);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(script::MessageBoxes(), std::vector<std::string>{"Could Not Enum Display Settings"});
    EXPECT_TRUE(g_app.fullscreen);
    EXPECT_EQ(script::CurrentWindowStyle(), plat::WindowStyle::Popup);
    EXPECT_TRUE(game.Frame());
    EXPECT_EQ(script::CursorCount(), -2); // hidden by the switch and by the loop
    EXPECT_EQ(game.Close(), 0);
    EXPECT_EQ(script::CursorCount(), 0);
}

// A system may give the window another client size than the one asked (Win32
// shrinks a window larger than the desktop): the projection and clientRect
// follow the measured size, the cursor's pixel space keeps the asked one. Start
// up as StartUp does, with the client changed between the window and the rest.
TEST(StartUp, InputKeepsTheAskedSizeWhenTheClientDiffers) {
    Game game("800 600 200 24 0");
    // Start is not called here, so the defaults are set by hand before the file is read over them.
    // They differ from the file's 800 x 600, which lets the check on the width show that the file
    // was read.
    g_app.screenWidth = 640;
    g_app.screenHeight = 480;
    g_app.viewDistance = 200;
    g_app.colorBits = 24;
    g_app.fullscreen = false;
    ReadOptionsFile();
    ASSERT_EQ(g_app.screenWidth, 800);
    plat::Window* window = CreateAppWindow(kAppTitle, 800, 600, false, nullptr);
    ASSERT_NE(window, nullptr);
    // Has to come after the window is made and before PostWindowInit, which measures the client
    // area: 700 x 500 is then the measured size and 800 x 600 the asked one.
    script::Resize(700, 500);
    PostWindowInit(window);

    EXPECT_EQ(g_app.clientRect.right, 700);
    EXPECT_EQ(g_app.clientRect.bottom, 500);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 700);
    EXPECT_EQ(viewport[3], 500);
    EXPECT_EQ(g_app.input.screenWidth, 800);
    EXPECT_EQ(g_app.input.screenHeight, 600);
}

TEST(StartUp, LeavesTheStartStateOfOpenGl) {
    // With no argument, Game supplies options for an 800 x 600 window; a missing file would give
    // 640 x 480.
    Game game;
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(g_app.clientRect.right, 800);
    EXPECT_EQ(g_app.clientRect.bottom, 600);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // A lower bound, because the driver may choose a deeper buffer than the one asked for.
    EXPECT_GE(depthBits, 16);
}

TEST(MessageLoop, QuitWithOtherMessagesQueuedEndsAtOnce) {
    Game game;
    ASSERT_TRUE(game.Start());
    // This frame empties the queue, so the one message counted at the end is the resize posted
    // after the quit.
    ASSERT_TRUE(game.Frame());
    const int frames = script::FramesPresented();
    // The order is the point: the quit is taken from the queue first, and the size message behind
    // it must stay there.
    plat::PostQuitMessage(0);
    script::Resize(320, 200);
    EXPECT_FALSE(game.Frame());
    EXPECT_EQ(game.exitCode, 0);
    EXPECT_EQ(script::FramesPresented(), frames);
    EXPECT_EQ(g_app.clientRect.right, 800); // the size message was never dispatched
    EXPECT_EQ(script::PendingMessages(), 1);
}

TEST(MessageLoop, EveryPendingMessageBeforeTheNextFrame) {
    Game game;
    ASSERT_TRUE(game.Start());
    script::PostPaint();
    script::Resize(700, 500);
    script::PostPaint();
    // Three messages are waiting now. A loop that took one message per frame would leave two of
    // them after the next Frame, and a paint message that presented by itself would raise the
    // count by more than one.
    const int frames = script::FramesPresented();
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(script::PendingMessages(), 0);
    EXPECT_EQ(script::FramesPresented(), frames + 1);
    EXPECT_EQ(g_app.clientRect.right, 700);
    EXPECT_EQ(g_app.clientRect.bottom, 500);
}

TEST(MessageLoop, CloseEndsWithZeroAndRestoresTheCursor) {
    Game game;
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frames(3));
    // The loop hides the cursor once in a window. In fullscreen the display switch hides it a
    // second time, giving -2.
    EXPECT_EQ(script::CursorCount(), -1);
    EXPECT_EQ(game.Close(), 0);
    EXPECT_EQ(script::CursorCount(), 0);
}

TEST(MessageLoop, ResizeGivesTheSurfaceTheNewSize) {
    Game game;
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frames(3));
    // Larger and smaller than the window was made: the whole new area is
    // drawn (the logo's light paper), up to its top-right corner.
    for (const auto& [w, h] : {std::pair{1200, 900}, std::pair{400, 300}}) {
        script::Resize(w, h);
        ASSERT_TRUE(game.Frame());
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], w);
        EXPECT_EQ(viewport[3], h);
        // The sample lies 10 to 40 pixels in from the corner. At 1200 x 900 it starts at 1160,
        // 860, outside the first 800 x 600, so a surface that kept its old size fails here; the
        // threshold is an average of 100 per channel.
        const auto corner = harness::AverageColor(w - 40, h - 40, 30, 30);
        EXPECT_GT(corner[0] + corner[1] + corner[2], 300.0) << w << " x " << h;
    }
    EXPECT_EQ(game.Close(), 0);
}

TEST(Projection, HeightZeroUsesOne) {
    Game game;
    ASSERT_TRUE(game.Start());
    script::Resize(300, 0);
    ASSERT_TRUE(game.Frame());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    EXPECT_EQ(viewport[2], 300);
    // The projection's x scale is cot(22.5 deg) / aspect with aspect 300 / 1.
    ResizeProjection(300, 0, 200);
    GLfloat m[16];
    // OpenGL stores matrices by column, so m[0] is the x scale and m[5] the y scale. Height 0 is
    // taken as 1, which gives aspect 300 and an x scale of about 0.00805, with no division by
    // zero.
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], 2.4142135f / 300.0f, 1e-6);
    EXPECT_NEAR(m[5], 2.4142135f, 1e-5);
    // ResizeProjection has to leave the modelview matrix selected, or later transforms would be
    // applied to the projection.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST(Projection, SizeMessagesInFullscreenChangeNothing) {
    Game game(std::string("800 600 200 24 1"));
    script::SetDisplayModes({{1024, 768, 24}, {800, 600, 24}});
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frame());
    // The message is still dispatched by the next frame; in fullscreen it must leave both the
    // viewport and clientRect at 800 x 600.
    script::Resize(400, 300);
    ASSERT_TRUE(game.Frame());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    EXPECT_EQ(g_app.clientRect.right, 800);
    EXPECT_EQ(game.Close(), 0);
    EXPECT_FALSE(script::DisplayModeChanged());
}

// ---- the frame clock ---------------------------------------------------------

TEST(FrameClock, FirstTickTakesTheWholeTimeAndClosesTheWindow) {
    plat::script::Reset();
    // All fields start at 0, so at 5000 ms delta is 5.0 - 0. The tick counts itself, and 5.0 -
    // lastSecond is over 1 second, so fps takes the count of 1, frameCount returns to 0 and
    // lastSecond becomes 5.0.
    FrameClock clock{};
    script::SetTime(5000);
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.delta, 5.0f);
    EXPECT_FLOAT_EQ(clock.now, 5.0f);
    EXPECT_FLOAT_EQ(clock.fps, 1.0f);
    EXPECT_FLOAT_EQ(clock.frameCount, 0.0f);
    EXPECT_FLOAT_EQ(clock.lastSecond, 5.0f);
}

TEST(FrameClock, ExactlyOneSecondDoesNotCloseTheWindow) {
    plat::script::Reset();
    FrameClock clock{};
    script::SetTime(2000);
    clock.Tick(); // opens a window at 2.0
    for (int i = 0; i < 3; ++i) {
        script::AdvanceTime(250);
        clock.Tick();
    }
    // Ticks at 2250, 2500, 2750 and 3000 make a count of 4, and fps keeps the 1 from the first
    // tick because the window closes only when more than 1 second has passed. The tick at 3001 is
    // the fifth, so fps becomes 5.
    script::SetTime(3000); // exactly 1.0 later
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.fps, 1.0f);
    EXPECT_FLOAT_EQ(clock.frameCount, 4.0f);
    script::SetTime(3001);
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.fps, 5.0f);
    EXPECT_FLOAT_EQ(clock.frameCount, 0.0f);
    EXPECT_NEAR(clock.delta, 0.001f, 1e-5);
}

TEST(FrameClock, KeepsCountingAcrossTheCounterWrap) {
    plat::script::Reset();
    FrameClock clock{};
    const uint32_t nearWrap = 0xFFFFFFFFu - 40; // 41 ms before the wrap
    script::SetTime(nearWrap);
    clock.Tick();
    const float before = clock.now;
    float lastFps = clock.fps;
    for (int i = 0; i < 200; ++i) {
        // The counter goes from 4294967287 to 7 on the third step, and unsigned subtraction still
        // gives 16. The delta can't be taken from now as a float: with steps of 0.5 s at this
        // size, it would be 0 on most ticks and fail the check below.
        script::AdvanceTime(16); // wraps on the third step
        clock.Tick();
        EXPECT_GT(clock.delta, 0.0f) << i;
        EXPECT_LT(clock.delta, 1.0f) << i;
        lastFps = clock.fps;
    }
    EXPECT_GT(clock.now, before);
    EXPECT_NEAR(clock.now - before, 3.2f, 0.6f); // float resolution at 4.3e6 s is 0.5 s
    EXPECT_GT(lastFps, 0.0f);
}

} // namespace
