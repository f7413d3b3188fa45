// kvGltfDocument: one glTF 2.0 file (.gltf with its buffers and images, or .glb) parsed
// by cgltf and checked before anything is built from it: every reference in range, no
// node cycles, every buffer and image present, no required extension we cannot honour.
// Refusals name the problem. Main thread; the document owns the parsed data and the bytes
// it points into.
#pragma once

#include "kvReadWholeFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct cgltf_data;
struct cgltf_image;

class kvGltfDocument {
public:
    kvGltfDocument() = default;
    kvGltfDocument(const kvGltfDocument&) = delete;
    kvGltfDocument& operator=(const kvGltfDocument&) = delete;
    ~kvGltfDocument();

    // Reads a .gltf or .glb file; files it names are found next to it.
    bool Open(const std::string& path, std::string& error);
    // A .glb or a .gltf whose buffers and images are all embedded, from memory; name is
    // what errors call it.
    bool OpenBytes(const uint8_t* data, size_t size, const std::string& name, std::string& error);

    const cgltf_data& Data() const { return *data; }
    // The encoded bytes of an image (from a buffer view, a data URI or a file).
    bool ImageBytes(const cgltf_image& image, kvFileBytes& out, std::string& error) const;
    // The files the document is made of, present or not: its own, then the buffers and
    // images it names by a file uri, each once (only its own when it did not parse; none
    // when it came from memory).
    std::vector<std::string> Files() const;

private:
    bool Parse(std::string& error);
    bool CheckRequiredExtensions(std::string& error) const;
    bool CheckNodes(std::string& error) const;
    bool CheckIndices(std::string& error) const;
    bool CheckImages(std::string& error) const;
    bool CheckMaterials(std::string& error) const;
    bool CheckAttributes(std::string& error) const;

    kvFileBytes bytes; // the file; cgltf points into it (the .glb binary chunk)
    std::string folder; // where the files the document names are looked for
    std::string name;
    bool fromMemory = false;
    cgltf_data* data = nullptr;
};
