// The Direct3D 9 object: adapter 0 with its display modes (the display's, or a fixed list
// when it lists none), format checks, caps, and device creation.
#include "kvD3D9.h"
#include "kvDevice9.h"
#include "kvGlContext.h"
#include "kvTextureFormats.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

// Three of the checks below ask this, so a depth format added here is at once offered as a
// surface, matched with render targets and considered for multisampling.
bool IsDepthFormat(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 || format == D3DFMT_D32;
}

class kvDirect3D9 final : public IDirect3D9 {
public:
    kvDirect3D9() { ListModes(); }

    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // The decremented value is kept in a local because refs is gone once the object has
        // deleted itself.
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    UINT GetAdapterCount() override { return 1; }

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        // Modes are listed under X8R8G8B8 alone; another format or adapter counts 0, which ends a
        // caller's enumeration loop before it starts.
        return adapter == 0 && format == D3DFMT_X8R8G8B8 ? UINT(modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter != 0 || format != D3DFMT_X8R8G8B8 || mode >= modes.size() || !out)
            return D3DERR_INVALIDCALL;
        *out = modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        if (adapter != 0 || !out)
            return D3DERR_INVALIDCALL;
        // A failed desktop query still succeeds for the caller, with 1920x1080 at 60 Hz.
        if (!kvGetDesktopMode(out))
            *out = {1920, 1080, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT check) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        bool ok = false;
        // Depth usage is tested first, so a request carrying both usage bits is judged as a depth
        // surface. The adapter format is ignored, and a combination that no branch accepts stays
        // unavailable.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            ok = resourceType == D3DRTYPE_SURFACE && IsDepthFormat(check);
        else if (usage & D3DUSAGE_RENDERTARGET)
            ok = check == D3DFMT_X8R8G8B8 || check == D3DFMT_A8R8G8B8;
        else if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
            ok = kvFindTextureFormat(check) != nullptr;
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT target,
                                   D3DFORMAT depth) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        const bool ok = (target == D3DFMT_X8R8G8B8 || target == D3DFMT_A8R8G8B8) && IsDepthFormat(depth);
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        // Zeroed before the verdict, so a caller that ignores the error code reads 0 levels rather
        // than leftover memory.
        if (qualityLevels)
            *qualityLevels = 0;
        const bool renderable = format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || IsDepthFormat(format);
        // The sample limit comes from the GL driver; kvGlMaxSamples may create a temporary context
        // for the first query and caches the answer.
        const DWORD levels = kvMultiSampleQualityLevels(multiSample, kvGlMaxSamples());
        if (!renderable || levels == 0)
            return D3DERR_NOTAVAILABLE;
        if (qualityLevels)
            *qualityLevels = levels;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        *caps = {};
        // The structure was cleared just above, so a capability not set from here on reads as
        // zero, meaning unsupported.
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps->MaxTextureWidth = caps->MaxTextureHeight = 8192;
        caps->MaxActiveLights = kvLights;
        // Four matrices means three stored weights, with the last weight derived as the remainder
        // in the vertex shader.
        caps->MaxVertexBlendMatrices = 4;
        // This is the highest index, not a count, hence the minus one.
        caps->MaxVertexBlendMatrixIndex = kvWorldMatrices - 1;
        caps->MaxPrimitiveCount = kvMaxPrimitives;
        caps->MaxVertexIndex = 0xFFFFFF;
        caps->MaxStreams = 1;
        caps->MaxSimultaneousTextures = 1;
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !params || !device)
            return D3DERR_INVALIDCALL;
        *device = kvDevice9::Create(this, focus, flags, *params);
        // A failed creation leaves null in the caller's pointer as well as returning the error.
        return *device ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

private:
    // Private, so the object can't live on the stack or be deleted from outside; Release is the
    // way to end it.
    ~kvDirect3D9() override = default;

    void ListModes()
    {
        // Runs once, from the constructor; the list isn't changed afterwards, so mode indices stay
        // stable for the object's lifetime.
        kvListDisplayModes(modes);
        if (!modes.empty())
            return;
        static const UINT common[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
        for (const auto& size : common)
            modes.push_back({size[0], size[1], 60, D3DFMT_X8R8G8B8});
    }

    // Starts at 1: the reference handed to the caller of Direct3DCreate9.
    std::atomic<ULONG> refs{1};
    std::vector<D3DDISPLAYMODE> modes;
};

} // namespace

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // The top bit is masked off because the Direct3D 9 header sets it in debug builds; both
    // variants of the version number are accepted.
    if ((sdkVersion & 0x7FFFFFFF) != D3D_SDK_VERSION)
        return nullptr;
    return new (std::nothrow) kvDirect3D9();
}
