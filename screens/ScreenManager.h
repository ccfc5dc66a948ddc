// The screen state machine: which screen exists and which one runs, and the
// shared 2D drawing bracket of the screens.
#pragma once

#include <cstdint>

class LevelScreen;
class MainMenu;

// The states of the machine. Held in a plain 32-bit field so that any value
// can be stored; values outside these make the manager do nothing.
enum ScreenState : int32_t {
    Starting = 0,
    OpenMenu = 1,
    MenuRunning = 2,
    CloseMenu = 3,
    OpenLevel = 4,
    LevelRunning = 5,
    CloseLevel = 6,
    CloseAll = 7,
};

class ScreenManager {
public:
    int32_t state = Starting;     // a ScreenState
    int32_t nextState = Starting; // where CloseMenu and CloseLevel go on to
    LevelScreen* level = nullptr; // owned
    MainMenu* menu = nullptr;     // owned

    // The three per-frame operations, called in this order by the frame pass.
    void Update();
    void HandleInput();
    void Render();

    // The menu's one call back: the next Update builds the level screen.
    void RequestLevel();

    // Steps of Update.
    void CreateMenu();
    void DestroyMenu();
    void CreateLevel();
    void DestroyLevel();
    void DestroyAll();

    // Nothing is released at exit: a screen still alive then is left to the end
    // of the process.
};

extern ScreenManager g_screens;

// The screens' drawing bracket: depth test off, current attributes and both
// matrices pushed, one unit per window pixel with the origin bottom-left.
void Begin2D();
void End2D();
