// kvcDxnsPostFeedback: the feedback pass on Direct3D 9. It keeps the last finished image
// in a render target; each frame it draws that image, enlarged and faded by this frame's
// strength, over the new one with a maximum blend, then copies the result back into the
// target for the next frame. While the strength is 0 it does nothing, and the first frame
// after that only fills the target.
#pragma once

#include "kvcPostFeedback.h"

class kvcDxnsTextureRender;

class kvcDxnsPostFeedback : public kvcPostFeedback {
public:
    static kvcClassInfo Class;

    ~kvcDxnsPostFeedback() override;

    kvcClassInfo* GetClass() const override;
    // Makes the target; -1 when the device cannot. Main thread, render side idle.
    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Render side.
    void EndPass() override;

private:
    kvcDxnsTextureRender* history = nullptr; // counted
    bool filled = false; // history holds the previous frame (render side)
};
