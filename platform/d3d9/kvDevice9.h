// The Direct3D 9 device of the layer.
//
// Threads: every call changes CPU-side state or shadow copies only, except the drawing
// calls (Clear, Draw*, Present, GetRenderTargetData, and the lock of a plain surface that a
// copy is still going to), which make the GL context current on the calling thread if it
// is not, upload what changed and draw. Present, GetRenderTargetData and that lock end a
// batch and leave the context free, so the next batch may run on another thread. Resource creation, locking and state recording on one thread and
// drawing on another must never overlap: the caller's hand-over orders them.
#pragma once

#include "kvD3D9Types.h"
#include "kvD3D9Platform.h"
#include "kvFixedFunction.h"
#include "kvStateBlock9.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct kvGlContext;
class kvVertexBuffer9;
class kvIndexBuffer9;
class kvTexture9;
class kvSurface9;

constexpr int kvRenderStates = 256;
constexpr int kvSamplers = 8;
constexpr int kvSamplerStates = 14;
constexpr int kvStages = 8;
constexpr int kvStageStates = 33;
constexpr int kvLights = 8;
constexpr int kvWorldMatrices = 256;
constexpr uint32_t kvMaxPrimitives = 0xFFFFFF; // in one draw call, as the caps say

// Everything a state block can hold: the device's current settings.
struct kvD3D9State {
    DWORD render[kvRenderStates];
    DWORD sampler[kvSamplers][kvSamplerStates];
    DWORD stage[kvStages][kvStageStates];
    D3DMATERIAL9 material;
    D3DLIGHT9 light[kvLights];
    BOOL lightOn[kvLights];
    D3DMATRIX view, projection;
    D3DMATRIX world[kvWorldMatrices];
    D3DVIEWPORT9 viewport;
    DWORD fvf;
    kvVertexBuffer9* stream; // bound (see kvResourceCount)
    UINT streamOffset, streamStride;
    kvIndexBuffer9* indices;  // bound
    kvTexture9* texture[kvSamplers]; // bound
};

enum class kvGlObject { Buffer, VertexArray, Texture, Framebuffer };

// Multisampling as Direct3D 9 names it: a type of 2 to 16 samples has one quality level;
// the non-maskable type has one level per sample count the GL offers (level q draws with
// 2 << q samples). Plain values: any thread.
DWORD kvMultiSampleQualityLevels(D3DMULTISAMPLE_TYPE type, int maxSamples);
// Samples per pixel of a type and quality, 0 for none, -1 when the GL cannot give them.
int kvMultiSampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality, int maxSamples);

// The counters behind kvGetD3D9Stats, shared by every device.
struct kvStatCounters {
    std::atomic<uint32_t> programsBuilt{0}, drawCalls{0}, textureUploads{0}, bufferUploads{0};
    std::atomic<uint32_t> glCalls{0}, glCallsLeftOut{0};
};

// GL state and uniform calls a device sent, and those it left out because GL (or the
// program) already held the value. Render side; added to kvStats at each Present.
struct kvGlCallCounts {
    uint32_t sent, leftOut;
};
extern kvStatCounters kvStats;

class kvDevice9 final : public IDirect3DDevice9 {
public:
    // A device drawing into an offscreen framebuffer of the back-buffer size, shown in
    // window (or handed to the frame sink offscreen). Null on failure.
    static kvDevice9* Create(IDirect3D9* direct3d, HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& params);

    ULONG AddRef() override;
    ULONG Release() override;
    // Lost (kvD3D9LoseDevice, or a full-screen window minimised): D3DERR_DEVICELOST while
    // the cause lasts, then D3DERR_DEVICENOTRESET until Reset. Main thread.
    HRESULT TestCooperativeLevel() override;
    // Back to the default states, unbound, with the same back buffer; refused
    // (D3DERR_INVALIDCALL) while a default-pool object the caller made is still alive.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride, const RGNDATA* dirty) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** block) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetSoftwareVertexProcessing(BOOL software) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;

    // The setters proper: they change the current state (never a recording) and mark what
    // the next draw must send to GL. State blocks apply through these.
    void PutDword(kvSbKind kind, DWORD unit, DWORD type, DWORD value); // render, sampler or stage state
    void PutRenderState(DWORD state, DWORD value);
    void PutSamplerState(DWORD sampler, DWORD type, DWORD value);
    void PutStageState(DWORD stage, DWORD type, DWORD value);
    void PutMaterial(const D3DMATERIAL9& material);
    void PutLight(DWORD index, const D3DLIGHT9& light);
    void PutLightEnable(DWORD index, BOOL enable);
    void PutTransform(DWORD state, const D3DMATRIX& matrix);
    void PutViewport(const D3DVIEWPORT9& viewport);
    void PutFvf(DWORD fvf);
    void PutStream(kvVertexBuffer9* buffer, UINT offset, UINT stride);
    void PutIndices(kvIndexBuffer9* buffer);
    void PutTexture(DWORD stage, kvTexture9* texture);

    // The lock of a plain surface whose pixels are still in its pack buffer: waits for the
    // copy GetRenderTargetData started, then maps the buffer (read-only, where GL maps) or
    // fetches the pixels into the surface's bytes. Null on failure. Unlock unmaps.
    uint8_t* LockCopy(kvSurface9* dest, bool readOnly);
    void UnlockCopy(kvSurface9* dest);
    // Deletes a GL object on the next drawing call (any thread; objects die on either side).
    void QueueGlDelete(kvGlObject kind, uint32_t name);

    // What the back buffer's description reports.
    D3DMULTISAMPLE_TYPE BackBufferMultiSample() const { return samples > 0 ? D3DMULTISAMPLE_TYPE(samples) : D3DMULTISAMPLE_NONE; }

    kvD3D9State state;
    bool hasS3tc = false;
    // Default-pool textures and buffers whose caller still holds them (Reset needs none).
    std::atomic<int32_t> defaultPoolObjects{0};
    // Lost until Reset; lostChecks more TestCooperativeLevel calls report the loss itself.
    std::atomic<bool> lost{false};
    std::atomic<int32_t> lostChecks{0};

private:
    kvDevice9() = default;
    ~kvDevice9();
    bool Init(IDirect3D9* direct3d, HWND window, DWORD behaviour, const D3DPRESENT_PARAMETERS& params);
    void SetDefaults();
    // Set and Get of render, sampler and stage states: check the unit and state, then record
    // (while a state block records) or put.
    HRESULT SetDword(kvSbKind kind, DWORD unit, DWORD type, DWORD value);
    HRESULT GetDword(kvSbKind kind, DWORD unit, DWORD type, DWORD* value);

    // Drawing side (render thread), one file each: the context and framebuffer
    // (kvDevice9Context.cpp), the GL state cache (kvDevice9GlState.cpp), uniforms
    // (kvDevice9Uniforms.cpp), vertex input (kvDevice9Vertex.cpp), draws and Present
    // (kvDevice9Draw.cpp). The program key is kvFfKey.
    bool BeginBatch();
    void EndBatch();
    void FlushDeletes();
    void DestroyGlObjects();
    void ApplyGlState(bool pretransformed);
    void SendUniforms(kvFfProgram& program, bool pretransformed);
    void SendPalette();
    // True when count vertices from first lie inside the stream-0 buffer (GL would read past it).
    bool StreamFits(UINT first, UINT count, const struct kvFvfLayout& layout) const;
    void BindStream(const struct kvFvfLayout& layout, UINT firstVertex = 0);
    void BindVertexInput(uint32_t vao, uint32_t buffer, const struct kvFvfLayout& layout, UINT offset, UINT stride);
    bool PrepareDraw(const struct kvFvfLayout& layout);
    void ReadBackBuffer(uint8_t* out, int pitch);
    // Starts the copy of the bound read framebuffer into a plain surface's pack buffer.
    void StartCopy(kvSurface9* dest);
    // Offscreen with no frame reader nothing else throttles the driver: each Present waits
    // for the frame two back, so that frames do not queue (and shutting down does not wait
    // for a long queue).
    void PaceOffscreenFrames();

    // Render targets and multisampling (kvDevice9Targets.cpp), render side: the framebuffer
    // that draws go to is bound lazily after a target change or a blit; a render-target
    // texture gets its framebuffer on first use; a multisampled back buffer is resolved into
    // a single-sampled one before it is shown, read or copied.
    bool CreateBackBuffer(int width, int height);
    // Makes the back buffer the target again (a reset).
    void ResetTarget();
    void BindTarget();
    uint32_t TargetFramebuffer(kvSurface9* surface);
    uint32_t ResolvedBackBuffer();

    // Copies (kvDevice9Copy.cpp), render side: a rectangle of a texture drawn over a
    // rectangle of a framebuffer by the layer's copy program, built on first use, filtered
    // linearly or point sampled. A destination rectangle upside down turns the picture over.
    struct kvCopyEnd {
        uint32_t texture, framebuffer; // the source's texture, the destination's framebuffer
        UINT width, height;            // of the whole surface
        RECT rect;
    };
    bool BuildCopyProgram();
    bool DrawScaledCopy(const kvCopyEnd& from, const kvCopyEnd& to, bool linear);

    std::atomic<ULONG> refs{1};
    IDirect3D9* direct3d = nullptr; // counted
    HWND window = nullptr;          // plain back-pointer: the caller owns the window
    D3DPRESENT_PARAMETERS params = {};
    DWORD behaviour = 0;
    BOOL software = FALSE;
    kvGlContext* context = nullptr;
    kvSurface9* backBuffer = nullptr; // owned, counted through the device
    kvStateBlock9* recording = nullptr;

    // GL objects (render side).
    uint32_t framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
    bool hasStencil = false;
    int samples = 0; // of the back buffer, 0 when it is single-sampled
    uint32_t resolveFramebuffer = 0; // the resolved back buffer (multisampled only)
    // The back buffer's single-sampled pixels as a texture: its colour attachment, or the
    // resolved copy's when it is multisampled (colorBuffer is then its renderbuffer).
    uint32_t shownTexture = 0;
    kvSurface9* target = nullptr; // the current render target: the back buffer or a target texture's level (bound)
    // The current target's size, which viewports and screen-space vertices are measured in.
    UINT TargetWidth() const;
    UINT TargetHeight() const;
    bool targetDirty = true; // the bound GL framebuffer may not be the target's
    uint32_t upVao = 0, upBuffer = 0, upBufferSize = 0;
    uint32_t paletteBuffers[2] = {0, 0};
    uint32_t copyProgram = 0, copyVao = 0, copyBuffer = 0;
    kvFfCache programs;
    kvFfProgram* program = nullptr;
    uint32_t boundVao = 0, boundIndices = 0;
    std::vector<uint32_t> frame; // offscreen Present readback
    struct __GLsync* pacing[2] = {nullptr, nullptr}; // GLsync fences of the last two offscreen frames
    uint32_t pacedFrames = 0;

    // What changed since the last draw.
    bool keyDirty = true, glStateDirty = true, samplerDirty = true;
    uint64_t versions[kvFfGroupCount] = {1, 1, 1, 1, 1};
    uint32_t paletteDirtyLo = 0, paletteDirtyHi = kvWorldMatrices;
    kvFfPackedKey key = {};     // of the program in use
    bool blended = false;       // the program in use reads the blending palette
    bool lastPretransformed = false;

    // The GL state last set, so that a draw changes only what differs.
    struct GlCache {
        bool valid;
        int viewport[4];
        float depthRange[2];
        bool scissor;
        int scissorBox[4];
        bool depthTest, depthMask, blend, cull;
        uint32_t depthFunc, blendSrc, blendDst, blendOp, cullFace, colorMask, fill;
    } gl = {};
    bool inBatch = false;
    kvGlCallCounts glCalls = {};

    std::mutex deleteLock;
    std::vector<std::pair<kvGlObject, uint32_t>> deletes;
};
