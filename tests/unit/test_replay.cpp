// The replay runner: its script language, and a run of the real game from a
// script that writes screenshots.
#include "Replay.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::string_literals; // lines with a NUL byte in them

// One row of a refusal table, used for two kinds of refusal: in the first test Parse rejects the
// text, while in StopsWhereTheGameDoesNotMatchTheRecording the text must parse and the error comes
// from Run.
struct BadLine {
    // A std::string, not a char pointer, so that rows written with the s suffix keep the bytes
    // after a NUL.
    std::string text;
    // Compared whole, so rewording a message in the runner means changing its row here too.
    std::string error;
};

TEST(ReplayScript, RefusesBadLinesNamingTheLine) {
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
        // A screenshot names a file in the output folder, nothing else.
        {"frame 2\nshot ../../../../tmp/victim.txt",
         "line 2: shot: not a plain file name: ../../../../tmp/victim.txt (a screenshot goes "
         "into the output folder; no folders, no ..)"},
        {"shot /tmp/x", "line 1: shot: not a plain file name: /tmp/x (a screenshot goes into the "
                        "output folder; no folders, no ..)"},
        {"shot a/b", "line 1: shot: not a plain file name: a/b (a screenshot goes into the output "
                     "folder; no folders, no ..)"},
        {"shot ..", "line 1: shot: not a plain file name: .. (a screenshot goes into the output "
                    "folder; no folders, no ..)"},
        {"shot " + std::string(256, 'x'), "line 1: shot: the name is too long: 256 bytes (at most "
                                          "255)"},
        {"shot a\x01"
         "b",
         "line 1: shot: not a plain file name: a\\x01b (a control character in "
         "it)"},
        // Sizes: what the game can hold and a size message can say.
        {"resize -1 2", "line 1: resize: each side 0 or more, not -1"},
        {"resize 1 2147483648", "line 1: resize: not a number: 2147483648"},
        {"window 800 -2147483649", "line 1: window: not a number: -2147483649"},
        {"display 0 600 24", "line 1: display: each side 1 or more, not 0"},
        {"mode 800 0", "line 1: mode: each side 1 or more, not 0"},
        {"display 800 600 0", "line 1: display: bits per pixel from 1 to 32, not 0"},
        // Bytes a command can't hold, named by their column; nothing raw is
        // printed, and a byte-order mark is skipped only at the file's start.
        {"frame\nmove 1\0 2"s, "line 2: a NUL byte at column 7"},
        {"\0frame"s, "line 1: a NUL byte at column 1"},
        {"frame\n\xEF\xBB\xBF"
         "frame",
         "line 2: a UTF-8 byte-order mark at column 1 (one is skipped only at the start of the "
         "file)"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "frame",
         "line 1: a UTF-8 byte-order mark at column 1 (one is skipped only at the start of the "
         "file)"},
        {"frame \xEF\xBB\xBF", "line 1: a UTF-8 byte-order mark at column 7 (one is skipped only "
                               "at the start of the file)"},
        {"\xEF\xBB"
         "frame",
         "line 1: \\xEF\\xBBframe: unknown command"},
        {"jump\x1b[2J\x7f", "line 1: jump\\x1B[2J\\x7F: unknown command"},
        {"h\xC3\xA9 \xC2\x9B \xFF", "line 1: h\xC3\xA9: unknown command"},
        {"key \xC2\x9B"
         "1 down",
         "line 1: key: unknown key: \\xC2\\x9B1"},
        {"key \xED\xA0\x80 down", "line 1: key: unknown key: \\xED\\xA0\\x80"},
        // Runs that would take months: bounded over the whole script.
        {"idle 1000000000 5000",
         "line 1: idle: the script would run past 10000000 passes of the loop; --long plays it"},
        {"frame 1000000000",
         "line 1: frame: the script would run past a day of game time (86400000 ms); --long "
         "plays it"},
        {"step 1\nwait 1000000000",
         "line 2: wait: the script would run past a day of game time (86400000 ms); --long "
         "plays it"},
        {"frame 5000000\nframe 400000\nclick",
         "line 3: click: the script would run past a day of game time (86400000 ms); --long "
         "plays it"},
        {"step 0\nidle 9000000 5000\nframe 999999\npass\npass",
         "line 5: pass: the script would run past 10000000 passes of the loop; --long plays it"},
    };
    for (const BadLine& c : cases) {
        std::vector<replay::Command> commands;
        std::string error;
        // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
        EXPECT_FALSE(replay::Parse(c.text, &commands, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The accepting side of the refusals above: values exactly on a bound must pass, so a check that
// turns from "more than" into "at least" fails here.
TEST(ReplayScript, LongRunsAndSizesAtTheBoundPass) {
    // 5400000 frames x 16 ms = 86400000 ms, the whole day. The 255-byte name is one byte short of
    // the one refused above. A side of 0 is fine for resize and window, though display and mode
    // refuse it. A file holding just a byte-order mark is a valid script with no commands.
    const std::string scripts[] = {
        "frame 5400000",              // exactly a day at 16 ms
        "step 0\nidle 10000000 5000", // exactly the passes
        "resize 16384 0\nwindow 16384 1\nshot .hidden.png\nshot a..b\nshot " +
            std::string(255, 'x'),
        // Any window the game can have: its sides are ints of options.txt.
        "resize 2147483647 20000\nwindow -2147483648 2147483647 popup\nwindow 0 600\n"
        "display 100000 100000 24\nmode 20000 20000",
        // A comment holds anything; the start's byte-order mark is skipped.
        "frame # a\0b \xEF\xBB\xBF \x1b"s,
        "\xEF\xBB\xBF"
        "frame 2\n",
        "\xEF\xBB\xBF",
    };
    for (const std::string& text : scripts) {
        std::vector<replay::Command> commands;
        std::string error;
        EXPECT_TRUE(replay::Parse(text, &commands, &error)) << text << ": " << error;
    }
    // Past the bounds, --long plays what is otherwise refused.
    for (const char* text : {"idle 1000000000 5000", "step 1\nwait 1000000000\nframe 1000000000"}) {
        std::vector<replay::Command> commands;
        std::string error;
        // The fourth argument is what --long sets; calls that leave it out get the same bounds as
        // false.
        EXPECT_FALSE(replay::Parse(text, &commands, &error, false)) << text;
        // The vector is used again, so whatever the refused parse left in it is dropped before the
        // second one.
        commands.clear();
        EXPECT_TRUE(replay::Parse(text, &commands, &error, true)) << text << ": " << error;
    }
}

TEST(ReplayScript, SkipsCommentsAndBlankLines) {
    std::vector<replay::Command> commands;
    std::string error;
    ASSERT_TRUE(
        replay::Parse("# a run\n\nstep 20   # slower\nclick right\n  frame 3\n", &commands, &error))
        << error;
    // ASSERT, because the checks below index into the vector.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "step");
    // The arguments come without the command's name, which has its own field.
    EXPECT_EQ(commands[1].args, std::vector<std::string>{"right"});
    EXPECT_EQ(commands[2].line, 5);
}

// Scripts read from a file as a stream: a recording cut short mid-line plays
// what is whole; lines and files have their bounds.
TEST(ReplayScript, ReadsFilesLineByLine) {
    // This first line is what makes a file a recording. With it, a last line that has no line end
    // is dropped as cut, even if it would parse; without it, such a line is played or refused like
    // any other.
    const std::string header = "# Tarvel recording: tarvel-replay --game DIR FILE plays it\n";
    struct Case {
        const char* name;
        std::string text;
        // Compared just for rows without an error; in rows with one the number has no effect.
        size_t commands;
        int cut;
        // Empty when reading must reach the end without a refusal.
        std::string error;
        bool mark = false; // a byte-order mark at the start, skipped
    };
    // The sizes sit on either side of the 4 MiB bound: 2 << 20 is 2097152 bytes of text, while
    // "box " and 4 << 20 more bytes come to 4194308, four past it. In the CRLF row the carriage
    // return must not stick to the last argument, and a line holding nothing else counts as blank.
    const Case cases[] = {
        {"a recording cut mid-line", header + "options 800 600\nmove 155 30\npass 1016\nmove 155",
         3, 5, ""},
        {"a cut line that still parses", header + "pass 1016\npass 10", 1, 3, ""},
        {"a whole recording", header + "pass 1016\nclose\n", 2, 0, ""},
        {"a script without its last line end", "frame 2\nmove 155 3", 2, 0, ""},
        {"a script's bad last line", "frame 2\nmove 155", 0, 0,
         "line 2: move: wrong number of arguments"},
        {"CRLF", "frame 2\r\nmove 1 2\r\n\r\n", 2, 0, ""},
        {"a 2 MB box", "box " + std::string(2 << 20, 'x') + "\n", 1, 0, ""},
        {"a line past 4 MiB", "frame\nbox " + std::string(4 << 20, 'x') + "\n", 1, 0,
         "line 2: the line is longer than 4 MiB"},
        {"a bad line after a cut one is not reached", header + "pass 5\nnonsense", 1, 3, ""},
        {"a byte-order mark at the start",
         "\xEF\xBB\xBF"
         "frame 2\r\nclick\r\n",
         2, 0, "", true},
        {"a recording that starts with a byte-order mark", "\xEF\xBB\xBF" + header + "pass 5\npa",
         1, 3, "", true},
        {"a byte-order mark on line 2",
         "frame\n\xEF\xBB\xBF"
         "frame\n",
         0, 0,
         "line 2: a UTF-8 byte-order mark at column 1 (one is skipped only at the start of the "
         "file)"},
    };
    for (const Case& c : cases) {
        // tmpfile opens in binary mode, so the CRLF row reaches the reader unchanged; the file
        // goes away when it is closed.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), file);
        // A stream that was just written needs repositioning before it is read, and the reading
        // has to start at byte 0.
        std::rewind(file);
        replay::FileSource source(file, false);
        // Twice, as the runner goes through it.
        for (int round = 0; round < 2; ++round) {
            std::string error;
            // Called before the first round too. The second round must give the same count, error,
            // cut line and mark, so Rewind has to put back the state of the reading as well as the
            // file position.
            ASSERT_TRUE(source.Rewind(&error)) << error;
            replay::Command command;
            size_t count = 0;
            while (source.Next(&command, &error)) ++count;
            // Next returns false both at the end and on a refusal; the error text tells the two
            // apart.
            EXPECT_EQ(error, c.error) << c.name;
            if (c.error.empty()) {
                EXPECT_EQ(count, c.commands) << c.name;
            }
            // Asked after the loop, since a cut last line is not known until the reading gets
            // there.
            EXPECT_EQ(source.CutLine(), c.cut) << c.name;
            EXPECT_EQ(source.SkippedMark(), c.mark) << c.name;
        }
        // The test closes the file itself while source still exists, so FileSource borrows the
        // handle and must not close it.
        std::fclose(file);
    }
}

TEST(ReplayRun, PlaysTheGameAndWritesScreenshots) {
    // The text is the folder's options.txt; its first two numbers give the 320 x 240 window that
    // the mismatch test below sees.
    harness::GameFolder folder(std::string("320 240 200 24 0"));
    // The game's state outlives a run, so each run is bracketed by resets and the tests don't
    // depend on their order.
    harness::ResetGame();
    std::vector<replay::Command> commands;
    std::string error;
    const std::string shot = folder.path + "/frame.png"; // in the working directory
    ASSERT_TRUE(replay::Parse("frame 3\nshot frame.png\nframe\n", &commands, &error)) << error;
    const replay::Result result = replay::Run(commands);
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.exitCode, 0);
    // Three frames before the shot and one after it; a lower bound, so extra frames are allowed.
    EXPECT_GE(result.frames, 4);
    // The script gives a plain name, but the result lists the full path.
    ASSERT_EQ(result.screenshots, std::vector<std::string>{shot});
    std::ifstream png(shot, std::ios::binary);
    // Zeroed, so a missing or short file fails the comparison below instead of reading garbage.
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG file starts with byte 0x89 and then these three letters, hence the offset of 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    harness::ResetGame();
}

TEST(ReplayRun, StopsWhereTheGameDoesNotMatchTheRecording) {
    const BadLine cases[] = {
        {"frame\nbox Nope\nframe",
         "line 2: the game showed no box where the recording has \"Nope\""},
        {"window 640 480 framed\nframe",
         "line 1: the recording's window was 640 480 framed, this one is 320 240 framed"},
        // A minimized window has no frame: nothing is allocated or written.
        {"frame\nresize 300 0\nframe\nshot a.png",
         "line 4: the window has no frame to shoot (300 x 0)"},
        // A window larger than any surface plays; only its picture is refused,
        // before anything is allocated for it.
        {"frame\nresize 20000 20000\nframe 2\nshot a.png\nframe",
         "line 4: shot a.png: a 20000 x 20000 picture is too large to write (at most 16384 "
         "pixels a side)"},
        {"resize 2147483647 2147483647\nframe 2\nresize 640 480\nframe\nshot b.png\n"
         "resize 16385 1\nframe\nshot c.png",
         "line 8: shot c.png: a 16385 x 1 picture is too large to write (at most 16384 pixels a "
         "side)"},
        {"options 800 -0\nframe",
         "line 1: the game didn't start: it made no window of 800 x 0 (the options.txt \"800 "
         "-0\")"},
    };
    for (const BadLine& c : cases) {
        // A new folder for each row, so options and pictures of one run don't reach the next.
        harness::GameFolder folder(std::string("320 240 200 24 0"));
        harness::ResetGame();
        std::vector<replay::Command> commands;
        std::string error;
        // These scripts are valid by themselves; a refusal here would mean that Run was not
        // tested.
        ASSERT_TRUE(replay::Parse(c.text, &commands, &error)) << error;
        EXPECT_EQ(replay::Run(commands).error, c.error);
        harness::ResetGame();
    }
}

TEST(ReplayRun, EndsWithOneWhenNoWindowCanBeMade) {
    harness::GameFolder folder(std::string("0 0"));
    harness::ResetGame();
    const replay::Result result = replay::Run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.frames, 0);
    EXPECT_EQ(result.error, "the game didn't start: it made no window of 0 x 0");
    harness::ResetGame();
}

} // namespace
