/*
 * Keeps a camera's lens settings and turns them into what drawing and culling need. SetupCamera
 * reads drawnMatrix, so that must be up to date first; it then fills the projection, the six
 * frustum planes and the view matrix. SphereInFrustum tests bounds against such planes. Settings
 * are stored and copied, while the derived values are rebuilt by calling SetupCamera again.
 */
#include "kvcCamera.h"

#include "kvSceneIO.h"

#include <cmath>

static const kvcClassInfo* const kvCameraBases[] = {&kvcNode::Class};
kvcClassInfo kvcCamera::Class = {kvClassCamera, 1, kvCameraBases, "Camera", kvCreate<kvcCamera>, nullptr};

kvcClassInfo* kvcCamera::GetClass() const
{
    return &Class;
}

int kvcCamera::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("fov "): ReadField(storage, fov); return 0;
    case MakeTag("rtio"): ReadField(storage, ratio); return 0;
    case MakeTag("cnar"): ReadField(storage, nearZ); return 0;
    case MakeTag("cfar"): ReadField(storage, farZ); return 0;
    case MakeTag("vipo"): ReadField(storage, viewport); return 0;
    default: return kvcNode::ReadChunk(header, storage);
    }
}

void kvcCamera::WriteChunks(kvcStorage* storage)
{
    kvcNode::WriteChunks(storage);
    storage->WriteChunk(&fov, sizeof fov, MakeTag("fov "));
    storage->WriteChunk(&ratio, sizeof ratio, MakeTag("rtio"));
    storage->WriteChunk(&nearZ, sizeof nearZ, MakeTag("cnar"));
    storage->WriteChunk(&farZ, sizeof farZ, MakeTag("cfar"));
    storage->WriteChunk(&viewport, sizeof viewport, MakeTag("vipo"));
}

int kvcCamera::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNode::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassCamera))
        return -1;
    auto* other = static_cast<kvcCamera*>(source);
    // Projection, view and planes are not copied here, so the copy needs its own SetupCamera call.
    fov = other->fov;
    ratio = other->ratio;
    nearZ = other->nearZ;
    farZ = other->farZ;
    viewport = other->viewport;
    return 0;
}

void kvcCamera::SetupCamera(uint32_t)
{
    const kvMatrix& c = drawnMatrix;
    MatrixPerspective(projection, fov, nearZ, farZ, ratio);

    double h = double(fov) / 2;
    // Half the vertical angle follows from the horizontal one: 90 degrees at ratio 4/3 gives tan v
    // = 0.75, about 36.9 degrees.
    float v = float(std::atan(std::tan(h) / double(ratio)));
    float cosH = float(std::cos(h)), sinH = float(std::sin(h));
    float cosV = float(std::cos(double(v))), sinV = float(std::sin(double(v)));
    // The camera looks along its own -z and plane normals point outwards. With nearZ = 1, a point
    // at camera z = -0.5 gives -0.5 + 1 = 0.5, which is positive and so outside.
    planes[kvPlaneNear] = PlaneFromCameraDirection(c, {0, 0, 1});
    planes[kvPlaneNear].d = planes[kvPlaneNear].d + nearZ;
    planes[kvPlaneFar] = PlaneFromCameraDirection(c, {0, 0, -1});
    planes[kvPlaneFar].d = planes[kvPlaneFar].d - farZ;
    // The side planes pass through the camera position, so they need no offset; each normal is
    // tilted by its half angle.
    planes[kvPlaneLeft] = PlaneFromCameraDirection(c, {-cosH, 0, sinH});
    planes[kvPlaneRight] = PlaneFromCameraDirection(c, {cosH, 0, sinH});
    planes[kvPlaneTop] = PlaneFromCameraDirection(c, {0, cosV, sinV});
    planes[kvPlaneBottom] = PlaneFromCameraDirection(c, {0, -cosV, sinV});

    kvMatrix inverse;
    MatrixInverseAffine(inverse, c);
    MatrixCopyAffine(view, inverse);
    // Flips z because the projection expects depth to grow forwards: a point at camera z = -5 gets
    // view depth 5.
    for (int row = 0; row < 4; ++row)
        view.m[4 * row + 2] = -view.m[4 * row + 2];
}

bool SphereInFrustum(const kvSphere& s, const kvPlane* planes)
{
    for (int i = 0; i < kvPlaneCount; ++i) {
        const kvPlane& p = planes[i];
        // A sphere is rejected once it lies wholly beyond one plane, touching included: radius 2
        // at distance 2 is out, at 1.9 it stays. Spheres outside near a corner can still pass, so
        // true means possibly visible. Distances need unit normals.
        if (s.radius <= p.a * s.x + p.b * s.y + p.c * s.z + p.d)
            return false;
    }
    return true;
}
