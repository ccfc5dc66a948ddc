// Placeholder until input lands: the interface start-up and the frame pass use.
#pragma once

#include "platform/platform.h"

class InputManager {
public:
    int cursorX = 0;
    int cursorY = 0;
    int cursorFrame = 3;
    void Init(plat::Window*, int, int) {}
    bool Poll() { return true; }
    void DrawCursor() {}
};
