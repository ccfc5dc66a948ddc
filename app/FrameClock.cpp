#include "app/Application.h"

void FrameClock::Tick() {
    const uint32_t ms = plat::TimeGetTime();
    // A count far below the last one means the counter went round.
    if (ms < lastMs && lastMs - ms > 0x80000000u) ++wraps;
    lastMs = ms;
    const double t = (double(wraps) * 4294967296.0 + double(ms)) * 0.001;

    delta = float(t - double(now));
    now = float(t);
    frameCount = frameCount + 1;
    if (t - double(lastSecond) > 1.0) {
        lastSecond = float(t);
        fps = frameCount;
        frameCount = 0;
    }
}
