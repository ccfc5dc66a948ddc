// The same-draw-list reference of the frame benchmark: a renderer that draws what the
// game draws in a frame - the same quads with the same textures, the same
// mask and image passes, the same 10000 noise points, the same two HUD lines
// through the font's display lists - in immediate mode as the game does, but
// with the fewest state changes that drawing allows:
//   - one orthographic projection for the whole frame, set up once; no matrix
//     or attribute pushes, one translation per group of quads that moves
//     together (the scene, the panel, the cursor, each text line);
//   - quads that share a texture, a blend mode and a colour in one
//     glBegin/glEnd; the menu items' four mask passes and four text passes
//     each in one batch (the items never overlap, so the image is the same);
//   - a texture bound, blending set and a colour given only when it changes,
//     from one frame to the next as well.
// The geometry is taken once from the running game (Capture); only what moves
// (the panel, the cursor, the HUD's text) is read again in every frame.
//
// For the frame-state account, Toggles change one piece of the game's GL state
// at a time to what a peer has (bench/gl_state.h prints both): a peer's
// shader in place of the fixed-function texture environment, RGBA copies of
// the game's GL_RGB textures, clamped instead of repeated texture
// coordinates, no depth clear. None changes a pixel of these frames.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

namespace same_list {

enum class Blend { Off, Mask, Add, Text }; // -, (DST_COLOR, ZERO), (ONE, ONE), (SRC_ALPHA, ONE)
enum class Origin { Scene, Panel, Cursor, FpsLine, CursorLine };

struct Vertex {
    float x, y, s, t;
};

struct Batch {
    Origin origin = Origin::Scene;
    Blend blend = Blend::Off;
    int texture = -1; // -1: texturing off
    float color[4] = {1, 1, 1, 1};
    enum Kind { Quads, Noise, Text } kind = Quads;
    std::vector<Vertex> vertices; // Quads: four per quad; Noise: its origin's area in x, y
};

// What one frame of the game's current phase draws.
struct DrawList {
    std::vector<Batch> batches;
    int width = 0, height = 0; // the 2D space
    unsigned fontListBase = 0;
};

// The draw list of the frame the game would draw now (its screen, cursor and
// HUD), from the screen manager, the input manager and the font.
DrawList Capture();

struct Toggles {
    // 0: fixed function (the game's); 1: a program that samples with the
    // texture coordinate's s and t, as the peers' do (texture2D(tex, st) *
    // colour); 2: a program that does what the fixed-function texture
    // environment does (texture2DProj(tex, strq) * colour).
    int program = 0;
    bool rgba = false;         // the GL_RGB textures drawn from RGBA copies
    bool clamp = false;        // GL_CLAMP_TO_EDGE on every texture while drawing
    bool keepDepth = false;    // clear colour only
    bool colorMaterial = true; // GL_COLOR_MATERIAL as the game leaves it (on)
    bool dither = true;        // GL_DITHER as OpenGL starts (on)
    bool flat = false;         // GL_FLAT shading (every vertex of a quad has one colour)
    bool vertexColor = false;  // the colour given again with every vertex, inside glBegin
};

// Parses "program=N rgba clamp keep-depth no-color-material no-dither flat
// vertex-color" words; false on a word it doesn't know.
bool ParseToggles(const char* words, Toggles* toggles);

// Draws one frame of the list: clear, batches, flush, swap. Begin() must have
// run since the game last drew.
void Begin(const DrawList& list, const Toggles& toggles = Toggles());
void Frame(const DrawList& list);
void End();

} // namespace same_list
