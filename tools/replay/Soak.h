// The soak run: the real game on the scripted platform, driven by a seeded
// random player over the whole path - through the logo slides, across the
// menu page and into the level, where it stays - for a given number of
// frames. The player moves the pointer (in small steps and in jumps, also
// outside the window), clicks, holds drags (often from the panel's grip, its
// side bar and its buttons), clicks the right button, holds the movement keys,
// loses and regains the foreground, resizes the window, posts paint messages
// and varies the clock's step (now and then by whole seconds).
//
// Checked on the way:
//   - no OpenGL error after any frame, and the matrix and attribute stacks as
//     deep after every frame as after the first;
//   - no memory leaked once warmed up: the heap our own code holds (counted
//     by tests/support/alloc_counter.h: what its allocations took, less what
//     it freed; the driver's, SDL's and X11's pools left out, as they swing
//     by megabytes with what a frame draws and how busy the machine is) is
//     sampled every 25 frames after the warm-up, and its trend over the
//     second half of the run - a least-squares slope in bytes a frame, with
//     an offset of its own for each window size the samples saw - may be at
//     most maxHeapSlope, unless the rise it makes over the sampled frames
//     stays within 256 KiB. A leak grows it every frame, without end.
//     Resident memory is reported, not checked: it also follows the driver's
//     threads, page reuse and the sanitizer's quarantine;
//   - the texture slot table no larger at the end than when the level opened;
//   - the level reached, the loop never ended early, exit code 0 on close.
// The same seed gives the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace soak {

struct Options {
    uint32_t seed = 1;
    int frames = 5000;
    // Frames, counted from the level's opening, before memory is taken as
    // warmed up; -1 for a tenth of the frames left then, but at least 2000
    // (at most half of them).
    int warmupFrames = -1;
    // Allowed trend of the heap in use over the second half of the run, in
    // bytes a frame; negative skips the check.
    double maxHeapSlope = 256;
    // Frames spent on the menu page before the player heads for the level.
    int menuFrames = 400;
    // Called after every pass of the loop, with the frame's number (tests).
    std::function<void(int)> afterFrame;
};

struct Report {
    int frames = 0;      // passes of the loop run
    int levelFrame = -1; // the pass in which the level opened
    int exitCode = -1;
    int glErrors = 0;   // frames that left an OpenGL error
    long rssWarmKb = 0; // resident memory at the end of the warm-up
    long rssPeakKb = 0; // its peak after the warm-up
    long rssEndKb = 0;
    long heapWarmKb = 0;  // the game's heap after the warm-up, from the loop's start
    long heapEndKb = 0;   // at the last sample
    int heapSamples = 0;  // samples in the second half, the slope's points
    int heapSpan = 0;     // frames from the first of them to the last
    double heapSlope = 0; // bytes a frame over them
    int slotsAtLevel = 0; // texture slot table size when the level opened
    int slotsAtEnd = 0;
    // What the player did.
    int clicks = 0, rightClicks = 0, drags = 0, keyPresses = 0, focusLosses = 0, resizes = 0;
    std::string failure; // the first check that failed; empty when all held
    int interrupted = 0; // the signal that stopped the run early (SIGINT, SIGTERM), or 0

    bool Passed() const { return failure.empty(); }
    // Resident memory's peak after the warm-up above its size then.
    double Growth() const { return rssWarmKb ? double(rssPeakKb - rssWarmKb) / rssWarmKb : 0; }
};

// Runs the game in the current directory (options.txt and Data/ there), from
// start-up to the close request after the last frame.
Report Run(const Options& options);

// A few lines: what was done and every figure checked.
std::string Describe(const Options& options, const Report& report);

} // namespace soak
