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
// (every button transition is kept until a read hands it out), and a steady
// millisecond clock. Events are taken from SDL only
// in PeekMessage, so every read of one pass of the loop sees the same moment;
// what the game reads is handed to the recorder (platform/common/recorder.h) when
// tarvel --record runs.
// Doesn't support: more than the first display; display modes other than those
// SDL lists for it; key repeat or text input; a swap interval (none is set, so
// the loop runs unthrottled); SDL's offscreen and dummy video drivers (asked
// for through SDL_VIDEODRIVER they are refused with a line on stderr; with no
// display the game makes no window and ends with 1).
//
// Every message-box text also goes to stderr, and so does every failure the
// game can't show (ReportFailure): one line each, "tarvel: ...".
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"
#include "platform/sdl/sdl_shared.h"

#include <SDL2/SDL_opengl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {
namespace {

const auto g_start = std::chrono::steady_clock::now();
// The counter starts where a machine booted a minute ago would be, so that
// the frame clock's first tick closes its first counting window at once.
constexpr uint32_t kClockStartMs = 60000;
// The title bar that SDL's Wayland decorations (libdecor's cairo plugin)
// draw above the client area; SDL doesn't report it there.
constexpr int kWaylandTitleHeight = 24;

constexpr int kVideoAttempts = 20;
constexpr Uint32 kVideoRetryMs = 50;

// A display is named: worth trying again when it turns a connection away.
bool DisplayNamed() {
    return SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
}

Window* g_window = nullptr;
std::deque<Message> g_queue;
int g_cursorCount = 0;
bool g_videoReady = false;
bool g_modeChanged = false;
SDL_DisplayMode g_pendingMode{};
PixelFormatRequest g_lastRequest;
int g_pointerX = 0, g_pointerY = 0; // over the window, from its motion events

bool g_videoReported = false; // the display's failure has gone to stderr

// SIGHUP (the terminal closed) and SIGQUIT end the game like SIGTERM. SDL
// turns only SIGINT and SIGTERM into a quit event, so these two set a flag
// that the next PeekMessage turns into a close request. Watched from the
// program's start; one that is ignored (nohup) stays ignored.
volatile sig_atomic_t g_hangUp = 0;

void OnHangUp(int) {
    g_hangUp = 1;
}

bool WatchHangUps() {
    for (int signal : {SIGHUP, SIGQUIT}) {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnHangUp;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    return true;
}

const bool g_hangUpsWatched = WatchHangUps();

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ReportFailure(line);
}

// The drivers that make no window anyone can see.
bool InvisibleDriver(const char* name) {
    return name && (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0);
}

bool EnsureVideo() {
    if (g_videoReady) return true;
    if (g_videoReported) return false; // it failed before; the line is out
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
                Report("SDL_VIDEODRIVER=%s makes no visible window; the game needs a display "
                       "(unset SDL_VIDEODRIVER)",
                       SDL_getenv("SDL_VIDEODRIVER") ? SDL_getenv("SDL_VIDEODRIVER") : driver);
                g_videoReported = true;
                return false;
            }
            // The game draws its own cursor sprite and reads the pointer itself.
            SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
            g_videoReady = true;
            return true;
        }
        SDL_Delay(kVideoRetryMs);
    }
    g_videoReported = true;
    if (!DisplayNamed())
        Report("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    else if (SDL_getenv("WAYLAND_DISPLAY"))
        Report("can't reach the display (WAYLAND_DISPLAY=%s, DISPLAY=%s): %s",
               SDL_getenv("WAYLAND_DISPLAY"), SDL_getenv("DISPLAY") ? SDL_getenv("DISPLAY") : "",
               SDL_GetError());
    else
        Report("can't reach the display %s: %s", SDL_getenv("DISPLAY"), SDL_GetError());
    return false;
}

void Post(const Message& message) {
    g_queue.push_back(message);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    Message message;
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (g_window) {
            g_window->width = event.data1;
            g_window->height = event.data2;
        }
        message.type = MessageType::Size;
        message.width = event.data1;
        message.height = event.data2;
        Post(message);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        message.type = MessageType::Paint;
        Post(message);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        message.type = MessageType::Close;
        Post(message);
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
void PumpEvents() {
    if (!g_videoReady) return;
    SDL_Event event;
    InputFeed& feed = Feed();
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: {
            Message message;
            message.type = MessageType::Close;
            Post(message);
            break;
        }
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            feed.motionX += event.motion.xrel;
            feed.motionY += event.motion.yrel;
            g_pointerX = event.motion.x;
            g_pointerY = event.motion.y;
            break;
        case SDL_MOUSEWHEEL:
            feed.motionZ += event.wheel.y * 120;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = ButtonIndex(event.button.button);
            if (index >= 0) feed.buttonQueue.Change(index, event.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = PcScanCode(event.key.keysym.scancode);
            if (code > 0) feed.keys[code] = event.type == SDL_KEYDOWN ? 0x80 : 0;
            break;
        }
        default:
            break;
        }
    }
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
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (mode.w == width && mode.h == height) {
            g_pendingMode = mode;
            g_pendingMode.format = desktop.format; // the depth stays the desktop's
            g_modeChanged = true;
            if (rec::g_on) rec::ModeGranted(width, height);
            return true;
        }
    }
    return false;
}

void RestoreDisplayMode() {
    if (g_modeChanged && g_window && g_window->fullscreenMode) {
        SDL_SetWindowFullscreen(g_window->sdl, 0);
        g_window->fullscreenMode = false;
    }
    g_modeChanged = false;
}

// ---- the window --------------------------------------------------------------------

namespace {
// A popup after a mode switch to a size other than the desktop's takes the
// display over; one of the desktop's own size is a plain borderless window.
Uint32 ModeFlags(int width, int height) {
    if (!g_modeChanged) return 0;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w == width && desktop.h == height)
        return 0;
    return SDL_WINDOW_FULLSCREEN;
}
} // namespace

Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style) {
    if (!title || g_window) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
        Report("can't make a window of %d x %d (each side from 1 to %d)", width, height,
               kMaxWindowSide);
        return nullptr;
    }
    if (!EnsureVideo()) return nullptr;
    Window* window = new Window;
    window->title = title;
    window->width = width;
    window->height = height;
    window->style = style;
    const Uint32 extra = style == WindowStyle::Popup ? ModeFlags(width, height) : 0;
    if (!CreateSdlWindow(window, PixelFormat{}, extra | SDL_WINDOW_HIDDEN)) {
        Report("can't make a window of %d x %d: %s", width, height, SDL_GetError());
        delete window;
        return nullptr;
    }
    if (extra & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowDisplayMode(window->sdl, &g_pendingMode);
        window->fullscreenMode = true;
    }
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    g_window = window;
    if (rec::g_on) rec::WindowMade(width, height, style);
    return window;
}

void GetClientSize(Window* window, int* width, int* height) {
    int w = 0, h = 0;
    if (window && window->sdl) SDL_GetWindowSize(window->sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

// ---- OpenGL ----------------------------------------------------------------------------

int ChoosePixelFormat(Window* window, const PixelFormatRequest& request) {
    if (!window) return 0;
    PixelFormat candidates[8];
    if (PixelFormatCandidates(request, candidates, 8) == 0) return 0;
    g_lastRequest = request;
    return 1;
}

bool SetPixelFormat(Window* window, int formatIndex) {
    if (!window || formatIndex <= 0) return false;
    SDL_Window* before = window->sdl;
    const Uint32 extra = window->fullscreenMode ? SDL_WINDOW_FULLSCREEN : 0;
    if (!ApplyPixelFormat(window, g_lastRequest, extra)) return false;
    if (window->sdl != before) {
        // The format needed a new window: put it where the old one was.
        if (window->fullscreenMode) SDL_SetWindowDisplayMode(window->sdl, &g_pendingMode);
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
        Report("can't make an OpenGL context: %s", SDL_GetError());
        return nullptr;
    }
    return new GLContext{sdl, window};
}

bool MakeCurrent(Window* window, GLContext* context) {
    if (!window || !context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0;
}

void DeleteContext(GLContext* context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == context->sdl) SDL_GL_MakeCurrent(nullptr, nullptr);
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
    if (window->format.alpha > 0 && SDL_GL_GetCurrentContext()) MakeOpaque();
    SDL_GL_SwapWindow(window->sdl);
}

// ---- messages ----------------------------------------------------------------------------

bool PeekMessage(Message* message) {
    if (g_hangUp) {
        g_hangUp = 0;
        Message close;
        close.type = MessageType::Close;
        Post(close);
    }
    if (g_queue.empty()) PumpEvents();
    if (g_queue.empty()) {
        if (rec::g_on) rec::PassBegins(); // the loop's idle turn comes next
        return false;
    }
    if (rec::g_on) rec::Taken(g_queue.front());
    if (message) *message = g_queue.front();
    g_queue.pop_front();
    return true;
}

void PostQuitMessage(int code) {
    Message message;
    message.type = MessageType::Quit;
    message.code = code;
    Post(message);
}

// ---- user interface ------------------------------------------------------------------------

// SDL shows its message box from a process of its own (X11: a fork that
// draws the box and reports the button; Wayland: a dialog program) and waits
// for it, taking no signal as a reason to stop. So while a box is up SIGINT,
// SIGTERM, SIGHUP and SIGQUIT come here instead: the handler kills the box's process, which
// ends SDL's wait, and the game is asked to close. The box's process makes
// itself known through a fork hook; a page shared with it carries its pid
// one way and the request to end the other, so that a signal that comes just
// as the box's process starts is never lost (whichever of the two looks
// second sees the other's mark).
namespace {

struct BoxWatch {
    std::atomic<pid_t> child{0}; // the process showing the box, once it runs
    std::atomic<int> stop{0};    // SIGINT or SIGTERM came while the box was up
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The signals that end a box (and then the game); SIGHUP and SIGQUIT unless
// they are ignored.
constexpr int kBoxSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

BoxWatch* g_boxWatch = nullptr;    // MAP_SHARED: the box's process writes to it
volatile sig_atomic_t g_boxUp = 0; // a box is being shown (copied into a fork)
bool g_endRequested = false;       // a signal ended a box: no more boxes, close

void StopBox(int) {
    g_boxWatch->stop.store(1);
    const pid_t child = g_boxWatch->child.load();
    if (child > 0) kill(child, SIGKILL);
}

// In every child forked while a box is up (only async-signal-safe calls).
void BoxChildStarts() {
    if (!g_boxUp) return;
    g_boxUp = 0; // the forks this one makes are not the box
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    for (int signal : kBoxSignals) sigaction(signal, &plain, nullptr);
    g_boxWatch->child.store(getpid());
    if (g_boxWatch->stop.load()) _exit(1);
}

bool WatchBoxes() {
    if (g_boxWatch) return true;
    void* page =
        mmap(nullptr, sizeof(BoxWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    g_boxWatch = new (page) BoxWatch;
    pthread_atfork(nullptr, nullptr, BoxChildStarts);
    return true;
}

// Holds SIGINT and SIGTERM for the box while it lives; the handlers before
// (SDL's own, once video is up) come back afterwards.
class BoxSignals {
public:
    explicit BoxSignals(bool watching) : watching_(watching) {
        if (!watching_) return;
        g_boxWatch->child.store(0);
        g_boxWatch->stop.store(0);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = StopBox;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kBoxSignals); ++i) {
            sigaction(kBoxSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) sigaction(kBoxSignals[i], &action, nullptr);
        }
        g_boxUp = 1;
    }
    ~BoxSignals() {
        if (!watching_) return;
        g_boxUp = 0;
        for (size_t i = 0; i < std::size(kBoxSignals); ++i)
            sigaction(kBoxSignals[i], &previous_[i], nullptr);
        g_boxWatch->child.store(0);
    }
    bool Stopped() const { return watching_ && g_boxWatch->stop.load(); }

private:
    bool watching_;
    struct sigaction previous_[std::size(kBoxSignals)]{};
};

} // namespace

void MessageBox(const char* text, const char* caption) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (rec::g_on) rec::Box(text);
    // The text goes to stderr whether or not the box can be shown (an X server
    // without core fonts, a desktop without a dialog program): either way the
    // game goes on as after OK.
    std::fprintf(stderr, "tarvel: %s: %s\n", caption, text);
    if (g_endRequested) return; // the game is closing: no more boxes
    bool stopped = false;
    {
        BoxSignals signals(WatchBoxes());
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
        if (stopped) {
            // The signal cut SDL's wait for the box's process short (its
            // Wayland box doesn't wait again): the killed process is reaped
            // here, so that none is left behind.
            const pid_t child = g_boxWatch->child.load();
            if (child > 0)
                while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
                }
        }
    }
    if (stopped) {
        // As if the window's close box had been pressed: the game ends through
        // its own shutdown, with 0, the display mode and the cursor restored.
        g_endRequested = true;
        Message message;
        message.type = MessageType::Close;
        Post(message);
    }
}

void ReportFailure(const char* line) {
    std::fprintf(stderr, "tarvel: %s\n", line ? line : "");
}

int ShowCursor(bool show) {
    g_cursorCount += show ? 1 : -1;
    if (g_videoReady) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

namespace {

bool OnWayland() {
    const char* driver = g_videoReady ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && SDL_strcasecmp(driver, "wayland") == 0;
}

// The frame's left and top extents around the client area: on X11 the window
// manager's (_NET_FRAME_EXTENTS, through SDL), on Wayland the title bar SDL's
// decorations draw above it; 0 where there is no frame (no window manager, a
// popup, fullscreen).
void FrameCorner(int* left, int* top) {
    *left = *top = 0;
    if (SDL_GetWindowFlags(g_window->sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS)) return;
    if (SDL_GetWindowBordersSize(g_window->sdl, top, left, nullptr, nullptr) == 0) return;
    *left = *top = 0;
    if (OnWayland()) *top = kWaylandTitleHeight;
}

} // namespace

// The position is counted from the window's outer top-left corner, so the
// game sees the same numbers wherever the window is put: what a window at
// desktop (0, 0) reads, the count the art's hit areas and the replay scripts use.
void GetCursorPos(int* x, int* y) {
    int gx = 0, gy = 0;
    if (g_window && g_window->sdl) {
        int left = 0, top = 0;
        FrameCorner(&left, &top);
        if (SDL_GetMouseFocus() == g_window->sdl || OnWayland()) {
            // Over the window (or held by a button dragged out of it) the
            // motion events are exact; SDL's global query may answer from a
            // cache that synthetic (and some real) motion never refreshes. A
            // Wayland compositor tells no position outside the window: the
            // last one seen stays.
            gx = left + g_pointerX;
            gy = top + g_pointerY;
        } else if (g_videoReady) {
            // Elsewhere: the desktop position less the frame's corner.
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(g_window->sdl, &wx, &wy);
            SDL_GetGlobalMouseState(&gx, &gy);
            gx -= wx - left;
            gy -= wy - top;
        }
    } else if (g_videoReady) {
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
    const auto elapsed = std::chrono::steady_clock::now() - g_start;
    const auto ms =
        kClockStartMs +
        uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (rec::g_on) rec::Time(ms);
    return ms;
}

} // namespace plat
