// The OpenGL API the layer draws with: desktop OpenGL 3.3 core through libepoxy, or WebGL2
// (OpenGL ES 3.0) in a browser. kvGlDialect.h holds what differs between the two; the rest
// of the layer calls only what both have.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// Desktop values the shared format and state tables name. The web's paths never hand them
// to WebGL (kvGlDialect.h converts instead).
#define GL_BGR 0x80E0
#define GL_BGRA 0x80E1
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#define GL_UNSIGNED_SHORT_1_5_5_5_REV 0x8366
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#define GL_RG16 0x822C
#define GL_DEPTH_COMPONENT32 0x81A7
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
// WebGL2's getBufferSubData, which Emscripten's WebGL2 library offers under the desktop name
// without an ES 3.0 header declaring it.
extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
#else
#include <epoxy/gl.h>
#endif
