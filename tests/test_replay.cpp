// The replay runner: its script language, and a run of the real game from a
// script that writes screenshots.
#include "Replay.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Feeds script text to replay::Parse and checks the error string whole, then plays parsed commands
// through replay::Run on the real game and checks its result. The same text and error pairs serve
// both stages: refusals by Parse in the first test, mismatches found by Run in a later one. The
// runs take their window settings from the options text given to GameFolder, and call ResetGame
// before and after so that no game state passes to the next run.
struct BadLine {
    const char* text;
    const char* error;
};

TEST(ReplayScript, RefusesBadLinesNamingTheLine) {
    // The two refused clock values lie on either side of the unsigned 32-bit range: -1 is below it
    // and 4294967296, which is 2^32, is one above its top.
    const BadLine cases[] = {
        {"jump 3", "line 1: jump: unknown command"},
        {"frame\nmove 10", "line 2: move: wrong number of arguments"},
        {"wait soon", "line 1: wait: not a number: soon"},
        {"press thumb", "line 1: press: unknown button: thumb"},
        {"key q down", "line 1: key: unknown key: q"},
        {"key up sideways", "line 1: key: key takes down or up"},
        {"focus maybe", "line 1: focus: focus takes on or off"},
        {"move 1 99999999999", "line 1: move: not a number: 99999999999"},
        // The lines of recordings.
        {"pass 10 -1", "line 1: pass: not a clock value: -1"},
        {"pass 4294967296", "line 1: pass: not a clock value: 4294967296"},
        {"idle 3", "line 1: idle: wrong number of arguments"},
        {"fail disk on", "line 1: fail: fail takes keyboard or mouse"},
        {"fail mouse maybe", "line 1: fail: fail takes on or off"},
        {"options 800 ; 1",
         "line 1: options: options takes the file's tokens (digits, signs, x) or missing"},
        {"window 800 600 round", "line 1: window: window takes framed or popup"},
        {"key 256 down", "line 1: key: unknown key: 256"},
        // A wait the clock can never finish (a negative step counts as 0).
        {"step 0\nframe\nwait 100",
         "line 3: wait: the clock doesn't advance (step 0), so the wait would never end"},
        {"step -5\nwait 1",
         "line 2: wait: the clock doesn't advance (step 0), so the wait would never end"},
    };
    for (const BadLine& c : cases) {
        std::vector<replay::Command> commands;
        std::string error;
        EXPECT_FALSE(replay::Parse(c.text, &commands, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ReplayScript, SkipsCommentsAndBlankLines) {
    std::vector<replay::Command> commands;
    std::string error;
    ASSERT_TRUE(
        replay::Parse("# a run\n\nstep 20   # slower\nclick right\n  frame 3\n", &commands, &error))
        << error;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "step");
    EXPECT_EQ(commands[1].args, std::vector<std::string>{"right"});
    EXPECT_EQ(commands[2].line, 5);
}

TEST(ReplayRun, PlaysTheGameAndWritesScreenshots) {
    harness::GameFolder folder(std::string("320 240 200 24 0"));
    harness::ResetGame();
    std::vector<replay::Command> commands;
    std::string error;
    const std::string shot = folder.path + "/frame.png";
    ASSERT_TRUE(replay::Parse("frame 3\nshot " + shot + "\nframe\n", &commands, &error)) << error;
    const replay::Result result = replay::Run(commands);
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.exitCode, 0);
    // The script asks for 3 + 1 frames. This is a lower bound, so frames the runner draws beyond
    // those don't fail the test.
    EXPECT_GE(result.frames, 4);
    ASSERT_EQ(result.screenshots, std::vector<std::string>{shot});
    std::ifstream png(shot, std::ios::binary);
    // Zeroed, so that a missing or short file fails the comparison below. A PNG file has its three
    // letters at bytes 1 to 3, after one byte that is no letter.
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    harness::ResetGame();
}

TEST(ReplayRun, StopsWhereTheGameDoesNotMatchTheRecording) {
    // Both scripts parse and fail during the run. In the second, framed agrees and the size alone
    // differs.
    const BadLine cases[] = {
        {"frame\nbox Nope\nframe",
         "line 2: the game showed no box where the recording has \"Nope\""},
        {"window 640 480 framed\nframe",
         "line 1: the recording's window was 640 480 framed, this one is 320 240 framed"},
    };
    for (const BadLine& c : cases) {
        harness::GameFolder folder(std::string("320 240 200 24 0"));
        harness::ResetGame();
        std::vector<replay::Command> commands;
        std::string error;
        ASSERT_TRUE(replay::Parse(c.text, &commands, &error)) << error;
        EXPECT_EQ(replay::Run(commands).error, c.error);
        harness::ResetGame();
    }
}

TEST(ReplayRun, EndsWithOneWhenNoWindowCanBeMade) {
    // Size 0 x 0 makes window creation fail. The command list is empty, so exit code 1 comes from
    // start-up, before any frame.
    harness::GameFolder folder(std::string("0 0"));
    harness::ResetGame();
    const replay::Result result = replay::Run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.frames, 0);
    harness::ResetGame();
}

} // namespace
