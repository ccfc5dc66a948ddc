// The platform layer: everything the game needs from the operating system,
// in the game's own terms. It is the only code that talks to SDL, Win32 or
// the browser.
//
// One contract, four backends (link exactly one):
//   platform_sdl.cpp    - the real game: an SDL2 window with an OpenGL context,
//                         SDL's event queue, message box, cursor and keyboard.
//   platform_win32.cpp  - the real game on Windows: a Win32 window with a WGL
//                         context, the thread's message queue, MessageBoxA,
//                         DirectInput 8 devices, timeGetTime.
//   platform_web.cpp    - the game in a web page (Emscripten): a canvas with an
//                         EGL context over WebGL, the page's events, alert(),
//                         performance.now(); the GL calls WebGL's emulation
//                         lacks come from platform/web/gl_layer.h.
//   platform_script.cpp - tests and the replay runner: time, pointer, buttons,
//                         keys, focus and window messages come from a script
//                         (platform/script/script.h); OpenGL is a real Mesa context
//                         on SDL's offscreen video driver.
// The code above this header can't tell which one runs.
// platform/template/ holds a backend of stubs to copy for a port to another
// system; platform/README.md says which program links which folder.
//
// Supports:
//   - one window with a client area of an exact size, asked for at desktop
//     (0, 0) (a window manager or compositor may put it elsewhere, and the
//     player may move it), framed and resizable, or a borderless popup for
//     fullscreen
//   - reading the current display mode, switching to an exact width x height
//     (refused when the display has no such mode) and restoring it
//   - a pixel-format request (RGBA, double buffer, colour and depth bits),
//     an OpenGL 1.1 compatible context, make-current, delete, buffer swap
//     (no swap interval is set)
//   - a message queue: size, paint, close (the close box, SIGINT, SIGTERM,
//     SIGHUP, SIGQUIT)
//     and quit with its code; peek-and-remove without waiting
//   - a modal message box with one OK button
//   - the system cursor's display counter (hidden while below 0), the key
//     state of virtual keys, and the cursor position in desktop pixels
//     counted from the window's outer top-left corner (frame included), y
//     down. For a window at desktop (0, 0), or fullscreen, that is the
//     desktop position the game's layout was made for; counted from the
//     corner, the same numbers hold wherever the window is (a Wayland
//     compositor gives no desktop positions at all). A pointer outside the
//     window reads outside it (negative, or past the size).
//   - a 32-bit millisecond counter from a monotonic clock, counting from the
//     program's start plus 60000 (a machine booted a minute ago, so the frame
//     clock's first tick closes its first counting window) and wrapping at
//     2^32; the scripted backend's counter is the script's own clock
//   - keyboard and mouse snapshot devices that are acquired, read and lost
//     when the window loses the foreground; the mouse's buttons keep every
//     transition since the last read and hand them out one a read, in order
//     (16 a button at most, the oldest pairs dropped first), so a click
//     shorter than a frame reads down in one read and up in the next; the
//     keyboard's keys do the same (16 transitions a key), while GetKeyState
//     says what is down now
//   - opening a regular file for reading without ever waiting
//   - one line on the error stream for a failure the game can't show
//   - one sound output stream: 16-bit signed samples, interleaved, at the
//     rate and channel count asked for (the game asks 48000 Hz stereo),
//     pulled from a fill call the backend makes where its stream needs it
//     (SDL's audio thread, a Win32 thread over waveOut, the page's Web Audio
//     callback; the scripted backend mixes on the clock's moves)
// Doesn't support:
//   - more than one window, child windows, menus, icons
//   - text input, key repeat, key messages (input is read by snapshot)
//   - vsync control, multisampling, stencil or accumulation buffers
//   - more than one display
//   - sound input, more than one output stream, choosing the output device
#pragma once

#include <cstdint>
#include <cstdio>

namespace plat {

struct Window;    // the one main window; owned by the layer
struct GLContext; // an OpenGL rendering context

// ---- display modes -------------------------------------------------------

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The mode the display shows now. False when it can't be read.
bool GetCurrentDisplayMode(DisplayMode* mode);
// Switches to exactly width x height at the current depth, for as long as the
// program runs. False (and nothing changed) when the display has no such mode.
bool ChangeDisplayMode(int width, int height);
// Back to the desktop's own mode; harmless when nothing was changed.
void RestoreDisplayMode();

// ---- the window ------------------------------------------------------------

enum class WindowStyle { Framed, Popup };

// Creates, shows and focuses the window with a client area of exactly
// width x height, its outer top-left corner at desktop (0, 0). Null on failure.
// The SDL and scripted backends refuse a side below 1 or above 16384; the
// Win32 one hands any size to the system and fails only when the system makes
// no window.
Window* CreateAppWindow(const char* title, int width, int height, WindowStyle style);
// The client area's size, as the window has it now.
void GetClientSize(Window* window, int* width, int* height);

// ---- presentation ----------------------------------------------------------
//
// The game always draws its W x H picture (options.txt's size) as in a W x H
// window; the layer shows it at a scale in the real window and maps the
// pointer back into the game's pixels.

enum class ScaleMode {
    Desktop, // the desktop's own scale (1 on a 96-dpi desktop)
    Fixed,   // factor x the game's size
    Fit,     // a resizable window; the picture the largest that fits
};
struct Presentation {
    ScaleMode mode = ScaleMode::Desktop;
    int factor = 0; // Fixed: 1..8
};
// "1".."8" or "fit"; false (and *presentation unchanged) for anything else.
bool ParseScale(const char* text, Presentation* presentation);
// The launcher's choice, before the window is made. Desktop unless set.
void SetPresentation(const Presentation& presentation);

// ---- OpenGL ----------------------------------------------------------------

struct PixelFormatRequest {
    int colorBits = 24; // 0..255
    int depthBits = 24; // 0..255
    bool doubleBuffer = true;
};

// The index (1 or more) of the format closest to the request, or 0 when the
// request can't be met at all.
int ChoosePixelFormat(Window* window, const PixelFormatRequest& request);
// Gives the window the chosen format. False on failure.
bool SetPixelFormat(Window* window, int formatIndex);
// A compatibility-profile context for the window's pixel format; null when none
// could be made (for example when no pixel format was set).
GLContext* CreateContext(Window* window);
// Makes the context current on the window; null, null releases the current one.
bool MakeCurrent(Window* window, GLContext* context);
void DeleteContext(GLContext* context);
void SwapBuffers(Window* window);

// ---- messages --------------------------------------------------------------

enum class MessageType {
    Size,  // the client area changed: width, height
    Paint, // the window wants repainting
    Close, // the user asked to close the window (close box, SIGINT, SIGTERM, SIGHUP, SIGQUIT)
    Quit,  // the loop should end: code
};

struct Message {
    MessageType type = MessageType::Paint;
    int width = 0;  // Size
    int height = 0; // Size
    int code = 0;   // Quit
};

// Takes the oldest pending message off the queue; false when there is none.
// Never waits.
bool PeekMessage(Message* message);
// Queues a Quit message with the given code behind the pending ones.
void PostQuitMessage(int code);

// ---- user interface --------------------------------------------------------

// A modal box with the caption and one OK button; returns when it is closed.
void MessageBox(const char* text, const char* caption);
// Adds 1 (show) or -1 (hide) to the system cursor's display counter and
// returns the new count. The cursor is visible while the count is 0 or more.
int ShowCursor(bool show);
// The cursor position in pixels from the window's outer top-left corner, y
// growing downwards (the desktop position while the window is at (0, 0)).
void GetCursorPos(int* x, int* y);

// Virtual keys the game reads.
enum VirtualKey : int {
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_A = 0x41,
    VK_D = 0x44,
    VK_S = 0x53,
    VK_W = 0x57,
};
// Bit 0x80 is set while the key is down.
int16_t GetKeyState(int virtualKey);

// Milliseconds since the program started plus 60000, wrapping at 2^32.
uint32_t TimeGetTime();

// ---- files and failures ----------------------------------------------------

// Opens a regular file for reading (binary). Null when it is missing, can't
// be read, or is no regular file: a folder, a FIFO or a device is refused
// without waiting for it.
std::FILE* OpenReadFile(const char* path);
// The settings file the game reads: "options.txt" in the working directory
// unless the launcher named another one (the player's own, or --options).
const char* OptionsFilePath();
void SetOptionsFilePath(const char* path);
// The game refused the settings file the launcher named (SetOptionsFilePath
// with a name): one line on stderr names it, "tarvel: the settings file FILE
// can't be read: WHY", for the player's box can't. WHY null: why the last
// OpenReadFile refused its file. Nothing for the game folder's options.txt.
void ReportOptionsFileRefused(const char* why);
// True when the error stream is a terminal someone reads.
bool StderrIsTerminal();
// A failure the game has no other way of showing: one line on the error
// stream (the SDL backend writes "tarvel: LINE" to stderr; the scripted one
// records it, see script.h).
void ReportFailure(const char* line);

// ---- sound -------------------------------------------------------------------
//
// One output stream of 16-bit signed samples, channels interleaved (left
// first). Nothing opens it but OpenAudio: a game that plays no sound never
// touches the system's sound.

// Fills `frames` frames (frames x channels samples) of the stream. Called
// where the stream needs it: on the system's audio thread (SDL, Win32), in the
// page's audio callback, or, in the scripted backend, on the caller's thread
// as the clock moves. It must not wait on the game's frame loop.
using AudioFill = void (*)(void* user, int16_t* samples, int frames);

constexpr int kAudioRate = 48000; // the stream the game asks for
constexpr int kAudioChannels = 2;

// Opens the stream and starts calling `fill`. False when the system has no
// device for it (no sound server, SDL's dummy driver, Wine without a sound
// driver, a page without Web Audio); the backend has then reported one line
// saying why (ReportFailure). A second open while one is open fails.
bool OpenAudio(int rate, int channels, AudioFill fill, void* user);
// Stops the calls (none runs once this returns) and closes the stream;
// harmless when none is open.
void CloseAudio();

// ---- input devices ---------------------------------------------------------
//
// Snapshot devices for the keyboard and the mouse. Every call returns a result
// code: 0 or more is success, negative is failure. A device is acquired with
// Acquire, which fails while the window is not in the foreground; it loses the
// acquisition when the window loses the foreground, and from then on reads fail
// with InputLost until it is acquired again.

struct InputSystem;
struct InputDevice;

enum InputResult : int {
    InputOk = 0,
    InputFailed = -1,        // the call failed
    InputLost = -2,          // the device is not acquired (lost the foreground)
    InputNotForeground = -3, // Acquire while the window is in the background
};

enum class DeviceKind { Keyboard, Mouse };
enum class DataFormat { Keyboard, Mouse }; // 256-byte snapshot, 16-byte snapshot

enum CooperativeFlags : int {
    CoopExclusive = 1,
    CoopNonExclusive = 2,
    CoopForeground = 4,
    CoopBackground = 8,
};

// The keyboard snapshot: 256 bytes, indexed by PC set-1 scan code (KEY_*),
// bit 0x80 set while the key is down.
constexpr int kKeyboardStateSize = 256;
enum KeyCode : int {
    KEY_ESCAPE = 0x01,
    KEY_W = 0x11,
    KEY_ENTER = 0x1C,
    KEY_A = 0x1E,
    KEY_S = 0x1F,
    KEY_D = 0x20,
    KEY_SPACE = 0x39,
    KEY_UP = 0xC8,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_DOWN = 0xD0,
};

// The mouse snapshot: relative motion since the last read and four buttons,
// bit 0x80 set while down (each button's next transition since the last read,
// or its state when none is waiting). 16 bytes.
struct MouseState {
    int32_t lX = 0;
    int32_t lY = 0;
    int32_t lZ = 0;
    uint8_t rgbButtons[4] = {0, 0, 0, 0};
};
static_assert(sizeof(MouseState) == 16);

int CreateInputSystem(InputSystem** system);
int CreateDevice(InputSystem* system, DeviceKind kind, InputDevice** device);
int SetDataFormat(InputDevice* device, DataFormat format);
int SetCooperativeLevel(InputDevice* device, Window* window, int flags);
int Acquire(InputDevice* device);
int Unacquire(InputDevice* device);
// Copies the snapshot (size must match the data format) into data.
int GetDeviceState(InputDevice* device, int size, void* data);

// ---- recording -------------------------------------------------------------
//
// Writes what every pass of the loop reads from this layer to a file, as a
// replay script that tarvel-replay plays back to the same frames (see
// platform/common/recorder.h). The game above can't tell. Nothing is written for a
// pass in which only the clock moved; the file is complete when the program
// ends (normally, or by SIGINT, SIGTERM, SIGHUP or SIGQUIT, which arrive as a
// close request). A file that can't be made or written gives one line on
// stderr and the game plays on unrecorded.
//
// The recording never holds the game up and never leaves half a line: a
// stream (a pipe, a FIFO) is written without waiting, a file whole lines at a
// time (a full disk cuts it back to its last whole line and stops). A file is
// replaced only once its first lines are written, under a lock that turns a
// second recorder of it away; the game's own files are never recorded over.
//
// OpenRecording opens the file (a relative name is taken from the working
// directory now), BeginRecording starts writing once the working directory is
// the game folder; StartRecording is both at once.
bool OpenRecording(const char* path);
bool BeginRecording();
bool StartRecording(const char* path);
// Everything written and the file closed (at exit this happens by itself).
void StopRecording();

} // namespace plat
