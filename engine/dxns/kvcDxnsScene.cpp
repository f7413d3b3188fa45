/*
 * Drives one frame of a scene on the device. DrawScene warms up when needed, clears once for all
 * cameras, then gives each camera its own BeginScene and EndScene pair holding the sector and the
 * frames, and last hands over to the base class. DrawFrames changes device states that the 3D pass
 * relies on and puts most of them back, so it has to come after the sector.
 */
#include "kvcDxnsScene.h"

#include "kvDxnsDevice.h"
#include "kvcCamera.h"
#include "kvcFrame.h"

static const kvcClassInfo* const kvDxnsSceneBases[] = {&kvcScene::Class};
kvcClassInfo kvcDxnsScene::Class = {kvClassDxnsScene, 1, kvDxnsSceneBases, "DxnsScene", kvCreate<kvcDxnsScene>,
                                    nullptr};

kvcClassInfo* kvcDxnsScene::GetClass() const
{
    return &Class;
}

void kvcDxnsScene::DrawScene()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    IDirect3DDevice9* device = gfx ? gfx->device : nullptr;
    if (!device)
        return;
    // The warm-up looks through a camera, so it waits for the first frame that has one.
    if (!warmedUp && drawnCameras.Count() > 0) {
        WarmUp(device);
        warmedUp = true;
    }
    // Clear reaches only the current viewport, so the whole device rectangle is set first.
    gfx->SetViewportRect(gfx->deviceRect);
    if (DWORD clear = kvClearFlags(drawnFlags))
        device->Clear(0, nullptr, clear, background, 1.0f, 0);
    device->SetRenderState(D3DRS_AMBIENT, kvPackColor(drawnAmbient));
    for (kvcCamera* camera : drawnCameras) {
        camera->SetupCamera(background);
        device->BeginScene();
        // The scene is itself a sector, so it is passed both as the sector to draw and as the
        // scene.
        DrawSector(this, this, camera->planes);
        if (drawnFrames.Count() > 0)
            DrawFrames(device);
        device->EndScene();
        gfx->SetViewportRect(gfx->deviceRect);
    }
    kvcScene::DrawScene();
}

int kvcDxnsScene::ReleaseDeviceObjects(int releaseOwned)
{
    // Released device objects have to be built again on their next draw, so the next frame must
    // repeat the warm-up.
    warmedUp = false;
    return kvcScene::ReleaseDeviceObjects(releaseOwned);
}

void kvcDxnsScene::WarmUp(IDirect3DDevice9* device)
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    gfx->SetViewportRect(gfx->deviceRect);
    // Index 0 is valid because DrawScene has checked that the camera list is not empty.
    drawnCameras[0]->SetupCamera(background);
    device->BeginScene();
    WarmUpSector(this, this);
    if (drawnFrames.Count() > 0)
        DrawFrames(device);
    device->EndScene();
    gfx->SetViewportRect(gfx->deviceRect);
    // Colour and depth are both wiped here, because the scene's own clear flags may leave either
    // one out.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
}

void kvcDxnsScene::DrawFrames(IDirect3DDevice9* device)
{
    // Pre-transformed, unlit, untested quads; the frames set blending and filtering.
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Clamping keeps linear filtering at a quad's border from mixing in texels of the opposite
    // edge.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    for (kvcFrame* frame : drawnFrames)
        frame->DrawFrame();
    // The cull mode stays off: every state block of the next pass sets its own.
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // On stage 0 the current colour is the diffuse colour, so this still modulates with the vertex
    // or lighting result.
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}
