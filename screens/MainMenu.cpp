#include "screens/MainMenu.h"

#include "app/Application.h"
#include "graphics/TextureManager.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <GL/gl.h>
#include <cstdlib>

namespace {

constexpr float kStartStatic = 2.0f;   // seconds of static when the page opens
constexpr float kSwitchStatic = 0.25f; // at each change of the hovered item

const char* const kScenePaths[5] = {
    "Data/Menu/scene1.tga", "Data/Menu/scene2.tga", "Data/Menu/scene3.tga",
    "Data/Menu/scene4.tga", "Data/Menu/scene5.tga",
};

// The generator is taken as giving 0..32767. Where it gives more bits, only the
// low fifteen are used (RAND_MAX + 1 is a power of two, so they stay uniform);
// otherwise the points would land far outside the preview area.
inline float NoiseDraw() {
    return float(std::rand() % 32768);
}

} // namespace

MainMenu::MainMenu() = default;

MainMenu::~MainMenu() {
    DestroySlideShow();
    TextureManager* textures = TextureManager::Instance();
    if (textTexture != -1) textures->ReleaseTexture(textTexture);
    if (textMaskTexture != -1) textures->ReleaseTexture(textMaskTexture);
    // The six pictures release their own textures as members.
}

void MainMenu::Attach(ScreenManager* newOwner) {
    owner = newOwner;
    CreateSlideShow();
}

void MainMenu::CreateSlideShow() {
    DestroySlideShow();
    slideShow = new SlideShow();
    slideShow->Allocate(2);
    slideShow->SetSlide(0, "Data/SlideShows/Logo/Logo.tga", TimedOrClick, 2.0f);
    slideShow->SetSlide(1, "Data/SlideShows/Logo/Title.tga", TimedOrClick, 2.0f);
}

void MainMenu::DestroySlideShow() {
    delete slideShow;
    slideShow = nullptr;
}

void MainMenu::EndShow() {
    DestroySlideShow();
    phase = MenuShown;
    BuildMenu();
}

void MainMenu::Update() {
    switch (phase) {
    case StartShow:
        CreateSlideShow(); // replaces the one Attach made
        phase = ShowRunning;
        break;
    case ShowRunning:
        if (slideShow && !slideShow->AdvanceByTime()) EndShow();
        break;
    case MenuShown:
        if (hoveredItem == 0 && g_app.clock.now - effectTimer > kStartStatic) {
            itemsVisible = true;
            effectTimer = 0;
            hoveredItem = 1;
        }
        break;
    default:
        break;
    }
}

void MainMenu::HandleInput() {
    switch (phase) {
    case ShowRunning:
        if (slideShow && !slideShow->AdvanceByClick()) EndShow();
        break;
    case MenuShown:
        Hover();
        break;
    default:
        break;
    }
}

void MainMenu::Render() {
    switch (phase) {
    case ShowRunning:
        if (slideShow) slideShow->Draw();
        break;
    case MenuShown:
        // Set before the bracket saves the current attributes, so it is still
        // the current colour afterwards.
        glColor4f(1, 1, 1, 0.9f);
        Begin2D();
        pictures[0].Draw();
        if (effectTimer != 0)
            DrawStaticNoise();
        else if (hoveredItem > 0 && hoveredItem <= 5)
            pictures[hoveredItem].Draw();
        if (itemsVisible) DrawItems();
        End2D();
        break;
    default:
        break;
    }
}

void MainMenu::BuildMenu() {
    pictures[0].Allocate(1);
    pictures[0].SetPosition(0, 0);
    pictures[0].SetQuad(0, "Data/Menu/menu_background.tga", 0, 0, 1024, 1024, 800, 600);
    for (int k = 1; k <= 5; ++k) {
        pictures[k].Allocate(1);
        pictures[k].SetPosition(145, 147);
        pictures[k].SetQuad(0, kScenePaths[k - 1], 0, 0, 512, 512, 512, 360);
    }
    TextureManager* textures = TextureManager::Instance();
    textTexture = textures->LoadTexture("Data/Menu/text.tga", -1, false);
    textMaskTexture = textures->LoadTexture("Data/Menu/textMask.tga", -1, false);

    // Each item shows one 32-row band of the 256 x 128 text image, the top item
    // the top band.
    for (int i = 0; i < kItemCount; ++i) {
        MenuItem& item = items[i];
        item.x = 170;
        item.y = float(300 - 40 * i);
        const float bottom = float(96 - 32 * i) / 128.0f;
        const float top = float(96 - 32 * i + 32) / 128.0f;
        item.quad =
            TexturedQuad{0, 32, 0, 0, 256, 0, 256, 32, 0, top, 0, bottom, 1, bottom, 1, top};
    }
    effectTimer = g_app.clock.now + kStartStatic;
}

void MainMenu::Hover() {
    if (hoveredItem == 0) return; // the items are not shown yet
    const int x = g_app.input.cursorX;
    const int y = g_app.input.cursorY;
    if (x < 0 || x > g_app.screenWidth || y < 0 || y > g_app.screenHeight) return;

    int hit = 1;
    for (int i = kFirstItem; i < kFirstItem + kItemCount; ++i) {
        if (HitTest(x, y, Item(i))) {
            hit = i;
            break;
        }
    }
    if (hoveredItem != hit) RestartEffect();
    if (hit == kFirstItem && g_app.input.MouseButtonState(0) == Pressed) StartLevel();
    hoveredItem = hit;
}

bool MainMenu::HitTest(int x, int y, const MenuItem& item) const {
    // The hit point is the top-left corner of the 32 x 32 cursor sprite, in
    // window coordinates (y up).
    const int hitX = x;
    const int hitY = g_app.screenHeight - y + 32;
    const int dx = int(float(hitX) - item.x);
    const int dy = int(float(hitY) - item.y);
    return item.quad.x0 < dx && dx < item.quad.x2 && item.quad.y1 < dy && dy < item.quad.y0;
}

void MainMenu::RestartEffect() {
    effectTimer = g_app.clock.now + kSwitchStatic;
}

void MainMenu::DrawStaticNoise() {
    if (g_app.clock.now > effectTimer) {
        // The burst is over; this frame shows neither noise nor preview.
        effectTimer = 0;
        return;
    }
    glPushAttrib(GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glTranslatef(145, 147, 0);
    glColor3f(1, 1, 1);
    glPointSize(1);
    glBegin(GL_POINTS);
    for (int i = 0; i < kNoisePoints; ++i) {
        const float r1 = NoiseDraw();
        const float r2 = NoiseDraw();
        glVertex2f(r1 / 32767.0f * 510.0f, r2 / 32767.0f * 360.0f);
    }
    glEnd();
    glPopMatrix();
    glPopAttrib();
}

void MainMenu::DrawItems() {
    glPushAttrib(GL_CURRENT_BIT);
    for (int i = kFirstItem; i < kFirstItem + kItemCount; ++i) {
        const MenuItem& item = Item(i);
        glPushMatrix();
        glTranslatef(item.x, item.y, 0);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        // Mask pass: darkens the frame where the letters go.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        glColor3f(1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, GLuint(textMaskTexture));
        DrawQuad(item.quad);
        // Text pass: adds the letters, yellow for the hovered item.
        glBlendFunc(GL_ONE, GL_ONE);
        if (hoveredItem == i)
            glColor3f(1, 1, 0);
        else
            glColor3f(1, 1, 1);
        glBindTexture(GL_TEXTURE_2D, GLuint(textTexture));
        DrawQuad(item.quad);
        glBlendFunc(GL_ONE, GL_ONE);
        glDisable(GL_BLEND);
        glPopMatrix();
    }
    glPopAttrib();
}

void MainMenu::StartLevel() {
    if (owner) owner->RequestLevel();
}
