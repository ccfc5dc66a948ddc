/*
 * Runs at most one screen a frame: Update takes one step of the state machine, then HandleInput
 * and Render go to the screen whose running state is set. The frame that creates a screen also
 * gives it input and draws it, before its first Update.
 */
#include "screens/ScreenManager.h"

#include "app/Application.h"
#include "graphics/PixelSpace.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"

#include <GL/gl.h>

void ScreenManager::Update() {
    switch (state) {
    case Starting:
        state = OpenMenu;
        break;
    case OpenMenu:
        CreateMenu();
        state = MenuRunning;
        break;
    case MenuRunning:
        if (menu) menu->Update();
        break;
    case CloseMenu:
        DestroyMenu();
        state = nextState;
        // The target is used once: unless a new one is set, the next close goes to Starting and
        // from there back to the menu.
        nextState = Starting;
        break;
    case OpenLevel:
        CreateLevel();
        state = LevelRunning;
        break;
    case LevelRunning:
        if (level) level->Update();
        break;
    case CloseLevel:
        DestroyLevel();
        state = nextState;
        nextState = Starting;
        break;
    case CloseAll:
        // The state stays CloseAll, so this repeats each Update; deleting the nulled pointers
        // again does nothing.
        DestroyAll();
        break;
    default:
        break;
    }
}

void ScreenManager::HandleInput() {
    if (state == MenuRunning && menu)
        menu->HandleInput();
    else if (state == LevelRunning && level)
        level->HandleInput();
}

void ScreenManager::Render() {
    if (state == MenuRunning && menu)
        menu->Render();
    else if (state == LevelRunning && level)
        level->Render();
}

void ScreenManager::RequestLevel() {
    // Only the state changes, so the menu making the call is not deleted while its own method is
    // still running.
    state = OpenLevel;
}

void ScreenManager::CreateMenu() {
    DestroyMenu();
    menu = new MainMenu();
    menu->Attach(this);
}

void ScreenManager::DestroyMenu() {
    delete menu;
    menu = nullptr;
}

void ScreenManager::CreateLevel() {
    DestroyLevel();
    level = new LevelScreen();
    level->BuildLevel1Scene1();
}

void ScreenManager::DestroyLevel() {
    delete level;
    level = nullptr;
}

void ScreenManager::DestroyAll() {
    DestroyMenu();
    DestroyLevel();
}

void Begin2D() {
    BeginPixelOverlay(g_app.screenWidth, g_app.screenHeight);
}

void End2D() {
    EndPixelOverlay();
}
