// Read before every game source of a build that links the GL layer (the web
// build, and the native check that plays the game through it): the GL names
// the layer answers for become its calls. The GL headers come first, so their
// own declarations keep the real names.
#pragma once

#include "platform/web/gl_layer.h"

#define glGenLists gll::GenLists
#define glNewList gll::NewList
#define glEndList gll::EndList
#define glDeleteLists gll::DeleteLists
#define glIsList gll::IsList
#define glCallList gll::CallList
#define glCallLists gll::CallLists
#define glListBase gll::ListBase
#define glPushAttrib gll::PushAttrib
#define glPopAttrib gll::PopAttrib
#define gluBuild2DMipmaps gll::Build2DMipmaps
#define glGetError gll::GetError
#define glBegin gll::Begin
#define glEnd gll::End
#define glVertex2i gll::Vertex2i
#define glVertex2f gll::Vertex2f
#define glVertex3f gll::Vertex3f
#define glTexCoord2f gll::TexCoord2f
#define glColor3f gll::Color3f
#define glColor4f gll::Color4f
#define glColor4fv gll::Color4fv
#define glGetFloatv gll::GetFloatv
#define glNormal3f gll::Normal3f
#define glTranslatef gll::Translatef
#define glTranslated gll::Translated
#define glRotatef gll::Rotatef
#define glScalef gll::Scalef
#define glPushMatrix gll::PushMatrix
#define glPopMatrix gll::PopMatrix
#define glBindTexture gll::BindTexture
#define glEnable gll::Enable
#define glDisable gll::Disable
#define glBlendFunc gll::BlendFunc
#define glMatrixMode gll::MatrixMode
#define glLoadIdentity gll::LoadIdentity
#define glOrtho gll::Ortho
#define gluPerspective gll::Perspective
#define glViewport gll::Viewport
#define glClear gll::Clear
#define glPointSize gll::PointSize
#define glTexParameteri gll::TexParameteri
#define glTexImage2D gll::TexImage2D
#define glTexSubImage2D gll::TexSubImage2D
#define glCopyTexImage2D gll::CopyTexImage2D
#define glCopyTexSubImage2D gll::CopyTexSubImage2D
#define glTexEnvi gll::TexEnvi
#define glTexEnvf gll::TexEnvf
#define glDeleteTextures gll::DeleteTextures
#define glGetIntegerv gll::GetIntegerv
#define glReadPixels gll::ReadPixels
#define glFlush gll::Flush
#define glFinish gll::Finish
