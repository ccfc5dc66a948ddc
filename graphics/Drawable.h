// The building blocks of the screens: textured, screen-aligned pictures and
// masked sprites, and layers that own them.
#pragma once

#include <vector>

// Four corners, counter-clockwise from the top left (0 top left, 1 bottom left,
// 2 bottom right, 3 top right), then their texture coordinates; t = 1 is the
// image's top row. Drawn as one GL_QUADS primitive.
struct TexturedQuad {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    float s0, t0, s1, t1, s2, t2, s3, t3;
};

// The quad over the rectangle from (left, bottom) to (right, top), showing the
// texture rectangle from (sLeft, tBottom) to (sRight, tTop).
TexturedQuad MakeQuad(float left, float bottom, float right, float top, float sLeft, float tBottom,
                      float sRight, float tTop);
// A quad of width x height pixels with its lower-left corner at (left, bottom),
// showing the top-left width x height texels of a textureWidth x textureHeight
// texture.
TexturedQuad MakeTopLeftQuad(float left, float bottom, float textureWidth, float textureHeight,
                             float width, float height);
// Issues the four corners of the quad (texture coordinate, then vertex) between
// glBegin(GL_QUADS) and glEnd().
void DrawQuad(const TexturedQuad& quad);

enum DrawableKind { kMaskedSprite = 2, kPicture = 3 };

class Drawable {
public:
    int kind = 0;
    float x = 0;
    float y = 0;

    virtual void Draw() {}
    // Not virtual: owners destroy drawables as the type their kind names.
    ~Drawable() = default;
};

class Picture final : public Drawable {
public:
    bool ready = false;
    int count = 0;
    int* textureIds = nullptr;
    TexturedQuad* quads = nullptr;

    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    void Allocate(int count);
    void SetPosition(float x, float y);
    bool SetQuad(int index, const char* path, float x, float y, float textureWidth,
                 float textureHeight, float width, float height);
    void Draw() override;

private:
    // Hands every quad's texture back and frees both arrays.
    void FreeQuads();
};

class MaskedSprite final : public Drawable {
public:
    int imageTexture = -1;
    int maskTexture = -1;
    TexturedQuad quad{};

    MaskedSprite();
    ~MaskedSprite();
    MaskedSprite(const MaskedSprite&) = delete;
    MaskedSprite& operator=(const MaskedSprite&) = delete;

    void Setup(const char* imagePath, const char* maskPath, float textureWidth, float textureHeight,
               float width, float height);
    void Draw() override;
};

class Layer {
public:
    std::vector<Drawable*> drawables;
    int id = -1;

    Layer() = default;
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void Add(Drawable* drawable);
    void Draw();
};
