// kvcDxnsPostGlow: the glow pass on Direct3D 9. After the cameras, the image is halved
// again and again (each copy a linear StretchRect, an exact 2 x 2 mean, so that small
// sparks neither vanish nor flicker) down to the reduced size, a bright pass keeps what exceeds the threshold (texture minus
// the texture factor), two blur passes of five additive taps each spread it along x and
// then y between two reduced targets, and the result is added over the image.
#pragma once

#include "kvD3D9.h"
#include "kvcPostGlow.h"

class kvcDxnsTextureRender;

class kvcDxnsPostGlow : public kvcPostGlow {
public:
    static kvcClassInfo Class;

    ~kvcDxnsPostGlow() override;

    kvcClassInfo* GetClass() const override;
    // Makes the two reduced targets; -1 when the device cannot. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Runs the pass over the finished image in the back buffer. Render side.
    void EndPass() override;

private:
    void Blur(IDirect3DDevice9* device, kvcDxnsTextureRender* from, kvcDxnsTextureRender* to, float du,
              float dv);

    // The reduced size divides the device's by the largest power of two up to the
    // reduction's divisor.
    int32_t Reduction() const;

    static constexpr int kvMaxHalvings = 5; // down to 1/64
    kvcDxnsTextureRender* targets[2] = {nullptr, nullptr}; // counted, of the reduced size
    kvcDxnsTextureRender* halves[kvMaxHalvings] = {};      // counted: 1/2, 1/4 ... on the way there
};
