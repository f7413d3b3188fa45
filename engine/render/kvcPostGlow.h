// kvcPostGlow: a glow (bloom) pass. What is brighter than the threshold in the finished
// image is copied into a target of a reduced size, blurred there and added back over the
// image, so bright things shine beyond their edges. The Direct3D class draws it; this
// class holds the stored settings.
#pragma once

#include "kvcPostProcess.h"

#include <cstdint>

class kvcStorage;
class kvcClonage;
struct kvChunkHeader;

class kvcPostGlow : public kvcPostProcess {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    float threshold = 0.6f; // "thrs": colour level (0..1) that starts to glow
    float strength = 1.5f;  // "strg": how strongly the blurred glow is added (0..4)
    float spread = 1.5f;    // "sprd": distance of the blur taps, in pixels of the reduced target
    int32_t reduction = 4;  // "redu": the glow target is the back buffer's size divided by this (1..16)
};
