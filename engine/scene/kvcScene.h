// kvcScene: the root sector, named by the container's root reference. Besides its node
// children it owns the cameras it is drawn through, the 2D frames drawn over it, post-
// process passes, the clocks that drive its animation and nested sub-scenes.
//
// One frame on the main thread: AdvanceClocks, UpdateTransforms, then the graphics
// device's RenderScene, which calls PrepareRender once the render side is idle and then
// DrawScene on the render side. DrawScene reads only the render copies, so the main
// thread may animate the next frame meanwhile.
#pragma once

#include "kvcSector.h"

class kvcCamera;
class kvcClock;
class kvcFrame;
class kvcPostProcess;

class kvcScene : public kvcSector {
public:
    static kvcClassInfo Class;

    kvcScene();
    ~kvcScene() override;

    kvcClassInfo* GetClass() const override;
    // "came", "fram", "post", "clok", "scen" (1 when unresolved or naming an object
    // that reaches the scene) and "bckg".
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // The root update of each direct child, then of each sub-scene; the scene's own
    // matrices move nothing.
    void UpdateTransforms() override;
    // A scene is never a child: these do nothing (AttachTo returns -1).
    void UpdateTransformsFrom(const kvMatrix& parentWorld) override;
    int AttachTo(kvcNode* parent) override;
    void Detach() override;
    // Render side: draws the scene through its drawn cameras. The neutral scene only
    // draws its sub-scenes.
    virtual void DrawScene();

    int CreateDeviceObjects(kvcReference* owner) override;
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Main thread, only while the render side is idle: the sector's copy and lists, the
    // drawn cameras, the drawn frames sorted by depth, then the sub-scenes.
    void PrepareRender() override;

    // Steps every clock by seconds, then the sub-scenes' clocks. Main thread.
    void AdvanceClocks(float seconds);
    // Appends a sub-scene unless it reaches this scene (a scene nested in itself); 0 or -1.
    int AddSubScene(kvcScene* scene);

    uint32_t background = 0; // "bckg", D3DCOLOR
    kvRefArray<kvcCamera> cameras;
    kvRefArray<kvcFrame> frames;
    kvRefArray<kvcPostProcess> postProcesses;
    kvRefArray<kvcClock> clocks;
    kvRefArray<kvcScene> subScenes;

    // The render copy, rebuilt by PrepareRender and read by the render side.
    kvRefArray<kvcCamera> drawnCameras;
    kvRefArray<kvcFrame> drawnFrames; // ascending depth
    kvRefArray<kvcPostProcess> drawnPosts; // in list order

protected:
    // The cameras and sub-scenes, then the sector's references.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;
};
