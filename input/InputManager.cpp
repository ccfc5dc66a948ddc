// Placeholder bodies until input lands.
#include "input/InputManager.h"

void InputManager::Init(plat::Window*, int width, int height) {
    screenWidth = width;
    screenHeight = height;
}
bool InputManager::Poll() { return true; }
ButtonState InputManager::MouseButtonState(int) { return Up; }
CursorOffset InputManager::CursorDelta() { return {0, 0}; }
void InputManager::DrawCursor() {}
