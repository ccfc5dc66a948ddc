// What the backends have in common below the contract (backend.h): the
// failure line, the box's announcement, the message queue.
#include "platform/common/backend.h"

#include "platform/common/recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace plat {

uint32_t ClockAnswer(uint32_t elapsedMs) {
    const uint32_t ms = kClockStartMs + elapsedMs; // modulo 2^32
    if (rec::g_on) rec::Time(ms);
    return ms;
}

void WriteFailureLine(const char* line) {
    std::fprintf(stderr, "tarvel: %s\n", line ? line : "");
}

void ReportFailuref(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ReportFailure(line);
}

void AnnounceBox(const char* text, const char* caption) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (rec::g_on) rec::Box(text);
    // The launcher's boxes are captioned with the program's name, which the
    // line's "tarvel: " says already: "tarvel: TEXT" for them, not
    // "tarvel: Tarvel: TEXT".
    if (std::strcmp(caption, "Tarvel") == 0)
        std::fprintf(stderr, "tarvel: %s\n", text);
    else
        std::fprintf(stderr, "tarvel: %s: %s\n", caption, text);
}

void MessageQueue::Post(MessageType type, int width, int height) {
    Message message;
    message.type = type;
    message.width = width;
    message.height = height;
    pending_.push_back(message);
}

void MessageQueue::PostQuit(int code) {
    Message message;
    message.type = MessageType::Quit;
    message.code = code;
    pending_.push_back(message);
}

bool MessageQueue::Take(Message* message) {
    if (pending_.empty()) return false;
    if (rec::g_on) rec::Taken(pending_.front());
    if (message) *message = pending_.front();
    pending_.pop_front();
    return true;
}

} // namespace plat
