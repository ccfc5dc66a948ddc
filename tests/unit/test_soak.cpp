// A short soak: a seeded random player over the whole path - slides, menu
// page, level - for a few thousand frames, with no GL error, the GL stacks
// balanced, memory flat and the texture slot table steady (tools/replay/Soak.h).
// The long run (200,000 frames and more) is `tarvel-replay --soak`.
#include "Soak.h"
#include "screens/ScreenManager.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// The memory check tells a leak from the driver's swings: the same run
// passes as it is and fails with 2 KiB a frame kept back in the level (freed
// only once the run is over, so the test itself leaks nothing).
TEST(Soak, MemoryCheckCatchesALeakOfTwoKiBAFrame) {
    for (const size_t leak : {size_t(0), size_t(2048)}) {
        SCOPED_TRACE("leaking " + std::to_string(leak) + " bytes a frame");
        soak::Options options;
        options.seed = 7;
        options.frames = 3000;
        options.menuFrames = 50;
        options.warmupFrames = 200;
        std::vector<std::unique_ptr<char[]>> kept;
        kept.reserve(size_t(options.frames));
        options.afterFrame = [&](int) {
            if (leak && g_screens.state == LevelRunning) kept.emplace_back(new char[leak]);
        };
        const soak::Report report = SoakIn(options);
        EXPECT_GT(report.heapSamples, 10) << soak::Describe(options, report);
        if (leak == 0) {
            EXPECT_TRUE(report.Passed()) << soak::Describe(options, report);
        } else {
            EXPECT_NE(report.failure.find("the game's heap grew"), std::string::npos)
                << soak::Describe(options, report);
            EXPECT_GT(report.heapSlope, 0.75 * double(leak));
        }
    }
}

TEST(Soak, TheSameSeedPlaysTheSameRun) {
    soak::Options options;
    options.seed = 99;
    options.frames = 500;
    options.menuFrames = 50;
    options.maxHeapSlope = -1;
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
