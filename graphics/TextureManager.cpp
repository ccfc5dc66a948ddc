#include "graphics/TextureManager.h"
#include "platform/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
TextureManager* g_textureManager = nullptr;
constexpr int32_t kFreshSlots = 32;
} // namespace

TextureManager::TextureManager() : statusText{}, slotCount(0), slots(nullptr), artHint{} {
}

TextureManager* TextureManager::Instance() {
    if (!g_textureManager) {
        g_textureManager = new TextureManager();
        g_textureManager->SetStatus("Texture Manager Initialized!");
        g_textureManager->slotCount = kFreshSlots;
        g_textureManager->slots = new int32_t[kFreshSlots];
        for (int i = 0; i < kFreshSlots; ++i) g_textureManager->slots[i] = -1;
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
    int32_t* grown = new (std::nothrow) int32_t[size_t(slotCount) + 8];
    if (!grown) {
        // No room to remember the name: give it back rather than lose track.
        GLuint unused = GLuint(name);
        glDeleteTextures(1, &unused);
        return -1;
    }
    for (int i = 0; i < slotCount; ++i) grown[i] = slots[i];
    grown[slotCount] = name;
    for (int i = slotCount + 1; i < slotCount + 8; ++i) grown[i] = -1;
    delete[] slots;
    slots = grown;
    slotCount += 8;
    return name;
}

TextureManager::ImageKind TextureManager::KindOfPath(const char* path, char ending[4]) {
    // The ending comes from the path itself, so a path of any length has one
    // and no fixed-size copy of it can be overrun.
    const size_t length = path ? std::strlen(path) : 0;
    const size_t take = length < 3 ? length : 3;
    for (size_t i = 0; i < take; ++i)
        ending[i] = char(std::toupper(static_cast<unsigned char>(path[length - take + i])));
    ending[take] = 0;
    if (take < 3) return ImageKind::None;
    if (std::strcmp(ending, "BMP") == 0) return ImageKind::Bmp;
    if (std::strcmp(ending, "TGA") == 0) return ImageKind::Tga;
    return ImageKind::None;
}

void TextureManager::ReportFailedLoad(const char* path) {
    if (!reportedFailures.insert(path).second) return;
    // The reader's messages name the file, except those about its contents.
    char line[sizeof statusText + sizeof artHint + 1024];
    if (*path && std::strstr(statusText, path))
        std::snprintf(line, sizeof line, "%s", statusText);
    else
        std::snprintf(line, sizeof line, "[%.1000s] %s", path, statusText);
    if (*artHint) {
        const size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof line - used, " - %s", artHint);
    }
    plat::ReportFailure(line);
}

int TextureManager::LoadTexture(const char* path, int textureId, bool buildMipmaps) {
    if (!path) path = "";
    const int name = Load(path, textureId, buildMipmaps);
    if (name == -1) ReportFailedLoad(path);
    return name;
}

int TextureManager::Load(const char* path, int textureId, bool buildMipmaps) {
    SetStatus("Beginning to Loading [%s]", path);
    artHint[0] = 0;

    char ending[4];
    const ImageKind kind = KindOfPath(path, ending);
    if (kind == ImageKind::None) {
        SetStatus("ERROR : Unable to load extension [%s]", ending);
        return -1;
    }

    // 24-bit pixels go up as 4-byte ones into the same GL_RGB texture where
    // that is faster (CanWiden); mipmaps are built from the file's pixels as
    // they are.
    const bool widen = !buildMipmaps && CanWiden();
    int width = 0, height = 0, bytesPerPixel = 0, pixelBytes = 0;
    uint8_t* pixels = kind == ImageKind::Bmp
                          ? ReadBmp(path, &width, &height, &bytesPerPixel, widen, &pixelBytes)
                          : ReadTga(path, &width, &height, &bytesPerPixel, widen, &pixelBytes);
    if (!pixels) return -1;

    const int name = RegisterTexture(textureId);
    if (name == -1) {
        delete[] pixels;
        SetStatus("ERROR : Out Of Memory");
        return -1;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const GLenum internal = bytesPerPixel == 3 ? GL_RGB : GL_RGBA;
    const GLenum format = pixelBytes == 3 ? GL_RGB : GL_RGBA;
    // A TGA row of 3-byte pixels 2 wide is 6 bytes, which the unpack
    // alignment of 4 would pad to 8 and so read past the buffer: such an image
    // goes up byte-aligned. (BMP rows are already filled to 4 bytes.)
    const bool unaligned = (size_t(width) * size_t(pixelBytes)) % 4 != 0 && kind == ImageKind::Tga;
    GLint alignment = 4;
    if (unaligned) {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    if (buildMipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, bytesPerPixel, width, height, format, GL_UNSIGNED_BYTE,
                          pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, GL_UNSIGNED_BYTE,
                     pixels);
    if (unaligned) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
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

void TextureManager::ReleaseAll() {
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i] == -1) continue;
        GLuint name = GLuint(slots[i]);
        glDeleteTextures(1, &name);
        slots[i] = -1;
    }
    if (slotCount == kFreshSlots) return;
    // Without room for a fresh table the grown one, all free now, stays.
    int32_t* fresh = new (std::nothrow) int32_t[kFreshSlots];
    if (!fresh) return;
    for (int i = 0; i < kFreshSlots; ++i) fresh[i] = -1;
    delete[] slots;
    slots = fresh;
    slotCount = kFreshSlots;
}
