// The recorder (platform/common/recorder.h): one buffered write per pass at most,
// nothing for a pass in which only the clock moved.
#include "platform/common/recorder.h"

#include "platform/common/input_devices.h"
#include "platform/common/recorder_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {
namespace rec {

bool g_on = false;

namespace {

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

// The longest write a pipe takes whole or not at all (POSIX's PIPE_BUF at
// least): the lines go to a stream in pieces of whole lines up to this size.
constexpr size_t kWholeWrite = 4096;

struct State {
    int fd = -1;           // where the lines go
    bool regular = false;  // a file, else a stream (a pipe, a FIFO, a terminal)
    std::string path;      // as the player named it
    std::string target;    // a file's full name, and the name it is written under
    std::string temporary; // until the first flush renames it into place
    int targetFd = -1;     // what target named at the start, held locked to the end
    bool created = false;  // target didn't exist: made empty, to hold the lock on
    bool renamed = false;
    bool opened = false;     // OpenRecording went through, BeginRecording is to come
    long long committed = 0; // bytes of whole lines in the file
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
    std::string keyLines;   // the key transitions since the last pass written, in order
    int idleCount = 0;      // the run of clock-only passes not written yet
    uint32_t idleFirst = 0, idleLast = 0;
    uint32_t lastFlush = 0;
    bool atExit = false;
};

State& S() {
    static State* state = new State; // lives to the end of the process, past static destruction
    return *state;
}

// Closes what is open; a file that never got its first lines is removed, and
// so is the empty one made to hold the lock, so that nothing is left behind.
void Release() {
    State& s = S();
    if (s.fd >= 0) CloseFile(s.fd);
    if (s.regular && !s.renamed) {
        if (!s.temporary.empty()) RemoveFile(s.temporary);
        if (s.created) RemoveFile(s.target);
    }
    if (s.targetFd >= 0) CloseFile(s.targetFd);
    s.fd = s.targetFd = -1;
    s.used = 0;
    s.opened = s.created = s.renamed = false;
    s.temporary.clear();
    g_on = false;
}

void Stop(int error, const char* why = nullptr) {
    State& s = S();
    if (error || why)
        std::fprintf(stderr, "tarvel: recording to %s stopped: %s\n", s.path.c_str(),
                     why ? why : std::strerror(error));
    Release();
}

// Into a file, all of it or nothing: a short write (a full disk) cuts the
// file back to its last whole line and stops the recording. The first
// lines written put the file in place of the one it replaces.
bool WriteWhole(const char* data, size_t length) {
    State& s = S();
    size_t done = 0;
    while (done < length) {
        const long long n = WriteSome(s.fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            if (done > 0) Truncate(s.fd, s.committed);
            Stop(error);
            return false;
        }
        done += size_t(n);
    }
    s.committed += (long long)length;
    if (!s.renamed) {
        if (MoveIntoPlace(s.temporary, s.target) != 0) {
            Stop(errno);
            return false;
        }
        s.renamed = true;
    }
    return true;
}

// Into a stream, as much as it takes now without waiting, in pieces of whole
// lines; false when the recording stopped (the reader went away).
bool WriteAvailable(const char* data, size_t length, size_t* taken) {
    size_t done = 0;
    while (done < length) {
        size_t piece = length - done;
        if (piece > kWholeWrite) {
            size_t end = kWholeWrite;
            while (end > 0 && data[done + end - 1] != '\n') --end;
            if (end > 0) piece = end; // else one line longer than that: as it goes
        }
        const long long n = WriteSome(S().fd, data + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            Stop(n < 0 ? errno : EPIPE);
            return false;
        }
        done += size_t(n);
    }
    *taken = done;
    return true;
}

void WriteOut() {
    State& s = S();
    if (!g_on || !s.used) return;
    if (s.regular) {
        if (WriteWhole(s.buffer, s.used)) s.used = 0;
        return;
    }
    size_t taken = 0;
    if (!WriteAvailable(s.buffer, s.used, &taken)) return;
    std::memmove(s.buffer, s.buffer + taken, s.used - taken);
    s.used -= taken;
}

constexpr const char* kSlowReader = "nothing reads it fast enough";

void Append(const char* text, size_t length) {
    State& s = S();
    if (g_on && s.used + length > kBufferSize) WriteOut();
    if (!g_on) return;
    if (s.used + length <= kBufferSize) {
        std::memcpy(s.buffer + s.used, text, length);
        s.used += length;
        return;
    }
    // A line longer than the buffer (a huge options token): straight out
    // when nothing waits before it. A stream that doesn't take it, or what
    // is waiting, now is not waited for: the game goes on unrecorded.
    size_t taken = 0;
    if (s.used == 0 && s.regular)
        WriteWhole(text, length);
    else if (s.used == 0 && WriteAvailable(text, length, &taken) && taken < length)
        Stop(0, kSlowReader);
    else if (g_on && s.used > 0)
        Stop(0, kSlowReader);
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
    if (length <= 0) return;
    if (size_t(length) >= sizeof line) line[sizeof line - 2] = '\n'; // whole lines only
    Append(line, std::min(size_t(length), sizeof line - 1));
}

__attribute__((format(printf, 1, 2))) void Later(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length <= 0) return;
    if (size_t(length) >= sizeof line) line[sizeof line - 2] = '\n';
    S().pending.append(line, std::min(size_t(length), sizeof line - 1));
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
    Append(s.keyLines);
    s.keyLines.clear();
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
    if (s.pending.empty() && s.keyLines.empty() && SameState(s.pass, s.written) &&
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

// The tokens of the options file (OptionsFilePath), as the game will scan
// them: at most five (the scan reads no more), every character that is not a
// digit or a sign turned into 'x' (the scan stops at any of them alike), so
// that no text of the file can mean anything else in the script.
std::string OptionsLine() {
    std::FILE* file = OpenReadFile(OptionsFilePath());
    if (!file) return "options missing\n";
    std::string line = "options";
    int tokens = 0;
    bool inToken = false;
    char chunk[4096];
    for (size_t n; tokens <= 5 && (n = std::fread(chunk, 1, sizeof chunk, file)) != 0;) {
        for (size_t i = 0; i < n; ++i) {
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
    std::fclose(file);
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

void Flush() {
    if (!g_on) return;
    Between();
    FlushIdle();
    WriteOut();
}

void Focus(bool foreground) {
    Between();
    State& s = S();
    if (foreground == s.foreground) return;
    s.foreground = foreground;
    Later("focus %s\n", foreground ? "on" : "off");
}

// Every transition, in order, before the pass that follows it: the replay
// feeds them to its own key queue, so its reads hand them out one a pass as
// the game's did, and its key state says what was down at the pass. The
// replay's keys are then as written: the pass's own comparison finds nothing
// more to say (it writes only keys that were down before the recording began).
void Key(int scanCode, bool down) {
    if (scanCode < 0 || scanCode >= kKeyboardStateSize) return;
    Between();
    State& s = S();
    const char* name = KeyName(scanCode);
    const char* way = down ? "down" : "up";
    char line[32];
    const int length = name ? std::snprintf(line, sizeof line, "key %s %s\n", name, way)
                            : std::snprintf(line, sizeof line, "key %d %s\n", scanCode, way);
    s.keyLines.append(line, size_t(length));
    s.written.keys[scanCode] = down ? 0x80 : 0;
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

void ShownAt(int scale, bool fit, int width, int height) {
    // A comment: the pointer is in the game's pixels whatever the scale, so
    // a replay needs nothing of it.
    if (fit)
        Later("# shown fitted in %d x %d; the pointer is in the game's pixels\n", width, height);
    else
        Later("# shown at scale %d; the pointer is in the game's pixels\n", scale);
}

void DisplayRead(const DisplayMode& mode) {
    Later("display %d %d %d\n", mode.width, mode.height, mode.bitsPerPixel);
}

void ModeGranted(int width, int height) {
    Later("mode %d %d\n", width, height);
}

} // namespace rec

namespace rec {
namespace {

bool Refuse(const std::string& why) {
    std::fprintf(stderr, "tarvel: can't record to %s: %s\n", S().path.c_str(), why.c_str());
    Release();
    return false;
}

// path names folder or something inside it.
bool Inside(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() &&
           path.compare(0, folder.size(), folder) == 0 && Separator(path[folder.size()]);
}

// target (a full name) is the file path names, or would be once made.
bool NamesFile(const std::string& target, const std::string& path) {
    if (path.empty()) return false;
    if (SameFile(target, path)) return true;
    size_t slash = path.size();
    while (slash > 0 && !Separator(path[slash - 1])) --slash;
    const std::string folder = FullPath(slash == 0 ? "." : path.substr(0, slash));
    return !folder.empty() &&
           folder + (Separator(folder.back()) ? "" : "/") + path.substr(slash) == target;
}

} // namespace
} // namespace rec

bool OpenRecording(const char* path) {
    StopRecording();
    rec::Release();
    rec::State& s = rec::S();
    s.path = path ? path : "";
    s.regular = false;
    if (s.path.empty()) return rec::Refuse("no file named");
    rec::IgnoreBrokenPipes();
    bool exists = false;
    if (!rec::IsRegular(s.path, &exists) && exists) {
        // A stream: written as it is, without waiting on it.
        s.fd = rec::OpenSink(s.path);
        if (s.fd < 0)
            return rec::Refuse(errno == ENXIO ? "nothing reads it (a FIFO without a reader)"
                                              : std::strerror(errno));
        s.opened = true;
        return true;
    }
    // A file: a relative name is taken from the folder the game was started
    // in, which must still be there.
    if (!rec::Separator(s.path[0]) && !rec::CurrentFolderExists())
        return rec::Refuse("the folder the game was started in is gone");
    size_t slash = s.path.size();
    while (slash > 0 && !rec::Separator(s.path[slash - 1])) --slash;
    const std::string folder = slash == 0 ? "." : s.path.substr(0, slash);
    const std::string name = s.path.substr(slash);
    if (name.empty() || name == "." || name == "..") return rec::Refuse(std::strerror(EISDIR));
    if (exists) {
        s.target = rec::FullPath(s.path); // where a link leads: that file is replaced
    } else {
        const std::string full = rec::FullPath(folder);
        if (full.empty()) return rec::Refuse(std::strerror(errno));
        s.target = full + (rec::Separator(full.back()) ? "" : "/") + name;
    }
    if (s.target.empty()) return rec::Refuse(std::strerror(errno));
    s.regular = true;
    s.opened = true;
    return true;
}

bool BeginRecording() {
    rec::State& s = rec::S();
    if (!s.opened) return false;
    if (s.regular) {
        // In the game folder now: the files it reads are not recorded over.
        size_t cut = s.target.size();
        while (cut > 0 && !rec::Separator(s.target[cut - 1])) --cut;
        const bool options =
            rec::NamesFile(s.target, "options.txt") || rec::NamesFile(s.target, OptionsFilePath());
        const bool data = rec::Inside(s.target, rec::FullPath("Data"));
        const bool program = rec::SameFile(s.target, rec::ProgramPath());
        if (options || data || program)
            return rec::Refuse(options ? "that is the game's settings file"
                               : data  ? "that is inside the game's Data folder"
                                       : "that is the game's program");
        // The lock is held on what the name means now (made empty when there
        // is nothing yet) and on the file that is to take the name.
        s.targetFd = rec::OpenTarget(s.target, &s.created);
        if (s.targetFd < 0) return rec::Refuse(std::strerror(errno));
        if (const int error = rec::Lock(s.targetFd))
            return rec::Refuse(error == EWOULDBLOCK ? "another game is recording to it"
                                                    : std::strerror(error));
        s.temporary = s.target.substr(0, cut) + "." + s.target.substr(cut) + ".recording-" +
                      std::to_string(rec::ProcessId());
        s.fd = rec::CreateTemporary(s.temporary, rec::FileMode(s.targetFd));
        if (s.fd < 0) {
            const int error = errno;
            s.temporary.clear(); // not ours to remove
            return rec::Refuse(std::string("can't make a file beside it: ") + std::strerror(error));
        }
        rec::Lock(s.fd); // the name's next holder, locked before it holds the name
    }
    s.opened = false;
    s.used = 0;
    s.committed = 0;
    s.written = rec::Snapshot{};
    s.pass = rec::Snapshot{};
    s.inPass = false;
    s.timeCount = 0;
    s.lastTime = s.lastFlush = 0;
    s.foreground = true;
    s.pending.clear();
    s.keyLines.clear();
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

bool StartRecording(const char* path) {
    return OpenRecording(path) && BeginRecording();
}

void StopRecording() {
    rec::State& s = rec::S();
    if (!rec::g_on) {
        if (s.opened) rec::Release(); // opened, never begun
        return;
    }
    if (s.inPass) rec::EndPass();
    rec::FlushIdle();
    rec::Append(s.pending);
    s.pending.clear();
    rec::WriteOut();
    // The game is over: a stream gets a second to take the last lines.
    for (int wait = 0; wait < 10 && rec::g_on && s.used > 0; ++wait) {
        if (!rec::WaitWritable(s.fd, 100)) continue;
        rec::WriteOut();
    }
    if (rec::g_on && s.used > 0) rec::Stop(0, rec::kSlowReader);
    if (rec::g_on) rec::Stop(0);
}

} // namespace plat
