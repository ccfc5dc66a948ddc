// The keyboard and mouse snapshot devices, shared by the SDL, scripted and web
// backends. A backend
// feeds the raw state (keys down, button transitions, motion, foreground) into
// the feed; the devices turn it into snapshots with the acquire/lose rules of a
// foreground, non-exclusive device. Internal to platform/.
#pragma once

#include "platform/common/button_queue.h"
#include "platform/platform.h"

namespace plat {

struct InputFeed {
    uint8_t keys[kKeyboardStateSize] = {};         // by PC scan code, 0x80 while down now
    KeyQueue keyQueue;                             // key transitions not read yet, in order
    uint8_t shownKeys[kKeyboardStateSize] = {};    // as the keyboard's last read handed them out
    ButtonQueue buttonQueue;                       // transitions not read yet, in order
    uint8_t buttons[4] = {};                       // as the mouse's last read handed them out
    int32_t motionX = 0, motionY = 0, motionZ = 0; // since the mouse was last read
    bool foreground = true;
};

InputFeed& Feed();
// A backend's events into the feed: a button's transition (a button outside
// 0..3 is ignored), motion along x, y and the wheel, a key by PC scan code
// (outside 0..255 ignored), and every key and button let go at once (input
// held while the window goes away would stay down). A key's transitions are
// queued as the buttons' are: each read of the keyboard hands out one a key,
// oldest first, while `keys` (and the key state) says what is down now; each
// transition goes to the recorder as it comes.
void FeedButton(int button, bool down);
void FeedMotion(int32_t dx, int32_t dy, int32_t dz);
void FeedKey(int scanCode, bool down);
void FeedReleaseAll();
// The virtual key of a PC scan code among those the game reads; 0 otherwise.
int VirtualKeyOfScanCode(int scanCode);
// The key state of a virtual key, from the feed's keys: 0x80 set while down.
int16_t FeedKeyState(int virtualKey);

// Every step a device can fail at; a backend may make any of them fail.
enum class DeviceStep {
    CreateSystem,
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
};

// Defined by each backend.
bool BackendFailsStep(DeviceStep step);
void BackendPumpInput(); // bring the feed up to date before a read

// Called by a backend when the window goes to the background or comes back.
// Coming back forgets the motion and the button transitions fed while the
// window was behind (the buttons read as they are now); what is fed after it
// is kept, so a click that came with the focus reads as a click even though
// the mouse is acquired again only on the game's next read.
void SetForeground(bool foreground);
// Destroys every device (a fresh machine, for the scripted backend).
void ResetDevices();
// Calls made through the device entry points since the last reset.
int DeviceCallCount();

} // namespace plat
