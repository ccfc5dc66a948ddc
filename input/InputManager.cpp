#include "input/InputManager.h"

#include "graphics/PixelSpace.h"
#include "graphics/TextureManager.h"

#include <GL/gl.h>

namespace {

// Keyboard and mouse, opened in this order; the first failing step ends the
// sequence and leaves the later devices unopened (null).
bool OpenDevices(InputManager& in, plat::Window* window) {
    constexpr int kCoop = plat::CoopNonExclusive | plat::CoopForeground;
    if (plat::CreateInputSystem(&in.directInput) < 0) return false;
    if (plat::CreateDevice(in.directInput, plat::DeviceKind::Keyboard, &in.keyboard) < 0)
        return false;
    if (plat::SetDataFormat(in.keyboard, plat::DataFormat::Keyboard) < 0) return false;
    if (plat::SetCooperativeLevel(in.keyboard, window, kCoop) < 0) return false;
    if (plat::Acquire(in.keyboard) < 0) return false;
    if (plat::CreateDevice(in.directInput, plat::DeviceKind::Mouse, &in.mouse) < 0) return false;
    // The mouse takes its cooperative level before its data format.
    if (plat::SetCooperativeLevel(in.mouse, window, kCoop) < 0) return false;
    if (plat::SetDataFormat(in.mouse, plat::DataFormat::Mouse) < 0) return false;
    return plat::Acquire(in.mouse) >= 0;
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
    OpenDevices(*this, window); // a failure is silent: the cursor is set up all the same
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

    // A device that Init could not create is never called; its snapshot stays
    // as it is (zero) and the poll reports failure, as for a failed read. A
    // failed keyboard read leaves the mouse unread, so no edge shows this turn.
    //
    // A device that went to the background keeps failing its reads until it is
    // acquired again, so a lost read asks for it again (Acquire fails harmlessly
    // while the window is still behind). The window loses both devices at once:
    // a lost keyboard read asks for the mouse too, without reading it, so that
    // both read again on the next turn.
    if (!keyboard) return false;
    const int keys = plat::GetDeviceState(keyboard, plat::kKeyboardStateSize, keyboardState);
    if (keys < 0) {
        if (keys == plat::InputLost) {
            plat::Acquire(keyboard);
            if (mouse) plat::Acquire(mouse);
        }
        return false;
    }
    if (!mouse) return false;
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
