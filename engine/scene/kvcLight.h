// Lights: nodes with a colour. A light sits at the fourth row of its drawn matrix and
// shines along -(row 2). The sector collects them each frame; the renderer turns the
// first eight into device lights, choosing the kind by the exact class.
#pragma once

#include "kvColor.h"
#include "kvcNode.h"

class kvcLight : public kvcNode {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    kvColor colour = {0, 0, 0, 0}; // "colr"
};

// Parallel light along the node's -z axis.
class kvcLightDirectional : public kvcLight {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
};

// A point light. The attenuation pair is stored and copied but not used for lighting;
// it is written back only when flag bit 2 (kvLightAttenuation) is set.
class kvcLightOmni : public kvcLight {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    float attenuation[2] = {0, 0}; // "atte"
};

// A point light limited to a cone: inner and outer angle in radians.
class kvcLightSpot : public kvcLightOmni {
public:
    static kvcClassInfo Class;

    kvcClassInfo* GetClass() const override;
    int ReadChunk(const kvChunkHeader& header, kvcStorage* storage) override;
    void WriteChunks(kvcStorage* storage) override;
    int CopyFrom(kvcReference* source, kvcClonage* clone) override;

    float cone[2] = {0, 0}; // "spot"
};
