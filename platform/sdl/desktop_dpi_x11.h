// The X11 desktop's font resolution, apart from the SDL backend because
// Xlib's names (Window, None, Status) would clash with the platform's own.
// Internal to platform/sdl.
#pragma once

namespace plat {

// Xft.dpi from the root window's resources (the RESOURCE_MANAGER property
// xrdb sets) on the display $DISPLAY names; 0 when there is none, it can't be
// read, or it is no number.
int XftDpi();

} // namespace plat
