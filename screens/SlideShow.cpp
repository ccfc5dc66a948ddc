/*
 * Steps through the slides with two advance calls that share the current index and its start time,
 * and both finish through the same end rule. A show with no slides reports false at once and draws
 * nothing.
 */
#include "screens/SlideShow.h"

#include "app/Application.h"
#include "screens/ScreenManager.h"

SlideShow::~SlideShow() {
    Free();
}

void SlideShow::Free() {
    delete[] pictures;
    delete[] slides;
    pictures = nullptr;
    slides = nullptr;
    count = 0;
}

bool SlideShow::Allocate(int newCount) {
    if (newCount < 1 || newCount > kMaxSlides) return false;
    // A second Allocate starts over rather than leaking the first set.
    Free();
    pictures = new Picture[newCount];
    // The parentheses zero the records, so a slide stays inactive and undrawn until SetSlide fills
    // it.
    slides = new Slide[newCount]();
    count = newCount;
    current = 0;
    return true;
}

bool SlideShow::SetSlide(int index, const char* path, int advanceMode, float duration) {
    if (index < 0 || index >= count) return false;
    Picture& picture = pictures[index];
    picture.Allocate(1);
    picture.SetQuad(0, path, 0, 0, 1024, 1024, 800, 600);
    Slide& slide = slides[index];
    slide.advanceMode = advanceMode;
    slide.duration = duration;
    slide.active = true;
    return true;
}

bool SlideShow::Passed() {
    if (current == count) {
        // Stepping back keeps the index valid: with 2 slides, current goes from 1 to 2, returns to
        // 1, and this one call gives false. A later call can give true again, so the caller must
        // act on the first false.
        current = count - 1;
        return false;
    }
    return true;
}

bool SlideShow::AdvanceByTime() {
    if (count == 0) return false;
    const float now = g_app.clock.now;
    // The first slide's time starts at the first call here, not when the show is allocated.
    if (startTime == 0) startTime = now;
    const Slide& slide = slides[current];
    const float end = slide.duration + startTime;
    // The comparison is strict: a 3 second slide begun at 10 still shows at 13 and is left at the
    // first later reading.
    if (end < now && (slide.advanceMode == Timed || slide.advanceMode == TimedOrClick)) {
        ++current;
        startTime = now;
    }
    return Passed();
}

bool SlideShow::AdvanceByClick() {
    if (count == 0) return false;
    // Only the frame in which the button went down counts; the clock is not
    // started here.
    if (g_app.input.MouseButtonState(0) == Pressed) {
        const float now = g_app.clock.now;
        const Slide& slide = slides[current];
        bool pass = false;
        if (slide.advanceMode == Click || slide.advanceMode == TimedOrClick) {
            pass = true;
        } else if (slide.advanceMode == ClickInTime) {
            const float end = slide.duration + startTime;
            // A press exactly at the end time is already too late.
            pass = end > now;
        }
        if (pass) {
            ++current;
            startTime = now;
        }
    }
    return Passed();
}

void SlideShow::Draw() {
    if (count == 0 || current == count || !slides[current].active) return;
    Begin2D();
    pictures[current].Draw();
    End2D();
}
