/*
 * Drives the game with random input made from a seed and measures what it leaves behind. After
 * start-up, Run repeats one cycle: Player::Act sends input and picks the clock step, PumpMessages
 * runs one pass of the game, and Run then checks the OpenGL state and, once warmed up, samples
 * memory. Player aims by reading the game's live state through g_app and g_screens, so it can only
 * be built after StartUp, and it writes its counts into the same Report that Run fills. When the
 * frames are done, Slope turns the heap samples into a trend, and Run asks the game to close and
 * takes its exit code.
 */
#include "Soak.h"

#include "Replay.h"

#include "app/Application.h"
#include "graphics/TextureManager.h"
#include "platform/script/script.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "support/alloc_counter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace soak {
namespace {

namespace script = plat::script;

// Resident memory in KiB, read without touching the heap.
long ResidentKb() {
    const int file = open("/proc/self/statm", O_RDONLY);
    if (file < 0) return 0;
    // One byte is kept back for the terminator, since read adds none and strtol needs one.
    char text[128];
    const ssize_t length = read(file, text, sizeof text - 1);
    close(file);
    if (length <= 0) return 0;
    text[length] = 0;
    // The first strtol only moves rest past the first number; the second skips the blank and reads
    // the resident page count.
    char* rest = nullptr;
    std::strtol(text, &rest, 10); // total size
    const long pages = std::strtol(rest, nullptr, 10);
    // With 4096-byte pages the factor is 4, so 5000 pages give 20000 KiB.
    return pages * (sysconf(_SC_PAGESIZE) / 1024);
}

struct HeapSample {
    int frame;
    int width, height; // the window's client size then
    long long bytes;
};

// The heap's trend over samples[first...], in bytes a frame: a least-squares
// slope fitted to each window size's samples with an offset of its own (the
// driver's colour and depth buffers follow the window's size), one slope for
// all of them.
double Slope(const std::vector<HeapSample>& samples, size_t first) {
    // Both sums run across all window sizes, while the means are taken per size. Samples of 1000
    // and 1050 bytes at frames 0 and 25 in one size, then 9000 and 9050 at frames 50 and 75 in
    // another, give 625 / 312.5 from each size, so 1250 / 625 = 2 bytes a frame. One line through
    // all four would take the jump of 8000 for growth.
    double sxy = 0, sxx = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        bool seen = false; // this size was done at an earlier sample
        for (size_t j = first; j < i && !seen; ++j)
            seen = samples[j].width == samples[i].width && samples[j].height == samples[i].height;
        if (seen) continue;
        double meanX = 0, meanY = 0;
        int n = 0;
        // Starting at i loses nothing, as i is the first sample of its size.
        for (size_t j = i; j < samples.size(); ++j) {
            if (samples[j].width != samples[i].width || samples[j].height != samples[i].height)
                continue;
            meanX += samples[j].frame;
            meanY += double(samples[j].bytes);
            ++n;
        }
        meanX /= n;
        meanY /= n;
        for (size_t j = i; j < samples.size(); ++j) {
            if (samples[j].width != samples[i].width || samples[j].height != samples[i].height)
                continue;
            const double dx = samples[j].frame - meanX;
            sxy += dx * (double(samples[j].bytes) - meanY);
            sxx += dx * dx;
        }
    }
    // sxx stays 0 when there are no samples or each size has just one, which lies on its own mean;
    // the trend is then 0.
    return sxx > 0 ? sxy / sxx : 0;
}

struct Depths {
    GLint attrib = 0, modelview = 0, projection = 0;
    bool operator==(const Depths&) const = default;
};

Depths CurrentDepths() {
    Depths d;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &d.attrib);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d.modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &d.projection);
    return d;
}

// The order matters: Player::keyDown_ uses the same indices.
constexpr int kMovementKeys[8] = {plat::KEY_UP, plat::KEY_DOWN, plat::KEY_LEFT, plat::KEY_RIGHT,
                                  plat::KEY_W,  plat::KEY_A,    plat::KEY_S,    plat::KEY_D};

// The seeded random player.
class Player {
public:
    Player(uint32_t seed, Report* report, int menuFrames)
        : rng_(seed), report_(report), menuFrames_(menuFrames) {
        // The size at start-up, kept for the whole run: Window() returns to it after each random
        // size.
        width_ = g_app.screenWidth;
        height_ = g_app.screenHeight;
        x_ = width_ / 2;
        y_ = height_ / 2;
        script::SetCursor(x_, y_);
    }

    // The input for the next pass; returns the clock step in ms.
    uint32_t Act() {
        // Every draw comes from rng_, so adding, dropping or reordering one changes the rest of
        // the run for a given seed. Motion goes first so that an aimed press overrides it, and the
        // cursor is sent after the buttons because AimAt only changes x_ and y_.
        Motion();
        if (InLevel())
            LeftInLevel();
        else
            LeftOnTheWay();
        Right();
        Keys();
        Window();
        script::SetCursor(x_, y_);
        // About one pass in 500 steps the clock by 1 to 5 seconds, the others by 1 to 40 ms.
        if (Chance(0.002)) return uint32_t(Uniform(1000, 5000)); // a stall
        return uint32_t(Uniform(1, 40));
    }

private:
    std::mt19937 rng_;
    Report* report_;
    int menuFrames_;
    int width_, height_;
    int x_, y_;
    bool leftDown_ = false;
    // Passes left until the button goes up; callers of Press set it.
    int leftHold_ = 0;
    bool rightDown_ = false;
    bool keyDown_[8] = {};
    int background_ = 0; // frames left without the foreground
    bool resized_ = false;
    // Passes with the menu's items visible and the left button free.
    int menuSeen_ = 0;

    // Both ends are included. The standard fixes mt19937's numbers but not how the distributions
    // use them, so a seed repeats a run only with the same standard library.
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    static bool InLevel() { return g_screens.state == LevelRunning && g_screens.level; }
    // Null during the slides and in any menu phase other than MenuShown.
    static MainMenu* Page() {
        MainMenu* menu = g_screens.state == MenuRunning ? g_screens.menu : nullptr;
        return menu && menu->phase == MenuShown ? menu : nullptr;
    }

    void Motion() {
        if (Chance(0.05)) {
            // Anywhere, a little outside the window included.
            x_ = Uniform(-40, width_ + 40);
            y_ = Uniform(-40, height_ + 40);
        } else if (Chance(0.5)) {
            // Reached in about 47.5% of passes (0.95 x 0.5); in as many the pointer rests. Steps
            // aren't clamped, so it can drift out of the window.
            x_ += Uniform(-15, 15);
            y_ += Uniform(-15, 15);
        }
    }

    void Press() {
        script::SetButton(0, true);
        leftDown_ = true;
        ++report_->clicks;
    }

    // Returns true on the releasing pass too, so a new press comes one pass later at the earliest.
    // Both Left functions call it first, which lets a press begun on the menu end in the level.
    bool ReleaseWhenDue() {
        if (!leftDown_) return false;
        if (--leftHold_ <= 0) {
            script::SetButton(0, false);
            leftDown_ = false;
        }
        return true;
    }

    // The desktop point (y down) whose cursor sprite's top-left corner lies
    // at window point (wx, wy), y up.
    void AimAt(float wx, float wy) {
        x_ = int(wx);
        // Flips y: with height_ 480, wy 100 gives y_ 412.
        y_ = int(float(height_ + 32) - wy);
    }

    // Slides and menu page: random clicks, kept off the top item until the
    // page has been played with for a while, then a click on it.
    void LeftOnTheWay() {
        if (ReleaseWhenDue()) return;
        MainMenu* page = Page();
        // The count comes last in the condition, so it only rises while the items are visible.
        // With menuFrames 400 the click falls on the 401st such pass, and it is repeated every
        // other pass for as long as the page stays.
        if (page && page->itemsVisible && ++menuSeen_ > menuFrames_) {
            const MenuItem& top = page->Item(MainMenu::kFirstItem);
            AimAt(top.x + 100, top.y + 16);
            leftHold_ = 1;
            Press();
            return;
        }
        if (!Chance(0.03)) return;
        if (page && page->hoveredItem != 0 && page->HitTest(x_, y_, page->Item(2))) return;
        leftHold_ = Uniform(1, 5);
        Press();
    }

    // The level: presses aimed at the panel's grip (held: a drag), its side
    // bar and its cursor buttons, or wherever the pointer is.
    void LeftInLevel() {
        if (ReleaseWhenDue()) return;
        if (!Chance(0.04)) return;
        const ControlPanel& panel = g_screens.level->panel;
        // Of 100 values, 35 aim at the grip, 15 at the side bar and 15 at a button; the remaining
        // 35 press where the pointer is.
        const int target = Uniform(0, 99);
        if (target < 35) {
            const PanelRegion& grip = panel.regions[kPanelDragHandle];
            AimAt(panel.posX + grip.offsetX + 10, panel.posY + grip.offsetY + 10);
            // Counts presses aimed at the grip, however short the hold.
            ++report_->drags;
        } else if (target < 50) {
            // The bar's place relative to posX depends on whether the panel is open: with posX
            // 700, the aim is x 90 when expanded and 694 when not.
            const float barX = panel.expanded ? -616 : -12;
            AimAt(panel.posX + barX + 6, panel.posY + 75);
        } else if (target < 65) {
            const PanelRegion& button = panel.regions[Uniform(1, 4)];
            AimAt(panel.posX + button.offsetX + 12, panel.posY + button.offsetY + 12);
        }
        // Motion keeps moving the pointer during the hold, which is what turns a press into a
        // drag.
        leftHold_ = Uniform(1, 40);
        Press();
    }

    void Right() {
        // A right click always lasts exactly one pass.
        if (rightDown_) {
            script::SetButton(1, false);
            rightDown_ = false;
        } else if (Chance(0.02)) {
            script::SetButton(1, true);
            rightDown_ = true;
            ++report_->rightClicks;
        }
    }

    void Keys() {
        if (!Chance(0.03)) return;
        const int k = Uniform(0, 7);
        // A key stays down until its index is drawn again, so several, even opposite ones, can be
        // held at once.
        keyDown_[k] = !keyDown_[k];
        script::SetKey(kMovementKeys[k], keyDown_[k]);
        if (keyDown_[k]) ++report_->keyPresses;
    }

    void Window() {
        // The other inputs go on while the window is in the background.
        if (background_ > 0) {
            if (--background_ == 0) script::SetFocus(true);
        } else if (Chance(0.002)) {
            script::SetFocus(false);
            background_ = Uniform(1, 90);
            ++report_->focusLosses;
        }
        if (Chance(0.001)) {
            // Random sizes alternate with the start-up size, so the latter keeps coming back among
            // the heap samples.
            if (resized_)
                script::Resize(width_, height_);
            else
                script::Resize(Uniform(64, 1400), Uniform(48, 1000));
            resized_ = !resized_;
            ++report_->resizes;
        }
        if (Chance(0.002)) script::PostPaint();
    }
};

void Fail(Report* report, const std::string& why) {
    // Only the first reason is kept, so the order of the checks decides which one is reported.
    if (report->failure.empty()) report->failure = why;
}

} // namespace

Report Run(const Options& options) {
    Report report;
    script::SetTime(1000);
    if (!StartUp(nullptr)) {
        report.exitCode = 1;
        Fail(&report, "start-up failed (no window)");
        return report;
    }
    BeginMessageLoop();
    Player player(options.seed, &report, options.menuFrames);

    bool running = true;
    int exitCode = 0;
    Depths depths;
    // Stays -1, and sampling off, until the level opens.
    int warmEnd = -1;
    // Reserved now, so that sampling allocates nothing once it has begun.
    std::vector<HeapSample> heap;
    // One sample per 25 frames plus room for the first: 5000 frames reserve 202.
    heap.reserve(size_t(options.frames / 25 + 2));
    // The game's heap: what our code holds, the driver's pools left out.
    const alloc::Scope ours;
    for (int frame = 0; frame < options.frames && running; ++frame) {
        // Keeps the signal's number for the caller. running stays true, so an interrupted game is
        // still closed in the normal way below.
        if ((report.interrupted = replay::Interrupted())) break;
        script::AdvanceTime(player.Act());
        running = PumpMessages(&exitCode);
        ++report.frames;
        if (!running) {
            Fail(&report, "the loop ended at frame " + std::to_string(frame));
            break;
        }

        bool error = false;
        // glGetError hands out one flag per call, so it is called until none is left; a leftover
        // would be blamed on the next frame.
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
            if (!error && report.failure.empty()) {
                char text[80];
                std::snprintf(text, sizeof text, "OpenGL error 0x%04x after frame %d", e, frame);
                Fail(&report, text);
            }
            error = true;
        }
        // Adds at most 1 a frame, however many errors were drained.
        report.glErrors += error;
        if (frame == 0)
            depths = CurrentDepths();
        else if (!(CurrentDepths() == depths))
            Fail(&report, "the GL stacks changed depth in frame " + std::to_string(frame));

        if (report.levelFrame < 0 && g_screens.state == LevelRunning) {
            report.levelFrame = frame;
            report.slotsAtLevel = TextureManager::Instance()->slotCount;
            // If the level opens at frame 500 of 5000, 4500 are left and the warm-up is 2000,
            // ending at frame 2500. With 3000 left it is cut to 1500, with 30000 left it is 3000.
            const int left = options.frames - frame;
            // The driver settles its pools (shader variants, scene memory) in
            // the level's first two thousand frames or so.
            const int warmup = std::min(std::max(2000, left / 10), left / 2);
            warmEnd = frame + (options.warmupFrames >= 0 ? options.warmupFrames : warmup);
        }
        if (options.afterFrame) options.afterFrame(frame);
        // The first sample falls exactly on warmEnd, which sets the warm figure. A warm-up
        // reaching past the last frame leaves no samples, and the slope stays 0.
        if (warmEnd >= 0 && frame >= warmEnd && (frame - warmEnd) % 25 == 0) {
            const long rss = ResidentKb();
            if (frame == warmEnd) report.rssWarmKb = rss;
            if (rss > report.rssPeakKb) report.rssPeakKb = rss;
            int width = 0, height = 0;
            plat::GetClientSize(g_app.window, &width, &height);
            heap.push_back({frame, width, height, ours.HeldBytes()});
        }
    }
    // Read before the close request, while the game still holds its resources.
    report.rssEndKb = ResidentKb();
    report.slotsAtEnd = TextureManager::Instance()->slotCount;

    if (report.levelFrame < 0)
        Fail(&report, "the level never opened");
    else if (report.slotsAtEnd > report.slotsAtLevel)
        Fail(&report, "the texture slot table grew from " + std::to_string(report.slotsAtLevel) +
                          " to " + std::to_string(report.slotsAtEnd));
    if (!heap.empty()) {
        report.heapWarmKb = long(heap.front().bytes / 1024);
        // Both heap figures count from the scope opened before the loop, so they can be negative.
        report.heapEndKb = long(heap.back().bytes / 1024);
        // The second half of the measured frames.
        const int middle = warmEnd + (report.frames - warmEnd) / 2;
        // With warmEnd 2500 and 5000 frames, middle is 3750: the samples from 3750 to 4975 count,
        // 50 of them over a span of 1225 frames. Fewer than two leave the span at 0, and the
        // growth check below can't fail.
        size_t first = 0;
        while (first < heap.size() && heap[first].frame < middle) ++first;
        report.heapSamples = int(heap.size() - first);
        report.heapSlope = Slope(heap, first);
        if (report.heapSamples >= 2) report.heapSpan = heap.back().frame - heap[first].frame;
    }
    // What the game holds also depends on what the player did last (a
    // message, a resize): a trend only counts as growth when the rise it
    // makes over the sampled frames passes that.
    constexpr double kSwing = 256 * 1024;
    // Both limits must be passed: 300 bytes a frame over 1225 frames make 367500 bytes, above the
    // 262144 of kSwing, but over 500 frames only 150000.
    if (options.maxHeapSlope >= 0 && report.heapSlope > options.maxHeapSlope &&
        report.heapSlope * report.heapSpan > kSwing) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the game's heap grew %.0f bytes a frame over the run's second half "
                      "(at most %.0f allowed)",
                      report.heapSlope, options.maxHeapSlope);
        Fail(&report, text);
    }

    if (running) {
        // The player may have stopped while the window was in the background.
        script::SetFocus(true);
        script::PostClose();
        // Closing may take several passes; it gets up to 100 of 16 ms, 1.6 seconds of game time.
        for (int i = 0; i < 100 && running; ++i) {
            script::AdvanceTime(16);
            running = PumpMessages(&exitCode);
        }
        if (running) Fail(&report, "the close request did not end the loop");
    }
    report.exitCode = EndMessageLoop(exitCode);
    if (report.exitCode != 0) Fail(&report, "exit code " + std::to_string(report.exitCode));
    return report;
}

std::string Describe(const Options& options, const Report& r) {
    char text[1024];
    // Longer text is cut to fit the buffer. The strings joined in the arguments are temporaries
    // that live until this call ends, so their c_str() pointers mustn't be kept beyond it.
    std::snprintf(
        text, sizeof text,
        "soak seed %u: %d frames, level opened at frame %d, exit code %d\n"
        "  player: %d clicks (%d aimed at the grip), %d right clicks, %d key presses, "
        "%d focus losses, %d resizes\n"
        "  frames with a GL error: %d\n"
        "  resident memory: %ld KiB after the warm-up, peak %ld KiB (%+.3f%%), "
        "%ld KiB at the end\n"
        "  the game's heap: %+ld KiB after the warm-up, %+ld KiB at the end; over the second "
        "half %+.1f bytes a frame (%d samples over %d frames)\n"
        "  texture slots: %d when the level opened, %d at the end\n"
        "  %s%s\n",
        options.seed, r.frames, r.levelFrame, r.exitCode, r.clicks, r.drags, r.rightClicks,
        r.keyPresses, r.focusLosses, r.resizes, r.glErrors, r.rssWarmKb, r.rssPeakKb,
        r.Growth() * 100, r.rssEndKb, r.heapWarmKb, r.heapEndKb, r.heapSlope, r.heapSamples,
        r.heapSpan, r.slotsAtLevel, r.slotsAtEnd,
        r.interrupted ? ("interrupted after " + std::to_string(r.frames) + " of " +
                         std::to_string(options.frames) + " frames; ")
                            .c_str()
                      : "",
        r.Passed() ? "all checks held" : ("FAILED: " + r.failure).c_str());
    return text;
}

} // namespace soak
