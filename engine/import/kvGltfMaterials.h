// The engine materials and textures of one glTF document, made once each and shared by
// every object that uses them. A glTF material maps to the fixed-function material by
// these rules (the README's mapping table states them for show makers):
//   diffuse  = base colour x (1 - metallic / 2) x the mean COLOR_0 of the primitive;
//   ambient  = base colour / 5 + emissive (the scene's ambient light is white, so the
//              ambient term is where emission shows);
//   specular = grey 0.04 blended to the base colour by metallic, level 1 - roughness,
//              power 2 / roughness^4 - 2 (Blinn-Phong's match of the GGX lobe), 1 to 128;
//   KHR_materials_unlit: no diffuse and no specular, ambient = base colour;
//   alpha MASK: alpha test at the cutoff; BLEND: source alpha over the picture;
//   double-sided: no culling; the base colour texture on channel kvImportUvChannel.
// Textures keep the PNG or JPEG file as it is (decoded by the engine when drawn). Main
// thread; the cache holds one reference on each material and texture it made.
#pragma once

#include "kvGltfMesh.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class kvGltfDocument;
class kvcMaterialStandard;
class kvcTexture;
struct cgltf_texture;

class kvGltfMaterials {
public:
    kvGltfMaterials(const kvGltfDocument& document, std::vector<std::string>& warnings);
    kvGltfMaterials(const kvGltfMaterials&) = delete;
    kvGltfMaterials& operator=(const kvGltfMaterials&) = delete;
    ~kvGltfMaterials();

    // The material of a mesh slot; null only when out of memory.
    kvcMaterialStandard* Material(const kvMeshSlot& slot);
    int32_t TextureCount() const { return int32_t(textures.size()); }

private:
    kvcTexture* Texture(const cgltf_texture* texture);

    const kvGltfDocument& document;
    std::vector<std::string>& warnings;
    std::map<std::pair<const void*, std::vector<float>>, kvcMaterialStandard*> materials;
    std::map<const void*, kvcTexture*> textures; // null entries: images that cannot be shown
};
