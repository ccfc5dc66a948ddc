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
// A measuring stick beside the game, not game code: it talks to SDL directly.
//
//   peer_sdl LIST FRAMES [--empty] [--shot FILE]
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

SDL_Texture* LoadRaw(SDL_Renderer* renderer, const std::string& file, int w, int h) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> pixels(size_t(w) * size_t(h) * 4);
    if (!in.read(pixels.data(), std::streamsize(pixels.size()))) return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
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
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--empty") == 0) empty = true;
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) shot = argv[++i];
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
            std::string file;
            in >> name >> w >> h >> file;
            textures[name] = LoadRaw(renderer, file, w, h);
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
    auto frame = [&]() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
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
                    continue;
                }
                if (b.texture) SDL_SetTextureBlendMode(b.texture, b.blend);
                SDL_RenderGeometry(renderer, b.texture, b.vertices.data(), int(b.vertices.size()),
                                   b.indices.data(), int(b.indices.size()));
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
