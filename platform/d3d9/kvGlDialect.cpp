/*
 * Gives the renderer one set of calls over two GL dialects: the first branch of the #ifdef serves
 * WebGL2, the second desktop GL 3.3. Callers deal in 0xAARRGGBB pixels; the desktop hands that
 * order straight to GL, while the web swaps red and blue in the shader, on upload and after
 * reading back. Texture, framebuffer and pack buffer calls act on whatever the caller has bound. A
 * read started by kvGlPackArgb is collected with kvGlFetchPackedArgb or, on the desktop, through
 * kvGlMapPacked and kvGlUnmapPacked.
 */
#include "kvGlDialect.h"

#include "kvTextureFormats.h"

#include <cstring>
#include <utility>

#ifdef __EMSCRIPTEN__

const char* kvGlslPreamble()
{
    // GLSL wants #version before anything else, so this text has to lead the source. ES fragment
    // shaders have no default float precision and would not compile without one.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

// WebGL takes colour bytes only in their stored order: the shader swaps red and blue.
const char* kvGlslColorInputs()
{
    return "layout(location = 4) in vec4 aDiffuseBgra;\nlayout(location = 5) in vec4 aSpecularBgra;\n"
           "#define aDiffuse aDiffuseBgra.bgra\n#define aSpecular aSpecularBgra.bgra\n";
}

GLint kvGlColorAttributeSize()
{
    return 4;
}

bool kvGlHasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* listed = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        // Whole names are compared, so a name that only begins a longer one does not match.
        if (listed && std::strcmp(listed, name) == 0)
            return true;
    }
    return false;
}

void kvGlClearDepth(float depth)
{
    glClearDepthf(depth);
}

void kvGlDepthRange(float nearZ, float farZ)
{
    glDepthRangef(nearZ, farZ);
}

void kvGlPolygonMode(GLenum)
{
}

bool kvGlUploadsAsStored(const kvFormatInfo&)
{
    // Sends every format that is not uploaded compressed through the decoder and kvGlUploadArgb.
    return false;
}

// 0xAARRGGBB in memory is blue, green, red, alpha; WebGL wants red, green, blue, alpha.
void kvGlUploadArgb(GLint level, GLsizei width, GLsizei height, uint32_t* pixels)
{
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        const uint32_t p = pixels[i];
        // Alpha and green stay, red and blue trade places: 0x80FF4020 becomes 0x802040FF, which
        // lies in little-endian memory as FF 40 20 80, red first.
        pixels[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void kvGlSetMissingComponents(const kvFormatInfo&)
{
}

GLint kvGlWrapMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

void kvGlSetBorderColor(const float*)
{
}

void kvGlDrawElements(GLenum mode, GLsizei count, GLenum type, uintptr_t offset, GLint)
{
    glDrawElements(mode, count, type, reinterpret_cast<const void*>(offset));
}

namespace {

// WebGL reads colour bytes only as red, green, blue, alpha: red and blue are swapped after.
void SwapRedAndBlue(GLsizei width, GLsizei height, uint8_t* pixels, int pitch)
{
    for (GLsizei y = 0; y < height; ++y)
        for (uint8_t* p = pixels + size_t(y) * size_t(pitch), *end = p + size_t(width) * 4; p < end; p += 4)
            std::swap(p[0], p[2]);
}

} // namespace

void kvGlReadArgb(GLsizei width, GLsizei height, uint8_t* out, int pitch)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts the row length in pixels: a pitch of 4096 bytes becomes 1024, so the pitch has to
    // be a multiple of 4.
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Back to tightly packed rows, which kvGlPackArgb relies on without setting them.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    SwapRedAndBlue(width, height, out, pitch);
}

void kvGlPackArgb(GLsizei width, GLsizei height)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the null pointer means byte offset 0. The pixels stay red first in
    // the buffer until kvGlFetchPackedArgb swaps them in memory.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

void kvGlFetchPackedArgb(GLsizei width, GLsizei height, uint8_t* out)
{
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(width) * height * 4, out);
    SwapRedAndBlue(width, height, out, int(width) * 4);
}

const uint8_t* kvGlMapPacked(GLsizeiptr)
{
    return nullptr;
}

void kvGlUnmapPacked()
{
}

#else

const char* kvGlslPreamble()
{
    return "#version 330 core\n";
}

const char* kvGlslColorInputs()
{
    return "layout(location = 4) in vec4 aDiffuse;\nlayout(location = 5) in vec4 aSpecular;\n";
}

GLint kvGlColorAttributeSize()
{
    // GL_BGRA in place of a count makes GL swap red and blue itself; it needs the attribute to be
    // normalised unsigned bytes.
    return GL_BGRA;
}

bool kvGlHasExtension(const char* name)
{
    return epoxy_has_gl_extension(name);
}

void kvGlClearDepth(float depth)
{
    glClearDepth(depth);
}

void kvGlDepthRange(float nearZ, float farZ)
{
    glDepthRange(nearZ, farZ);
}

void kvGlPolygonMode(GLenum mode)
{
    glPolygonMode(GL_FRONT_AND_BACK, mode);
}

bool kvGlUploadsAsStored(const kvFormatInfo& format)
{
    // A glFormat of 0 marks a format that has to be decoded first.
    return format.glFormat != 0;
}

void kvGlUploadArgb(GLint level, GLsizei width, GLsizei height, uint32_t* pixels)
{
    // Read as a 32-bit word with alpha in the top byte, each pixel is already 0xAARRGGBB, so the
    // caller's pixels stay unchanged.
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}

void kvGlSetMissingComponents(const kvFormatInfo& format)
{
    // The swizzle is state of the bound texture, so one call after creating the texture lasts for
    // its life.
    GLint swizzle[4] = {GL_RED, GL_GREEN, format.blueOne ? GL_ONE : GL_BLUE, format.alphaOne ? GL_ONE : GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

GLint kvGlWrapMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
    // GL 3.3 core has no mirror-once mode; mirrored repeat gives the same result for coordinates
    // from -1 to 1.
    case D3DTADDRESS_MIRRORONCE: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

void kvGlSetBorderColor(const float rgba[4])
{
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, rgba);
}

void kvGlDrawElements(GLenum mode, GLsizei count, GLenum type, uintptr_t offset, GLint baseVertex)
{
    glDrawElementsBaseVertex(mode, count, type, reinterpret_cast<const void*>(offset), baseVertex);
}

void kvGlReadArgb(GLsizei width, GLsizei height, uint8_t* out, int pitch)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void kvGlPackArgb(GLsizei width, GLsizei height)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
}

void kvGlFetchPackedArgb(GLsizei width, GLsizei height, uint8_t* out)
{
    glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(width) * height * 4, out);
}

const uint8_t* kvGlMapPacked(GLsizeiptr bytes)
{
    // Also null when the mapping fails. The buffer has to be unmapped before GL can pack another
    // frame into it.
    return static_cast<const uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
}

void kvGlUnmapPacked()
{
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
}

#endif
