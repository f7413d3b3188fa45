/*
 * Turns a sector's light nodes into device lights and then renders its objects in two passes.
 * Normal drawing and warm-up share both steps and differ only in the planes they pass and in
 * whether hidden objects are forced visible. Lights come first because the objects are lit by
 * whatever the device holds when they draw.
 */
#include "kvcDxnsSectorCommon.h"

#include "kvDxnsDevice.h"
#include "kvcCamera.h"
#include "kvcLight.h"
#include "kvcObject.h"
#include "kvcSector.h"

#include <cfloat>

constexpr int32_t kvDeviceLights = 8;

static D3DCOLORVALUE kvColorValue(const kvColor& c)
{
    return {c.r, c.g, c.b, c.a};
}

// A point or spot light sits at the translation row and does not fade with distance.
static void kvPointGeometry(const float* m, D3DLIGHT9* out)
{
    out->Position = {m[12], m[13], m[14]};
    // The range is practically endless, and with the other two attenuation terms at zero the
    // factor is 1 / 1 at every distance.
    out->Range = 1e10f;
    out->Attenuation0 = 1;
}

int kvcDxnsSectorCommon::FillLight(const kvcLight* light, D3DLIGHT9* out)
{
    *out = {};
    // The colours are set before the kind is known, so they are filled even when the result is 0.
    out->Diffuse = out->Specular = kvColorValue(light->colour);
    const float* m = light->drawnMatrix.m;
    // A light shines against its matrix's third row: an unrotated one points along (0, 0, -1).
    const D3DVECTOR direction = {-m[8], -m[9], -m[10]};
    // The exact id is compared, so a class derived from one of these kinds would end in the
    // default case.
    switch (light->GetClass()->id) {
    case kvClassLightDirectional:
        out->Type = D3DLIGHT_DIRECTIONAL;
        out->Direction = direction;
        return 1;
    case kvClassLightOmni:
        out->Type = D3DLIGHT_POINT;
        kvPointGeometry(m, out);
        return 1;
    case kvClassLightSpot: {
        const auto* spot = static_cast<const kvcLightSpot*>(light);
        out->Type = D3DLIGHT_SPOT;
        kvPointGeometry(m, out);
        out->Direction = direction;
        // A falloff of 1 fades evenly between the inner cone Theta and the outer cone Phi, both
        // full angles in radians.
        out->Falloff = 1;
        out->Theta = spot->cone[0];
        out->Phi = spot->cone[1];
        return 1;
    }
    default:
        return 0;
    }
}

void kvcDxnsSectorCommon::SetLights(kvcSector* sector)
{
    IDirect3DDevice9* device = kvDxnsDevice();
    const int32_t lightCount = sector->lights.Count();
    // A sector without lights leaves the device's lights as they were set before it.
    if (lightCount == 0)
        return;
    // Of 11 lights the first 8 in list order are used; with 3, slots 3 to 7 are switched off below
    // so that no earlier sector's lights remain.
    const int32_t used = lightCount < kvDeviceLights ? lightCount : kvDeviceLights;
    for (int32_t i = 0; i < used; ++i) {
        // A light of no known kind has no device record: its slot is switched off
        // rather than left lighting with whatever the slot held before.
        D3DLIGHT9 light;
        const BOOL known = FillLight(sector->lights[i], &light);
        if (known)
            device->SetLight(DWORD(i), &light);
        device->LightEnable(DWORD(i), known);
    }
    for (int32_t i = used; i < kvDeviceLights; ++i)
        device->LightEnable(DWORD(i), FALSE);
}

namespace {

bool kvIsLinesClass(const kvcClassInfo* record)
{
    return IsKindOf(record, kvClassLines) != 0;
}

void kvRenderObject(kvcObject* object, kvcScene* scene, const kvPlane* frustumPlanes, bool everyObject)
{
    // Saving the whole word also undoes the drawn bit that Render changes, so a warm-up leaves no
    // trace in the flags.
    const uint32_t flags = object->drawnFlags;
    if (everyObject)
        object->drawnFlags |= kvNodeVisible;
    object->Render(scene, frustumPlanes);
    if (everyObject)
        object->drawnFlags = flags;
}

} // namespace

void kvcDxnsSectorCommon::DrawObjects(kvcSector* sector, kvcScene* scene, const kvPlane* frustumPlanes,
                                      bool everyObject)
{
    kvClassMemo<bool> linesClass;
    auto isLines = [&](const kvcObject* object) { return linesClass.Get(object->GetClass(), kvIsLinesClass); };
    bool anyLines = false;
    // Draws the solid objects and notes whether any line object was passed over, which spares most
    // sectors the second walk.
    for (kvcObject* object : sector->objects) {
        if (isLines(object))
            anyLines = true;
        else
            kvRenderObject(object, scene, frustumPlanes, everyObject);
    }
    if (!anyLines)
        return;
    for (kvcObject* object : sector->objects)
        if (isLines(object))
            kvRenderObject(object, scene, frustumPlanes, everyObject);
}

void kvcDxnsSectorCommon::DrawSector(kvcSector* sector, kvcScene* scene, const kvPlane* frustumPlanes)
{
    SetLights(sector);
    // Hidden objects are passed on too; their own Render tests the visible bit.
    DrawObjects(sector, scene, frustumPlanes, false);
}

void kvcDxnsSectorCommon::WarmUpSector(kvcSector* sector, kvcScene* scene)
{
    // No sphere lies outside a plane that every point is far inside.
    kvPlane everything[kvPlaneCount];
    // With a zero normal an object's position drops out of the plane equation and only the
    // constant counts.
    for (kvPlane& plane : everything)
        plane = {0, 0, 0, -FLT_MAX};
    SetLights(sector);
    DrawObjects(sector, scene, everything, true);
}
