// Controls of the scripted backend (platform_script.cpp), for tests and the
// replay runner. Everything the game reads from the platform - time, pointer,
// buttons, keys, focus, window messages - comes from the values set here, so a
// run is fully determined by the calls made (see platform/journal.h for the
// text form of the same stream).
//
// Supports: a manual millisecond clock, a capture of the sound stream mixed as
// the clock moves, the desktop pointer and four mouse
// buttons, the keyboard by scan code (the virtual keys follow), foreground
// focus, queued window messages, a list of display modes, faults injected at
// every step that can fail, and observation of what the game did (message
// boxes, the cursor counter, presented frames, the display mode).
// Doesn't support: real devices or windows on a screen; GL is a real Mesa
// context on SDL's offscreen driver, so pixels can be read back with
// glReadPixels after a frame (the back buffer stays readable after the swap).
#pragma once

#include "platform/common/present.h"

#include "platform/platform.h"

#include <string>
#include <vector>

namespace plat::script {

// Back to a fresh machine: time 0, pointer (0, 0), nothing held, in the
// foreground, an empty queue, no faults, one display mode of 1024 x 768 x 24,
// no window (an existing one and its contexts are destroyed), cursor count 0,
// no message boxes or failure lines recorded.
void Reset();

// ---- time and input --------------------------------------------------------
void SetTime(uint32_t ms);
void AdvanceTime(uint32_t ms);
// The next TimeGetTime calls answer these values in turn (each becomes the
// time); later calls answer the last. SetTime and AdvanceTime drop the rest.
void QueueTimes(const std::vector<uint32_t>& reads);
uint32_t Time();
void SetCursor(int x, int y); // desktop pixels, y down; the mouse device sees the motion
// 0 left, 1 right, 2 middle, 3 fourth. Each change is a transition the mouse's
// reads hand out one a read, in order, as a real mouse's are.
void SetButton(int button, bool down);
void SetKey(int scanCode, bool down); // KEY_*; arrows and W, A, S, D also set the virtual keys
void SetFocus(bool foreground);       // losing it unacquires every device

// ---- window messages -------------------------------------------------------
void PostClose();
void PostPaint();
// The window's client area becomes width x height and a Size message is queued.
// The drawing surface takes the new size too (not for 0 or less).
void Resize(int width, int height);

// The swaps from here on show the game's picture as the desktop backends do
// (platform/common/present.h) at this layout; null: plain swaps again. For
// the benchmark of the presentation step. Reset goes back to plain swaps.
void PresentAt(const present::Layout* layout);
// The current context's GL calls by name, for a presentation step of a test's own.
void* GlProc(const char* name);

// ---- the display -------------------------------------------------------------
// The modes the display offers; the first is the desktop's mode.
void SetDisplayModes(const std::vector<DisplayMode>& modes);

// ---- faults ------------------------------------------------------------------
enum class Fault {
    ReadDisplayMode,
    CreateWindow,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    CreateInputSystem,
    CreateKeyboard,
    KeyboardDataFormat,
    KeyboardCooperativeLevel,
    KeyboardAcquire,
    CreateMouse,
    MouseCooperativeLevel,
    MouseDataFormat,
    MouseAcquire,
    KeyboardRead,
    MouseRead,
    OpenAudio, // no sound device: OpenAudio fails with its line
    Count
};
void SetFault(Fault fault, bool on);
const char* FaultName(Fault fault);

// ---- sound -------------------------------------------------------------------
// While the stream is open, every move of the clock forward (SetTime,
// AdvanceTime, a queued read) mixes the samples of the time it moved: after
// T ms of clock since the stream opened the capture holds exactly T * rate /
// 1000 frames (rounded down), so a sound started in a pass is silent before
// that pass's time and plays from it. The stream outlives Reset, which
// empties the capture and counts from there.
const std::vector<int16_t>& AudioCapture(); // interleaved, as the stream has it
const std::vector<int>& AudioPassFrames();  // the frames each move of the clock mixed
bool AudioOpen();

// ---- observation -------------------------------------------------------------
const std::vector<std::string>& MessageBoxes(); // texts, in order shown
// The lines ReportFailure was given (the SDL backend writes them to stderr).
const std::vector<std::string>& FailureReports();
int CursorCount();         // the system cursor's display counter
int FramesPresented();     // SwapBuffers calls since Reset
bool DisplayModeChanged(); // a ChangeDisplayMode is in force
DisplayMode CurrentDisplayMode();
bool WindowExists();
WindowStyle CurrentWindowStyle();
std::string WindowTitle();
int PendingMessages();
// Number of calls made through each input device entry point since Reset.
int DeviceCalls();

// A window with a current GL context of the given size, made the same way the
// game makes its own; for tests of drawing code that don't run the game.
// Returns false when no context could be made.
bool OpenTestContext(int width, int height);
// Before the first window: true draws into a window shown on the X display
// named by DISPLAY instead of the offscreen driver's, for benchmarks of what a
// user sees. Reset doesn't change it.
void UseDisplay(bool shown);

} // namespace plat::script
