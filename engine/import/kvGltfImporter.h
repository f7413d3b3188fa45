// Importing a glTF 2.0 scene (.gltf with its files, or .glb) into the engine's scene
// graph, and from there into a -KV- container the demo plays. Nodes keep their tree and
// transforms; meshes, materials, textures, cameras, KHR_lights_punctual lights, skins and
// animations map as the README's "Making your own show" table says; what the engine
// cannot show is named in the warnings and the rest imported. One clock (frames at
// clockFps) runs the first animation on every node it moves, its range as long as the
// longest animation; with several animations all of them are kept in a multi-animation.
// Main thread, like all scene building: the class registry must be filled.
#pragma once

#include "kvGltfDocument.h"

#include <string>
#include <vector>

class kvcScene;

struct kvImportOptions {
    float clockFps = 30;
};

// What an import made; the test table and the tool's report read it.
struct kvImportSummary {
    int32_t nodes = 0;      // every node below the scene, cameras and lights included
    int32_t triangles = 0;  // faces drawn, counted per object
    int32_t clips = 0;      // the document's animations
    int32_t cameras = 0;    // the file's own (a made camera is not counted)
    int32_t lights = 0;     // the file's own
    int32_t skins = 0;      // skinned objects
    int32_t lines = 0;      // line segments
    int32_t textures = 0;
    float clockFrames = 0;  // the clock's range end
    bool madeCamera = false;
    bool madeLight = false;
    std::vector<std::string> warnings;
    // kvImportGltfFile: the files the scene is made of (kvGltfDocument::Files), also when
    // it is refused, so that a watcher knows what to look at.
    std::vector<std::string> files;
};

// The scene of a checked document, or null with error. The scene comes back as
// CreateObject gives it (reference count 0).
kvcScene* kvImportGltf(const kvGltfDocument& document, const kvImportOptions& options, kvImportSummary& summary,
                       std::string& error);

// Reads, imports and saves as container bytes in one go; false with error on refusal.
bool kvImportGltfFile(const std::string& path, const kvImportOptions& options, kvImportSummary& summary,
                      kvFileBytes& container, std::string& error);
bool kvImportGltfBytes(const uint8_t* data, size_t size, const std::string& name, const kvImportOptions& options,
                       kvImportSummary& summary, kvFileBytes& container, std::string& error);

// A name ending in .gltf or .glb (any case).
bool kvIsGltfName(const std::string& name);
