#include "screens/ControlPanel.h"

#include "app/Application.h"
#include "graphics/TextureManager.h"
#include "screens/ScreenManager.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace {

// The atlas is 1024 x 256 texels; texel positions become texture coordinates
// by these two factors.
constexpr float kInvAtlasWidth = 0.0009765625f; // 1 / 1024
constexpr float kInvAtlasHeight = 0.00390625f;  // 1 / 256

struct RegionLayout {
    float offsetX, offsetY;
    float x, y, w, h; // atlas rectangle, y from the bottom row
};

constexpr RegionLayout kLayout[kPanelRegionCount] = {
    {0, 0, 627, 107, 174, 149},    // main plate
    {29, 97, 828, 231, 26, 25},    // cursor button 1
    {54, 97, 854, 231, 26, 25},    // cursor button 2
    {80, 97, 880, 231, 28, 25},    // cursor button 3
    {108, 97, 908, 231, 27, 25},   // cursor button 4
    {-12, 0, 0, 107, 12, 149},     // side bar
    {-614, 0, 12, 107, 615, 149},  // extension
    {148, 115, 1000, 250, 20, 20}, // drag handle: hit-tested only
    {132, 12, 828, 136, 25, 94},   // selector
};

// Left edges of the five selector pictures; each is 24 texels wide and is
// spread over the selector's 25 pixels.
constexpr float kSelectorX[5] = {829, 856, 882, 908, 934};
constexpr float kSelectorWidth = 24;

// Where the extension hangs while expanded: flush with its left edge.
constexpr float kSideBarExpandedX = -616;

void SetTexCoords(TexturedQuad* q, float x, float y, float w, float h) {
    q->s0 = x * kInvAtlasWidth;
    q->t0 = (y + h) * kInvAtlasHeight;
    q->s1 = x * kInvAtlasWidth;
    q->t1 = y * kInvAtlasHeight;
    q->s2 = (x + w) * kInvAtlasWidth;
    q->t2 = y * kInvAtlasHeight;
    q->s3 = (x + w) * kInvAtlasWidth;
    q->t3 = (y + h) * kInvAtlasHeight;
}

TexturedQuad AtlasQuad(const RegionLayout& r) {
    return MakeQuad(0, 0, r.w, r.h, r.x * kInvAtlasWidth, r.y * kInvAtlasHeight,
                    (r.x + r.w) * kInvAtlasWidth, (r.y + r.h) * kInvAtlasHeight);
}

// Truncation toward zero that saturates instead of overflowing: a point far
// outside the window still tests as outside every region.
int TruncateToInt(float value) {
    if (std::isnan(value)) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return int(value);
}

} // namespace

bool ControlPanel::Setup() {
    movable = true;
    selectorValue = 0;
    dragging = false;
    selectedButton = kNoButtonSelected;
    expanded = true;

    TextureManager* textures = TextureManager::Instance();
    imageTexture = textures->LoadTexture("Data/Menu/menu.tga", -1, false);
    maskTexture = textures->LoadTexture("Data/Menu/menuMask.tga", -1, false);

    for (int i = 0; i < kPanelRegionCount; ++i) {
        regions[i].offsetX = kLayout[i].offsetX;
        regions[i].offsetY = kLayout[i].offsetY;
        regions[i].quad = AtlasQuad(kLayout[i]);
    }
    return true;
}

void ControlPanel::DrawRegion(int region) {
    const PanelRegion& r = regions[region];
    glPushMatrix();
    glTranslatef(r.offsetX, r.offsetY, 0);
    DrawQuad(r.quad);
    glPopMatrix();
}

void ControlPanel::DrawMasked(int region) {
    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(maskTexture));
    DrawRegion(region);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, GLuint(imageTexture));
    DrawRegion(region);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void ControlPanel::SetSelectorPicture() {
    // Out-of-range values (only possible when written from outside) show the
    // nearest picture rather than reading past the table.
    int value = selectorValue;
    if (value < 0) value = 0;
    if (value > 4) value = 4;
    SetTexCoords(&regions[kPanelSelector].quad, kSelectorX[value], kLayout[kPanelSelector].y,
                 kSelectorWidth, kLayout[kPanelSelector].h);
}

void ControlPanel::Draw() {
    Begin2D();
    glTranslatef(posX, posY, 0);
    DrawMasked(kPanelPlate);

    glPushMatrix();
    if (expanded) DrawMasked(kPanelExtension);
    regions[kPanelSideBar].offsetX = expanded ? kSideBarExpandedX : kLayout[kPanelSideBar].offsetX;
    DrawMasked(kPanelSideBar);
    glPopMatrix();

    // The selected button over the plate, opaque: blending is off here.
    if (selectedButton >= 0 && selectedButton < kPanelRegionCount) {
        glPushMatrix();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(imageTexture));
        DrawRegion(selectedButton);
        glPopMatrix();
    }

    // The selector, opaque, with the atlas still bound.
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(posX, posY, 0);
    SetSelectorPicture();
    DrawRegion(kPanelSelector);
    glPopMatrix();

    End2D();
}

bool ControlPanel::HitTest(int x, int y, int region) {
    if (region < 0 || region >= kPanelRegionCount) return false;
    const PanelRegion& r = regions[region];
    // The sprite's top-left corner in window coordinates: y flipped, raised by
    // the sprite's 32 pixels. Taken in 64 bits so that no y overflows.
    const int64_t flippedY = int64_t(g_app.screenHeight) - int64_t(y) + 32;
    const int ix = TruncateToInt(float(x) - r.offsetX - posX);
    const int iy = TruncateToInt(float(flippedY) - r.offsetY - posY);
    return r.quad.x0 < float(ix) && float(ix) < r.quad.x2 && r.quad.y1 < float(iy) &&
           float(iy) < r.quad.y0;
}

void ControlPanel::Drag() {
    if (!movable) return;
    const CursorOffset delta = g_app.input.CursorDelta();
    const float width = float(g_app.screenWidth);
    const float height = float(g_app.screenHeight);
    const float plateWidth = regions[kPanelPlate].quad.x2;
    const float plateHeight = regions[kPanelPlate].quad.y0;
    const float sideBarWidth = regions[kPanelSideBar].quad.x2;

    // While expanded the extension spans the window: only vertical moves.
    if (!expanded) {
        // The plate may overhang the right edge by 2 pixels before it is
        // pushed back flush with the edge.
        const float newX = posX - float(delta.dx);
        if (newX < sideBarWidth)
            posX = sideBarWidth;
        else if (newX + plateWidth - 2 > width)
            posX = width - plateWidth;
        else
            posX = newX;
    }

    // Desktop y grows downwards, window y upwards.
    const float newY = posY + float(delta.dy);
    if (newY < 0)
        posY = 0;
    else if (newY + plateHeight > height)
        posY = height - plateHeight;
    else
        posY = newY;
}

void ControlPanel::CursorButtons(int x, int y) {
    for (int i = kPanelCursorButton1; i <= kPanelCursorButton4; ++i) {
        if (HitTest(x, y, i)) {
            selectedButton = i;
            g_app.input.cursorFrame = i - 1;
            return;
        }
    }
}

bool ControlPanel::HandleInput() {
    InputManager& input = g_app.input;
    const int x = input.cursorX;
    const int y = input.cursorY;
    // Outside the window nothing happens, not even the end of a drag.
    if (x < 0 || x > g_app.screenWidth || y < 0 || y > g_app.screenHeight) return false;

    const ButtonState left = input.MouseButtonState(0);
    const ButtonState right = input.MouseButtonState(1);

    if (right == Pressed) selectorValue = selectorValue >= 4 ? 0 : selectorValue + 1;

    if (left == Up || left == Released) dragging = false;

    if (dragging) {
        Drag();
        return true;
    }

    if (expanded) {
        if (HitTest(x, y, kPanelExtension)) {
            // Collapses only where the side bar overlaps the extension.
            if (HitTest(x, y, kPanelSideBar) && left == Pressed) {
                posX = savedX;
                posY = savedY;
                expanded = false;
            }
            return true;
        }
    } else if (HitTest(x, y, kPanelSideBar) && left == Pressed) {
        savedX = posX;
        savedY = posY;
        posX = regions[kPanelExtension].quad.x2;
        expanded = true;
        return true;
    }

    // The panel follows the cursor from the next frame on.
    if (HitTest(x, y, kPanelDragHandle) && left == Pressed) dragging = true;

    if (HitTest(x, y, kPanelPlate)) {
        if (left == Pressed) CursorButtons(x, y);
        return true;
    }
    return false;
}
