// The device's CPU side: creation, the settings and their recording, resource creation.
// Nothing here touches OpenGL except destruction (the drawing side is kvDevice9Context,
// GlState, Uniforms, Vertex and Draw).
#include "kvDevice9.h"

#include "kvFvfLayout.h"
#include "kvGlDialect.h"
#include "kvGlContext.h"
#include "kvMipChain.h"
#include "kvResources9.h"
#include "kvStateBlock9.h"

#include <algorithm>
#include <cstring>
#include <new>

// Keeps the fixed-function state of a Direct3D 9 device and notes which parts of the drawing each
// change makes stale. A setting enters through a public setter, which checks it and then hands it
// either to the state block being recorded or to a Put method that writes the current state. On a
// real change the Put methods raise a dirty flag, bump a version counter or widen the range of
// stale palette matrices, while the getters read the current state directly. Bound buffers and
// textures are held by bind counts, which Reset and the destructor give back by putting null in
// each slot. GL names to delete are queued under a lock and flushed once a context is current.
kvStatCounters kvStats;

// Each counter is loaded on its own, so while another thread is counting the six numbers need not
// belong to the same moment. The pointer is written without a check and must not be null.
void kvGetD3D9Stats(kvD3D9Stats* out)
{
    *out = {kvStats.programsBuilt.load(), kvStats.drawCalls.load(), kvStats.textureUploads.load(),
            kvStats.bufferUploads.load(), kvStats.glCalls.load(), kvStats.glCallsLeftOut.load()};
}

// What a render state changes in the drawing: the program, the GL state or a uniform group.
enum : uint8_t { kvAffectsNothing, kvAffectsKey, kvAffectsGl, kvAffectsPixel, kvAffectsLights };

// PutRenderState asks this after storing a changed value. A state that falls to the default is
// still stored and returned by the getter but marks nothing stale, so a state that starts to
// matter for drawing must be added here too.
static uint8_t kvRenderStateEffect(DWORD state)
{
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_VERTEXBLEND:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC: return kvAffectsKey;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_CULLMODE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_FILLMODE: return kvAffectsGl;
    // These two are plain numbers to the shader, so a change bumps a uniform version and keeps the
    // program. The alpha test's switch and compare function, by contrast, are part of the program
    // key above.
    case D3DRS_ALPHAREF:
    case D3DRS_TEXTUREFACTOR: return kvAffectsPixel;
    case D3DRS_AMBIENT: return kvAffectsLights;
    default: return kvAffectsNothing;
    }
}

static D3DMATRIX kvIdentity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

kvDevice9* kvDevice9::Create(IDirect3D9* d3d, HWND focus, DWORD flags, const D3DPRESENT_PARAMETERS& p)
{
    auto* device = new (std::nothrow) kvDevice9();
    if (!device)
        return nullptr;
    // A device whose Init failed is still given up through Release, so the destructor must cope
    // with one that is only partly set up; that is why it tests its members before using them.
    if (!device->Init(d3d, focus, flags, p)) {
        device->Release();
        return nullptr;
    }
    return device;
}

// Reads params for the depth default and the viewport, so they must be filled in beforehand. The
// values are written straight into the state, past the Put methods, so nothing is marked stale
// here and a caller with a live device has to do that itself.
void kvDevice9::SetDefaults()
{
    // Everything not named below starts at 0, including the light switches, the mip filter (0 is
    // D3DTEXF_NONE) and the texture, stream and index pointers. Those pointers are overwritten
    // without giving back their binds.
    std::memset(&state, 0, sizeof state);
    DWORD* rs = state.render;
    // Depth testing starts on only when the device was asked to make its own depth buffer.
    rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (auto& sampler : state.sampler) {
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Stage 0 multiplies the texture colour by the current colour, which at the first stage is the
    // diffuse one, and takes alpha from the texture alone. Later stages start disabled, and stage
    // i reads texture coordinate set i.
    for (DWORD i = 0; i < kvStages; ++i) {
        DWORD* st = state.stage[i];
        st[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_COLORARG0] = st[D3DTSS_ALPHAARG0] = st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        st[D3DTSS_TEXCOORDINDEX] = i;
    }
    // A zeroed Type is not a valid light type, so each slot gets a white directional light shining
    // along +z. None of them is on, since lightOn was zeroed above.
    for (D3DLIGHT9& light : state.light) {
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 0};
        light.Direction = {0, 0, 1};
    }
    state.view = state.projection = kvIdentity();
    for (D3DMATRIX& m : state.world)
        m = kvIdentity();
    // The viewport covers the whole back buffer at full depth range: an 800 by 600 device starts
    // with {0, 0, 800, 600, 0, 1}.
    state.viewport = {0, 0, params.BackBufferWidth, params.BackBufferHeight, 0.0f, 1.0f};
}

kvDevice9::~kvDevice9()
{
    // A recording begun but never ended still belongs to the device, as EndStateBlock is what
    // hands it to a caller.
    if (recording)
        recording->Release();
    // The bindings go before the GL cleanup below, so that a GL name queued while they are
    // released is still in the list when FlushDeletes runs.
    PutStream(nullptr, 0, 0);
    PutIndices(nullptr);
    for (DWORD i = 0; i < kvSamplers; ++i)
        PutTexture(i, nullptr);
    if (target)
        target->texture->ReleaseBind();
    delete backBuffer;
    // GL objects can only be deleted with their context current. When there is no context, or it
    // cannot be acquired, this step is left out and the context is still passed on for
    // destruction.
    if (context && kvGlAcquire(context)) {
        FlushDeletes();
        programs.Clear();
        DestroyGlObjects();
    }
    kvGlDestroyContext(context);
    if (direct3d)
        direct3d->Release();
}

ULONG kvDevice9::AddRef()
{
    return ++refs;
}

ULONG kvDevice9::Release()
{
    // The count is copied first because refs is gone once the object has deleted itself; nothing
    // after the delete may touch a member.
    ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT kvDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    return direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

HRESULT kvDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface)
{
    // There is one swap chain with one back buffer, so any index other than 0 is refused.
    if (swapChain != 0 || index != 0)
        return D3DERR_INVALIDCALL;
    return GetRenderTarget(0, surface);
}

// Losing the device is sticky: once set, lost stays until Reset succeeds, even if the window is
// restored before that. After kvD3D9LoseDevice(device, 2), two calls return D3DERR_DEVICELOST
// while lostChecks goes from 2 to 0, and the following ones return D3DERR_DEVICENOTRESET.
HRESULT kvDevice9::TestCooperativeLevel()
{
    const bool minimised = !params.Windowed && kvDeviceWindowMinimised(window);
    // Only a full-screen device is lost by minimising; a windowed one carries on.
    if (minimised)
        lost.store(true);
    if (!lost.load())
        return D3D_OK;
    if (minimised)
        return D3DERR_DEVICELOST;
    if (lostChecks.load() > 0) {
        --lostChecks;
        return D3DERR_DEVICELOST;
    }
    return D3DERR_DEVICENOTRESET;
}

// All the checks come before the first change, so a refused Reset leaves the bindings, the
// settings and the lost flag as they were. Besides a different back buffer size, live default-pool
// objects and an unfinished state block recording are refused.
HRESULT kvDevice9::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    // The back buffer stays as it was made: the show resets with its own parameters.
    if (!parameters || parameters->BackBufferWidth != params.BackBufferWidth ||
        parameters->BackBufferHeight != params.BackBufferHeight || defaultPoolObjects.load() != 0 || recording)
        return D3DERR_INVALIDCALL;
    if (!params.Windowed && kvDeviceWindowMinimised(window))
        return D3DERR_DEVICELOST;
    // Unbinding has to come before SetDefaults, which clears the state as raw memory: a pointer
    // still in it would vanish with its bind count never given back.
    PutStream(nullptr, 0, 0);
    PutIndices(nullptr);
    for (DWORD i = 0; i < kvSamplers; ++i)
        PutTexture(i, nullptr);
    ResetTarget();
    SetDefaults();
    // SetDefaults bypasses the Put methods, so everything derived from the state is marked stale
    // by hand: the program key, the GL state, the samplers, each uniform group and the whole
    // palette.
    keyDirty = glStateDirty = samplerDirty = true;
    for (uint64_t& version : versions)
        ++version;
    paletteDirtyLo = 0;
    paletteDirtyHi = kvWorldMatrices;
    lost.store(false);
    return D3D_OK;
}

bool kvD3D9LoseDevice(IDirect3DDevice9* device, int lostChecks)
{
    auto* layer = static_cast<kvDevice9*>(device);
    if (!layer)
        return false;
    // The count is stored before the flag, so a thread that sees the device as lost also sees how
    // many checks are to report it so.
    layer->lostChecks.store(lostChecks);
    layer->lost.store(true);
    return true;
}

// Gives a resource just made (null when memory ran out) to the caller, counted among the
// device's default-pool objects when it is one.
template <typename Made, typename Interface>
static HRESULT kvHandOut(Made* made, D3DPOOL pool, Interface** out)
{
    // The pool count is what makes Reset refuse while such objects live. When the allocation
    // failed nothing is counted, and the caller's pointer is set to null along with the error.
    if (made)
        made->CountInPool(pool);
    *out = made;
    return made ? D3D_OK : E_OUTOFMEMORY;
}

// A levels value of 0 passes the checks and goes on to the texture unchanged. With automatic
// mipmaps the caller may ask for 0 or 1 level. A render target must be in the default pool, have
// at most one level and use a format of 4 bytes per pixel without blockBytes.
HRESULT kvDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture9** texture, HANDLE*)
{
    const kvFormatInfo* info = kvFindTextureFormat(format);
    if (!texture || !info || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        levels > kvFullChainLevels(width, height) || ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) ||
        ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || levels > 1 || info->bytesPerPixel != 4 ||
                                              info->blockBytes)))
        return D3DERR_INVALIDCALL;
    return kvHandOut(new (std::nothrow) kvTexture9(this, width, height, levels, usage, info, pool), pool, texture);
}

HRESULT kvDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    // The decoded layout is thrown away; decoding serves only to refuse a vertex format the layer
    // cannot handle. A format of 0 means none was given and skips the test. The length limit of
    // 256u << 20 is 268435456 bytes.
    kvFvfLayout layout;
    if (!buffer || length == 0 || length > (256u << 20) || (fvf && !kvDecodeFvf(fvf, &layout)))
        return D3DERR_INVALIDCALL;
    return kvHandOut(new (std::nothrow) kvVertexBuffer9(this, length, usage, fvf), pool, buffer);
}

HRESULT kvDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    if (!buffer || length == 0 || length > (256u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return kvHandOut(new (std::nothrow) kvIndexBuffer9(this, length, usage, format), pool, buffer);
}

HRESULT kvDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DSurface9** surface, HANDLE*)
{
    // Direct3D 9 does not allow plain surfaces in the managed pool, so that pool is refused along
    // with formats other than the two 32-bit ones.
    if (!surface || width == 0 || height == 0 || width > 8192 || height > 8192 ||
        (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *surface = new (std::nothrow) kvSurface9(kvSurface9::Kind::Plain, this, nullptr, 0, width, height, format);
    return *surface ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT kvDevice9::BeginScene()
{
    // Scenes are not tracked: BeginScene and EndScene succeed in any order or number.
    return D3D_OK;
}

HRESULT kvDevice9::EndScene()
{
    return D3D_OK;
}

// ---- Settings: recorded while a state block records, else put into the current state.

// Render states, and the states of each sampler and texture stage: set, got and recorded
// alike. The slot of a setting, or null when the unit or the state is out of range.
static DWORD* kvDwordSlot(kvD3D9State& s, kvSbKind kind, DWORD unit, DWORD type)
{
    // The one place that knows the bounds of the three tables. Render states have no unit, so
    // theirs must be 0; a kind that is not a table of DWORDs gives null.
    switch (kind) {
    case kvSbKind::Render: return unit == 0 && type < kvRenderStates ? &s.render[type] : nullptr;
    case kvSbKind::Sampler: return unit < kvSamplers && type < kvSamplerStates ? &s.sampler[unit][type] : nullptr;
    case kvSbKind::Stage: return unit < kvStages && type < kvStageStates ? &s.stage[unit][type] : nullptr;
    default: return nullptr;
    }
}

HRESULT kvDevice9::SetDword(kvSbKind kind, DWORD unit, DWORD type, DWORD value)
{
    // The slot is looked up for its range check alone, also while recording, so that a bad setting
    // fails at the call rather than when the block is applied. PutDword finds the place again
    // itself.
    if (!kvDwordSlot(state, kind, unit, type))
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kind, unit, type, value);
    else
        PutDword(kind, unit, type, value);
    return D3D_OK;
}

HRESULT kvDevice9::GetDword(kvSbKind kind, DWORD unit, DWORD type, DWORD* value)
{
    // Reads the current state even while a block records, so a value set since BeginStateBlock
    // does not show up here.
    const DWORD* slot = kvDwordSlot(state, kind, unit, type);
    if (!slot || !value)
        return D3DERR_INVALIDCALL;
    *value = *slot;
    return D3D_OK;
}

HRESULT kvDevice9::SetRenderState(D3DRENDERSTATETYPE type, DWORD value)
{
    return SetDword(kvSbKind::Render, 0, type, value);
}

HRESULT kvDevice9::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value)
{
    return GetDword(kvSbKind::Render, 0, type, value);
}

HRESULT kvDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return SetDword(kvSbKind::Sampler, sampler, type, value);
}

HRESULT kvDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    return GetDword(kvSbKind::Sampler, sampler, type, value);
}

HRESULT kvDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return SetDword(kvSbKind::Stage, stage, type, value);
}

HRESULT kvDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    return GetDword(kvSbKind::Stage, stage, type, value);
}

HRESULT kvDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::Material, 0, 0, 0, material, sizeof *material);
    else
        PutMaterial(*material);
    return D3D_OK;
}

HRESULT kvDevice9::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = state.material;
    return D3D_OK;
}

HRESULT kvDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // Light types run from point (1) through spot (2) to directional (3), so the two comparisons
    // refuse a zeroed or unknown type.
    if (index >= kvLights || !light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::Light, 0, index, 0, light, sizeof *light);
    else
        PutLight(index, *light);
    return D3D_OK;
}

HRESULT kvDevice9::GetLight(DWORD index, D3DLIGHT9* light)
{
    if (index >= kvLights || !light)
        return D3DERR_INVALIDCALL;
    *light = state.light[index];
    return D3D_OK;
}

HRESULT kvDevice9::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kvLights)
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::LightEnable, 0, index, enable ? 1 : 0);
    else
        PutLightEnable(index, enable);
    return D3D_OK;
}

HRESULT kvDevice9::GetLightEnable(DWORD index, BOOL* enable)
{
    if (index >= kvLights || !enable)
        return D3DERR_INVALIDCALL;
    *enable = state.lightOn[index];
    return D3D_OK;
}

static bool kvKnownTransform(DWORD type)
{
    // World matrix i has the transform type 256 + i: type 258 is world[2].
    return type == D3DTS_VIEW || type == D3DTS_PROJECTION || (type >= 256 && type < 256 + kvWorldMatrices);
}

HRESULT kvDevice9::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // The matrices of the eight texture stages are accepted but neither stored nor recorded, and
    // GetTransform refuses them. Other unknown types are an error.
    if (!kvKnownTransform(type))
        return (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + 8) ? D3D_OK : D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::Transform, 0, type, 0, matrix, sizeof *matrix);
    else
        PutTransform(type, *matrix);
    return D3D_OK;
}

HRESULT kvDevice9::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix)
{
    // This check also bounds the index into state.world below, where whatever is neither view nor
    // projection is taken for a world matrix.
    if (!matrix || !kvKnownTransform(type))
        return D3DERR_INVALIDCALL;
    *matrix = type == D3DTS_VIEW ? state.view : type == D3DTS_PROJECTION ? state.projection : state.world[type - 256];
    return D3D_OK;
}

HRESULT kvDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    // The sums are done in 64 bits because 32 would wrap: X = 4294967295 with Width = 2 would give
    // 1 and seem to fit, whereas here it gives 4294967297 and is refused.
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > TargetWidth() ||
        uint64_t(viewport->Y) + viewport->Height > TargetHeight())
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::Viewport, 0, 0, 0, viewport, sizeof *viewport);
    else
        PutViewport(*viewport);
    return D3D_OK;
}

HRESULT kvDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = state.viewport;
    return D3D_OK;
}

HRESULT kvDevice9::SetFVF(DWORD fvf)
{
    kvFvfLayout layout;
    // A format of 0 is let through undecoded, so the caller can clear the current one.
    if (fvf && !kvDecodeFvf(fvf, &layout))
        return D3DERR_INVALIDCALL;
    if (recording)
        recording->Record(kvSbKind::Fvf, 0, 0, fvf);
    else
        PutFvf(fvf);
    return D3D_OK;
}

HRESULT kvDevice9::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = state.fvf;
    return D3D_OK;
}

HRESULT kvDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    auto* vb = static_cast<kvVertexBuffer9*>(buffer);
    // Record has no parameters of its own for a binding: the offset travels in the place of the
    // type, the buffer pointer as the integer value, and the stride last.
    if (recording)
        recording->Record(kvSbKind::Stream, 0, offset, reinterpret_cast<uintptr_t>(vb), nullptr, 0, stride);
    else
        PutStream(vb, offset, stride);
    return D3D_OK;
}

HRESULT kvDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (stream != 0 || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *buffer = state.stream;
    // The caller gets a reference of its own and must release it. With nothing bound the call
    // still succeeds and hands out null. GetIndices and GetTexture follow the same rule.
    if (state.stream)
        state.stream->AddRef();
    *offset = state.streamOffset;
    *stride = state.streamStride;
    return D3D_OK;
}

HRESULT kvDevice9::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    auto* ib = static_cast<kvIndexBuffer9*>(buffer);
    if (recording)
        recording->Record(kvSbKind::Indices, 0, 0, reinterpret_cast<uintptr_t>(ib));
    else
        PutIndices(ib);
    return D3D_OK;
}

HRESULT kvDevice9::GetIndices(IDirect3DIndexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = state.indices;
    if (state.indices)
        state.indices->AddRef();
    return D3D_OK;
}

HRESULT kvDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (stage >= kvSamplers)
        return D3DERR_INVALIDCALL;
    // The cast goes down in two steps, by way of the 2D texture interface, and holds only for
    // textures made by this layer's CreateTexture. Null stays null and unbinds the stage.
    auto* t = static_cast<kvTexture9*>(static_cast<IDirect3DTexture9*>(texture));
    if (recording)
        recording->Record(kvSbKind::Texture, stage, stage, reinterpret_cast<uintptr_t>(t));
    else
        PutTexture(stage, t);
    return D3D_OK;
}

HRESULT kvDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (stage >= kvSamplers || !texture)
        return D3DERR_INVALIDCALL;
    *texture = state.texture[stage];
    if (state.texture[stage])
        state.texture[stage]->AddRef();
    return D3D_OK;
}

HRESULT kvDevice9::SetSoftwareVertexProcessing(BOOL value)
{
    // Blending runs on the GPU either way; the setting is kept for the getter.
    software = value ? TRUE : FALSE;
    return D3D_OK;
}

BOOL kvDevice9::GetSoftwareVertexProcessing()
{
    return software;
}

HRESULT kvDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block)
{
    // Only a block of the whole state can be made directly, and not while another is recording;
    // partial blocks come from BeginStateBlock and EndStateBlock.
    if (!block || type != D3DSBT_ALL || recording)
        return D3DERR_INVALIDCALL;
    auto* created = new (std::nothrow) kvStateBlock9(this);
    if (!created)
        return E_OUTOFMEMORY;
    // A block that could not take in the whole state is dropped, so the caller never receives one
    // that is half filled.
    if (!created->RecordAll(state)) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *block = created;
    return D3D_OK;
}

HRESULT kvDevice9::BeginStateBlock()
{
    if (recording)
        return D3DERR_INVALIDCALL;
    // From here to EndStateBlock the setters write to this block and leave the current state
    // alone. If the allocation fails recording stays null, so they go on changing the current
    // state.
    recording = new (std::nothrow) kvStateBlock9(this);
    return recording ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT kvDevice9::EndStateBlock(IDirect3DStateBlock9** block)
{
    if (!block || !recording)
        return D3DERR_INVALIDCALL;
    *block = recording;
    // The block's reference passes to the caller with the pointer, so it is cleared here without a
    // Release.
    recording = nullptr;
    return D3D_OK;
}

// ---- The setters proper.

void kvDevice9::PutDword(kvSbKind kind, DWORD unit, DWORD type, DWORD value)
{
    switch (kind) {
    case kvSbKind::Render: PutRenderState(type, value); break;
    case kvSbKind::Sampler: PutSamplerState(unit, type, value); break;
    case kvSbKind::Stage: PutStageState(unit, type, value); break;
    default: break;
    }
}

void kvDevice9::PutRenderState(DWORD type, DWORD value)
{
    // Setting a value that is already there ends here, so repeated settings make nothing stale.
    // The range is tested first because type indexes the table in the second test.
    if (type >= kvRenderStates || state.render[type] == value)
        return;
    state.render[type] = value;
    switch (kvRenderStateEffect(type)) {
    case kvAffectsKey: keyDirty = true; break;
    case kvAffectsGl: glStateDirty = true; break;
    case kvAffectsPixel: ++versions[kvFfPixel]; break;
    case kvAffectsLights: ++versions[kvFfLights]; break;
    default: break;
    }
}

void kvDevice9::PutSamplerState(DWORD sampler, DWORD type, DWORD value)
{
    if (sampler >= kvSamplers || type >= kvSamplerStates || state.sampler[sampler][type] == value)
        return;
    state.sampler[sampler][type] = value;
    // One flag stands for all the samplers, whichever of them changed.
    samplerDirty = true;
    // Where the shader does border addressing, the address modes pick the program and the
    // border colour is one of its uniforms.
    if (kvGlIsWeb && sampler == 0 && (type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV))
        keyDirty = true;
    if (kvGlIsWeb && sampler == 0 && type == D3DSAMP_BORDERCOLOR)
        ++versions[kvFfPixel];
}

void kvDevice9::PutStageState(DWORD stage, DWORD type, DWORD value)
{
    if (stage >= kvStages || type >= kvStageStates || state.stage[stage][type] == value)
        return;
    state.stage[stage][type] = value;
    // Only stage 0 takes part in choosing the program; changes to the later stages are stored for
    // the getter and mark nothing stale.
    if (stage == 0)
        keyDirty = true;
}

void kvDevice9::PutMaterial(const D3DMATERIAL9& material)
{
    // The comparison is by bytes, so 0.0 and -0.0 count as different; that merely bumps the
    // version once more than needed.
    if (std::memcmp(&state.material, &material, sizeof material) == 0)
        return;
    state.material = material;
    ++versions[kvFfMaterial];
}

void kvDevice9::PutLight(DWORD index, const D3DLIGHT9& light)
{
    if (index >= kvLights || std::memcmp(&state.light[index], &light, sizeof light) == 0)
        return;
    // Compared before the old light is overwritten. The type is part of the program choice, while
    // colours, position and the like are only uniforms.
    if (state.light[index].Type != light.Type)
        keyDirty = true;
    state.light[index] = light;
    ++versions[kvFfLights];
}

void kvDevice9::PutLightEnable(DWORD index, BOOL enable)
{
    // Made exactly TRUE or FALSE first, since any nonzero BOOL means on: a 5 compared as it is
    // would differ from the stored 1 and mark the program stale for nothing.
    enable = enable ? TRUE : FALSE;
    if (index >= kvLights || state.lightOn[index] == enable)
        return;
    state.lightOn[index] = enable;
    keyDirty = true;
    ++versions[kvFfLights];
}

void kvDevice9::PutTransform(DWORD type, const D3DMATRIX& matrix)
{
    D3DMATRIX* slot = type == D3DTS_VIEW ? &state.view
                    : type == D3DTS_PROJECTION ? &state.projection
                    : (type >= 256 && type < 256 + kvWorldMatrices) ? &state.world[type - 256] : nullptr;
    if (!slot || std::memcmp(slot, &matrix, sizeof matrix) == 0)
        return;
    *slot = matrix;
    if (type == D3DTS_VIEW) {
        // Lights and the palette live in camera space.
        ++versions[kvFfLights];
        paletteDirtyLo = 0;
        paletteDirtyHi = kvWorldMatrices;
    } else if (type >= 256) {
        const uint32_t i = type - 256;
        // The stale matrices are kept as one half-open range that only grows here. If world[5]
        // changes, giving [5, 6), and then world[2], it becomes [2, 6), which takes in 3 and 4
        // although they did not change.
        paletteDirtyLo = std::min(paletteDirtyLo, i);
        paletteDirtyHi = std::max(paletteDirtyHi, i + 1);
        // world[0] belongs both to the palette and to the plain transforms, so it goes on to bump
        // that version too; the higher matrices matter to the palette alone.
        if (i != 0)
            return;
    }
    ++versions[kvFfTransforms];
}

void kvDevice9::PutViewport(const D3DVIEWPORT9& viewport)
{
    if (std::memcmp(&state.viewport, &viewport, sizeof viewport) == 0)
        return;
    state.viewport = viewport;
    // The viewport is needed twice, as GL state and in the screen uniforms, so both are marked.
    glStateDirty = true;
    ++versions[kvFfScreen];
}

void kvDevice9::PutFvf(DWORD fvf)
{
    if (state.fvf == fvf)
        return;
    state.fvf = fvf;
    keyDirty = true;
}

void kvDevice9::PutStream(kvVertexBuffer9* buffer, UINT offset, UINT stride)
{
    // Bind counts move only when the buffer itself changes, but the offset and stride below are
    // stored each time, as the same buffer can be set again with another offset.
    if (buffer != state.stream) {
        if (buffer)
            buffer->AddBind();
        if (state.stream)
            state.stream->ReleaseBind();
        state.stream = buffer;
    }
    state.streamOffset = offset;
    state.streamStride = stride;
}

void kvDevice9::PutIndices(kvIndexBuffer9* buffer)
{
    if (buffer == state.indices)
        return;
    if (buffer)
        buffer->AddBind();
    if (state.indices)
        state.indices->ReleaseBind();
    state.indices = buffer;
}

void kvDevice9::PutTexture(DWORD stage, kvTexture9* texture)
{
    if (stage >= kvSamplers || texture == state.texture[stage])
        return;
    // The program depends on whether stage 0 has a texture, not on which one: going from null to a
    // texture or back marks the key, while swapping one texture for another leaves it alone.
    if (stage == 0 && (texture == nullptr) != (state.texture[0] == nullptr))
        keyDirty = true;
    if (texture)
        texture->AddBind();
    if (state.texture[stage])
        state.texture[stage]->ReleaseBind();
    state.texture[stage] = texture;
    samplerDirty = true;
}

void kvDevice9::QueueGlDelete(kvGlObject kind, uint32_t name)
{
    // GL uses the name 0 for no object, so an owner that never created its object can call this
    // too.
    if (!name)
        return;
    // Only the name is noted here, so no GL context is needed, and the lock lets several threads
    // queue at once. The deletion itself waits for FlushDeletes.
    std::lock_guard<std::mutex> hold(deleteLock);
    deletes.push_back({kind, name});
}
