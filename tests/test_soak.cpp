// A short soak: a seeded random player over the whole path - slides, menu
// page, level - for a few thousand frames, with no GL error, the GL stacks
// balanced, memory flat and the texture slot table steady (tools/replay/Soak.h).
// The long run (200,000 frames and more) is `tarvel-replay --soak`.
#include "Soak.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

namespace {

soak::Report SoakIn(const soak::Options& options) {
    harness::GameFolder folder(std::string("800 600 200 24 0"));
    harness::ResetGame();
    const soak::Report report = soak::Run(options);
    harness::ResetGame();
    return report;
}

TEST(Soak, ShortRunHoldsEveryCheck) {
    soak::Options options;
    options.seed = 7;
    options.frames = 6000; // the level's first 2000 frames are the warm-up
#ifdef TARVEL_SANITIZED
    // The sanitizer's allocator holds freed blocks back on purpose, so resident
    // memory says nothing here; LeakSanitizer checks the heap at exit instead.
    options.maxGrowth = -1;
#endif
    const soak::Report report = SoakIn(options);
    EXPECT_TRUE(report.Passed()) << soak::Describe(options, report);
    EXPECT_EQ(report.frames, options.frames);
    EXPECT_EQ(report.exitCode, 0);
    // The player did everything it is there to do, most of it in the level.
    EXPECT_GT(report.levelFrame, 0);
    EXPECT_LT(report.levelFrame, options.frames / 2);
    EXPECT_GT(report.drags, 10);
    EXPECT_GT(report.rightClicks, 10);
    EXPECT_GT(report.keyPresses, 10);
    EXPECT_GT(report.focusLosses, 0);
    EXPECT_GT(report.resizes, 0);
}

TEST(Soak, TheSameSeedPlaysTheSameRun) {
    soak::Options options;
    options.seed = 99;
    options.frames = 500;
    options.menuFrames = 50;
    options.maxGrowth = -1;
    const soak::Report first = SoakIn(options);
    const soak::Report second = SoakIn(options);
    EXPECT_TRUE(first.Passed()) << soak::Describe(options, first);
    EXPECT_EQ(first.levelFrame, second.levelFrame);
    EXPECT_EQ(first.clicks, second.clicks);
    EXPECT_EQ(first.drags, second.drags);
    EXPECT_EQ(first.keyPresses, second.keyPresses);
    EXPECT_EQ(first.focusLosses, second.focusLosses);
    EXPECT_EQ(first.resizes, second.resizes);

    options.seed = 100;
    const soak::Report other = SoakIn(options);
    EXPECT_NE(other.clicks * 1000 + other.keyPresses, first.clicks * 1000 + first.keyPresses);
}

} // namespace
