#include "phases.h"

#include "app/Application.h"
#include "platform/script/script.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <GL/gl.h>

#include <cstdint>

namespace script = plat::script;

namespace bench {

const char* const kPhaseNames[kPhaseCount] = {"LogoSlide",      "OpeningStatic", "MenuPage",
                                              "MenuHoverBurst", "LevelExpanded", "LevelCollapsed",
                                              "LevelDrag"};

namespace {

int g_phase = -1;

void Turn(uint32_t ms) {
    script::AdvanceTime(ms);
    int code = 0;
    PumpMessages(&code);
}

// The desktop y of a point `fromTop` pixels below the top of an 800 x 600
// window's layout, in the window as it is (the menu's and the panel's
// elements sit at fixed window coordinates from the bottom).
int Y(int fromTop) {
    return fromTop + (g_app.screenHeight - 600);
}

void Click(int x, int y) {
    script::SetCursor(x, y);
    script::SetButton(0, true);
    Turn(16);
    script::SetButton(0, false);
    Turn(16);
}

MainMenu* Menu() {
    return g_screens.menu;
}

} // namespace

bool Enter(Phase phase) {
    while (g_phase < phase) {
        switch (++g_phase) {
        case kSlide:
            for (int i = 0; i < 3; ++i) Turn(16);
            if (!Menu() || !Menu()->slideShow) return false;
            break;
        case kStatic:
            if (Menu()->phase != MenuShown) {
                Click(700, Y(100));
                Click(700, Y(100));
            }
            if (Menu()->phase != MenuShown || Menu()->itemsVisible) return false;
            break;
        case kPage:
            script::SetCursor(700, Y(100)); // over the background, on no item
            for (int i = 0; i < 12; ++i) Turn(250);
            if (!Menu()->itemsVisible || Menu()->hoveredItem != 1) return false;
            break;
        case kBurst:
            // Over the third item: a burst starts, and with the clock held it
            // never ends.
            script::SetCursor(300, Y(356));
            Turn(16);
            if (Menu()->effectTimer == 0 || Menu()->hoveredItem != 3) return false;
            break;
        case kExpanded:
            if (g_screens.state != LevelRunning) {
                script::SetCursor(300, Y(316));
                Turn(16);
                Click(300, Y(316));
            }
            script::SetCursor(400, Y(200));
            Turn(16);
            if (g_screens.state != LevelRunning || !g_screens.level->panel.expanded) return false;
            break;
        case kCollapsed:
            Click(17, Y(550));
            script::SetCursor(400, Y(200));
            Turn(16);
            if (g_screens.level->panel.expanded) return false;
            break;
        case kDrag:
            script::SetCursor(780, Y(500));
            script::SetButton(0, true);
            Turn(16);
            if (!g_screens.level->panel.dragging) return false;
            break;
        }
    }
    return g_phase == phase;
}

void GameFrame(Phase phase, int i) {
    if (phase == kDrag) script::SetCursor(i % 2 ? 760 : 780, Y(i % 2 ? 480 : 500));
    IdleTurn();
    glFinish();
}

void EmptyFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    plat::SwapBuffers(g_app.deviceContext);
    glFinish();
}

} // namespace bench
