// Placeholder until the bitmap font lands: the interface the frame pass uses.
#pragma once

class BitmapFont {
public:
    unsigned listBase = 0;
    int textureId = 0;
    int screenWidth = 800;
    int screenHeight = 600;

    ~BitmapFont() { Free(); }
    void Build(const char*, int, int, int screenWidth_, int screenHeight_) {
        screenWidth = screenWidth_;
        screenHeight = screenHeight_;
    }
    void Print(int, int, const char*, ...) {}
    void Free() {}
};
