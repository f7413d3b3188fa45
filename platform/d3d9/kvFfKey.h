// The program key: every state that changes the code of a fixed-function program, as named
// fields. It is derived from the device state at a draw, packed into four words to look
// programs up, unpacked again to generate the program's code, and described for the log
// (KV_D3D9_LOG_PROGRAMS=1). Plain values: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct kvD3D9State;
struct kvFvfLayout;

// How a program's vertices reach clip space.
enum kvFfPosition : uint32_t { kvFfPositionXyz, kvFfPositionXyzRhw, kvFfPositionBlended };

// Where a lit colour takes a material colour from (resolved against the vertex format).
enum kvFfSource : uint32_t { kvFfSourceMaterial, kvFfSourceDiffuse, kvFfSourceSpecular };

// The packed form: what the program cache is keyed by.
struct kvFfPackedKey {
    uint32_t w[4];
    bool operator==(const kvFfPackedKey& other) const
    {
        return w[0] == other.w[0] && w[1] == other.w[1] && w[2] == other.w[2] && w[3] == other.w[3];
    }
    bool operator!=(const kvFfPackedKey& other) const { return !(*this == other); }
};

struct kvFfPackedKeyHash {
    size_t operator()(const kvFfPackedKey& key) const
    {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t word : key.w)
            h = (h ^ word) * 0x100000001B3ull;
        return size_t(h ^ (h >> 29));
    }
};

struct kvFfKey {
    static constexpr int kLights = 8;

    // Vertex input.
    uint32_t position;     // kvFfPosition
    uint32_t weights;      // blend weights stored per vertex (blended positions)
    uint32_t indexed;      // the vertex names its palette matrices
    uint32_t normal, diffuse, specular, texcoord; // elements the vertex carries
    // Lighting (all zero when off).
    uint32_t lighting, specularOn, localViewer, normalize;
    uint32_t diffuseSource, specularSource, ambientSource, emissiveSource; // kvFfSource
    uint32_t light[kLights]; // D3DLIGHTTYPE of each enabled light, 0 when off
    // Texture stage 0 and what follows it.
    uint32_t colorOp, colorArg1, colorArg2;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t textured;     // a texture is bound to stage 0
    uint32_t alphaFunc;    // D3DCMPFUNC of the alpha test, 0 when off
    uint32_t specularAdd;  // the specular colour is added after the stage
    uint32_t border;       // bit 0 u, bit 1 v: border addressing done by the shader (no GL border clamp)

    // The key of a draw with this vertex layout in this state.
    static kvFfKey FromState(const kvD3D9State& state, const kvFvfLayout& layout);
    static kvFfKey Unpack(const kvFfPackedKey& packed);
    kvFfPackedKey Pack() const;
    // One line: the packed words, then every field that is not zero ("position=2 weights=3 ...").
    std::string Describe() const;

    bool operator==(const kvFfKey& other) const;
};
