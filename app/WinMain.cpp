// Start-up and shutdown: settings and options.txt, the window, the OpenGL
// context, the window procedure.
#include "app/Application.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads one decimal integer the way "%d" does: white space skipped, an
// optional sign, then digits. Values past the int range saturate instead of
// overflowing. Returns 1 when a value was read, 0 when the next token is not a
// number, EOF when the file ends first.
int ScanInt(FILE* file, int* value) {
    int c;
    do c = std::fgetc(file);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return EOF;

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    if (c == EOF || !std::isdigit(c)) {
        if (c != EOF) std::ungetc(c, file);
        return 0;
    }
    long long magnitude = 0;
    while (c != EOF && std::isdigit(c)) {
        if (magnitude <= LLONG_MAX / 10 - 10) magnitude = magnitude * 10 + (c - '0');
        c = std::fgetc(file);
    }
    if (c != EOF) std::ungetc(c, file);
    long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX) result = INT_MAX;
    if (result < INT_MIN) result = INT_MIN;
    *value = int(result);
    return 1;
}

// "%d %d %d %d %d": the number of values assigned, or EOF when the file ended
// before the first.
int ScanOptions(FILE* file, int* values[5]) {
    int assigned = 0;
    for (int i = 0; i < 5; ++i) {
        const int result = ScanInt(file, values[i]);
        if (result == EOF) return assigned == 0 ? EOF : assigned;
        if (result == 0) return assigned;
        ++assigned;
    }
    return assigned;
}

} // namespace

void ReadOptionsFile() {
    // Only a regular file is read: a folder of that name has nothing in it to
    // read, and a FIFO or a device would keep the game waiting, so they count
    // as a file that can't be opened.
    FILE* file = plat::OpenReadFile(plat::OptionsFilePath());
    if (!file) {
        plat::ReportOptionsFileRefused(nullptr);
        plat::MessageBox("Can't Open Options file, reverting to defaults.", "Error");
        return;
    }
    int fifth = 0;
    int* values[5] = {&g_app.screenWidth, &g_app.screenHeight, &g_app.viewDistance,
                      &g_app.colorBits, &fifth};
    const int result = ScanOptions(file, values);
    if (result == 0) {
        plat::ReportOptionsFileRefused("its first value is not a number");
        plat::MessageBox("Can't Read Options File, reverting to defaults.", "Error");
    } else {
        g_app.fullscreen = fifth == 1;
    }
    std::fclose(file);
}

bool StartUp(const void* instance) {
    g_app.fullscreen = false;
    g_app.screenWidth = 640;
    g_app.screenHeight = 480;
    g_app.colorBits = 24;
    g_app.viewDistance = 200;
    g_app.lighting = false;
    g_app.showFps = true;
    g_app.texturing = true;
    g_app.deviceContext = nullptr;
    g_app.instance = nullptr;
    g_app.renderContext = nullptr;
    g_app.window = nullptr;

    ReadOptionsFile();

    plat::Window* window = CreateAppWindow(kAppTitle, g_app.screenWidth, g_app.screenHeight,
                                           g_app.fullscreen, instance);
    if (!window) {
        // Don't leave the desktop in our display mode, or the cursor hidden.
        if (g_app.fullscreen) {
            plat::RestoreDisplayMode();
            plat::ShowCursor(true);
        }
        return false;
    }
    PostWindowInit(window);
    return true;
}

int WinMain(const void* instance, const void*, char*, int) {
    if (!StartUp(instance)) return 1;
    return RunMessageLoop();
}

plat::Window* CreateAppWindow(const char* title, int width, int height, bool fullscreen,
                              const void* instance) {
    // There is no window class to register first: the layer knows one kind of
    // window, and its title is the class name.
    plat::WindowStyle style = plat::WindowStyle::Framed;
    if (fullscreen) {
        style = plat::WindowStyle::Popup;
        SwitchToFullscreen();
        plat::ShowCursor(false);
    }
    g_app.instance = instance;
    // The layer sizes the window by its client area, so no frame adjustment is
    // needed: the client area is exactly width x height in both styles.
    return plat::CreateAppWindow(title, width, height, style);
}

void SwitchToFullscreen() {
    plat::DisplayMode mode;
    if (!plat::GetCurrentDisplayMode(&mode)) {
        plat::MessageBox("Could Not Enum Display Settings", "Error");
        return;
    }
    if (!plat::ChangeDisplayMode(g_app.screenWidth, g_app.screenHeight)) {
        plat::MessageBox("Display Mode Not Compatible", "Error");
        plat::PostQuitMessage(0);
    }
}

void PostWindowInit(plat::Window* window) {
    g_app.window = window;
    int width = 0, height = 0;
    plat::GetClientSize(window, &width, &height);
    g_app.clientRect = {0, 0, width, height};
    CreateGLContext(g_app.clientRect.right, g_app.clientRect.bottom, g_app.viewDistance);
    g_app.camera.SetVectors(0, 255, 120, 0, 0, 0, 0, 1, 0);
    g_app.font.Build("Data/Font/baseFont.tga", 16, 16, g_app.screenWidth, g_app.screenHeight);
    g_app.input.Init(window, g_app.screenWidth, g_app.screenHeight);
    if (g_app.lighting) {
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }
    glEnable(GL_COLOR_MATERIAL);
}

void CreateGLContext(int width, int height, int viewDistance) {
    g_app.deviceContext = g_app.window;
    if (!SetupPixelFormat(g_app.deviceContext)) plat::PostQuitMessage(0);
    g_app.renderContext = plat::CreateContext(g_app.deviceContext);
    plat::MakeCurrent(g_app.deviceContext, g_app.renderContext);
    glEnable(GL_DEPTH_TEST);
    ResizeProjection(width, height, viewDistance);
}

bool SetupPixelFormat(plat::Window* deviceContext) {
    plat::PixelFormatRequest request;
    request.colorBits = g_app.colorBits & 0xFF;
    // As many depth bits as colour bits, on purpose: options.txt's fourth
    // value sets both (24 by default, 32 when it says 32).
    request.depthBits = g_app.colorBits & 0xFF;
    request.doubleBuffer = true;
    const int index = plat::ChoosePixelFormat(deviceContext, request);
    if (index == 0) {
        plat::MessageBox("ChoosePixelFormat failed", "Error");
        return false;
    }
    if (!plat::SetPixelFormat(deviceContext, index)) {
        plat::MessageBox("SetPixelFormat failed", "Error");
        return false;
    }
    return true;
}

void ResizeProjection(int width, int height, int viewDistance) {
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(width) / double(height), 1.0, double(viewDistance));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

long WindowProc(plat::Window* window, const plat::Message& message) {
    switch (message.type) {
    case plat::MessageType::Size:
        if (!g_app.fullscreen) {
            ResizeProjection(message.width, message.height, g_app.viewDistance);
            int width = 0, height = 0;
            plat::GetClientSize(window, &width, &height);
            g_app.clientRect = {0, 0, width, height};
        }
        return 0;
    case plat::MessageType::Paint:
        // Drawing belongs to the frame loop; the layer has no update region.
        return 0;
    case plat::MessageType::Close:
        plat::PostQuitMessage(0);
        return 0;
    case plat::MessageType::Quit:
        return 0;
    }
    return 0;
}

void ApplyRenderToggles() {
    if (g_app.lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (g_app.texturing)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
}

void Shutdown() {
    if (g_app.renderContext) {
        plat::MakeCurrent(nullptr, nullptr);
        plat::DeleteContext(g_app.renderContext);
    }
    // The surface (deviceContext) belongs to the window and needs no release.
    if (g_app.fullscreen) {
        plat::RestoreDisplayMode();
        plat::ShowCursor(true);
    }
}
