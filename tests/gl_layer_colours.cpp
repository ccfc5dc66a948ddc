// Linked into the replay runner built over the GL layer: at exit, a run in
// which the game set a colour between glBegin and glEnd fails with a line
// saying how many (the browser's GL gives such a colour to one vertex).
#include "platform/gl_layer.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct ColoursInsideBegin {
    ~ColoursInsideBegin() {
        const int count = gll::ColorsInsideBegin();
        if (count == 0) return;
        std::fprintf(stderr, "tarvel-replay: the game set %d colours between glBegin and glEnd\n",
                     count);
        std::_Exit(3);
    }
} g_check;

} // namespace
