// The first screen: the logo slide show, then the menu page - a background, a
// preview area showing one of five scenes, and four text items; the item under
// the cursor turns yellow and switches the preview with a burst of static, and
// a press on the top item starts the level.
#pragma once

#include "graphics/Drawable.h"

#include <cstdint>

class ScreenManager;
class SlideShow;

enum MenuPhase : int32_t {
    StartShow = 0,
    ShowRunning = 1,
    MenuShown = 3,
};

struct MenuItem {
    float x, y;        // window pixels, y up
    TexturedQuad quad; // corners relative to (x, y)
};

class MainMenu {
public:
    static constexpr int kFirstItem = 2; // items are numbered 2 to 5
    static constexpr int kItemCount = 4;
    static constexpr int kNoisePoints = 10000;

    ScreenManager* owner = nullptr; // not owned
    int32_t phase = StartShow;      // a MenuPhase
    // 0: items not shown yet; 1: shown, none under the cursor; 2..5: that item.
    // Also the preview shown: pictures[hoveredItem].
    int32_t hoveredItem = 0;
    Picture pictures[6]; // [0] the background, [1]..[5] the scene previews
    int32_t textTexture = -1;
    int32_t textMaskTexture = -1;
    MenuItem items[kItemCount] = {}; // items[i - 2] is item i
    SlideShow* slideShow = nullptr;  // owned
    float effectTimer = 0;           // 0: no static; else the time it runs to
    bool itemsVisible = false;

    MainMenu();
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    void Attach(ScreenManager* owner);
    void Update();
    void HandleInput();
    void Render();

    void CreateSlideShow();
    void DestroySlideShow();
    void BuildMenu();
    // x, y: the cursor in desktop pixels, y down.
    bool HitTest(int x, int y, const MenuItem& item) const;
    void RestartEffect();
    void DrawStaticNoise();
    void DrawItems();
    void StartLevel();

    MenuItem& Item(int number) { return items[number - kFirstItem]; }

private:
    void EndShow();
    void Hover();
};
