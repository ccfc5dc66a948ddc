// The GL layer the web build links (platform/web/gl_layer.h) held to the real
// calls on Mesa: the same drawing through the layer and through GL itself
// gives the same pixels, the same errors and the same mipmap levels.
#include "platform/web/gl_layer.h"
#include "platform/script/script.h"
#include "support/game_harness.h"
#include "support/gl_fixtures.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The calls a scene makes, either the layer's or GL's own.
struct Api {
    GLuint (*GenLists)(GLsizei);
    void (*NewList)(GLuint, GLenum);
    void (*EndList)();
    void (*DeleteLists)(GLuint, GLsizei);
    GLboolean (*IsList)(GLuint);
    void (*CallList)(GLuint);
    void (*CallLists)(GLsizei, GLenum, const GLvoid*);
    void (*ListBase)(GLuint);
    void (*PushAttrib)(GLbitfield);
    void (*PopAttrib)();
    GLenum (*GetError)();
    void (*Begin)(GLenum);
    void (*End)();
    void (*Vertex2i)(GLint, GLint);
    void (*TexCoord2f)(GLfloat, GLfloat);
    void (*Color3f)(GLfloat, GLfloat, GLfloat);
    void (*Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Color4fv)(const GLfloat*);
    void (*GetFloatv)(GLenum, GLfloat*);
    void (*Translated)(GLdouble, GLdouble, GLdouble);
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*BlendFunc)(GLenum, GLenum);
    void (*Flush)();
    void (*BindTexture)(GLenum, GLuint);
};

const Api kReal = {glGenLists,  glNewList,    glEndList,    glDeleteLists, glIsList,   glCallList,
                   glCallLists, glListBase,   glPushAttrib, glPopAttrib,   glGetError, glBegin,
                   glEnd,       glVertex2i,   glTexCoord2f, glColor3f,     glColor4f,  glColor4fv,
                   glGetFloatv, glTranslated, glPushMatrix, glPopMatrix,   glEnable,   glDisable,
                   glBlendFunc, glFlush,      glBindTexture};
const Api kLayer = {gll::GenLists,   gll::NewList,   gll::EndList,    gll::DeleteLists,
                    gll::IsList,     gll::CallList,  gll::CallLists,  gll::ListBase,
                    gll::PushAttrib, gll::PopAttrib, gll::GetError,   gll::Begin,
                    gll::End,        gll::Vertex2i,  gll::TexCoord2f, gll::Color3f,
                    gll::Color4f,    gll::Color4fv,  gll::GetFloatv,  gll::Translated,
                    gll::PushMatrix, gll::PopMatrix, gll::Enable,     gll::Disable,
                    gll::BlendFunc,  gll::Flush,     gll::BindTexture};

// A 10 x 10 quad at the pen, in the current colour.
void Quad(const Api& gl) {
    gl.Begin(GL_QUADS);
    gl.Vertex2i(0, 0);
    gl.Vertex2i(10, 0);
    gl.Vertex2i(10, 10);
    gl.Vertex2i(0, 10);
    gl.End();
}

class GlLayerTest : public fixtures::GlCanvasTest {
public:
    GlLayerTest() : GlCanvasTest("tarvel-gl-layer-", {0, 0, 0, 255}, Projection::Pixels) {}

protected:
    void SetUp() override {
        GlCanvasTest::SetUp();
        if (HasFatalFailure()) return;
        gll::Reset();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The frame the scene draws from a cleared canvas, with the layer's and
    // GL's state as SetUp leaves them; both matrix stacks must end as deep
    // as they started.
    std::vector<uint8_t> Draw(const Api& gl, const std::function<void(const Api&)>& scene) {
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        gll::Color4f(1, 1, 1, 1);
        GLint depth = 0;
        scene(gl);
        gl.Flush(); // as the game ends a frame: the layer draws what it holds
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1) << "the scene left the modelview stack deeper";
        glLoadIdentity();
        return harness::ReadFrame(kWidth, kHeight);
    }

    // The scene through the layer and through GL: the same frame, not blank.
    void ExpectSamePixels(const std::function<void(const Api&)>& scene) {
        const std::vector<uint8_t> real = Draw(kReal, scene);
        const std::vector<uint8_t> layer = Draw(kLayer, scene);
        ASSERT_EQ(real.size(), layer.size());
        size_t differ = 0, first = real.size();
        for (size_t i = 0; i < real.size(); ++i)
            if (real[i] != layer[i]) {
                ++differ;
                if (first == real.size()) first = i;
            }
        EXPECT_EQ(differ, 0u) << "first difference at pixel (" << first / 4 % kWidth << ", "
                              << first / 4 / kWidth << "): GL " << int(real[first / 4 * 4]) << " "
                              << int(real[first / 4 * 4 + 1]) << " " << int(real[first / 4 * 4 + 2])
                              << ", the layer " << int(layer[first / 4 * 4]) << " "
                              << int(layer[first / 4 * 4 + 1]) << " "
                              << int(layer[first / 4 * 4 + 2]);
        bool lit = false;
        for (size_t i = 0; i < real.size() && !lit; i += 4)
            lit = real[i] || real[i + 1] || real[i + 2];
        EXPECT_TRUE(lit) << "the scene drew nothing";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
};

// Three glyph-like lists that each draw a quad and move the pen, called the
// way the font calls them: a list base below the first name, one byte each.
TEST_F(GlLayerTest, ListsCalledThroughAListBaseDrawWhatGlDraws) {
    ExpectSamePixels([](const Api& gl) {
        const GLuint base = gl.GenLists(3);
        ASSERT_NE(base, 0u);
        const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (GLuint i = 0; i < 3; ++i) {
            gl.NewList(base + i, GL_COMPILE);
            gl.Color3f(colours[i][0], colours[i][1], colours[i][2]);
            Quad(gl);
            gl.Translated(12 + i, 0, 0); // pitches of 12, 13, 14
            gl.EndList();
        }
        gl.PushMatrix();
        gl.Translated(100, 100, 0);
        gl.ListBase(base - 'a');
        // 'd' names no list and is passed over; the repeat calls a list twice.
        gl.CallLists(6, GL_UNSIGNED_BYTE, "abdcab");
        gl.PopMatrix();
        gl.DeleteLists(base, 3);
        EXPECT_FALSE(gl.IsList(base + 1));
    });
}

// Every type CallLists reads, with offsets that step down from the base as
// well as up, from a list base in the middle of the names.
TEST_F(GlLayerTest, EveryOffsetTypeNamesTheListsGlNames) {
    struct Case {
        GLenum type;
        std::vector<uint8_t> bytes; // two offsets: +1, then -1 or +2
    };
    const int16_t shorts[] = {1, -1};
    const int32_t ints[] = {1, -1};
    const float floats[] = {1.0f, 2.0f};
    const auto raw = [](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(p, p + size);
    };
    const std::vector<Case> cases = {
        {GL_BYTE, {1, 0xFF}},
        {GL_UNSIGNED_BYTE, {1, 2}},
        {GL_SHORT, raw(shorts, sizeof shorts)},
        {GL_UNSIGNED_SHORT, {1, 0, 2, 0}},
        {GL_INT, raw(ints, sizeof ints)},
        {GL_UNSIGNED_INT, {1, 0, 0, 0, 2, 0, 0, 0}},
        {GL_FLOAT, raw(floats, sizeof floats)},
        {GL_2_BYTES, {0, 1, 0, 2}},
        {GL_3_BYTES, {0, 0, 1, 0, 0, 2}},
        {GL_4_BYTES, {0, 0, 0, 1, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        ExpectSamePixels([&](const Api& gl) {
            const GLuint base = gl.GenLists(4);
            for (GLuint i = 0; i < 4; ++i) {
                gl.NewList(base + i, GL_COMPILE);
                gl.Color3f(0.25f * float(i + 1), 1 - 0.25f * float(i), 0.5f);
                Quad(gl);
                gl.Translated(0, 11 * (i + 1), 0);
                gl.EndList();
            }
            gl.ListBase(base + 1);
            gl.CallLists(2, c.type, c.bytes.data());
            gl.DeleteLists(base, 4);
        });
    }
}

// COMPILE_AND_EXECUTE draws while it records, a list calls another, a list
// compiled with a CallLists takes the base of the moment it runs, and a name
// compiled again keeps its old contents until EndList.
TEST_F(GlLayerTest, CompileAndExecuteNestingAndRecompilingMatchGl) {
    ExpectSamePixels([](const Api& gl) {
        const GLuint base = gl.GenLists(4);
        gl.NewList(base, GL_COMPILE_AND_EXECUTE);
        gl.Color3f(1, 0.5f, 0);
        Quad(gl);
        gl.Translated(20, 0, 0);
        gl.EndList();
        gl.NewList(base + 1, GL_COMPILE);
        gl.CallList(base);
        gl.CallList(base);
        gl.Translated(0, 15, 0);
        gl.EndList();
        const uint8_t offsets[] = {0, 1};
        gl.NewList(base + 2, GL_COMPILE);
        gl.CallLists(2, GL_UNSIGNED_BYTE, offsets);
        gl.EndList();
        gl.NewList(base + 3, GL_COMPILE);
        gl.Color3f(0.5f, 0, 1);
        Quad(gl);
        gl.Translated(0, 30, 0);
        gl.EndList();
        gl.PushMatrix();
        gl.Translated(300, 300, 0);
        gl.ListBase(base);
        gl.CallList(base + 2); // base and base + 1
        gl.ListBase(base + 3);
        gl.CallList(base + 2); // base + 3, and base + 4, which is no list
        // Executed while it is compiled, base + 1 still calls the old base
        // (the new one would call itself).
        gl.NewList(base, GL_COMPILE_AND_EXECUTE);
        gl.CallList(base + 1);
        gl.Color3f(0, 0, 1);
        Quad(gl);
        gl.EndList();
        gl.PopMatrix();
        gl.DeleteLists(base, 4);
    });
}

// GL_CURRENT_BIT: the colour and texture coordinates set inside come back at
// the pop, also when a list set them.
TEST_F(GlLayerTest, PushAttribCurrentBitRestoresTheColourLikeGl) {
    ExpectSamePixels([](const Api& gl) {
        const GLuint list = gl.GenLists(1);
        gl.NewList(list, GL_COMPILE);
        gl.Color4f(0, 1, 1, 1);
        gl.TexCoord2f(0.5f, 0.25f);
        gl.EndList();
        gl.PushMatrix();
        gl.Translated(50, 400, 0);
        gl.Color3f(0.8f, 0.2f, 0.4f);
        gl.PushAttrib(GL_CURRENT_BIT);
        gl.CallList(list);
        Quad(gl);
        gl.Translated(15, 0, 0);
        gl.PopAttrib();
        Quad(gl);
        gl.PopMatrix();
        gl.DeleteLists(list, 1);
    });
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.2f) << "the layer's pop left GL's current colour elsewhere";
    GLfloat texCoord[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    EXPECT_FLOAT_EQ(texCoord[0], 0.0f);
}

// Nested pushes each give back their own colour, as GL 1.1 defines. (Mesa
// 22.3 gets this wrong: its outer pop gives back the inner push's colour, so
// the layer is held to the definition here, not to Mesa.)
TEST_F(GlLayerTest, NestedPushesRestoreTheirOwnColours) {
    Draw(kLayer, [](const Api& gl) {
        gl.Translated(50, 50, 0);
        gl.Color3f(1, 0, 0);
        gl.PushAttrib(GL_CURRENT_BIT);
        gl.Color3f(0, 1, 0);
        gl.PushAttrib(GL_CURRENT_BIT);
        gl.Color3f(0, 0, 1);
        Quad(gl);
        gl.Translated(15, 0, 0);
        gl.PopAttrib();
        Quad(gl);
        gl.Translated(15, 0, 0);
        gl.PopAttrib();
        Quad(gl);
    });
    EXPECT_EQ(harness::ReadPixel(55, 55), (harness::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(harness::ReadPixel(70, 55), (harness::Rgba{0, 255, 0, 255}));
    EXPECT_EQ(harness::ReadPixel(85, 55), (harness::Rgba{255, 0, 0, 255}));
}

// What GL refuses, the layer refuses with the same error, and the misuse
// changes nothing.
TEST_F(GlLayerTest, MisuseGivesGlsErrors) {
    struct Case {
        const char* what;
        std::function<void(const Api&)> misuse;
    };
    const std::vector<Case> cases = {
        {"GenLists(-1)", [](const Api& gl) { gl.GenLists(-1); }},
        {"NewList(0)", [](const Api& gl) { gl.NewList(0, GL_COMPILE); }},
        {"NewList with a bad mode", [](const Api& gl) { gl.NewList(5, GL_QUADS); }},
        {"EndList outside a list", [](const Api& gl) { gl.EndList(); }},
        {"NewList inside NewList",
         [](const Api& gl) {
             gl.NewList(7, GL_COMPILE);
             gl.NewList(8, GL_COMPILE);
             const GLenum error = gl.GetError();
             gl.EndList();
             // The error of the inner call, seen before the outer list ends.
             EXPECT_EQ(error, GLenum(GL_INVALID_OPERATION));
             gl.NewList(8, GL_COMPILE);
             gl.NewList(8, GL_COMPILE);
             gl.EndList();
         }},
        {"DeleteLists(1, -1)", [](const Api& gl) { gl.DeleteLists(1, -1); }},
        {"CallLists(-1)", [](const Api& gl) { gl.CallLists(-1, GL_UNSIGNED_BYTE, "a"); }},
        {"CallLists with a bad type",
         [](const Api& gl) { gl.CallLists(1, GL_DOUBLE, "abcdefgh"); }},
        {"PopAttrib on an empty stack", [](const Api& gl) { gl.PopAttrib(); }},
        {"PushAttrib 17 deep",
         [](const Api& gl) {
             for (int i = 0; i < 17; ++i) gl.PushAttrib(GL_CURRENT_BIT);
             const GLenum error = gl.GetError();
             for (int i = 0; i < 16; ++i) gl.PopAttrib();
             EXPECT_EQ(error, GLenum(GL_STACK_OVERFLOW));
             gl.PushAttrib(GL_CURRENT_BIT);
             gl.PopAttrib();
             gl.PopAttrib();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.misuse(kReal);
        const GLenum real = kReal.GetError();
        c.misuse(kLayer);
        const GLenum layer = kLayer.GetError();
        EXPECT_NE(real, GLenum(GL_NO_ERROR));
        EXPECT_EQ(layer, real);
        EXPECT_EQ(kLayer.GetError(), GLenum(GL_NO_ERROR)) << "one error, reported once";
        EXPECT_EQ(kReal.GetError(), GLenum(GL_NO_ERROR));
    }
}

// GenLists gives a run of names that were free and are lists from then on.
TEST_F(GlLayerTest, GenListsGivesFreshRunsOfNamesLikeGl) {
    for (const Api* gl : {&kReal, &kLayer}) {
        SCOPED_TRACE(gl == &kReal ? "GL" : "layer");
        const GLuint first = gl->GenLists(3);
        ASSERT_NE(first, 0u);
        const GLuint second = gl->GenLists(2);
        EXPECT_TRUE(second + 2 <= first || second >= first + 3) << "the runs overlap";
        for (GLuint name = first; name < first + 3; ++name) EXPECT_TRUE(gl->IsList(name));
        EXPECT_EQ(gl->GenLists(0), 0u);
        gl->DeleteLists(first, 3);
        gl->DeleteLists(second, 2);
        EXPECT_FALSE(gl->IsList(second));
        EXPECT_EQ(gl->GetError(), GLenum(GL_NO_ERROR));
    }
}

// The levels of a mipmapped texture as GL holds them, each tightly packed.
std::vector<std::vector<uint8_t>> Levels(GLuint texture, GLenum format, int components) {
    std::vector<std::vector<uint8_t>> levels;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; ++level) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0) break;
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(components));
        glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, pixels.data());
        levels.push_back(std::move(pixels));
        if (width == 1 && height == 1) break;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return levels;
}

// Every level, down to 1 x 1, as GLU builds it: square and long images, one
// side 1 from the start, rows that the unpack alignment pads. (GLU misreads
// a padded image one texel wide, so that one is left out.)
TEST_F(GlLayerTest, MipmapLevelsAreTheOnesGluBuilds) {
    struct Case {
        int width, height;
        GLenum format;
        int components;
        int alignment;
    };
    const Case cases[] = {
        {64, 64, GL_RGB, 3, 4}, {16, 4, GL_RGBA, 4, 4},     {1, 8, GL_RGBA, 4, 4},
        {32, 1, GL_RGBA, 4, 4}, {8, 8, GL_LUMINANCE, 1, 4}, {2, 2, GL_RGB, 3, 1},
        {2, 2, GL_RGB, 3, 4}, // 6-byte rows padded to 8
    };
    std::mt19937 random(22);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.components
                                        << " components, alignment " << c.alignment);
        const size_t stride =
            (size_t(c.width) * c.components + c.alignment - 1) / c.alignment * c.alignment;
        std::vector<uint8_t> pixels(stride * size_t(c.height));
        for (uint8_t& byte : pixels) byte = uint8_t(random());
        GLuint textures[2];
        glGenTextures(2, textures);
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, c.components, c.width, c.height, c.format,
                                    GL_UNSIGNED_BYTE, pixels.data()),
                  0);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        ASSERT_EQ(gll::Build2DMipmaps(GL_TEXTURE_2D, c.components, c.width, c.height, c.format,
                                      GL_UNSIGNED_BYTE, pixels.data()),
                  0);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "the unpack alignment was not given back";
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const auto glu = Levels(textures[0], c.format, c.components);
        const auto layer = Levels(textures[1], c.format, c.components);
        ASSERT_EQ(layer.size(), glu.size());
        for (size_t level = 0; level < glu.size(); ++level)
            EXPECT_EQ(layer[level], glu[level]) << "level " << level;
        glDeleteTextures(2, textures);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A side that is not a power of two, a format or type it doesn't read: no
// texture, and GLU's error code.
TEST_F(GlLayerTest, MipmapsItCantBuildAreRefusedWithNothingUploaded) {
    const std::vector<uint8_t> pixels(64 * 64 * 4, 200);
    struct Case {
        int width, height;
        GLenum format, type;
        GLint expected;
    };
    const Case cases[] = {
        {6, 4, GL_RGB, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
        {4, 0, GL_RGB, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE},
        {4, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM},
        {4, 4, GL_RGB, GL_FLOAT, GLU_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        GLuint texture;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(gll::Build2DMipmaps(GL_TEXTURE_2D, 3, c.width, c.height, c.format, c.type,
                                      pixels.data()),
                  c.expected);
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 0);
        glDeleteTextures(1, &texture);
    }
}

// The current colour and texture coordinates the layer answers for (the
// browser's GL has no such names) are the ones GL holds after the same calls:
// set directly, by a list that is compiled and then called, by a primitive
// that gives a colour with every vertex, and given back by a pop.
TEST_F(GlLayerTest, CurrentColourAndTexCoordsAreTheOnesGlHolds) {
    const auto readings = [](const Api& gl) {
        std::vector<std::vector<GLfloat>> read;
        const auto take = [&] {
            GLfloat colour[4] = {-1, -1, -1, -1}, coords[4] = {-1, -1, -1, -1};
            gl.GetFloatv(GL_CURRENT_COLOR, colour);
            gl.GetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
            read.push_back(std::vector<GLfloat>(colour, colour + 4));
            read.back().insert(read.back().end(), coords, coords + 4);
        };
        gl.Color4f(0.25f, 0.5f, 0.75f, 0.5f);
        gl.TexCoord2f(0.125f, 0.375f);
        take();
        gl.PushAttrib(GL_CURRENT_BIT);
        const GLfloat red[4] = {1, 0, 0, 1};
        gl.Color4fv(red);
        gl.TexCoord2f(1, 1);
        take();
        gl.PopAttrib();
        take();
        const GLuint list = gl.GenLists(1);
        gl.NewList(list, GL_COMPILE);
        gl.Color4f(0.1f, 0.2f, 0.3f, 0.4f);
        gl.TexCoord2f(0.5f, 0.25f);
        gl.EndList();
        take(); // compiled, not yet run
        gl.CallList(list);
        take();
        gl.DeleteLists(list, 1);
        const GLfloat corners[3][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {0.6f, 0.6f, 0.6f, 0.8f}};
        gl.Begin(GL_TRIANGLES);
        for (int i = 0; i < 3; ++i) {
            gl.Color4fv(corners[i]);
            gl.Vertex2i(i * 10, i % 2 * 10);
        }
        gl.End();
        take();
        return read;
    };
    const auto real = readings(kReal);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 0);
    const auto layer = readings(kLayer);
    EXPECT_EQ(gll::GetError(), GLenum(GL_NO_ERROR));
    ASSERT_EQ(real.size(), layer.size());
    for (size_t i = 0; i < real.size(); ++i)
        for (size_t k = 0; k < real[i].size(); ++k)
            EXPECT_FLOAT_EQ(layer[i][k], real[i][k])
                << "reading " << i << (k < 4 ? ", colour " : ", texture coordinate ") << k % 4;

    // The answer is the layer's own, not a question passed on to the GL
    // underneath (the browser's has no current colour to give).
    glColor4f(0, 0, 0, 0);
    GLfloat own[4] = {-1, -1, -1, -1};
    gll::GetFloatv(GL_CURRENT_COLOR, own);
    EXPECT_FLOAT_EQ(own[3], 0.8f);

    // Other names are GL's own; inside Begin the layer refuses as GL does.
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    GLfloat clear[4] = {0, 0, 0, 0};
    gll::GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.6f);
    glClearColor(0, 0, 0, 1);
    GLfloat colour[4] = {-1, -1, -1, -1};
    gll::Begin(GL_TRIANGLES);
    gll::GetFloatv(GL_CURRENT_COLOR, colour);
    gll::End();
    EXPECT_EQ(gll::GetError(), GLenum(GL_INVALID_OPERATION));
    EXPECT_EQ(colour[0], -1.0f) << "a refused read wrote its answer";
}

// Primitives in a row that share the state are one draw, in their order: a
// string of glyph lists (a strip and a move of the pen each) and quads that
// overlap them under alpha blending, each vertex with its own colour, then
// one more after the blend function changes. Two draws, and GL's pixels.
TEST_F(GlLayerTest, PrimitivesInARowAreOneDrawInTheirOrder) {
    const auto scene = [](const Api& gl) {
        const GLuint base = gl.GenLists(3);
        for (GLuint i = 0; i < 3; ++i) {
            gl.NewList(base + i, GL_COMPILE);
            gl.Begin(GL_TRIANGLE_STRIP);
            gl.Vertex2i(10, 10 + int(i) * 4);
            gl.Vertex2i(0, 10 + int(i) * 4);
            gl.Vertex2i(10, 0);
            gl.Vertex2i(0, 0);
            gl.End();
            gl.Translated(12, 0, 0);
            gl.EndList();
        }
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.PushMatrix();
        gl.Translated(5, 5, 0);
        gl.Color4f(1, 0, 0, 0.5f);
        gl.ListBase(base);
        const GLubyte text[3] = {0, 1, 2};
        gl.CallLists(3, GL_UNSIGNED_BYTE, text);
        const GLfloat green[4] = {0, 1, 0, 0.5f}, blue[4] = {0, 0, 1, 0.75f};
        for (const GLfloat* colour : {green, blue}) {
            gl.Begin(GL_QUADS);
            for (const int corner : {0, 1, 2, 3}) {
                gl.Color4fv(colour);
                gl.Vertex2i(corner == 1 || corner == 2 ? 14 : 0, corner >= 2 ? 14 : 0);
            }
            gl.End();
            gl.Translated(6, 4, 0);
        }
        gl.BlendFunc(GL_ONE, GL_ONE);
        Quad(gl);
        gl.PopMatrix();
        gl.Disable(GL_BLEND);
        gl.DeleteLists(base, 3);
    };
    const int before = gll::Draws();
    ExpectSamePixels(scene);
    EXPECT_EQ(gll::Draws() - before, 2);
}

// The browser's GL keeps a colour given inside Begin with the vertex after
// it: a primitive is flagged when it gets a colour inside Begin and a vertex
// without one given since the vertex before it. Each case runs directly,
// then from a list; C is a colour, V a vertex, between Begin and End.
TEST_F(GlLayerTest, APrimitiveIsFlaggedWhenAColourInsideMissesAVertex) {
    struct Case {
        const char* calls;
        bool flagged;
    };
    const Case cases[] = {
        {"CVVV", true},      // once, before the first vertex
        {"VCVV", true},      // once, after the first
        {"CVCVV", true},     // every vertex but the last
        {"CVCVCV", false},   // with every vertex
        {"CCVCVCV", false},  // twice before one
        {"CVCVCVC", false},  // and once more after the last
        {"VVV", false},      // none inside
        {"CVCVCVCV", false}, // a quad's four corners
    };
    const size_t reports = plat::script::FailureReports().size();
    int expected = 0;
    for (const Case& c : cases) {
        const auto primitive = [&] {
            gll::Begin(GL_TRIANGLES);
            for (const char* p = c.calls; *p; ++p)
                if (*p == 'C')
                    gll::Color3f(0, 1, 0);
                else
                    gll::Vertex2i(int(p - c.calls), 0);
            gll::End();
        };
        gll::Color3f(1, 0, 0); // outside: never counted
        primitive();
        expected += c.flagged;
        EXPECT_EQ(gll::PartlyColoredPrimitives(), expected) << c.calls;
        const GLuint list = gll::GenLists(1);
        gll::NewList(list, GL_COMPILE);
        primitive(); // compiled only: nothing drawn, nothing counted
        gll::EndList();
        EXPECT_EQ(gll::PartlyColoredPrimitives(), expected) << c.calls << ", compiled";
        gll::CallList(list);
        expected += c.flagged;
        EXPECT_EQ(gll::PartlyColoredPrimitives(), expected) << c.calls << ", from a list";
        gll::DeleteLists(list, 1);
    }
    // One line for all of them.
    ASSERT_EQ(plat::script::FailureReports().size(), reports + 1);
    EXPECT_NE(plat::script::FailureReports().back().find("glBegin"), std::string::npos);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A texture uploaded through the layer (so the layer holds its texels),
// nearest filtered, 64 x 64, each texel given by `texel(x, y)` as RGB.
GLuint LayerTexture(const std::function<std::array<uint8_t, 3>(int, int)>& texel,
                    GLenum filter = GL_NEAREST) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (const uint8_t c : texel(x, y)) pixels.push_back(c);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    gll::BindTexture(GL_TEXTURE_2D, texture);
    gll::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    gll::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    gll::TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

// A 64 x 64 textured quad at (x, y), its texture 1:1.
void TexturedQuad(const Api& gl, int x, int y) {
    const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gl.Begin(GL_QUADS);
    for (const auto& c : corners) {
        gl.TexCoord2f(GLfloat(c[0]), GLfloat(c[1]));
        gl.Vertex2i(x + 64 * c[0], y + 64 * c[1]);
    }
    gl.End();
}

// A mask multiplied in and its image added over the same quad, as the game
// draws its sprites, over a picture of every shade: one draw where the mask
// is grey and the pair alike in all else, two where not, and GL's pixels
// either way (the one pass rounds the blend once: it must round it as the
// two do).
TEST_F(GlLayerTest, AMaskAndItsImageAreOnePassWithGlsPixels) {
    GLint alphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    const auto picture = LayerTexture([](int x, int y) {
        return std::array<uint8_t, 3>{uint8_t(x * 4 + y / 16), uint8_t(y * 4 + x / 16),
                                      uint8_t(255 - x * 4)};
    });
    // Every shade of grey from black to white, in a 16 x 16 grid of 4 x 4
    // blocks; the image black where the mask is white, as the game's are.
    const auto shade = [](int x, int y) { return uint8_t(y / 4 * 16 + x / 4); };
    const auto mask = LayerTexture([&](int x, int y) {
        const uint8_t v = shade(x, y);
        return std::array<uint8_t, 3>{v, v, v};
    });
    const auto image = LayerTexture([&](int x, int y) {
        if (shade(x, y) == 255) return std::array<uint8_t, 3>{0, 0, 0};
        return std::array<uint8_t, 3>{uint8_t(x * 3 + y), uint8_t(255 - y * 2), uint8_t(x * y)};
    });
    const auto notGrey = LayerTexture([&](int x, int y) {
        return std::array<uint8_t, 3>{shade(x, y), uint8_t(255 - shade(x, y)), shade(x, y)};
    });
    const auto linear = LayerTexture(
        [&](int x, int y) {
            return std::array<uint8_t, 3>{shade(x, y), shade(x, y), shade(x, y)};
        },
        GL_LINEAR);
    struct Case {
        const char* what;
        GLuint mask;
        GLfloat colour[4];
        int imageShift; // the image pass moved right by this many pixels
        bool onePass;
    };
    const Case cases[] = {
        {"a grey mask and its image", mask, {1, 1, 1, 1}, 0, true},
        {"a mask that is not grey", notGrey, {1, 1, 1, 1}, 0, false},
        {"a linearly filtered mask", linear, {1, 1, 1, 1}, 0, false},
        {"a colour that is not white", mask, {1, 0.5f, 1, 1}, 0, false},
        {"the image a pixel aside", mask, {1, 1, 1, 1}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scene = [&](const Api& gl) {
            gl.Enable(GL_TEXTURE_2D);
            gl.BindTexture(GL_TEXTURE_2D, picture);
            TexturedQuad(gl, 100, 100);
            gl.Color4fv(c.colour);
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_DST_COLOR, GL_ZERO);
            gl.BindTexture(GL_TEXTURE_2D, c.mask);
            TexturedQuad(gl, 100, 100);
            gl.BlendFunc(GL_ONE, GL_ONE);
            gl.BindTexture(GL_TEXTURE_2D, image);
            TexturedQuad(gl, 100 + c.imageShift, 100);
            gl.Disable(GL_BLEND);
            gl.Disable(GL_TEXTURE_2D);
            gl.BindTexture(GL_TEXTURE_2D, 0);
        };
        const int draws = gll::Draws(), joined = gll::JoinedPairs();
        ExpectSamePixels(scene);
        const bool onePass = c.onePass && alphaBits == 0;
        EXPECT_EQ(gll::JoinedPairs() - joined, onePass ? 1 : 0);
        EXPECT_EQ(gll::Draws() - draws, onePass ? 2 : 3);
    }
    EXPECT_EQ(alphaBits, 0) << "a framebuffer with alpha: the pair was never one pass here";
    const GLuint textures[] = {picture, mask, image, notGrey, linear};
    gll::DeleteTextures(5, textures);
}

// The one pass stands only for the textures as they are: texels changed
// another way than a whole level 0, or a texture environment other than
// GL_MODULATE, and the pair is drawn in its two passes, with GL's pixels.
TEST_F(GlLayerTest, AMaskAndItsImageChangedAreTwoPassesAgain) {
    const auto grey = [](int x, int y) {
        const uint8_t v = uint8_t((x + y) * 2);
        return std::array<uint8_t, 3>{v, v, v};
    };
    const auto mask = LayerTexture(grey);
    const auto image = LayerTexture([](int x, int y) {
        return std::array<uint8_t, 3>{uint8_t(x * 3), uint8_t(y * 3), 90};
    });
    const auto scene = [&](const Api& gl) {
        gl.Enable(GL_TEXTURE_2D);
        gl.Color4f(1, 1, 1, 1);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_DST_COLOR, GL_ZERO);
        gl.BindTexture(GL_TEXTURE_2D, mask);
        TexturedQuad(gl, 100, 100);
        gl.BlendFunc(GL_ONE, GL_ONE);
        gl.BindTexture(GL_TEXTURE_2D, image);
        TexturedQuad(gl, 100, 100);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_TEXTURE_2D);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    };
    int joined = gll::JoinedPairs();
    ExpectSamePixels(scene);
    GLint alphaBits = -1;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    if (alphaBits != 0) GTEST_SKIP() << "a framebuffer with alpha: never one pass";
    ASSERT_EQ(gll::JoinedPairs() - joined, 1) << "the pair as it comes is one pass";

    const struct {
        const char* what;
        std::function<void()> change, undo;
    } changes[] = {
        {"the image's texels changed in part",
         [&] {
             const std::vector<uint8_t> white(16 * 16 * 3, 255);
             gll::BindTexture(GL_TEXTURE_2D, image);
             gll::TexSubImage2D(GL_TEXTURE_2D, 0, 8, 8, 16, 16, GL_RGB, GL_UNSIGNED_BYTE,
                                white.data());
             gll::BindTexture(GL_TEXTURE_2D, 0);
         },
         [] {}},
        {"the mask's texels changed in part",
         [&] {
             const std::vector<uint8_t> dark(16 * 16 * 3, 20);
             gll::BindTexture(GL_TEXTURE_2D, mask);
             gll::TexSubImage2D(GL_TEXTURE_2D, 0, 30, 30, 16, 16, GL_RGB, GL_UNSIGNED_BYTE,
                                dark.data());
             gll::BindTexture(GL_TEXTURE_2D, 0);
         },
         [] {}},
        {"the texture environment GL_ADD",
         [] { gll::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); },
         [] { gll::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        joined = gll::JoinedPairs();
        ExpectSamePixels(scene);
        EXPECT_EQ(gll::JoinedPairs(), joined);
        c.undo();
    }
    const GLuint textures[] = {mask, image};
    gll::DeleteTextures(2, textures);
}

} // namespace
