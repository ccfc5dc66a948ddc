// Steady frames allocate nothing: the real game is counted over 1000 frames in
// each phase of its path - the logo slide, the page's opening static, the menu
// page still and under a hover burst, the level with its panel expanded and
// collapsed, and a drag of the panel. Each phase is a test of its own: the
// game starts afresh and is driven the shortest way to that phase (the
// counted frames of the phases before it are not run), then the phase is
// entered and run a few frames first, so the frames that load its textures
// are not counted. What the GL driver allocates inside its own calls is not
// the game's; it is printed per phase, for the record.
#include "support/alloc_counter.h"
#include "support/game_harness.h"

#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <ostream>
#include <string>
#include <thread>

namespace script = plat::script;

namespace {

// Keeps the compiler from dropping an allocation whose result is unused.
template <typename T> void Escape(T* pointer) {
    asm volatile("" : : "g"(pointer) : "memory");
}

TEST(AllocCounter, CountsNewAndMallocOnThisThreadOnly) {
    {
        alloc::Scope scope;
        std::string* text = new std::string(100, 'x');
        Escape(text);
        delete text;
        EXPECT_EQ(scope.Count(), 2) << alloc::Mechanism(); // the string and its buffer
        void* (*volatile allocate)(size_t) = std::malloc;
        void* block = allocate(64);
        Escape(block);
        std::free(block);
        EXPECT_EQ(scope.Count(), 3);
        EXPECT_GE(scope.Bytes(), 64u + 101u);
    }

    // Allocations on another thread while a scope is open here are not ours.
    std::atomic<int> step{0};
    std::thread other([&] {
        while (step.load() != 1) {
        }
        for (int i = 0; i < 10; ++i) {
            int* value = new int(i);
            Escape(value);
            delete value;
        }
        step.store(2);
    });
    {
        alloc::Scope scope;
        step.store(1);
        while (step.load() != 2) {
        }
        EXPECT_EQ(scope.Count(), 0);
    }
    other.join();

    // What a library allocates inside its own call is its own.
    ASSERT_TRUE(script::OpenTestContext(64, 64));
    {
        std::vector<uint8_t> pixels(512 * 512 * 4, 0x80);
        GLuint name = 0;
        glGenTextures(1, &name);
        alloc::Scope scope;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glFinish();
        EXPECT_EQ(scope.Count(), 0);
        EXPECT_GT(scope.LibraryCount(), 0);
        glDeleteTextures(1, &name);
    }
    script::Reset();

    // Nothing is counted outside a scope, and scopes nest.
    alloc::Scope outer;
    {
        alloc::Scope inner;
        int* value = new int(1);
        Escape(value);
        delete value;
        EXPECT_EQ(inner.Count(), 1);
    }
    EXPECT_EQ(outer.Count(), 1);
}

// The bytes the game's side holds: its blocks until they are freed, never a
// block from before the scope nor one a library holds.
TEST(AllocCounter, HeldBytesFollowOurBlocksOnly) {
    char* before = new char[1000];
    Escape(before);
    ASSERT_TRUE(script::OpenTestContext(64, 64));
    GLuint name = 0;
    glGenTextures(1, &name);
    {
        alloc::Scope scope;
        char* kept = new char[3000];
        Escape(kept);
        void* (*volatile reallocate)(void*, size_t) = std::realloc;
        void* grown = reallocate(nullptr, 100);
        grown = reallocate(grown, 5000);
        Escape(grown);
        EXPECT_GE(scope.HeldBytes(), 8000);
        EXPECT_LT(scope.HeldBytes(), 8200);
        delete[] before; // from before the scope: not ours to subtract
        std::free(grown);
        EXPECT_GE(scope.HeldBytes(), 3000);
        EXPECT_LT(scope.HeldBytes(), 3100);
        // The texture's storage is the driver's.
        std::vector<uint8_t> pixels(256 * 256 * 4, 0x80);
        const long long withPixels = scope.HeldBytes();
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glFinish();
        EXPECT_EQ(scope.HeldBytes(), withPixels);
        delete[] kept;
        std::vector<uint8_t>().swap(pixels);
        EXPECT_EQ(scope.HeldBytes(), 0);
    }
    glDeleteTextures(1, &name);
    script::Reset();
}

constexpr int kCountedFrames = 1000;
constexpr int kWarmFrames = 5;

// Desktop points (y down) on an 800 x 600 window whose cursor sprite's
// top-left corner lands on each menu item, and on none.
constexpr int kItemX = 300;
constexpr int kItemY[6] = {0, 0, 316, 356, 396, 436};
constexpr int kNoItemY = 100;

// The phases in the order the game reaches them.
enum class Phase {
    LogoSlide,
    OpeningStatic,
    MenuPage,
    MenuHoverBurst,
    LevelPanelExpanded,
    LevelPanelCollapsed,
    LevelDraggingThePanel,
};

const char* NameOf(Phase phase) {
    switch (phase) {
    case Phase::LogoSlide:
        return "LogoSlide";
    case Phase::OpeningStatic:
        return "OpeningStatic";
    case Phase::MenuPage:
        return "MenuPage";
    case Phase::MenuHoverBurst:
        return "MenuHoverBurst";
    case Phase::LevelPanelExpanded:
        return "LevelPanelExpanded";
    case Phase::LevelPanelCollapsed:
        return "LevelPanelCollapsed";
    case Phase::LevelDraggingThePanel:
        return "LevelDraggingThePanel";
    }
    return "?";
}

// Printed by name in test listings.
void PrintTo(Phase phase, std::ostream* out) {
    *out << NameOf(phase);
}

class NoAllocation : public ::testing::TestWithParam<Phase> {
protected:
    harness::Game game;

    void Frame(uint32_t ms = 16) { ASSERT_TRUE(game.Frame(ms)); }

    void Click(int x, int y, int button = 0) {
        script::SetCursor(x, y);
        script::SetButton(button, true);
        Frame();
        script::SetButton(button, false);
        Frame();
    }

    // Runs kWarmFrames uncounted, then kCountedFrames counted; perFrame(i) is
    // called before each frame. Returns the game's allocations in the counted
    // ones (-1 if the game ended) and prints the driver's.
    template <typename PerFrame> long Count(const char* phase, uint32_t ms, PerFrame perFrame) {
        int i = 0;
        for (; i < kWarmFrames; ++i) {
            perFrame(i);
            if (!game.Frame(ms)) return -1;
        }
        long game_ = 0, library = 0;
        {
            alloc::Scope scope;
            for (; i < kWarmFrames + kCountedFrames; ++i) {
                perFrame(i);
                if (!game.Frame(ms)) return -1;
            }
            game_ = scope.Count();
            library = scope.LibraryCount();
        }
        std::printf("%-28s game %ld, inside the GL driver and SDL %.1f per frame (%s)\n", phase,
                    game_, double(library) / kCountedFrames, alloc::Mechanism());
        return game_;
    }
    long Count(const char* phase, uint32_t ms) {
        return Count(phase, ms, [](int) {});
    }

    MainMenu* Menu() { return g_screens.menu; }
    ControlPanel& Panel() { return g_screens.level->panel; }
};

// Drives a fresh game along its path up to the phase under test and counts
// there; every step before it is the same whichever phase is counted.
TEST_P(NoAllocation, InPhase) {
    const Phase phase = GetParam();
    ASSERT_TRUE(game.Start());
    script::SetCursor(400, 300);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_NE(Menu(), nullptr);
    ASSERT_NE(Menu()->slideShow, nullptr);

    // The logo slide: 1 ms steps keep the whole count inside its 2 seconds.
    if (phase == Phase::LogoSlide) {
        EXPECT_EQ(Count("logo slide", 1), 0);
        ASSERT_NE(Menu()->slideShow, nullptr);
        EXPECT_EQ(Menu()->slideShow->current, 0);
        return;
    }

    // Two clicks pass both slides; the page opens with 2 seconds of static.
    Click(400, 300);
    Click(400, 300);
    ASSERT_EQ(Menu()->phase, MenuShown);
    if (phase == Phase::OpeningStatic) {
        EXPECT_EQ(Count("opening static", 1), 0);
        EXPECT_EQ(Menu()->hoveredItem, 0);
        EXPECT_NE(Menu()->effectTimer, 0.0f);
        return;
    }

    // The page, still: past the static, the cursor over no item.
    script::SetCursor(kItemX, kNoItemY);
    Frame(2100);
    Frame();
    Frame();
    ASSERT_TRUE(Menu()->itemsVisible);
    if (phase == Phase::MenuPage) {
        EXPECT_EQ(Count("menu page", 16), 0);
        EXPECT_EQ(Menu()->hoveredItem, 1);
        EXPECT_EQ(Menu()->effectTimer, 0.0f);
        return;
    }

    // A hover burst that never ends: the cursor moves between items 3 and 4
    // every 8 frames (128 ms, inside each 250 ms burst).
    if (phase == Phase::MenuHoverBurst) {
        int bursts = 0;
        EXPECT_EQ(Count("menu page, hover burst", 16,
                        [&](int i) {
                            if (i % 8 == 0) {
                                script::SetCursor(kItemX, kItemY[3 + (i / 8) % 2]);
                                ++bursts;
                            }
                        }),
                  0);
        EXPECT_GT(bursts, 100);
        EXPECT_NE(Menu()->effectTimer, 0.0f);
        return;
    }

    // The top item starts the level; its panel starts expanded.
    script::SetCursor(kItemX, kItemY[2]);
    Frame();
    Click(kItemX, kItemY[2]);
    ASSERT_EQ(g_screens.state, LevelRunning);
    ASSERT_NE(g_screens.level, nullptr);
    script::SetCursor(400, 200);
    ASSERT_TRUE(Panel().expanded);
    if (phase == Phase::LevelPanelExpanded) {
        EXPECT_EQ(Count("level, panel expanded", 16), 0);
        return;
    }

    // A press where the side bar overlaps the extension collapses it.
    Click(17, 550);
    ASSERT_FALSE(Panel().expanded);
    script::SetCursor(400, 200);
    if (phase == Phase::LevelPanelCollapsed) {
        EXPECT_EQ(Count("level, panel collapsed", 16), 0);
        return;
    }

    // A drag from the handle, the cursor moving every frame.
    ASSERT_EQ(phase, Phase::LevelDraggingThePanel);
    script::SetCursor(780, 500);
    script::SetButton(0, true);
    Frame();
    ASSERT_TRUE(Panel().dragging);
    const float startX = Panel().posX;
    EXPECT_EQ(Count("level, dragging the panel", 16,
                    [&](int i) {
                        const int swing = (i % 20) < 10 ? i % 10 : 10 - i % 10;
                        script::SetCursor(700 + 3 * swing, 450 + 2 * swing);
                    }),
              0);
    EXPECT_TRUE(Panel().dragging);
    EXPECT_NE(Panel().posX, startX);
    script::SetButton(0, false);
    Frame();
    EXPECT_FALSE(Panel().dragging);
}

// One test per phase, so that the phases run side by side.
INSTANTIATE_TEST_SUITE_P(SteadyFrames, NoAllocation,
                         ::testing::Values(Phase::LogoSlide, Phase::OpeningStatic, Phase::MenuPage,
                                           Phase::MenuHoverBurst, Phase::LevelPanelExpanded,
                                           Phase::LevelPanelCollapsed,
                                           Phase::LevelDraggingThePanel),
                         [](const ::testing::TestParamInfo<Phase>& info) {
                             return std::string(NameOf(info.param));
                         });

} // namespace
