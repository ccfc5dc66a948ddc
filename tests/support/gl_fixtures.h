// What the tests that draw with a GL context share: the texture manager's
// table seen from outside and the image GL holds under a name.
#pragma once

#include "support/image_fixtures.h"

#include "graphics/TextureManager.h"

#include <GL/gl.h>

namespace fixtures {

// Empties the texture manager's table without releasing anything: the names
// of an earlier context are gone with their GL objects.
inline void ForgetTextureNames() {
    TextureManager* manager = TextureManager::Instance();
    for (int i = 0; i < manager->slotCount; ++i) manager->slots[i] = -1;
}

// Entries of the table that hold a name.
inline int UsedSlots() {
    const TextureManager* manager = TextureManager::Instance();
    int used = 0;
    for (int i = 0; i < manager->slotCount; ++i) used += manager->slots[i] != -1;
    return used;
}

// Whether an entry of the table holds the name.
inline bool InSlots(int name) {
    const TextureManager* manager = TextureManager::Instance();
    for (int i = 0; i < manager->slotCount; ++i)
        if (manager->slots[i] == name) return true;
    return false;
}

// The level-0 image GL holds under a name, as tightly packed RGB(A).
inline Image Uploaded(int name, int bytesPerPixel) {
    Image image;
    image.bytesPerPixel = bytesPerPixel;
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    image.pixels.resize(size_t(image.width) * size_t(image.height) * size_t(bytesPerPixel));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, bytesPerPixel == 3 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                  image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return image;
}

} // namespace fixtures
