// Template backend: the starting point of a port to another system. Copy this
// folder to platform/NAME/, rename the file, and fill in each call with the
// system's own; then say here what the new backend supports.
//
// Supports (as it stands): the message queue (quit messages only), the message
// box and failures as lines on stderr ("tarvel: ..."), the cursor counter, the
// key state from the keyboard snapshot, a millisecond counter from the
// program's start plus 60000, and what platform/common/ gives every backend:
// the snapshot devices with their foreground rules (input_devices.cpp), files
// (files.cpp) and the recorder (recorder.cpp).
// Doesn't support: a display, a window, OpenGL or any input: there are no
// display modes, CreateAppWindow reports that it can't make a window and the
// game ends with 1. It is compiled and linked in the Linux build
// (platform_template_link) so that it keeps up with platform/platform.h; no
// program ships it.
//
// The system's headers are included here and nowhere above the layer. Where a
// system spells one of the layer's names as a macro (Win32's PeekMessage,
// MessageBox, VK_*), include its headers first and #undef those names before
// platform.h, as platform/win32/platform_win32.cpp does.
#include "platform/common/backend.h"
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"

#include <chrono>

namespace plat {

// The layer's handles are the backend's own types; the game only passes them
// back.
struct Window {
    int width = 0, height = 0;
    bool formatSet = false;
};
struct GLContext {
    Window* window = nullptr;
};

namespace {

// The backend's state: one instance. Nothing in it may ask the system for
// anything while the program loads: what needs the system (a connection to
// the display, signal handlers) starts at the first call that needs it.
struct TemplateBackend {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    Window* window = nullptr;
    MessageQueue queue;
    int cursorCount = 0;
};

TemplateBackend g_template;

} // namespace

// ---- device hooks (platform/common/input_devices.h) ------------------------
//
// A backend without a device layer of the system's links platform_devices and
// feeds it (FeedButton, FeedMotion, FeedKey, SetForeground) from the system's
// events; one with its own (Win32's DirectInput) defines the device calls of
// platform.h itself and Feed() for the recorder.

// True to make a device step fail; a real backend has no reason to.
bool BackendFailsStep(DeviceStep) {
    return false;
}
// Brings the feed up to date before a device read. Take the system's events
// only in PeekMessage, so every read of one pass sees the same moment.
void BackendPumpInput() {
}

// ---- display modes ---------------------------------------------------------

// The display's mode now (width, height, bits a pixel); false when it can't
// be read. Tell the recorder: rec::DisplayRead.
bool GetCurrentDisplayMode(DisplayMode*) {
    return false;
}
// Switches to exactly width x height at the current depth, for the rest of
// the run; false and nothing changed when the display has no such mode. Tell
// the recorder when it is granted: rec::ModeGranted.
bool ChangeDisplayMode(int, int) {
    return false;
}
// Back to the desktop's mode; harmless when nothing was changed.
void RestoreDisplayMode() {
}

// ---- the window ------------------------------------------------------------

// Makes, shows and focuses the one window, a client area of exactly
// width x height with its outer corner at desktop (0, 0), framed and resizable
// or a borderless popup; null (after one ReportFailure line saying why) when it
// can't. Tell the recorder: rec::WindowMade.
Window* CreateAppWindow(const char* title, int width, int height, WindowStyle) {
    if (!title || g_template.window) return nullptr;
    ReportFailuref("can't make a window of %d x %d: this system has no backend yet", width, height);
    return nullptr;
}
// The client area's size as the window has it now; 0 x 0 for no window.
void GetClientSize(Window* window, int* width, int* height) {
    if (width) *width = window ? window->width : 0;
    if (height) *height = window ? window->height : 0;
}

// ---- OpenGL ----------------------------------------------------------------

// The closest pixel format to the request (1 or more); 0 only when the
// request can't be met at all.
int ChoosePixelFormat(Window*, const PixelFormatRequest&) {
    return 0;
}
// Gives the window the chosen format; false on failure.
bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0) return false;
    window->formatSet = true;
    return true;
}
// An OpenGL 1.1 compatible (compatibility-profile) context for the window's
// format; null, with a ReportFailure line, when none can be made, and null
// without one when no format was set.
GLContext* CreateContext(Window*) {
    return nullptr;
}
// Makes the context current on the window; null, null releases the current
// one.
bool MakeCurrent(Window* window, GLContext* context) {
    return !window && !context;
}
// Releases the context (made not current first when it is).
void DeleteContext(GLContext* context) {
    delete context;
}
// Shows the frame. Set no swap interval: the loop runs as fast as it can.
// A backend that shows the game at a scale keeps a present::Presenter
// (platform/common/present.h): Present before the swap, BeginFrame after it,
// on a change of layout and when a context is made current.
void SwapBuffers(Window*) {
}

// ---- messages --------------------------------------------------------------

// Takes the oldest message, never waiting: drain the system's events here
// (size, paint and close into the queue, input into the feed) when the queue
// is empty. An empty queue opens the loop's idle turn: rec::PassBegins.
bool PeekMessage(Message* message) {
    if (g_template.queue.Take(message)) return true;
    if (rec::g_on) rec::PassBegins();
    return false;
}
// Queues a Quit behind the pending messages.
void PostQuitMessage(int code) {
    g_template.queue.PostQuit(code);
}

// ---- user interface --------------------------------------------------------

// A modal box with the caption, the text and one OK button; returns when it is
// closed. AnnounceBox first: the recording's line and the text on stderr.
void MessageBox(const char* text, const char* caption) {
    AnnounceBox(text, caption);
}
// One line on the error stream, "tarvel: LINE"; a backend with no error
// stream keeps the line where a person can read it.
void ReportFailure(const char* line) {
    WriteFailureLine(line);
}
// Adds 1 or -1 to the system cursor's display counter (hidden below 0) and
// returns the new count.
int ShowCursor(bool show) {
    g_template.cursorCount += show ? 1 : -1;
    return g_template.cursorCount;
}
// The pointer in pixels from the window's outer top-left corner, frame
// included, y down; outside the window it reads outside it. Tell the recorder:
// rec::Pointer.
void GetCursorPos(int* x, int* y) {
    if (rec::g_on) rec::Pointer(0, 0);
    if (x) *x = 0;
    if (y) *y = 0;
}
// Bit 0x80 while the virtual key is down; from the keyboard snapshot, so the
// camera and the keyboard device agree (and a recording replays them alike).
int16_t GetKeyState(int virtualKey) {
    return FeedKeyState(virtualKey);
}
// A monotonic clock's milliseconds since the program's start plus
// kClockStartMs, wrapping at 2^32 (ClockAnswer adds it and tells the
// recorder).
uint32_t TimeGetTime() {
    const auto elapsed = std::chrono::steady_clock::now() - g_template.start;
    return ClockAnswer(
        uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

// ---- sound -----------------------------------------------------------------

// Opens the system's output stream of 16-bit interleaved samples at `rate`
// and `channels` and calls `fill` wherever the stream needs more (an audio
// thread, a callback), never waiting on the frame loop. Without a device:
// one line (ReportFailuref("no sound device: ...")) and false. A second open
// while one is open fails.
bool OpenAudio(int, int, AudioFill, void*) {
    ReportFailuref("no sound device: this system's backend has no sound");
    return false;
}
// Stops the calls (none runs once it returns) and closes the stream.
void CloseAudio() {
}

// ---- from platform/common --------------------------------------------------
//
// OpenReadFile, OptionsFilePath, SetOptionsFilePath,
// ReportOptionsFileRefused and StderrIsTerminal (files.cpp), the input device calls
// (input_devices.cpp, through the hooks above) and the recording calls (recorder.cpp) need no code
// of a backend's.

} // namespace plat
