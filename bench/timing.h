// Measuring helpers the benchmark programs share. Header-only, with nothing of
// the game in it, so that the programs that talk to SDL directly use it too.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// CPU time of a clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID), in
// microseconds.
inline double CpuMicroseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The middle value (the upper middle one of an even count); 0 when there are none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Calls frame(i) for i from 0 to frames - 1 and answers with the medians of
// its wall time, the thread's CPU time and the process's CPU time, in
// microseconds: "WALL THREAD PROCESS", one decimal each. Never inlined, so
// that valgrind can count the timed frames alone:
//   valgrind --tool=callgrind --toggle-collect='*MedianFrameTimes*'
template <typename Frame> [[gnu::noinline]] std::string MedianFrameTimes(int frames, Frame frame) {
    std::vector<double> wall, thread, process;
    for (int i = 0; i < frames; ++i) {
        const double p0 = CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID),
                     c0 = CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
        const Clock::time_point t0 = Clock::now();
        frame(i);
        const Clock::time_point t1 = Clock::now();
        thread.push_back(CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - c0);
        process.push_back(CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - p0);
        wall.push_back(Microseconds(t0, t1));
    }
    char line[96];
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f", Median(wall), Median(thread),
                  Median(process));
    return line;
}

} // namespace bench
