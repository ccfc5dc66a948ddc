#include "graphics/Drawable.h"

#include "graphics/TextureManager.h"

#include <GL/gl.h>

#include <new>

TexturedQuad MakeQuad(float left, float bottom, float right, float top, float sLeft, float tBottom,
                      float sRight, float tTop) {
    TexturedQuad quad;
    quad.x0 = left, quad.y0 = top;
    quad.x1 = left, quad.y1 = bottom;
    quad.x2 = right, quad.y2 = bottom;
    quad.x3 = right, quad.y3 = top;
    quad.s0 = sLeft, quad.t0 = tTop;
    quad.s1 = sLeft, quad.t1 = tBottom;
    quad.s2 = sRight, quad.t2 = tBottom;
    quad.s3 = sRight, quad.t3 = tTop;
    return quad;
}

TexturedQuad MakeTopLeftQuad(float left, float bottom, float textureWidth, float textureHeight,
                             float width, float height) {
    const float top = bottom + height;
    const float right = left + width;
    const float s = width / textureWidth;
    const float t = 1.0f - height / textureHeight;
    return MakeQuad(left, bottom, right, top, 0.0f, t, s, 1.0f);
}

void DrawQuad(const TexturedQuad& quad) {
    // The quad takes the caller's current colour, given again with every
    // corner. Four equal corners shade every pixel with that same colour, and
    // the current colour after glEnd is the one the caller set, so no pixel
    // and no state changes. It is only cheaper on Mesa: a colour that comes
    // with the vertices reaches the fixed-function fragment program as an
    // interpolated input, while one set outside glBegin is read in it from
    // the current-attribute constants lane by lane (llvmpipe; docs/performance.md).
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glBegin(GL_QUADS);
    glColor4fv(color);
    glTexCoord2f(quad.s0, quad.t0);
    glVertex2f(quad.x0, quad.y0);
    glColor4fv(color);
    glTexCoord2f(quad.s1, quad.t1);
    glVertex2f(quad.x1, quad.y1);
    glColor4fv(color);
    glTexCoord2f(quad.s2, quad.t2);
    glVertex2f(quad.x2, quad.y2);
    glColor4fv(color);
    glTexCoord2f(quad.s3, quad.t3);
    glVertex2f(quad.x3, quad.y3);
    glEnd();
}

// ---- Picture -----------------------------------------------------------------

Picture::Picture() {
    kind = kPicture;
}

Picture::~Picture() {
    FreeQuads();
}

void Picture::FreeQuads() {
    for (int i = 0; i < count; ++i) TextureManager::Instance()->ReleaseTexture(textureIds[i]);
    delete[] textureIds;
    delete[] quads;
    textureIds = nullptr;
    quads = nullptr;
    count = 0;
}

void Picture::Allocate(int newCount) {
    if (newCount < 0) return;
    // A second call starts over rather than leaking the first arrays and textures.
    if (textureIds || quads) {
        FreeQuads();
        ready = false;
    }
    int* ids = new (std::nothrow) int[newCount];
    TexturedQuad* newQuads = new (std::nothrow) TexturedQuad[newCount]();
    if (!ids || !newQuads) {
        // Out of memory: the picture stays without quads and is never drawn.
        delete[] ids;
        delete[] newQuads;
        return;
    }
    for (int i = 0; i < newCount; ++i) ids[i] = -1;
    textureIds = ids;
    quads = newQuads;
    count = newCount;
}

void Picture::SetPosition(float newX, float newY) {
    x = newX;
    y = newY;
}

bool Picture::SetQuad(int index, const char* path, float left, float bottom, float textureWidth,
                      float textureHeight, float width, float height) {
    // An index outside the allocated quads would write past the arrays.
    if (index < 0 || index >= count) return ready;
    quads[index] = MakeTopLeftQuad(left, bottom, textureWidth, textureHeight, width, height);
    // Loading again into a quad that already has a texture hands the old one back.
    if (textureIds[index] != -1) TextureManager::Instance()->ReleaseTexture(textureIds[index]);
    textureIds[index] = TextureManager::Instance()->LoadTexture(path, -1, false);
    for (int i = 0; i < count; ++i)
        if (textureIds[i] == -1) return false;
    ready = true;
    return true;
}

void Picture::Draw() {
    if (!ready) return;
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, 0.0f);
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < count; ++i) {
        glBindTexture(GL_TEXTURE_2D, GLuint(textureIds[i]));
        DrawQuad(quads[i]);
    }
    glPopMatrix();
}

// ---- MaskedSprite ------------------------------------------------------------

MaskedSprite::MaskedSprite() {
    kind = kMaskedSprite;
}

MaskedSprite::~MaskedSprite() {
    TextureManager::Instance()->ReleaseTexture(imageTexture);
    TextureManager::Instance()->ReleaseTexture(maskTexture);
}

void MaskedSprite::Setup(const char* imagePath, const char* maskPath, float textureWidth,
                         float textureHeight, float width, float height) {
    quad = MakeTopLeftQuad(0.0f, 0.0f, textureWidth, textureHeight, width, height);
    // A second Setup hands the first pair back instead of leaking it.
    TextureManager::Instance()->ReleaseTexture(imageTexture);
    TextureManager::Instance()->ReleaseTexture(maskTexture);
    imageTexture = TextureManager::Instance()->LoadTexture(imagePath, -1, false);
    maskTexture = TextureManager::Instance()->LoadTexture(maskPath, -1, false);
}

void MaskedSprite::Draw() {
    glPushMatrix();
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(x, y, 0.0f);
    // The mask multiplies the frame: black inside the figure, white outside.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, GLuint(maskTexture));
    DrawQuad(quad);
    // The image adds its colour: black outside the figure changes nothing.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, GLuint(imageTexture));
    DrawQuad(quad);
    glDisable(GL_BLEND);
    glPopMatrix();
}

// ---- Layer -------------------------------------------------------------------

Layer::~Layer() {
    for (Drawable* drawable : drawables) {
        // Drawable's destructor is not virtual: each one goes as the type it is.
        if (drawable->kind == kPicture)
            delete static_cast<Picture*>(drawable);
        else if (drawable->kind == kMaskedSprite)
            delete static_cast<MaskedSprite*>(drawable);
    }
}

void Layer::Add(Drawable* drawable) {
    if (drawable) drawables.push_back(drawable);
}

void Layer::Draw() {
    for (Drawable* drawable : drawables)
        if (drawable->kind == kMaskedSprite || drawable->kind == kPicture) drawable->Draw();
}
