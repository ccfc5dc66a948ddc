/*
 * Copies a finished frame into a texture and redraws it as a single quad. Capture keeps the
 * texture, its sizes and the noise settings in file-level globals that Frame reads, so it has to
 * run before the first Frame. It starts with Release, so a new picture replaces the old one.
 */
#include "fewest_fragments.h"

#include "app/Application.h"
#include "screens/MainMenu.h"

#include <GL/gl.h>

#include <cstdlib>

namespace fewest {
namespace {
GLuint g_texture = 0;
int g_width = 0, g_height = 0, g_side = 0;
bool g_noise = false;
float g_noiseX = 0, g_noiseY = 0;

int PowerOfTwoAtLeast(int n) {
    int side = 2;
    while (side < n) side *= 2;
    return side;
}
} // namespace

bool Capture(int width, int height, bool noise, float noiseX, float noiseY) {
    Release();
    g_width = width;
    g_height = height;
    g_side = PowerOfTwoAtLeast(width > height ? width : height);
    g_noise = noise;
    g_noiseX = noiseX;
    g_noiseY = noiseY;
    glGenTextures(1, &g_texture);
    glBindTexture(GL_TEXTURE_2D, g_texture);
    // The default minifying filter needs mipmaps; with only level 0 filled, the texture would be
    // incomplete and the quad drawn without it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, g_side, g_side, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    return glGetError() == GL_NO_ERROR;
}

void Frame() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_POINT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, g_width, 0, g_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_texture);
    glColor4f(1, 1, 1, 1);
    // The picture fills the lower left of the square texture: 800 x 600 in a side of 1024 gives s
    // = 0.78125 and t = 0.5859375, which keeps the undefined texels beyond it out of the quad.
    const float s = float(g_width) / float(g_side), t = float(g_height) / float(g_side);
    glBegin(GL_QUADS);
    glTexCoord2f(0, t);
    glVertex2f(0, float(g_height));
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(s, 0);
    glVertex2f(float(g_width), 0);
    glTexCoord2f(s, t);
    glVertex2f(float(g_width), float(g_height));
    glEnd();
    if (g_noise) {
        glDisable(GL_TEXTURE_2D);
        glPointSize(1);
        glBegin(GL_POINTS);
        for (int i = 0; i < MainMenu::kNoisePoints; ++i) {
            const float r1 = float(std::rand() % 32768);
            const float r2 = float(std::rand() % 32768);
            glVertex2f(g_noiseX + r1 / 32767.0f * 510.0f, g_noiseY + r2 / 32767.0f * 360.0f);
        }
        glEnd();
    }
    // The matrix mode isn't among the saved attributes, so each stack is popped under its own
    // mode, and GL_MODELVIEW stays selected afterwards.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glFlush();
    plat::SwapBuffers(g_app.deviceContext);
}

void Release() {
    if (g_texture) glDeleteTextures(1, &g_texture);
    g_texture = 0;
}

} // namespace fewest
