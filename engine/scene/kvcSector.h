// kvcSector: a node that groups part of the scene graph for drawing. Each PrepareRender
// walks the nodes below it into three render lists (every node, the lights, the drawable
// objects) that the renderer draws with the sector's ambient colour.
#pragma once

#include "kvColor.h"
#include "kvcNode.h"

class kvcLight;
class kvcObject;

class kvcSector : public kvcNode {
public:
    static kvcClassInfo Class;

    ~kvcSector() override;

    kvcClassInfo* GetClass() const override;
    // "link", "sect" (1 when unresolved or naming an object that reaches the sector, such
    // as the sector itself or its scene) and "ambi".
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Kept, written and copied; not used for drawing. Both hold counted references, so
    // that an object named only here stays alive for as long as it is listed.
    kvRefArray<kvcReference> links;
    kvRefArray<kvcReference> subSectors;

    kvColor ambient = {0, 0, 0, 0}; // "ambi"

    // The render copy, rebuilt by PrepareRender and read by the render side.
    kvColor drawnAmbient = {0, 0, 0, 0};
    kvRefArray<kvcNode> allNodes;
    kvRefArray<kvcLight> lights;
    kvRefArray<kvcObject> objects; // objects, skins and lines

protected:
    // Main thread, at the frame hand-over, after the subtree's node copies: the three
    // render lists (depth-first pre-order, stopping at nested sectors) and the ambient.
    void PrepareOwnRender() override;
    // The links and sub-sectors, then the node's references. The render lists only
    // repeat nodes of the subtree.
    bool SearchReferences(const kvcReference* target, kvReachSearch& search) override;

private:
    static int32_t Collect(kvcNodeWalker* walker);
};
