#include "graphics/TextureManager.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
TextureManager* g_textureManager = nullptr;
}

TextureManager::TextureManager() : statusText{}, slotCount(0), slots(nullptr) {
}

TextureManager* TextureManager::Instance() {
    if (!g_textureManager) {
        g_textureManager = new TextureManager();
        g_textureManager->SetStatus("Texture Manager Initialized!");
        g_textureManager->slotCount = 32;
        g_textureManager->slots = new int32_t[32];
        for (int i = 0; i < 32; ++i) g_textureManager->slots[i] = -1;
    }
    return g_textureManager;
}

void TextureManager::SetStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(statusText, sizeof statusText, format, args);
    va_end(args);
}

int TextureManager::RegisterTexture(int textureId) {
    int name = textureId;
    if (textureId == -1) {
        GLuint generated = 0;
        glGenTextures(1, &generated);
        name = int(generated);
    } else {
        ReleaseTexture(textureId);
    }
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i] == -1) {
            slots[i] = name;
            return name;
        }
    }
    int32_t* grown = new int32_t[slotCount + 8];
    for (int i = 0; i < slotCount; ++i) grown[i] = slots[i];
    grown[slotCount] = name;
    for (int i = slotCount + 1; i < slotCount + 8; ++i) grown[i] = -1;
    delete[] slots;
    slots = grown;
    slotCount += 8;
    return name;
}

int TextureManager::LoadTexture(const char* path, int textureId, bool buildMipmaps) {
    if (!path) path = "";
    SetStatus("Beginning to Loading [%s]", path);

    // The ending is taken from the path itself, so a path of any length has one.
    const size_t length = std::strlen(path);
    char ending[4] = {0, 0, 0, 0};
    if (length >= 3)
        for (int i = 0; i < 3; ++i)
            ending[i] = char(std::toupper(static_cast<unsigned char>(path[length - 3 + i])));
    const bool bmp = length >= 3 && std::strcmp(ending, "BMP") == 0;
    const bool tga = length >= 3 && std::strcmp(ending, "TGA") == 0;
    if (!bmp && !tga) {
        SetStatus("ERROR : Unable to load extension [%s]", ending);
        return -1;
    }

    int width = 0, height = 0, bytesPerPixel = 0;
    uint8_t* pixels = bmp ? ReadBmp(path, &width, &height, &bytesPerPixel)
                          : ReadTga(path, &width, &height, &bytesPerPixel);
    if (!pixels) return -1;

    const int name = RegisterTexture(textureId);
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLenum format = bytesPerPixel == 3 ? GL_RGB : GL_RGBA;
    // Rows of 3-byte pixels 2 wide are 6 bytes, not a multiple of the default
    // alignment of 4: such an image is uploaded byte-aligned.
    const bool unaligned = (width * bytesPerPixel) % 4 != 0;
    if (unaligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (buildMipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, bytesPerPixel, width, height, format, GL_UNSIGNED_BYTE,
                          pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                     pixels);
    if (unaligned) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    delete[] pixels;
    SetStatus("Loaded [%s] W/O a hitch!", path);
    return name;
}

void TextureManager::ReleaseTexture(int textureId) {
    if (textureId == -1) return;
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i] == textureId) {
            slots[i] = -1;
            GLuint name = GLuint(textureId);
            glDeleteTextures(1, &name);
            return;
        }
    }
}

bool TextureManager::IsPowerOfTwo(int n) {
    return n >= 2 && (n & (n - 1)) == 0;
}
