// Web backend: the game in a browser page, compiled with Emscripten.
//
// Supports: one canvas (#canvas in the page) of the window's exact size, with
// the window's title as the page's title; an OpenGL context made through EGL,
// which is what starts Emscripten's legacy GL emulation over WebGL 1 (the
// calls the emulation lacks come from platform/web/gl_layer.h); a buffer swap that
// waits for the browser's next animation frame (the build's ASYNCIFY lets the
// busy loop run as written and lets the page breathe between frames); the
// page's mouse, key, focus and visibility events turned into the pointer
// position (counted from the canvas's top-left corner, the window's corner, in
// canvas pixels: outside the canvas it reads negative or past the size), the
// mouse buttons, the key state and the keyboard snapshot, and the foreground
// (a blurred or hidden page is in the background); a finger on the canvas as
// the pointer (see "touch" below); every press on the canvas giving it the
// keyboard focus; alert() for the message
// box; the system cursor's counter as the canvas's CSS cursor; a millisecond
// counter from performance.now(), counted from the program's start plus 60000
// as in the other backends; the mouse buttons' transitions kept between two
// reads (platform/common/button_queue.h), so a click shorter than a frame is seen,
// and the keys' the same way from the key callback;
// files from the preloaded game folder (options.txt and Data/ at the root of
// the page's file system); every message-box text and failure the game can't
// show on the console's error stream, "tarvel: ..."; recording into the
// page's file system (the page offers the file as a download).
// A display mode of the window's size is granted at once, as far as the game
// can tell: the canvas keeps its size, and the page shows its stage on the
// whole screen (the canvas fitted to it by CSS) at the player's first click,
// the only moment a browser allows it (Module.tarvelFullscreen tells the
// page); leaving the mode leaves the browser's fullscreen.
// Doesn't support: resizing (the canvas keeps its size), a close box (closing
// the tab ends the page, not the game's loop), a swap interval (the browser
// paces the frames; a hidden tab gets none), more than one display, key
// repeat or text input, SIGINT and SIGTERM.
//
// Events arrive while the loop waits in SwapBuffers for the next frame, so
// every read of one pass sees the same moment, as in the other backends.
#include "platform/common/backend.h"
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"

#include <EGL/egl.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace plat {

struct Window {
    std::string title;
    int width = 0;
    int height = 0;
    bool formatSet = false;
};

struct GLContext {
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

constexpr const char* kCanvas = "#canvas";

// The backend's state: one instance, g_web.
struct WebBackend {
    // The clock counts from the program's start, as in the other backends.
    double start = emscripten_get_now();
    Window* window = nullptr;
    MessageQueue queue;
    int cursorCount = 0;
    bool modeChanged = false;
    PixelFormatRequest lastRequest;
    double pointerX = 0, pointerY = 0; // canvas pixels from its top-left corner
    // The finger that is the pointer (-1: none), where it came down, and
    // whether it still holds the left button (a long press or a second
    // finger's tap turns it into the right button's click, and lets go).
    int finger = -1;
    double fingerStartX = 0, fingerStartY = 0;
    bool fingerHoldsLeft = false;
    long longPressTimer = 0;
    bool eventsHooked = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
};

WebBackend g_web;

// ---- the page's events -------------------------------------------------------

// The page's side, in JavaScript (clang-format would break its syntax).
// clang-format off
// The canvas's top-left corner in client pixels and its scale from CSS
// pixels to canvas pixels (1 while the page shows it at its own size).
EM_JS(void, tarvel_canvas_origin, (double* out), {
    const canvas = document.querySelector('#canvas');
    const rect = canvas ? canvas.getBoundingClientRect() : {left: 0, top: 0, width: 0};
    const scale = canvas && rect.width > 0 ? canvas.width / rect.width : 1;
    HEAPF64[out >> 3] = rect.left;
    HEAPF64[(out >> 3) + 1] = rect.top;
    HEAPF64[(out >> 3) + 2] = scale;
});

// The game's display mode, for the page: with `on`, the page puts its stage
// into the browser's fullscreen at the player's first click (a browser
// grants it only inside one); without, it leaves fullscreen.
EM_JS(void, tarvel_page_fullscreen, (int on), {
    Module['tarvelFullscreen'] = !!on;
    if (!on && document.fullscreenElement) document.exitFullscreen().catch(function() {});
});

// The events' own client places, to the fraction of a CSS pixel: the
// callbacks' structs hold them as whole numbers (truncated), and a canvas
// shown smaller than its own size has more than one canvas pixel to a CSS
// pixel, so a finger or the mouse would land up to two canvas pixels off.
// Listening on the window while capturing, and hooked before the callbacks,
// these see every event first; the callbacks then ask for the exact place.
EM_JS(void, tarvel_track_exact_places, (), {
    const exact = Module['tarvelExact'] = {mouse: null, touches: new Map()};
    const mouse = function(event) { exact.mouse = [event.clientX, event.clientY]; };
    const touch = function(event) {
        exact.touches = new Map();
        for (const list of [event.touches, event.changedTouches])
            for (let i = 0; i < list.length; ++i)
                exact.touches.set(list[i].identifier | 0, [list[i].clientX, list[i].clientY]);
    };
    for (const type of ['mousedown', 'mousemove', 'mouseup'])
        window.addEventListener(type, mouse, true);
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
        window.addEventListener(type, touch, true);
});

// The exact client place of the mouse (isTouch 0) or of a touch by its
// identifier, given the whole numbers the callback got; those whole numbers
// if the exact place is not that event's.
EM_JS(void, tarvel_exact_client, (int isTouch, int touch, int clientX, int clientY, double* out), {
    const exact = Module['tarvelExact'];
    const place = !exact ? null : !isTouch ? exact.mouse : exact.touches.get(touch);
    const same = place && Math.trunc(place[0]) === clientX && Math.trunc(place[1]) === clientY;
    HEAPF64[out >> 3] = same ? place[0] : clientX;
    HEAPF64[(out >> 3) + 1] = same ? place[1] : clientY;
});

EM_JS(void, tarvel_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, tarvel_set_cursor_visible, (int visible), {
    const canvas = document.querySelector('#canvas');
    if (canvas) canvas.style.cursor = visible ? 'auto' : 'none';
});

// Right-clicks turn the selector: the browser's own menu stays shut over the
// canvas.
EM_JS(void, tarvel_quiet_context_menu, (), {
    const canvas = document.querySelector('#canvas');
    if (canvas) canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
});

// A finger on the canvas is the game's pointer: the browser neither scrolls
// nor zooms the page under it nor opens its long-press menu; and every press
// on the canvas, a finger's or the mouse's, gives it the keyboard back (a
// finger's press is kept from the browser, which would otherwise focus it).
EM_JS(void, tarvel_canvas_for_touch, (), {
    const canvas = document.querySelector('#canvas');
    if (!canvas) return;
    canvas.style.touchAction = 'none';
    canvas.style.userSelect = 'none';
    canvas.style.webkitUserSelect = 'none';
    canvas.style.webkitTouchCallout = 'none';
    canvas.addEventListener('pointerdown', function() { canvas.focus({preventScroll: true}); });
});

EM_JS(void, tarvel_alert, (const char* text), { alert(UTF8ToString(text)); });

// Waits for the browser's next animation frame. The page may watch each frame
// as it is finished (Module.onFrameDrawn), before the browser shows it.
EM_ASYNC_JS(void, tarvel_wait_for_frame, (), {
    Module['framesDrawn'] = (Module['framesDrawn'] || 0) + 1;
    if (Module['onFrameDrawn']) Module['onFrameDrawn'](Module['framesDrawn']);
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});

// clang-format on

// Client pixels to canvas pixels: the canvas may be shown scaled by CSS. The
// mouse and a finger (isTouch, its identifier) take the one rule: the event's
// exact client place, through the canvas's rect; GetCursorPos then rounds
// towards minus infinity.
void ClientToCanvas(bool isTouch, long touch, long clientX, long clientY, double* x, double* y) {
    double client[2];
    tarvel_exact_client(isTouch, int(touch), int(clientX), int(clientY), client);
    double origin[3];
    tarvel_canvas_origin(origin);
    *x = (client[0] - origin[0]) * origin[2];
    *y = (client[1] - origin[1]) * origin[2];
}

void TrackPointer(const EmscriptenMouseEvent* event) {
    ClientToCanvas(false, 0, event->clientX, event->clientY, &g_web.pointerX, &g_web.pointerY);
}

int ButtonIndex(unsigned short domButton) {
    switch (domButton) {
    case 0:
        return 0; // left
    case 2:
        return 1; // right
    case 1:
        return 2; // middle
    case 3:
        return 3; // back
    default:
        return -1;
    }
}

// The page to the front, where it is behind: a press brings it there.
void ComeToFront() {
    if (!Feed().foreground) SetForeground(true);
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void*) {
    TrackPointer(event);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        FeedMotion(int32_t(event->movementX), int32_t(event->movementY), 0);
        return EM_FALSE;
    }
    // A press on a page in the background (a frame of another site that the
    // player clicks into) focuses it, and the browser tells the focus after
    // the press: the page comes to the front first, so the press is the
    // player's click and not history from while the page was away.
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) ComeToFront();
    // Every transition is kept until a read takes it: a click shorter than a
    // frame (the browser may deliver both halves in one wait) is still seen.
    FeedButton(ButtonIndex(event->button), type == EMSCRIPTEN_EVENT_MOUSEDOWN);
    return EM_FALSE;
}

// ---- touch ---------------------------------------------------------------------
//
// A finger is the pointer. The game hit-tests the cursor sprite's top-left
// corner, kFingerOffset game pixels above the pointer, so the pointer sits
// that far below the finger and what the finger covers is what it hits; the
// pointer stays on the canvas (a finger holds the canvas, and the game
// ignores a release outside the window, which would leave a drag going).
// The rule for the buttons:
//   - the first finger down is the pointer: down is a move then a left press,
//     a move of it moves the pointer, lifting it (or the browser cancelling
//     the touch) releases the left button;
//   - held kLongPressMs without going more than kLongPressSlop canvas pixels
//     from where it came down, or while a second finger comes down, it lets
//     the left button go and the right button clicks (press and release);
//     from then on that finger only moves the pointer, and lifting it
//     releases nothing;
//   - other fingers do nothing else.
constexpr double kFingerOffset = 32;
constexpr double kLongPressMs = 500;
constexpr double kLongPressSlop = 8;

void PlaceFinger(const EmscriptenTouchPoint& touch) {
    double x = 0, y = 0;
    ClientToCanvas(true, touch.identifier, touch.clientX, touch.clientY, &x, &y);
    y += kFingerOffset;
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    g_web.pointerX = std::clamp(x, 0.0, double(std::max(width - 1, 0)));
    g_web.pointerY = std::clamp(y, 0.0, double(std::max(height - 1, 0)));
}

void CancelLongPress() {
    if (g_web.longPressTimer) emscripten_clear_timeout(g_web.longPressTimer);
    g_web.longPressTimer = 0;
}

// The finger's press becomes the right button's click.
void RightClickFromFinger() {
    CancelLongPress();
    if (g_web.fingerHoldsLeft) FeedButton(0, false);
    g_web.fingerHoldsLeft = false;
    FeedButton(1, true);
    FeedButton(1, false);
}

void OnLongPress(void*) {
    g_web.longPressTimer = 0;
    if (g_web.finger >= 0 && g_web.fingerHoldsLeft) RightClickFromFinger();
}

const EmscriptenTouchPoint* FindTouch(const EmscriptenTouchEvent* event, int id, bool changed) {
    for (int i = 0; i < event->numTouches; ++i)
        if (event->touches[i].identifier == id && (!changed || event->touches[i].isChanged))
            return &event->touches[i];
    return nullptr;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void*) {
    switch (type) {
    case EMSCRIPTEN_EVENT_TOUCHSTART:
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = event->touches[i];
            if (!touch.isChanged || touch.identifier == g_web.finger) continue;
            if (g_web.finger >= 0) {
                if (g_web.fingerHoldsLeft) RightClickFromFinger(); // a second finger
                continue;
            }
            g_web.finger = touch.identifier;
            PlaceFinger(touch);
            g_web.fingerStartX = g_web.pointerX;
            g_web.fingerStartY = g_web.pointerY;
            g_web.fingerHoldsLeft = true;
            ComeToFront();
            FeedButton(0, true);
            CancelLongPress();
            g_web.longPressTimer = emscripten_set_timeout(OnLongPress, kLongPressMs, nullptr);
        }
        break;
    case EMSCRIPTEN_EVENT_TOUCHMOVE:
        if (const EmscriptenTouchPoint* touch = FindTouch(event, g_web.finger, true)) {
            const double x = g_web.pointerX, y = g_web.pointerY;
            PlaceFinger(*touch);
            FeedMotion(int32_t(std::lround(g_web.pointerX - x)),
                       int32_t(std::lround(g_web.pointerY - y)), 0);
            if (std::hypot(g_web.pointerX - g_web.fingerStartX,
                           g_web.pointerY - g_web.fingerStartY) > kLongPressSlop)
                CancelLongPress();
        }
        break;
    default: // the end and the cancel of a touch
        if (const EmscriptenTouchPoint* touch = FindTouch(event, g_web.finger, true)) {
            PlaceFinger(*touch);
            CancelLongPress();
            if (g_web.fingerHoldsLeft) FeedButton(0, false);
            g_web.fingerHoldsLeft = false;
            g_web.finger = -1;
        }
        break;
    }
    // Kept from the browser: no scrolling, zooming or menu, and no mouse
    // events made up from the touch on top of it.
    return EM_TRUE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* event, void*) {
    // One notch down is 120 units up, as the wheel counts on the desktop.
    FeedMotion(0, 0, -int32_t(event->deltaY > 0 ? 120 : event->deltaY < 0 ? -120 : 0));
    return EM_FALSE;
}

// The PC set-1 scan code of a key by its DOM code; 0 for a key without one.
int PcScanCodeOfDomCode(const char* code) {
    static const struct {
        const char* dom;
        int scan;
    } kKeys[] = {
        {"Escape", 0x01},      {"Digit1", 0x02},       {"Digit2", 0x03},       {"Digit3", 0x04},
        {"Digit4", 0x05},      {"Digit5", 0x06},       {"Digit6", 0x07},       {"Digit7", 0x08},
        {"Digit8", 0x09},      {"Digit9", 0x0A},       {"Digit0", 0x0B},       {"Minus", 0x0C},
        {"Equal", 0x0D},       {"Backspace", 0x0E},    {"Tab", 0x0F},          {"KeyQ", 0x10},
        {"KeyW", 0x11},        {"KeyE", 0x12},         {"KeyR", 0x13},         {"KeyT", 0x14},
        {"KeyY", 0x15},        {"KeyU", 0x16},         {"KeyI", 0x17},         {"KeyO", 0x18},
        {"KeyP", 0x19},        {"BracketLeft", 0x1A},  {"BracketRight", 0x1B}, {"Enter", 0x1C},
        {"ControlLeft", 0x1D}, {"KeyA", 0x1E},         {"KeyS", 0x1F},         {"KeyD", 0x20},
        {"KeyF", 0x21},        {"KeyG", 0x22},         {"KeyH", 0x23},         {"KeyJ", 0x24},
        {"KeyK", 0x25},        {"KeyL", 0x26},         {"Semicolon", 0x27},    {"Quote", 0x28},
        {"Backquote", 0x29},   {"ShiftLeft", 0x2A},    {"Backslash", 0x2B},    {"KeyZ", 0x2C},
        {"KeyX", 0x2D},        {"KeyC", 0x2E},         {"KeyV", 0x2F},         {"KeyB", 0x30},
        {"KeyN", 0x31},        {"KeyM", 0x32},         {"Comma", 0x33},        {"Period", 0x34},
        {"Slash", 0x35},       {"ShiftRight", 0x36},   {"AltLeft", 0x38},      {"Space", 0x39},
        {"CapsLock", 0x3A},    {"F1", 0x3B},           {"F2", 0x3C},           {"F3", 0x3D},
        {"F4", 0x3E},          {"F5", 0x3F},           {"F6", 0x40},           {"F7", 0x41},
        {"F8", 0x42},          {"F9", 0x43},           {"F10", 0x44},          {"F11", 0x57},
        {"F12", 0x58},         {"ControlRight", 0x9D}, {"AltRight", 0xB8},     {"Home", 0xC7},
        {"ArrowUp", 0xC8},     {"PageUp", 0xC9},       {"ArrowLeft", 0xCB},    {"ArrowRight", 0xCD},
        {"End", 0xCF},         {"ArrowDown", 0xD0},    {"PageDown", 0xD1},     {"Insert", 0xD2},
        {"Delete", 0xD3},
    };
    for (const auto& key : kKeys)
        if (std::strcmp(key.dom, code) == 0) return key.scan;
    return 0;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int code = PcScanCodeOfDomCode(event->code);
    if (code <= 0) return EM_FALSE;
    FeedKey(code, type == EMSCRIPTEN_EVENT_KEYDOWN);
    // The arrows and the space bar would scroll the page; the game has them.
    // Other keys (the browser's own shortcuts) keep their meaning.
    const bool gameKey = code == KEY_UP || code == KEY_DOWN || code == KEY_LEFT ||
                         code == KEY_RIGHT || code == KEY_SPACE;
    return gameKey ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* event, void*) {
    // The callbacks listen on the window while capturing, so an element's
    // focus and blur (the canvas losing the focus to the overlay the player
    // clicks, the page's own canvas.focus()) come here too: only the window's
    // own say whether the page is in the foreground.
    if (std::strcmp(event->nodeName, "#window") != 0) return EM_FALSE;
    const bool foreground = type == EMSCRIPTEN_EVENT_FOCUS;
    // Keys and buttons held while the page goes away would stay down.
    if (!foreground) FeedReleaseAll();
    SetForeground(foreground);
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (!event->hidden) g_web.queue.Post(MessageType::Paint);
    return EM_FALSE;
}

void HookEvents() {
    if (g_web.eventsHooked) return;
    g_web.eventsHooked = true;
    // On the window, not the canvas: a drag that leaves the canvas still
    // moves the pointer, and its release is still seen.
    tarvel_track_exact_places(); // before the callbacks: it sees each event first
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_mousemove_callback(window, nullptr, true, OnMouse);
    emscripten_set_mousedown_callback(window, nullptr, true, OnMouse);
    emscripten_set_mouseup_callback(window, nullptr, true, OnMouse);
    emscripten_set_wheel_callback(window, nullptr, true, OnWheel);
    emscripten_set_keydown_callback(window, nullptr, true, OnKey);
    emscripten_set_keyup_callback(window, nullptr, true, OnKey);
    emscripten_set_focus_callback(window, nullptr, true, OnFocus);
    emscripten_set_blur_callback(window, nullptr, true, OnFocus);
    emscripten_set_visibilitychange_callback(nullptr, true, OnVisibility);
    // Touches on the canvas: a touch that starts there stays its own to the
    // end, wherever the finger goes.
    emscripten_set_touchstart_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, true, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, true, OnTouch);
    tarvel_quiet_context_menu();
    tarvel_canvas_for_touch();
}

} // namespace

// ---- device hooks ----------------------------------------------------------------

bool BackendFailsStep(DeviceStep) {
    return false;
}
void BackendPumpInput() {
    // The events came in while the last swap waited: the feed is up to date.
}

// ---- display modes ---------------------------------------------------------------

bool GetCurrentDisplayMode(DisplayMode* mode) {
    if (!mode) return false;
    int width = 0, height = 0;
    emscripten_get_screen_size(&width, &height);
    if (width <= 0 || height <= 0) return false;
    mode->width = width;
    mode->height = height;
    mode->bitsPerPixel = EM_ASM_INT({ return screen.colorDepth || 24; });
    if (rec::g_on) rec::DisplayRead(*mode);
    return true;
}

bool ChangeDisplayMode(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Granted: the canvas keeps the window's size and the page fits it to
    // the screen once the player's first click lets it go fullscreen.
    tarvel_page_fullscreen(1);
    g_web.modeChanged = true;
    if (rec::g_on) rec::ModeGranted(width, height);
    return true;
}

void RestoreDisplayMode() {
    if (g_web.modeChanged) tarvel_page_fullscreen(0);
    g_web.modeChanged = false;
}

// ---- the window --------------------------------------------------------------------

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    if (!title || g_web.window) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
        ReportFailuref("can't make a window of %d x %d (each side from 1 to %d)", width, height,
                       kMaxWindowSide);
        return nullptr;
    }
    if (emscripten_set_canvas_element_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS) {
        ReportFailuref("can't make a window of %d x %d: the page has no canvas %s", width, height,
                       kCanvas);
        return nullptr;
    }
    emscripten_set_element_css_size(kCanvas, width, height);
    tarvel_set_title(title);
    HookEvents();
    Window* window = new Window;
    window->title = title;
    window->width = width;
    window->height = height;
    g_web.window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    return window;
}

void GetClientSize(Window* window, int* width, int* height) {
    int w = 0, h = 0;
    if (window) emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

// ---- OpenGL ----------------------------------------------------------------------------

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    // WebGL gives 8 bits a colour; only a request past 32 bits can't be met.
    if (!window || request.colorBits > 32) return 0;
    g_web.lastRequest = request;
    return 1;
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0) return false;
    window->formatSet = true;
    return true;
}

GLContext* CreateContext(Window* window) {
    if (!window || !window->formatSet) return nullptr;
    if (g_web.display == EGL_NO_DISPLAY) {
        g_web.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (g_web.display == EGL_NO_DISPLAY || !eglInitialize(g_web.display, nullptr, nullptr)) {
            g_web.display = EGL_NO_DISPLAY;
            ReportFailuref("can't make an OpenGL context: the browser has no WebGL");
            return nullptr;
        }
    }
    // No alpha: the canvas is opaque whatever alpha the game leaves behind.
    const EGLint attributes[] = {EGL_RED_SIZE,   8,
                                 EGL_GREEN_SIZE, 8,
                                 EGL_BLUE_SIZE,  8,
                                 EGL_ALPHA_SIZE, 0,
                                 EGL_DEPTH_SIZE, g_web.lastRequest.depthBits > 0 ? 24 : 0,
                                 EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(g_web.display, attributes, &config, 1, &count) || count < 1) {
        ReportFailuref("can't make an OpenGL context: no WebGL format for the request");
        return nullptr;
    }
    if (g_web.surface == EGL_NO_SURFACE) {
        g_web.surface = eglCreateWindowSurface(g_web.display, config, 0, nullptr);
        if (g_web.surface == EGL_NO_SURFACE) {
            ReportFailuref("can't make an OpenGL context: no surface on the canvas");
            return nullptr;
        }
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(g_web.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        ReportFailuref("can't make an OpenGL context: the browser refused WebGL");
        return nullptr;
    }
    return new GLContext{context};
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (g_web.display == EGL_NO_DISPLAY) return !window && !context;
    if (!window || !context)
        return eglMakeCurrent(g_web.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return eglMakeCurrent(g_web.display, g_web.surface, g_web.surface, context->context);
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    if (eglGetCurrentContext() == context->context)
        eglMakeCurrent(g_web.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_web.display, context->context);
    delete context;
}

void SwapBuffers(Window* window) {
    if (!window) return;
    eglSwapBuffers(g_web.display, g_web.surface);
    tarvel_wait_for_frame();
}

// ---- messages ----------------------------------------------------------------------------

bool PeekMessage(Message* message) {
    if (g_web.queue.Take(message)) return true;
    if (rec::g_on) rec::PassBegins(); // the loop's idle turn comes next
    return false;
}

void PostQuitMessage(int code) {
    g_web.queue.PostQuit(code);
}

// ---- user interface ------------------------------------------------------------------------

void MessageBox(const char* text, const char* caption) {
    if (!text) text = "";
    if (!caption) caption = "";
    AnnounceBox(text, caption);
    // alert() is the browser's modal box with one OK button; the page's
    // title is its own caption, so the box's caption leads the text.
    const std::string shown = std::string(caption) + ": " + text;
    tarvel_alert(shown.c_str());
}

void ReportFailure(const char* line) {
    WriteFailureLine(line);
}

int ShowCursor(bool show) {
    g_web.cursorCount += show ? 1 : -1;
    tarvel_set_cursor_visible(g_web.cursorCount >= 0);
    return g_web.cursorCount;
}

void GetCursorPos(int* x, int* y) {
    // Whole pixels, rounded towards minus infinity so that a pointer just
    // left of or above the canvas reads outside it.
    const int gx = int(std::floor(g_web.pointerX));
    const int gy = int(std::floor(g_web.pointerY));
    if (rec::g_on) rec::Pointer(gx, gy);
    if (x) *x = gx;
    if (y) *y = gy;
}

int16_t GetKeyState(int virtualKey) {
    return FeedKeyState(virtualKey);
}

uint32_t TimeGetTime() {
    const double elapsed = emscripten_get_now() - g_web.start;
    return ClockAnswer(uint32_t(uint64_t(elapsed < 0 ? 0 : elapsed)));
}

} // namespace plat

// The page's "Download the recording" link calls this before it reads the
// file: every pass up to the click is in it (the game is waiting for its next
// frame then, the pass's reads all done).
extern "C" EMSCRIPTEN_KEEPALIVE void tarvel_flush_recording() {
    if (plat::rec::g_on) plat::rec::Flush();
}
