// Fixed-function emulation: a GLSL program per combination of the states that change the
// shader code, built on first use and cached. The key is four words you can log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// w[0] vertex input: bits 0-1 position (0 xyz, 1 xyzrhw, 2 blended), 2-3 blend weights
//      used, 4 indexed palette, 5 normal, 6 diffuse, 7 specular, 8 texture coordinates.
// w[1] lighting: bit 0 on, 1 specular, 2 local viewer, 3 normalize normals, 4-5 diffuse
//      source, 6-7 specular source, 8-9 ambient source, 10-11 emissive source (resolved
//      against the vertex: 0 material, 1 vertex diffuse, 2 vertex specular), 16-31 the
//      type of each of the 8 lights, 2 bits each (0 off).
// w[2] stage 0 colour: bits 0-4 op, 5-10 arg 1, 11-16 arg 2, 17 texture bound,
//      18-21 alpha-test function (0 off), 22 specular added after the stage.
// w[3] stage 0 alpha: bits 0-4 op, 5-10 arg 1, 11-16 arg 2.
struct kvFfKey {
    uint32_t w[4];
    bool operator==(const kvFfKey& other) const
    {
        return w[0] == other.w[0] && w[1] == other.w[1] && w[2] == other.w[2] && w[3] == other.w[3];
    }
};

struct kvFfKeyHash {
    size_t operator()(const kvFfKey& key) const
    {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t word : key.w)
            h = (h ^ word) * 0x100000001B3ull;
        return size_t(h ^ (h >> 29));
    }
};

// Uniform groups a program receives; the device versions each group and a program is sent
// a group again only when its version moved on.
enum kvFfGroup { kvFfTransforms, kvFfLights, kvFfMaterial, kvFfPixel, kvFfScreen, kvFfGroupCount };

struct kvFfProgram {
    uint32_t program;
    int worldView, normalMatrix, projection, screen;
    int matDiffuse, matAmbient, matSpecular, matEmissive, matPower, globalAmbient;
    int lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
    int alphaRef, textureFactor;
    uint64_t seen[kvFfGroupCount]; // versions last sent; 0 = never
};

// Uniform-block binding points of the blending palette.
constexpr uint32_t kvPaletteBinding = 0;
constexpr uint32_t kvPaletteNormalBinding = 1;

class kvFfCache {
public:
    // The program for key, building it on a miss. Null when it does not compile.
    // Render side only (needs the current context).
    kvFfProgram* Find(const kvFfKey& key);
    // Deletes every program. Render side only.
    void Clear();
    uint32_t Built() const { return built; }

private:
    std::unordered_map<kvFfKey, kvFfProgram, kvFfKeyHash> programs;
    uint32_t built = 0;
};

std::string kvFfVertexSource(const kvFfKey& key);
std::string kvFfFragmentSource(const kvFfKey& key);
