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

// The uniform values a program was last sent, so that a value it holds is not sent again.
// A group's values are known once the program has received that group (seen).
struct kvFfUniformValues {
    float worldView[16], normalMatrix[9], projection[16], screen[4];
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4], matPower[1], globalAmbient[4];
    float lightDiffuse[32], lightSpecular[32], lightAmbient[32], lightPosition[32], lightDirection[32],
        lightAttenuation[32], lightSpot[32];
    float alphaRef[1], textureFactor[4], borderColor[4];
};

struct kvFfProgram {
    uint32_t program;
    int worldView, normalMatrix, projection, screen;
    int matDiffuse, matAmbient, matSpecular, matEmissive, matPower, globalAmbient;
    int lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
    int alphaRef, textureFactor, borderColor;
    uint64_t seen[kvFfGroupCount]; // versions last sent; 0 = never
    kvFfUniformValues held;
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

// Compiles the two GLSL sources (each with its preamble already) and links them: the
// program, or 0 when a shader does not compile (its log goes to stderr) or the link fails.
// Render side only (needs the current context).
uint32_t kvGlBuildProgram(const std::string& vertexSource, const std::string& fragmentSource);
