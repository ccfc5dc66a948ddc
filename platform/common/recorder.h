// The recorder: sits between a backend and the contract and writes, as a
// replay script (the language of tools/replay/Replay.h), what every pass of
// the loop read from the layer. A backend calls the hooks below with the
// values it hands to the game; with no recording running each hook costs one
// test of a flag. Internal to platform/.
//
// What a pass is, seen from below the contract: the loop takes messages until
// PeekMessage finds the queue empty, then runs one idle turn. So the empty
// PeekMessage opens a pass, and what the layer answers until the next one
// belongs to it. The backends read the input state of a pass from the state
// their last PeekMessage left (no events are taken while the turn reads), so
// a pass sees one snapshot of pointer, buttons, keys and focus, and the script
// says it with the commands that set them before a `pass`.
//
// What the script holds:
//   - start-up: `options` (the tokens of options.txt as the game is about to
//     read it, or `missing`), `display` and `mode` (the display's mode and a
//     mode switch that was granted), `window` (the size and style made) and
//     `box` (each message box, answered at once by the replay);
//   - per pass: the state that changed since the pass before (`move`,
//     `press`/`release`, `key`, `focus`, `fail` for a device read that
//     failed; on a backend that queues key transitions, `key` lines are each
//     transition in the order it came, several for one key when a press was
//     shorter than a pass), the messages taken before it (`resize`, `paint`, `close`), and
//     `pass T [T2 ...]`: the millisecond counter as each read of the pass
//     answered it (one value when all reads agreed);
//   - passes in which nothing but the clock changed are not written one by
//     one: a run of them becomes `idle N T` (N passes, the counter going
//     evenly up to T, the last of them at exactly T), cut every few seconds.
#pragma once

#include "platform/platform.h"

namespace plat::rec {

extern bool g_on; // a recording is running

void Time(uint32_t ms);                     // a TimeGetTime answer
void Pointer(int x, int y);                 // a GetCursorPos answer
void Taken(const Message& message);         // PeekMessage handed a message up
void PassBegins();                          // PeekMessage found the queue empty
void Focus(bool foreground);                // the window gained or lost the foreground
void DeviceRead(bool keyboard, int result); // a GetDeviceState answer
void Key(int scanCode, bool down);          // a key's transition came into the key queue
void Box(const char* text);                 // a message box is about to show
void WindowMade(int width, int height, WindowStyle style);
// The window shows the game at a scale other than 1 (or fitted in a window of
// width x height): a comment line, for the reader.
void ShownAt(int scale, bool fit, int width, int height);
void DisplayRead(const DisplayMode& mode); // GetCurrentDisplayMode's answer
void ModeGranted(int width, int height);   // ChangeDisplayMode succeeded
// Everything up to now into the file: the pass under way ends here (call it
// only after the pass's last read, as the page does while the game waits for
// its next frame), a run of idle passes is written as far as it goes, and the
// buffer goes to disk.
void Flush();

} // namespace plat::rec
