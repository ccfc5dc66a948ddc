/*
 * Presents a keyboard and a mouse read by snapshot on top of one process-wide feed. The Feed
 * functions put keys, buttons and motion into g_feed, and GetDeviceState draws them out: one
 * transition per key or button, and the whole motion sum. A device has to be created, given its
 * data format and acquired before a read succeeds. Losing the foreground unacquires the devices,
 * and their reads give InputLost until Acquire succeeds again. Devices of one kind share the feed,
 * so what one reads is gone for the other.
 */
#include "platform/common/input_devices.h"
#include "platform/common/recorder.h"

#include <cstring>
#include <vector>

namespace plat {

struct InputSystem {
    int unused = 0;
};

struct InputDevice {
    DeviceKind kind = DeviceKind::Keyboard;
    bool formatSet = false;
    bool cooperativeSet = false;
    bool acquired = false;
    // Lost because the window went behind: its fresh start was made when
    // the window came back (SetForeground), not at the next Acquire.
    bool lostToBackground = false;
};

namespace {
InputFeed g_feed;
// Owns the devices CreateDevice makes. ResetDevices deletes them, so a pointer handed out earlier
// must not be used after it.
std::vector<InputDevice*> g_devices;
std::vector<InputSystem*> g_systems;
int g_calls = 0;

bool Fails(DeviceStep step) {
    return BackendFailsStep(step);
}
} // namespace

InputFeed& Feed() {
    return g_feed;
}

void FeedButton(int button, bool down) {
    g_feed.buttonQueue.Change(button, down); // it ignores a button it hasn't
}

void FeedMotion(int32_t dx, int32_t dy, int32_t dz) {
    g_feed.motionX += dx;
    g_feed.motionY += dy;
    g_feed.motionZ += dz;
}

void FeedKey(int scanCode, bool down) {
    if (!g_feed.keyQueue.Change(scanCode, down)) return; // out of range, or no change
    // `keys` takes the newest state at once, for FeedKeyState, while `shownKeys` moves one
    // transition per keyboard read and can lag behind it.
    g_feed.keys[scanCode] = down ? 0x80 : 0;
    if (rec::g_on) rec::Key(scanCode, down);
}

void FeedReleaseAll() {
    // The releases are queued like any others, so a key whose press is still unread reads down
    // once before it reads up. Keys already up are ignored and not recorded.
    for (int code = 0; code < kKeyboardStateSize; ++code) FeedKey(code, false);
    for (int button = 0; button < ButtonQueue::kButtons; ++button)
        g_feed.buttonQueue.Change(button, false);
}

int VirtualKeyOfScanCode(int scanCode) {
    switch (scanCode) {
    case KEY_UP:
        return VK_UP;
    case KEY_DOWN:
        return VK_DOWN;
    case KEY_LEFT:
        return VK_LEFT;
    case KEY_RIGHT:
        return VK_RIGHT;
    case KEY_W:
        return VK_W;
    case KEY_A:
        return VK_A;
    case KEY_S:
        return VK_S;
    case KEY_D:
        return VK_D;
    default:
        return 0;
    }
}

// Answers from the newest state fed, not from the last snapshot. 0xFF80 as int16_t is -128, so a
// test of the sign and a test of bit 7 both see the key as down.
int16_t FeedKeyState(int virtualKey) {
    for (int code = 0; code < kKeyboardStateSize; ++code)
        if (VirtualKeyOfScanCode(code) == virtualKey && (g_feed.keys[code] & 0x80))
            return int16_t(0xFF80);
    return 0;
}

namespace {
// The motion and the buttons start from now, with no history from before.
void FreshStart() {
    g_feed.motionX = g_feed.motionY = g_feed.motionZ = 0;
    g_feed.buttonQueue.Settle();
}
} // namespace

void SetForeground(bool foreground) {
    if (rec::g_on) rec::Focus(foreground);
    // Only a change from behind to front starts afresh; being told true twice keeps the pending
    // transitions.
    const bool cameBack = foreground && !g_feed.foreground;
    g_feed.foreground = foreground;
    if (cameBack) {
        FreshStart();
        g_feed.keyQueue.Settle();
    }
    if (!foreground)
        for (InputDevice* device : g_devices) {
            // The mark is set before `acquired` is cleared. A second loss in a row finds
            // `acquired` false and leaves the mark standing.
            if (device->acquired) device->lostToBackground = true;
            device->acquired = false;
        }
}

void ResetDevices() {
    for (InputDevice* device : g_devices) delete device;
    for (InputSystem* system : g_systems) delete system;
    g_devices.clear();
    g_systems.clear();
    g_feed = InputFeed{};
    g_calls = 0;
}

int DeviceCallCount() {
    return g_calls;
}

int CreateInputSystem(InputSystem** system) {
    ++g_calls;
    if (!system) return InputFailed;
    *system = nullptr;
    if (Fails(DeviceStep::CreateSystem)) return InputFailed;
    *system = new InputSystem;
    g_systems.push_back(*system);
    return InputOk;
}

// Once both pointers have passed the check, a failure leaves *device null.
int CreateDevice(InputSystem* system, DeviceKind kind, InputDevice** device) {
    ++g_calls;
    if (!system || !device) return InputFailed;
    *device = nullptr;
    if (Fails(kind == DeviceKind::Keyboard ? DeviceStep::CreateKeyboard : DeviceStep::CreateMouse))
        return InputFailed;
    *device = new InputDevice;
    (*device)->kind = kind;
    g_devices.push_back(*device);
    return InputOk;
}

int SetDataFormat(InputDevice* device, DataFormat format) {
    ++g_calls;
    if (!device) return InputFailed;
    const bool keyboard = device->kind == DeviceKind::Keyboard;
    if (Fails(keyboard ? DeviceStep::KeyboardDataFormat : DeviceStep::MouseDataFormat))
        return InputFailed;
    if ((format == DataFormat::Keyboard) != keyboard) return InputFailed;
    device->formatSet = true;
    return InputOk;
}

int SetCooperativeLevel(InputDevice* device, Window* window, int flags) {
    ++g_calls;
    if (!device || !window) return InputFailed;
    const bool keyboard = device->kind == DeviceKind::Keyboard;
    if (Fails(keyboard ? DeviceStep::KeyboardCooperativeLevel : DeviceStep::MouseCooperativeLevel))
        return InputFailed;
    // Exactly one of each pair, as the usual device API insists.
    const bool exclusive = flags & CoopExclusive, nonExclusive = flags & CoopNonExclusive;
    const bool fore = flags & CoopForeground, back = flags & CoopBackground;
    // InputManager's NonExclusive with Foreground passes, as each pair differs; flags of 0 fail,
    // as both pairs are equal.
    if (exclusive == nonExclusive || fore == back) return InputFailed;
    device->cooperativeSet = true;
    return InputOk;
}

int Acquire(InputDevice* device) {
    ++g_calls;
    if (!device || !device->formatSet) return InputFailed;
    const bool keyboard = device->kind == DeviceKind::Keyboard;
    if (Fails(keyboard ? DeviceStep::KeyboardAcquire : DeviceStep::MouseAcquire))
        return InputFailed;
    // Pumped before the test below, so that a focus change the pump delivers already counts in
    // this call.
    BackendPumpInput();
    if (!g_feed.foreground) return InputNotForeground;
    // Acquired afresh: the keys start from those down now, the motion and the
    // buttons from now, with no history from while the device was away. A
    // device lost to the background started afresh when the window came
    // back; what came since (the click that brought it back) is the player's.
    if (!device->acquired && !device->lostToBackground) {
        if (keyboard)
            g_feed.keyQueue.Settle();
        else
            FreshStart();
    }
    device->lostToBackground = false;
    device->acquired = true;
    return InputOk;
}

int Unacquire(InputDevice* device) {
    ++g_calls;
    if (!device) return InputFailed;
    device->acquired = false;
    // With the mark cleared, the next Acquire starts afresh even if the window had been behind.
    device->lostToBackground = false;
    return InputOk;
}

namespace {
int ReadDevice(InputDevice* device, int size, void* data) {
    if (!device || !data) return InputFailed;
    const bool keyboard = device->kind == DeviceKind::Keyboard;
    if (size != (keyboard ? kKeyboardStateSize : int(sizeof(MouseState)))) return InputFailed;
    BackendPumpInput();
    if (!device->acquired) return InputLost;
    // A failure here comes before anything is taken, so the pending transitions and motion stay
    // for the next read.
    if (Fails(keyboard ? DeviceStep::KeyboardRead : DeviceStep::MouseRead)) return InputFailed;
    if (keyboard) {
        g_feed.keyQueue.Take(g_feed.shownKeys); // one transition a key, oldest first
        std::memcpy(data, g_feed.shownKeys, kKeyboardStateSize);
    } else {
        MouseState state;
        state.lX = g_feed.motionX;
        state.lY = g_feed.motionY;
        state.lZ = g_feed.motionZ;
        g_feed.buttonQueue.Take(g_feed.buttons); // one transition a button, oldest first
        std::memcpy(state.rgbButtons, g_feed.buttons, 4);
        // Zeroed once copied, so each movement is reported once: 3 and then 4 fed between two
        // reads give 7, and the next read gives 0.
        g_feed.motionX = g_feed.motionY = g_feed.motionZ = 0;
        std::memcpy(data, &state, sizeof state);
    }
    return InputOk;
}
} // namespace

int GetDeviceState(InputDevice* device, int size, void* data) {
    ++g_calls;
    const int result = ReadDevice(device, size, data);
    if (rec::g_on && device) rec::DeviceRead(device->kind == DeviceKind::Keyboard, result);
    return result;
}

} // namespace plat
