// Where an empty frame's time goes on this driver: one window of the given
// size and depth/stencil layout, and in every round, each timed on its own
// and ended with glFinish: a swap alone, a colour clear and swap, a colour and
// depth clear and swap, and (with a stencil buffer) a clear of all three and
// swap. Prints the medians and the buffer layout GL reports.
//
// Like minimal_start, this is a measuring stick beside the game, not game
// code, so it talks to SDL directly.
//
//   clear_cost [WIDTH HEIGHT DEPTH STENCIL [ROUNDS]]   (800 600 24 0 300)
#include <SDL2/SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const bool given = argc > 4;
    const int width = given ? std::atoi(argv[1]) : 800;
    const int height = given ? std::atoi(argv[2]) : 600;
    const int depth = given ? std::atoi(argv[3]) : 24;
    const int stencil = given ? std::atoi(argv[4]) : 0;
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 300;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "clear_cost: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("clear", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "clear_cost: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glClearColor(0.5f, 0.5f, 0.5f, 1);

    const GLbitfield masks[] = {0, GL_COLOR_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT};
    const char* const names[] = {"swap only", "colour", "colour+depth", "colour+depth+stencil"};
    const int kinds = stencilBits > 0 ? 4 : 3;
    std::vector<double> times[4];
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < kinds; ++k) {
            const Clock::time_point t0 = Clock::now();
            if (masks[k]) glClear(masks[k]);
            glFlush();
            SDL_GL_SwapWindow(window);
            glFinish();
            times[k].push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    std::printf("%s %dx%d, asked depth %d stencil %d, got depth %d stencil %d\n",
                SDL_GetCurrentVideoDriver(), width, height, depth, stencil, depthBits, stencilBits);
    for (int k = 0; k < kinds; ++k) std::printf("  %-22s %8.0f us\n", names[k], Median(times[k]));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
