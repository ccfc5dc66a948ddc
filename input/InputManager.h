// The mouse and keyboard: one snapshot of each per idle turn, mouse-button
// and key edges, the cursor position, and the cursor sprite.
#pragma once

#include "graphics/Drawable.h"
#include "platform/platform.h"

#include <cstdint>

enum ButtonState { Up = 0, Held = 1, Pressed = 3, Released = 4 };

struct CursorOffset {
    int dx;
    int dy;
};

class InputManager {
public:
    uint8_t previousButtons[3] = {0, 0, 0};
    int screenWidth = 0;
    int screenHeight = 0;
    int cursorTexture = 0;
    int cursorMaskTexture = 0;
    TexturedQuad cursorFrames[4] = {};
    int cursorX = 0, cursorY = 0;
    int previousCursorX = 0, previousCursorY = 0;
    plat::InputSystem* directInput = nullptr;
    plat::InputDevice* keyboard = nullptr;
    plat::InputDevice* mouse = nullptr;
    plat::Window* window = nullptr;  // the window the devices follow
    int openedSteps = 0;             // steps of the opening sequence done (9: both devices ready)
    uint8_t keyboardState[256] = {}; // this turn's snapshot, by scan code (KEY_*)
    uint8_t previousKeyboardState[256] = {}; // the one before, for the key edges
    plat::MouseState mouseState{};
    int cursorFrame = 3;

    void Init(plat::Window* window, int width, int height);
    bool Poll();
    ButtonState MouseButtonState(int button);
    // A key's edge between the previous keyboard snapshot and this one: Up,
    // Pressed, Held or Released. `key` is a PC set-1 scan code (plat::KEY_*,
    // 0..255; any other reads Up). A press shorter than a turn reads Pressed
    // on one turn and Released on the next on the backends that queue key
    // transitions (docs/architecture.md).
    ButtonState KeyState(int key);
    // Previous minus current cursor position: the opposite of the motion.
    CursorOffset CursorDelta();
    void DrawCursor();
};
