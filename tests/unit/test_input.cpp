// The input manager on the scripted machine: device opening and its failures,
// snapshots and button edges, focus loss, the cursor offset, and the cursor
// sprite drawn into a real GL context from fixture art.
#include "support/button_cases.h"
#include "input/InputManager.h"
#include "support/game_harness.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using plat::script::Fault;

using Rgb = std::array<uint8_t, 3>;

// An uncompressed 24-bit TGA, rows bottom first; pixel(x, y) with y up.
void WriteTga(const std::string& path, int width, int height,
              const std::function<Rgb(int, int)>& pixel) {
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = uint8_t(width), header[13] = uint8_t(width >> 8);
    header[14] = uint8_t(height), header[15] = uint8_t(height >> 8);
    header[16] = 24;
    std::vector<uint8_t> data(header, header + sizeof header);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            data.insert(data.end(), {c[2], c[1], c[0]});
        }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

// The fixture strip: picture i is a solid colour, except for an 8 x 8
// see-through square at its top right (mask white, image black there).
const Rgb kPictureColor[4] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}};
bool SeeThrough(int x, int y) {
    return x % 32 >= 24 && y >= 24;
}

void WriteCursorArt() {
    std::filesystem::create_directories("Data/Mouse");
    WriteTga("Data/Mouse/mouse.tga", 128, 32, [](int x, int y) {
        return SeeThrough(x, y) ? Rgb{0, 0, 0} : kPictureColor[x / 32];
    });
    WriteTga("Data/Mouse/mouseMask.tga", 128, 32, [](int x, int y) {
        return SeeThrough(x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
}

// A bare 640 x 480 window and context on a fresh scripted machine, in a game
// folder holding only the fixture cursor art; `input` is a manager of its own,
// not the game's.
class InputTest : public ::testing::Test {
protected:
    harness::GameFolder folder{std::nullopt, false};
    plat::Window* window = nullptr;
    InputManager input;

    void SetUp() override {
        harness::ResetGame();
        WriteCursorArt();
        window = plat::CreateAppWindow("input", 640, 480, plat::WindowStyle::Framed);
        ASSERT_NE(window, nullptr);
        const int format = plat::ChoosePixelFormat(window, plat::PixelFormatRequest{});
        ASSERT_TRUE(format && plat::SetPixelFormat(window, format));
        plat::GLContext* context = plat::CreateContext(window);
        ASSERT_TRUE(context && plat::MakeCurrent(window, context));
    }
    void TearDown() override { harness::ResetGame(); }

    void Init() { input.Init(window, 640, 480); }
    ButtonState PollLeft() {
        input.Poll();
        return input.MouseButtonState(0);
    }
};

// ---- opening the devices ---------------------------------------------------

struct InitCase {
    const char* name;
    bool faulty;
    Fault fault;
    int callsAfterInit; // the steps that ran, the failing one included
};

void PrintTo(const InitCase& c, std::ostream* os) {
    *os << c.name;
}

class InitFaults : public InputTest, public ::testing::WithParamInterface<InitCase> {};

// Init stops at the failing step; every later poll tries that step again
// (one call, never through a device that doesn't exist yet) and reads
// nothing until the whole sequence has succeeded. The turn that completes it
// reads nothing either, so a button held all along shows Pressed on the turn
// after, never sooner.
TEST_P(InitFaults, StopsAtTheFailingStepAndOpensTheRestOnceItWorks) {
    const InitCase& c = GetParam();
    if (c.faulty) plat::script::SetFault(c.fault, true);
    Init();
    EXPECT_EQ(plat::script::DeviceCalls(), c.callsAfterInit);

    // The cursor sprite is set up whatever the devices did.
    EXPECT_EQ(input.screenWidth, 640);
    EXPECT_EQ(input.screenHeight, 480);
    EXPECT_GT(input.cursorTexture, 0);
    EXPECT_GT(input.cursorMaskTexture, 0);
    EXPECT_FLOAT_EQ(input.cursorFrames[3].s0, 0.75f);

    plat::script::SetButton(0, true);
    plat::script::SetButton(1, true);
    const bool first = input.Poll();
    const ButtonState left = input.MouseButtonState(0);
    const bool second = input.Poll();
    if (!c.faulty) {
        EXPECT_EQ(plat::script::DeviceCalls(), 9 + 2 + 2);
        EXPECT_TRUE(first && second);
        EXPECT_EQ(left, Pressed);
        EXPECT_EQ(input.MouseButtonState(0), Held);
        EXPECT_EQ(input.MouseButtonState(1), Held);
        return;
    }
    EXPECT_EQ(plat::script::DeviceCalls(), c.callsAfterInit + 2);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(left, Up);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(input.MouseButtonState(b), Up) << b;

    plat::script::SetFault(c.fault, false);
    EXPECT_FALSE(input.Poll());                    // the rest of the sequence, no read
    EXPECT_EQ(plat::script::DeviceCalls(), 9 + 3); // every step, the faulty one tried three times
    EXPECT_NE(input.keyboard, nullptr);
    EXPECT_NE(input.mouse, nullptr);
    EXPECT_EQ(input.MouseButtonState(0), Up);
    EXPECT_TRUE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(0), Pressed);
    EXPECT_EQ(input.MouseButtonState(1), Pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InitFaults,
    ::testing::Values(InitCase{"none", false, Fault::Count, 9},
                      InitCase{"CreateInputSystem", true, Fault::CreateInputSystem, 1},
                      InitCase{"CreateKeyboard", true, Fault::CreateKeyboard, 2},
                      InitCase{"KeyboardDataFormat", true, Fault::KeyboardDataFormat, 3},
                      InitCase{"KeyboardCooperativeLevel", true, Fault::KeyboardCooperativeLevel,
                               4},
                      InitCase{"KeyboardAcquire", true, Fault::KeyboardAcquire, 5},
                      InitCase{"CreateMouse", true, Fault::CreateMouse, 6},
                      InitCase{"MouseCooperativeLevel", true, Fault::MouseCooperativeLevel, 7},
                      InitCase{"MouseDataFormat", true, Fault::MouseDataFormat, 8},
                      InitCase{"MouseAcquire", true, Fault::MouseAcquire, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- button edges ------------------------------------------------------------

TEST_F(InputTest, ButtonStateFromTwoSnapshots) {
    struct Row {
        bool was, down;
        ButtonState expected;
    };
    const Row rows[] = {
        {true, true, Held}, {false, true, Pressed}, {true, false, Released}, {false, false, Up}};
    Init();
    for (int button = 0; button < 3; ++button)
        for (const Row& row : rows) {
            plat::script::SetButton(button, row.was);
            input.Poll();
            plat::script::SetButton(button, row.down);
            ASSERT_TRUE(input.Poll());
            EXPECT_EQ(input.MouseButtonState(button), row.expected)
                << "button " << button << " was " << row.was << " down " << row.down;
            // The other buttons are not touched by this one.
            EXPECT_EQ(input.MouseButtonState((button + 1) % 3), Up);
        }
}

TEST_F(InputTest, HeldAcrossPollsGivesOneEdgeEachWay) {
    Init();
    EXPECT_EQ(PollLeft(), Up);
    plat::script::SetButton(0, true);
    EXPECT_EQ(PollLeft(), Pressed);
    EXPECT_EQ(PollLeft(), Held);
    EXPECT_EQ(PollLeft(), Held);
    plat::script::SetButton(0, false);
    EXPECT_EQ(PollLeft(), Released);
    EXPECT_EQ(PollLeft(), Up);
}

// Every transition between two polls is handed out, one a poll, in order
// (tests/support/button_cases.h); the other buttons stay as they were.
TEST_F(InputTest, TransitionsBetweenPollsAreReadOneAPoll) {
    Init();
    for (const button_cases::Case& c : button_cases::Table())
        for (int button : {0, 2}) {
            plat::script::SetButton(button, false);
            while (input.Poll() && (input.mouseState.rgbButtons[button] & 0x80)) {
            }
            const std::string seen = button_cases::Play(
                c, [&](bool down) { plat::script::SetButton(button, down); },
                [&] {
                    EXPECT_TRUE(input.Poll());
                    EXPECT_EQ(input.MouseButtonState(1), Up);
                    return (input.mouseState.rgbButtons[button] & 0x80) != 0;
                });
            EXPECT_EQ(seen, c.reads) << c.name << ", button " << button;
        }
    // A click between two polls makes the edges the screens act on.
    plat::script::SetButton(0, false);
    plat::script::SetButton(2, false);
    PollLeft();
    PollLeft();
    plat::script::SetButton(0, true);
    plat::script::SetButton(0, false);
    EXPECT_EQ(PollLeft(), Pressed);
    EXPECT_EQ(PollLeft(), Released);
    EXPECT_EQ(PollLeft(), Up);
}

// ---- key edges -----------------------------------------------------------------

// A key's transitions between two polls, one a poll, in order: the button
// table played on the keyboard (tests/support/button_cases.h), for a camera key
// and a key the camera doesn't read; another key stays Up throughout. The key
// state (the camera's) says what is down now, whatever the queue still holds.
TEST_F(InputTest, KeyTransitionsBetweenPollsAreReadOneAPoll) {
    Init();
    for (const button_cases::Case& c : button_cases::Table())
        for (int key : {int(plat::KEY_W), int(plat::KEY_ESCAPE)}) {
            plat::script::SetKey(key, false);
            while (input.Poll() && (input.keyboardState[key] & 0x80)) {
            }
            bool latest = false;
            const std::string seen = button_cases::Play(
                c,
                [&](bool down) {
                    plat::script::SetKey(key, down);
                    latest = down;
                },
                [&] {
                    EXPECT_TRUE(input.Poll());
                    EXPECT_EQ(input.KeyState(plat::KEY_SPACE), Up);
                    if (key == plat::KEY_W) {
                        EXPECT_EQ((plat::GetKeyState(plat::VK_W) & 0x80) != 0, latest);
                    }
                    return (input.keyboardState[key] & 0x80) != 0;
                });
            EXPECT_EQ(seen, c.reads) << c.name << ", key " << key;
        }
}

// The edges the screens act on, from the previous snapshot and this one.
TEST_F(InputTest, KeyStateFromTwoSnapshots) {
    struct Row {
        const char* name;
        std::string changes; // 'd' down, 'u' up; '|' a poll; one more poll at the end
        std::vector<ButtonState> states;
    };
    const std::vector<Row> rows = {
        {"PressAndReleaseInOnePass", "du||", {Pressed, Released, Up}},
        {"Held", "d|||u|", {Pressed, Held, Held, Released, Up}},
        {"SameStateTwice", "dd||uu|", {Pressed, Held, Released, Up}},
        {"ThreeFramePress", "d|||u", {Pressed, Held, Held, Released}},
    };
    Init();
    for (const Row& row : rows)
        for (int key : {int(plat::KEY_ENTER), int(plat::KEY_LEFT)}) {
            std::vector<ButtonState> seen;
            for (char ch : row.changes + "|") {
                if (ch != '|') {
                    plat::script::SetKey(key, ch == 'd');
                    continue;
                }
                EXPECT_TRUE(input.Poll());
                seen.push_back(input.KeyState(key));
            }
            EXPECT_EQ(seen, row.states) << row.name << ", key " << key;
            plat::script::SetKey(key, false);
            input.Poll();
            input.Poll();
        }
    // Twenty presses between two polls: eight of them are read, one a poll
    // pair, then the key is Up.
    for (int i = 0; i < 20; ++i) {
        plat::script::SetKey(plat::KEY_SPACE, true);
        plat::script::SetKey(plat::KEY_SPACE, false);
    }
    std::vector<ButtonState> seen;
    for (int i = 0; i < 17; ++i) {
        ASSERT_TRUE(input.Poll());
        seen.push_back(input.KeyState(plat::KEY_SPACE));
    }
    std::vector<ButtonState> expected;
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {Pressed, Released});
    expected.push_back(Up);
    EXPECT_EQ(seen, expected);
    // Outside the snapshot's 256 keys: Up.
    EXPECT_EQ(input.KeyState(-1), Up);
    EXPECT_EQ(input.KeyState(256), Up);
}

TEST_F(InputTest, FailedKeyboardReadLeavesTheMouseUnreadAndShowsNoEdge) {
    Init();
    plat::script::SetButton(0, true);
    EXPECT_EQ(PollLeft(), Pressed);
    plat::script::SetButton(0, false);

    plat::script::SetFault(Fault::KeyboardRead, true);
    const int before = plat::script::DeviceCalls();
    EXPECT_FALSE(input.Poll());
    EXPECT_EQ(plat::script::DeviceCalls(), before + 1); // the keyboard read only
    EXPECT_EQ(input.MouseButtonState(0), Held);         // the old snapshot, no Released
    EXPECT_FALSE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(0), Held);

    plat::script::SetFault(Fault::KeyboardRead, false);
    EXPECT_EQ(PollLeft(), Released);

    // A press during a failing turn shows up once the reads work again.
    plat::script::SetFault(Fault::KeyboardRead, true);
    plat::script::SetButton(0, true);
    EXPECT_EQ(PollLeft(), Up);
    plat::script::SetFault(Fault::KeyboardRead, false);
    EXPECT_EQ(PollLeft(), Pressed);
}

TEST_F(InputTest, FailedMouseReadKeepsTheSnapshot) {
    Init();
    plat::script::SetButton(0, true);
    EXPECT_EQ(PollLeft(), Pressed);
    plat::script::SetFault(Fault::MouseRead, true);
    plat::script::SetButton(0, false);
    EXPECT_FALSE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(0), Held);
    plat::script::SetFault(Fault::MouseRead, false);
    EXPECT_EQ(PollLeft(), Released);
}

TEST_F(InputTest, InputComesBackWhenTheWindowIsInFrontAgain) {
    Init();
    plat::script::SetButton(0, true);
    EXPECT_EQ(PollLeft(), Pressed);

    plat::script::SetFocus(false);
    plat::script::SetButton(0, false);
    plat::script::SetButton(1, true);
    for (int turn = 0; turn < 3; ++turn) {
        EXPECT_FALSE(input.Poll()) << turn;
        EXPECT_EQ(input.MouseButtonState(0), Held) << turn; // the snapshot from before
        EXPECT_EQ(input.MouseButtonState(1), Up) << turn;
    }

    plat::script::SetFocus(true);
    EXPECT_FALSE(input.Poll()); // the read that finds the devices lost asks for both
    EXPECT_EQ(input.MouseButtonState(0), Held);
    EXPECT_TRUE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(0), Released);
    EXPECT_EQ(input.MouseButtonState(1), Pressed);
    EXPECT_TRUE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(1), Held);
}

// A click on a window behind brings it to the front, and the platform hands
// the focus and the click over together, before the game's next pass (weston
// after a move by the title bar): the click reads as one, though the mouse is
// acquired again only on that pass. A click while the window was still
// behind is forgotten.
TEST_F(InputTest, TheClickThatBringsTheWindowBackIsRead) {
    Init();
    EXPECT_EQ(PollLeft(), Up);
    plat::script::SetFocus(false);
    plat::script::SetButton(0, true);
    plat::script::SetButton(0, false);
    EXPECT_FALSE(input.Poll());

    plat::script::SetFocus(true);
    plat::script::SetButton(0, true);
    plat::script::SetButton(0, false);
    EXPECT_FALSE(input.Poll()); // the read that finds the devices lost asks for both
    EXPECT_EQ(PollLeft(), Pressed);
    EXPECT_EQ(PollLeft(), Released);
    EXPECT_EQ(PollLeft(), Up);
}

// A window manager that keeps a new window behind: the keyboard's Acquire
// fails in Init and the mouse isn't made. Once the window is in front, the
// next poll opens both and the one after reads them.
TEST_F(InputTest, StartedInTheBackgroundBothDevicesOpenOnceTheWindowIsInFront) {
    plat::script::SetFocus(false);
    Init();
    EXPECT_EQ(plat::script::DeviceCalls(), 5); // stopped at the keyboard's Acquire
    EXPECT_EQ(input.mouse, nullptr);
    plat::script::SetButton(0, true);
    EXPECT_FALSE(input.Poll()); // still behind: the Acquire fails again
    EXPECT_EQ(input.mouse, nullptr);

    plat::script::SetFocus(true);
    EXPECT_FALSE(input.Poll());
    EXPECT_NE(input.mouse, nullptr);
    EXPECT_EQ(input.MouseButtonState(0), Up); // no edge from the opening
    EXPECT_TRUE(input.Poll());
    EXPECT_EQ(input.MouseButtonState(0), Pressed);
    plat::script::SetButton(0, false);
    EXPECT_EQ(PollLeft(), Released);
}

// ---- the cursor position -----------------------------------------------------

TEST_F(InputTest, CursorDeltaIsTheOppositeOfTheMotion) {
    Init();
    plat::script::SetCursor(100, 50);
    input.Poll();
    EXPECT_EQ(input.cursorX, 100);
    EXPECT_EQ(input.cursorY, 50);
    // The first poll measures from the (0, 0) that Init set.
    CursorOffset d = input.CursorDelta();
    EXPECT_EQ(d.dx, -100);
    EXPECT_EQ(d.dy, -50);

    plat::script::SetCursor(105, 53);
    input.Poll();
    d = input.CursorDelta();
    EXPECT_EQ(d.dx, -5);
    EXPECT_EQ(d.dy, -3);

    input.Poll(); // no motion
    d = input.CursorDelta();
    EXPECT_EQ(d.dx, 0);
    EXPECT_EQ(d.dy, 0);

    // The position is read even when the devices fail.
    plat::script::SetFault(Fault::KeyboardRead, true);
    plat::script::SetCursor(90, 60);
    input.Poll();
    d = input.CursorDelta();
    EXPECT_EQ(d.dx, 15);
    EXPECT_EQ(d.dy, -7);
}

// ---- the cursor sprite -------------------------------------------------------

TEST_F(InputTest, CursorQuadsCutTheStripIntoFourPictures) {
    Init();
    for (int i = 0; i < 4; ++i) {
        const TexturedQuad& q = input.cursorFrames[i];
        const float left = 0.25f * i, right = 0.25f * (i + 1);
        const float got[16] = {q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3,
                               q.s0, q.t0, q.s1, q.t1, q.s2, q.t2, q.s3, q.t3};
        const float want[16] = {0, 32, 0, 0, 32, 0, 32, 32, left, 1, left, 0, right, 0, right, 1};
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(got[k], want[k]) << "picture " << i << " #" << k;
    }
}

constexpr Rgb kBackground = {64, 64, 64};

Rgb PixelAt(int x, int y) {
    const harness::Rgba p = harness::ReadPixel(x, y);
    return {p[0], p[1], p[2]};
}

void ExpectColor(int x, int y, Rgb want) {
    const Rgb got = PixelAt(x, y);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 2) << "at (" << x << ", " << y << ") channel " << c;
}

void ClearToBackground() {
    glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
}

TEST_F(InputTest, SpriteCoversThe32PixelsAboveTheCursorPosition) {
    Init();
    plat::script::SetCursor(100, 50);
    input.Poll();
    ClearToBackground();
    input.DrawCursor();

    // cursorFrame starts at 3, the rightmost picture. On 640 x 480 the sprite
    // is translated to (100, 430): window pixels x 100..131, y 430..461.
    const Rgb pictureColor = kPictureColor[3];
    for (auto [x, y] : {std::pair{100, 430}, {131, 430}, {100, 461}, {115, 445}, {123, 453}})
        ExpectColor(x, y, pictureColor);
    for (auto [x, y] : {std::pair{99, 430}, {132, 430}, {100, 429}, {100, 462}, {131, 462}})
        ExpectColor(x, y, kBackground);
    // The see-through square sits at the picture's top right: the mask lets
    // the background through there, so t = 1 is the strip's top row.
    ExpectColor(124, 454, kBackground);
    ExpectColor(131, 461, kBackground);
    ExpectColor(124, 430, pictureColor);
}

TEST_F(InputTest, CursorFrameChoosesThePicture) {
    Init();
    plat::script::SetCursor(300, 200);
    input.Poll();
    for (int frame = 0; frame < 4; ++frame) {
        input.cursorFrame = frame;
        ClearToBackground();
        input.DrawCursor();
        // Centre of the sprite: x 300..331, window y 280..311.
        ExpectColor(305, 285, kPictureColor[frame]);
        ExpectColor(300 + 28, 280 + 28, kBackground);
    }
}

TEST_F(InputTest, DrawCursorLeavesTheStateItPromises) {
    Init();
    plat::script::SetCursor(10, 40);
    input.Poll();
    // Start from the opposite of what DrawCursor leaves behind.
    glMatrixMode(GL_PROJECTION);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPushMatrix();
    glTranslatef(3, 4, 5);
    GLfloat projection[16], projectionAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const harness::GlDepths depths = harness::CurrentDepths();

    input.DrawCursor();

    EXPECT_EQ(harness::CurrentDepths(), depths);
    GLint mode = 0, src = 0, dst = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(projectionAfter[i], projection[i]) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

TEST_F(InputTest, MissingArtStillDrawsWithoutGlErrorsOrLeaks) {
    std::filesystem::remove_all("Data");
    Init();
    EXPECT_EQ(input.cursorTexture, -1);
    EXPECT_EQ(input.cursorMaskTexture, -1);
    const harness::GlDepths depths = harness::CurrentDepths();
    input.Poll();
    input.DrawCursor();
    EXPECT_EQ(harness::CurrentDepths(), depths);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
