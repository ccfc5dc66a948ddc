// The frame-state account's probe for the game: a library preloaded into
// peer_game (LD_PRELOAD) that prints, with bench/gl_state.h, the GL state at
// every draw call the game makes (glBegin, glCallLists, glDrawArrays,
// glDrawElements) and a line at every glClear, to stderr, then calls the real
// function. The peers load their GL functions through SDL, past any preload,
// so they print their own state at each draw (peer_sdl --state, the LÖVE
// side's --state, which calls tarvel_gl_state from this library).
//
//   LD_PRELOAD=build/bench/libgl_state_probe.so build/bench/peer_game < commands
#include "gl_state.h"

#include <dlfcn.h>

namespace {
template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
const char* ModeName(GLenum mode) {
    switch (mode) {
    case GL_QUADS:
        return "quads";
    case GL_POINTS:
        return "points";
    case GL_TRIANGLES:
        return "triangles";
    case GL_TRIANGLE_STRIP:
        return "strip";
    case GL_TRIANGLE_FAN:
        return "fan";
    }
    return "other";
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void tarvel_gl_state(const char* what) {
    bench::PrintGlState(stderr, what);
}

__attribute__((visibility("default"))) void glClear(GLbitfield mask) {
    std::fprintf(stderr, "clear 0x%x\n", unsigned(mask));
    static auto real = Real<void (*)(GLbitfield)>("glClear");
    real(mask);
}

__attribute__((visibility("default"))) void glBegin(GLenum mode) {
    char what[32];
    std::snprintf(what, sizeof what, "glBegin(%s)", ModeName(mode));
    bench::PrintGlState(stderr, what);
    static auto real = Real<void (*)(GLenum)>("glBegin");
    real(mode);
}

__attribute__((visibility("default"))) void glCallLists(GLsizei n, GLenum type, const void* lists) {
    char what[48];
    std::snprintf(what, sizeof what, "glCallLists(%d glyphs)", int(n));
    bench::PrintGlState(stderr, what);
    static auto real = Real<void (*)(GLsizei, GLenum, const void*)>("glCallLists");
    real(n, type, lists);
}

__attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    char what[48];
    std::snprintf(what, sizeof what, "glDrawArrays(%s %d)", ModeName(mode), int(count));
    bench::PrintGlState(stderr, what);
    static auto real = Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    real(mode, first, count);
}

__attribute__((visibility("default"))) void glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                           const void* indices) {
    char what[48];
    std::snprintf(what, sizeof what, "glDrawElements(%s %d)", ModeName(mode), int(count));
    bench::PrintGlState(stderr, what);
    static auto real = Real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    real(mode, count, type, indices);
}

} // extern "C"
