// The slide show driven on its own: the real clock and mouse of a started game
// (the manual platform clock and scripted button, taken by Tick and Poll as an
// idle turn takes them), real textures, pixels read back.
#include "support/screens_art.h"
#include "support/game_harness.h"

#include "app/Application.h"
#include "screens/SlideShow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using harness::Game;
using namespace screens_art;
namespace script = plat::script;

namespace {

// Two pictures that the tests tell apart by the colours kLogo and kTitle when they read pixels
// back.
const char* const kLogoPath = "Data/SlideShows/Logo/Logo.tga";
const char* const kTitlePath = "Data/SlideShows/Logo/Title.tga";

class SlideShowTest : public ::testing::Test {
protected:
    // The default argument lets plain tests construct the fixture without arguments, while a
    // derived fixture can pass other options for a different window.
    explicit SlideShowTest(const char* options = "800 600 200 24 0") : game(options) {}
    void SetUp() override {
        MakeData(game);
        ASSERT_TRUE(game.Start());
    }

    // The clock reads ms and the left button is down or up, as the next idle
    // turn sees them. Readings only grow.
    void Turn(uint32_t ms, bool down = false) {
        script::SetTime(ms);
        script::SetButton(0, down);
        // The show takes its time and its presses from g_app, so scripted values reach it only
        // through these two calls. Milliseconds become seconds here: Turn(2000) makes the clock
        // read 2.0. Poll compares the button with the previous turn, so every Turn counts for
        // telling a new press from a held button.
        g_app.clock.Tick();
        g_app.input.Poll();
    }

    // Slides of the given modes and durations, alternating the two logo images.
    void Fill(SlideShow& show, const std::vector<std::pair<int, float>>& slides) {
        // The table has to exist before SetSlide can fill it. Even slides get the logo and odd
        // ones the title, so slide 0 reads back as kLogo and slide 1 as kTitle.
        ASSERT_TRUE(show.Allocate(int(slides.size())));
        for (size_t i = 0; i < slides.size(); ++i)
            show.SetSlide(int(i), i % 2 ? kTitlePath : kLogoPath, slides[i].first,
                          slides[i].second);
    }

    Game game;
};

// ---- Allocate -----------------------------------------------------------------

struct AllocateCase {
    int count;
    bool ok;
};
void PrintTo(const AllocateCase& c, std::ostream* os) {
    *os << "Allocate(" << c.count << ")";
}

class AllocateCount : public SlideShowTest, public ::testing::WithParamInterface<AllocateCase> {};

// The counts sit on both sides of each limit: 0 and 1, 100 and 101. A refused count must leave the
// show empty, with null tables and a count of 0.
TEST_P(AllocateCount, AcceptsOneToAHundred) {
    const AllocateCase c = GetParam();
    SlideShow show;
    EXPECT_EQ(show.Allocate(c.count), c.ok);
    if (!c.ok) {
        EXPECT_EQ(show.count, 0);
        EXPECT_EQ(show.pictures, nullptr);
        EXPECT_EQ(show.slides, nullptr);
        return;
    }
    // Fatal, because the loop below indexes both tables up to c.count.
    ASSERT_EQ(show.count, c.count);
    for (int i = 0; i < c.count; ++i) {
        // These defaults decide how a slide behaves that is never filled: it is Timed with a
        // duration of 0, so it passes as soon as the clock moves on from its start.
        EXPECT_FALSE(show.slides[i].active);
        EXPECT_EQ(show.slides[i].advanceMode, Timed);
        EXPECT_EQ(show.slides[i].duration, 0.0f);
        EXPECT_FALSE(show.pictures[i].ready);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, AllocateCount,
                         ::testing::Values(AllocateCase{-1, false}, AllocateCase{0, false},
                                           AllocateCase{1, true}, AllocateCase{100, true},
                                           AllocateCase{101, false}));

// ---- which operation leaves which mode ------------------------------------------

struct ModeCase {
    const char* name;
    // A plain int, so that values naming no mode, such as 7 and -1, can be tried too. Such a slide
    // is passed by neither time nor press.
    int mode;
    bool byTime;  // passed by AdvanceByTime once its 3 s are over
    bool byPress; // passed by a press 1 s into it
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class AdvanceModeRules : public SlideShowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AdvanceModeRules, TimeAndPressPassTheSlideAsItsModeSays) {
    const ModeCase c = GetParam();
    {
        SlideShow show;
        // The Hold slide behind the tested one can't be passed, so current ends at 0 or 1 and both
        // Advance calls keep returning true.
        Fill(show, {{c.mode, 3.0f}, {Hold, 0.0f}});
        Turn(2000);
        EXPECT_TRUE(show.AdvanceByTime());
        Turn(2500, true); // a press, but only time is asked
        // The slide's clock started at 2.0, so this is 4 s into a slide of 3 s.
        Turn(6000, true);
        EXPECT_TRUE(show.AdvanceByTime());
        EXPECT_EQ(show.current, c.byTime ? 1 : 0) << "by time";
    }
    {
        SlideShow show;
        Fill(show, {{c.mode, 3.0f}, {Hold, 0.0f}});
        // This also lets go of the button that the first half left down. Without a turn with the
        // button up, the next one would be a held button and not a press.
        Turn(2000);
        show.AdvanceByTime();
        Turn(3000, true);
        EXPECT_TRUE(show.AdvanceByClick());
        EXPECT_EQ(show.current, c.byPress ? 1 : 0) << "by press";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AdvanceModeRules,
                         ::testing::Values(ModeCase{"Timed", Timed, true, false},
                                           ModeCase{"Hold", Hold, false, false},
                                           ModeCase{"Click", Click, false, true},
                                           ModeCase{"TimedOrClick", TimedOrClick, true, true},
                                           ModeCase{"ClickInTime", ClickInTime, false, true},
                                           ModeCase{"Unknown7", 7, false, false},
                                           ModeCase{"Negative", -1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- timing edges -----------------------------------------------------------------

TEST_F(SlideShowTest, TimedSlideIsStillCurrentAtExactlyItsDuration) {
    SlideShow show;
    Fill(show, {{TimedOrClick, 2.0f}, {Hold, 0.0f}});
    Turn(2000);
    show.AdvanceByTime(); // the clock starts at the first call
    EXPECT_EQ(show.startTime, 2.0f);
    // Exactly 2.0 s have passed since the start at 2.0. The slide passes only when the elapsed
    // time is greater than its duration, so it takes the extra millisecond of the next turn.
    Turn(4000);
    EXPECT_TRUE(show.AdvanceByTime());
    EXPECT_EQ(show.current, 0);
    Turn(4001);
    EXPECT_TRUE(show.AdvanceByTime());
    EXPECT_EQ(show.current, 1);
    // The next slide counts from the reading at which the pass was noticed, 4.001, and not from
    // the 4.0 at which the duration ran out.
    EXPECT_EQ(show.startTime, g_app.clock.now);
}

TEST_F(SlideShowTest, PressPassesAtOnceAndTheNextSlideCountsFromThePress) {
    SlideShow show;
    Fill(show, {{TimedOrClick, 2.0f}, {TimedOrClick, 2.0f}, {Hold, 0.0f}});
    Turn(2000);
    show.AdvanceByTime();
    Turn(2500, true);
    EXPECT_TRUE(show.AdvanceByClick());
    EXPECT_EQ(show.current, 1);
    // The press at 2.5 restarted the count, so 4.5 is exactly 2 s in and 4.75 is past it. Had the
    // count stayed at 2.0, the slide would already pass here. Halves and quarters of a second are
    // exact in float, which makes the equality dependable.
    Turn(4500);
    show.AdvanceByTime();
    EXPECT_EQ(show.current, 1) << "2 s after the press is not past it";
    Turn(4750);
    show.AdvanceByTime();
    EXPECT_EQ(show.current, 2);
}

TEST_F(SlideShowTest, TimeAndPressInOneFramePassTwoSlides) {
    SlideShow show;
    Fill(show, {{TimedOrClick, 2.0f}, {TimedOrClick, 2.0f}, {Hold, 0.0f}});
    Turn(2000);
    show.AdvanceByTime();
    Turn(4250, true);
    // At 4.25 slide 0 is 2.25 s old, so time passes it first. That doesn't use up the press, which
    // then passes slide 1 in the same turn: 0, 1, 2.
    EXPECT_TRUE(show.AdvanceByTime());
    EXPECT_TRUE(show.AdvanceByClick());
    EXPECT_EQ(show.current, 2);
}

TEST_F(SlideShowTest, OnlyTheTurnTheButtonWentDownCounts) {
    SlideShow show;
    Fill(show, {{Click, 0.0f}, {Click, 0.0f}, {Hold, 0.0f}});
    Turn(2000);
    // A Click slide is not passed by time, so its duration of 0 has no effect here.
    show.AdvanceByTime();
    Turn(2250, true);
    show.AdvanceByClick();
    EXPECT_EQ(show.current, 1);
    Turn(2500, true); // still held
    show.AdvanceByClick();
    Turn(2750, true);
    show.AdvanceByClick();
    EXPECT_EQ(show.current, 1);
    Turn(3000, false); // released
    show.AdvanceByClick();
    EXPECT_EQ(show.current, 1);
    Turn(3250, true);
    show.AdvanceByClick();
    EXPECT_EQ(show.current, 2);
}

TEST_F(SlideShowTest, HoldNeverEnds) {
    SlideShow show;
    Fill(show, {{Hold, 1.0f}});
    uint32_t ms = 2000;
    for (int i = 0; i < 20; ++i, ms += 1000) {
        // The button is down on even turns and up on odd ones, which makes ten separate presses
        // over twenty seconds. Neither they nor the 1 s duration may move the slide.
        Turn(ms, i % 2 == 0);
        EXPECT_TRUE(show.AdvanceByTime());
        EXPECT_TRUE(show.AdvanceByClick());
    }
    EXPECT_EQ(show.current, 0);
}

// One press against a ClickInTime slide of 3 s, and whether it is expected to pass the slide.
struct InTimeCase {
    const char* name;
    bool clockStarted; // AdvanceByTime ran at 2 s
    uint32_t pressMs;
    bool accepted;
};
void PrintTo(const InTimeCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickInTimeWindow : public SlideShowTest, public ::testing::WithParamInterface<InTimeCase> {};

TEST_P(ClickInTimeWindow, PressCountsOnlyBeforeTheDurationRunsOut) {
    const InTimeCase c = GetParam();
    SlideShow show;
    Fill(show, {{ClickInTime, 3.0f}, {Hold, 0.0f}});
    if (c.clockStarted) {
        Turn(2000);
        show.AdvanceByTime();
    }
    Turn(c.pressMs, true);
    // With the clock started at 2.0, a press at 3.0 is 1 s in and counts, while one at 6.0 is 4 s
    // in and doesn't. Without a start the count runs from 0, so a press at 3.0 comes at exactly 3
    // s and is refused: the end of the window is not part of it.
    show.AdvanceByClick();
    EXPECT_EQ(show.current, c.accepted ? 1 : 0);
    // Never passed by time, however long it waits.
    Turn(c.pressMs + 60000);
    show.AdvanceByTime();
    EXPECT_EQ(show.current, c.accepted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ClickInTimeWindow,
    ::testing::Values(InTimeCase{"OneSecondIn", true, 3000, true},
                      InTimeCase{"FourSecondsIn", true, 6000, false},
                      // Clicks don't start the clock: the window closed 3 s after 0.
                      InTimeCase{"BeforeTheClockStarts", false, 3000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlideShowTest, UnfilledSlideDrawsNothingAndPassesAtTheNextReading) {
    SlideShow show;
    ASSERT_TRUE(show.Allocate(2));
    show.SetSlide(1, kTitlePath, Hold, 0.0f);
    // Cleared first, so that any colour found afterwards must come from Draw.
    glClear(GL_COLOR_BUFFER_BIT);
    show.Draw();
    EXPECT_TRUE(FrameIsBlack());
    Turn(2000);
    EXPECT_TRUE(show.AdvanceByTime());
    // The elapsed time is 0, which is not greater than the duration of 0.
    EXPECT_EQ(show.current, 0) << "same reading as its start";
    Turn(2001);
    EXPECT_TRUE(show.AdvanceByTime());
    EXPECT_EQ(show.current, 1);
    show.Draw();
    EXPECT_EQ(PixelAt(400, 300), kTitle);
}

TEST_F(SlideShowTest, PassingTheLastSlideEndsTheShowOnIt) {
    SlideShow show;
    Fill(show, {{TimedOrClick, 2.0f}, {TimedOrClick, 2.0f}});
    Turn(2000);
    show.AdvanceByTime();
    Turn(2250, true);
    EXPECT_TRUE(show.AdvanceByClick());
    // A turn with the button up, without which the next one would not be a new press.
    Turn(2500);
    Turn(2750, true);
    // False means the show is over. The index stays on the last slide instead of running past the
    // table, so Draw still has a picture to show.
    EXPECT_FALSE(show.AdvanceByClick());
    EXPECT_EQ(show.current, 1);
    // Driven further, it runs on the last slide and ends again when that passes.
    Turn(3000);
    EXPECT_TRUE(show.AdvanceByTime());
    // The result shows that the turn at 3.0 did not restart the slide's clock: counted from there,
    // 5.0 would be exactly 2 s and the slide would not pass yet.
    Turn(5000);
    EXPECT_FALSE(show.AdvanceByTime());
    EXPECT_EQ(show.current, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    show.Draw();
    EXPECT_EQ(PixelAt(400, 300), kTitle);
}

// ---- drawing ------------------------------------------------------------------------

class SlideShowWideWindow : public SlideShowTest {
protected:
    // A window larger than the slide, so that pixels outside the picture can be checked as well.
    SlideShowWideWindow() : SlideShowTest("1024 768 200 24 0") {}
};

TEST_F(SlideShowWideWindow, DrawsTheCurrentSlide800By600AtTheBottomLeft) {
    SlideShow show;
    Fill(show, {{Click, 0.0f}, {Click, 0.0f}});
    glClear(GL_COLOR_BUFFER_BIT);
    // Switched on beforehand, so the check after Draw can tell whether Draw left it on.
    glEnable(GL_DEPTH_TEST);
    // Compared again after Draw: a push without its pop would change the depths and add up frame
    // by frame.
    const harness::GlDepths before = harness::CurrentDepths();
    show.Draw();
    EXPECT_EQ(harness::CurrentDepths(), before);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(PixelAt(0, 0), kLogo);
    EXPECT_EQ(PixelAt(799, 599), kLogo);
    // Column 800 and row 600 are the first ones outside the slide. They must stay black, since the
    // picture isn't stretched to the window.
    EXPECT_EQ(PixelAt(800, 300), kBlack);
    EXPECT_EQ(PixelAt(400, 600), kBlack);

    Turn(2000, true);
    // No AdvanceByTime came before this: a Click slide takes a press without its clock having been
    // started.
    show.AdvanceByClick();
    glClear(GL_COLOR_BUFFER_BIT);
    show.Draw();
    EXPECT_EQ(PixelAt(400, 300), kTitle);
}

} // namespace
