// kvcDxnsSectorCommon: the drawing of one sector, shared by the Direct3D scene and sector.
// It sets up to eight of the sector's lights and draws its visible objects, solid ones
// before line objects.
#pragma once

#include "kvD3D9.h"

class kvcLight;
class kvcScene;
class kvcSector;
struct kvPlane;

class kvcDxnsSectorCommon {
public:
    // Lights, then solid objects, then line objects, through the frustum. Render side only.
    static void DrawSector(kvcSector* sector, kvcScene* scene, const kvPlane* frustumPlanes);
    // Lights, then every object, hidden or not, with a frustum that holds everything: the
    // first draw of each builds its programs and uploads its textures, so that no frame of
    // the show pays for them. Render side only.
    static void WarmUpSector(kvcSector* sector, kvcScene* scene);
    // The device light of a light node, by its exact class: 1, or 0 for a light of no
    // known kind (only its colours are filled). Render side only.
    static int FillLight(const kvcLight* light, D3DLIGHT9* out);

private:
    static void SetLights(kvcSector* sector);
    // Solid objects, then line objects; with everyObject each is drawn as if visible.
    static void DrawObjects(kvcSector* sector, kvcScene* scene, const kvPlane* frustumPlanes, bool everyObject);
};
