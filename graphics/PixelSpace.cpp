/*
 * Brackets drawing in window pixels by saving both matrix stacks and the current colour, so each
 * Push or Begin needs its matching Pop or End.
 */
#include "graphics/PixelSpace.h"

#include <GL/gl.h>

void PushPixelProjection(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // glOrtho multiplies the current matrix, so it has to start from the identity.
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void PopPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void BeginPixelOverlay(int width, int height) {
    glDisable(GL_DEPTH_TEST);
    glPushAttrib(GL_CURRENT_BIT);
    PushPixelProjection(width, height);
}

void EndPixelOverlay() {
    PopPixelProjection();
    glEnable(GL_DEPTH_TEST);
    glPopAttrib();
}
