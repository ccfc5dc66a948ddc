// Scripted backend: the platform of tests and of the replay runner.
//
// Supports: everything in platform.h, driven by platform/script/script.h - a manual
// millisecond clock, the pointer, buttons, keys and foreground set by the
// script, window messages queued by the script, a configurable list of display
// modes, a fault at every step that can fail, and a real Mesa OpenGL context
// on SDL's offscreen video driver (no display needed). It feeds the recorder
// (platform/common/recorder.h) as the SDL backend does, so recordings can be tested
// headless.
// Doesn't support: anything on a real screen; message boxes are recorded, not
// shown; the window's size changes only through script::Resize.
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"
#include "platform/script/script.h"
#include "platform/sdl/sdl_shared.h"

#include <cstdlib>
#include <deque>

namespace plat {
namespace {

struct ScriptState {
    uint32_t timeMs = 0;
    std::deque<uint32_t> timeReads; // answers of the next TimeGetTime calls
    int cursorX = 0, cursorY = 0;
    bool faults[int(script::Fault::Count)] = {};
    std::vector<DisplayMode> modes{{1024, 768, 24}};
    DisplayMode current{1024, 768, 24};
    bool modeChanged = false;
    std::deque<Message> queue;
    std::vector<std::string> boxes;
    std::vector<std::string> failures;
    int cursorCount = 0;
    int frames = 0;
};

ScriptState g_state;
Window* g_window = nullptr;
// The live contexts. Held from a pointer that is never freed, so that contexts
// still alive at exit stay reachable (the process ends with them, as it does
// with the window).
std::vector<GLContext*>& g_contexts = *new std::vector<GLContext*>;
bool g_sdlReady = false;

bool Faulty(script::Fault fault) {
    return g_state.faults[int(fault)];
}

// Windows shown on the display instead of the offscreen driver's (UseDisplay).
bool g_onDisplay = false;

Uint32 WindowFlags() {
    return g_onDisplay ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
}

bool EnsureSdl() {
    if (g_sdlReady) return true;
    // The offscreen driver gives a real GL context with no display at all.
    if (g_onDisplay)
        setenv("SDL_VIDEODRIVER", "x11", 1);
    else
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    g_sdlReady = true;
    return true;
}

void DestroyWindowAndContexts() {
    if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(nullptr, nullptr);
    for (GLContext* context : g_contexts) {
        if (context->sdl) SDL_GL_DeleteContext(context->sdl);
        delete context;
    }
    g_contexts.clear();
    if (g_window) {
        if (g_window->sdl) SDL_DestroyWindow(g_window->sdl);
        delete g_window;
        g_window = nullptr;
    }
}

// The offscreen driver's surface keeps the size it was made with, so a new
// window of the new size, with the same pixel format, takes the old one's
// place and the current context moves over to it. A size a window can't have
// (a minimised window's 0, or more than the layer makes) keeps the surface.
void ResizeSurface(int width, int height) {
    if (!g_window || !g_window->sdl || width <= 0 || height <= 0 || width > kMaxWindowSide ||
        height > kMaxWindowSide)
        return;
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    const bool ours = current && SDL_GL_GetCurrentWindow() == g_window->sdl;
    if (!CreateSdlWindow(g_window, g_window->format, WindowFlags())) return;
    if (ours) SDL_GL_MakeCurrent(g_window->sdl, current);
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
    *mode = g_state.current;
    if (rec::g_on) rec::DisplayRead(*mode);
    return true;
}

bool ChangeDisplayMode(int width, int height) {
    for (const DisplayMode& mode : g_state.modes) {
        if (mode.width == width && mode.height == height) {
            g_state.current = {width, height, g_state.current.bitsPerPixel};
            g_state.modeChanged = true;
            if (rec::g_on) rec::ModeGranted(width, height);
            return true;
        }
    }
    return false;
}

void RestoreDisplayMode() {
    if (!g_state.modes.empty()) g_state.current = g_state.modes.front();
    g_state.modeChanged = false;
}

// ---- the window ----------------------------------------------------------------

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    if (Faulty(script::Fault::CreateWindow) || !title) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide)
        return nullptr;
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
    g_window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    return window;
}

void GetClientSize(Window* window, int* width, int* height) {
    if (width) *width = window ? window->width : 0;
    if (height) *height = window ? window->height : 0;
}

// ---- OpenGL --------------------------------------------------------------------

namespace {
PixelFormatRequest g_lastRequest;
}

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    if (!window || Faulty(script::Fault::ChoosePixelFormat)) return 0;
    PixelFormat candidates[8];
    if (PixelFormatCandidates(request, candidates, 8) == 0) return 0;
    g_lastRequest = request;
    return 1;
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0 || Faulty(script::Fault::SetPixelFormat)) return false;
    if (!ApplyPixelFormat(window, g_lastRequest, WindowFlags())) return false;
    window->formatSet = true;
    return true;
}

GLContext* CreateContext(Window* window) {
    if (!window || !window->formatSet || Faulty(script::Fault::CreateContext)) return nullptr;
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl) return nullptr;
    GLContext* context = new GLContext{sdl, window};
    g_contexts.push_back(context);
    return context;
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (!window || !context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0;
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    for (size_t i = 0; i < g_contexts.size(); ++i) {
        if (g_contexts[i] == context) {
            if (SDL_GL_GetCurrentContext() == context->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(context->sdl);
            delete context;
            g_contexts.erase(g_contexts.begin() + i);
            return;
        }
    }
}

void SwapBuffers(Window* window) {
    if (!window) return;
    ++g_state.frames;
    SDL_GL_SwapWindow(window->sdl);
}

// ---- messages --------------------------------------------------------------------

bool PeekMessage(Message* message) {
    if (g_state.queue.empty()) {
        if (rec::g_on) rec::PassBegins();
        return false;
    }
    if (rec::g_on) rec::Taken(g_state.queue.front());
    if (message) *message = g_state.queue.front();
    g_state.queue.pop_front();
    return true;
}

void PostQuitMessage(int code) {
    Message message;
    message.type = MessageType::Quit;
    message.code = code;
    g_state.queue.push_back(message);
}

// ---- user interface ----------------------------------------------------------------

void MessageBox(const char* text, const char*) {
    if (rec::g_on) rec::Box(text);
    g_state.boxes.push_back(text ? text : "");
}

void ReportFailure(const char* line) {
    g_state.failures.push_back(line ? line : "");
}

int ShowCursor(bool show) {
    return g_state.cursorCount += show ? 1 : -1;
}

void GetCursorPos(int* x, int* y) {
    if (rec::g_on) rec::Pointer(g_state.cursorX, g_state.cursorY);
    if (x) *x = g_state.cursorX;
    if (y) *y = g_state.cursorY;
}

int16_t GetKeyState(int virtualKey) {
    return FeedKeyState(virtualKey);
}

uint32_t TimeGetTime() {
    if (!g_state.timeReads.empty()) {
        g_state.timeMs = g_state.timeReads.front();
        g_state.timeReads.pop_front();
    }
    if (rec::g_on) rec::Time(g_state.timeMs);
    return g_state.timeMs;
}

// ---- the script ----------------------------------------------------------------------

namespace script {

void Reset() {
    DestroyWindowAndContexts();
    ResetDevices();
    g_state = ScriptState{};
}

void SetTime(uint32_t ms) {
    g_state.timeMs = ms;
    g_state.timeReads.clear();
}
void AdvanceTime(uint32_t ms) {
    g_state.timeMs += ms;
    g_state.timeReads.clear();
}
void QueueTimes(const std::vector<uint32_t>& reads) {
    g_state.timeReads.assign(reads.begin(), reads.end());
}
uint32_t Time() {
    return g_state.timeMs;
}

void SetCursor(int x, int y) {
    Feed().motionX += x - g_state.cursorX;
    Feed().motionY += y - g_state.cursorY;
    g_state.cursorX = x;
    g_state.cursorY = y;
}

void SetButton(int button, bool down) {
    Feed().buttonQueue.Change(button, down);
}

void SetKey(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < kKeyboardStateSize) Feed().keys[scanCode] = down ? 0x80 : 0;
}

void SetFocus(bool foreground) {
    plat::SetForeground(foreground);
}

void PostClose() {
    Message message;
    message.type = MessageType::Close;
    g_state.queue.push_back(message);
}

void PostPaint() {
    Message message;
    message.type = MessageType::Paint;
    g_state.queue.push_back(message);
}

void Resize(int width, int height) {
    if (g_window) {
        g_window->width = width;
        g_window->height = height;
        ResizeSurface(width, height);
    }
    Message message;
    message.type = MessageType::Size;
    message.width = width;
    message.height = height;
    g_state.queue.push_back(message);
}

void SetDisplayModes(const std::vector<DisplayMode>& modes) {
    g_state.modes = modes;
    if (!modes.empty()) g_state.current = modes.front();
}

void SetFault(Fault fault, bool on) {
    if (int(fault) >= 0 && fault < Fault::Count) g_state.faults[int(fault)] = on;
}

const char* FaultName(Fault fault) {
    static const char* const names[] = {
        "ReadDisplayMode", "CreateWindow",       "ChoosePixelFormat",
        "SetPixelFormat",  "CreateContext",      "CreateInputSystem",
        "CreateKeyboard",  "KeyboardDataFormat", "KeyboardCooperativeLevel",
        "KeyboardAcquire", "CreateMouse",        "MouseCooperativeLevel",
        "MouseDataFormat", "MouseAcquire",       "KeyboardRead",
        "MouseRead"};
    static_assert(sizeof names / sizeof names[0] == int(Fault::Count));
    return int(fault) >= 0 && fault < Fault::Count ? names[int(fault)] : "?";
}

const std::vector<std::string>& MessageBoxes() {
    return g_state.boxes;
}
const std::vector<std::string>& FailureReports() {
    return g_state.failures;
}
int CursorCount() {
    return g_state.cursorCount;
}
int FramesPresented() {
    return g_state.frames;
}
bool DisplayModeChanged() {
    return g_state.modeChanged;
}
DisplayMode CurrentDisplayMode() {
    return g_state.current;
}
bool WindowExists() {
    return g_window != nullptr;
}
WindowStyle CurrentWindowStyle() {
    return g_window ? g_window->style : WindowStyle::Framed;
}
std::string WindowTitle() {
    return g_window ? g_window->title : std::string();
}
int PendingMessages() {
    return int(g_state.queue.size());
}
int DeviceCalls() {
    return DeviceCallCount();
}

void UseDisplay(bool shown) {
    g_onDisplay = shown;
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
