// Linked into the replay runner built over the GL layer: at exit, a run in
// which the game gave a primitive a colour between glBegin and glEnd but not
// with every vertex fails with a line saying how many (the browser's GL
// leaves the vertices without a colour of their own uncoloured). A colour
// with every vertex, or with none, passes.
#include "platform/web/gl_layer.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct PartlyColoredPrimitives {
    ~PartlyColoredPrimitives() {
        const int count = gll::PartlyColoredPrimitives();
        if (count == 0) return;
        std::fprintf(stderr,
                     "tarvel-replay: the game set a colour between glBegin and glEnd but not with "
                     "every vertex in %d primitives\n",
                     count);
        std::_Exit(3);
    }
} g_check;

} // namespace
