// The recorder under the contract: the script it writes for a run of the real
// game, and that replaying the script gives the run back pass by pass.
#include "Replay.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace script = plat::script;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a pass leaves that the player can see or that later passes build on.
struct PassState {
    float now = 0, fps = 0, cameraNow = 0;
    int cursorX = 0, cursorY = 0;
    int left = 0, right = 0;
    int screen = 0, phase = -1, hovered = -1;
    float panelX = 0, panelY = 0;
    bool expanded = false;
    int cursorFrame = 0, selector = 0;
    float cameraX = 0, cameraZ = 0;
    bool operator==(const PassState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PassState& s) {
    return out << "now " << s.now << " fps " << s.fps << " camera clock " << s.cameraNow
               << " cursor " << s.cursorX << "," << s.cursorY << " buttons " << s.left << s.right
               << " screen " << s.screen << " phase " << s.phase << " hovered " << s.hovered
               << " panel " << s.panelX << "," << s.panelY << (s.expanded ? " expanded" : "")
               << " cursor frame " << s.cursorFrame << " selector " << s.selector << " camera "
               << s.cameraX << "," << s.cameraZ;
}

PassState Observe() {
    PassState s;
    s.now = g_app.clock.now;
    s.fps = g_app.clock.fps;
    s.cameraNow = CameraClock::now;
    s.cursorX = g_app.input.cursorX;
    s.cursorY = g_app.input.cursorY;
    s.left = g_app.input.MouseButtonState(0);
    s.right = g_app.input.MouseButtonState(1);
    s.screen = g_screens.state;
    if (g_screens.menu) {
        s.phase = g_screens.menu->phase;
        s.hovered = g_screens.menu->hoveredItem;
    }
    if (g_screens.level) {
        s.panelX = g_screens.level->panel.posX;
        s.panelY = g_screens.level->panel.posY;
        s.expanded = g_screens.level->panel.expanded;
        s.selector = g_screens.level->panel.selectorValue;
    }
    s.cursorFrame = g_app.input.cursorFrame;
    s.cameraX = g_app.camera.position.x;
    s.cameraZ = g_app.camera.position.z;
    return s;
}

// Replays a recording from the game folder the test stands in; the states
// after every pass.
std::vector<PassState> Replay(const std::string& text, std::string* error) {
    harness::ResetGame();
    std::vector<replay::Command> commands;
    if (!replay::Parse(text, &commands, error)) return {};
    std::vector<PassState> states;
    const replay::Result result = replay::Run(commands, 1000, [&] { states.push_back(Observe()); });
    if (error->empty()) *error = result.error;
    return states;
}

TEST(Recorder, WritesWhatEachPassReadAndNothingForClockOnlyPasses) {
    harness::Game game(std::string("320 240 200 24 0"));
    const std::string path = game.folder.path + "/run.replay";
    ASSERT_TRUE(plat::StartRecording(path.c_str()));
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frames(3));
    script::SetCursor(100, 50);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, true);
    ASSERT_TRUE(game.Frame());
    script::SetButton(0, false);
    script::SetKey(0x10, true); // Q: no name in the script language
    ASSERT_TRUE(game.Frame());
    script::SetFocus(false);
    ASSERT_TRUE(game.Frames(2));
    script::SetFocus(true);
    script::SetKey(0x10, false);
    script::Resize(400, 300);
    script::PostPaint();
    ASSERT_TRUE(game.Frame());
    script::SetFault(script::Fault::KeyboardRead, true);
    ASSERT_TRUE(game.Frame());
    script::SetFault(script::Fault::KeyboardRead, false);
    ASSERT_TRUE(game.Frame());
    // The camera's clock reads the counter a millisecond after the frame's:
    // written while a key moves the camera, left out while none does.
    int code = 0;
    auto lagging = [&](uint32_t t) {
        script::QueueTimes({t, t + 1});
        ASSERT_TRUE(PumpMessages(&code));
        script::SetTime(t + 1);
    };
    script::SetKey(plat::KEY_W, true);
    ASSERT_TRUE(game.Frame());
    lagging(1208);
    ASSERT_TRUE(game.Frame());
    script::SetKey(plat::KEY_W, false);
    ASSERT_TRUE(game.Frame());
    lagging(1242);
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();

    EXPECT_EQ(ReadText(path), "# Tarvel recording: tarvel-replay --game DIR FILE plays it\n"
                              "options 320 240 200 24 0\n"
                              "window 320 240 framed\n"
                              "pass 1016\n"
                              "idle 2 1048\n"
                              "move 100 50\n"
                              "pass 1064\n"
                              "press left\n"
                              "pass 1080\n"
                              "release left\n"
                              "key 16 down\n"
                              "pass 1096\n"
                              "focus off\n"
                              "pass 1112\n"
                              "idle 1 1128\n"
                              "focus on\n"
                              "resize 400 300\n"
                              "paint\n"
                              "key 16 up\n"
                              "pass 1144\n"
                              "fail keyboard on\n"
                              "pass 1160\n"
                              "fail keyboard off\n"
                              "pass 1176\n"
                              "key w down\n"
                              "pass 1192\n"
                              "pass 1208 1209\n"
                              "idle 1 1225\n"
                              "key w up\n"
                              "pass 1241\n"
                              "idle 2 1259\n" // the lagging pass among them
                              "close\n");
}

TEST(Recorder, AFileThatCantBeWrittenGivesOneLineAndTheGamePlaysOn) {
    struct Case {
        const char* path; // in the game folder
        long sizeLimit;   // of any file the process writes; 0: none
        const char* line;
    };
    const Case cases[] = {
        {"no/such/folder/run.replay", 0,
         "tarvel: can't record to no/such/folder/run.replay: No such file or directory\n"},
        {"/dev/full", 0, "tarvel: recording to /dev/full stopped: No space left on device\n"},
        // The disk fills up while the game runs.
        {"run.replay", 3000, "tarvel: recording to run.replay stopped: File too large\n"},
    };
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    for (const Case& c : cases) {
        harness::Game game(std::string("320 240 200 24 0"));
        testing::internal::CaptureStderr();
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        if (c.sizeLimit) {
            rlimit limited = before;
            limited.rlim_cur = rlim_t(c.sizeLimit);
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        plat::StartRecording(c.path);
        ASSERT_TRUE(game.Start());
        for (int i = 0; i < 400; ++i) {
            script::SetCursor(i, i); // something to write on every pass
            ASSERT_TRUE(game.Frame());
        }
        EXPECT_EQ(game.Close(), 0) << c.path;
        plat::StopRecording();
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// Ten minutes on the menu page without touching anything, at an uneven 4 to
// 7 frames a second (the file's size follows the minutes, not the frames: a
// run of clock-only passes is one line, cut every 5 s): a few kilobytes.
TEST(Recorder, TenIdleMinutesOnTheMenuStayShort) {
    harness::Game game(std::string("200 150 200 24 0"));
    const std::string path = game.folder.path + "/idle.replay";
    ASSERT_TRUE(plat::StartRecording(path.c_str()));
    ASSERT_TRUE(game.Start());
    script::SetCursor(100, 140);
    // Past the two logo slides by their timeouts, onto the page.
    uint32_t seed = 1;
    const uint32_t end = script::Time() + 10 * 60 * 1000;
    while (script::Time() < end) {
        seed = seed * 1103515245u + 12345u;
        ASSERT_TRUE(game.Frame(150 + (seed >> 16) % 101));
    }
    ASSERT_EQ(g_screens.state, MenuRunning);
    ASSERT_EQ(g_screens.menu->phase, MenuShown);
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    const std::string text = ReadText(path);
    RecordProperty("bytes", int(text.size()));
    EXPECT_LT(text.size(), 4000u);
}

// Start-up as the recording found it: its options.txt (or none, with the
// box answered), the display's modes, the window. The replay runs from a
// folder whose own options.txt says something else.
TEST(Recorder, StartUpReplaysAsRecorded) {
    struct Case {
        const char* name;
        std::optional<std::string> options;
        std::vector<std::string> lines; // expected among the recording's first lines
    };
    const Case cases[] = {
        {"no options.txt",
         std::nullopt,
         {"options missing", "box Can't Open Options file, reverting to defaults.",
          "window 640 480 framed"}},
        {"a word first",
         std::string("abc 9 # 1"),
         {"options xxx 9 x 1", "box Can't Read Options File, reverting to defaults."}},
        {"fullscreen",
         std::string("800 600 200 24 1"),
         {"options 800 600 200 24 1", "display 1024 768 24", "mode 800 600",
          "window 800 600 popup"}},
        {"a mode the display lacks",
         std::string("640 400 200 24 1"),
         {"display 1024 768 24", "box Display Mode Not Compatible"}},
    };
    for (const Case& c : cases) {
        std::vector<PassState> played;
        std::vector<std::string> boxes;
        std::string text;
        {
            harness::Game game(c.options);
            script::SetDisplayModes({{1024, 768, 24}, {800, 600, 24}});
            const std::string path = game.folder.path + "/run.replay";
            ASSERT_TRUE(plat::StartRecording(path.c_str()));
            ASSERT_TRUE(game.Start());
            for (int i = 0; i < 5 && game.Frame(); ++i) played.push_back(Observe());
            if (!game.quit) {
                EXPECT_EQ(game.Close(), 0);
            }
            plat::StopRecording();
            boxes = script::MessageBoxes();
            text = ReadText(path);
        }
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line + "\n"), std::string::npos) << c.name << ": " << line << "\n"
                                                                 << text;
        harness::GameFolder folder(std::string("320 200 200 16 0"));
        std::string error;
        const std::vector<PassState> replayed = Replay(text, &error);
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(replayed, played) << c.name;
        EXPECT_EQ(script::MessageBoxes(), boxes) << c.name;
        harness::ResetGame();
    }
}

// A player's way from the logo into the level on a steady clock, with a few
// passes whose two clock reads differ; every pass is observed.
void Play(harness::Game& game, std::vector<PassState>* states) {
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(game.Frame());
            states->push_back(Observe());
        }
    };
    auto lagging = [&](uint32_t lag) {
        const uint32_t t = script::Time() + 16;
        script::QueueTimes({t, t + lag});
        int code = 0;
        ASSERT_TRUE(PumpMessages(&code));
        states->push_back(Observe());
        script::SetTime(t + lag);
    };
    auto click = [&](int button) {
        script::SetButton(button, true);
        frames(2);
        script::SetButton(button, false);
        frames(2);
    };
    script::SetCursor(400, 300);
    frames(30);
    click(0);                    // past the logo
    frames(340);                 // the title times out, the page starts
    script::SetCursor(300, 356); // over the third item
    lagging(1);
    frames(60);
    script::SetKey(plat::KEY_D, true); // the camera strafes
    lagging(2);
    frames(20);
    script::SetKey(plat::KEY_D, false);
    script::SetCursor(300, 316); // the top item
    frames(10);
    click(0);
    frames(30);
    script::SetCursor(780, 500); // the panel's grip
    script::SetButton(0, true);
    frames(1);
    for (int y = 490; y >= 440; y -= 10) {
        script::SetCursor(700, y);
        frames(1);
    }
    script::SetButton(0, false);
    frames(3);
    script::SetFocus(false);
    frames(2);
    script::SetButton(1, true); // in the background: the game sees it only later
    frames(3);
    script::SetFocus(true);
    script::Resize(640, 480);
    frames(5);
    script::SetButton(1, false);
    frames(2);
    click(1); // the selector
    frames(10);
    // A double click between two passes: the game reads it over four, and
    // so does the replay.
    for (bool down : {true, false, true, false}) script::SetButton(1, down);
    frames(6);
}

TEST(Recorder, ReplayGivesEveryPassBack) {
    std::vector<PassState> played;
    std::string text;
    {
        harness::Game game;
        const std::string path = game.folder.path + "/run.replay";
        ASSERT_TRUE(plat::StartRecording(path.c_str()));
        ASSERT_TRUE(game.Start());
        Play(game, &played);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(game.Close(), 0);
        plat::StopRecording();
        text = ReadText(path);
    }
    ASSERT_EQ(played.back().screen, LevelRunning) << "the run should end in the level";
    ASSERT_TRUE(played.back().panelY > 50) << "the drag should have moved the panel";

    harness::GameFolder folder(std::nullopt); // the recording brings its options.txt
    std::string error;
    const std::vector<PassState> replayed = Replay(text, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(replayed.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "pass " << i;
    harness::ResetGame();
}

} // namespace
