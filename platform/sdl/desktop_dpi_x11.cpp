/*
 * Scans the X server's resource string line by line over a short-lived connection of its own.
 */
#include "platform/sdl/desktop_dpi_x11.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace plat {

int XftDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    int dpi = 0;
    if (const char* resources = XResourceManagerString(display)) {
        // One resource a line, "name:<white space>value".
        for (const char* line = resources; line && *line;) {
            if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
                const double value = std::strtod(line + 8, nullptr);
                // The range also drops NaN and keeps the cast defined; 96.7 gives 96, and a later
                // valid line replaces an earlier one.
                if (value > 0 && value < 10000) dpi = int(value);
            }
            line = std::strchr(line, '\n');
            if (line) ++line;
        }
    }
    // The resource string belongs to the display, so closing waits until the scan is over.
    XCloseDisplay(display);
    return dpi;
}

} // namespace plat
