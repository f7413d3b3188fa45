#include "kvcDxnsGfx.h"

#include "kvDxnsDevice.h"
#include "kvDxnsStats.h"
#include "kvPlatform.h"
#include "kvWaitWord.h"
#include "kvcBaseTimer.h"
#include "kvcDxnsMeshLines.h"
#include "kvcScene.h"
#include "kvPictureFit.h"

#include <algorithm>

kvDxnsStats kvDxnsCounters;

// The bars beside a picture that keeps its shape in a window of another shape.
static constexpr D3DCOLOR kvBarColour = 0xFF000000;

static const kvcClassInfo* const kvDxnsGfxBases[] = {&kvcGfx::Class};
kvcClassInfo kvcDxnsGfx::Class = {kvClassDxnsGfx, 1, kvDxnsGfxBases, "DxnsGfx", kvCreate<kvcDxnsGfx>, nullptr};

kvcClassInfo* kvcDxnsGfx::GetClass() const
{
    return &Class;
}

kvcDxnsGfx::~kvcDxnsGfx()
{
    WaitIdle();
    StopWorker();
    ReleaseSharedDeviceObjects();
    if (quadIndexBuffer)
        quadIndexBuffer->Release();
    if (lineStateBlock)
        lineStateBlock->Release();
    if (device)
        device->Release();
    if (direct3d)
        direct3d->Release();
    DropWindow();
    kvReleaseRef(heldScene);
}

void kvcDxnsGfx::DropWindow()
{
    if (window && window != externalWindow)
        kvDestroyDeviceWindow(window);
    window = nullptr;
}

int kvcDxnsGfx::ChooseDepthFormat(D3DFORMAT* format)
{
    static const D3DFORMAT candidates[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16};
    for (D3DFORMAT candidate : candidates)
        if (SUCCEEDED(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                                  D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                                       candidate))) {
            *format = candidate;
            return 0;
        }
    return 3;
}

int kvcDxnsGfx::FillQuadIndexBuffer()
{
    if (FAILED(device->CreateIndexBuffer(kvQuadCount * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &quadIndexBuffer, nullptr)))
        return 3;
    void* data = nullptr;
    if (FAILED(quadIndexBuffer->Lock(0, 0, &data, 0)))
        return 3;
    auto* indices = static_cast<uint16_t*>(data);
    for (int32_t k = 0; k < kvQuadCount; ++k) {
        const uint16_t v = uint16_t(4 * k);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)};
        for (int i = 0; i < 6; ++i)
            indices[6 * k + i] = quad[i];
    }
    quadIndexBuffer->Unlock();
    kvDxnsCount(kvDxnsCounters.bufferUploads);
    return 0;
}

int kvcDxnsGfx::InitDevice(const kvDisplaySettings& settings)
{
    busy.store(0, std::memory_order_release);
    flags = settings.flags;
    width = settings.width;
    height = settings.height;
    behaviour = settings.behaviour;
    externalWindow = settings.window;
    title = settings.title;
    multiprocessor = kvPlatformProcessorCount() > 1;

    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        return 3;
    D3DCAPS9 caps = {};
    direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    if (!(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        behaviour = (behaviour & ~(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) |
                    D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    const bool fullScreen = (flags & kvDisplayFullScreen) != 0;
    RECT desktop = {0, 0, width, height};
    kvGetDesktopRect(&desktop);
    if (externalWindow) {
        window = externalWindow;
    } else {
        const int x = fullScreen ? width / 2 : (desktop.left + desktop.right) / 2 - width / 2;
        const int y = fullScreen ? height / 2 : (desktop.top + desktop.bottom) / 2 - height / 2;
        // A window of its own has a frame the user can resize and close it by.
        window = kvCreateDeviceWindow(x, y, width, height, title ? title : "kv", !fullScreen);
    }
    if (!window) {
        direct3d->Release();
        direct3d = nullptr;
        return 3;
    }
    RECT rect = {0, 0, width, height};
    kvGetDeviceWindowRect(window, &rect);
    deviceRect = {float(rect.left), float(rect.top), float(rect.right), float(rect.bottom)};

    D3DDISPLAYMODE mode = {};
    direct3d->GetAdapterDisplayMode(0, &mode);
    D3DPRESENT_PARAMETERS params = {};
    if (fullScreen) {
        params.BackBufferWidth = UINT(width);
        params.BackBufferHeight = UINT(height);
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.Windowed = FALSE;
        deviceRect = {0, 0, float(width), float(height)};
    } else {
        const bool desktopSized = (flags & kvDisplayDesktopSized) != 0;
        params.BackBufferWidth = UINT(desktopSized ? desktop.right - desktop.left : width);
        params.BackBufferHeight = UINT(desktopSized ? desktop.bottom - desktop.top : height);
        params.BackBufferFormat = mode.Format;
        params.Windowed = TRUE;
    }
    backBufferWidth = int32_t(params.BackBufferWidth);
    backBufferHeight = int32_t(params.BackBufferHeight);
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = TRUE;
    params.PresentationInterval =
        (flags & kvDisplayWaitForRetrace) ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (ChooseDepthFormat(&params.AutoDepthStencilFormat) != 0 ||
        FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, DWORD(behaviour), &params, &device))) {
        device = nullptr;
        DropWindow();
        direct3d->Release();
        direct3d = nullptr;
        return 3;
    }
    presentParameters = params;
    if (FillQuadIndexBuffer() != 0)
        return 3;
    SetDeviceDefaults();
    lineStateBlock = kvcDxnsMeshLines::RecordLineStates(device);
    return lineStateBlock ? 0 : 3;
}

void kvcDxnsGfx::SetDeviceDefaults()
{
    for (DWORD stage = 0; stage < 8; ++stage) {
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSoftwareVertexProcessing(FALSE);
    SetDefaultRenderStates();
}

void kvcDxnsGfx::SetDefaultRenderStates()
{
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    for (DWORD i = 0; i < 8; ++i)
        device->LightEnable(i, FALSE);
}

// Cameras place their viewports by stored fractions of the device rectangle: whatever
// they hold, the viewport stays inside it.
void kvcDxnsGfx::SetViewportRect(const kvRect& rect)
{
    const float left = kvClampFloat(rect.left, deviceRect.left, deviceRect.right);
    const float top = kvClampFloat(rect.top, deviceRect.top, deviceRect.bottom);
    viewport = {left, top, kvClampFloat(rect.right, left, deviceRect.right),
                kvClampFloat(rect.bottom, top, deviceRect.bottom)};
    if (!device)
        return;
    D3DVIEWPORT9 v = {DWORD(viewport.left), DWORD(viewport.top), DWORD(viewport.right - viewport.left),
                      DWORD(viewport.bottom - viewport.top), 0.0f, 1.0f};
    device->SetViewport(&v);
}

int kvcDxnsGfx::CreateDeviceTexture(int32_t w, int32_t h, int32_t levels, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DTexture9** texture)
{
    if (!device)
        return 3;
    const DWORD usage = levels == 0 ? D3DUSAGE_AUTOGENMIPMAP : 0;
    return SUCCEEDED(device->CreateTexture(UINT(w), UINT(h), UINT(levels), usage, format, pool, texture, nullptr)) ? 0
                                                                                                                 : 3;
}

bool kvcDxnsGfx::DeviceReady(kvcScene* scene)
{
    if (!device)
        return false;
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET)
        return ResetDevice(scene);
    if (level == D3D_OK)
        return true;
    // Lost: nothing can be drawn until the system gives the device back.
    kvPlatformSleep(kvLostDeviceWaitMilliseconds);
    return false;
}

bool kvcDxnsGfx::ResetDevice(kvcScene* scene)
{
    // A reset needs every default-pool object (vertex buffers, render targets) released:
    // the scene's device objects all go and are made again from their data, as the
    // shared textures and the device's own state block are.
    if (heldScene)
        heldScene->ReleaseDeviceObjects(1);
    if (scene && scene != heldScene)
        scene->ReleaseDeviceObjects(1);
    ReleaseSharedDeviceObjects();
    if (lineStateBlock)
        lineStateBlock->Release();
    lineStateBlock = nullptr;
    D3DPRESENT_PARAMETERS params = presentParameters;
    if (FAILED(device->Reset(&params)))
        return false; // still lost: the next frame tries again
    ++deviceResets;
    SetDeviceDefaults();
    lineStateBlock = kvcDxnsMeshLines::RecordLineStates(device);
    return lineStateBlock && (!scene || scene->CreateDeviceObjects(nullptr) == 0);
}

void kvcDxnsGfx::RenderScene(kvcScene* scene, float* timeOut)
{
    WaitIdle();
    if (timeOut)
        *timeOut = timer ? timer->delta : 0;
    if (!DeviceReady(scene)) {
        // No frame while the device is lost; the show's clock runs on, so the first frame
        // after the reset is drawn where the song is by then.
        if (timer)
            timer->Tick();
        return;
    }
    if (scene)
        scene->PrepareRender();
    kvAssignRef(heldScene, scene);
    if (timer)
        timer->Tick();
    busy.store(1, std::memory_order_release);
    // Where only the creating thread may draw (a browser's canvas), the frame is drawn in
    // the caller's frame callback, as on one processor.
    if (multiprocessor && !worker && kvDeviceDrawsFromAnyThread())
        worker = kvThreadStart(WorkerEntry, this, kvThreadPriority::Normal);
    if (worker) {
        handedOver.fetch_add(1, std::memory_order_release);
        kvPlatformWakeAll(handedOver);
        return;
    }
    PresentFrame();
}

void kvcDxnsGfx::WorkerEntry(void* device)
{
    static_cast<kvcDxnsGfx*>(device)->WorkerLoop();
}

void kvcDxnsGfx::WorkerLoop()
{
    // The wait for the next frame yields briefly and then blocks, so an idle device (the
    // show paused or ending) keeps no processor busy. A stop request comes only while no
    // frame is in flight (the destructor waits for idle first), so it is checked first.
    int32_t drawn = 0;
    for (;;) {
        kvWaitWhileEqual(handedOver, drawn);
        if (stopping.load(std::memory_order_acquire))
            return;
        drawn = int32_t(uint32_t(drawn) + 1);
        PresentFrame();
    }
}

void kvcDxnsGfx::StopWorker()
{
    if (!worker)
        return;
    stopping.store(true, std::memory_order_release);
    handedOver.fetch_add(1, std::memory_order_release);
    kvPlatformWakeAll(handedOver);
    kvThreadJoin(worker);
    worker = nullptr;
}

void kvcDxnsGfx::DrawHeldScene()
{
    heldScene->DrawScene();
    if (frameReader)
        frameReader(frameReaderUser, device);
}

void kvcDxnsGfx::PresentFrame()
{
    if (device && heldScene) {
        if (flags & kvDisplayFullScreen) {
            DrawHeldScene();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        } else {
            // Present stretches the part of the back buffer it is given over the window, so
            // that part takes the window's shape (as large as the window, at most as large as
            // the back buffer holds: the device refuses a larger viewport). The picture keeps
            // its own shape inside it, the camera's, with black bars beside or above it.
            RECT rect = {0, 0, 0, 0};
            kvGetDeviceWindowRect(window, &rect);
            const int32_t windowWidth = std::max<int32_t>(rect.right - rect.left, 1);
            const int32_t windowHeight = std::max<int32_t>(rect.bottom - rect.top, 1);
            const kvPictureFit shown = kvFitPicture(windowWidth, windowHeight, std::min(windowWidth, backBufferWidth),
                                                    std::min(windowHeight, backBufferHeight));
            const LONG sourceWidth = shown.width, sourceHeight = shown.height;
            const kvPictureFit picture = kvFitPicture(width, height, sourceWidth, sourceHeight);
            if (picture.width != sourceWidth || picture.height != sourceHeight) {
                SetViewportRect({0, 0, float(sourceWidth), float(sourceHeight)});
                device->Clear(0, nullptr, D3DCLEAR_TARGET, kvBarColour, 1.0f, 0);
            }
            deviceRect = {float(picture.x), float(picture.y), float(picture.x + picture.width),
                          float(picture.y + picture.height)};
            SetViewportRect(deviceRect);
            DrawHeldScene();
            const RECT source = {0, 0, sourceWidth, sourceHeight};
            device->Present(&source, nullptr, window, nullptr);
        }
    }
    ++frameCount;
    if (timer)
        timer->Tick();
    ClearBusy();
}
