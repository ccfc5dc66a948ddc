// Where an empty frame's time goes on this driver: one window (and context)
// for each depth/stencil layout - 24/0 (what the game asks for), 24/8, 32/0,
// 16/0 and no depth buffer - all of the given size, and in every round, for
// each layout in turn, each timed on its own and ended with glFinish: a swap
// alone, a colour clear and swap, a colour and depth clear and swap, and a
// colour, depth and stencil clear and swap.
// Interleaved so that a loaded machine weighs on every figure alike; prints
// the medians and the layout GL reports for each window.
//
// Like minimal_start, this is a measuring stick beside the game, not game
// code, so it talks to SDL directly.
//
//   clear_cost [WIDTH HEIGHT [ROUNDS]]   (800 600 300)
#include "timing.h"

#include <SDL2/SDL.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using bench::Median;

struct Layout {
    int depth = 0, stencil = 0;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLint gotDepth = 0, gotStencil = 0;
    std::vector<double> times[4];
};

} // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 800;
    const int height = argc > 2 ? std::atoi(argv[2]) : 600;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 300;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "clear_cost: %s\n", SDL_GetError());
        return 1;
    }
    const int asked[][2] = {{24, 0}, {24, 8}, {32, 0}, {16, 0}, {0, 0}};
    std::vector<Layout> layouts(5);
    for (int i = 0; i < 5; ++i) {
        Layout& l = layouts[size_t(i)];
        l.depth = asked[i][0];
        l.stencil = asked[i][1];
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, l.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, l.stencil);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        l.window = SDL_CreateWindow("clear", 0, 0, width, height, SDL_WINDOW_OPENGL);
        l.context = l.window ? SDL_GL_CreateContext(l.window) : nullptr;
        if (!l.context) {
            std::fprintf(stderr, "clear_cost: %s\n", SDL_GetError());
            return 1;
        }
        SDL_GL_SetSwapInterval(0);
        glGetIntegerv(GL_DEPTH_BITS, &l.gotDepth);
        glGetIntegerv(GL_STENCIL_BITS, &l.gotStencil);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
    }
    const GLbitfield masks[] = {0, GL_COLOR_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT};
    for (int r = 0; r < rounds; ++r)
        for (Layout& l : layouts) {
            SDL_GL_MakeCurrent(l.window, l.context);
            for (int k = 0; k < 4; ++k) {
                const Clock::time_point t0 = Clock::now();
                if (masks[k]) glClear(masks[k]);
                glFlush();
                SDL_GL_SwapWindow(l.window);
                glFinish();
                l.times[k].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        }
    std::printf("%s %dx%d, %d rounds, medians in us\n", SDL_GetCurrentVideoDriver(), width, height,
                rounds);
    std::printf("%-22s %10s %10s %14s %16s\n", "depth/stencil (got)", "swap only", "colour",
                "colour+depth", "+depth+stencil");
    for (const Layout& l : layouts) {
        char name[32];
        std::snprintf(name, sizeof name, "%d/%d (%d/%d)", l.depth, l.stencil, l.gotDepth,
                      l.gotStencil);
        std::printf("%-22s %10.0f %10.0f %14.0f %16.0f\n", name, Median(l.times[0]),
                    Median(l.times[1]), Median(l.times[2]), Median(l.times[3]));
    }
    for (Layout& l : layouts) {
        SDL_GL_DeleteContext(l.context);
        SDL_DestroyWindow(l.window);
    }
    SDL_Quit();
    return 0;
}
