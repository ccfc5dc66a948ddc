// Scripted backend: the platform of tests and of the replay runner.
//
// Supports: every call in platform.h, driven by platform/script/script.h - a manual
// millisecond clock, the pointer, buttons, keys and foreground set by the
// script (each key's and button's transitions queued for the reads, so a
// press can be shorter than a pass), window messages queued by the script, a configurable list of
// display modes, a fault at every step that can fail, and a real Mesa OpenGL context on SDL's
// offscreen video driver (no display needed). It feeds the recorder (platform/common/recorder.h) as
// the SDL backend does, so recordings can be tested headless. Doesn't support: anything on a real
// screen; message boxes and failure lines are kept for the script to read (script::MessageBoxes,
// FailureReports), not shown or written to stderr; the window's size changes only through
// script::Resize; signals (no close request comes from SIGINT or SIGTERM: the
// replay runner handles its own). The sound stream is mixed on the caller's
// thread as the clock moves (script::AudioCapture).
#include "platform/common/backend.h"
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"
#include "platform/script/script.h"
#include "platform/sdl/sdl_shared.h"

#include <cstdlib>
#include <deque>

namespace plat {
namespace {

// What the script sets and reads back; script::Reset starts it afresh.
struct ScriptState {
    uint32_t timeMs = 0;
    std::deque<uint32_t> timeReads; // answers of the next TimeGetTime calls
    int cursorX = 0, cursorY = 0;
    bool faults[int(script::Fault::Count)] = {};
    std::vector<DisplayMode> modes{{1024, 768, 24}};
    DisplayMode current{1024, 768, 24};
    bool modeChanged = false;
    MessageQueue queue;
    std::vector<std::string> boxes;
    std::vector<std::string> failures;
    int cursorCount = 0;
    int frames = 0;
    // The sound stream's capture: the samples mixed since it opened (or since
    // the last Reset), and the frames each move of the clock mixed.
    std::vector<int16_t> capture;
    std::vector<int> passFrames;
    uint64_t audioMs = 0;     // milliseconds the clock moved on since then
    uint64_t audioFrames = 0; // frames mixed: audioMs * rate / 1000, rounded down
};

// The open stream; it outlives script::Reset, as the game's sound does.
struct ScriptAudio {
    bool open = false;
    int rate = 0;
    int channels = 0;
    AudioFill fill = nullptr;
    void* user = nullptr;
};

// The backend's state: one instance, g_script. The window, the contexts, SDL
// and the display choice outlive a script::Reset, which starts only `state`
// afresh (after destroying the window and the contexts).
struct ScriptBackend {
    ScriptState state;
    Window* window = nullptr;
    // The live contexts. Held from a pointer that is never freed, so that
    // contexts still alive at exit stay reachable (the process ends with them,
    // as it does with the window).
    std::vector<GLContext*>& contexts = *new std::vector<GLContext*>;
    bool sdlReady = false;
    // Windows shown on the display instead of the offscreen driver's
    // (UseDisplay).
    bool onDisplay = false;
    PixelFormatRequest lastRequest;
    ScriptAudio audio;
    bool presenting = false; // PresentAt
    present::Layout layout;
    present::Presenter presenter;
};

ScriptBackend g_script;

bool Faulty(script::Fault fault) {
    return g_script.state.faults[int(fault)];
}

Uint32 WindowFlags() {
    return g_script.onDisplay ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
}

bool EnsureSdl() {
    if (g_script.sdlReady) return true;
    // The offscreen driver gives a real GL context with no display at all.
    if (g_script.onDisplay)
        setenv("SDL_VIDEODRIVER", "x11", 1);
    else
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_script.sdlReady = true;
    return true;
}

void DestroyWindowAndContexts() {
    if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(nullptr, nullptr);
    for (GLContext* context : g_script.contexts) {
        if (context->sdl) SDL_GL_DeleteContext(context->sdl);
        delete context;
    }
    g_script.contexts.clear();
    if (g_script.window) {
        if (g_script.window->sdl) SDL_DestroyWindow(g_script.window->sdl);
        delete g_script.window;
        g_script.window = nullptr;
    }
}

// The offscreen driver's surface keeps the size it was made with, so a new
// window of the new size, with the same pixel format, takes the old one's
// place and the current context moves over to it. A minimised window's 0
// keeps the surface; a side over the limit gets a surface at the limit, as
// the system gives a window asked larger (CreateSdlWindow).
void ResizeSurface(int width, int height) {
    if (!g_script.window || !g_script.window->sdl || width <= 0 || height <= 0) return;
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    const bool ours = current && SDL_GL_GetCurrentWindow() == g_script.window->sdl;
    if (!CreateSdlWindow(g_script.window, g_script.window->format, WindowFlags())) return;
    if (ours) SDL_GL_MakeCurrent(g_script.window->sdl, current);
}

// The clock goes to `to`: an open stream mixes the samples of the time that
// passed, carried exactly (the stream's frames after T ms are T * rate /
// 1000, rounded down). A clock set back mixes nothing.
void MoveClock(uint32_t to) {
    ScriptState& state = g_script.state;
    const int32_t elapsed = int32_t(to - state.timeMs);
    state.timeMs = to;
    const ScriptAudio& audio = g_script.audio;
    if (!audio.open || elapsed <= 0) return;
    state.audioMs += uint64_t(elapsed);
    const uint64_t target = state.audioMs * uint64_t(audio.rate) / 1000;
    const int frames = int(target - state.audioFrames);
    state.audioFrames = target;
    state.passFrames.push_back(frames);
    if (frames == 0) return;
    const size_t at = state.capture.size();
    state.capture.resize(at + size_t(frames) * size_t(audio.channels));
    audio.fill(audio.user, state.capture.data() + at, frames);
}

} // namespace

// ---- device hooks ----------------------------------------------------------

bool BackendFailsStep(DeviceStep step) {
    using script::Fault;
    switch (step) {
    case DeviceStep::CreateSystem:
        return Faulty(Fault::CreateInputSystem);
    case DeviceStep::CreateKeyboard:
        return Faulty(Fault::CreateKeyboard);
    case DeviceStep::KeyboardDataFormat:
        return Faulty(Fault::KeyboardDataFormat);
    case DeviceStep::KeyboardCooperativeLevel:
        return Faulty(Fault::KeyboardCooperativeLevel);
    case DeviceStep::KeyboardAcquire:
        return Faulty(Fault::KeyboardAcquire);
    case DeviceStep::CreateMouse:
        return Faulty(Fault::CreateMouse);
    case DeviceStep::MouseCooperativeLevel:
        return Faulty(Fault::MouseCooperativeLevel);
    case DeviceStep::MouseDataFormat:
        return Faulty(Fault::MouseDataFormat);
    case DeviceStep::MouseAcquire:
        return Faulty(Fault::MouseAcquire);
    case DeviceStep::KeyboardRead:
        return Faulty(Fault::KeyboardRead);
    case DeviceStep::MouseRead:
        return Faulty(Fault::MouseRead);
    }
    return false;
}

void BackendPumpInput() {
}

// ---- display modes -----------------------------------------------------------

bool GetCurrentDisplayMode(DisplayMode* mode) {
    if (!mode || Faulty(script::Fault::ReadDisplayMode)) return false;
    *mode = g_script.state.current;
    if (rec::g_on) rec::DisplayRead(*mode);
    return true;
}

bool ChangeDisplayMode(int width, int height) {
    for (const DisplayMode& mode : g_script.state.modes) {
        if (mode.width == width && mode.height == height) {
            g_script.state.current = {width, height, g_script.state.current.bitsPerPixel};
            g_script.state.modeChanged = true;
            if (rec::g_on) rec::ModeGranted(width, height);
            return true;
        }
    }
    return false;
}

void RestoreDisplayMode() {
    if (!g_script.state.modes.empty()) g_script.state.current = g_script.state.modes.front();
    g_script.state.modeChanged = false;
}

// ---- the window ----------------------------------------------------------------

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    if (Faulty(script::Fault::CreateWindow) || !title) return nullptr;
    // Any size a recording names plays: the game sees it, the surface is at
    // most the limit a side.
    if (width <= 0 || height <= 0) return nullptr;
    if (!EnsureSdl()) return nullptr;
    DestroyWindowAndContexts();
    Window* window = new Window;
    window->title = title;
    window->width = width;
    window->height = height;
    window->style = style;
    if (!CreateSdlWindow(window, PixelFormat{}, WindowFlags())) {
        delete window;
        return nullptr;
    }
    g_script.window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    return window;
}

void GetClientSize(Window* window, int* width, int* height) {
    if (width) *width = window ? window->width : 0;
    if (height) *height = window ? window->height : 0;
}

// ---- OpenGL --------------------------------------------------------------------

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    if (!window || Faulty(script::Fault::ChoosePixelFormat)) return 0;
    PixelFormat candidates[8];
    if (PixelFormatCandidates(request, candidates, 8) == 0) return 0;
    g_script.lastRequest = request;
    return 1;
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0 || Faulty(script::Fault::SetPixelFormat)) return false;
    if (!ApplyPixelFormat(window, g_script.lastRequest, WindowFlags())) return false;
    window->formatSet = true;
    return true;
}

GLContext* CreateContext(Window* window) {
    if (!window || !window->formatSet || Faulty(script::Fault::CreateContext)) return nullptr;
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl) return nullptr;
    GLContext* context = new GLContext{sdl, window};
    g_script.contexts.push_back(context);
    return context;
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (!window || !context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0;
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    for (size_t i = 0; i < g_script.contexts.size(); ++i) {
        if (g_script.contexts[i] == context) {
            if (SDL_GL_GetCurrentContext() == context->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(context->sdl);
            delete context;
            g_script.contexts.erase(g_script.contexts.begin() + i);
            return;
        }
    }
}

void SwapBuffers(Window* window) {
    if (!window) return;
    ++g_script.state.frames;
    if (g_script.presenting) g_script.presenter.Present(g_script.layout);
    SDL_GL_SwapWindow(window->sdl);
    if (g_script.presenting) g_script.presenter.BeginFrame(g_script.layout);
}

// ---- messages --------------------------------------------------------------------

bool PeekMessage(Message* message) {
    if (g_script.state.queue.Take(message)) return true;
    if (rec::g_on) rec::PassBegins();
    return false;
}

void PostQuitMessage(int code) {
    g_script.state.queue.PostQuit(code);
}

// ---- user interface ----------------------------------------------------------------

void MessageBox(const char* text, const char*) {
    if (rec::g_on) rec::Box(text);
    g_script.state.boxes.push_back(text ? text : "");
}

void ReportFailure(const char* line) {
    g_script.state.failures.push_back(line ? line : "");
}

int ShowCursor(bool show) {
    return g_script.state.cursorCount += show ? 1 : -1;
}

void GetCursorPos(int* x, int* y) {
    if (rec::g_on) rec::Pointer(g_script.state.cursorX, g_script.state.cursorY);
    if (x) *x = g_script.state.cursorX;
    if (y) *y = g_script.state.cursorY;
}

int16_t GetKeyState(int virtualKey) {
    return FeedKeyState(virtualKey);
}

uint32_t TimeGetTime() {
    if (!g_script.state.timeReads.empty()) {
        MoveClock(g_script.state.timeReads.front());
        g_script.state.timeReads.pop_front();
    }
    if (rec::g_on) rec::Time(g_script.state.timeMs);
    return g_script.state.timeMs;
}

// ---- sound -------------------------------------------------------------------

bool OpenAudio(int rate, int channels, AudioFill fill, void* user) {
    if (g_script.audio.open || !fill || rate <= 0 || channels < 1 || channels > 2) return false;
    if (Faulty(script::Fault::OpenAudio)) {
        ReportFailure("no sound device (scripted fault): the game plays silently");
        return false;
    }
    g_script.audio = ScriptAudio{true, rate, channels, fill, user};
    return true;
}

void CloseAudio() {
    g_script.audio = ScriptAudio{};
}

// ---- the script ----------------------------------------------------------------------

namespace script {

void Reset() {
    DestroyWindowAndContexts();
    ResetDevices();
    g_script.state = ScriptState{};
    g_script.presenting = false;
    g_script.presenter.Forget(); // its texture went with the contexts
}

void SetTime(uint32_t ms) {
    MoveClock(ms);
    g_script.state.timeReads.clear();
}
void AdvanceTime(uint32_t ms) {
    MoveClock(g_script.state.timeMs + ms);
    g_script.state.timeReads.clear();
}
void QueueTimes(const std::vector<uint32_t>& reads) {
    g_script.state.timeReads.assign(reads.begin(), reads.end());
}
uint32_t Time() {
    return g_script.state.timeMs;
}

void SetCursor(int x, int y) {
    FeedMotion(x - g_script.state.cursorX, y - g_script.state.cursorY, 0);
    g_script.state.cursorX = x;
    g_script.state.cursorY = y;
}

void SetButton(int button, bool down) {
    FeedButton(button, down);
}

void SetKey(int scanCode, bool down) {
    FeedKey(scanCode, down);
}

void SetFocus(bool foreground) {
    plat::SetForeground(foreground);
}

void PostClose() {
    g_script.state.queue.Post(MessageType::Close);
}

void PostPaint() {
    g_script.state.queue.Post(MessageType::Paint);
}

void PresentAt(const present::Layout* layout) {
    g_script.presenting = layout != nullptr;
    g_script.layout = layout ? *layout : present::Layout{};
    if (!SDL_GL_GetCurrentContext()) return;
    g_script.presenter.UseProcs(SDL_GL_GetProcAddress);
    g_script.presenter.BeginFrame(g_script.layout); // a Direct layout: the window's
}

void Resize(int width, int height) {
    if (g_script.window) {
        g_script.window->width = width;
        g_script.window->height = height;
        ResizeSurface(width, height);
    }
    g_script.state.queue.Post(MessageType::Size, width, height);
}

void SetDisplayModes(const std::vector<DisplayMode>& modes) {
    g_script.state.modes = modes;
    if (!modes.empty()) g_script.state.current = modes.front();
}

void SetFault(Fault fault, bool on) {
    if (int(fault) >= 0 && fault < Fault::Count) g_script.state.faults[int(fault)] = on;
}

const char* FaultName(Fault fault) {
    static const char* const names[] = {
        "ReadDisplayMode", "CreateWindow",       "ChoosePixelFormat",
        "SetPixelFormat",  "CreateContext",      "CreateInputSystem",
        "CreateKeyboard",  "KeyboardDataFormat", "KeyboardCooperativeLevel",
        "KeyboardAcquire", "CreateMouse",        "MouseCooperativeLevel",
        "MouseDataFormat", "MouseAcquire",       "KeyboardRead",
        "MouseRead",       "OpenAudio"};
    static_assert(sizeof names / sizeof names[0] == int(Fault::Count));
    return int(fault) >= 0 && fault < Fault::Count ? names[int(fault)] : "?";
}

const std::vector<int16_t>& AudioCapture() {
    return g_script.state.capture;
}
const std::vector<int>& AudioPassFrames() {
    return g_script.state.passFrames;
}
bool AudioOpen() {
    return g_script.audio.open;
}

const std::vector<std::string>& MessageBoxes() {
    return g_script.state.boxes;
}
const std::vector<std::string>& FailureReports() {
    return g_script.state.failures;
}
int CursorCount() {
    return g_script.state.cursorCount;
}
int FramesPresented() {
    return g_script.state.frames;
}
bool DisplayModeChanged() {
    return g_script.state.modeChanged;
}
DisplayMode CurrentDisplayMode() {
    return g_script.state.current;
}
bool WindowExists() {
    return g_script.window != nullptr;
}
WindowStyle CurrentWindowStyle() {
    return g_script.window ? g_script.window->style : WindowStyle::Framed;
}
std::string WindowTitle() {
    return g_script.window ? g_script.window->title : std::string();
}
int PendingMessages() {
    return int(g_script.state.queue.Size());
}
int DeviceCalls() {
    return DeviceCallCount();
}

void UseDisplay(bool shown) {
    g_script.onDisplay = shown;
}

void* GlProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

bool OpenTestContext(int width, int height) {
    Window* window = CreateAppWindow("test", width, height, WindowStyle::Framed);
    if (!window) return false;
    PixelFormatRequest request;
    const int index = ChoosePixelFormat(window, request);
    if (!index || !SetPixelFormat(window, index)) return false;
    GLContext* context = CreateContext(window);
    return context && MakeCurrent(window, context);
}

} // namespace script
} // namespace plat
