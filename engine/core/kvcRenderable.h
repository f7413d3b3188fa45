// kvcRenderable: the secondary base of every drawable class (nodes, frames, materials,
// textures, meshes, post-processes). It holds no data; the drawable classes override its
// slots and the Direct3D classes give them their device bodies.
#pragma once

#include "kvcClassInfo.h"

class kvcReference;
class kvcScene;
struct kvPlane;

class kvcRenderable {
public:
    static kvcClassInfo Class;

    virtual ~kvcRenderable() = default;

    virtual kvcClassInfo* GetClass() const;
    // Creates the device objects of this object and what it owns; stops at the first error.
    // Main thread only, while the render side is idle.
    virtual int CreateDeviceObjects(kvcReference* owner);
    // Releases the device objects; a nonzero flag also releases those of what it owns.
    // Main thread only, while the render side is idle.
    virtual int ReleaseDeviceObjects(int releaseOwned);
    // Draws from the render copy. Render side only.
    virtual void Render(kvcScene* scene, const kvPlane* frustumPlanes);
    // Copies the animated state into the render copy. Main thread, at the frame hand-over.
    virtual void PrepareRender();
};
