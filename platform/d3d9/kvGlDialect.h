// Where desktop OpenGL 3.3 core and WebGL2 differ, and how the layer meets Direct3D 9 on
// each. WebGL2 has no BGRA uploads or vertex colours, no texture swizzles, no border clamp,
// no base-vertex draws, no polygon modes and only the float forms of the depth calls, so
// on the web the layer converts texels to RGBA on upload, swaps vertex colours in the
// shader, samples border addressing in the shader and offsets the vertex input for a base
// vertex. Render side: call inside a batch.
#pragma once

#include "kvD3D9Types.h"
#include "kvGl.h"

#include <cstdint>

struct kvFormatInfo;

#ifdef __EMSCRIPTEN__
constexpr bool kvGlIsWeb = true;
#else
constexpr bool kvGlIsWeb = false;
#endif

// The first lines of every generated shader: the language version, and on the web the
// precision ES requires.
const char* kvGlslPreamble();
// The vertex shader's declarations of the two colour inputs (locations 4 and 5), which the
// code reads as aDiffuse and aSpecular in Direct3D's component order.
const char* kvGlslColorInputs();
// The size argument of glVertexAttribPointer for a D3DCOLOR (bytes blue, green, red, alpha).
GLint kvGlColorAttributeSize();

// True when the context offers the extension (a name with its GL_ prefix).
bool kvGlHasExtension(const char* name);

void kvGlClearDepth(float depth);
void kvGlDepthRange(float nearZ, float farZ);
// GL_POINT, GL_LINE or GL_FILL; the web draws every polygon filled.
void kvGlPolygonMode(GLenum mode);

// True when levels of this format go to GL as they are stored; otherwise they are decoded
// to 0xAARRGGBB (kvDecodeLevel) and uploaded with kvGlUploadArgb.
bool kvGlUploadsAsStored(const kvFormatInfo& format);
// Uploads a decoded level of the bound 2D texture. The web reorders the pixels in place.
void kvGlUploadArgb(GLint level, GLsizei width, GLsizei height, uint32_t* pixels);
// The components a format lacks read as 1: the bound texture's swizzle on the desktop,
// the decode on the web.
void kvGlSetMissingComponents(const kvFormatInfo& format);

// GL wrap mode for a D3DTEXTUREADDRESS. Border addressing clamps to the edge on the web,
// where the fragment shader puts the border colour outside the texture (the program key's
// border field).
GLint kvGlWrapMode(DWORD address);
// The border colour of the bound texture (desktop; the web's shader takes a uniform).
void kvGlSetBorderColor(const float rgba[4]);

// True when indexed draws can add a base vertex to each index themselves; without, the
// caller starts the vertex input at the base vertex and draws with a base of 0.
constexpr bool kvGlHasBaseVertex = !kvGlIsWeb;
// Draws count indices from byte `offset` of the element buffer, each plus baseVertex.
void kvGlDrawElements(GLenum mode, GLsizei count, GLenum type, uintptr_t offset, GLint baseVertex);

// Reads the bound read framebuffer's width x height pixels as 0xAARRGGBB, rows bottom
// first, `pitch` bytes apart.
void kvGlReadArgb(GLsizei width, GLsizei height, uint8_t* out, int pitch);
// Starts reading the bound read framebuffer's width x height pixels into the bound pixel
// pack buffer, tightly packed from its start, as 0xAARRGGBB where the dialect reads them so.
// The driver may go on drawing while it copies; mapping the buffer or kvGlFetchPackedArgb
// waits for the copy. The fetch gives the pixels as 0xAARRGGBB on every dialect.
void kvGlPackArgb(GLsizei width, GLsizei height);
void kvGlFetchPackedArgb(GLsizei width, GLsizei height, uint8_t* out);
// Maps the bound pixel pack buffer's first bytes for reading; null where the dialect cannot
// map a buffer into memory (WebGL2), which fetches instead. kvGlUnmapPacked ends the map.
const uint8_t* kvGlMapPacked(GLsizeiptr bytes);
void kvGlUnmapPacked();
