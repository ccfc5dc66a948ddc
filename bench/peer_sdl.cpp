// The SDL_Renderer side of the peer benchmark (bench/peers.py): a draw list
// written by peer_game, drawn with SDL's 2D renderer on its OpenGL driver with
// batching on - the quads through SDL_RenderGeometry, the mask and image
// passes through custom blend modes ((DST_COLOR, ZERO) and (ONE, ONE)), the
// HUD's glyphs additive by their alpha, the static as 10000 points a frame -
// from the game's own texture pixels. Each frame clears, draws, presents and
// ends with glFinish. After 20 frames to settle, FRAMES frames are timed;
// prints "median-us thread-cpu-us process-cpu-us". With --empty it draws
// nothing (clear, present). With --shot FILE.rgba it writes its first frame.
//
// As it comes, the renderer's window has SDL's default depth buffer (16 bits
// asked for), which it never clears, and its textures are RGBA, clamped at
// the edge, sampled nearest (the game's filter). Each option gives it one
// more of the game's GL state, where SDL allows it:
//   --depth N     ask for an N-bit depth buffer (0: none) and no stencil
//   --clear-depth clear the depth buffer with the colour every frame
//   --repeat      GL_REPEAT wrap on every texture (through SDL_GL_BindTexture)
//   --rgb         the textures the game holds as GL_RGB are stored GL_RGB
//                 (the same texels, specified again through SDL_GL_BindTexture)
//   --matched     all four, --depth 24
//   --state       draw the first frame batch by batch and print the GL state
//                 at each draw (bench/gl_state.h) to stderr
//
// A measuring stick beside the game, not game code: it talks to SDL directly.
//
//   peer_sdl LIST FRAMES [--empty] [--shot FILE] [options above]
#include "gl_state.h"
#include "timing.h"

#include <SDL2/SDL.h>

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Batch {
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    bool points = false;
    float x0 = 0, y0 = 0, w = 0, h = 0;
    int count = 0;
};

struct Options {
    int depth = -1; // -1: SDL's default
    bool clearDepth = false, repeat = false, rgb = false, state = false;
};

SDL_Texture* LoadRaw(SDL_Renderer* renderer, const std::string& file, int w, int h, bool rgb,
                     const Options& options) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> pixels(size_t(w) * size_t(h) * 4);
    if (!in.read(pixels.data(), std::streamsize(pixels.size()))) return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    if (options.repeat || (options.rgb && rgb)) {
        SDL_RenderFlush(renderer);
        SDL_GL_BindTexture(texture, nullptr, nullptr);
        if (options.repeat) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        if (options.rgb && rgb)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        SDL_GL_UnbindTexture(texture);
    }
    return texture;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peer_sdl LIST FRAMES [--empty] [--shot FILE]\n");
        return 2;
    }
    const int frames = std::atoi(argv[2]);
    bool empty = false;
    const char* shot = nullptr;
    Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--empty") empty = true;
        if (arg == "--shot" && i + 1 < argc) shot = argv[++i];
        if (arg == "--depth" && i + 1 < argc) options.depth = std::atoi(argv[++i]);
        if (arg == "--clear-depth") options.clearDepth = true;
        if (arg == "--repeat") options.repeat = true;
        if (arg == "--rgb") options.rgb = true;
        if (arg == "--state") options.state = true;
        if (arg == "--matched") {
            options.depth = 24;
            options.clearDepth = options.repeat = options.rgb = true;
        }
    }
    std::ifstream list(argv[1]);
    std::string line;
    int width = 800, height = 600;
    if (std::getline(list, line)) std::sscanf(line.c_str(), "size %d %d", &width, &height);

    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "peer_sdl: %s\n", SDL_GetError());
        return 1;
    }
    if (options.depth >= 0) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.depth);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    }
    SDL_Window* window = SDL_CreateWindow("peer_sdl", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "peer_sdl: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_BlendMode mask = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_DST_COLOR, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode add = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
        SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode text = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);

    std::map<int, SDL_Texture*> textures;
    std::vector<Batch> batches;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "tex") {
            int name = 0, w = 0, h = 0;
            std::string file, format;
            in >> name >> w >> h >> file >> format;
            textures[name] = LoadRaw(renderer, file, w, h, format == "rgb", options);
            if (!textures[name]) {
                std::fprintf(stderr, "peer_sdl: can't load %s\n", file.c_str());
                return 1;
            }
            for (auto& [other, t] : textures)
                if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        } else if (kind == "points") {
            Batch b;
            b.points = true;
            in >> b.x0 >> b.y0 >> b.w >> b.h >> b.count;
            batches.push_back(b);
        } else if (kind == "batch") {
            Batch b;
            std::string blend;
            int texture = -1;
            float c[4];
            size_t count = 0;
            in >> blend >> texture >> c[0] >> c[1] >> c[2] >> c[3] >> count;
            b.blend = blend == "mask"   ? mask
                      : blend == "add"  ? add
                      : blend == "text" ? text
                                        : SDL_BLENDMODE_NONE;
            b.texture = texture == -1 ? nullptr : textures[texture];
            const SDL_Color color{Uint8(c[0] * 255 + 0.5f), Uint8(c[1] * 255 + 0.5f),
                                  Uint8(c[2] * 255 + 0.5f), Uint8(c[3] * 255 + 0.5f)};
            for (size_t i = 0; i < count && std::getline(list, line); ++i) {
                float x, y, s, t;
                std::sscanf(line.c_str(), "%f %f %f %f", &x, &y, &s, &t);
                b.vertices.push_back({{x, float(height) - y}, color, {s, t}});
            }
            for (int q = 0; q + 4 <= int(b.vertices.size()); q += 4)
                for (int k : {0, 1, 2, 0, 2, 3}) b.indices.push_back(q + k);
            batches.push_back(std::move(b));
        }
    }

    std::vector<SDL_FPoint> points(10000);
    int drawn = 0;
    auto frame = [&]() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (options.clearDepth) {
            // SDL_Renderer clears colour only; the game's depth clear beside it.
            SDL_RenderFlush(renderer);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        const bool state = options.state && drawn++ == 0;
        if (!empty)
            for (const Batch& b : batches) {
                if (b.points) {
                    for (SDL_FPoint& p : points) {
                        const float r1 = float(std::rand() % 32768);
                        const float r2 = float(std::rand() % 32768);
                        p = {b.x0 + r1 / 32767.0f * b.w,
                             float(height) - (b.y0 + r2 / 32767.0f * b.h)};
                    }
                    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
                    SDL_RenderDrawPointsF(renderer, points.data(), b.count);
                    if (state) {
                        SDL_RenderFlush(renderer);
                        bench::PrintGlState(stderr, "points");
                    }
                    continue;
                }
                if (b.texture) SDL_SetTextureBlendMode(b.texture, b.blend);
                SDL_RenderGeometry(renderer, b.texture, b.vertices.data(), int(b.vertices.size()),
                                   b.indices.data(), int(b.indices.size()));
                if (state) {
                    // The batch's draw has just been made: its state is still set.
                    SDL_RenderFlush(renderer);
                    char what[48];
                    std::snprintf(what, sizeof what, "geometry(%zu vertices)", b.vertices.size());
                    bench::PrintGlState(stderr, what);
                }
            }
        SDL_RenderFlush(renderer);
    };
    auto present = [&]() {
        SDL_RenderPresent(renderer);
        glFinish();
    };
    if (shot) {
        frame();
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4);
        if (FILE* out = std::fopen(shot, "wb")) {
            std::fwrite(pixels.data(), 1, pixels.size(), out);
            std::fclose(out);
        }
        present();
    }
    for (int i = 0; i < 20; ++i) {
        frame();
        present();
    }
    const std::string times = bench::MedianFrameTimes(frames, [&](int) {
        frame();
        present();
    });
    std::printf("%s\n", times.c_str());
    for (auto& [name, t] : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
