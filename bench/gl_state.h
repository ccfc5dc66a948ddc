// One line of the GL state that decides what a draw costs per pixel, for the
// frame-state account (bench/gl_state_probe.cpp, peer_sdl --state, the LÖVE
// side's --state): the program (0: fixed function, with its texture
// environment), the enables, blending, depth, the bound texture of unit 0
// (internal format, size, filters, wrap), the matrices and where the vertices
// come from. Queried from the current context with the real GL; changes
// nothing. Header-only, with nothing of the game in it.
#pragma once

// Turns the current context's state into one text line per draw, built up by successive prints in
// PrintGlState, which gets enum names from GlName and matrices from MatrixText. It has to be
// called outside a glBegin/glEnd pair, where GL rejects these queries, and just before the draw it
// describes. A program's shader sources follow its first line only. The define has to precede the
// GL headers, since it makes glext.h declare the newer functions used here, such as
// glGetProgramiv.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace bench {

inline const char* GlName(GLint value) {
    switch (value) {
    case GL_NEAREST:
        return "NEAREST";
    case GL_LINEAR:
        return "LINEAR";
    case GL_NEAREST_MIPMAP_NEAREST:
        return "NEAREST_MIPMAP_NEAREST";
    case GL_LINEAR_MIPMAP_LINEAR:
        return "LINEAR_MIPMAP_LINEAR";
    case GL_LINEAR_MIPMAP_NEAREST:
        return "LINEAR_MIPMAP_NEAREST";
    case GL_NEAREST_MIPMAP_LINEAR:
        return "NEAREST_MIPMAP_LINEAR";
    case GL_REPEAT:
        return "REPEAT";
    case GL_CLAMP:
        return "CLAMP";
    case GL_CLAMP_TO_EDGE:
        return "CLAMP_TO_EDGE";
    case GL_MIRRORED_REPEAT:
        return "MIRRORED_REPEAT";
    case GL_RGB:
        return "RGB";
    case GL_RGBA:
        return "RGBA";
    case GL_RGB8:
        return "RGB8";
    case GL_RGBA8:
        return "RGBA8";
    case GL_MODULATE:
        return "MODULATE";
    case GL_REPLACE:
        return "REPLACE";
    case GL_DECAL:
        return "DECAL";
    case GL_ADD:
        return "ADD";
    case GL_COMBINE:
        return "COMBINE";
    case GL_ZERO:
        return "ZERO";
    case GL_ONE:
        return "ONE";
    case GL_SRC_ALPHA:
        return "SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA:
        return "ONE_MINUS_SRC_ALPHA";
    case GL_DST_COLOR:
        return "DST_COLOR";
    case GL_SRC_COLOR:
        return "SRC_COLOR";
    case GL_DST_ALPHA:
        return "DST_ALPHA";
    case GL_ONE_MINUS_DST_ALPHA:
        return "ONE_MINUS_DST_ALPHA";
    case GL_FUNC_ADD:
        return "ADD";
    case GL_LESS:
        return "LESS";
    case GL_LEQUAL:
        return "LEQUAL";
    case GL_ALWAYS:
        return "ALWAYS";
    case GL_SMOOTH:
        return "SMOOTH";
    case GL_FLAT:
        return "FLAT";
    case GL_FLOAT:
        return "float";
    case GL_UNSIGNED_BYTE:
        return "ubyte";
    case GL_SHORT:
        return "short";
    }
    // A value without a name comes out in hex: GL_GREATER gives "0x204". The buffer is static so
    // that the pointer outlives the call, and the next unnamed value overwrites it.
    static char other[16];
    std::snprintf(other, sizeof other, "0x%x", unsigned(value));
    return other;
}

// The matrix as "identity", or its entries in the order GL keeps them; "n/a"
// where the context has no such matrix.
inline std::string MatrixText(GLenum which) {
    GLfloat m[16] = {};
    // Errors left by earlier calls are drained first, so that the check after the query speaks for
    // this matrix alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGetFloatv(which, m);
    if (glGetError() != GL_NO_ERROR) return "n/a"; // a core profile has no such matrix
    bool identity = true;
    // Entries 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a matrix off by a
    // rounding error is printed in full; glOrtho(0, 800, 0, 600, -1, 1) starts "[0.0025 0 0 0 0
    // 0.00333333".
    for (int i = 0; i < 16; ++i) identity &= m[i] == ((i % 5 == 0) ? 1.0f : 0.0f);
    if (identity) return "identity";
    std::string text = "[";
    for (int i = 0; i < 16; ++i) {
        char v[24];
        std::snprintf(v, sizeof v, "%s%.6g", i ? " " : "", double(m[i]));
        text += v;
    }
    return text + "]";
}

// Prints the state of the draw named `what` to `out`; a program's shader
// sources are printed the first time it is seen.
inline void PrintGlState(FILE* out, const char* what) {
    // Lasts for the whole process and is keyed by program name alone, so a name that GL reuses for
    // a later program doesn't get its sources printed again.
    static std::set<GLint> programsShown;
    auto on = [](GLenum cap) { return glIsEnabled(cap) ? 1 : 0; };
    // GL leaves v untouched when it rejects a query, so the result is then 0. In a core profile,
    // which has no shade model, the line therefore reads "shade ZERO".
    auto geti = [](GLenum pname) {
        GLint v = 0;
        glGetIntegerv(pname, &v);
        return v;
    };
    const GLint program = geti(GL_CURRENT_PROGRAM);
    std::fprintf(out, "draw %s | program %d", what, program);
    // A program's fragment shader takes the place of the texture environment, so the mode is asked
    // for only when no program is in use.
    if (program == 0) {
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        std::fprintf(out, " texenv %s", GlName(env));
    }
    std::fprintf(out,
                 " | tex2d %d lighting %d colormaterial %d blend %d depthtest %d alphatest %d "
                 "fog %d cull %d scissor %d dither %d stenciltest %d",
                 on(GL_TEXTURE_2D), on(GL_LIGHTING), on(GL_COLOR_MATERIAL), on(GL_BLEND),
                 on(GL_DEPTH_TEST), on(GL_ALPHA_TEST), on(GL_FOG), on(GL_CULL_FACE),
                 on(GL_SCISSOR_TEST), on(GL_DITHER), on(GL_STENCIL_TEST));
    // Source and destination factors for RGB, then for alpha after the slash:
    // glBlendFunc(GL_SRC_ALPHA, GL_ONE) prints "SRC_ALPHA,ONE/SRC_ALPHA,ONE". The equation is the
    // RGB one.
    std::fprintf(out, " | blendfunc %s,%s/%s,%s eq %s", GlName(geti(GL_BLEND_SRC_RGB)),
                 GlName(geti(GL_BLEND_DST_RGB)), GlName(geti(GL_BLEND_SRC_ALPHA)),
                 GlName(geti(GL_BLEND_DST_ALPHA)), GlName(geti(GL_BLEND_EQUATION_RGB)));
    GLboolean colorMask[4] = {}, depthMask = 0;
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    std::fprintf(out, " | colormask %d%d%d%d depthmask %d depthfunc %s shade %s", colorMask[0],
                 colorMask[1], colorMask[2], colorMask[3], depthMask, GlName(geti(GL_DEPTH_FUNC)),
                 GlName(geti(GL_SHADE_MODEL)));
    // The four channel sizes run together without spaces: 8 bits each for red, green and blue and
    // no alpha print as "8880".
    std::fprintf(out, " | fb rgba %d%d%d%d depth %d stencil %d", geti(GL_RED_BITS),
                 geti(GL_GREEN_BITS), geti(GL_BLUE_BITS), geti(GL_ALPHA_BITS), geti(GL_DEPTH_BITS),
                 geti(GL_STENCIL_BITS));
    const GLint texture = geti(GL_TEXTURE_BINDING_2D);
    // The 2D binding belongs to whichever unit is active, so that unit's index is printed with it:
    // GL_TEXTURE1 becomes 1.
    std::fprintf(out, " | unit %d texture %d", geti(GL_ACTIVE_TEXTURE) - GL_TEXTURE0, texture);
    if (texture != 0) {
        GLint w = 0, h = 0, internal = 0, mag = 0, min = 0, s = 0, t = 0, maxLevel = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        // The size of the alpha channel as stored, which an unnamed internal format printed in hex
        // wouldn't show at a glance.
        GLint alphaBits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
        std::fprintf(out, " %dx%d %s alpha-bits %d mag %s min %s", w, h, GlName(internal),
                     alphaBits, GlName(mag), GlName(min));
        std::fprintf(out, " wrap %s,%s maxlevel %d", GlName(s), GlName(t), maxLevel);
    }
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    std::fprintf(out, " | colour %.3g %.3g %.3g %.3g", double(color[0]), double(color[1]),
                 double(color[2]), double(color[3]));
    std::fprintf(out, " | arrays vertex %d colour %d texcoord %d", on(GL_VERTEX_ARRAY),
                 on(GL_COLOR_ARRAY), on(GL_TEXTURE_COORD_ARRAY));
    if (program != 0) {
        GLint attributes = 0;
        glGetProgramiv(GLuint(program), GL_ACTIVE_ATTRIBUTES, &attributes);
        std::fprintf(out, " attributes %d", attributes);
    }
    // Each matrix comes back as its own string, which lives until the call ends, so three can be
    // passed at once. This print also ends the line.
    std::fprintf(out, " | projection %s modelview %s texture %s\n",
                 MatrixText(GL_PROJECTION_MATRIX).c_str(), MatrixText(GL_MODELVIEW_MATRIX).c_str(),
                 MatrixText(GL_TEXTURE_MATRIX).c_str());
    // insert reports true only for a name not yet in the set, so testing and marking the program
    // are one step.
    if (program != 0 && programsShown.insert(program).second) {
        GLuint shaders[4];
        GLsizei count = 0;
        glGetAttachedShaders(GLuint(program), 4, &count, shaders);
        for (GLsizei i = 0; i < count; ++i) {
            // GL cuts a longer source to 8191 characters and ends it with a null, so the text can
            // be printed as a string. The number printed is the shader's place in the list, not
            // its GL name.
            static char source[8192];
            GLsizei length = 0;
            glGetShaderSource(shaders[i], sizeof source, &length, source);
            std::fprintf(out, "program %d shader %d:\n%s\n", program, i, source);
        }
    }
    // Pushes the text out before the caller goes on to its draw, even when out is a buffered
    // stream.
    std::fflush(out);
}

} // namespace bench
