// Render targets and multisampling: the back buffer's framebuffer (multisampled when the
// present parameters ask for it, with a single-sampled copy it is resolved into), the
// framebuffers of render-target textures, SetRenderTarget and StretchRect.
//
// A render-target texture draws without depth unless it has the back buffer's size and
// the back buffer is single-sampled, in which case it shares the device's depth buffer
// (GL and WebGL2 framebuffers take attachments of one size and one sample count only).
#include "kvDevice9.h"

#include "kvGlContext.h"
#include "kvResources9.h"

#include "kvGlDialect.h"

#include <algorithm>

namespace {

GLenum DepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    default: return GL_DEPTH24_STENCIL8;
    }
}

void Storage(int samples, GLenum format, GLsizei width, GLsizei height)
{
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

// A single-level colour texture, bound to unit 0, as a framebuffer's colour attachment:
// the back buffer's pixels stay readable by the copy program.
GLuint ColorTexture(GLenum format, GLsizei width, GLsizei height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format == GL_RGBA8 ? GL_RGBA : GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return texture;
}

// What SetRenderTarget and StretchRect take: the back buffer or a render-target texture's level.
bool IsRenderTarget(const kvSurface9* s)
{
    return s && (s->kind == kvSurface9::Kind::BackBuffer ||
                 (s->kind == kvSurface9::Kind::Level && (s->texture->usage & D3DUSAGE_RENDERTARGET)));
}

bool ValidRect(const RECT& r, UINT width, UINT height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(width) &&
           r.bottom <= LONG(height);
}

} // namespace

DWORD kvMultiSampleQualityLevels(D3DMULTISAMPLE_TYPE type, int maxSamples)
{
    if (type == D3DMULTISAMPLE_NONE)
        return 1;
    if (type == D3DMULTISAMPLE_NONMASKABLE) {
        DWORD levels = 0;
        for (int samples = 2; samples <= maxSamples; samples *= 2)
            ++levels;
        return levels;
    }
    return int(type) >= 2 && int(type) <= 16 && int(type) <= maxSamples ? 1 : 0;
}

int kvMultiSampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality, int maxSamples)
{
    if (quality >= kvMultiSampleQualityLevels(type, maxSamples))
        return -1;
    if (type == D3DMULTISAMPLE_NONE)
        return 0;
    return type == D3DMULTISAMPLE_NONMASKABLE ? 2 << quality : int(type);
}

bool kvDevice9::CreateBackBuffer(int w, int h)
{
    samples = kvMultiSampleCount(params.MultiSampleType, params.MultiSampleQuality, kvGlMaxSamples());
    if (samples < 0)
        return false;
    // X8R8G8B8 has no alpha to blend with: destination alpha reads as 1.
    const GLenum color = params.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    samplerDirty = true;
    if (samples > 0) {
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        Storage(samples, color, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    } else {
        shownTexture = ColorTexture(color, w, h);
    }
    if (params.EnableAutoDepthStencil) {
        const GLenum depth = DepthFormat(params.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        Storage(samples, depth, w, h);
        hasStencil = depth == GL_DEPTH24_STENCIL8;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    if (samples > 0) {
        glGenFramebuffers(1, &resolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
        shownTexture = ColorTexture(color, w, h);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    return true;
}

uint32_t kvDevice9::TargetFramebuffer(kvSurface9* surface)
{
    if (!surface || surface->kind == kvSurface9::Kind::BackBuffer)
        return framebuffer;
    kvTexture9* texture = surface->texture;
    if (texture->framebuffer)
        return texture->framebuffer;
    // Making the storage binds the target to texture unit 0: the next draw binds its own
    // stage-0 texture again.
    texture->CreateTargetStorage();
    samplerDirty = true;
    glGenFramebuffers(1, &texture->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, texture->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName, 0);
    if (depthBuffer && samples == 0 && texture->width == params.BackBufferWidth &&
        texture->height == params.BackBufferHeight) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, 0);
    }
    targetDirty = true;
    return texture->framebuffer;
}

UINT kvDevice9::TargetWidth() const
{
    return target ? target->width : params.BackBufferWidth;
}

UINT kvDevice9::TargetHeight() const
{
    return target ? target->height : params.BackBufferHeight;
}

void kvDevice9::ResetTarget()
{
    if (target)
        target->texture->ReleaseBind();
    target = nullptr;
    targetDirty = true;
}

void kvDevice9::BindTarget()
{
    if (!targetDirty)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, TargetFramebuffer(target));
    targetDirty = false;
}

uint32_t kvDevice9::ResolvedBackBuffer()
{
    if (samples == 0)
        return framebuffer;
    const GLint w = GLint(params.BackBufferWidth), h = GLint(params.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // A blit changes no GL state but the scissor test it needs off.
    gl.scissor = false;
    glStateDirty = true;
    targetDirty = true;
    return resolveFramebuffer;
}

HRESULT kvDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index != 0 || !surface)
        return D3DERR_INVALIDCALL;
    kvSurface9* current = target ? target : backBuffer;
    current->AddRef();
    *surface = current;
    return D3D_OK;
}

HRESULT kvDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    auto* next = static_cast<kvSurface9*>(surface);
    if (index != 0 || !IsRenderTarget(next))
        return D3DERR_INVALIDCALL;
    if (next == backBuffer)
        next = nullptr;
    if (next != target) {
        if (next)
            next->texture->AddBind();
        if (target)
            target->texture->ReleaseBind();
        target = next;
        targetDirty = true;
    }
    // As in Direct3D, the viewport becomes the whole new target.
    PutViewport({0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f});
    ++versions[kvFfScreen];
    return D3D_OK;
}

HRESULT kvDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                               const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    auto* from = static_cast<kvSurface9*>(source);
    auto* to = static_cast<kvSurface9*>(dest);
    if (!IsRenderTarget(from) || !IsRenderTarget(to) || from == to || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const RECT src = sourceRect ? *sourceRect : RECT{0, 0, LONG(from->width), LONG(from->height)};
    const RECT dst = destRect ? *destRect : RECT{0, 0, LONG(to->width), LONG(to->height)};
    if (!ValidRect(src, from->width, from->height) || !ValidRect(dst, to->width, to->height))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    // A multisampled back buffer is read through its resolved copy, which may be scaled.
    const uint32_t read = from->kind == kvSurface9::Kind::BackBuffer ? ResolvedBackBuffer() : TargetFramebuffer(from);
    const uint32_t draw = TargetFramebuffer(to);
    const bool scaled = src.right - src.left != dst.right - dst.left || src.bottom - src.top != dst.bottom - dst.top;
    if (to->kind == kvSurface9::Kind::BackBuffer && samples > 0 && scaled)
        return D3DERR_INVALIDCALL; // GL cannot scale into multisampled pixels
    // A copy to another size is drawn (kvDevice9Copy.cpp); one of the same size stays GL's
    // framebuffer copy, which needs no filtering.
    if (scaled) {
        const bool back = from->kind == kvSurface9::Kind::BackBuffer;
        if (!back)
            from->texture->samplerKey = ~0ull; // the copy sets the texture's filtering and wrapping
        const kvCopyEnd in = {back ? shownTexture : from->texture->glName, 0, from->width, from->height, src};
        const kvCopyEnd out = {0, draw, to->width, to->height, dst};
        return DrawScaledCopy(in, out, filter == D3DTEXF_LINEAR) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, dst.top, dst.right, dst.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    gl.scissor = false;
    glStateDirty = true;
    targetDirty = true;
    return D3D_OK;
}
