// The recorder (platform/recorder.h): one buffered write per pass at most,
// nothing for a pass in which only the clock moved.
#include "platform/recorder.h"

#include "platform/input_devices.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plat {
namespace rec {

bool g_on = false;

namespace {

// The few file calls, on POSIX and on Windows. Opening never waits: a pipe
// with no reader (or a pipe named options.txt) is refused, not waited for.
#ifdef _WIN32
using ssize_t = long;
int OpenForWriting(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenRegularForReading(const char* path) {
    const int fd = _open(path, _O_RDONLY | _O_BINARY);
    struct _stat info;
    if (fd >= 0 && (_fstat(fd, &info) != 0 || !(info.st_mode & _S_IFREG))) {
        _close(fd);
        return -1;
    }
    return fd;
}
ssize_t WriteSome(int fd, const char* data, size_t length) {
    return _write(fd, data, unsigned(std::min<size_t>(length, 1u << 30)));
}
ssize_t ReadSome(int fd, char* data, size_t length) {
    return _read(fd, data, unsigned(length));
}
void CloseFile(int fd) {
    _close(fd);
}
#else
int OpenForWriting(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
int OpenRegularForReading(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}
ssize_t WriteSome(int fd, const char* data, size_t length) {
    return write(fd, data, length);
}
ssize_t ReadSome(int fd, char* data, size_t length) {
    return read(fd, data, length);
}
void CloseFile(int fd) {
    close(fd);
}
#endif

// A run of clock-only passes is cut after this much time, so that the file
// on disk never lags the game by more than a few seconds of idling.
constexpr uint32_t kIdleRunMs = 5000;
// The buffer goes to disk when it is this full, and at least once a second of
// the game's clock while lines are being written.
constexpr size_t kBufferSize = 1 << 16;
constexpr uint32_t kFlushMs = 1000;
constexpr int kMaxTimeReads = 8;

// What the replay holds before a pass: the pointer, the feed's keys and
// buttons, and whether the device reads fail.
struct Snapshot {
    int x = 0, y = 0;
    uint8_t keys[kKeyboardStateSize] = {};
    uint8_t buttons[4] = {};
    bool keyboardFails = false, mouseFails = false;
};

// The keys the game also reads by their key state (the camera's), while its
// own clock measures how far they move it.
constexpr int kKeyStateKeys[8] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
                                  KEY_W,  KEY_A,    KEY_S,    KEY_D};

bool KeyStateKeyDown(const Snapshot& s) {
    for (int code : kKeyStateKeys)
        if (s.keys[code] & 0x80) return true;
    return false;
}

bool SameState(const Snapshot& a, const Snapshot& b) {
    return a.x == b.x && a.y == b.y && a.keyboardFails == b.keyboardFails &&
           a.mouseFails == b.mouseFails && std::memcmp(a.buttons, b.buttons, 4) == 0 &&
           std::memcmp(a.keys, b.keys, kKeyboardStateSize) == 0;
}

struct State {
    int fd = -1;
    std::string path;
    char buffer[kBufferSize];
    size_t used = 0;
    Snapshot written; // as the replay will have it
    Snapshot pass;    // as the pass under way read it
    bool inPass = false;
    uint32_t times[kMaxTimeReads] = {};
    int timeCount = 0;
    uint32_t lastTime = 0;
    bool foreground = true; // as last written
    std::string pending;    // messages, focus changes, start-up lines: before the next pass
    int idleCount = 0;      // the run of clock-only passes not written yet
    uint32_t idleFirst = 0, idleLast = 0;
    uint32_t lastFlush = 0;
    bool atExit = false;
};

State& S() {
    static State* state = new State; // lives to the end of the process, past static destruction
    return *state;
}

void Stop(int error) {
    State& s = S();
    if (error)
        std::fprintf(stderr, "tarvel: recording to %s stopped: %s\n", s.path.c_str(),
                     std::strerror(error));
    if (s.fd >= 0) CloseFile(s.fd);
    s.fd = -1;
    s.used = 0;
    g_on = false;
}

bool WriteAll(const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = WriteSome(S().fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Stop(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

void WriteOut() {
    State& s = S();
    if (g_on && s.used && WriteAll(s.buffer, s.used)) s.used = 0;
}

void Append(const char* text, size_t length) {
    State& s = S();
    if (g_on && s.used + length > kBufferSize) WriteOut();
    if (!g_on) return;
    if (length > kBufferSize) {
        WriteAll(text, length); // longer than the buffer (a huge options token): straight out
        return;
    }
    std::memcpy(s.buffer + s.used, text, length);
    s.used += length;
}

void Append(const std::string& text) {
    Append(text.data(), text.size());
}

__attribute__((format(printf, 1, 2))) void Put(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0) Append(line, std::min(size_t(length), sizeof line - 1));
}

__attribute__((format(printf, 1, 2))) void Later(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0) S().pending.append(line, std::min(size_t(length), sizeof line - 1));
}

const char* KeyName(int code) {
    switch (code) {
    case KEY_UP:
        return "up";
    case KEY_DOWN:
        return "down";
    case KEY_LEFT:
        return "left";
    case KEY_RIGHT:
        return "right";
    case KEY_W:
        return "w";
    case KEY_A:
        return "a";
    case KEY_S:
        return "s";
    case KEY_D:
        return "d";
    case KEY_SPACE:
        return "space";
    case KEY_ESCAPE:
        return "escape";
    default:
        return nullptr;
    }
}

const char* const kButtonNames[4] = {"left", "right", "middle", "x1"};

void FlushIdle() {
    State& s = S();
    if (s.idleCount == 0) return;
    Put("idle %d %u\n", s.idleCount, s.idleLast);
    s.idleCount = 0;
}

void WriteChanges() {
    State& s = S();
    Snapshot& now = s.pass;
    Snapshot& was = s.written;
    if (now.x != was.x || now.y != was.y) Put("move %d %d\n", now.x, now.y);
    for (int b = 0; b < 4; ++b)
        if ((now.buttons[b] & 0x80) != (was.buttons[b] & 0x80))
            Put("%s %s\n", now.buttons[b] & 0x80 ? "press" : "release", kButtonNames[b]);
    if (std::memcmp(now.keys, was.keys, kKeyboardStateSize) != 0) {
        for (int code = 0; code < kKeyboardStateSize; ++code) {
            if ((now.keys[code] & 0x80) == (was.keys[code] & 0x80)) continue;
            const char* name = KeyName(code);
            const char* way = now.keys[code] & 0x80 ? "down" : "up";
            if (name)
                Put("key %s %s\n", name, way);
            else
                Put("key %d %s\n", code, way);
        }
    }
    if (now.keyboardFails != was.keyboardFails)
        Put("fail keyboard %s\n", now.keyboardFails ? "on" : "off");
    if (now.mouseFails != was.mouseFails) Put("fail mouse %s\n", now.mouseFails ? "on" : "off");
    was = now;
}

// To disk once a second of the game's clock at most, so that a crash loses
// little.
void MaybeWriteOut(uint32_t t) {
    State& s = S();
    if (t - s.lastFlush < kFlushMs) return;
    s.lastFlush = t;
    WriteOut();
}

void EndPass() {
    State& s = S();
    s.inPass = false;
    const uint32_t t = s.timeCount ? s.times[0] : s.lastTime;
    if (s.timeCount) s.lastTime = s.times[s.timeCount - 1];
    bool readsAgree = true;
    for (int i = 1; i < s.timeCount; ++i) readsAgree = readsAgree && s.times[i] == s.times[0];
    // Clock reads of one pass that disagree matter while a key moves the
    // camera by its own clock; otherwise only what the first read says does.
    if (s.pending.empty() && SameState(s.pass, s.written) &&
        (readsAgree || !KeyStateKeyDown(s.pass))) {
        // Only the clock moved: part of a run.
        if (s.idleCount > 0 && t - s.idleFirst >= kIdleRunMs) {
            FlushIdle();
            MaybeWriteOut(t);
        }
        if (s.idleCount == 0) s.idleFirst = t;
        ++s.idleCount;
        s.idleLast = t;
        return;
    }
    FlushIdle();
    Append(s.pending);
    s.pending.clear();
    WriteChanges();
    char line[16 * kMaxTimeReads] = "pass";
    size_t length = 4;
    for (int i = 0; i < (readsAgree ? std::min(s.timeCount, 1) : s.timeCount); ++i)
        length += size_t(std::snprintf(line + length, sizeof line - length, " %u", s.times[i]));
    line[length++] = '\n';
    Append(line, length);
    MaybeWriteOut(t);
}

// The tokens of options.txt in the working directory, as the game will scan
// them: at most five (the scan reads no more), every character that is not a
// digit or a sign turned into 'x' (the scan stops at any of them alike), so
// that no text of the file can mean anything else in the script.
std::string OptionsLine() {
    const int fd = OpenRegularForReading("options.txt");
    if (fd < 0) return "options missing\n";
    std::string line = "options";
    int tokens = 0;
    bool inToken = false;
    char chunk[4096];
    for (ssize_t n; tokens <= 5 && (n = ReadSome(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                inToken = false;
                continue;
            }
            if (!inToken) {
                if (++tokens > 5) break;
                inToken = true;
                line += ' ';
            }
            line += (c >= '0' && c <= '9') || c == '+' || c == '-' ? c : 'x';
        }
    }
    CloseFile(fd);
    return line + "\n";
}

void FinishAtExit() {
    StopRecording();
}

} // namespace

void Time(uint32_t ms) {
    State& s = S();
    if (!s.inPass) return;
    if (s.timeCount < kMaxTimeReads) s.times[s.timeCount++] = ms;
}

void Pointer(int x, int y) {
    S().pass.x = x;
    S().pass.y = y;
}

// Messages, focus changes and the rest come between passes: the pass before
// them is over.
void Between() {
    if (S().inPass) EndPass();
}

void Taken(const Message& message) {
    Between();
    switch (message.type) {
    case MessageType::Size:
        Later("resize %d %d\n", message.width, message.height);
        break;
    case MessageType::Paint:
        Later("paint\n");
        break;
    case MessageType::Close:
        Later("close\n");
        break;
    case MessageType::Quit: // the game's own: the replay's game posts it again
        break;
    }
}

void PassBegins() {
    State& s = S();
    if (s.inPass) EndPass();
    s.inPass = true;
    s.timeCount = 0;
    // Nothing is taken from the backend's events while the turn runs, so the
    // feed as it stands is what every read of this pass sees.
    const InputFeed& feed = Feed();
    std::memcpy(s.pass.keys, feed.keys, kKeyboardStateSize);
    std::memcpy(s.pass.buttons, feed.buttons, 4);
}

void Focus(bool foreground) {
    Between();
    State& s = S();
    if (foreground == s.foreground) return;
    s.foreground = foreground;
    Later("focus %s\n", foreground ? "on" : "off");
}

void DeviceRead(bool keyboard, int result) {
    if (result == InputLost) return; // says nothing about a failing device
    bool& fails = keyboard ? S().pass.keyboardFails : S().pass.mouseFails;
    fails = result < 0;
    // The buttons as this read handed them out (one transition each).
    if (!keyboard && result >= 0) std::memcpy(S().pass.buttons, Feed().buttons, 4);
}

void Box(const char* text) {
    Between();
    std::string line = "box ";
    for (const char* c = text ? text : ""; *c; ++c) line += *c == '\n' || *c == '#' ? ' ' : *c;
    S().pending += line + "\n";
    // The box waits for the player: what came before it is on disk meanwhile.
    Append(S().pending);
    S().pending.clear();
    WriteOut();
}

void WindowMade(int width, int height, WindowStyle style) {
    Later("window %d %d %s\n", width, height, style == WindowStyle::Popup ? "popup" : "framed");
}

void DisplayRead(const DisplayMode& mode) {
    Later("display %d %d %d\n", mode.width, mode.height, mode.bitsPerPixel);
}

void ModeGranted(int width, int height) {
    Later("mode %d %d\n", width, height);
}

} // namespace rec

bool StartRecording(const char* path) {
    StopRecording();
    rec::State& s = rec::S();
    s.path = path ? path : "";
    const int fd = rec::OpenForWriting(s.path.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "tarvel: can't record to %s: %s\n", s.path.c_str(),
                     std::strerror(errno));
        return false;
    }
    s.fd = fd;
    s.used = 0;
    s.written = rec::Snapshot{};
    s.pass = rec::Snapshot{};
    s.inPass = false;
    s.timeCount = 0;
    s.lastTime = s.lastFlush = 0;
    s.foreground = true;
    s.pending.clear();
    s.idleCount = 0;
    rec::g_on = true;
    if (!s.atExit) {
        s.atExit = true;
        std::atexit(rec::FinishAtExit);
    }
    rec::Append(std::string("# Tarvel recording: tarvel-replay --game DIR FILE plays it\n"));
    rec::Append(rec::OptionsLine());
    rec::WriteOut();
    return rec::g_on;
}

void StopRecording() {
    if (!rec::g_on) return;
    rec::State& s = rec::S();
    if (s.inPass) rec::EndPass();
    rec::FlushIdle();
    rec::Append(s.pending);
    s.pending.clear();
    rec::WriteOut();
    if (rec::g_on) rec::Stop(0);
}

} // namespace plat
