// The GL layer (platform/web/gl_layer.h), written from the GL 1.1 definitions of
// display lists, the attribute stack and mipmap levels. It calls the GL
// underneath by the real names: this file never reads gl_layer_names.h.
#include "platform/web/gl_layer.h"

#include "platform/platform.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#ifdef glBegin
#error "the GL layer calls the real GL: build it without gl_layer_names.h"
#endif

namespace gll {
namespace {

enum class Op {
    Begin,
    End,
    Vertex3f,
    TexCoord2f,
    Color4f,
    Normal3f,
    Translatef,
    Translated,
    Rotatef,
    Scalef,
    PushMatrix,
    PopMatrix,
    BindTexture,
    Enable,
    Disable,
    BlendFunc,
    CallList,
    CallLists,
    ListBase,
    PushAttrib,
    PopAttrib,
};

struct Command {
    Op op;
    GLenum a = 0, b = 0; // enums, names, masks
    double v[4] = {0, 0, 0, 0};
    std::vector<GLuint> offsets; // CallLists
};

using List = std::vector<Command>;

constexpr int kMaxNesting = 64;     // GL_MAX_LIST_NESTING's least value
constexpr int kMaxAttribDepth = 16; // GL_MAX_ATTRIB_STACK_DEPTH's least value

struct Current {
    GLfloat color[4] = {1, 1, 1, 1};
    GLfloat texCoord[2] = {0, 0};
    GLfloat normal[3] = {0, 0, 1};
};

struct Saved {
    GLbitfield mask = 0;
    Current current;
};

// One vertex of the batch: position (the pending translation added), texture
// coordinates and colour, as GL takes them from the current state.
struct Vertex {
    GLfloat x, y, z, s, t, r, g, b, a;
};

// Consecutive primitives that share every piece of state, drawn as one
// client-side array. Triangles of every filled mode go as GL_TRIANGLES,
// points as GL_POINTS. Every vertex carries its texture coordinates and
// colour, in the same three arrays for every batch, so primitives that give
// them between Begin and End and primitives that don't can share a draw.
struct Batch {
    std::vector<Vertex> vertices;
    GLenum mode = 0; // GL_TRIANGLES or GL_POINTS; 0 while empty
};

// The primitive between Begin and End, when it is batched.
struct Primitive {
    GLenum mode = 0;
    bool batched = false;
    std::vector<Vertex> vertices;
};

constexpr size_t kMaxBatch = 6 * 1024;   // vertices
constexpr GLsizei kMaxCopiedSide = 2048; // texels
constexpr size_t kMaxHeldPushes = 16;

struct Settings {
    std::map<GLenum, bool> enabled;
    GLenum blend[2] = {0, 0};
    bool blendSet = false;
    GLuint texture = 0; // GL_TEXTURE_2D's
    bool textureSet = false;
};

// The modelview matrix is GL's times a translation the layer holds: the
// translations and pushes and pops of the 2D screens move the vertices on
// their way into the batch instead, and GL's matrix (and the emulation's
// matrix uniforms) stays as it was. A push is held as the translation it
// saves; GL gets the pushes and the translation when anything else touches
// or reads a matrix.
struct Pen {
    GLfloat at[3] = {0, 0, 0};
};

// The level-0 texels of a texture uploaded through the layer, four bytes
// each (alpha 255 where the texture has none), for the one pass of a mask
// and its image.
struct TextureCopy {
    GLsizei width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// A mask pass (GL_DST_COLOR, GL_ZERO) held back, with the settings it was
// batched under, until the next batch shows whether it is the mask's image.
struct HeldMask {
    bool on = false;
    Batch batch;
    Settings settings;
};

struct State {
    std::map<GLuint, List> lists;
    GLuint compiling = 0; // the list being compiled, 0 for none
    bool executeToo = false;
    List pending;    // what NewList has recorded so far
    int depth = 0;   // lists being executed, one inside the other
    GLuint base = 0; // ListBase
    GLenum error = GL_NO_ERROR;
    Current current;
    std::vector<Saved> attribs;
    bool inBegin = false;
    // The primitive being drawn: whether a colour came inside it, whether a
    // vertex came without one since the vertex before (or since Begin), and
    // whether one has come since the last vertex.
    bool colorInPrimitive = false;
    bool vertexWithoutColor = false;
    bool colorSinceVertex = false;
    int partlyColored = 0;
    bool colorReported = false;
    bool groupsReported = false;
    Batch batch;
    Primitive primitive;
    bool arraysOn = false; // the batches' three client arrays enabled
    int draws = 0;
    GLenum matrixMode = GL_MODELVIEW;
    Pen pen;
    std::vector<Pen> heldPushes;
    // The enables, blend function and texture the game asked for, and the
    // ones GL has been given: GL gets a change only when something is drawn
    // (or cleared, read, or a texture changed), so a Disable and an Enable
    // with nothing drawn between them are no call (the emulation resets its
    // vertex set-up at each enable). Known only once set through the layer.
    Settings wanted, given;
    // Textures: the texels and parameters set through the layer, and the
    // textures made for pairs of a mask and its image (0: not to be made
    // one pass).
    std::map<GLuint, TextureCopy> copies;
    std::map<GLuint, std::map<GLenum, GLint>> parameters;
    std::map<std::pair<GLuint, GLuint>, GLuint> joined;
    HeldMask held;
    int alphaBits = -1; // the framebuffer's, asked once
    int joinedPairs = 0;
    // The texture environment is GL's default (GL_MODULATE), which the one
    // pass of a mask and its image assumes.
    bool modulate = true;
};

// The layer's state, made on first use and never destroyed: the game's own
// globals release their display lists at exit (the font's destructor), and
// they may be destroyed after this file's globals, in whatever order the
// linker put the two.
State& S() {
    static State* state = new State;
    return *state;
}

void SetError(GLenum error) {
    if (S().error == GL_NO_ERROR) S().error = error;
}

// GL's current texture coordinates and normal outside Begin. The emulation
// takes them only between Begin and End (outside, its calls write into
// vertex data that may not be there): in the browser GL keeps none, and the
// layer's are the current ones.
void GlTexCoord(GLfloat s, GLfloat t) {
#ifndef __EMSCRIPTEN__
    ::glTexCoord2f(s, t);
#else
    (void)s, (void)t;
#endif
}

void GlNormal(GLfloat x, GLfloat y, GLfloat z) {
#ifndef __EMSCRIPTEN__
    ::glNormal3f(x, y, z);
#else
    (void)x, (void)y, (void)z;
#endif
}

// GL given the settings the game asked for.
void ApplySettings() {
    Settings& wanted = S().wanted;
    Settings& given = S().given;
    for (const auto& [cap, on] : wanted.enabled) {
        const auto known = given.enabled.find(cap);
        if (known != given.enabled.end() && known->second == on) continue;
        if (on)
            ::glEnable(cap);
        else
            ::glDisable(cap);
        given.enabled[cap] = on;
    }
    if (wanted.blendSet && (!given.blendSet || given.blend[0] != wanted.blend[0] ||
                            given.blend[1] != wanted.blend[1])) {
        ::glBlendFunc(wanted.blend[0], wanted.blend[1]);
        given.blend[0] = wanted.blend[0];
        given.blend[1] = wanted.blend[1];
        given.blendSet = true;
    }
    if (wanted.textureSet && (!given.textureSet || given.texture != wanted.texture)) {
        ::glBindTexture(GL_TEXTURE_2D, wanted.texture);
        given.texture = wanted.texture;
        given.textureSet = true;
    }
}

// The vertices drawn, with the settings the game asked for.
void DrawVertices(Batch& b) {
    if (!b.vertices.empty()) {
        ApplySettings();
        const size_t n = b.vertices.size();
        const GLsizei stride = sizeof(Vertex);
        const Vertex* v = b.vertices.data();
        if (!S().arraysOn) {
            ::glEnableClientState(GL_VERTEX_ARRAY);
            ::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            ::glEnableClientState(GL_COLOR_ARRAY);
            S().arraysOn = true;
        }
        ::glVertexPointer(3, GL_FLOAT, stride, &v->x);
        ::glTexCoordPointer(2, GL_FLOAT, stride, &v->s);
        ::glColorPointer(4, GL_FLOAT, stride, &v->r);
        ::glDrawArrays(b.mode, 0, GLsizei(n));
        ++S().draws;
        b.vertices.clear();
    }
    b.mode = 0;
}

bool On(const Settings& settings, GLenum cap) {
    const auto found = settings.enabled.find(cap);
    return found != settings.enabled.end() && found->second;
}

bool SameEnables(const Settings& a, const Settings& b) {
    for (const auto& entry : a.enabled)
        if (On(b, entry.first) != entry.second) return false;
    for (const auto& entry : b.enabled)
        if (On(a, entry.first) != entry.second) return false;
    return true;
}

bool White(const Batch& b) {
    for (const Vertex& v : b.vertices)
        if (v.r != 1 || v.g != 1 || v.b != 1 || v.a != 1) return false;
    return true;
}

// A textured, white, blended batch with nothing on that would treat a mask
// pass and its image pass differently from one pass of the two: no
// lighting, fog, alpha, depth or stencil test.
bool PlainBlend(const Batch& b, const Settings& settings, GLenum source, GLenum destination) {
    if (b.mode != GL_TRIANGLES || !settings.blendSet || settings.blend[0] != source ||
        settings.blend[1] != destination || !settings.textureSet || !On(settings, GL_BLEND) ||
        !On(settings, GL_TEXTURE_2D))
        return false;
    for (const GLenum cap : {GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST})
        if (On(settings, cap)) return false;
    return White(b);
}

bool MaskPass(const Batch& b, const Settings& settings) {
    return S().modulate && PlainBlend(b, settings, GL_DST_COLOR, GL_ZERO) &&
           S().copies.count(settings.texture);
}

// The image pass of the held mask: added (GL_ONE, GL_ONE) over the same
// vertices and texture coordinates with the same enables.
bool ImagePassOfHeld(const Batch& b) {
    const HeldMask& held = S().held;
    if (!PlainBlend(b, S().wanted, GL_ONE, GL_ONE) || !SameEnables(held.settings, S().wanted) ||
        b.vertices.size() != held.batch.vertices.size())
        return false;
    for (size_t i = 0; i < b.vertices.size(); ++i) {
        const Vertex &v = b.vertices[i], &w = held.batch.vertices[i];
        if (v.x != w.x || v.y != w.y || v.z != w.z || v.s != w.s || v.t != w.t) return false;
    }
    return true;
}

GLint Parameter(GLuint texture, GLenum name, GLint otherwise) {
    const auto found = S().parameters.find(texture);
    if (found == S().parameters.end()) return otherwise;
    const auto value = found->second.find(name);
    return value == found->second.end() ? otherwise : value->second;
}

// The texture that draws a mask and its image in one pass: the image's
// colour with the mask as its alpha, blended GL_ONE, GL_SRC_ALPHA, which
// is the mask multiplied in and the image added: for a grey mask (red,
// green and blue equal in every texel), the same size, both nearest
// filtered, the same wrapping, and a framebuffer without alpha (whose alpha
// the one pass would leave otherwise). 0 when the pair can't be one pass.
GLuint JoinedTexture(GLuint mask, GLuint image) {
    const auto key = std::make_pair(mask, image);
    const auto known = S().joined.find(key);
    if (known != S().joined.end()) return known->second;
    GLuint joined = 0;
    const auto m = S().copies.find(mask), i = S().copies.find(image);
    if (S().alphaBits < 0) {
        GLint bits = 0;
        ::glGetIntegerv(GL_ALPHA_BITS, &bits);
        S().alphaBits = bits;
    }
    bool fits = S().alphaBits == 0 && m != S().copies.end() && i != S().copies.end() &&
                m->second.width == i->second.width && m->second.height == i->second.height;
    for (const GLenum name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
        fits = fits && Parameter(mask, name, 0) == GL_NEAREST &&
               Parameter(image, name, 0) == GL_NEAREST;
    }
    for (const GLenum name : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T})
        fits = fits && Parameter(mask, name, GL_REPEAT) == Parameter(image, name, GL_REPEAT);
    std::vector<uint8_t> texels;
    if (fits) {
        const std::vector<uint8_t>&mt = m->second.rgba, &it = i->second.rgba;
        texels.resize(it.size());
        for (size_t k = 0; fits && k < mt.size(); k += 4) {
            fits = mt[k] == mt[k + 1] && mt[k] == mt[k + 2];
            texels[k] = it[k];
            texels[k + 1] = it[k + 1];
            texels[k + 2] = it[k + 2];
            texels[k + 3] = mt[k];
        }
    }
    if (fits) {
        ::glGenTextures(1, &joined);
        ::glBindTexture(GL_TEXTURE_2D, joined);
        ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                          Parameter(image, GL_TEXTURE_WRAP_S, GL_REPEAT));
        ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                          Parameter(image, GL_TEXTURE_WRAP_T, GL_REPEAT));
        GLint alignment = 4;
        ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, i->second.width, i->second.height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, texels.data());
        ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        // GL's binding back to the one the layer gave it.
        const Settings& given = S().given;
        ::glBindTexture(GL_TEXTURE_2D, given.textureSet ? given.texture : 0);
    }
    S().joined[key] = joined;
    return joined;
}

// Forgets what the layer made from a texture whose texels or parameters
// change or that goes away.
void ForgetJoined(GLuint texture) {
    for (auto it = S().joined.begin(); it != S().joined.end();) {
        if (it->first.first == texture || it->first.second == texture) {
            if (it->second != 0) {
                ::glDeleteTextures(1, &it->second);
                // A deleted texture that was bound leaves 0 bound.
                if (S().given.textureSet && S().given.texture == it->second) S().given.texture = 0;
            }
            it = S().joined.erase(it);
        } else {
            ++it;
        }
    }
}

// The layer's copy of a texture's texels dropped, and what it made of them.
void ForgetTexels(GLuint texture) {
    ForgetJoined(texture);
    S().copies.erase(texture);
}

// The texture the game has bound to GL_TEXTURE_2D.
GLuint Bound() {
    return S().wanted.textureSet ? S().wanted.texture : 0;
}

void DrawHeld() {
    HeldMask& held = S().held;
    if (!held.on) return;
    held.on = false;
    std::swap(S().wanted, held.settings);
    DrawVertices(held.batch);
    std::swap(S().wanted, held.settings);
}

// The batch ended. A mask pass waits for the next batch when only the
// settings of the batches to come change (an enable, the blend function,
// the bound texture: nothing reaches GL); if that batch is the mask's
// image, the two are one draw. Anything else draws the held mask first.
void EndBatch(bool settingsOnly) {
    Batch& b = S().batch;
    HeldMask& held = S().held;
    if (!b.vertices.empty()) {
        GLuint joined = 0;
        if (held.on && ImagePassOfHeld(b) &&
            (joined = JoinedTexture(held.settings.texture, S().wanted.texture)) != 0) {
            held.on = false;
            Settings& wanted = S().wanted;
            const GLuint texture = wanted.texture;
            const GLenum blend[2] = {wanted.blend[0], wanted.blend[1]};
            wanted.texture = joined;
            wanted.blend[0] = GL_ONE;
            wanted.blend[1] = GL_SRC_ALPHA;
            DrawVertices(b);
            wanted.texture = texture;
            wanted.blend[0] = blend[0];
            wanted.blend[1] = blend[1];
            ++S().joinedPairs;
        } else {
            DrawHeld();
            if (settingsOnly && MaskPass(b, S().wanted)) {
                held.batch.vertices.swap(b.vertices);
                held.batch.mode = b.mode;
                held.settings = S().wanted;
                held.on = true;
                b.vertices.clear();
            } else {
                DrawVertices(b);
            }
        }
    }
    if (!settingsOnly) DrawHeld();
    b.mode = 0;
}

// The batch drawn, and any mask held back, before a call that reaches GL.
void DrawBatch() {
    EndBatch(false);
}

// The batches' arrays disabled, and GL given the current colour and texture
// coordinates again (an array leaves them undefined): for a primitive that
// goes to GL as it comes, and at the end of a frame.
void ReleaseArrays() {
    if (!S().arraysOn) return;
    ::glDisableClientState(GL_COLOR_ARRAY);
    ::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    ::glDisableClientState(GL_VERTEX_ARRAY);
    S().arraysOn = false;
    const Current& c = S().current;
    ::glColor4f(c.color[0], c.color[1], c.color[2], c.color[3]);
    GlTexCoord(c.texCoord[0], c.texCoord[1]);
}

// The batch drawn and GL given every setting.
void Settle() {
    DrawBatch();
    ApplySettings();
}

// The batch drawn, and GL's modelview stack made what the layer holds it to
// be: each held push after its translation, then the translation since.
void HandOverMatrices() {
    DrawBatch();
    Pen given;
    const auto move = [&](const Pen& to) {
        const GLfloat x = to.at[0] - given.at[0], y = to.at[1] - given.at[1],
                      z = to.at[2] - given.at[2];
        if (x != 0 || y != 0 || z != 0) ::glTranslatef(x, y, z);
        given = to;
    };
    for (const Pen& push : S().heldPushes) {
        move(push);
        ::glPushMatrix();
    }
    S().heldPushes.clear();
    move(S().pen);
    S().pen = Pen();
}

// The batched modes and the mode their batch draws in.
GLenum BatchModeOf(GLenum mode) {
    switch (mode) {
    case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUADS:
        return GL_TRIANGLES;
    case GL_POINTS:
        return GL_POINTS;
    default:
        return 0; // the others go to GL as they come
    }
}

// The finished primitive into the batch, its quads and strips as triangles
// (a quad as the emulation splits it: 0 1 2 and 0 2 3).
void AddPrimitive() {
    Primitive& p = S().primitive;
    Batch& b = S().batch;
    const GLenum mode = BatchModeOf(p.mode);
    if (b.mode != 0 && (b.mode != mode || b.vertices.size() + p.vertices.size() * 2 > kMaxBatch))
        EndBatch(true);
    if (b.vertices.empty()) b.mode = mode;
    // The translation the layer holds moves the primitive.
    const Pen& pen = S().pen;
    for (Vertex& vertex : p.vertices) {
        vertex.x += pen.at[0];
        vertex.y += pen.at[1];
        vertex.z += pen.at[2];
    }
    const std::vector<Vertex>& v = p.vertices;
    const size_t n = v.size();
    const auto tri = [&](size_t i, size_t j, size_t k) {
        b.vertices.push_back(v[i]);
        b.vertices.push_back(v[j]);
        b.vertices.push_back(v[k]);
    };
    switch (p.mode) {
    case GL_POINTS:
        b.vertices.insert(b.vertices.end(), v.begin(), v.end());
        break;
    case GL_TRIANGLES:
        for (size_t i = 0; i + 3 <= n; i += 3) tri(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle turned, as GL keeps a strip's winding.
        for (size_t i = 0; i + 3 <= n; ++i)
            if (i % 2 == 0)
                tri(i, i + 1, i + 2);
            else
                tri(i + 1, i, i + 2);
        break;
    case GL_TRIANGLE_FAN:
        for (size_t i = 1; i + 2 <= n; ++i) tri(0, i, i + 1);
        break;
    case GL_QUADS:
        for (size_t i = 0; i + 4 <= n; i += 4) {
            tri(i, i + 1, i + 2);
            tri(i, i + 2, i + 3);
        }
        break;
    }
    if (b.vertices.empty()) b.mode = 0;
    p.vertices.clear();
}

// True when the call is to be run now; records it first while a list is
// being compiled (but not while one is being executed, whose commands
// belong to it alone).
bool Record(const Command& command) {
    if (S().compiling == 0 || S().depth > 0) return true;
    S().pending.push_back(command);
    return S().executeToo;
}

Command Make(Op op, GLenum a = 0, GLenum b = 0, double v0 = 0, double v1 = 0, double v2 = 0,
             double v3 = 0) {
    Command command;
    command.op = op;
    command.a = a;
    command.b = b;
    command.v[0] = v0;
    command.v[1] = v1;
    command.v[2] = v2;
    command.v[3] = v3;
    return command;
}

void Execute(GLuint name);

// The lists of one CallLists: the base is the one in force when it runs.
void CallOffsets(const std::vector<GLuint>& offsets) {
    const GLuint base = S().base;
    for (const GLuint offset : offsets) Execute(base + offset);
}

void Run(const Command& c) {
    const auto f = [&](int i) { return GLfloat(c.v[i]); };
    switch (c.op) {
    case Op::Begin:
        Begin(c.a);
        break;
    case Op::End:
        End();
        break;
    case Op::Vertex3f:
        Vertex3f(f(0), f(1), f(2));
        break;
    case Op::TexCoord2f:
        TexCoord2f(f(0), f(1));
        break;
    case Op::Color4f:
        Color4f(f(0), f(1), f(2), f(3));
        break;
    case Op::Normal3f:
        Normal3f(f(0), f(1), f(2));
        break;
    case Op::Translatef:
        Translatef(f(0), f(1), f(2));
        break;
    case Op::Translated:
        Translated(c.v[0], c.v[1], c.v[2]);
        break;
    case Op::Rotatef:
        Rotatef(f(0), f(1), f(2), f(3));
        break;
    case Op::Scalef:
        Scalef(f(0), f(1), f(2));
        break;
    case Op::PushMatrix:
        PushMatrix();
        break;
    case Op::PopMatrix:
        PopMatrix();
        break;
    case Op::BindTexture:
        BindTexture(c.a, c.b);
        break;
    case Op::Enable:
        Enable(c.a);
        break;
    case Op::Disable:
        Disable(c.a);
        break;
    case Op::BlendFunc:
        BlendFunc(c.a, c.b);
        break;
    case Op::CallList:
        CallList(c.a);
        break;
    case Op::CallLists:
        CallOffsets(c.offsets);
        break;
    case Op::ListBase:
        ListBase(c.a);
        break;
    case Op::PushAttrib:
        PushAttrib(c.a);
        break;
    case Op::PopAttrib:
        PopAttrib();
        break;
    }
}

void Execute(GLuint name) {
    if (S().depth >= kMaxNesting) return;
    const auto found = S().lists.find(name);
    if (found == S().lists.end()) return; // no list of that name: nothing happens
    ++S().depth;
    // A list never changes while it runs (NewList, EndList and DeleteLists
    // are not recorded), so its commands can be walked in place.
    for (const Command& command : found->second) Run(command);
    --S().depth;
}

void ApplyCurrent(const Current& current) {
    S().current = current;
    ::glColor4f(current.color[0], current.color[1], current.color[2], current.color[3]);
    GlTexCoord(current.texCoord[0], current.texCoord[1]);
    GlNormal(current.normal[0], current.normal[1], current.normal[2]);
}

int ComponentsOfFormat(GLenum format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

bool PowerOfTwo(GLint side) {
    return side > 0 && (side & (side - 1)) == 0;
}

// The next level of a tightly packed image: each texel the mean of the 2 x 2
// block above it, or of the pair where one side is already 1.
std::vector<uint8_t> Halve(const std::vector<uint8_t>& above, int width, int height, int components,
                           int* newWidth, int* newHeight) {
    const int w = width > 1 ? width / 2 : 1;
    const int h = height > 1 ? height / 2 : 1;
    std::vector<uint8_t> level(size_t(w) * size_t(h) * size_t(components));
    const int dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    const int samples = (dx + 1) * (dy + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c) {
                const auto at = [&](int sx, int sy) {
                    return int(above[(size_t(sy) * size_t(width) + size_t(sx)) * components + c]);
                };
                const int x0 = (width > 1 ? 2 * x : 0), y0 = (height > 1 ? 2 * y : 0);
                int sum = at(x0, y0);
                if (dx) sum += at(x0 + 1, y0);
                if (dy) sum += at(x0, y0 + 1);
                if (dx && dy) sum += at(x0 + 1, y0 + 1);
                // Rounded as GLU rounds: a block's mean to the nearest, a
                // pair's down.
                level[(size_t(y) * size_t(w) + size_t(x)) * components + c] =
                    uint8_t(samples == 4 ? (sum + 2) / 4 : sum / samples);
            }
    *newWidth = w;
    *newHeight = h;
    return level;
}

} // namespace

// ---- display lists -----------------------------------------------------------

GLuint GenLists(GLsizei range) {
    if (range < 0) {
        SetError(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0) return 0;
    // The lowest run of `range` free names from 1 up.
    uint64_t first = 1;
    for (const auto& entry : S().lists) {
        if (entry.first >= first + uint64_t(range)) break;
        if (entry.first >= first) first = uint64_t(entry.first) + 1;
    }
    if (first + uint64_t(range) - 1 > UINT_MAX) return 0;
    for (GLsizei i = 0; i < range; ++i) S().lists[GLuint(first + uint64_t(i))]; // empty lists
    return GLuint(first);
}

void NewList(GLuint list, GLenum mode) {
    if (list == 0) return SetError(GL_INVALID_VALUE);
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return SetError(GL_INVALID_ENUM);
    if (S().compiling != 0) return SetError(GL_INVALID_OPERATION);
    S().compiling = list;
    S().executeToo = mode == GL_COMPILE_AND_EXECUTE;
    S().pending.clear();
}

void EndList() {
    if (S().compiling == 0) return SetError(GL_INVALID_OPERATION);
    // The old contents of the name are replaced only now.
    S().lists[S().compiling] = std::move(S().pending);
    S().pending = List();
    S().compiling = 0;
    S().executeToo = false;
}

void DeleteLists(GLuint list, GLsizei range) {
    if (range < 0) return SetError(GL_INVALID_VALUE);
    for (uint64_t name = list; name < uint64_t(list) + uint64_t(range) && name <= UINT_MAX; ++name)
        S().lists.erase(GLuint(name));
}

GLboolean IsList(GLuint list) {
    return S().lists.count(list) ? GL_TRUE : GL_FALSE;
}

void CallList(GLuint list) {
    if (!Record(Make(Op::CallList, list))) return;
    Execute(list);
}

void CallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    if (n < 0) return SetError(GL_INVALID_VALUE);
    int bytes = 0;
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        bytes = 1;
        break;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_2_BYTES:
        bytes = 2;
        break;
    case GL_3_BYTES:
        bytes = 3;
        break;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_4_BYTES:
        bytes = 4;
        break;
    default:
        return SetError(GL_INVALID_ENUM);
    }
    if (n == 0 || !lists) return;
    const auto* data = static_cast<const uint8_t*>(lists);
    std::vector<GLuint> offsets(static_cast<size_t>(n));
    for (GLsizei i = 0; i < n; ++i) {
        const uint8_t* at = data + size_t(i) * size_t(bytes);
        uint32_t offset = 0;
        switch (type) {
        case GL_BYTE:
            offset = uint32_t(int32_t(int8_t(at[0])));
            break;
        case GL_UNSIGNED_BYTE:
            offset = at[0];
            break;
        case GL_SHORT: {
            int16_t value;
            std::memcpy(&value, at, 2);
            offset = uint32_t(int32_t(value));
            break;
        }
        case GL_UNSIGNED_SHORT: {
            uint16_t value;
            std::memcpy(&value, at, 2);
            offset = value;
            break;
        }
        case GL_INT:
        case GL_UNSIGNED_INT:
            std::memcpy(&offset, at, 4);
            break;
        case GL_FLOAT: {
            float value;
            std::memcpy(&value, at, 4);
            offset = uint32_t(int64_t(value));
            break;
        }
        default: // GL_2_BYTES .. GL_4_BYTES: big-endian unsigned
            for (int b = 0; b < bytes; ++b) offset = (offset << 8) | at[b];
            break;
        }
        offsets[size_t(i)] = offset;
    }
    // A compiled CallLists keeps its offsets; the base is added when it runs.
    Command command = Make(Op::CallLists);
    command.offsets = offsets;
    if (!Record(command)) return;
    CallOffsets(offsets);
}

void ListBase(GLuint base) {
    if (!Record(Make(Op::ListBase, base))) return;
    S().base = base;
}

// ---- the attribute stack -------------------------------------------------------

void PushAttrib(GLbitfield mask) {
    if (!Record(Make(Op::PushAttrib, mask))) return;
    if (int(S().attribs.size()) >= kMaxAttribDepth) return SetError(GL_STACK_OVERFLOW);
    if ((mask & ~GLbitfield(GL_CURRENT_BIT)) != 0 && !S().groupsReported) {
        S().groupsReported = true;
        plat::ReportFailure("glPushAttrib: only GL_CURRENT_BIT is saved in this build");
    }
    S().attribs.push_back(Saved{mask, S().current});
}

void PopAttrib() {
    if (!Record(Make(Op::PopAttrib))) return;
    if (S().attribs.empty()) return SetError(GL_STACK_UNDERFLOW);
    const Saved saved = S().attribs.back();
    S().attribs.pop_back();
    if (saved.mask & GL_CURRENT_BIT) {
        DrawBatch();
        ApplyCurrent(saved.current);
    }
}

// ---- mipmaps -------------------------------------------------------------------

GLint Build2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                     GLenum type, const void* data) {
    const int count = ComponentsOfFormat(format);
    if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || count == 0) return GLU_INVALID_ENUM;
    if (!PowerOfTwo(width) || !PowerOfTwo(height) || !data) return GLU_INVALID_VALUE;
    // 1 to 4 stand for the formats of that many components (WebGL wants the
    // internal format spelled as the format).
    GLint internal = components;
    if (components >= 1 && components <= 4) {
        const GLenum byCount[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
        internal = GLint(byCount[components - 1]);
    }
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    if (alignment < 1) alignment = 1;
    const size_t row = size_t(width) * size_t(count);
    const size_t stride = (row + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
    std::vector<uint8_t> level(row * size_t(height));
    for (GLint y = 0; y < height; ++y)
        std::memcpy(level.data() + size_t(y) * row,
                    static_cast<const uint8_t*>(data) + size_t(y) * stride, row);
    Settle();
    ForgetJoined(Bound());
    S().copies.erase(Bound());
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = width, h = height;
    for (GLint index = 0;; ++index) {
        ::glTexImage2D(GL_TEXTURE_2D, index, internal, w, h, 0, format, GL_UNSIGNED_BYTE,
                       level.data());
        if (w == 1 && h == 1) break;
        level = Halve(level, w, h, count, &w, &h);
    }
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return 0;
}

GLenum GetError() {
    if (S().error != GL_NO_ERROR) {
        const GLenum error = S().error;
        S().error = GL_NO_ERROR;
        return error;
    }
    Settle(); // a call held back may yet be refused
    return ::glGetError();
}

// ---- recorded and tracked calls -------------------------------------------------

void Begin(GLenum mode) {
    if (!Record(Make(Op::Begin, mode))) return;
    S().inBegin = true;
    S().colorInPrimitive = S().vertexWithoutColor = S().colorSinceVertex = false;
    Primitive& p = S().primitive;
    p.mode = mode;
    p.batched = BatchModeOf(mode) != 0;
    p.vertices.clear();
    if (p.batched) return;
    HandOverMatrices();
    ApplySettings();
    ReleaseArrays();
    ::glBegin(mode);
}

void End() {
    if (!Record(Make(Op::End))) return;
    S().inBegin = false;
    if (S().primitive.batched) {
        AddPrimitive();
    } else {
        ::glEnd();
        // The emulation keeps a colour given inside Begin to its vertex: the
        // current colour after End is still the one from before Begin. GL's
        // is the last one given, and so is the layer's.
        if (S().colorInPrimitive)
            ::glColor4f(S().current.color[0], S().current.color[1], S().current.color[2],
                        S().current.color[3]);
    }
    if (!S().colorInPrimitive || !S().vertexWithoutColor) return;
    ++S().partlyColored;
    if (!S().colorReported) {
        S().colorReported = true;
        plat::ReportFailure("a colour set between glBegin and glEnd reaches only the first "
                            "vertex in the browser's GL");
    }
}

void Vertex2i(GLint x, GLint y) {
    Vertex3f(GLfloat(x), GLfloat(y), 0);
}

void Vertex2f(GLfloat x, GLfloat y) {
    Vertex3f(x, y, 0);
}

void Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!Record(Make(Op::Vertex3f, 0, 0, x, y, z))) return;
    if (S().inBegin) {
        if (!S().colorSinceVertex) S().vertexWithoutColor = true;
        S().colorSinceVertex = false;
        if (S().primitive.batched) {
            const Current& c = S().current;
            S().primitive.vertices.push_back(Vertex{x, y, z, c.texCoord[0], c.texCoord[1],
                                                    c.color[0], c.color[1], c.color[2],
                                                    c.color[3]});
            return;
        }
    }
    ::glVertex3f(x, y, z);
}

void TexCoord2f(GLfloat s, GLfloat t) {
    if (!Record(Make(Op::TexCoord2f, 0, 0, s, t))) return;
    S().current.texCoord[0] = s;
    S().current.texCoord[1] = t;
    // A batched vertex takes them from the layer; GL gets them for a
    // primitive drawn as it comes.
    if (!S().inBegin)
        GlTexCoord(s, t);
    else if (!S().primitive.batched)
        ::glTexCoord2f(s, t);
}

void Color3f(GLfloat r, GLfloat g, GLfloat b) {
    Color4f(r, g, b, 1);
}

void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    if (!Record(Make(Op::Color4f, 0, 0, r, g, b, a))) return;
    if (S().inBegin) S().colorInPrimitive = S().colorSinceVertex = true;
    const GLfloat color[4] = {r, g, b, a};
    std::memcpy(S().current.color, color, sizeof color);
    if (!S().inBegin || !S().primitive.batched) ::glColor4f(r, g, b, a);
}

void Color4fv(const GLfloat* v) {
    Color4f(v[0], v[1], v[2], v[3]);
}

void GetFloatv(GLenum name, GLfloat* values) {
    const Current& c = S().current;
    switch (name) {
    case GL_CURRENT_COLOR:
    case GL_CURRENT_TEXTURE_COORDS:
    case GL_CURRENT_NORMAL:
        // As GL, no state is read between Begin and End.
        if (S().inBegin) return SetError(GL_INVALID_OPERATION);
        break;
    default:
        HandOverMatrices();
        ApplySettings();
        return ::glGetFloatv(name, values);
    }
    if (name == GL_CURRENT_COLOR) {
        std::memcpy(values, c.color, sizeof c.color);
    } else if (name == GL_CURRENT_TEXTURE_COORDS) {
        const GLfloat coords[4] = {c.texCoord[0], c.texCoord[1], 0, 1};
        std::memcpy(values, coords, sizeof coords);
    } else {
        std::memcpy(values, c.normal, sizeof c.normal);
    }
}

void Normal3f(GLfloat x, GLfloat y, GLfloat z) {
    if (!Record(Make(Op::Normal3f, 0, 0, x, y, z))) return;
    // Normals are not in the batch's arrays: the primitives before it are
    // drawn with the normal before, and a batched primitive takes the last
    // normal given.
    const bool batched = S().inBegin && S().primitive.batched;
    if (!S().inBegin || batched) DrawBatch();
    S().current.normal[0] = x;
    S().current.normal[1] = y;
    S().current.normal[2] = z;
    if (S().inBegin && !batched)
        ::glNormal3f(x, y, z);
    else
        GlNormal(x, y, z);
}

namespace {

// True when the translation is held by the layer (see Pen).
bool Held(GLfloat x, GLfloat y, GLfloat z) {
    if (S().inBegin || S().matrixMode != GL_MODELVIEW) return false;
    Pen& pen = S().pen;
    pen.at[0] += x;
    pen.at[1] += y;
    pen.at[2] += z;
    return true;
}

} // namespace

void Translatef(GLfloat x, GLfloat y, GLfloat z) {
    if (!Record(Make(Op::Translatef, 0, 0, x, y, z))) return;
    if (!Held(x, y, z)) ::glTranslatef(x, y, z);
}

void Translated(GLdouble x, GLdouble y, GLdouble z) {
    if (!Record(Make(Op::Translated, 0, 0, x, y, z))) return;
    if (!Held(GLfloat(x), GLfloat(y), GLfloat(z))) ::glTranslated(x, y, z);
}

void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (!Record(Make(Op::Rotatef, 0, 0, angle, x, y, z))) return;
    HandOverMatrices();
    ::glRotatef(angle, x, y, z);
}

void Scalef(GLfloat x, GLfloat y, GLfloat z) {
    if (!Record(Make(Op::Scalef, 0, 0, x, y, z))) return;
    HandOverMatrices();
    ::glScalef(x, y, z);
}

void PushMatrix() {
    if (!Record(Make(Op::PushMatrix))) return;
    if (!S().inBegin && S().matrixMode == GL_MODELVIEW && S().heldPushes.size() < kMaxHeldPushes) {
        S().heldPushes.push_back(S().pen);
        return;
    }
    HandOverMatrices();
    ::glPushMatrix();
}

void PopMatrix() {
    if (!Record(Make(Op::PopMatrix))) return;
    if (!S().inBegin && S().matrixMode == GL_MODELVIEW && !S().heldPushes.empty()) {
        S().pen = S().heldPushes.back();
        S().heldPushes.pop_back();
        return;
    }
    HandOverMatrices();
    ::glPopMatrix();
}

void BindTexture(GLenum target, GLuint texture) {
    if (!Record(Make(Op::BindTexture, target, texture))) return;
    Settings& wanted = S().wanted;
    if (target != GL_TEXTURE_2D) {
        Settle();
        return ::glBindTexture(target, texture);
    }
    if (wanted.textureSet && wanted.texture == texture) return;
    EndBatch(true);
    wanted.texture = texture;
    wanted.textureSet = true;
}

namespace {

void Want(GLenum cap, bool on) {
    const auto known = S().wanted.enabled.find(cap);
    if (known != S().wanted.enabled.end() && known->second == on) return;
    EndBatch(true);
    S().wanted.enabled[cap] = on;
}

} // namespace

void Enable(GLenum cap) {
    if (Record(Make(Op::Enable, cap))) Want(cap, true);
}

void Disable(GLenum cap) {
    if (Record(Make(Op::Disable, cap))) Want(cap, false);
}

void BlendFunc(GLenum source, GLenum destination) {
    if (!Record(Make(Op::BlendFunc, source, destination))) return;
    Settings& wanted = S().wanted;
    if (wanted.blendSet && wanted.blend[0] == source && wanted.blend[1] == destination) return;
    EndBatch(true);
    wanted.blend[0] = source;
    wanted.blend[1] = destination;
    wanted.blendSet = true;
}

// ---- calls that end a batch ---------------------------------------------------

void MatrixMode(GLenum mode) {
    HandOverMatrices();
    S().matrixMode = mode;
    ::glMatrixMode(mode);
}

void LoadIdentity() {
    HandOverMatrices();
    ::glLoadIdentity();
}

void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
           GLdouble zFar) {
    HandOverMatrices();
    ::glOrtho(left, right, bottom, top, zNear, zFar);
}

void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    HandOverMatrices();
    ::gluPerspective(fovy, aspect, zNear, zFar);
}

void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    DrawBatch();
    ::glViewport(x, y, width, height);
}

void Clear(GLbitfield mask) {
    Settle();
    ::glClear(mask);
}

void PointSize(GLfloat size) {
    DrawBatch();
    ::glPointSize(size);
}

void TexParameteri(GLenum target, GLenum name, GLint value) {
    Settle();
    if (target == GL_TEXTURE_2D) {
        ForgetJoined(Bound());
        S().parameters[Bound()][name] = value;
    }
    ::glTexParameteri(target, name, value);
}

void TexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                GLint border, GLenum format, GLenum type, const void* data) {
    Settle();
    ::glTexImage2D(target, level, internal, width, height, border, format, type, data);
    if (target != GL_TEXTURE_2D) return;
    const GLuint texture = Bound();
    ForgetJoined(texture);
    if (level != 0) return; // the level 0 copy stands for the texture as drawn with GL_NEAREST
    S().copies.erase(texture);
    const int components = ComponentsOfFormat(format);
    const bool hasAlpha = internal == GL_RGBA || internal == 4;
    if (!data || type != GL_UNSIGNED_BYTE || (components != 3 && components != 4) ||
        (format != GL_RGB && format != GL_RGBA) ||
        !(hasAlpha || internal == GL_RGB || internal == 3) || width <= 0 || height <= 0 ||
        width > kMaxCopiedSide || height > kMaxCopiedSide || border != 0)
        return;
    GLint alignment = 4;
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    if (alignment < 1) alignment = 1;
    const size_t row = size_t(width) * size_t(components);
    const size_t stride = (row + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
    TextureCopy& copy = S().copies[texture];
    copy.width = width;
    copy.height = height;
    copy.rgba.resize(size_t(width) * size_t(height) * 4);
    const auto* from = static_cast<const uint8_t*>(data);
    for (GLsizei y = 0; y < height; ++y)
        for (GLsizei x = 0; x < width; ++x) {
            const uint8_t* texel = from + size_t(y) * stride + size_t(x) * size_t(components);
            uint8_t* to = &copy.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            to[0] = texel[0];
            to[1] = texel[1];
            to[2] = texel[2];
            to[3] = components == 4 && hasAlpha ? texel[3] : 255;
        }
}

// Texels changed another way than a whole level 0: the layer's copy of the
// bound texture no longer stands for it.
void TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                   GLenum format, GLenum type, const void* data) {
    Settle();
    if (target == GL_TEXTURE_2D) ForgetTexels(Bound());
    ::glTexSubImage2D(target, level, x, y, width, height, format, type, data);
}

void CopyTexImage2D(GLenum target, GLint level, GLenum internal, GLint x, GLint y, GLsizei width,
                    GLsizei height, GLint border) {
    Settle();
    if (target == GL_TEXTURE_2D) ForgetTexels(Bound());
    ::glCopyTexImage2D(target, level, internal, x, y, width, height, border);
}

void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                       GLsizei width, GLsizei height) {
    Settle();
    if (target == GL_TEXTURE_2D) ForgetTexels(Bound());
    ::glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void TexEnvi(GLenum target, GLenum name, GLint value) {
    Settle();
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE) {
        DrawHeld();
        S().modulate = value == GL_MODULATE;
    }
    ::glTexEnvi(target, name, value);
}

void TexEnvf(GLenum target, GLenum name, GLfloat value) {
    Settle();
    if (target == GL_TEXTURE_ENV && name == GL_TEXTURE_ENV_MODE) {
        DrawHeld();
        S().modulate = GLint(value) == GL_MODULATE;
    }
    ::glTexEnvf(target, name, value);
}

void DeleteTextures(GLsizei n, const GLuint* textures) {
    Settle();
    for (GLsizei i = 0; textures && i < n; ++i) {
        ForgetJoined(textures[i]);
        S().copies.erase(textures[i]);
        S().parameters.erase(textures[i]);
    }
    // A deleted texture that was bound leaves 0 bound.
    for (GLsizei i = 0; textures && i < n; ++i)
        for (Settings* settings : {&S().wanted, &S().given})
            if (settings->textureSet && textures[i] == settings->texture) settings->texture = 0;
    ::glDeleteTextures(n, textures);
}

void GetIntegerv(GLenum name, GLint* values) {
    HandOverMatrices();
    ApplySettings();
    ::glGetIntegerv(name, values);
}

void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                void* pixels) {
    HandOverMatrices();
    ApplySettings();
    ::glReadPixels(x, y, width, height, format, type, pixels);
}

void Flush() {
    HandOverMatrices();
    ApplySettings();
    ReleaseArrays();
    ::glFlush();
}

void Finish() {
    HandOverMatrices();
    ApplySettings();
    ReleaseArrays();
    ::glFinish();
}

int Draws() {
    return S().draws;
}

int PartlyColoredPrimitives() {
    return S().partlyColored;
}

int JoinedPairs() {
    return S().joinedPairs;
}

void Reset() {
    S() = State();
}

} // namespace gll
