// Sanitizer builds only: keeps Mesa's and SDL's dynamically loaded libraries
// mapped until the process ends, so that LeakSanitizer can name the library
// behind each of their allocations (tests/lsan.supp suppresses those by name;
// without this they show as "unknown module" and can't be told from ours).
#ifdef TARVEL_SANITIZED
#include <dlfcn.h>

namespace {
struct KeepDrivers {
    KeepDrivers() {
        const char* const libraries[] = {
            "libglapi.so.0",      "libGLdispatch.so.0", "libEGL_mesa.so.0",
            "libGLX_mesa.so.0",   "libgbm.so.1",        "libLLVM-15.so.1",
            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
        };
        for (const char* library : libraries) dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
} keepDrivers;
} // namespace
#endif
