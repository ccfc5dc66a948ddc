// The GL 1.1 calls the browser's GL lacks, as a small layer of our own that the
// web build alone links. Emscripten's legacy GL emulation draws immediate mode,
// quads, the matrix stack and the blend modes, but has no display lists, no
// attribute stack and no GLU mipmap builder; the layer supplies them on top of
// whichever GL is underneath (the emulation in the page, Mesa in the test that
// holds the layer to the real calls).
//
// Supports:
//   - display lists: GenLists, NewList (GL_COMPILE, GL_COMPILE_AND_EXECUTE),
//     EndList, DeleteLists, IsList, CallList, CallLists with ListBase (every
//     type of the GL 1.1 definition, GL_2_BYTES to GL_4_BYTES included), up to
//     64 lists deep;
//   - the calls a list records: Begin, End, Vertex2i/2f/3f, TexCoord2f,
//     Color3f/4f, Normal3f, Translatef/d, Rotatef, Scalef, PushMatrix,
//     PopMatrix, BindTexture, Enable, Disable, BlendFunc, CallList(s),
//     ListBase, PushAttrib, PopAttrib (Color4fv is recorded as Color4f).
//     Any other call made while a list is being compiled runs at once and is
//     not recorded;
//   - PushAttrib / PopAttrib of GL_CURRENT_BIT (the current colour, texture
//     coordinates and normal, as set through the layer), 16 deep;
//   - Build2DMipmaps: every level down to 1 x 1, each a 2 x 2 box filter of
//     the one above (a pair where one side is already 1), for unsigned bytes
//     of 1 to 4 components with the current unpack alignment;
//   - GetError: the layer's own error first, then the underlying GL's;
//   - GetFloatv of GL_CURRENT_COLOR, GL_CURRENT_TEXTURE_COORDS and
//     GL_CURRENT_NORMAL from the current state as set through the layer (the
//     browser's GL has no such names); every other name goes to the GL
//     underneath;
//   - batching: consecutive primitives of GL_QUADS, GL_TRIANGLES,
//     GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN (as triangles, a quad split 0 1 2,
//     0 2 3) or GL_POINTS are gathered, each vertex with its position,
//     texture coordinates and colour, and drawn as one glDrawArrays of
//     client-side arrays, in their order. The batch is drawn before anything that
//     would change how it draws: an enable, the blend function or the bound
//     texture changing (a call that changes nothing is left out; the change
//     itself reaches GL only when something is drawn, cleared or read), a
//     texture's contents or parameters, a matrix other than the modelview's
//     translations, a normal, a primitive of another mode, and any read, glFlush
//     and glFinish (which end a frame). The modelview's translations, pushes
//     and pops are held by the layer and added to the vertices, and GL's
//     stack is made the same before any other matrix call or read. Other
//     modes go to GL as they come.
//   - a mask and its image in one pass: a batch blended GL_DST_COLOR,
//     GL_ZERO (the mask multiplied in) followed, with only enables, the
//     blend function or the bound texture set between them, by a batch over
//     the same vertices and texture coordinates blended GL_ONE, GL_ONE (the
//     image added) with the same enables is one draw of a texture the layer
//     makes once for the pair: the image's colour with the mask as alpha,
//     blended GL_ONE, GL_SRC_ALPHA. Only where that gives the two passes'
//     pixels: every vertex white under the texture environment GL_MODULATE
//     (GL's default; the layer follows glTexEnvi/f); lighting, fog and the alpha,
//     depth and stencil tests off; a grey mask (red, green and blue equal in every
//     texel) of the image's size; both textures uploaded through the layer
//     at level 0 as unsigned bytes, nearest filtered, wrapped alike; and a
//     framebuffer without alpha (the page's has none). For this the layer
//     keeps a copy of the level-0 texels of every RGB or RGBA texture of up
//     to 2048 x 2048 uploaded through it, four bytes a texel, and drops it
//     (the pair is two passes again) when the texels change another way
//     (glTexSubImage2D, glCopyTexImage2D, glCopyTexSubImage2D);
// Doesn't support:
//   - the attribute groups other than GL_CURRENT_BIT (they are pushed and
//     popped as empty, and the first push of one says so in one line);
//   - the raster position, edge flag and colour index of GL_CURRENT_BIT;
//   - a normal that changes between the vertices of a batched primitive
//     (the primitive takes the last one given);
//   - mipmaps of a side that is not a power of two (GLU_INVALID_VALUE, as
//     GL 1.1 refuses such a texture; WebGL 1 can't mipmap one either).
//
// The emulation, drawing a primitive of a mode the layer does not batch,
// keeps a colour set between Begin and End with the vertex that follows it,
// and gives the vertices after it none of its own: a primitive that sets a
// colour inside Begin must set one before every vertex. The layer says so in
// one line the first time a primitive gets a colour inside Begin and a vertex
// without one; the game gives a colour with every vertex of a primitive, or
// with none. After such a primitive the layer hands the emulation the last
// colour again, which GL holds as current and the emulation does not. The
// emulation takes texture coordinates and normals only inside Begin, so in
// the browser the layer hands it none outside.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

namespace gll {

GLuint GenLists(GLsizei range);
void NewList(GLuint list, GLenum mode);
void EndList();
void DeleteLists(GLuint list, GLsizei range);
GLboolean IsList(GLuint list);
void CallList(GLuint list);
void CallLists(GLsizei n, GLenum type, const GLvoid* lists);
void ListBase(GLuint base);

void PushAttrib(GLbitfield mask);
void PopAttrib();

GLint Build2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                     GLenum type, const void* data);

GLenum GetError();

void Begin(GLenum mode);
void End();
void Vertex2i(GLint x, GLint y);
void Vertex2f(GLfloat x, GLfloat y);
void Vertex3f(GLfloat x, GLfloat y, GLfloat z);
void TexCoord2f(GLfloat s, GLfloat t);
void Color3f(GLfloat r, GLfloat g, GLfloat b);
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void Color4fv(const GLfloat* v);
void GetFloatv(GLenum name, GLfloat* values);
void Normal3f(GLfloat x, GLfloat y, GLfloat z);
void Translatef(GLfloat x, GLfloat y, GLfloat z);
void Translated(GLdouble x, GLdouble y, GLdouble z);
void Rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void Scalef(GLfloat x, GLfloat y, GLfloat z);
void PushMatrix();
void PopMatrix();
void BindTexture(GLenum target, GLuint texture);
void Enable(GLenum cap);
void Disable(GLenum cap);
void BlendFunc(GLenum source, GLenum destination);

// Calls that draw the batch first (see above), then go to GL as they are.
void MatrixMode(GLenum mode);
void LoadIdentity();
void Ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
           GLdouble zFar);
void Perspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void Clear(GLbitfield mask);
void PointSize(GLfloat size);
void TexParameteri(GLenum target, GLenum name, GLint value);
void TexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                GLint border, GLenum format, GLenum type, const void* data);
void TexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                   GLenum format, GLenum type, const void* data);
void CopyTexImage2D(GLenum target, GLint level, GLenum internal, GLint x, GLint y, GLsizei width,
                    GLsizei height, GLint border);
void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                       GLsizei width, GLsizei height);
void TexEnvi(GLenum target, GLenum name, GLint value);
void TexEnvf(GLenum target, GLenum name, GLfloat value);
void DeleteTextures(GLsizei n, const GLuint* textures);
void GetIntegerv(GLenum name, GLint* values);
void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                void* pixels);
void Flush();
void Finish();

// The draws the layer has handed GL for its batches so far.
int Draws();

// Primitives so far that were given a colour inside Begin and a vertex
// without one since the vertex before it (for the check that the game
// gives a colour with every vertex or with none).
int PartlyColoredPrimitives();
// Mask and image pairs drawn as one pass so far (see above).
int JoinedPairs();
// Forgets every list, the attribute stack and the tracked current state (a
// new context).
void Reset();

} // namespace gll
