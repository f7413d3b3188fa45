// Small glTF 2.0 files written by the tests: float and index accessors packed into one
// buffer carried as a base64 data URI, and the rest of the document (nodes, meshes,
// animations...) given as JSON text by the test. Single-threaded test code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class kvGltfFixture {
public:
    // An accessor of float32 values of type ("SCALAR", "VEC2", "VEC3", "VEC4", "MAT4");
    // returns its index. POSITION accessors need their bounds: withBounds.
    int Floats(const std::vector<float>& values, const char* type, bool withBounds = false);
    int Indices(const std::vector<uint16_t>& values);
    int Joints(const std::vector<uint8_t>& values); // VEC4 of unsigned bytes

    // The whole document: members is the JSON text of everything but "asset", "buffers",
    // "bufferViews" and "accessors" (no leading or trailing comma).
    std::string Document(const std::string& members) const;

private:
    int Add(const void* bytes, size_t size, int componentType, const char* type, size_t count,
            const std::string& extra);

    std::vector<uint8_t> buffer;
    std::vector<std::string> views, accessors;
};

// A triangle list mesh's attributes for one quad in the x-y plane, facing +z, of half size h.
std::string kvQuadPrimitive(kvGltfFixture& gltf, float h, const char* extra = "");
