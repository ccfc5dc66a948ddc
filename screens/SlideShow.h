// A short sequence of full-screen pictures, each left by time, by a left
// press, or both, as its advance mode says. The owner drives it once per
// frame: AdvanceByTime from its Update, AdvanceByClick from its HandleInput,
// Draw from its Render, and destroys it at the first false.
#pragma once

#include "graphics/Drawable.h"

#include <cstdint>

enum AdvanceMode : int32_t {
    Timed = 0,        // left once its duration has passed
    Hold = 1,         // never left
    Click = 2,        // left on any press
    TimedOrClick = 3, // whichever comes first
    ClickInTime = 4,  // left only by a press before its duration has passed
};

struct Slide {
    bool active;         // filled by SetSlide; only active slides are drawn
    int32_t advanceMode; // an AdvanceMode; other values behave like Hold
    float duration;      // seconds
};

class SlideShow {
public:
    static constexpr int kMaxSlides = 100;

    int32_t count = 0;
    Picture* pictures = nullptr; // count pictures, one per slide
    Slide* slides = nullptr;     // count records
    float startTime = 0;         // clock time the current slide began; 0: not started
    int32_t current = 0;

    SlideShow() = default;
    ~SlideShow();
    SlideShow(const SlideShow&) = delete;
    SlideShow& operator=(const SlideShow&) = delete;

    // count in 1..100: that many empty pictures and zeroed slides. False, and
    // nothing made, for any other count.
    bool Allocate(int count);
    // Slide index shows the top-left 800 x 600 of the 1024 x 1024 image at path.
    // True whether or not the image loaded; false only for an index outside the
    // show.
    bool SetSlide(int index, const char* path, int advanceMode, float duration);
    // False from the call that runs past the last slide; true otherwise.
    bool AdvanceByTime();
    bool AdvanceByClick();
    void Draw();

private:
    void Free();
    bool Passed(); // the end rule
};
