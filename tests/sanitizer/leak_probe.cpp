// Sanitizer builds only: proves that LeakSanitizer still reports a leak of
// our own code in a process that has the GL driver loaded and has drawn with
// it (the driver's libraries hold thread-local storage that the leak check at
// exit has to walk). It opens a real context, draws, leaks 4099 bytes from
// here and exits; the test passes when the report names that leak.
#include "platform/script/script.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

char* volatile g_probe = nullptr;

[[gnu::noinline]] void LeakOnPurpose() {
    g_probe = new char[4099];
    g_probe[0] = 1;
    g_probe = nullptr;
}

} // namespace

int main() {
    if (!plat::script::OpenTestContext(64, 64)) {
        std::fprintf(stderr, "leak_probe: no GL context\n");
        return 1;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
    glFinish();
    LeakOnPurpose();
    return 0;
}
