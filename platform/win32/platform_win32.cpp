// Win32 backend: the game on Windows, over the system's own calls.
//
// Supports: one window of the class "Tarvel v0.1" made with CreateWindowExA
// (framed and resizable, or a WS_POPUP after ChangeDisplaySettingsA has given
// the display the game's size at the desktop's depth), its own device context
// with a GDI pixel format (ChoosePixelFormat / SetPixelFormat) and a WGL
// rendering context, the thread's message queue read with PeekMessageA (the
// window procedure turns WM_SIZE, WM_PAINT and WM_CLOSE into the layer's size,
// paint and close messages; WM_QUIT ends the loop with its code), MessageBoxA,
// the system cursor's own display counter (ShowCursor), GetCursorPos and
// GetKeyState, timeGetTime counted from the program's start, and the
// DirectInput 8 system keyboard and mouse with the standard data formats and
// the cooperative levels the game asks for (foreground, non-exclusive; the
// mouse's buttons and the keyboard's keys from buffered data, one transition a
// button or key a read over the live state, so a click or a key press between
// two reads is seen), and a
// line "tarvel: ..." on stderr for each message box and each failure the game
// can't show (a window or an OpenGL context that can't be made). Any window
// size is handed to the system (AdjustWindowRect, CreateWindowExA), which
// makes what it can; only a window it refuses ends the game.
// Recording (tarvel.exe --record FILE) goes through the recorder's hooks as
// on the SDL backend (platform/common/recorder.h). Two things are read differently
// here, and the recording carries them as the game saw them:
//   - timeGetTime counts in the system's timer steps (1 ms under Wine, 5 ms
//     or more on Windows unless some program asks for finer), so passes in a
//     row can read the same value: a written pass carries the values as read
//     (`pass T`, each read when they differ), so it replays at its own step;
//     only inside an idle run are the times spread evenly, as on Linux;
//   - the devices answer live, and GetKeyState follows the thread's key
//     messages, not the keyboard device. While recording, each pass reads
//     both devices once as it begins (the state the recorder writes), every
//     read of the pass answers that snapshot, and GetKeyState answers the
//     camera's keys from the same keyboard snapshot through the keyboard's
//     layout (MapVirtualKeyW), as ::GetKeyState does: W is the layout's W
//     wherever it sits. The recording holds each of those keys at the
//     position the replay reads it from, so it replays what the game got;
//     its `key` lines are the transitions each keyboard read handed out (at
//     most one a key a read), so the replay's key queue hands out the same.
//     Foreground changes come from WM_ACTIVATEAPP.
// Doesn't support: more than the primary display; a swap interval (none is
// set, so the loop runs unthrottled); console signals (a GUI program has no
// console: the close box and the system's close command are the only close
// requests); DPI scaling (the system scales the window as for any program that
// doesn't declare itself DPI-aware); frames while the user drags or sizes the
// window's frame or opens its system menu (the system's own modal loop runs
// then, and the game's loop waits for it to end). Which pixel formats exist,
// and which one is closest to a request, is the system's answer:
// ChoosePixelFormat picks the closest format and gives 0 only when it has none
// at all.
//
// Win32 spells several of the layer's names as macros (the A/W pairs of
// PeekMessage and MessageBox, the VK_ key codes), so its headers come first and
// those macros are dropped before the layer's header is read.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>

#include <dinput.h>
#include <mmsystem.h>

namespace win {
constexpr int kVkLeft = VK_LEFT, kVkUp = VK_UP, kVkRight = VK_RIGHT, kVkDown = VK_DOWN;
} // namespace win

#undef PeekMessage
#undef MessageBox
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN

#include "platform/common/backend.h"
#include "platform/common/button_queue.h"
#include "platform/common/input_devices.h"
#include "platform/common/present.h"
#include "platform/platform.h"
#include "platform/common/recorder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace plat {

// The layer's codes are the system's own.
static_assert(VK_LEFT == win::kVkLeft && VK_UP == win::kVkUp && VK_RIGHT == win::kVkRight &&
              VK_DOWN == win::kVkDown && VK_A == 'A' && VK_D == 'D' && VK_S == 'S' && VK_W == 'W');
static_assert(KEY_ESCAPE == DIK_ESCAPE && KEY_W == DIK_W && KEY_A == DIK_A && KEY_S == DIK_S &&
              KEY_D == DIK_D && KEY_SPACE == DIK_SPACE && KEY_UP == DIK_UP &&
              KEY_LEFT == DIK_LEFT && KEY_RIGHT == DIK_RIGHT && KEY_DOWN == DIK_DOWN);
static_assert(CoopExclusive == DISCL_EXCLUSIVE && CoopNonExclusive == DISCL_NONEXCLUSIVE &&
              CoopForeground == DISCL_FOREGROUND && CoopBackground == DISCL_BACKGROUND);
static_assert(sizeof(MouseState) == sizeof(DIMOUSESTATE) &&
              offsetof(MouseState, rgbButtons) == offsetof(DIMOUSESTATE, rgbButtons));

struct Window {
    HWND hwnd = nullptr;
    HDC dc = nullptr;
    PIXELFORMATDESCRIPTOR request{}; // the descriptor of the latest ChoosePixelFormat
    bool formatSet = false;
};

struct GLContext {
    HGLRC rc = nullptr;
};

struct InputSystem {
    IDirectInput8A* directInput = nullptr;
};

struct InputDevice {
    IDirectInputDevice8A* device = nullptr;
    bool mouse = false;
    // The mouse's buttons, or the keyboard's keys by DIK code (the PC set-1
    // code the keyboard's state is indexed by): DirectInput's buffered data,
    // every transition in order, handed out one a read; `fresh` after an
    // Acquire, when they start from the immediate state.
    ButtonQueue buttons;
    KeyQueue keys;
    bool buffered = false;
    bool fresh = true;
};

namespace {

// Transitions DirectInput keeps between two reads of the mouse, and of the
// keyboard.
constexpr DWORD kMouseBufferSize = 64;
constexpr DWORD kKeyboardBufferSize = 128;

// What every read of a recorded pass answers: the devices' results and
// snapshots.
struct Snapshot {
    bool taken = false; // a pass is under way and its reads answer from here
    int keyboardResult = InputFailed;
    int mouseResult = InputFailed;
    MouseState mouse;
    uint8_t keys[kKeyboardStateSize] = {}; // the keyboard's, as DirectInput gave them
};

// The backend's state: one instance, g_win.
struct Win32Backend {
    // The counter starts at the program's start, so the game's 32-bit float
    // seconds keep their resolution; it still wraps at 2^32 like the
    // system's, from kClockStartMs.
    DWORD startMs = timeGetTime();
    Window* window = nullptr;
    MessageQueue queue; // what the window procedure turned into the layer's messages
    bool modeChanged = false;
    // The game's devices, the last of each kind made.
    InputDevice* keyboard = nullptr;
    InputDevice* mouse = nullptr;
    // The feed holds the keys and buttons of the pass under way, which the
    // recorder writes (platform/common/input_devices.h); the snapshot is what
    // every read of the pass answers.
    InputFeed feed;
    Snapshot snapshot;
    // The presentation (platform/common/present.h): the game's own size, the
    // scale it is shown at, whether the picture fits the window, whether
    // fullscreen keeps the desktop's mode, and the picture's place now.
    int gameWidth = 0, gameHeight = 0;
    int scale = 1;
    bool fit = false;
    bool fullscreenAsIs = false;
    present::Layout layout;
    present::Presenter presenter;
};

Win32Backend g_win;

// The picture's place in a client area of width x height.
void PlacePicture(int width, int height) {
    g_win.layout =
        present::Place(g_win.fit, g_win.scale, g_win.gameWidth, g_win.gameHeight, width, height);
    if (wglGetCurrentContext()) g_win.presenter.BeginFrame(g_win.layout);
}

// The framebuffer-object calls past OpenGL 1.1, for the presentation step.
void* WglProc(const char* name) {
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}

// The desktop's scale: the system's DPI over 96, rounded down (the program
// is DPI-aware: its manifest, and SetProcessDPIAware for older systems).
int DesktopScale() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return std::max(dpi / 96, 1);
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // The game is told the size it draws in: its own in a fitted
        // picture, the client area's over the scale otherwise.
        PlacePicture(LOWORD(lParam), HIWORD(lParam));
        g_win.queue.Post(MessageType::Size, g_win.layout.sourceWidth, g_win.layout.sourceHeight);
        return 0;
    case 0x02E0: { // WM_DPICHANGED: moved to a monitor of another scale
        if (!g_win.fit && present::Requested().mode == ScaleMode::Desktop)
            g_win.scale = std::clamp(int(HIWORD(wParam)) / 96, 1, present::kMaxScale);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT: {
        // Drawing belongs to the frame loop: validate the region, draw nothing.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        g_win.queue.Post(MessageType::Paint);
        return 0;
    }
    case WM_CLOSE:
        // The game answers with a quit request; the window is not destroyed.
        g_win.queue.Post(MessageType::Close);
        return 0;
    case WM_ACTIVATEAPP:
        // The foreground devices are lost with the foreground; a recording
        // says when, so that the replay's devices are lost there too.
        if (rec::g_on) rec::Focus(wParam != FALSE);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

int InputCode(HRESULT result) {
    if (SUCCEEDED(result)) return InputOk;
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) return InputLost;
    if (result == DIERR_OTHERAPPHASPRIO) return InputNotForeground;
    return InputFailed;
}

// ---- the pass's snapshot, while recording ------------------------------------------

int ScanCodeOfVirtualKey(int virtualKey);
int LayoutScanCode(int virtualKey);
// The keys the camera reads by their key state.
constexpr int kCameraKeys[8] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_W, VK_A, VK_S, VK_D};

// Reads through the layer's own GetDeviceState while no snapshot is taken.
void TakeSnapshot() {
    g_win.snapshot.taken = false;
    uint8_t keys[kKeyboardStateSize];
    g_win.snapshot.keyboardResult =
        g_win.keyboard ? GetDeviceState(g_win.keyboard, sizeof keys, keys) : InputFailed;
    // The game's reads get the keys as the keyboard's read handed them out
    // (the feed has them as the recording holds them: RecordKeys).
    if (g_win.snapshot.keyboardResult >= 0) std::memcpy(g_win.snapshot.keys, keys, sizeof keys);
    MouseState mouse;
    g_win.snapshot.mouseResult =
        g_win.mouse ? GetDeviceState(g_win.mouse, int(sizeof mouse), &mouse) : InputFailed;
    if (g_win.snapshot.mouseResult >= 0) {
        g_win.snapshot.mouse = mouse;
        std::memcpy(g_win.feed.buttons, mouse.rgbButtons, sizeof mouse.rgbButtons);
    }
    g_win.snapshot.taken = true;
}

// The keys a keyboard read handed out, into the feed (what the recording
// holds): the camera's keys at the positions the replay reads them from, each
// as GetKeyState answers it while recording. Each key that changed since the
// read before goes to the recorder as a transition, so the replay's key queue
// hands out what this read did.
void RecordKeys(const uint8_t keys[kKeyboardStateSize]) {
    uint8_t held[kKeyboardStateSize];
    for (int code = 0; code < kKeyboardStateSize; ++code) held[code] = keys[code] & 0x80;
    for (int virtualKey : kCameraKeys) {
        const int code = LayoutScanCode(virtualKey);
        held[ScanCodeOfVirtualKey(virtualKey)] = code >= 0 && (keys[code] & 0x80) ? 0x80 : 0;
    }
    for (int code = 0; code < kKeyboardStateSize; ++code) {
        if (held[code] == (g_win.feed.keys[code] & 0x80)) continue;
        g_win.feed.keys[code] = held[code];
        rec::Key(code, held[code] != 0);
    }
}

// A read of the game's during a recorded pass: the pass's snapshot.
int SnapshotRead(InputDevice* device, int size, void* data) {
    if (!device || !data || (device != g_win.keyboard && device != g_win.mouse)) return InputFailed;
    const bool keyboard = device == g_win.keyboard;
    int result = keyboard ? g_win.snapshot.keyboardResult : g_win.snapshot.mouseResult;
    if (size != (keyboard ? kKeyboardStateSize : int(sizeof(MouseState))))
        result = InputFailed;
    else if (result >= 0)
        std::memcpy(
            data, keyboard ? static_cast<const void*>(g_win.snapshot.keys) : &g_win.snapshot.mouse,
            size_t(size));
    rec::DeviceRead(keyboard, result);
    return result;
}

// The virtual keys the game reads, at their keys' positions on a US keyboard:
// where the replay's key state reads them.
int ScanCodeOfVirtualKey(int virtualKey) {
    switch (virtualKey) {
    case VK_UP:
        return KEY_UP;
    case VK_DOWN:
        return KEY_DOWN;
    case VK_LEFT:
        return KEY_LEFT;
    case VK_RIGHT:
        return KEY_RIGHT;
    case VK_W:
        return KEY_W;
    case VK_A:
        return KEY_A;
    case VK_S:
        return KEY_S;
    case VK_D:
        return KEY_D;
    default:
        return -1;
    }
}

// The key the keyboard's layout gives a virtual key, as a DirectInput scan
// code: the letters where the layout puts them (W is at US Z on AZERTY), so a
// recorded pass answers GetKeyState as the system does when nothing records.
// The arrows sit at one place on every layout.
int LayoutScanCode(int virtualKey) {
    if (virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT ||
        virtualKey == VK_RIGHT)
        return ScanCodeOfVirtualKey(virtualKey);
    const UINT code = MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC);
    return code > 0 && code < 0x80 ? int(code) : ScanCodeOfVirtualKey(virtualKey);
}

} // namespace

InputFeed& Feed() {
    return g_win.feed;
}

// ---- display modes ---------------------------------------------------------------

bool GetCurrentDisplayMode(DisplayMode* mode) {
    if (!mode) return false;
    DEVMODEA current{};
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return false;
    mode->width = int(current.dmPelsWidth);
    mode->height = int(current.dmPelsHeight);
    mode->bitsPerPixel = int(current.dmBitsPerPel);
    if (rec::g_on) rec::DisplayRead(*mode);
    return true;
}

bool ChangeDisplayMode(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (present::ScaleGiven()) {
        // With a scale chosen, fullscreen keeps the desktop's mode and shows
        // the picture fitted in it: the game's switch succeeds as it sees it.
        g_win.fullscreenAsIs = true;
        if (rec::g_on) rec::ModeGranted(width, height);
        return true;
    }
    DEVMODEA request{};
    request.dmSize = sizeof request;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &request)) return false;
    request.dmPelsWidth = DWORD(width);
    request.dmPelsHeight = DWORD(height);
    // The depth stays the desktop's; no refresh rate is asked for.
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        ReportFailuref("the display has no %d x %d mode; --scale fit plays fullscreen in the "
                       "desktop's own mode",
                       width, height);
        return false;
    }
    g_win.modeChanged = true;
    if (rec::g_on) rec::ModeGranted(width, height);
    return true;
}

void RestoreDisplayMode() {
    // Back to the mode stored for the desktop; nothing to do when unchanged.
    if (g_win.modeChanged) ChangeDisplaySettingsA(nullptr, 0);
    g_win.modeChanged = false;
}

// ---- the window --------------------------------------------------------------------

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    // Any size goes to the system, which clamps what it can't make (a side of
    // 0 stays 0: the game's projection keeps a zero height harmless).
    if (!title || g_win.window) return nullptr;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // The system's DPI as it is (systems older than the manifest's
    // per-monitor awareness).
    SetProcessDPIAware();
    g_win.gameWidth = width;
    g_win.gameHeight = height;
    g_win.scale = 1;
    g_win.fit = false;
    int realWidth = width, realHeight = height;
    if (style == WindowStyle::Popup && g_win.fullscreenAsIs) {
        // Borderless over the whole desktop, the picture fitted in it.
        realWidth = GetSystemMetrics(SM_CXSCREEN);
        realHeight = GetSystemMetrics(SM_CYSCREEN);
        g_win.fit = true;
    } else if (style == WindowStyle::Framed && width > 0 && height > 0) {
        const Presentation& request = present::Requested();
        const int desktop = request.mode == ScaleMode::Fixed ? 1 : DesktopScale();
        RECT area{};
        if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) area = RECT{};
        bool lowered = false;
        g_win.scale =
            present::ChooseScale(request, desktop, width, height, int(area.right - area.left),
                                 int(area.bottom - area.top), &lowered);
        if (lowered) {
            const int wanted = request.mode == ScaleMode::Fixed ? request.factor : desktop;
            ReportFailuref("a %d x %d window (scale %d) is larger than the screen's %d x %d; "
                           "scale %d",
                           wanted * width, wanted * height, wanted, int(area.right - area.left),
                           int(area.bottom - area.top), g_win.scale);
        }
        g_win.fit = request.mode == ScaleMode::Fit;
        realWidth = g_win.scale * width;
        realHeight = g_win.scale * height;
    }
    PlacePicture(realWidth, realHeight);

    // The class is named like the window. CS_OWNDC: the OpenGL surface keeps
    // one device context for the whole run, which a common one isn't bound to.
    // A failed registration (the class exists already) shows itself below.
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = title;
    RegisterClassA(&windowClass);

    const DWORD windowStyle = (style == WindowStyle::Popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) |
                              WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The frame goes around the client area, which is exactly width x height.
    RECT rect = {0, 0, realWidth, realHeight};
    AdjustWindowRect(&rect, windowStyle, FALSE);
    HWND hwnd = CreateWindowExA(0, title, title, windowStyle, 0, 0, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        ReportFailuref("can't make a window of %d x %d: error %lu", width, height, GetLastError());
        return nullptr;
    }
    Window* window = new Window;
    window->hwnd = hwnd;
    window->dc = GetDC(hwnd);
    g_win.window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    if (rec::g_on && (g_win.scale != 1 || g_win.fit))
        rec::ShownAt(g_win.scale, g_win.fit, realWidth, realHeight);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    // The devices are foreground devices: the window has to be in front.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return window;
}

// The size the game draws in (the presentation's source), not the real one.
void GetClientSize(Window* window, int* width, int* height) {
    RECT rect{};
    if (window && window->hwnd) GetClientRect(window->hwnd, &rect);
    PlacePicture(int(rect.right - rect.left), int(rect.bottom - rect.top));
    if (width) *width = g_win.layout.sourceWidth;
    if (height) *height = g_win.layout.sourceHeight;
}

// ---- OpenGL ----------------------------------------------------------------------------

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    if (!window || !window->dc) return 0;
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (request.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = BYTE(request.colorBits & 0xFF);
    descriptor.cDepthBits = BYTE(request.depthBits & 0xFF);
    descriptor.iLayerType = PFD_MAIN_PLANE;
    window->request = descriptor;
    return ::ChoosePixelFormat(window->dc, &descriptor);
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || !window->dc || formatIndex <= 0) return false;
    if (!::SetPixelFormat(window->dc, formatIndex, &window->request)) return false;
    window->formatSet = true;
    return true;
}

GLContext* CreateContext(Window* window) {
    if (!window || !window->formatSet) return nullptr;
    HGLRC rc = wglCreateContext(window->dc);
    if (!rc) {
        ReportFailuref("can't make an OpenGL context: error %lu", GetLastError());
        return nullptr;
    }
    return new GLContext{rc};
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (!window || !context) return wglMakeCurrent(nullptr, nullptr) != FALSE;
    if (!wglMakeCurrent(window->dc, context->rc)) return false;
    g_win.presenter.UseProcs(WglProc);
    g_win.presenter.BeginFrame(g_win.layout);
    return true;
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    if (wglGetCurrentContext() == context->rc) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->rc);
    g_win.presenter.Forget(); // its texture went with the context
    delete context;
}

void SwapBuffers(Window* window) {
    if (!window || !window->dc) return;
    const bool current = wglGetCurrentContext() != nullptr;
    if (current) g_win.presenter.Present(g_win.layout);
    ::SwapBuffers(window->dc);
    if (current) g_win.presenter.BeginFrame(g_win.layout);
}

// ---- messages ----------------------------------------------------------------------------

bool PeekMessage(Message* message) {
    g_win.snapshot.taken = false;
    // Dispatch the system's messages until the window procedure has turned
    // one into a message of the layer, or the queue is empty.
    MSG msg;
    while (g_win.queue.Empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_win.queue.PostQuit(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (g_win.queue.Take(message)) return true;
    if (rec::g_on) {
        // The loop's idle turn comes next: what it will read is read now.
        TakeSnapshot();
        rec::PassBegins();
    }
    return false;
}

void PostQuitMessage(int code) {
    // WM_QUIT comes out of the system's queue after every message posted
    // before it, and after what the window procedure has already turned in.
    ::PostQuitMessage(code);
}

// ---- user interface ------------------------------------------------------------------------

void MessageBox(const char* text, const char* caption) {
    if (!text) text = "";
    if (!caption) caption = "";
    // The text goes to the error stream as well: a program started from a
    // console (or under Wine) shows it there even when no one sees the box.
    AnnounceBox(text, caption);
    MessageBoxA(nullptr, text, caption, MB_OK);
}

void ReportFailure(const char* line) {
    // A GUI program has an error stream only when its starter gave it one;
    // without one the line goes nowhere, as nothing else can show it.
    WriteFailureLine(line);
}

int ShowCursor(bool show) {
    return ::ShowCursor(show ? TRUE : FALSE);
}

// Counted from the window's outer top-left corner, frame included, so the game
// sees the same numbers wherever the window is put; for a window at desktop
// (0, 0) (and fullscreen) that is the desktop position itself.
void GetCursorPos(int* x, int* y) {
    POINT point{};
    if (!::GetCursorPos(&point)) point = POINT{};
    RECT frame{};
    if (g_win.window && g_win.window->hwnd && GetWindowRect(g_win.window->hwnd, &frame)) {
        // The client area's position mapped back into the game's pixels,
        // then counted from the outer corner as at scale 1.
        POINT client{0, 0};
        ClientToScreen(g_win.window->hwnd, &client);
        int gx = 0, gy = 0;
        present::ToGame(g_win.layout, int(point.x - client.x), int(point.y - client.y), &gx, &gy);
        point.x = gx + (client.x - frame.left);
        point.y = gy + (client.y - frame.top);
    }
    if (x) *x = int(point.x);
    if (y) *y = int(point.y);
    if (rec::g_on) rec::Pointer(int(point.x), int(point.y));
}

int16_t GetKeyState(int virtualKey) {
    if (rec::g_on && g_win.snapshot.taken) {
        // The key the layout gives this letter, as ::GetKeyState goes by.
        const int code = LayoutScanCode(virtualKey);
        return code >= 0 && (g_win.snapshot.keys[code] & 0x80) ? int16_t(0xFF80) : int16_t(0);
    }
    return int16_t(::GetKeyState(virtualKey));
}

uint32_t TimeGetTime() {
    return ClockAnswer(uint32_t(timeGetTime() - g_win.startMs)); // modulo 2^32
}

// ---- input devices ---------------------------------------------------------------------

int CreateInputSystem(InputSystem** system) {
    if (!system) return InputFailed;
    *system = nullptr;
    IDirectInput8A* directInput = nullptr;
    const HRESULT result =
        DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                           reinterpret_cast<void**>(&directInput), nullptr);
    if (FAILED(result)) return InputCode(result);
    *system = new InputSystem{directInput};
    return InputOk;
}

int CreateDevice(InputSystem* system, DeviceKind kind, InputDevice** device) {
    if (!system || !system->directInput || !device) return InputFailed;
    *device = nullptr;
    IDirectInputDevice8A* created = nullptr;
    const HRESULT result = system->directInput->CreateDevice(
        kind == DeviceKind::Keyboard ? GUID_SysKeyboard : GUID_SysMouse, &created, nullptr);
    if (FAILED(result)) return InputCode(result);
    *device = new InputDevice;
    (*device)->device = created;
    (*device)->mouse = kind == DeviceKind::Mouse;
    ((*device)->mouse ? g_win.mouse : g_win.keyboard) = *device;
    return InputOk;
}

int SetDataFormat(InputDevice* device, DataFormat format) {
    if (!device || !device->device) return InputFailed;
    const int result = InputCode(device->device->SetDataFormat(
        format == DataFormat::Keyboard ? &c_dfDIKeyboard : &c_dfDIMouse));
    if (result >= 0) {
        // A buffer for the button or key transitions (set before the device
        // is acquired). Without one they read as plain snapshots.
        DIPROPDWORD size{};
        size.diph.dwSize = sizeof size;
        size.diph.dwHeaderSize = sizeof size.diph;
        size.diph.dwHow = DIPH_DEVICE;
        size.dwData = device->mouse ? kMouseBufferSize : kKeyboardBufferSize;
        device->buffered = SUCCEEDED(device->device->SetProperty(DIPROP_BUFFERSIZE, &size.diph));
    }
    return result;
}

int SetCooperativeLevel(InputDevice* device, Window* window, int flags) {
    if (!device || !device->device || !window || !window->hwnd) return InputFailed;
    return InputCode(device->device->SetCooperativeLevel(window->hwnd, DWORD(flags)));
}

int Acquire(InputDevice* device) {
    if (!device || !device->device) return InputFailed;
    const HRESULT result = device->device->Acquire();
    if (result == DI_OK) device->fresh = true; // S_FALSE: it was acquired already
    return InputCode(result);
}

int Unacquire(InputDevice* device) {
    if (!device || !device->device) return InputFailed;
    return InputCode(device->device->Unacquire());
}

namespace {

// The transitions DirectInput buffered since the last read, into the
// device's queue: the mouse's buttons, or the keyboard's keys; false when some
// were lost (the buffer overflowed) or there is no buffer.
bool Drain(InputDevice* device) {
    if (!device->buffered) return false;
    DIDEVICEOBJECTDATA items[kKeyboardBufferSize];
    const DWORD room = device->mouse ? kMouseBufferSize : kKeyboardBufferSize;
    for (;;) {
        DWORD count = room;
        const HRESULT result = device->device->GetDeviceData(sizeof items[0], items, &count, 0);
        if (FAILED(result)) return false;
        for (DWORD i = 0; i < count; ++i) {
            const DWORD offset = items[i].dwOfs;
            const bool down = items[i].dwData & 0x80;
            if (!device->mouse)
                device->keys.Change(int(offset), down); // a DIK code, 0..255
            else if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON3)
                device->buttons.Change(int(offset - DIMOFS_BUTTON0), down);
        }
        if (result == DI_BUFFEROVERFLOW) return false;
        if (count < room) return true;
    }
}

} // namespace

int GetDeviceState(InputDevice* device, int size, void* data) {
    if (rec::g_on && g_win.snapshot.taken) return SnapshotRead(device, size, data);
    if (!device || !device->device || !data || size <= 0) return InputFailed;
    const int expected = device->mouse ? int(sizeof(MouseState)) : kKeyboardStateSize;
    const bool complete = size == expected && Drain(device);
    const int result = InputCode(device->device->GetDeviceState(DWORD(size), data));
    if (result < 0 || size != expected) return result;
    // Fresh from an Acquire, or with transitions lost, the buttons and keys
    // start from the immediate state. Otherwise the immediate state only adds
    // a transition the buffer hasn't shown yet (its event then changes
    // nothing). Each read hands out one transition a button or key.
    if (device->mouse) {
        MouseState* state = static_cast<MouseState*>(data);
        if (device->fresh || !complete) device->buttons.Settle();
        device->fresh = false;
        for (int b = 0; b < ButtonQueue::kButtons; ++b)
            device->buttons.Change(b, state->rgbButtons[b] & 0x80);
        device->buttons.Take(state->rgbButtons);
        return result;
    }
    uint8_t* keys = static_cast<uint8_t*>(data);
    if (device->fresh || !complete) device->keys.Settle();
    device->fresh = false;
    for (int code = 0; code < kKeyboardStateSize; ++code)
        device->keys.Change(code, keys[code] & 0x80);
    device->keys.Take(keys);
    if (rec::g_on) RecordKeys(keys);
    return result;
}

} // namespace plat
