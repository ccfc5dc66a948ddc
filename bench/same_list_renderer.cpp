// The toggles' programs need the GL 2.0 entry points, declared by gl.h only
// with this set before its first inclusion.
#define GL_GLEXT_PROTOTYPES 1
#include "same_list_renderer.h"

#include "app/Application.h"
#include "screens/LevelScreen.h"
#include "screens/MainMenu.h"
#include "screens/ScreenManager.h"
#include "screens/SlideShow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace same_list {
namespace {

// The two colours of the menu's text: AddMenu gives yellow to the hovered item and white to the
// others.
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kYellow[4] = {1, 1, 0, 1};

// Compares the bytes, not the values, so 0.0 and -0.0 count as different. That costs one more
// batch or one more glColor4fv and changes nothing on the screen.
bool SameColor(const float a[4], const float b[4]) {
    return std::memcmp(a, b, sizeof(float) * 4) == 0;
}

// Appends one quad, moved by (dx, dy), to the last batch when it draws the
// same way, else to a new one.
void AddQuad(DrawList* list, Origin origin, Blend blend, int texture, const float color[4],
             const TexturedQuad& q, float dx, float dy) {
    std::vector<Batch>& batches = list->batches;
    // Only the last batch is looked at, so quads keep the order in which they were added, which
    // blending depends on. The shift (dx, dy) is not compared, since it goes into the vertices:
    // sprites at different places can share a batch.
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
    // Taken after the push_back above, which may move the batches in memory. Each quad adds
    // exactly four vertices in corner order, as Frame hands them straight to GL_QUADS.
    std::vector<Vertex>& v = batches.back().vertices;
    v.push_back({q.x0 + dx, q.y0 + dy, q.s0, q.t0});
    v.push_back({q.x1 + dx, q.y1 + dy, q.s1, q.t1});
    v.push_back({q.x2 + dx, q.y2 + dy, q.s2, q.t2});
    v.push_back({q.x3 + dx, q.y3 + dy, q.s3, q.t3});
}

// A picture that is not ready adds nothing. Each of its quads has its own texture id, so
// neighbours merge only when they share one.
void AddPicture(DrawList* list, const Picture& picture, const float color[4]) {
    if (!picture.ready) return;
    for (int i = 0; i < picture.count; ++i)
        AddQuad(list, Origin::Scene, Blend::Off, picture.textureIds[i], color, picture.quads[i],
                picture.x, picture.y);
}

// The mask multiplies what is already drawn, then the image is added on top, so the order matters.
// In white, over a pixel of 0.6, a mask of 0 and an image of 0.3 give 0.3, while a mask of 1 and
// an image of 0 leave 0.6. The two blends differ, so one call can't end up in a single batch.
void AddMasked(DrawList* list, Origin origin, int mask, int image, const float color[4],
               const TexturedQuad& q, float dx, float dy) {
    AddQuad(list, origin, Blend::Mask, mask, color, q, dx, dy);
    AddQuad(list, origin, Blend::Add, image, color, q, dx, dy);
}

// Writes to the caller's colour: once the menu is shown its alpha stays 0.9, and Capture goes on
// to use it for the cursor and the text lines. The slide show leaves it as it was.
void AddMenu(DrawList* list, const MainMenu& menu, float color[4]) {
    if (menu.phase == ShowRunning && menu.slideShow) {
        const SlideShow& show = *menu.slideShow;
        // The range test comes first because current can reach count when the show has run out;
        // then nothing is added.
        if (show.current < show.count && show.slides[show.current].active)
            AddPicture(list, show.pictures[show.current], color);
        return;
    }
    if (menu.phase != MenuShown) return;
    color[3] = 0.9f; // the page's colour, current until the frame pass ends
    AddPicture(list, menu.pictures[0], color);
    // While the effect runs, the noise takes the place of the hovered item's picture. Its single
    // vertex is just the lower left corner of the area; Frame scatters new points from it each
    // time.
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
    // hoveredItem counts from kFirstItem and this loop from 0, hence the shift. A hovered item
    // between two others splits the texts into three batches: white, yellow, white.
    for (int i = 0; i < MainMenu::kItemCount; ++i) {
        const MenuItem& item = menu.items[i];
        const bool hovered = menu.hoveredItem == i + MainMenu::kFirstItem;
        AddQuad(list, Origin::Scene, Blend::Add, menu.textTexture, hovered ? kYellow : kWhite,
                item.quad, item.x, item.y);
    }
}

// Adds the active layer's drawables first and the panel over them. The panel's quads stay relative
// to the panel, and Frame supplies its position, so a drag needs no new capture; the expanded
// state and the selected button are fixed at capture.
void AddLevel(DrawList* list, const LevelScreen& level, const float color[4]) {
    for (const Layer* layer : level.layers) {
        // With activeLayer at -1 no layer is drawn, even if one has that id.
        if (level.activeLayer == -1 || layer->id != level.activeLayer) continue;
        for (const Drawable* d : layer->drawables) {
            // The kind decides which cast is valid, so it must be tested before the cast. A
            // drawable of another kind is left out.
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
    // The deduced return type drops the reference, so this hands back a copy. The const references
    // bound to it below keep that copy alive to the end of their scope.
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
    // Drawn last, over the rest of the panel. It has the same origin, blend, texture and colour as
    // a selected button just before it, so the two become one batch of eight vertices.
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

// What the toggles made in Begin, undone in End.
struct Made {
    Toggles toggles;
    GLuint programs[2] = {0, 0};  // textured, untextured
    std::map<int, GLuint> copies; // RGB texture -> its RGBA copy
    // Names as drawn, so the copy's where there is one. A texture used by several batches is
    // listed several times, and End then sets the same wrap again.
    std::vector<int> clamped;
} g_made;

// Builds a program that does the fixed pipeline's work: transform, then texel times colour, or the
// colour alone. The projective form divides by q, which glTexCoord2f sets to 1, so both textured
// forms read the same texel.
GLuint Program(bool textured, bool projective) {
    static const char* vertex = "varying vec4 v_color;\n"
                                "varying vec4 v_texCoord;\n"
                                "void main() {\n"
                                "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                                "    v_color = gl_Color;\n"
                                "    v_texCoord = gl_MultiTexCoord0;\n"
                                "}\n";
    const char* fragment =
        !textured    ? "varying vec4 v_color;\n"
                       "void main() { gl_FragColor = v_color; }\n"
        : projective ? "varying vec4 v_color;\n"
                       "varying vec4 v_texCoord;\n"
                       "uniform sampler2D tex0;\n"
                       "void main() { gl_FragColor = texture2DProj(tex0, v_texCoord) * v_color; }\n"
                     : "varying vec4 v_color;\n"
                       "varying vec4 v_texCoord;\n"
                       "uniform sampler2D tex0;\n"
                       "void main() { gl_FragColor = texture2D(tex0, v_texCoord.st) * v_color; }\n";
    const GLuint program = glCreateProgram();
    for (auto [type, source] :
         {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(GLenum(type));
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // The shader is only marked here; being attached keeps it alive until the program is
        // deleted.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) std::fprintf(stderr, "same list: the toggle's program did not link\n");
    return program;
}

// Batches keep the game's texture names, and the swap to a copy happens here, at the bind. With no
// copies made, the name comes back unchanged.
int DrawnTexture(int texture) {
    const auto copy = g_made.copies.find(texture);
    return copy == g_made.copies.end() ? texture : int(copy->second);
}

// Starts from the identity, so origins replace each other and don't add up. The position is
// compared as well as the kind, because the panel and the cursor move between frames. The
// modelview matrix must be current, as Begin leaves it.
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
        // Going from Mask to Add changes only the function; the enable is needed only after Off or
        // when the state is unknown.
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
        if (g_made.toggles.program) glUseProgram(g_made.programs[1]);
    } else {
        // Texturing and the textured program are switched on only when coming from the untextured
        // state or an unknown one; from one texture to another only the bind changes.
        if (!g_state.textureKnown || g_state.texture == -1) {
            glEnable(GL_TEXTURE_2D);
            if (g_made.toggles.program) glUseProgram(g_made.programs[0]);
        }
        glBindTexture(GL_TEXTURE_2D, GLuint(DrawnTexture(texture)));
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

// Reads the game's current state into a list without making a GL call. The colour starts white and
// is passed through the screens, then given to the cursor and both text lines.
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
    // Keeps the index within 0 to 3: -1 becomes 0 and 7 becomes 3.
    const int frame = input.cursorFrame < 0 ? 0 : (input.cursorFrame > 3 ? 3 : input.cursorFrame);
    AddMasked(&list, Origin::Cursor, input.cursorMaskTexture, input.cursorTexture, color,
              input.cursorFrames[frame], 0, 0);
    // These batches hold no vertices. Frame writes their strings from the live cursor position and
    // frame rate.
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

// Words are applied as they are read, so on an unknown word it returns false with the earlier ones
// already set. A string with no words succeeds and changes nothing. "program=2" stores '2' - '0' =
// 2.
bool ParseToggles(const char* words, Toggles* toggles) {
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        if (word == "program=1" || word == "program=2")
            toggles->program = word.back() - '0';
        else if (word == "rgba")
            toggles->rgba = true;
        else if (word == "clamp")
            toggles->clamp = true;
        else if (word == "keep-depth")
            toggles->keepDepth = true;
        else if (word == "no-color-material")
            toggles->colorMaterial = false;
        else if (word == "no-dither")
            toggles->dither = false;
        else if (word == "flat")
            toggles->flat = true;
        else if (word == "vertex-color")
            toggles->vertexColor = true;
        else
            return false;
    }
    return true;
}

// Sets once what every Frame relies on, then prepares the toggles' programs and textures. Each
// call needs its End, which pops the attributes and both matrices pushed here.
void Begin(const DrawList& list, const Toggles& toggles) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT |
                 GL_LIST_BIT | GL_POINT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel, with y going up from the bottom left corner.
    glOrtho(0, list.width, 0, list.height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(1);
    // Makes a character's code select its list, with the space (32) at listBase: 'A' (65) calls
    // listBase + 33.
    glListBase(list.fontListBase - 32);
    g_state = State{};
    g_made = Made{};
    g_made.toggles = toggles;
    if (!toggles.colorMaterial) glDisable(GL_COLOR_MATERIAL);
    if (!toggles.dither) glDisable(GL_DITHER);
    if (toggles.flat) glShadeModel(GL_FLAT);
    if (toggles.program) {
        g_made.programs[0] = Program(true, toggles.program == 2);
        g_made.programs[1] = Program(false, false);
        glUseProgram(g_made.programs[0]);
        // glUniform1i acts on the program in use, so it must follow glUseProgram.
        glUniform1i(glGetUniformLocation(g_made.programs[0], "tex0"), 0);
    }
    for (const Batch& b : list.batches) {
        if (b.kind == Batch::Noise || b.texture == -1) continue;
        GLint internal = 0;
        glBindTexture(GL_TEXTURE_2D, GLuint(b.texture));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        if (toggles.rgba && internal == GL_RGB && !g_made.copies.count(b.texture)) {
            GLint w = 0, h = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            std::vector<unsigned char> texels(size_t(w) * size_t(h) * 4);
            // For a GL_RGB texture GL returns an alpha of full strength, 255 here. With four bytes
            // a texel, rows need no padding at the default pack alignment: 3 texels take 12 bytes.
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            GLuint copy = 0;
            glGenTextures(1, &copy);
            glBindTexture(GL_TEXTURE_2D, copy);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // The default minifying filter wants mipmaps. With only level 0 given, the copy would
            // be incomplete and not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texels.data());
            g_made.copies[b.texture] = copy;
        }
        // Comes after the copying, so that DrawnTexture already finds the copy and the clamp lands
        // on the texture that is drawn.
        if (toggles.clamp) {
            glBindTexture(GL_TEXTURE_2D, GLuint(DrawnTexture(b.texture)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            g_made.clamped.push_back(DrawnTexture(b.texture));
        }
        // The copies repeat like the game's textures unless clamped.
        if (!toggles.clamp && g_made.copies.count(b.texture)) {
            glBindTexture(GL_TEXTURE_2D, g_made.copies[b.texture]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
    }
}

// Uses g_made to undo the toggles, so it is cleared only after that. glPopAttrib then brings back
// the bindings and the other pushed state.
void End() {
    if (g_made.toggles.program) {
        glUseProgram(0);
        glDeleteProgram(g_made.programs[0]);
        glDeleteProgram(g_made.programs[1]);
    }
    // Done by hand, as popping GL_TEXTURE_BIT restores the wrap only of textures that were bound
    // at the push.
    for (int texture : g_made.clamped) {
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    for (auto& [texture, copy] : g_made.copies) glDeleteTextures(1, &copy);
    if (!g_made.toggles.colorMaterial) glEnable(GL_COLOR_MATERIAL);
    if (!g_made.toggles.dither) glEnable(GL_DITHER);
    // The shade model belongs to GL_LIGHTING_BIT, which Begin does not push.
    if (g_made.toggles.flat) glShadeModel(GL_SMOOTH);
    g_made = Made{};
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    g_state = State{};
}

// Draws the list with the state left by Begin, going through the cached setters so that unchanged
// state is not sent again. Positions and text come from the live game, the rest from the list.
void Frame(const DrawList& list) {
    glClear(g_made.toggles.keepDepth ? GL_COLOR_BUFFER_BIT
                                     : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const InputManager& input = g_app.input;
    for (const Batch& b : list.batches) {
        switch (b.origin) {
        case Origin::Scene:
            SetOrigin(b.origin, 0, 0);
            break;
        case Origin::Panel:
            // Reads the live level, so a list with panel batches can be drawn only while that
            // level exists.
            SetOrigin(b.origin, g_screens.level->panel.posX, g_screens.level->panel.posY);
            break;
        case Origin::Cursor:
            // cursorY counts from the top and GL from the bottom: at height 600, a cursorY of 100
            // becomes 500.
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
                // The same colour SetColor has just set, so the cached one stays true.
                if (g_made.toggles.vertexColor) glColor4fv(b.color);
                glTexCoord2f(v.s, v.t);
                glVertex2f(v.x, v.y);
            }
            glEnd();
        } else if (b.kind == Batch::Noise) {
            const float x0 = b.vertices[0].x, y0 = b.vertices[0].y;
            glBegin(GL_POINTS);
            for (int i = 0; i < MainMenu::kNoisePoints; ++i) {
                // The remainder keeps the value within 0 to 32767 whatever RAND_MAX is, so the
                // division gives 0 to 1 inclusive. From the corner (145, 147), x runs to 655 and y
                // to 507.
                const float r1 = float(std::rand() % 32768);
                const float r2 = float(std::rand() % 32768);
                glVertex2f(x0 + r1 / 32767.0f * 510.0f, y0 + r2 / 32767.0f * 360.0f);
            }
            glEnd();
        } else {
            // Large enough for the longest text: two ints of 11 characters, a space and the ending
            // zero take 24. So length is always the number of characters really written.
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
