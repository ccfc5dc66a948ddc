#include "same_list_renderer.h"

#include "app/Application.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace same_list {
namespace {

constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};

bool SameColor(const float a[4], const float b[4]) {
    return std::memcmp(a, b, sizeof(float) * 4) == 0;
}

// Appends one quad, moved by (dx, dy), to the last batch when it draws the
// same way, else to a new one.
void AddQuad(DrawList* list, Origin origin, Blend blend, int texture, const float color[4],
             const TexturedQuad& q, float dx, float dy) {
    std::vector<Batch>& batches = list->batches;
    if (batches.empty() || batches.back().kind != Batch::Quads || batches.back().origin != origin ||
        batches.back().blend != blend || batches.back().texture != texture ||
        !SameColor(batches.back().color, color)) {
        Batch batch;
        batch.origin = origin;
        batch.blend = blend;
        batch.texture = texture;
        std::memcpy(batch.color, color, sizeof batch.color);
        batches.push_back(batch);
    }
    std::vector<Vertex>& v = batches.back().vertices;
    v.push_back({q.x0 + dx, q.y0 + dy, q.s0, q.t0});
    v.push_back({q.x1 + dx, q.y1 + dy, q.s1, q.t1});
    v.push_back({q.x2 + dx, q.y2 + dy, q.s2, q.t2});
    v.push_back({q.x3 + dx, q.y3 + dy, q.s3, q.t3});
}

void AddPicture(DrawList* list, const Picture& picture, const float color[4]) {
    if (!picture.ready) return;
    for (int i = 0; i < picture.count; ++i)
        AddQuad(list, Origin::Scene, Blend::Off, picture.textureIds[i], color, picture.quads[i],
                picture.x, picture.y);
}

void AddMasked(DrawList* list, Origin origin, int mask, int image, const float color[4],
               const TexturedQuad& q, float dx, float dy) {
    AddQuad(list, origin, Blend::Mask, mask, color, q, dx, dy);
    AddQuad(list, origin, Blend::Add, image, color, q, dx, dy);
}

void AddMenu(DrawList* list, const MainMenu& menu, float color[4]) {
    if (menu.phase == ShowRunning && menu.slideShow) {
        const SlideShow& show = *menu.slideShow;
        if (show.current < show.count && show.slides[show.current].active)
            AddPicture(list, show.pictures[show.current], color);
        return;
    }
    if (menu.phase != MenuShown) return;
    color[3] = 0.9f; // the page's colour, current until the frame pass ends
    AddPicture(list, menu.pictures[0], color);
    if (menu.effectTimer != 0) {
        Batch noise;
        noise.kind = Batch::Noise;
        noise.vertices.push_back({145, 147, 0, 0});
        list->batches.push_back(noise);
    } else if (menu.hoveredItem > 0 && menu.hoveredItem <= 5) {
        AddPicture(list, menu.pictures[menu.hoveredItem], color);
    }
    if (!menu.itemsVisible) return;
    // The items never overlap: all masks, then all texts.
    for (const MenuItem& item : menu.items)
        AddQuad(list, Origin::Scene, Blend::Mask, menu.textMaskTexture, kWhite, item.quad, item.x,
                item.y);
    for (int i = 0; i < MainMenu::kItemCount; ++i) {
        const MenuItem& item = menu.items[i];
        const bool hovered = menu.hoveredItem == i + MainMenu::kFirstItem;
        AddQuad(list, Origin::Scene, Blend::Add, menu.textTexture, hovered ? kYellow : kWhite,
                item.quad, item.x, item.y);
    }
}

void AddLevel(DrawList* list, const LevelScreen& level, const float color[4]) {
    for (const Layer* layer : level.layers) {
        if (level.activeLayer == -1 || layer->id != level.activeLayer) continue;
        for (const Drawable* d : layer->drawables) {
            if (d->kind == kPicture) {
                AddPicture(list, *static_cast<const Picture*>(d), color);
            } else if (d->kind == kMaskedSprite) {
                const auto& s = *static_cast<const MaskedSprite*>(d);
                AddMasked(list, Origin::Scene, s.maskTexture, s.imageTexture, color, s.quad, s.x,
                          s.y);
            }
        }
    }
    const ControlPanel& p = level.panel;
    const auto region = [&](int i) { return p.regions[i]; };
    const auto masked = [&](int i) {
        AddMasked(list, Origin::Panel, p.maskTexture, p.imageTexture, color, region(i).quad,
                  region(i).offsetX, region(i).offsetY);
    };
    masked(kPanelPlate);
    if (p.expanded) masked(kPanelExtension);
    masked(kPanelSideBar);
    if (p.selectedButton >= 0 && p.selectedButton < kPanelRegionCount) {
        const PanelRegion& r = region(p.selectedButton);
        AddQuad(list, Origin::Panel, Blend::Off, p.imageTexture, color, r.quad, r.offsetX,
                r.offsetY);
    }
    const PanelRegion& selector = region(kPanelSelector);
    AddQuad(list, Origin::Panel, Blend::Off, p.imageTexture, color, selector.quad, selector.offsetX,
            selector.offsetY);
}

// What the renderer has set, so that nothing is set twice; reset by Begin.
struct State {
    bool known = false;
    Origin origin = Origin::Scene;
    float ox = 0, oy = 0;
    bool originKnown = false;
    Blend blend = Blend::Off;
    bool blendKnown = false;
    int texture = -1;
    bool textureKnown = false;
    float color[4] = {};
    bool colorKnown = false;
} g_state;

void SetOrigin(Origin origin, float x, float y) {
    if (g_state.originKnown && g_state.origin == origin && g_state.ox == x && g_state.oy == y)
        return;
    glLoadIdentity();
    glTranslatef(x, y, 0);
    g_state.origin = origin;
    g_state.ox = x;
    g_state.oy = y;
    g_state.originKnown = true;
}

void SetBlend(Blend blend) {
    if (g_state.blendKnown && g_state.blend == blend) return;
    if (blend == Blend::Off) {
        glDisable(GL_BLEND);
    } else {
        if (!g_state.blendKnown || g_state.blend == Blend::Off) glEnable(GL_BLEND);
        if (blend == Blend::Mask) glBlendFunc(GL_DST_COLOR, GL_ZERO);
        if (blend == Blend::Add) glBlendFunc(GL_ONE, GL_ONE);
        if (blend == Blend::Text) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    g_state.blend = blend;
    g_state.blendKnown = true;
}

void SetTexture(int texture) {
    if (g_state.textureKnown && g_state.texture == texture) return;
    if (texture == -1) {
        glDisable(GL_TEXTURE_2D);
    } else {
        if (!g_state.textureKnown || g_state.texture == -1) glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    }
    g_state.texture = texture;
    g_state.textureKnown = true;
}

void SetColor(const float color[4]) {
    if (g_state.colorKnown && SameColor(g_state.color, color)) return;
    glColor4fv(color);
    std::memcpy(g_state.color, color, sizeof g_state.color);
    g_state.colorKnown = true;
}

} // namespace

DrawList Capture() {
    DrawList list;
    list.width = g_app.screenWidth;
    list.height = g_app.screenHeight;
    list.fontListBase = g_app.font.listBase;
    float color[4] = {1, 1, 1, 1};
    if (g_screens.state == MenuRunning && g_screens.menu) AddMenu(&list, *g_screens.menu, color);
    if (g_screens.state == LevelRunning && g_screens.level)
        AddLevel(&list, *g_screens.level, color);

    const InputManager& input = g_app.input;
    const int frame = input.cursorFrame < 0 ? 0 : (input.cursorFrame > 3 ? 3 : input.cursorFrame);
    AddMasked(&list, Origin::Cursor, input.cursorMaskTexture, input.cursorTexture, color,
              input.cursorFrames[frame], 0, 0);
    for (Origin line : {Origin::CursorLine, Origin::FpsLine}) {
        Batch text;
        text.kind = Batch::Text;
        text.origin = line;
        text.blend = Blend::Text;
        text.texture = g_app.font.textureId;
        std::memcpy(text.color, color, sizeof text.color);
        list.batches.push_back(text);
    }
    return list;
}

void Begin(const DrawList& list) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT |
                 GL_LIST_BIT | GL_POINT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, list.width, 0, list.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(1);
    glListBase(list.fontListBase - 32);
    g_state = State{};
}

void End() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    g_state = State{};
}

void Frame(const DrawList& list) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const InputManager& input = g_app.input;
    for (const Batch& b : list.batches) {
        switch (b.origin) {
        case Origin::Scene:
            SetOrigin(b.origin, 0, 0);
            break;
        case Origin::Panel:
            SetOrigin(b.origin, g_screens.level->panel.posX, g_screens.level->panel.posY);
            break;
        case Origin::Cursor:
            SetOrigin(b.origin, float(input.cursorX), float(list.height - input.cursorY));
            break;
        case Origin::CursorLine:
            SetOrigin(b.origin, 30, 30);
            break;
        case Origin::FpsLine:
            SetOrigin(b.origin, 10, 10);
            break;
        }
        SetBlend(b.blend);
        SetTexture(b.kind == Batch::Noise ? -1 : b.texture);
        SetColor(b.color);
        if (b.kind == Batch::Quads) {
            glBegin(GL_QUADS);
            for (const Vertex& v : b.vertices) {
                glTexCoord2f(v.s, v.t);
                glVertex2f(v.x, v.y);
            }
            glEnd();
        } else if (b.kind == Batch::Noise) {
            const float x0 = b.vertices[0].x, y0 = b.vertices[0].y;
            glBegin(GL_POINTS);
            for (int i = 0; i < MainMenu::kNoisePoints; ++i) {
                const float r1 = float(std::rand() % 32768);
                const float r2 = float(std::rand() % 32768);
                glVertex2f(x0 + r1 / 32767.0f * 510.0f, y0 + r2 / 32767.0f * 360.0f);
            }
            glEnd();
        } else {
            char text[32];
            const int length =
                b.origin == Origin::CursorLine
                    ? std::snprintf(text, sizeof text, "%i %i", input.cursorX, input.cursorY)
                    : std::snprintf(text, sizeof text, "FPS %i", int(g_app.clock.fps));
            glCallLists(length, GL_UNSIGNED_BYTE, text);
            g_state.originKnown = false; // the glyph lists move the pen
        }
    }
    glFlush();
    plat::SwapBuffers(g_app.deviceContext);
}

} // namespace same_list
