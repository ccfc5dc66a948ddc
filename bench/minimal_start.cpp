// The measuring stick for the game's start-up: the least an SDL2 + OpenGL
// program does to put one frame on the screen - SDL's video, one window of the
// given size with a double-buffered RGBA context (24-bit colour and depth, as
// the game asks), one clear and one swap - then it tears everything down and
// exits. Given image files, it also reads each whole and uploads its pixels
// before the frame, as the floor of the textures the game loads at start-up.
//
// This is not game code: only platform/ includes SDL in the game itself; this
// program stands beside it as the measure, so it talks to SDL directly.
//
//   minimal_start [WIDTH HEIGHT [FILE.tga ...]]   (default 800 x 600)
#include <SDL2/SDL.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool Upload(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    std::vector<unsigned char> bytes(size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size() || got < 18) return false;
    const int width = bytes[12] | bytes[13] << 8, height = bytes[14] | bytes[15] << 8;
    const GLenum format = bytes[16] == 32 ? GL_RGBA : GL_RGB;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 bytes.data() + 18);
    return true;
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
    for (int i = 3; i < argc; ++i)
        if (!Upload(argv[i])) std::fprintf(stderr, "minimal_start: can't read %s\n", argv[i]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
