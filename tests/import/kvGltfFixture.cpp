/*
 * Turns arrays of numbers into a complete glTF document held in one string. Each array is appended
 * to a shared byte buffer with its own view and accessor, and the index returned is what the
 * caller writes into its JSON. Document encodes the buffer as it stands at that moment, so
 * whatever the JSON refers to has to be added before it is called.
 */
#include "kvGltfFixture.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero here and become '=' below: the single byte 0x4D gives
        // "TQ==".
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

int Components(const char* type)
{
    const std::string t = type;
    // MAT4 takes the last branch, and so does a misspelt type, which would then be counted sixteen
    // floats at a time.
    return t == "SCALAR" ? 1 : t == "VEC2" ? 2 : t == "VEC3" ? 3 : t == "VEC4" ? 4 : 16;
}

} // namespace

int kvGltfFixture::Add(const void* bytes, size_t size, int componentType, const char* type, size_t count,
                       const std::string& extra)
{
    // glTF wants accessor data aligned to its component size. Three uint16 indices take 6 bytes,
    // so the next array starts at 8; without the padding, floats there would be misaligned.
    while (buffer.size() % 4)
        buffer.push_back(0);
    const size_t offset = buffer.size();
    buffer.insert(buffer.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size) + "}");
    // Views and accessors grow in step, one of each per call, so both have the same index.
    accessors.push_back("{\"bufferView\":" + std::to_string(views.size() - 1) + ",\"componentType\":" +
                        std::to_string(componentType) + ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type +
                        "\"" + extra + "}");
    return int(accessors.size() - 1);
}

int kvGltfFixture::Floats(const std::vector<float>& values, const char* type, bool withBounds)
{
    const int n = Components(type);
    std::string extra;
    if (withBounds) {
        std::vector<float> lo(size_t(n), std::numeric_limits<float>::max()), hi(size_t(n), -std::numeric_limits<float>::max());
        for (size_t i = 0; i < values.size(); ++i) {
            // Values are interleaved, so i % n picks the component: in a VEC3 array, value 4 is
            // the y of element 1.
            lo[i % size_t(n)] = std::min(lo[i % size_t(n)], values[i]);
            hi[i % size_t(n)] = std::max(hi[i % size_t(n)], values[i]);
        }
        auto list = [](const std::vector<float>& v) {
            std::string s = "[";
            for (size_t i = 0; i < v.size(); ++i) {
                if (i)
                    s += ',';
                s += std::to_string(v[i]);
            }
            return s + "]";
        };
        extra = ",\"min\":" + list(lo) + ",\"max\":" + list(hi);
    }
    // The count is in elements, not floats: 12 floats of VEC3 make 4.
    return Add(values.data(), values.size() * sizeof(float), 5126, type, values.size() / size_t(n), extra);
}

int kvGltfFixture::Indices(const std::vector<uint16_t>& values)
{
    return Add(values.data(), values.size() * 2, 5123, "SCALAR", values.size(), "");
}

int kvGltfFixture::Joints(const std::vector<uint8_t>& values)
{
    return Add(values.data(), values.size(), 5121, "VEC4", values.size() / 4, "");
}

std::string kvGltfFixture::Document(const std::string& members) const
{
    std::string json = "{\"asset\":{\"version\":\"2.0\"},";
    json += "\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
            ",\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) + "\"}],";
    auto join = [](const std::vector<std::string>& parts) {
        std::string s;
        for (size_t i = 0; i < parts.size(); ++i)
            s += (i ? "," : "") + parts[i];
        return s;
    };
    json += "\"bufferViews\":[" + join(views) + "],\"accessors\":[" + join(accessors) + "]";
    if (!members.empty())
        json += "," + members;
    return json + "}";
}

std::string kvQuadPrimitive(kvGltfFixture& gltf, float h, const char* extra)
{
    // Counter-clockwise seen from +z, so both triangles below face the way the normals point.
    const int p = gltf.Floats({-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0}, "VEC3", true);
    const int n = gltf.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int uv = gltf.Floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
    const int i = gltf.Indices({0, 1, 2, 0, 2, 3});
    // extra follows the index number directly, so it must be empty or begin with a comma.
    return "{\"attributes\":{\"POSITION\":" + std::to_string(p) + ",\"NORMAL\":" + std::to_string(n) +
           ",\"TEXCOORD_0\":" + std::to_string(uv) + "},\"indices\":" + std::to_string(i) + extra + "}";
}
