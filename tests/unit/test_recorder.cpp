// The recorder under the contract: the script it writes for a run of the real
// game, and that replaying the script gives the run back pass by pass.
#include "Replay.h"
#include "platform/common/recorder.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "support/game_harness.h"
#include "support/prerequisite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace script = plat::script;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Every line of a recording whole, and the whole of it a script the runner
// takes.
void ExpectWholeLines(const std::string& text, const std::string& what) {
    ASSERT_FALSE(text.empty()) << what;
    EXPECT_EQ(text.back(), '\n') << what;
    std::vector<replay::Command> commands;
    std::string error;
    EXPECT_TRUE(replay::Parse(text, &commands, &error)) << what << ": " << error;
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
    int escape = 0, w = 0, q = 0; // the keys' edges (InputManager::KeyState)
    bool wNow = false;            // the key state the camera reads
    bool operator==(const PassState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PassState& s) {
    return out << "now " << s.now << " fps " << s.fps << " camera clock " << s.cameraNow
               << " cursor " << s.cursorX << "," << s.cursorY << " buttons " << s.left << s.right
               << " screen " << s.screen << " phase " << s.phase << " hovered " << s.hovered
               << " panel " << s.panelX << "," << s.panelY << (s.expanded ? " expanded" : "")
               << " cursor frame " << s.cursorFrame << " selector " << s.selector << " camera "
               << s.cameraX << "," << s.cameraZ << " keys " << s.escape << s.w << s.q
               << (s.wNow ? " w down now" : "");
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
    s.escape = g_app.input.KeyState(plat::KEY_ESCAPE);
    s.w = g_app.input.KeyState(plat::KEY_W);
    s.q = g_app.input.KeyState(0x10);
    s.wNow = plat::GetKeyState(plat::VK_W) & 0x80;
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

// The page hands the player the file while the game runs (it waits for its
// next frame, the pass's reads all done): a flush then puts every pass so far
// in the file, the idle run after the last move included, and what follows
// goes on from there.
TEST(Recorder, AFlushPutsEveryPassSoFarInTheFile) {
    harness::Game game(std::string("320 240 200 24 0"));
    const std::string path = game.folder.path + "/run.replay";
    ASSERT_TRUE(plat::StartRecording(path.c_str()));
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.Frame());
    script::SetCursor(100, 50);
    ASSERT_TRUE(game.Frame());
    script::SetCursor(120, 60);
    ASSERT_TRUE(game.Frames(3));
    plat::rec::Flush();
    const std::string flushed = ReadText(path);
    EXPECT_EQ(flushed, "# Tarvel recording: tarvel-replay --game DIR FILE plays it\n"
                       "options 320 240 200 24 0\n"
                       "window 320 240 framed\n"
                       "pass 1016\n"
                       "move 100 50\n"
                       "pass 1032\n"
                       "move 120 60\n"
                       "pass 1048\n"
                       "idle 2 1080\n");
    plat::rec::Flush(); // nothing new: nothing written
    EXPECT_EQ(ReadText(path), flushed);
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    const std::string whole = ReadText(path);
    EXPECT_EQ(whole.substr(0, flushed.size()), flushed);
    EXPECT_EQ(whole.substr(flushed.size()), "idle 2 1112\nclose\n");
    ExpectWholeLines(whole, "the finished file");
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
        if (c.sizeLimit) ExpectWholeLines(ReadText(c.path), "the file at its size limit");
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

// The launcher may name another settings file than the folder's options.txt
// (the player's own, or --options FILE): the game reads that one, and so the
// recording names its values, not the folder's.
TEST(Recorder, NamesTheOptionsFileTheGameRead) {
    harness::Game game(std::string("800 600 200 24 0"));
    const std::string own = game.folder.path + "/own-options.txt";
    std::ofstream(own) << "640 400 200 24 0\n";
    plat::SetOptionsFilePath(own.c_str());
    const std::string path = game.folder.path + "/run.replay";
    ASSERT_TRUE(plat::StartRecording(path.c_str()));
    const bool started = game.Start();
    plat::SetOptionsFilePath(nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(g_app.screenWidth, 640);
    EXPECT_EQ(g_app.screenHeight, 400);
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("\noptions 640 400 200 24 0\nwindow 640 400 framed\n"), std::string::npos)
        << text;
    EXPECT_STREQ(plat::OptionsFilePath(), "options.txt");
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

// Key presses shorter than a pass, and one of three passes: the recording
// holds each transition in order, and the replay reads them pass by pass as
// the game did (its edges and its key state).
TEST(Recorder, ShortKeyPressesReplayAsRead) {
    std::vector<PassState> played;
    std::string text;
    {
        harness::Game game;
        const std::string path = game.folder.path + "/keys.replay";
        ASSERT_TRUE(plat::StartRecording(path.c_str()));
        ASSERT_TRUE(game.Start());
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(game.Frame());
                played.push_back(Observe());
            }
        };
        frames(5);
        script::SetKey(plat::KEY_ESCAPE, true); // between two passes
        script::SetKey(plat::KEY_ESCAPE, false);
        script::SetKey(plat::KEY_W, true);
        frames(3);
        script::SetKey(plat::KEY_W, false);
        script::SetKey(plat::KEY_W, true); // up and down again between two passes
        frames(2);
        script::SetKey(plat::KEY_W, false);
        for (int i = 0; i < 20; ++i) { // more than the queue keeps
            script::SetKey(0x10, true);
            script::SetKey(0x10, false);
        }
        frames(20);
        EXPECT_EQ(game.Close(), 0);
        plat::StopRecording();
        text = ReadText(path);
    }
    EXPECT_NE(text.find("key escape down\nkey escape up\nkey w down\npass"), std::string::npos)
        << text;
    EXPECT_NE(text.find("key w up\nkey w down\npass"), std::string::npos) << text;
    std::vector<int> reads;
    for (const PassState& s : played) reads.push_back(s.escape);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), int(Pressed)), 1);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), int(Released)), 1);

    harness::GameFolder folder(std::nullopt);
    std::string error;
    const std::vector<PassState> replayed = Replay(text, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(replayed.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "pass " << i;
    harness::ResetGame();
}

// ---- sinks -------------------------------------------------------------------

// Passes that write a lot: keys the game gives no meaning to, all down, then
// all up (about 1 KB a pass).
bool BusyFrames(harness::Game& game, int n) {
    for (int i = 0; i < n; ++i) {
        for (int code = 0x3b; code < 0x90; ++code) script::SetKey(code, i % 2 == 0);
        script::SetCursor(i % 700, i % 500);
        if (!game.Frame()) return false;
    }
    return true;
}

// Fails the test, instead of hanging it, when the frames under it wait on a
// sink: after a minute the sink's other end is closed (release), which ends
// any write waiting on it.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> release)
        : thread_([this, release] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return over_; })) {
                  fired_ = true;
                  release();
              }
          }) {}
    // True when the watched code returned by itself.
    bool End() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        done_.notify_one();
        thread_.join();
        return !fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false, fired_ = false;
    std::thread thread_;
};

// What a sink that fails, stalls or may not be written does: one line, and
// the game plays every pass on.
TEST(RecorderSinks, OneLineAndTheGamePlaysOn) {
    struct Case {
        const char* name;
        // Makes the sink in the game folder; its path, and what ends a wait on it.
        std::function<std::string(std::function<void()>* release)> make;
        bool starts;                       // StartRecording succeeds
        std::string line;                  // on stderr; PATH stands for the path
        std::function<void()> midway = {}; // after the first passes
    };
    int reader = -1, writer = -1;
    const Case cases[] = {
        {"a FIFO without a reader",
         [](std::function<void()>* release) {
             mkfifo("fifo", 0600);
             *release = [] { close(open("fifo", O_RDONLY | O_NONBLOCK)); }; // ends a waiting open
             return std::string("fifo");
         },
         false, "tarvel: can't record to PATH: nothing reads it (a FIFO without a reader)\n"},
        {"a FIFO whose reader never reads",
         [&](std::function<void()>* release) {
             mkfifo("fifo", 0600);
             reader = open("fifo", O_RDONLY | O_NONBLOCK);
             fcntl(reader, F_SETPIPE_SZ, 4096);
             *release = [&] { close(reader), reader = -1; };
             return std::string("fifo");
         },
         true, "tarvel: recording to PATH stopped: nothing reads it fast enough\n"},
        {"a pipe whose reader goes away",
         [&](std::function<void()>* release) {
             int ends[2];
             pipe(ends);
             reader = ends[0];
             fcntl(ends[0], F_SETFL, O_NONBLOCK);
             *release = [&] { close(reader), reader = -1; };
             writer = ends[1]; // kept open: the game opens the pipe anew by its name
             return "/proc/self/fd/" + std::to_string(ends[1]);
         },
         true, "tarvel: recording to PATH stopped: Broken pipe\n",
         [&] {
             char drain[1 << 16];
             while (read(reader, drain, sizeof drain) > 0) {
             }
             close(reader);
             reader = -1;
         }},
        {"the game's options.txt",
         [](std::function<void()>*) { return std::string("options.txt"); }, false,
         "tarvel: can't record to PATH: that is the game's settings file\n"},
        {"the settings file the launcher chose",
         [](std::function<void()>*) {
             std::ofstream("settings.txt") << "320 240 200 24 0\n";
             plat::SetOptionsFilePath("settings.txt");
             return std::string("settings.txt");
         },
         false, "tarvel: can't record to PATH: that is the game's settings file\n"},
        {"a new file in Data/",
         [](std::function<void()>*) { return std::string("Data/run.replay"); }, false,
         "tarvel: can't record to PATH: that is inside the game's Data folder\n"},
        {"a Data picture",
         [](std::function<void()>*) { return std::string("Data/Menu/menu_background.tga"); }, false,
         "tarvel: can't record to PATH: that is inside the game's Data folder\n"},
        {"the program", [](std::function<void()>*) { return std::string("/proc/self/exe"); }, false,
         "tarvel: can't record to PATH: that is the game's program\n"},
        {"an empty name", [](std::function<void()>*) { return std::string(); }, false,
         "tarvel: can't record to PATH: no file named\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Game game(std::string("320 240 200 24 0"));
        std::function<void()> release = [] {};
        const std::string path = c.make(&release);
        // The files the game reads, as they were.
        const std::string options = ReadText("options.txt");
        const std::string picture = ReadText("Data/Menu/menu_background.tga");
        testing::internal::CaptureStderr();
        Watchdog watchdog(release);
        EXPECT_EQ(plat::StartRecording(path.c_str()), c.starts);
        ASSERT_TRUE(game.Start());
        EXPECT_TRUE(BusyFrames(game, 20));
        if (c.midway) c.midway();
        EXPECT_TRUE(BusyFrames(game, 300));
        EXPECT_EQ(game.Close(), 0);
        plat::StopRecording();
        EXPECT_TRUE(watchdog.End()) << "the game waited on the sink";
        std::string line = c.line;
        line.replace(line.find("PATH"), 4, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        EXPECT_EQ(ReadText("options.txt"), options);
        EXPECT_EQ(ReadText("Data/Menu/menu_background.tga"), picture);
        EXPECT_FALSE(Exists("Data/run.replay"));
        EXPECT_FALSE(Exists("Data/.run.replay.recording-" + std::to_string(getpid())));
        for (int* fd : {&reader, &writer})
            if (*fd >= 0) close(*fd), *fd = -1;
        plat::SetOptionsFilePath(nullptr);
    }
}

// A relative name means the folder the game was started in; when that folder
// is gone, nothing is written anywhere else.
TEST(RecorderSinks, AGoneStartFolderIsRefused) {
    harness::Game game(std::string("320 240 200 24 0"));
    const std::string gameFolder = game.folder.path;
    char pattern[] = "/tmp/tarvel-gone-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    ASSERT_EQ(rmdir(pattern), 0);
    testing::internal::CaptureStderr();
    const bool opened = plat::OpenRecording("x.replay");
    ASSERT_EQ(chdir(gameFolder.c_str()), 0); // as the launcher changes into the game folder
    EXPECT_FALSE(opened);
    EXPECT_FALSE(plat::BeginRecording());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarvel: can't record to x.replay: the folder the game was started in is gone\n");
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(game.Frames(3));
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    EXPECT_FALSE(Exists(gameFolder + "/x.replay"));
}

// The disk fills while the game plays: the file ends at its last whole line
// and plays; the game goes on. A tmpfs of 16 KiB is the disk.
TEST(RecorderSinks, AFullDiskLeavesWholeLines) {
    harness::Game game(std::string("320 240 200 24 0"));
    const std::string disk = game.folder.path + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    if (mount("tarvel-test", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        TARVEL_PREREQUISITE_MISSING()
            << "can't mount a tmpfs (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string path = disk + "/run.replay";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(plat::StartRecording(path.c_str()));
    ASSERT_TRUE(game.Start());
    // The pointer moves on every pass (about 20 bytes), for 48 s of play.
    for (int i = 0; i < 3000; ++i) {
        script::SetCursor(100 + i % 600, 100 + i % 400);
        ASSERT_TRUE(game.Frame());
    }
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarvel: recording to " + path + " stopped: No space left on device\n");
    const std::string text = ReadText(path);
    ExpectWholeLines(text, "the recording on the full disk");
    EXPECT_GT(text.size(), 8000u) << "what fitted should have been kept";
    EXPECT_FALSE(Exists(disk + "/.run.replay.recording-" + std::to_string(getpid())));
}

// A recording replaces an existing file only once its first lines are
// written, and a second recorder of the same file is turned away for as long
// as the first one runs - also one that starts before the first flush.
TEST(RecorderSinks, ReplacesAtOnceAndLocksOutASecondRecorder) {
    harness::Game game(std::string("320 240 200 24 0"));
    const std::string path = game.folder.path + "/run.replay";
    { std::ofstream(path) << "an older recording\n"; }
    chmod(path.c_str(), 0640);
    // Another game recording to the same file: the real program, which opens
    // its recording first thing (and then, with no display, ends).
    const std::string tarvel = std::string(TARVEL_GAME_DIR) + "/../tarvel";
    if (access(tarvel.c_str(), X_OK) != 0) TARVEL_PREREQUISITE_MISSING() << "no " << tarvel;
    auto secondRecorder = [&]() {
        const std::string err = game.folder.path + "/second.err";
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + tarvel + "' --game '" +
                                    game.folder.path + "' --record '" + path + "' 2>'" + err + "'";
        std::system(command.c_str());
        const std::string said = ReadText(err);
        return said.substr(0, said.find('\n') + 1);
    };
    const std::string refused =
        "tarvel: can't record to " + path + ": another game is recording to it\n";
    ASSERT_TRUE(plat::OpenRecording(path.c_str()));
    EXPECT_EQ(ReadText(path), "an older recording\n") << "replaced before anything was written";
    ASSERT_TRUE(plat::BeginRecording());
    EXPECT_EQ(ReadText(path).rfind("# Tarvel recording", 0), 0u);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions";
    EXPECT_EQ(secondRecorder(), refused);
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(BusyFrames(game, 10));
    EXPECT_EQ(secondRecorder(), refused);
    EXPECT_EQ(game.Close(), 0);
    plat::StopRecording();
    const std::string first = ReadText(path);
    ExpectWholeLines(first, "the first recorder's file");
    EXPECT_EQ(first.substr(first.size() - 6), "close\n");
    // Once it has ended, the file is free for the next one.
    EXPECT_EQ(secondRecorder().find("can't record"), std::string::npos);
    EXPECT_FALSE(Exists(game.folder.path + "/.run.replay.recording-" + std::to_string(getpid())));
}

} // namespace
