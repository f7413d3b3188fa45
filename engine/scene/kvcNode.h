// kvcNode: the element of the scene graph. A named object with a local transform, an
// optional pivot for its own geometry, a world transform recomputed every frame, flag
// bits, ordered children and an optional animation controller.
//
// Live fields (local, world, object matrix, flags) belong to the main thread; the drawn
// matrix and drawn flags are the render copy that PrepareRender takes at the frame
// hand-over and the only node state the render side reads.
#pragma once

#include "kvArray.h"
#include "kvMatrix.h"
#include "kvcNamable.h"
#include "kvcRenderable.h"

#include <cstdint>

class kvcControl;
class kvcNode;

enum kvNodeFlags : uint32_t {
    kvNodeVisible = 0x1,
    kvNodeDrawn = 0x2,       // set by Render in the drawn flags when the node was drawn
    kvNodeClearDepth = 0x4,  // scene, camera
    kvLightAttenuation = 0x4, // omni and spot lights: "atte" is written back
    kvNodeClearStencil = 0x8, // scene, camera
    kvNodeClearColour = 0x10, // scene, camera
    kvObjectAltCulling = 0x10, // object: counter-clockwise face culling
    kvLinesChanged = 0x20,    // lines: the segments changed since the last frame
};

// The record Traverse passes to its callback; callers may extend it with fields of their
// own. A callback result of 0 stops the walk.
struct kvcNodeWalker {
    kvcNode* current;
    int32_t (*callback)(kvcNodeWalker* walker);
};

// What a walk of a subtree (kvcNode::Walk) does after entering a node.
enum class kvWalkStep {
    Children, // on to the node's children
    Skip,     // past the node's children
    Stop,     // ends the walk
};

class kvcNode : public kvcNamable, public kvcRenderable {
public:
    static kvcClassInfo Class;

    kvcNode();
    ~kvcNode() override;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    // The first node of this subtree (depth-first pre-order) named exactly text, or null.
    virtual kvcNode* FindNode(const char* text);
    // Calls the walker's callback on this node and then on its subtree; 0 as soon as a
    // callback returns 0, 1 when the whole subtree was walked.
    virtual int32_t Traverse(kvcNodeWalker* walker);
    // The transform update of a root: world = local.
    virtual void UpdateTransforms();
    // The transform update below a parent: world = local x parent world.
    virtual void UpdateTransformsFrom(const kvMatrix& parentWorld);
    // Makes this node the last child of parent: 0, or -1 (nothing changes) for a null
    // parent or one that this node reaches, which would close an ownership cycle.
    virtual int AttachTo(kvcNode* parent);
    // Removes this node from its parent's children.
    virtual void Detach();

    // The whole subtree's device objects, node before children; the first failure ends it.
    int CreateDeviceObjects(kvcReference* owner) override;
    // This node's device objects, and with releaseOwned those of the whole subtree.
    int ReleaseDeviceObjects(int releaseOwned) override;
    // Main thread, at the frame hand-over: the render copies of the whole subtree.
    void PrepareRender() override;

    // Visits this subtree depth first: enter(node) before a node's children, leave(node)
    // after them (not for a node whose enter stopped the walk). Each node is reached
    // from its parent's children through its index there, so the walk takes neither
    // stack nor memory in proportion to the depth: chains of any length are walked. No
    // callback may change the children of a node of the subtree. False when enter
    // stopped the walk.
    template <class Enter, class Leave>
    bool Walk(Enter enter, Leave leave);

    // Gives the node a pivot (the first three columns of matrix) for its own geometry.
    void SetPivot(const kvMatrix& matrix);
    void SetController(kvcControl* control);

    const kvMatrix* GetPivot() const { return pivot; }
    // pivot x world with a pivot, else the world matrix itself.
    const kvMatrix& GetObjectMatrix() const { return *objectMatrix; }
    kvcNode* GetParent() const { return parent; }
    int32_t ChildCount() const { return children.Count(); }
    kvcNode* Child(int32_t i) const { return children[i]; }
    kvcControl* GetController() const { return controller; }

    kvMatrix local = kvIdentityMatrix;
    kvMatrix world = kvIdentityMatrix;
    kvMatrix drawnMatrix = kvIdentityMatrix; // render copy of the object matrix
    uint32_t flags = kvNodeVisible;
    uint32_t drawnFlags = 0; // render copy of flags; Render may change only kvNodeDrawn

protected:
    // The children.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;
    // The steps that the walks of the subtree take at each node. After the subtree's
    // transform update: world-space data derived from the node's matrices.
    virtual void UpdateWorldData() {}
    // The node's own render copies (the subtree's walk does the children).
    virtual void PrepareOwnRender();
    virtual int CreateOwnDeviceObjects() { return 0; }
    virtual void ReleaseOwnDeviceObjects() {}

private:
    void Animate();
    void UpdateSubtree(const kvMatrix* rootParentWorld);
    void RemoveChild(kvcNode* child);

    kvMatrix* pivot = nullptr;         // owned, optional
    kvMatrix* objectMatrix = &world;   // &world, or an owned matrix once a pivot is set
    kvRefArray<kvcNode> children;
    kvcNode* parent = nullptr;         // plain back-pointer: the parent holds the reference
    int32_t indexInParent = 0;         // where parent's children hold this node
    kvcControl* controller = nullptr;  // counted reference
};

template <class Enter, class Leave>
bool kvcNode::Walk(Enter enter, Leave leave)
{
    kvcNode* node = this;
    for (;;) {
        const kvWalkStep step = enter(node);
        if (step == kvWalkStep::Stop)
            return false;
        if (step == kvWalkStep::Children && node->children.Count() > 0) {
            node = node->children[0];
            continue;
        }
        // Up until a node has a next sibling; the subtree's root ends the walk.
        for (;;) {
            leave(node);
            if (node == this)
                return true;
            kvcNode* up = node->parent;
            const int32_t next = node->indexInParent + 1;
            if (next < up->children.Count()) {
                node = up->children[next];
                break;
            }
            node = up;
        }
    }
}
