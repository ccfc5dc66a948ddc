// The measuring stick for the game's start-up: the least an SDL2 + OpenGL
// program does to put one frame on the screen - SDL's video, one window of the
// given size with a double-buffered RGBA context (24-bit colour and depth, as
// the game asks), one clear and one swap - then it tears everything down and
// exits. Given image files, it also reads each whole and uploads its pixels
// (as RGBA, this driver's fastest upload) before the frame, as the floor of
// the textures the game loads before its first logo frame.
//
// This is not game code: only platform/ includes SDL in the game itself; this
// program stands beside it as the measure, so it talks to SDL directly.
//
// With --draw (before the files) its one frame also draws what the game's
// first logo frame draws, in kind: the first texture as a window-sized quad,
// a 32 x 32 quad in the two masked passes ((DST_COLOR, ZERO), then (ONE,
// ONE)) and one in the HUD's additive text blend ((SRC_ALPHA, ONE)) - the
// states the driver compiles a fragment shader for.
//
//   minimal_start [WIDTH HEIGHT [--draw] [FILE.tga ...]]   (default 800 x 600)
#include <SDL2/SDL.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each file read whole, its pixels put in the order this driver uploads
// fastest (4 bytes a texel, RGBA, into the texture format the file's depth
// gives), uploaded.
GLuint Upload(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    std::vector<unsigned char> bytes(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size() || got < 18) return 0;
    const int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
    const int stride = bytes[16] / 8;
    const size_t count = size_t(width) * size_t(height);
    if (got < 18 + count * size_t(stride) || (stride != 3 && stride != 4)) return 0;
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = bytes.data() + 18 + i * size_t(stride);
        rgba[4 * i] = p[2];
        rgba[4 * i + 1] = p[1];
        rgba[4 * i + 2] = p[0];
        rgba[4 * i + 3] = stride == 4 ? p[3] : 255;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, stride == 4 ? GL_RGBA : GL_RGB, width, height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return name;
}

void Quad(float x, float y, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(x, y + h);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(1, 0);
    glVertex2f(x + w, y);
    glTexCoord2f(1, 1);
    glVertex2f(x + w, y + h);
    glEnd();
}

void DrawLikeTheFirstLogoFrame(GLuint texture, int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    Quad(0, 0, float(width), float(height));
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    Quad(400, 300, 32, 32);
    glBlendFunc(GL_ONE, GL_ONE);
    Quad(400, 300, 32, 32);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    Quad(10, 10, 96, 16);
    glDisable(GL_BLEND);
}

} // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 800;
    const int height = argc > 2 ? std::atoi(argv[2]) : 600;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_start: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("minimal", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "minimal_start: %s\n", SDL_GetError());
        return 1;
    }
    int first = 3;
    const bool draw = argc > 3 && std::strcmp(argv[3], "--draw") == 0;
    if (draw) ++first;
    GLuint texture = 0;
    for (int i = first; i < argc; ++i) {
        const GLuint name = Upload(argv[i]);
        if (!name) std::fprintf(stderr, "minimal_start: can't read %s\n", argv[i]);
        if (!texture) texture = name;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw) DrawLikeTheFirstLogoFrame(texture, width, height);
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
