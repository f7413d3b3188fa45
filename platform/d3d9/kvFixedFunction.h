// Fixed-function emulation: a GLSL program per combination of the states that change the
// shader code (kvFfKey), built on first use and cached.
#pragma once

#include "kvFfKey.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Uniform groups a program receives; the device versions each group and a program is sent
// a group again only when its version moved on.
enum kvFfGroup { kvFfTransforms, kvFfLights, kvFfMaterial, kvFfPixel, kvFfScreen, kvFfGroupCount };

struct kvFfProgram {
    uint32_t program;
    int worldView, normalMatrix, projection, screen;
    int matDiffuse, matAmbient, matSpecular, matEmissive, matPower, globalAmbient;
    int lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
    int alphaRef, textureFactor, borderColor;
    uint64_t seen[kvFfGroupCount]; // versions last sent; 0 = never
};

// Uniform-block binding points of the blending palette.
constexpr uint32_t kvPaletteBinding = 0;
constexpr uint32_t kvPaletteNormalBinding = 1;

class kvFfCache {
public:
    // The program for key, building it on a miss. Null when it does not compile.
    // Render side only (needs the current context).
    kvFfProgram* Find(const kvFfPackedKey& key);
    // Deletes every program. Render side only.
    void Clear();

private:
    std::unordered_map<kvFfPackedKey, kvFfProgram, kvFfPackedKeyHash> programs;
};

std::string kvFfVertexSource(const kvFfKey& key);
std::string kvFfFragmentSource(const kvFfKey& key);
