// The Win32 backend's move to a monitor of another scale, under Wine: an
// 800 x 600 game's window made at the desktop's scale (1 at 96 dpi) is sent
// WM_DPICHANGED as Windows sends it when the window crosses to a 200 %
// monitor (the new DPI, and the window rectangle the system suggests for
// it). The client area becomes 1600 x 1200; the game is still told it draws
// in 800 x 600; its picture is shown at twice its size, each game pixel a
// 2 x 2 block; the pointer maps back at half. Back at 96 dpi it is as before.
// Wine sends no WM_DPICHANGED of its own and carries no pointer in a message
// from another process, so the check sends it in the game's own process, as
// the system would. Exit 0 when all holds, else 1 with a line naming what
// didn't. Run by tests/e2e/wine_dpi.sh.
#include "platform/platform.h"

#include <windows.h>
#undef PeekMessage // the layer's, not the system's

#include <GL/gl.h>

#include <cstdio>

namespace {

constexpr UINT kDpiChanged = 0x02E0; // WM_DPICHANGED
constexpr int kGameW = 800, kGameH = 600;
int g_failures = 0;

void Expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "dpi_check: %s\n", what);
    ++g_failures;
}

// Drains the layer's messages; the last Size message's size, if any.
bool LastSize(int* width, int* height) {
    bool sized = false;
    plat::Message message;
    while (plat::PeekMessage(&message)) {
        if (message.type == plat::MessageType::Size) {
            *width = message.width;
            *height = message.height;
            sized = true;
        }
    }
    return sized;
}

SIZE ClientSize(HWND hwnd) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// What the system does when the window reaches a monitor of dpi: the
// message, with the window's rectangle grown for a client area of scale x
// the game's, the frame kept.
void MoveToMonitorOf(HWND hwnd, int dpi) {
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    const SIZE client = ClientSize(hwnd);
    const int scale = dpi / 96;
    RECT suggested = outer;
    suggested.right += scale * kGameW - client.cx;
    suggested.bottom += scale * kGameH - client.cy;
    SendMessageW(hwnd, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// A frame of the game's: all red, its bottom-left pixel green; shown.
void ShowFrame(plat::Window* window) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    plat::SwapBuffers(window);
}
// The screen's pixel at the client area's (x, y) from its bottom-left
// corner, as the player sees it (the desktop's device context reads what the
// display shows).
bool Green(HWND hwnd, int x, int y) {
    glFinish();
    const SIZE size = ClientSize(hwnd);
    POINT at{x, size.cy - 1 - y};
    ClientToScreen(hwnd, &at);
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return pixel != CLR_INVALID && GetRValue(pixel) < 64 && GetGValue(pixel) > 192;
}

// Frames, the messages taken between them as the game's loop takes them,
// until the screen shows the frame's green corner (a resized window is
// repainted with its background first); bounded only against a hang.
bool ShowUntilSeen(plat::Window* window, HWND hwnd) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000) {
        ShowFrame(window);
        int w = 0, h = 0;
        LastSize(&w, &h);
        if (Green(hwnd, 0, 0)) return true;
        Sleep(10);
    }
    return false;
}

} // namespace

int main() {
    plat::Window* window =
        plat::CreateAppWindow("Tarvel dpi check", kGameW, kGameH, plat::WindowStyle::Framed);
    if (!window) return 1;
    plat::PixelFormatRequest request;
    const int format = plat::ChoosePixelFormat(window, request);
    plat::GLContext* context = nullptr;
    if (!format || !plat::SetPixelFormat(window, format) ||
        !(context = plat::CreateContext(window)) || !plat::MakeCurrent(window, context)) {
        std::fprintf(stderr, "dpi_check: no OpenGL context\n");
        return 1;
    }
    HWND hwnd = FindWindowA(nullptr, "Tarvel dpi check");
    if (!hwnd) {
        std::fprintf(stderr, "dpi_check: the window isn't found by its title\n");
        return 1;
    }
    int w = 0, h = 0;
    LastSize(&w, &h);
    Expect(ClientSize(hwnd).cx == kGameW && ClientSize(hwnd).cy == kGameH,
           "at 96 dpi the client area isn't 800 x 600");

    MoveToMonitorOf(hwnd, 192);
    w = h = 0;
    Expect(LastSize(&w, &h) && w == kGameW && h == kGameH,
           "at 192 dpi the game isn't told 800 x 600");
    plat::GetClientSize(window, &w, &h);
    Expect(w == kGameW && h == kGameH, "at 192 dpi GetClientSize isn't 800 x 600");
    const SIZE grown = ClientSize(hwnd);
    Expect(grown.cx == 2 * kGameW && grown.cy == 2 * kGameH,
           "at 192 dpi the client area isn't 1600 x 1200");
    Expect(ShowUntilSeen(window, hwnd), "at 192 dpi the game's frame never reached the screen");
    Expect(Green(hwnd, 0, 0) && Green(hwnd, 1, 1) && !Green(hwnd, 2, 0) && !Green(hwnd, 0, 2),
           "at 192 dpi the game's corner pixel isn't a 2 x 2 block");

    // The pointer at client (200, 100) is the game's (100, 50), counted from
    // the window's outer corner as at scale 1.
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    SetCursorPos(client.x + 200, client.y + 100);
    int px = 0, py = 0;
    plat::GetCursorPos(&px, &py);
    Expect(px == 100 + (client.x - outer.left) && py == 50 + (client.y - outer.top),
           "at 192 dpi the pointer isn't mapped back to the game's pixels");

    MoveToMonitorOf(hwnd, 96);
    LastSize(&w, &h);
    Expect(ClientSize(hwnd).cx == kGameW && ClientSize(hwnd).cy == kGameH,
           "back at 96 dpi the client area isn't 800 x 600");
    Expect(ShowUntilSeen(window, hwnd), "at 96 dpi the game's frame never reached the screen");
    Expect(Green(hwnd, 0, 0) && !Green(hwnd, 1, 1), "back at 96 dpi the corner isn't one pixel");

    plat::MakeCurrent(nullptr, nullptr);
    plat::DeleteContext(context);
    return g_failures == 0 ? 0 : 1;
}
