// What both SDL backends share: an SDL window that carries an OpenGL pixel format,
// pixel-format matching, and the PC scan-code table of the keyboard snapshot.
// Internal to platform/.
#pragma once

#include "platform/common/backend.h"
#include "platform/platform.h"

#include <SDL2/SDL.h>

#include <string>

namespace plat {

// The attributes of a pixel format as SDL understands them.
struct PixelFormat {
    int red = 8, green = 8, blue = 8, alpha = 0;
    int depth = 24;
    bool doubleBuffer = true;
    bool operator==(const PixelFormat&) const = default;
};

struct Window {
    SDL_Window* sdl = nullptr;
    std::string title;
    int width = 0;
    int height = 0;
    WindowStyle style = WindowStyle::Framed;
    bool fullscreenMode = false; // created with a display mode of its own
    PixelFormat format;          // the format the SDL window was created with
    bool formatSet = false;      // SetPixelFormat succeeded
};

struct GLContext {
    SDL_GLContext sdl = nullptr;
    Window* window = nullptr;
};

// The candidate formats for a request, closest first; returns how many were
// written (0 when the request can't be met: more than 32 colour bits).
int PixelFormatCandidates(const PixelFormatRequest& request, PixelFormat* out, int maxCount);
// Creates the SDL window for `window` with the given format (the old SDL window,
// if any, is destroyed first). False when SDL can't make a window with it.
bool CreateSdlWindow(Window* window, const PixelFormat& format, Uint32 extraFlags);
// Picks the first candidate of the chosen request the display can do and
// rebuilds the window with it when it differs from the window's format.
bool ApplyPixelFormat(Window* window, const PixelFormatRequest& request, Uint32 extraFlags);

// PC set-1 scan code (KEY_*) of an SDL scancode; 0 when the key has none.
int PcScanCode(SDL_Scancode code);

} // namespace plat
