// kvcPosRotScl: the controller that rebuilds a node's local matrix from a position, a
// rotation and a scale track: scale along the node's own axes, then rotate, then move.
#pragma once

#include "kvcControl.h"

#include <cstdint>

class kvcKeys;

class kvcPosRotScl : public kvcControl {
public:
    static kvcClassInfo Class;

    ~kvcPosRotScl() override;

    kvcClassInfo* GetClass() const override;
    // "posk", "rotk", "sclk": the tracks; 1 when a reference does not resolve or names a
    // track of the wrong value type (the channel is then empty).
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;
    // Without its clock or any of its three tracks the controller leaves the node as it is.
    void Animate(kvcNode* node) override;

    // Sets a channel; a track of the wrong value type leaves it empty. 0, or -1 then.
    int SetPosition(kvcKeys* track);
    int SetRotation(kvcKeys* track);
    int SetScale(kvcKeys* track);

    kvcKeys* GetPosition() const { return position; }
    kvcKeys* GetRotation() const { return rotation; }
    kvcKeys* GetScale() const { return scale; }

private:
    // Each track is a counted reference; each cursor is its search position.
    kvcKeys* position = nullptr;
    int32_t positionCursor = 0;
    kvcKeys* rotation = nullptr;
    int32_t rotationCursor = 0;
    kvcKeys* scale = nullptr;
    int32_t scaleCursor = 0;
};
