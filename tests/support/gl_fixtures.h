// What the tests that draw with a GL context of their own share: the texture
// manager's table seen from outside, the image GL holds under a name, and a
// fixture with one 800 x 600 context for the whole suite.
#pragma once

#include "support/game_harness.h"
#include "support/image_fixtures.h"

#include "graphics/TextureManager.h"
#include "platform/script/script.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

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

// A suite drawing into one kWidth x kHeight context of the scripted platform,
// opened once for the suite. Every test starts with an empty texture table, a
// fresh temporary folder, the viewport over the whole context, both matrices
// the identity (with `Projection::Pixels`, the projection one unit per pixel
// with the origin bottom left), depth test, lighting, blending and texturing
// off, the colour white and the frame cleared to `background`.
class GlCanvasTest : public ::testing::Test {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    enum class Projection { Identity, Pixels };

    static void SetUpTestSuite() {
        plat::script::Reset();
        contextOk = plat::script::OpenTestContext(kWidth, kHeight);
    }

protected:
    // folderPrefix names the temporary folder, before six random characters.
    GlCanvasTest(const std::string& folderPrefix, harness::Rgba background, Projection projection)
        : dir(folderPrefix), background_(background), projection_(projection) {}

    // A fixture of its own that overrides this calls it first and returns on
    // HasFatalFailure().
    void SetUp() override {
        ASSERT_TRUE(contextOk);
        ForgetTextureNames();

        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (projection_ == Projection::Pixels) glOrtho(0, kWidth, 0, kHeight, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        glClearColor(background_[0] / 255.0f, background_[1] / 255.0f, background_[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The full path of a file in the test's folder.
    std::string InDir(const std::string& name) const { return (dir.path / name).string(); }

    static inline bool contextOk = false;
    TempDir dir;

private:
    harness::Rgba background_;
    Projection projection_;
};

} // namespace fixtures
