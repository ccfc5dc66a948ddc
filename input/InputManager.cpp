#include "input/InputManager.h"

#include "graphics/PixelSpace.h"
#include "graphics/TextureManager.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// Keyboard and mouse, opened in this order: in.openedSteps counts the steps
// done so far. The sequence goes on from the step after the last one that
// succeeded and stops at the first that fails, leaving the later devices
// unopened (null); true once every step has succeeded.
constexpr int kOpenSteps = 9;

bool OpenDevices(InputManager& in) {
    constexpr int kCoop = plat::CoopNonExclusive | plat::CoopForeground;
    while (in.openedSteps < kOpenSteps) {
        int result = plat::InputFailed;
        switch (in.openedSteps) {
        case 0:
            result = plat::CreateInputSystem(&in.directInput);
            break;
        case 1:
            result = plat::CreateDevice(in.directInput, plat::DeviceKind::Keyboard, &in.keyboard);
            break;
        case 2:
            result = plat::SetDataFormat(in.keyboard, plat::DataFormat::Keyboard);
            break;
        case 3:
            result = plat::SetCooperativeLevel(in.keyboard, in.window, kCoop);
            break;
        case 4:
            result = plat::Acquire(in.keyboard);
            break;
        case 5:
            result = plat::CreateDevice(in.directInput, plat::DeviceKind::Mouse, &in.mouse);
            break;
        case 6: // the mouse takes its cooperative level before its data format
            result = plat::SetCooperativeLevel(in.mouse, in.window, kCoop);
            break;
        case 7:
            result = plat::SetDataFormat(in.mouse, plat::DataFormat::Mouse);
            break;
        case 8:
            result = plat::Acquire(in.mouse);
            break;
        }
        if (result < 0) return false;
        ++in.openedSteps;
    }
    return true;
}

void BuildCursorFrames(TexturedQuad frames[4]) {
    for (int i = 0; i < 4; ++i) {
        const float left = float(32 * i) * 0.0078125f;
        const float right = float(32 * i + 32) * 0.0078125f;
        const float top = float(0 + 32) * 0.03125f;
        const float bottom = 0.0f * 0.03125f;
        frames[i] = MakeQuad(0, 0, 32, 32, left, bottom, right, top);
    }
}

} // namespace

void InputManager::Init(plat::Window* window, int width, int height) {
    cursorX = 0;
    cursorY = 0;
    this->window = window;
    openedSteps = 0;
    OpenDevices(*this); // a failure is silent: the cursor is set up all the same
    screenWidth = width;
    screenHeight = height;
    TextureManager* textures = TextureManager::Instance();
    cursorTexture = textures->LoadTexture("Data/Mouse/mouse.tga", -1, false);
    cursorMaskTexture = textures->LoadTexture("Data/Mouse/mouseMask.tga", -1, false);
    BuildCursorFrames(cursorFrames);
}

bool InputManager::Poll() {
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    plat::GetCursorPos(&cursorX, &cursorY);
    for (int b = 0; b < 3; ++b) previousButtons[b] = mouseState.rgbButtons[b] >> 7;
    std::memcpy(previousKeyboardState, keyboardState, sizeof keyboardState);

    // What Init could not open (the window was behind when the game started,
    // say, so the keyboard's Acquire failed and the mouse was never made) is
    // opened here, from the step that failed, until it succeeds. Nothing is
    // read on that turn: the first snapshot comes on the next one, so the
    // opening itself shows no edge. No call goes through an absent device.
    if (openedSteps < kOpenSteps) {
        OpenDevices(*this);
        return false;
    }

    // A failed keyboard read leaves the mouse unread, so no edge shows this
    // turn.
    //
    // A device that went to the background keeps failing its reads until it is
    // acquired again, so a lost read asks for it again (Acquire fails harmlessly
    // while the window is still behind). The window loses both devices at once:
    // a lost keyboard read asks for the mouse too, without reading it, so that
    // both read again on the next turn.
    const int keys = plat::GetDeviceState(keyboard, plat::kKeyboardStateSize, keyboardState);
    if (keys < 0) {
        if (keys == plat::InputLost) {
            plat::Acquire(keyboard);
            if (mouse) plat::Acquire(mouse);
        }
        return false;
    }
    const int buttons = plat::GetDeviceState(mouse, int(sizeof mouseState), &mouseState);
    if (buttons == plat::InputLost) plat::Acquire(mouse);
    return buttons >= 0;
}

ButtonState InputManager::MouseButtonState(int button) {
    if (button < 0 || button > 2) return Up; // only three buttons are tracked
    const bool down = mouseState.rgbButtons[button] & 0x80;
    const bool was = previousButtons[button] != 0;
    if (down) return was ? Held : Pressed;
    return was ? Released : Up;
}

ButtonState InputManager::KeyState(int key) {
    if (key < 0 || key >= plat::kKeyboardStateSize) return Up;
    const bool down = keyboardState[key] & 0x80;
    const bool was = previousKeyboardState[key] & 0x80;
    if (down) return was ? Held : Pressed;
    return was ? Released : Up;
}

CursorOffset InputManager::CursorDelta() {
    return {previousCursorX - cursorX, previousCursorY - cursorY};
}

void InputManager::DrawCursor() {
    BeginPixelOverlay(screenWidth, screenHeight);
    // Desktop y grows downwards, GL's upwards: the flip is taken in integers.
    glTranslatef(float(cursorX), float(screenHeight - cursorY), 0);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    // The panel writes cursorFrame; a value outside the strip draws its nearest picture.
    const int frame = cursorFrame < 0 ? 0 : (cursorFrame > 3 ? 3 : cursorFrame);
    const TexturedQuad& quad = cursorFrames[frame];
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(cursorMaskTexture));
    DrawQuad(quad);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, GLuint(cursorTexture));
    DrawQuad(quad);
    glDisable(GL_BLEND);

    EndPixelOverlay();
}
