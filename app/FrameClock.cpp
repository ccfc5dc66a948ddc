#include "app/Application.h"

void FrameClock::Tick() {
    const uint32_t ms = plat::TimeGetTime();
    // The counter goes round after 2^32 ms. The clock counts the rounds so that
    // `now` keeps growing (the screens' timers compare against it), and takes
    // `delta` from the exact count of milliseconds since the last tick rather
    // than from the stored float, which at that magnitude resolves only 0.5 s.
    const uint32_t elapsedMs = ms - lastMs; // modulo 2^32: right across the wrap
    if (ms < lastMs) ++wraps;
    lastMs = ms;
    const double t = (double(wraps) * 4294967296.0 + double(ms)) * 0.001;

    delta = float(double(elapsedMs) * 0.001);
    now = float(t);
    frameCount = frameCount + 1;
    if (t - double(lastSecond) > 1.0) {
        lastSecond = float(t);
        fps = frameCount;
        frameCount = 0;
    }
}
