// The game's side of the peer benchmark (bench/peers.py): the real game
// headless on the scripted platform, walked along the same phases as
// bench_frames, answering one command a line on stdin with one line on
// stdout:
//   dump PHASE DIR   enter the phase and write its draw list to DIR/PHASE.list
//                    (every quad in window pixels, y up, with its blend mode,
//                    texture and colour; the HUD's glyphs as quads; the static
//                    as a point count over its area) and every texture it
//                    names to DIR/tex-NAME.rgba (GL's pixels, first row t = 0;
//                    the list says whether GL holds it as RGB or RGBA)
//   time PHASE N     enter the phase, 20 frames to settle, then N frames;
//                    answers "median-us thread-cpu-us process-cpu-us"
//   empty N          N empty frames (clear colour and depth, swap); the same
//                    answer
//   same PHASE N [TOGGLES]
//                    enter the phase, then N frames of the game's draw list
//                    drawn by bench/same_list_renderer.h with TOGGLES (words
//                    of same_list::ParseToggles: one GL state difference to a
//                    peer at a time); the same answer, then the count of
//                    pixels that differ from the game's frame by more than 2
//                    in a channel (the static's area left out)
//   format           the framebuffer GL reports: "depth-bits stencil-bits"
//   quit
// Every frame ends with glFinish. With --display the window is shown on the X
// display instead of the offscreen driver's.
//
//   peer_game [--display]
#include "same_list_renderer.h"
#include "timing.h"

#include "app/Application.h"
#include "bench_game.h"
#include "phases.h"
#include "platform/script/script.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"

#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int PhaseOf(const std::string& name) {
    for (int p = 0; p < bench::kPhaseCount; ++p)
        if (name == bench::kPhaseNames[p]) return p;
    return -1;
}

const char* BlendName(same_list::Blend blend) {
    switch (blend) {
    case same_list::Blend::Mask:
        return "mask";
    case same_list::Blend::Add:
        return "add";
    case same_list::Blend::Text:
        return "text";
    default:
        return "off";
    }
}

void OriginOf(same_list::Origin origin, float* x, float* y) {
    const InputManager& input = g_app.input;
    *x = *y = 0;
    switch (origin) {
    case same_list::Origin::Scene:
        break;
    case same_list::Origin::Panel:
        *x = g_screens.level->panel.posX;
        *y = g_screens.level->panel.posY;
        break;
    case same_list::Origin::Cursor:
        *x = float(input.cursorX);
        *y = float(g_app.screenHeight - input.cursorY);
        break;
    case same_list::Origin::CursorLine:
        *x = *y = 30;
        break;
    case same_list::Origin::FpsLine:
        *x = *y = 10;
        break;
    }
}

bool WriteTexture(int name, const std::string& dir, FILE* list) {
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::string file = dir + "/tex-" + std::to_string(name) + ".rgba";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    std::fclose(out);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    std::fprintf(list, "tex %d %d %d %s %s\n", name, w, h, file.c_str(),
                 internal == GL_RGB ? "rgb" : "rgba");
    return ok;
}

bool Dump(const std::string& phase, const std::string& dir) {
    // One frame drawn first, so the HUD's texts are the ones timed.
    bench::GameFrame(bench::Phase(PhaseOf(phase)), 0);
    // The game's picture beside the list, top row first, for the peers'
    // pictures to be compared with.
    const int w = g_app.screenWidth, h = g_app.screenHeight;
    std::vector<uint8_t> frame(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    if (FILE* out = std::fopen((dir + "/" + phase + "-game.rgba").c_str(), "wb")) {
        for (int y = h - 1; y >= 0; --y)
            std::fwrite(frame.data() + size_t(y) * size_t(w) * 4, 1, size_t(w) * 4, out);
        std::fclose(out);
    }
    const same_list::DrawList drawList = same_list::Capture();
    FILE* list = std::fopen((dir + "/" + phase + ".list").c_str(), "w");
    if (!list) return false;
    std::fprintf(list, "size %d %d\n", drawList.width, drawList.height);
    std::set<int> textures;
    for (const same_list::Batch& b : drawList.batches)
        if (b.kind != same_list::Batch::Noise && b.texture != -1) textures.insert(b.texture);
    for (int name : textures)
        if (!WriteTexture(name, dir, list)) return false;
    const InputManager& input = g_app.input;
    for (const same_list::Batch& b : drawList.batches) {
        float ox = 0, oy = 0;
        OriginOf(b.origin, &ox, &oy);
        if (b.kind == same_list::Batch::Noise) {
            std::fprintf(list, "points %g %g 510 360 %d\n", b.vertices[0].x, b.vertices[0].y,
                         MainMenu::kNoisePoints);
            continue;
        }
        std::vector<same_list::Vertex> v;
        if (b.kind == same_list::Batch::Quads) {
            for (same_list::Vertex vertex : b.vertices)
                v.push_back({vertex.x + ox, vertex.y + oy, vertex.s, vertex.t});
        } else {
            // The font's glyphs: 16 x 16 cells of a 16 x 8 sheet, fixed pitch.
            char text[32];
            const int length =
                b.origin == same_list::Origin::CursorLine
                    ? std::snprintf(text, sizeof text, "%i %i", input.cursorX, input.cursorY)
                    : std::snprintf(text, sizeof text, "FPS %i", int(g_app.clock.fps));
            for (int k = 0; k < length; ++k) {
                const int i = static_cast<unsigned char>(text[k]) - 32;
                const float left = float(i % 16) / 16.0f, right = left + 1.0f / 16.0f;
                const float top = 1.0f - float(i / 16) / 8.0f, bottom = top - 1.0f / 8.0f;
                const float x = ox + 16.0f * float(k), y = oy;
                v.push_back({x, y + 16, left, top});
                v.push_back({x, y, left, bottom});
                v.push_back({x + 16, y, right, bottom});
                v.push_back({x + 16, y + 16, right, top});
            }
        }
        std::fprintf(list, "batch %s %d %g %g %g %g %zu\n", BlendName(b.blend), b.texture,
                     b.color[0], b.color[1], b.color[2], b.color[3], v.size());
        for (const same_list::Vertex& vertex : v)
            std::fprintf(list, "%g %g %g %g\n", vertex.x, vertex.y, vertex.s, vertex.t);
    }
    return std::fclose(list) == 0;
}

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> pixels(size_t(g_app.screenWidth) * size_t(g_app.screenHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g_app.screenWidth, g_app.screenHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
}

long Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool noise) {
    long count = 0;
    for (int y = 0; y < g_app.screenHeight; ++y)
        for (int x = 0; x < g_app.screenWidth; ++x) {
            if (noise && x >= 145 && x <= 656 && y >= 147 && y <= 508) continue;
            const size_t k = (size_t(y) * size_t(g_app.screenWidth) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[k + c]) - int(b[k + c])) > 2) {
                    ++count;
                    break;
                }
        }
    return count;
}

template <typename Frame> std::string Time(int frames, Frame frame) {
    for (int i = 0; i < 20; ++i) frame(i);
    return bench::MedianFrameTimes(frames, frame);
}

} // namespace

int main(int argc, char** argv) {
    const bool display = argc > 1 && std::strcmp(argv[1], "--display") == 0;
    plat::script::UseDisplay(display);
    if (!bench::StartGame("tarvel-peer-game", 700, 100)) return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, phase, dir;
        int frames = 0;
        in >> command;
        std::string answer = "error";
        if (command == "quit") break;
        if (command == "dump" && (in >> phase >> dir) && PhaseOf(phase) >= 0 &&
            bench::Enter(bench::Phase(PhaseOf(phase))) && Dump(phase, dir))
            answer = "ok";
        if (command == "time" && (in >> phase >> frames) && PhaseOf(phase) >= 0 &&
            bench::Enter(bench::Phase(PhaseOf(phase)))) {
            const bench::Phase p = bench::Phase(PhaseOf(phase));
            answer = Time(frames, [p](int i) { bench::GameFrame(p, i); });
        }
        if (command == "same" && (in >> phase >> frames) && PhaseOf(phase) >= 0 &&
            bench::Enter(bench::Phase(PhaseOf(phase)))) {
            std::string words;
            std::getline(in, words);
            same_list::Toggles toggles;
            if (same_list::ParseToggles(words.c_str(), &toggles)) {
                const bench::Phase p = bench::Phase(PhaseOf(phase));
                bench::GameFrame(p, 0);
                const std::vector<uint8_t> game = ReadFrame();
                const same_list::DrawList drawList = same_list::Capture();
                same_list::Begin(drawList, toggles);
                same_list::Frame(drawList);
                glFinish();
                const std::vector<uint8_t> same = ReadFrame();
                answer = Time(frames, [&](int) {
                    same_list::Frame(drawList);
                    glFinish();
                });
                same_list::End();
                answer += " " + std::to_string(Differing(
                                    game, same, p == bench::kStatic || p == bench::kBurst));
            }
        }
        if (command == "format") {
            GLint depth = 0, stencil = 0;
            glGetIntegerv(GL_DEPTH_BITS, &depth);
            glGetIntegerv(GL_STENCIL_BITS, &stencil);
            answer = std::to_string(depth) + " " + std::to_string(stencil);
        }
        if (command == "empty" && (in >> frames))
            answer = Time(frames, [](int) { bench::EmptyFrame(); });
        std::cout << answer << std::endl;
    }
    bench::EndGame();
    return 0;
}
