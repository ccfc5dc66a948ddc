/*
 * Turns a pixel-format request into an SDL window the display accepts, and translates SDL key
 * positions to PC scan codes. ApplyPixelFormat gets a ranked list from PixelFormatCandidates and
 * hands its entries to CreateSdlWindow until one succeeds; SetGlAttributes loads SDL's global GL
 * attributes just before each attempt. The Window passed in carries the result: its sdl and format
 * fields change together, and only on success. PcScanCode stands apart and keeps no state.
 */
#include "platform/sdl/sdl_shared.h"

#include <algorithm>

namespace plat {

int PixelFormatCandidates(const PixelFormatRequest& request, PixelFormat* out, int maxCount) {
    // Only the low byte of each count is read, so 256 colour bits act as 0 and get 8 bits a
    // channel.
    const int colorBits = request.colorBits & 0xFF;
    const int depthBits = request.depthBits & 0xFF;
    if (colorBits > 32 || maxCount <= 0) return 0;

    PixelFormat base;
    base.doubleBuffer = request.doubleBuffer;
    if (colorBits == 0 || colorBits > 16) {
        base.red = base.green = base.blue = 8;
        // 32 colour bits give alpha 8, while 24 or 0 give none.
        base.alpha = colorBits > 24 ? 8 : 0;
    } else {
        base.red = 5;
        base.green = 6;
        base.blue = 5;
    }
    // Like the usual pixel-format matcher: the asked depth first, then the
    // common depths below it, down to no depth buffer at all.
    const int depths[] = {depthBits > 32 ? 32 : depthBits, 24, 16, 0};
    int count = 0;
    for (int depth : depths) {
        // Depths above the asked one are skipped and repeats are dropped below: a request for 24
        // yields 24, 16 and 0, and a request for 0 yields just 0.
        if (depth > depthBits && count > 0) continue;
        PixelFormat candidate = base;
        candidate.depth = depth;
        bool seen = false;
        for (int i = 0; i < count; ++i) seen = seen || out[i] == candidate;
        if (!seen && count < maxCount) out[count++] = candidate;
    }
    // Without alpha, if that's all the display has.
    if (base.alpha != 0 && count < maxCount) {
        // Only the closest depth is repeated without alpha: 32 colour bits with depth 24 give
        // alpha 8 at depths 24, 16 and 0, then alpha 0 at 24.
        PixelFormat candidate = out[0];
        candidate.alpha = 0;
        out[count++] = candidate;
    }
    return count;
}

// SDL reads these attributes when it creates a window, so they must be set before
// SDL_CreateWindow; the reset drops whatever an earlier candidate left.
static void SetGlAttributes(const PixelFormat& format) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    // OpenGL 1.1 in immediate mode: a compatibility context of any version.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
}

bool CreateSdlWindow(Window* window, const PixelFormat& format, Uint32 extraFlags) {
    SetGlAttributes(format);
    // A buffer at the output's scale on Wayland (SDL_GL_GetDrawableSize gives
    // its size), so the compositor shows it as drawn instead of blurring a
    // scale-1 one; no effect on X11 or the offscreen driver.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags;
    if (window->style == WindowStyle::Framed)
        flags |= SDL_WINDOW_RESIZABLE;
    else
        flags |= SDL_WINDOW_BORDERLESS;
    // No system makes a surface larger than the limit: a window asked larger
    // gets the largest one (the game still sees the size it asked for).
    SDL_Window* sdl =
        SDL_CreateWindow(window->title.c_str(), 0, 0, std::min(window->width, kMaxWindowSide),
                         std::min(window->height, kMaxWindowSide), flags);
    if (!sdl) return false;
    // The old window goes only once the new one exists, so a failed attempt leaves sdl and format
    // as they were for the next candidate.
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    window->sdl = sdl;
    window->format = format;
    return true;
}

bool ApplyPixelFormat(Window* window, const PixelFormatRequest& request, Uint32 extraFlags) {
    PixelFormat candidates[8];
    // Four depths plus one entry without alpha make at most five candidates, so eight places are
    // enough.
    const int count = PixelFormatCandidates(request, candidates, 8);
    for (int i = 0; i < count; ++i) {
        // A window already in this format is kept as it is, and extraFlags are not applied to it.
        if (window->sdl && candidates[i] == window->format) return true;
        if (CreateSdlWindow(window, candidates[i], extraFlags)) return true;
    }
    return false;
}

int PcScanCode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        static const unsigned char letters[26] = {
            0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[code - SDL_SCANCODE_A];
    }
    // SDL numbers the digit keys 1 to 9 and then 0, so 1 gives 0x02 and 0 gives 0x0B.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return 0x02 + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return 0x3B + (code - SDL_SCANCODE_F1);
    switch (code) {
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET:
        return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 0x1B;
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_SEMICOLON:
        return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
        return 0x28;
    case SDL_SCANCODE_GRAVE:
        return 0x29;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_BACKSLASH:
        return 0x2B;
    case SDL_SCANCODE_COMMA:
        return 0x33;
    case SDL_SCANCODE_PERIOD:
        return 0x34;
    case SDL_SCANCODE_SLASH:
        return 0x35;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_CAPSLOCK:
        return 0x3A;
    case SDL_SCANCODE_F11:
        return 0x57;
    case SDL_SCANCODE_F12:
        return 0x58;
    // The right-hand key is the left one's code plus 0x80: 0x1D becomes 0x9D, and Alt's 0x38
    // becomes 0xB8.
    case SDL_SCANCODE_RCTRL:
        return 0x9D;
    case SDL_SCANCODE_RALT:
        return 0xB8;
    case SDL_SCANCODE_HOME:
        return 0xC7;
    case SDL_SCANCODE_UP:
        return 0xC8;
    case SDL_SCANCODE_PAGEUP:
        return 0xC9;
    case SDL_SCANCODE_LEFT:
        return 0xCB;
    case SDL_SCANCODE_RIGHT:
        return 0xCD;
    case SDL_SCANCODE_END:
        return 0xCF;
    case SDL_SCANCODE_DOWN:
        return 0xD0;
    case SDL_SCANCODE_PAGEDOWN:
        return 0xD1;
    case SDL_SCANCODE_INSERT:
        return 0xD2;
    case SDL_SCANCODE_DELETE:
        return 0xD3;
    // No key handled above maps to 0, so 0 can only mean that the key has no code here.
    default:
        return 0;
    }
}

} // namespace plat
