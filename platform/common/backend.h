// What the backends have in common below the contract: the clock's start,
// the largest window, the failure line on stderr, the message box's
// announcement, and the queue of the layer's messages. No system headers:
// every backend (SDL, Win32, the page, the scripted one) can use it. Internal
// to platform/.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <deque>

namespace plat {

// The millisecond counter starts where a machine booted a minute ago would
// be, so that the frame clock's first tick closes its first counting window
// at once (the FPS line reads 1 from the first frame).
constexpr uint32_t kClockStartMs = 60000;
// TimeGetTime's answer after elapsedMs since the program's start (modulo
// 2^32): kClockStartMs later, and told to the recorder.
uint32_t ClockAnswer(uint32_t elapsedMs);

// The largest client size a backend makes; X11 windows can't be larger than
// 32767 and Mesa's surfaces stop at 16384, and the page keeps to the same.
constexpr int kMaxWindowSide = 16384;

// The line of a failure the game can't show: "tarvel: LINE" on stderr, one
// line (a null line is an empty one). What ReportFailure does on a backend
// with an error stream.
void WriteFailureLine(const char* line);
// ReportFailure of a printf-style line (cut at 511 characters).
void ReportFailuref(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Before a message box shows: the recording gets its `box` line, and the text
// goes to stderr as "tarvel: CAPTION: TEXT" ("tarvel: TEXT" for the caption
// "Tarvel", the launcher's) whether or not the box can be shown, so a player
// at a terminal reads it even when no one sees the box.
// Null text or caption are empty ones.
void AnnounceBox(const char* text, const char* caption);

// The layer's messages not taken yet, oldest first. Take hands the oldest to
// the game and tells the recorder; an empty queue gives false and leaves the
// recorder alone (the backend says when a pass begins).
class MessageQueue {
public:
    void Post(MessageType type, int width = 0, int height = 0);
    void PostQuit(int code);
    bool Take(Message* message);
    bool Empty() const { return pending_.empty(); }
    size_t Size() const { return pending_.size(); }

private:
    std::deque<Message> pending_;
};

} // namespace plat
