// Level 1, scene 1: the scene's layers of drawables, of which the active one
// is drawn, and the control panel over them, which takes all mouse input.
#pragma once

#include "graphics/Drawable.h"
#include "screens/ControlPanel.h"

#include <vector>

class LevelScreen {
public:
    std::vector<Layer*> layers; // owned, in the order they were added
    ControlPanel panel;
    int activeLayer = -1; // id of the layer that is drawn; -1 for none

    LevelScreen() = default;
    ~LevelScreen();
    LevelScreen(const LevelScreen&) = delete;
    LevelScreen& operator=(const LevelScreen&) = delete;

    // Takes ownership; a null layer is ignored.
    void AddLayer(Layer* layer);
    // Sets the panel up and puts it, and the place it returns to when it
    // collapses, at (x, y).
    void PlacePanel(float x, float y);
    void BuildLevel1Scene1();
    void Update() {}
    void HandleInput();
    void Render();
};
