// The busy message loop and the frame pass.
#include "app/Application.h"
#include "screens/ScreenManager.h"

#include <GL/gl.h>

// Runs the game as a busy loop: each pass empties the message queue, then draws a frame without
// waiting for input. A quit message ends the loop, and its code becomes the return value once
// Shutdown has run.
int RunMessageLoop() {
    BeginMessageLoop();
    int exitCode = 0;
    while (PumpMessages(&exitCode)) {
    }
    return EndMessageLoop(exitCode);
}

void BeginMessageLoop() {
    plat::ShowCursor(false);
}

int EndMessageLoop(int exitCode) {
    Shutdown();
    plat::ShowCursor(true);
    return exitCode;
}

bool PumpMessages(int* exitCode) {
    plat::Message message;
    while (plat::PeekMessage(&message)) {
        // Messages queued behind the quit stay undispatched.
        if (message.type == plat::MessageType::Quit) {
            if (exitCode) *exitCode = message.code;
            return false;
        }
        WindowProc(g_app.window, message);
    }
    IdleTurn();
    return true;
}

void IdleTurn() {
    // Ticks first, so the rest of the turn sees this frame's time.
    g_app.clock.Tick();
    g_app.input.Poll();
    g_app.camera.Update();
    RenderFrame();
}

void RenderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Resets the modelview matrix, the mode ResizeProjection and the previous frame leave
    // selected.
    glLoadIdentity();
    g_screens.Update();
    g_screens.HandleInput();
    // Saves the current colour but not the enable flags, so what ApplyRenderToggles sets outlasts
    // the pop.
    glPushAttrib(GL_CURRENT_BIT);
    ApplyRenderToggles();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    g_screens.Render();
    g_app.input.DrawCursor();
    g_app.font.Print(30, 30, "%i %i", g_app.input.cursorX, g_app.input.cursorY);
    if (g_app.showFps) g_app.font.Print(10, 10, "FPS %i", int(g_app.clock.fps));
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glFlush();
    plat::SwapBuffers(g_app.deviceContext);
}
