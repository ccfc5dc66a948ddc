// The one global record of the game, its frame clock, and the start-up,
// frame-loop and shutdown operations of the application shell.
#pragma once

#include "graphics/BitmapFont.h"
#include "input/Camera.h"
#include "input/InputManager.h"
#include "platform/platform.h"

#include <cstdint>

// Seconds in 32-bit floats, from the platform's millisecond counter.
class FrameClock {
public:
    float delta;      // time between the latest tick and the one before
    float fps;        // ticks counted in the last closed counting window
    float frameCount; // ticks counted so far in the current window
    float lastSecond; // time at which the current window opened
    float now;        // time of the latest tick

    // The millisecond counter wraps after 2^32 ms (49.7 days): the count at the
    // latest tick and the number of wraps seen, so that `now` keeps growing and
    // `delta` stays the real interval.
    uint32_t lastMs;
    uint32_t wraps;

    void Tick();
};

struct ClientRect {
    int left, top, right, bottom;
};

class Application {
public:
    // Settings: start values come from WinMain, then options.txt.
    int screenWidth;
    int screenHeight;
    int viewDistance;
    int colorBits;
    bool fullscreen;
    // Handles.
    plat::Window* window;
    ClientRect clientRect;
    plat::Window* deviceContext; // the surface the frames are presented on
    plat::GLContext* renderContext;
    const void* instance;
    // Fixed flags.
    bool showFps;
    bool lighting;
    bool texturing;
    // Members, constructed in this order.
    BitmapFont font;
    FrameClock clock;
    Camera camera;
    InputManager input;
};

extern Application g_app;

constexpr const char* kAppTitle = "Tarvel v0.1";

// Start-up and shutdown.
int WinMain(const void* instance, const void* previousInstance, char* commandLine, int showCommand);
// WinMain up to the message loop: settings, options.txt, window, context and
// PostWindowInit. False when no window could be made (the exit code is then 1).
bool StartUp(const void* instance);
void ReadOptionsFile();
plat::Window* CreateAppWindow(const char* title, int width, int height, bool fullscreen,
                              const void* instance);
void SwitchToFullscreen();
void PostWindowInit(plat::Window* window);
void CreateGLContext(int width, int height, int viewDistance);
bool SetupPixelFormat(plat::Window* deviceContext);
void ResizeProjection(int width, int height, int viewDistance);
long WindowProc(plat::Window* window, const plat::Message& message);
void ApplyRenderToggles();
void Shutdown();

// The frame loop.
int RunMessageLoop();
// RunMessageLoop in its three pieces: before the loop (the system cursor is
// hidden), one pass (PumpMessages) and after it (Shutdown, the cursor shown).
void BeginMessageLoop();
int EndMessageLoop(int exitCode);
// Dispatches every pending message, then runs one idle turn. False (with the
// quit code in exitCode) when a quit message was taken instead; the loop then
// ends without another frame.
bool PumpMessages(int* exitCode);
void IdleTurn();
void RenderFrame();
