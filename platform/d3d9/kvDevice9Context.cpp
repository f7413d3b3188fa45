// The device's GL context and framebuffer: creation, destruction, and the batch that
// makes the context current on the drawing thread. Render side.
#include "kvDevice9.h"

#include "kvGlContext.h"
#include "kvResources9.h"

#include "kvGlDialect.h"

#include <cstdlib>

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

} // namespace

bool kvDevice9::Init(IDirect3D9* d3d, HWND focus, DWORD flags, const D3DPRESENT_PARAMETERS& p)
{
    direct3d = d3d;
    direct3d->AddRef();
    params = p;
    behaviour = flags;
    software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    window = p.hDeviceWindow ? p.hDeviceWindow : focus;
    if (!window && !kvOffscreenEnabled())
        return false;
    if (params.Windowed && window && (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)) {
        RECT r;
        kvGetDeviceWindowRect(window, &r);
        params.BackBufferWidth = params.BackBufferWidth ? params.BackBufferWidth : UINT(r.right - r.left);
        params.BackBufferHeight = params.BackBufferHeight ? params.BackBufferHeight : UINT(r.bottom - r.top);
    }
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 || params.BackBufferWidth > 8192 ||
        params.BackBufferHeight > 8192)
        return false;
    if (params.BackBufferFormat == D3DFMT_UNKNOWN)
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (params.BackBufferFormat != D3DFMT_X8R8G8B8 && params.BackBufferFormat != D3DFMT_A8R8G8B8)
        return false;
    if (!params.Windowed)
        kvPlaceFullScreen(window, int(params.BackBufferWidth), int(params.BackBufferHeight));
    context = kvGlCreateContext(window);
    if (!context)
        return false;
    inBatch = true;
    const GLsizei w = GLsizei(params.BackBufferWidth), h = GLsizei(params.BackBufferHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    // X8R8G8B8 has no alpha to blend with: destination alpha reads as 1.
    glRenderbufferStorage(GL_RENDERBUFFER, params.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (params.EnableAutoDepthStencil) {
        const GLenum depth = DepthFormat(params.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depth, w, h);
        hasStencil = depth == GL_DEPTH24_STENCIL8;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        EndBatch();
        return false;
    }
    // KV_D3D9_DECODE_S3TC=1 takes the path of drivers without S3TC: decode on upload.
    hasS3tc = kvGlHasExtension("GL_EXT_texture_compression_s3tc") && !std::getenv("KV_D3D9_DECODE_S3TC");
    glGenVertexArrays(1, &upVao);
    glGenBuffers(1, &upBuffer);
    glGenBuffers(2, paletteBuffers);
    for (int i = 0; i < 2; ++i) {
        glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[i]);
        glBufferData(GL_UNIFORM_BUFFER, kvWorldMatrices * 64, nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, i == 0 ? kvPaletteBinding : kvPaletteNormalBinding, paletteBuffers[i]);
    }
    glFrontFace(GL_CW); // rows run down the framebuffer, so Direct3D's clockwise is GL's counter-clockwise
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SetDefaults();
    backBuffer = new kvSurface9(kvSurface9::Kind::BackBuffer, this, nullptr, 0, params.BackBufferWidth,
                                params.BackBufferHeight, params.BackBufferFormat);
    EndBatch();
    return true;
}

void kvDevice9::DestroyGlObjects()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer)
        glDeleteRenderbuffers(1, &depthBuffer);
    glDeleteVertexArrays(1, &upVao);
    glDeleteBuffers(1, &upBuffer);
    glDeleteBuffers(2, paletteBuffers);
    for (GLsync fence : pacing)
        if (fence)
            glDeleteSync(fence);
}

bool kvDevice9::BeginBatch()
{
    if (inBatch)
        return true;
    if (!context || !kvGlAcquire(context))
        return false;
    inBatch = true;
    FlushDeletes();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

void kvDevice9::EndBatch()
{
    inBatch = false;
    kvGlRelease(context);
}

void kvDevice9::FlushDeletes()
{
    std::lock_guard<std::mutex> hold(deleteLock);
    for (const auto& [kind, name] : deletes) {
        GLuint id = name;
        if (kind == kvGlObject::Buffer)
            glDeleteBuffers(1, &id);
        else if (kind == kvGlObject::VertexArray)
            glDeleteVertexArrays(1, &id);
        else
            glDeleteTextures(1, &id);
        if (id == boundVao)
            boundVao = 0;
    }
    deletes.clear();
}
