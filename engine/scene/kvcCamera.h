// kvcCamera: a node that looks at the scene along the negative z axis of its matrix (x
// right, y up). SetupCamera derives, from the render copy of that matrix, the view and
// projection matrices and the six world-space frustum planes the renderer culls with.
#pragma once

#include "kvcMesh.h"
#include "kvcNode.h"

#include <cstdint>

// The drawn part of the output, as fractions of the output rectangle.
struct kvCameraViewport {
    float left, top, right, bottom;
};

enum kvFrustumPlane { kvPlaneNear, kvPlaneFar, kvPlaneLeft, kvPlaneRight, kvPlaneTop, kvPlaneBottom, kvPlaneCount };

class kvcCamera : public kvcNode {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // Render side: projection, planes and view from the drawn matrix. The neutral camera
    // does not use the clear colour; the Direct3D camera clears with it.
    virtual void SetupCamera(uint32_t clearColour);

    float fov = 0.7853982f;  // "fov ": horizontal, radians
    float ratio = 1.3333334f; // "rtio": width / height
    float nearZ = 10;         // "cnar"
    float farZ = 100000;      // "cfar"
    kvCameraViewport viewport = {0, 0, 1, 1}; // "vipo"

    // Written by SetupCamera on the render side only.
    kvMatrix view = kvIdentityMatrix;
    kvMatrix projection = kvIdentityMatrix;
    kvPlane planes[kvPlaneCount] = {};
};

// False when the sphere lies entirely outside one of the six planes (radius <= the
// signed distance of its centre); a sphere that crosses a plane counts as inside.
bool SphereInFrustum(const kvSphere& sphere, const kvPlane* planes);
