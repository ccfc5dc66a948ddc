// The level's on-screen panel: a plate with four cursor buttons, a side bar
// that shows and hides a wide extension, a drag handle and a selector display,
// all cut from one atlas and drawn with the two-pass mask.
#pragma once

#include "graphics/Drawable.h"

// One rectangle of the panel: its origin relative to the panel's position and
// its quad, positions relative to that origin.
struct PanelRegion {
    float offsetX;
    float offsetY;
    TexturedQuad quad;
};

// Region indices.
enum PanelRegionIndex {
    kPanelPlate = 0,
    kPanelCursorButton1 = 1,
    kPanelCursorButton4 = 4,
    kPanelSideBar = 5,
    kPanelExtension = 6,
    kPanelDragHandle = 7,
    kPanelSelector = 8,
    kPanelRegionCount = 9,
};

// selectedButton while no cursor button has been pressed.
constexpr int kNoButtonSelected = 12;

class ControlPanel {
public:
    // Not set up until Setup runs: nothing moves, nothing is expanded or
    // selected, and no texture is named.
    bool movable = false;
    int selectorValue = 0;
    bool dragging = false;
    float savedX = 0, savedY = 0;
    float posX = 0, posY = 0;
    int selectedButton = kNoButtonSelected;
    bool expanded = false;
    PanelRegion regions[kPanelRegionCount] = {};
    int imageTexture = -1;
    int maskTexture = -1;

    // Loads the atlas and its mask and builds the regions; always true. The
    // position is the owner's to set.
    bool Setup();
    void Draw();
    // Reacts to the mouse; true when the panel took the input.
    bool HandleInput();
    // Whether the desktop cursor point (x, y), y down, puts the cursor
    // sprite's top-left corner strictly inside the region.
    bool HitTest(int x, int y, int region);
    void DrawRegion(int region);
    // Moves the panel after the cursor, kept inside the window.
    void Drag();

private:
    void DrawMasked(int region);
    void SetSelectorPicture();
    void CursorButtons(int x, int y);
};
