// The device's GL context and framebuffer: creation, destruction, and the batch that
// makes the context current on the drawing thread. Render side.
#include "kvDevice9.h"

#include "kvGlContext.h"
#include "kvResources9.h"

#include "kvGlDialect.h"

#include <cstdlib>

// Settles the presentation parameters first and touches GL only once they hold, so a bad size or
// format fails before a context exists. The objects are then built inside a batch that is closed
// on success and when the back buffer fails, leaving the context free for whichever thread draws
// first.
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
    // Only a side given as zero is taken from the window: 0 x 480 over a rectangle 800 wide
    // becomes 800 x 480. Full screen has no such fallback, so a zero side is refused below.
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
    // Set by hand because BeginBatch would also bind a render target, and none exists yet.
    inBatch = true;
    if (!CreateBackBuffer(int(params.BackBufferWidth), int(params.BackBufferHeight))) {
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
        // One 64-byte matrix for each world matrix: 256 * 64 = 16384 bytes, the smallest uniform
        // block limit GL guarantees.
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

// Needs the context current. Names still 0, such as those of a copy program never built, are
// harmless because GL ignores them.
void kvDevice9::DestroyGlObjects()
{
    glDeleteFramebuffers(1, &framebuffer);
    if (colorBuffer)
        glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteTextures(1, &shownTexture);
    if (depthBuffer)
        glDeleteRenderbuffers(1, &depthBuffer);
    if (resolveFramebuffer)
        glDeleteFramebuffers(1, &resolveFramebuffer);
    glDeleteVertexArrays(1, &upVao);
    glDeleteBuffers(1, &upBuffer);
    glDeleteProgram(copyProgram);
    glDeleteVertexArrays(1, &copyVao);
    glDeleteBuffers(1, &copyBuffer);
    glDeleteBuffers(2, paletteBuffers);
    for (GLsync fence : pacing)
        if (fence)
            glDeleteSync(fence);
}

// Does nothing while a batch is open, so each drawing call may start with it. The context is
// acquired before the queued deletes run, as they are GL calls.
bool kvDevice9::BeginBatch()
{
    if (inBatch)
        return true;
    if (!context || !kvGlAcquire(context))
        return false;
    inBatch = true;
    FlushDeletes();
    targetDirty = true;
    BindTarget();
    return true;
}

// Batches do not nest: one call closes the batch however often BeginBatch ran. The flag is cleared
// before the release, after which another thread may take the context and set it.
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
        else if (kind == kvGlObject::Framebuffer)
            glDeleteFramebuffers(1, &id);
        else
            glDeleteTextures(1, &id);
        // GL may hand a deleted name out again, and a new vertex array under it would pass for the
        // one already bound.
        if (id == boundVao)
            boundVao = 0;
    }
    deletes.clear();
}
