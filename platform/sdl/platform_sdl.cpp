// SDL2 backend: the platform the game runs on.
//
// Supports: one SDL window with an OpenGL compatibility context (framed and
// resizable, or borderless at a display mode of its own for fullscreen), SDL's
// event queue turned into size / paint / close messages (SDL turns SIGINT and
// SIGTERM into a quit event, which arrives here as a close request, and so do
// SIGHUP and SIGQUIT), SDL's message box, the system cursor's visibility, the
// pointer position counted from the window's outer top-left corner (from the
// window's own motion events while the pointer is over it), the keyboard and
// the mouse buttons as snapshot devices that follow the window's input focus
// (every button and key transition is kept until a read hands it out), and a steady
// millisecond clock. Events are taken from SDL only
// in PeekMessage, so every read of one pass of the loop sees the same moment;
// what the game reads is handed to the recorder (platform/common/recorder.h) when
// tarvel --record runs.
// Doesn't support: more than the first display; display modes other than those
// SDL lists for it; key repeat or text input; a swap interval (on Wayland it
// is set to 0, so a swap never waits for a frame callback that a minimised or
// hidden window doesn't get; elsewhere none is set; the loop runs
// unthrottled); SDL's offscreen and dummy video drivers (asked
// for through SDL_VIDEODRIVER they are refused with a line on stderr; with no
// display the game makes no window and ends with 1).
//
// Every message-box text also goes to stderr, and so does every failure the
// game can't show (ReportFailure): one line each, "tarvel: ..."
// (platform/common/backend.h). The box's signals are in message_box_posix.cpp.
// The backend starts (Start below) with the game's first call that opens the
// display or shows a box; its hang-up watch is installed there.
#include "platform/common/backend.h"
#include "platform/common/input_devices.h"
#include "platform/common/present.h"
#include "platform/common/recorder.h"
#include "platform/sdl/desktop_dpi_x11.h"
#include "platform/sdl/message_box_posix.h"
#include "platform/sdl/sdl_shared.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace plat {
namespace {

// The title bar that SDL's Wayland decorations (libdecor's cairo plugin)
// draw above the client area; SDL doesn't report it there.
constexpr int kWaylandTitleHeight = 24;

constexpr int kVideoAttempts = 20;
constexpr Uint32 kVideoRetryMs = 50;

// A display is named: worth trying again when it turns a connection away.
bool DisplayNamed() {
    return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
}

// The backend's state: one instance, g_sdl.
struct SdlBackend {
    // The clock counts from the program's start, so the game's 32-bit float
    // seconds keep their resolution.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool started = false; // Start has run: the hang-ups are watched
    // SIGHUP or SIGQUIT came: the next PeekMessage turns it into a close
    // request.
    volatile sig_atomic_t hangUp = 0;
    bool videoReady = false;
    bool videoReported = false; // the display's failure has gone to stderr
    Window* window = nullptr;
    MessageQueue queue;
    bool modeChanged = false;
    SDL_DisplayMode pendingMode{};
    PixelFormatRequest lastRequest;
    int pointerX = 0, pointerY = 0; // over the window, from its motion events
    int cursorCount = 0;
    bool endRequested = false; // a signal ended a box: no more boxes, close
    // The presentation (platform/common/present.h): the game's own size, the
    // scale it is shown at, whether the picture fits the window, and where
    // it lies in the window now.
    int gameWidth = 0, gameHeight = 0;
    int scale = 1;
    bool fit = false;
    bool fullscreenAsIs = false; // fullscreen in the desktop's mode, no switch
    present::Layout layout;
    present::Presenter presenter;
};

SdlBackend g_sdl;

void OnHangUp(int) {
    g_sdl.hangUp = 1;
}

// SIGHUP (the terminal closed) and SIGQUIT end the game like SIGTERM. SDL
// turns only SIGINT and SIGTERM into a quit event (once its video is up), so
// these two set a flag that the next PeekMessage turns into a close request.
// One that is ignored (nohup) stays ignored.
void WatchHangUps() {
    for (int signal : {SIGHUP, SIGQUIT}) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnHangUp;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// The backend's start, at the game's first call that opens the display or
// shows a box: from here on a hang-up closes the game through its own
// shutdown. Harmless when it has run.
void Start() {
    if (g_sdl.started) return;
    g_sdl.started = true;
    WatchHangUps();
}

// The drivers that make no window anyone can see.
bool InvisibleDriver(const char* name) {
    return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

bool EnsureVideo() {
    Start();
    if (g_sdl.videoReady) return true;
    if (g_sdl.videoReported) return false; // it failed before; the line is out
    // The game shows a real window or none: SDL's last resorts, its offscreen
    // and dummy drivers, would run it invisibly (they are the scripted
    // backend's business). A user's SDL_VIDEODRIVER still wins.
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    // The window's class (X11's WM_CLASS, the Wayland app id) is the desktop
    // entry's StartupWMClass, so a dock shows the entry's icon for the running
    // game. SDL 2 reads both from the environment when it makes the window; a
    // class the player set there wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "tarvel", 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "tarvel", 0);
    // A display server under heavy load can turn a connection away for a
    // moment: try again for a second before giving up.
    const int attempts = DisplayNamed() ? kVideoAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            const char* driver = SDL_GetCurrentVideoDriver();
            if (InvisibleDriver(driver)) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
                ReportFailuref(
                    "SDL_VIDEODRIVER=%s makes no visible window; the game needs a display "
                    "(unset SDL_VIDEODRIVER)",
                    SDL_getenv("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : driver);
                g_sdl.videoReported = true;
                return false;
            }
            // The game draws its own cursor sprite and reads the pointer itself.
            SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
            g_sdl.videoReady = true;
            return true;
        }
        SDL_Delay(kVideoRetryMs);
    }
    g_sdl.videoReported = true;
    if (!DisplayNamed())
        ReportFailuref(
            "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    else if (SDL_getenv("WAYLAND_DISPLAY"))
        ReportFailuref("can't reach the display (WAYLAND_DISPLAY=%s, DISPLAY=%s): %s",
                       SDL_getenv("WAYLAND_DISPLAY"),
                       SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "", SDL_GetError());
    else
        ReportFailuref("can't reach the display %s: %s", SDL_getenv("DISPLAY"), SDL_GetError());
    return false;
}

// Buffer pixels a window unit: the Wayland output's scale when the window's
// buffer is made at it (SDL_WINDOW_ALLOW_HIGHDPI), 1 elsewhere.
int PixelRatio() {
    if (!g_sdl.window || !g_sdl.window->sdl) return 1;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(g_sdl.window->sdl, &w, &h);
    SDL_GL_GetDrawableSize(g_sdl.window->sdl, &dw, &dh);
    return w > 0 && dw > w ? std::clamp(dw / w, 1, present::kMaxScale) : 1;
}

// The picture's place for the window's size now (in window units; the
// buffer holds PixelRatio() times as many pixels a side).
void PlacePicture(int width, int height) {
    const int ratio = PixelRatio();
    g_sdl.layout = present::Place(g_sdl.fit, g_sdl.scale * ratio, g_sdl.gameWidth, g_sdl.gameHeight,
                                  width * ratio, height * ratio);
    if (SDL_GL_GetCurrentContext()) g_sdl.presenter.BeginFrame(g_sdl.layout);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (g_sdl.window) {
            g_sdl.window->width = event.data1;
            g_sdl.window->height = event.data2;
        }
        // The game is told the size it draws in: its own in a fitted
        // picture, the window's over the scale otherwise.
        PlacePicture(event.data1, event.data2);
        g_sdl.queue.Post(MessageType::Size, g_sdl.layout.sourceWidth, g_sdl.layout.sourceHeight);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        g_sdl.queue.Post(MessageType::Paint);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        g_sdl.queue.Post(MessageType::Close);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetForeground(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetForeground(false);
        break;
    default:
        break;
    }
}

int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

// Drains SDL's queue: window events become messages, input events go to the
// devices' feed.
//
// A button event that comes while the window is behind waits, with every
// button event after it, until the queue is drained: a click on a window
// behind comes with its focus, before the focus event or after it (weston
// sends the focus first), and fed after the window came back it counts as
// the click it is. With no focus in the same drain it is history from behind,
// which the window's coming back forgets (SetForeground).
void PumpEvents() {
    if (!g_sdl.videoReady) return;
    struct HeldButton {
        int button;
        bool down;
    };
    HeldButton held[64];
    int heldCount = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            g_sdl.queue.Post(MessageType::Close);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            FeedMotion(event.motion.xrel, event.motion.yrel, 0);
            g_sdl.pointerX = event.motion.x;
            g_sdl.pointerY = event.motion.y;
            break;
        case SDL_MOUSEWHEEL:
            FeedMotion(0, 0, event.wheel.y * 120);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = ButtonIndex(event.button.button);
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (Feed().foreground && heldCount == 0) {
                FeedButton(button, down);
                break;
            }
            if (heldCount == int(std::size(held))) { // in order, as history
                for (const HeldButton& h : held) FeedButton(h.button, h.down);
                heldCount = 0;
            }
            held[heldCount++] = {button, down};
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = PcScanCode(event.key.keysym.scancode);
            if (code > 0) FeedKey(code, event.type == SDL_KEYDOWN);
            break;
        }
        default:
            break;
        }
    }
    for (int i = 0; i < heldCount; ++i) FeedButton(held[i].button, held[i].down);
}

} // namespace

// ---- device hooks ----------------------------------------------------------------

bool BackendFailsStep(DeviceStep) {
    return false;
}
void BackendPumpInput() {
    // The devices and the pointer read the state the last PeekMessage left:
    // events are taken only there, between passes, so every read of one pass
    // sees the same moment (and a recording can say it as one snapshot).
}

// ---- display modes ---------------------------------------------------------------

bool GetCurrentDisplayMode(DisplayMode* mode) {
    if (!mode || !EnsureVideo()) return false;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(0, &current) != 0) return false;
    mode->width = current.w;
    mode->height = current.h;
    mode->bitsPerPixel = int(SDL_BITSPERPIXEL(current.format));
    if (rec::g_on) rec::DisplayRead(*mode);
    return true;
}

bool ChangeDisplayMode(int width, int height) {
    if (!EnsureVideo()) return false;
    if (present::ScaleGiven()) {
        // With a scale chosen, fullscreen keeps the desktop's mode and shows
        // the picture fitted in it: the game's switch succeeds as it sees it.
        g_sdl.fullscreenAsIs = true;
        if (rec::g_on) rec::ModeGranted(width, height);
        return true;
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (mode.w == width && mode.h == height) {
            g_sdl.pendingMode = mode;
            g_sdl.pendingMode.format = desktop.format; // the depth stays the desktop's
            g_sdl.modeChanged = true;
            if (rec::g_on) rec::ModeGranted(width, height);
            return true;
        }
    }
    ReportFailuref("the display has no %d x %d mode; --scale fit plays fullscreen in the "
                   "desktop's own mode",
                   width, height);
    return false;
}

void RestoreDisplayMode() {
    if (g_sdl.modeChanged && g_sdl.window && g_sdl.window->fullscreenMode) {
        SDL_SetWindowFullscreen(g_sdl.window->sdl, 0);
        g_sdl.window->fullscreenMode = false;
    }
    g_sdl.modeChanged = false;
}

// ---- the window --------------------------------------------------------------------

namespace {
// A popup after a mode switch to a size other than the desktop's takes the
// display over; one of the desktop's own size is a plain borderless window.
Uint32 ModeFlags(int width, int height) {
    if (!g_sdl.modeChanged) return 0;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width && desktop.h == height)
        return 0;
    return SDL_WINDOW_FULLSCREEN;
}

// The desktop's own scale on X11: GDK_SCALE where set, else Xft.dpi / 96
// rounded down. 1 elsewhere: a Wayland window takes its output's scale in
// its buffer instead (PixelRatio).
int DesktopScale() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcasecmp(driver, "x11") != 0) return 1;
    if (const char* gdk = SDL_getenv("GDK_SCALE")) {
        const int value = std::atoi(gdk);
        if (value >= 1) return value;
    }
    return std::max(XftDpi() / 96, 1);
}

// The scale of a framed window of the game's size: the one asked for (or
// the desktop's), lowered with a line until it fits the work area.
int WindowScale(int width, int height) {
    const Presentation& request = present::Requested();
    const int desktop = request.mode == ScaleMode::Fixed ? 1 : DesktopScale();
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = SDL_Rect{0, 0, 0, 0};
    bool lowered = false;
    const int scale =
        present::ChooseScale(request, desktop, width, height, area.w, area.h, &lowered);
    if (lowered) {
        const int wanted = request.mode == ScaleMode::Fixed ? request.factor : desktop;
        ReportFailuref("a %d x %d window (scale %d) is larger than the screen's %d x %d; "
                       "scale %d",
                       wanted * width, wanted * height, wanted, area.w, area.h, scale);
    }
    return scale;
}
} // namespace

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    if (!title || g_sdl.window) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
        ReportFailuref("can't make a window of %d x %d (each side from 1 to %d)", width, height,
                       kMaxWindowSide);
        return nullptr;
    }
    if (!EnsureVideo()) return nullptr;
    g_sdl.gameWidth = width;
    g_sdl.gameHeight = height;
    g_sdl.scale = 1;
    g_sdl.fit = false;
    int realWidth = width, realHeight = height;
    SDL_DisplayMode desktop;
    if (style == WindowStyle::Popup && g_sdl.fullscreenAsIs &&
        SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // Borderless over the whole desktop, the picture fitted in it.
        realWidth = desktop.w;
        realHeight = desktop.h;
        g_sdl.fit = true;
    } else if (style == WindowStyle::Framed) {
        g_sdl.fit = present::Requested().mode == ScaleMode::Fit;
        g_sdl.scale = WindowScale(width, height);
        realWidth = g_sdl.scale * width;
        realHeight = g_sdl.scale * height;
    }
    Window* window = new Window;
    window->title = title;
    window->width = realWidth;
    window->height = realHeight;
    window->style = style;
    const Uint32 extra = style == WindowStyle::Popup ? ModeFlags(width, height) : 0;
    if (!CreateSdlWindow(window, PixelFormat{}, extra | SDL_WINDOW_HIDDEN)) {
        ReportFailuref("can't make a window of %d x %d: %s", width, height, SDL_GetError());
        delete window;
        return nullptr;
    }
    if (extra & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowDisplayMode(window->sdl, &g_sdl.pendingMode);
        window->fullscreenMode = true;
    }
    PlacePicture(realWidth, realHeight);
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    g_sdl.window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    if (rec::g_on && (g_sdl.scale != 1 || g_sdl.fit))
        rec::ShownAt(g_sdl.scale, g_sdl.fit, realWidth, realHeight);
    return window;
}

// The size the game draws in (the presentation's source), not the real one.
void GetClientSize(Window* window, int* width, int* height) {
    int w = 0, h = 0;
    if (window && window->sdl) {
        SDL_GetWindowSize(window->sdl, &w, &h);
        PlacePicture(w, h);
        w = g_sdl.layout.sourceWidth;
        h = g_sdl.layout.sourceHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}

// ---- OpenGL ----------------------------------------------------------------------------

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    if (!window) return 0;
    PixelFormat candidates[8];
    if (PixelFormatCandidates(request, candidates, 8) == 0) return 0;
    g_sdl.lastRequest = request;
    return 1;
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0) return false;
    SDL_Window* before = window->sdl;
    const Uint32 extra = window->fullscreenMode ? SDL_WINDOW_FULLSCREEN : 0;
    if (!ApplyPixelFormat(window, g_sdl.lastRequest, extra)) return false;
    if (window->sdl != before) {
        // The format needed a new window: put it where the old one was.
        if (window->fullscreenMode) SDL_SetWindowDisplayMode(window->sdl, &g_sdl.pendingMode);
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    window->formatSet = true;
    return true;
}

GLContext* CreateContext(Window* window) {
    if (!window || !window->formatSet) return nullptr;
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl) {
        ReportFailuref("can't make an OpenGL context: %s", SDL_GetError());
        return nullptr;
    }
    // On Wayland a swap with an interval waits for the compositor's frame
    // callback, without a bound in SDL 2.26, and a minimised or hidden surface
    // gets none: the loop would stop inside the swap and never see a close
    // request, a signal or a focus change. No interval there, as on Win32. On
    // X11 none is set and the driver's default stays (unthrottled on Xvfb; a
    // minimised window under openbox keeps the loop turning, e2e_desktop.sh).
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0 && SDL_GL_SetSwapInterval(0) != 0)
        ReportFailuref("can't turn the swap interval off: %s", SDL_GetError());
    return new GLContext{sdl, window};
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (!window || !context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (SDL_GL_MakeCurrent(window->sdl, context->sdl) != 0) return false;
    g_sdl.presenter.UseProcs(SDL_GL_GetProcAddress);
    g_sdl.presenter.BeginFrame(g_sdl.layout);
    return true;
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == context->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
    g_sdl.presenter.Forget(); // its texture went with the context
    SDL_GL_DeleteContext(context->sdl);
    delete context;
}

namespace {
// A compositor blends a window by its pixels' alpha, and the game's blended
// drawing leaves alpha below 1. The window is opaque: with alpha bits in its
// format, alpha goes to 1 before the frame is shown, and the GL state stays as
// the game left it.
void MakeOpaque() {
    GLboolean mask[4];
    GLfloat clear[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}
} // namespace

void SwapBuffers(Window* window) {
    if (!window || !window->sdl) return;
    const bool current = SDL_GL_GetCurrentContext() != nullptr;
    if (current) g_sdl.presenter.Present(g_sdl.layout);
    if (window->format.alpha > 0 && current) MakeOpaque();
    SDL_GL_SwapWindow(window->sdl);
    if (current) g_sdl.presenter.BeginFrame(g_sdl.layout);
}

// ---- messages ----------------------------------------------------------------------------

bool PeekMessage(Message* message) {
    if (g_sdl.hangUp) {
        g_sdl.hangUp = 0;
        g_sdl.queue.Post(MessageType::Close);
    }
    if (g_sdl.queue.Empty()) PumpEvents();
    if (g_sdl.queue.Take(message)) return true;
    if (rec::g_on) rec::PassBegins(); // the loop's idle turn comes next
    return false;
}

void PostQuitMessage(int code) {
    g_sdl.queue.PostQuit(code);
}

// ---- user interface ------------------------------------------------------------------------

void MessageBox(const char* text, const char* caption) {
    Start();
    if (!text) text = "";
    if (!caption) caption = "";
    // The text goes to stderr whether or not the box can be shown (an X server
    // without core fonts, a desktop without a dialog program): either way the
    // game goes on as after OK.
    AnnounceBox(text, caption);
    if (g_sdl.endRequested) return; // the game is closing: no more boxes
    bool stopped = false;
    {
        // While SDL waits for the box's process, a signal ends that process
        // (message_box_posix.h).
        BoxSignals signals;
        // SDL's message box runs its own modal loop and works before the video
        // subsystem is up. A loaded display can turn the box away for a
        // moment: try again for a second.
        const int attempts = DisplayNamed() ? kVideoAttempts : 1;
        for (int attempt = 0; attempt < attempts && !signals.Stopped(); ++attempt) {
            if (attempt > 0) SDL_Delay(kVideoRetryMs);
            if (signals.Stopped()) break;
            if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0) break;
        }
        stopped = signals.Stopped();
        // The signal cut SDL's wait for the box's process short (its Wayland
        // box doesn't wait again): the killed process is reaped here.
        if (stopped) signals.ReapBox();
    }
    if (stopped) {
        // As if the window's close box had been pressed: the game ends through
        // its own shutdown, with 0, the display mode and the cursor restored.
        g_sdl.endRequested = true;
        g_sdl.queue.Post(MessageType::Close);
    }
}

void ReportFailure(const char* line) {
    WriteFailureLine(line);
}

int ShowCursor(bool show) {
    g_sdl.cursorCount += show ? 1 : -1;
    if (g_sdl.videoReady) SDL_ShowCursor(g_sdl.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_sdl.cursorCount;
}

namespace {

bool OnWayland() {
    const char* driver = g_sdl.videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && SDL_strcasecmp(driver, "wayland") == 0;
}

// The frame's left and top extents around the client area: on X11 the window
// manager's (_NET_FRAME_EXTENTS, through SDL), on Wayland the title bar SDL's
// decorations draw above it; 0 where there is no frame (no window manager, a
// popup, fullscreen).
void FrameCorner(int* left, int* top) {
    *left = *top = 0;
    if (SDL_GetWindowFlags(g_sdl.window->sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS))
        return;
    if (SDL_GetWindowBordersSize(g_sdl.window->sdl, top, left, nullptr, nullptr) == 0) return;
    *left = *top = 0;
    if (OnWayland()) *top = kWaylandTitleHeight;
}

} // namespace

// The position is in the game's pixels (the real pointer mapped back through
// the shown picture), counted from the window's outer top-left corner, frame
// included, so the game sees the same numbers wherever the window is put:
// the numbers a window at desktop (0, 0) reads, where they are the desktop
// position itself. The game's hit tests (the menu's items, the level's
// panel) and its cursor sprite are laid out in those desktop numbers, and a
// recording replays them as read.
void GetCursorPos(int* x, int* y) {
    int gx = 0, gy = 0;
    if (g_sdl.window && g_sdl.window->sdl) {
        int left = 0, top = 0;
        FrameCorner(&left, &top);
        if (SDL_GetMouseFocus() == g_sdl.window->sdl || OnWayland()) {
            // Over the window (or held by a button dragged out of it) the
            // motion events are exact; SDL's global query may answer from a
            // cache that synthetic (and some real) motion never refreshes. A
            // Wayland compositor tells no position outside the window: the
            // last one seen stays.
            const int ratio = PixelRatio();
            present::ToGame(g_sdl.layout, g_sdl.pointerX * ratio, g_sdl.pointerY * ratio, &gx, &gy);
            gx += left;
            gy += top;
        } else if (g_sdl.videoReady) {
            // Elsewhere: the desktop position less the frame's corner.
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(g_sdl.window->sdl, &wx, &wy);
            SDL_GetGlobalMouseState(&gx, &gy);
            const int ratio = PixelRatio();
            present::ToGame(g_sdl.layout, (gx - wx) * ratio, (gy - wy) * ratio, &gx, &gy);
            gx += left;
            gy += top;
        }
    } else if (g_sdl.videoReady) {
        SDL_GetGlobalMouseState(&gx, &gy);
    }
    if (rec::g_on) rec::Pointer(gx, gy);
    if (x) *x = gx;
    if (y) *y = gy;
}

int16_t GetKeyState(int virtualKey) {
    return FeedKeyState(virtualKey);
}

uint32_t TimeGetTime() {
    const auto elapsed = std::chrono::steady_clock::now() - g_sdl.start;
    return ClockAnswer(
        uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

} // namespace plat
