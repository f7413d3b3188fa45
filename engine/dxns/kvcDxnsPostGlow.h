// kvcDxnsPostGlow: the glow pass on Direct3D 9. After the cameras, the image is copied
// into a reduced target, a bright pass keeps what exceeds the threshold (texture minus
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

    kvcDxnsTextureRender* targets[2] = {nullptr, nullptr}; // counted
};
