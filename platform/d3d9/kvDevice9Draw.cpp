// Drawing and presenting: clears, the draw calls (each brings the program, GL state,
// uniforms and textures up to date first), Present and the readback of the back buffer.
// Everything here runs on the thread that draws, inside a batch (BeginBatch).
#include "kvDevice9.h"

#include "kvD3D9Color.h"
#include "kvFvfLayout.h"
#include "kvGlContext.h"
#include "kvResources9.h"

#include "kvGlDialect.h"
#include "kvPictureFit.h"

#include <algorithm>
#include <cstring>

namespace {

// GL mode and vertex count of count primitives; 0 vertices for an unknown type or more
// primitives than the caps allow (whose vertex count could pass 32 bits).
GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, UINT* vertices)
{
    if (count > kvMaxPrimitives) {
        *vertices = 0;
        return GL_POINTS;
    }
    // Lists multiply, while strips and fans share vertices: 4 triangles take 12 vertices as a list
    // but 6 as a strip or fan.
    switch (type) {
    case D3DPT_POINTLIST: *vertices = count; return GL_POINTS;
    case D3DPT_LINELIST: *vertices = count * 2; return GL_LINES;
    case D3DPT_LINESTRIP: *vertices = count + 1; return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: *vertices = count * 3; return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: *vertices = count + 2; return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: *vertices = count + 2; return GL_TRIANGLE_FAN;
    default: *vertices = 0; return GL_POINTS;
    }
}

} // namespace

bool kvDevice9::PrepareDraw(const kvFvfLayout& layout)
{
    const bool pretransformed = layout.position == kvPositionKind::XyzRhw;
    BindTarget();
    if (keyDirty || !program) {
        const kvFfKey next = kvFfKey::FromState(state, layout);
        const kvFfPackedKey packed = next.Pack();
        if (!program || packed != key) {
            kvFfProgram* found = programs.Find(packed);
            if (!found)
                return false;
            key = packed;
            blended = next.position == kvFfPositionBlended;
            if (found != program) {
                glUseProgram(found->program);
                ++glCalls.sent;
            }
            program = found;
        }
        keyDirty = false;
    }
    if (glStateDirty || !gl.valid || pretransformed != lastPretransformed)
        ApplyGlState(pretransformed);
    SendUniforms(*program, pretransformed);
    if (blended)
        SendPalette();
    if (samplerDirty || (state.texture[0] && state.texture[0]->dirty)) {
        if (state.texture[0])
            state.texture[0]->Use(state.sampler[0]);
        samplerDirty = false;
    }
    kvStats.drawCalls++;
    return true;
}

HRESULT kvDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    kvFvfLayout layout;
    UINT vertices = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &vertices);
    if (!kvDecodeFvf(state.fvf, &layout) || !StreamFits(startVertex, vertices, layout))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    BindStream(layout);
    if (!PrepareDraw(layout))
        return D3DERR_INVALIDCALL;
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
    return D3D_OK;
}

HRESULT kvDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                        UINT primitiveCount)
{
    kvFvfLayout layout;
    UINT count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &count);
    kvIndexBuffer9* ib = state.indices;
    if (!ib || !kvDecodeFvf(state.fvf, &layout) || !state.stream || count == 0)
        return D3DERR_INVALIDCALL;
    const UINT size = ib->format == D3DFMT_INDEX32 ? 4 : 2;
    // The sum is taken in 64 bits, so a huge startIndex cannot wrap. Six 16-bit indices from index
    // 10 need (10 + 6) * 2 = 32 bytes.
    if (uint64_t(startIndex + uint64_t(count)) * size > ib->bytes.size())
        return D3DERR_INVALIDCALL;
    // Indices are checked against the stream: GL would read past the buffer.
    uint32_t lowest = 0, highest = 0;
    ib->IndexRange(startIndex, count, &lowest, &highest);
    const int64_t last = int64_t(highest) + baseVertexIndex;
    // Testing the two ends covers every index between them. With base -3 a lowest index of 2 gives
    // -1 and is refused; with base 100 a highest index of 3 needs vertex 103 inside the buffer.
    if (int64_t(lowest) + baseVertexIndex < 0 || last > int64_t(UINT32_MAX) || !StreamFits(UINT(last), 1, layout))
        return D3DERR_INVALIDCALL;
    // Without base-vertex draws the vertex input itself starts at the base vertex.
    const INT firstVertex = kvGlHasBaseVertex ? 0 : baseVertexIndex;
    if (firstVertex < 0 || !BeginBatch())
        return D3DERR_INVALIDCALL;
    BindStream(layout, UINT(firstVertex));
    // The element binding belongs to the vertex array, which may have held another.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Upload(GL_ELEMENT_ARRAY_BUFFER));
    if (!PrepareDraw(layout))
        return D3DERR_INVALIDCALL;
    // The base is applied once. For base 100, either the input starts at vertex 0 and this call
    // gets 100, or the input starts at vertex 100 and the call gets 0. The start index becomes a
    // byte offset: 10 * 2 = 20 for 16-bit indices.
    kvGlDrawElements(mode, GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, uintptr_t(startIndex) * size,
                     baseVertexIndex - firstVertex);
    return D3D_OK;
}

HRESULT kvDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride)
{
    kvFvfLayout layout;
    UINT vertices = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &vertices);
    if (!data || vertices == 0 || !kvDecodeFvf(state.fvf, &layout) || stride < UINT(layout.size))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    const GLsizeiptr bytes = GLsizeiptr(vertices) * stride;
    glBindBuffer(GL_ARRAY_BUFFER, upBuffer);
    // glBufferData replaces the storage on each call, so earlier draws still pending keep their
    // own data, and the caller's memory is no longer needed on return.
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STREAM_DRAW);
    BindVertexInput(upVao, upBuffer, layout, 0, stride);
    HRESULT result = D3DERR_INVALIDCALL;
    // A failed PrepareDraw does not return at once, because stream 0 must be unset in that case
    // too.
    if (PrepareDraw(layout)) {
        glDrawArrays(mode, 0, GLsizei(vertices));
        result = D3D_OK;
    }
    // Drawing from memory leaves stream 0 unset.
    PutStream(nullptr, 0, 0);
    return result;
}

HRESULT kvDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthBuffer)
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    BindTarget();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        kvUnpackColor(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        kvGlClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clear fills the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& v = state.viewport;
    const LONG vx0 = LONG(v.X), vy0 = LONG(v.Y), vx1 = LONG(v.X + v.Width), vy1 = LONG(v.Y + v.Height);
    glEnable(GL_SCISSOR_TEST);
    auto clearBox = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x0 >= x1 || y0 >= y1)
            return;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
        const int box[4] = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
        std::memcpy(gl.scissorBox, box, sizeof box);
    };
    if (count == 0)
        clearBox(vx0, vy0, vx1, vy1);
    for (DWORD i = 0; i < count; ++i)
        clearBox(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    // The cache learns what the clear changed, so that the next draw sets only that back.
    gl.scissor = true;
    if (flags & D3DCLEAR_TARGET)
        gl.colorMask = 0xF;
    if (flags & D3DCLEAR_ZBUFFER)
        gl.depthMask = true;
    glStateDirty = true;
    return D3D_OK;
}

void kvDevice9::ReadBackBuffer(uint8_t* out, int pitch)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedBackBuffer());
    kvGlReadArgb(GLsizei(params.BackBufferWidth), GLsizei(params.BackBufferHeight), out, pitch);
}

HRESULT kvDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    auto* source = static_cast<kvSurface9*>(renderTarget);
    auto* dest = static_cast<kvSurface9*>(destSurface);
    const bool isTexture = source && source->kind == kvSurface9::Kind::Level &&
                           (source->texture->usage & D3DUSAGE_RENDERTARGET);
    // As in Direct3D, a multisampled back buffer is read through a copy (StretchRect) only.
    if ((source != backBuffer && !isTexture) || (source == backBuffer && samples > 0) || !dest ||
        dest->kind != kvSurface9::Kind::Plain ||
        dest->width != source->width || dest->height != source->height)
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    if (isTexture) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetFramebuffer(source));
        targetDirty = true;
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedBackBuffer());
    }
    StartCopy(dest);
    EndBatch();
    return D3D_OK;
}

void kvDevice9::StartCopy(kvSurface9* dest)
{
    const bool made = dest->packBuffer != 0;
    if (!made)
        glGenBuffers(1, &dest->packBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, dest->packBuffer);
    if (!made)
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(dest->bytes.size()), nullptr, GL_STREAM_READ);
    kvGlPackArgb(GLsizei(dest->width), GLsizei(dest->height));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    dest->inPackBuffer = true;
}

uint8_t* kvDevice9::LockCopy(kvSurface9* dest, bool readOnly)
{
    if (dest->mapped)
        return dest->mapped;
    if (!BeginBatch())
        return nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, dest->packBuffer);
    // A read-only lock may see the mapped buffer itself; any other lock gets the surface's own
    // bytes to write in.
    uint8_t* pixels = readOnly ? const_cast<uint8_t*>(kvGlMapPacked(GLsizeiptr(dest->bytes.size()))) : nullptr;
    dest->mapped = pixels;
    if (!pixels) {
        kvGlFetchPackedArgb(GLsizei(dest->width), GLsizei(dest->height), dest->bytes.data());
        dest->inPackBuffer = false;
        pixels = dest->bytes.data();
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    EndBatch();
    return pixels;
}

void kvDevice9::UnlockCopy(kvSurface9* dest)
{
    if (!BeginBatch())
        return;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, dest->packBuffer);
    kvGlUnmapPacked();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    dest->mapped = nullptr;
    EndBatch();
}

void kvDevice9::PaceOffscreenFrames()
{
    GLsync& slot = pacing[pacedFrames % 2];
    if (slot) {
        glClientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
        glDeleteSync(slot);
    }
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++pacedFrames;
}

HRESULT kvDevice9::Present(const RECT* source, const RECT*, HWND, const RGNDATA*)
{
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    // A lost device shows nothing until it is reset.
    if (lost.load()) {
        EndBatch();
        return D3DERR_DEVICELOST;
    }
    const int w = int(params.BackBufferWidth), h = int(params.BackBufferHeight);
    if (kvGlHasWindow(context)) {
        RECT src = source ? *source : RECT{0, 0, w, h};
        src.left = std::clamp<LONG>(src.left, 0, w);
        src.right = std::clamp<LONG>(src.right, src.left, w);
        src.top = std::clamp<LONG>(src.top, 0, h);
        src.bottom = std::clamp<LONG>(src.bottom, src.top, h);
        int dw = 0, dh = 0;
        kvGlDrawableSize(context, &dw, &dh);
        ResolvedBackBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // A window shows the source stretched over it. Full screen where the display kept
        // its own mode, the screen is larger than the mode: the picture is scaled to fit
        // with its shape kept, black bars around it, as a monitor shows a smaller mode.
        kvPictureFit shown = {0, 0, dw, dh};
        if (!params.Windowed)
            shown = kvFitPicture(int(src.right - src.left), int(src.bottom - src.top), dw, dh);
        if (shown.width != dw || shown.height != dh) {
            glClearColor(0, 0, 0, 1);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // The framebuffer holds rows top first; the window's bottom row comes first. A
        // picture shown at its own size is copied texel for texel.
        const int bottom = dh - shown.y - shown.height;
        const bool scaled = shown.width != src.right - src.left || shown.height != src.bottom - src.top;
        const kvCopyEnd picture = {shownTexture, 0, UINT(w), UINT(h), src};
        const kvCopyEnd window = {0, 0, UINT(dw), UINT(dh), {shown.x, bottom + shown.height, shown.x + shown.width, bottom}};
        DrawScaledCopy(picture, window, scaled);
        kvGlSwap(context, params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    } else if (kvOffscreenHasSink()) {
        frame.resize(size_t(w) * h);
        ReadBackBuffer(reinterpret_cast<uint8_t*>(frame.data()), w * 4);
        kvOffscreenDeliver(frame.data(), w, h, w * 4);
    } else {
        PaceOffscreenFrames();
    }
    kvStats.glCalls += glCalls.sent;
    kvStats.glCallsLeftOut += glCalls.leftOut;
    glCalls = {};
    EndBatch();
    return D3D_OK;
}
