/*
 * Turns the material slots of an imported mesh into engine materials, each with at most one
 * texture. Material is the way in: it looks in its cache and, on a miss, works out the
 * fixed-function terms and asks Texture for the base colour image, which has a cache of its own.
 * Texture tells the format from the first bytes, decodes a copy as a test and stores the bytes
 * still encoded. A picture that cannot be shown leaves the material untextured and does not stop
 * the import. The references both caches hold end with the importer object, so whoever keeps a
 * material longer needs its own.
 */
#include "kvGltfMaterials.h"

#include "cgltf.h"
#include "kvClassIds.h"
#include "kvGltfDocument.h"
#include "kvcBitmap.h"
#include "kvcMaterialStandard.h"
#include "kvcTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kvAmbientShare = 0.2f;
constexpr float kvDielectricSpecular = 0.04f;
constexpr int kvGlRepeat = 10497;

// The file extension the engine's decoders choose by, from the image's first bytes.
const char* ImageExtension(const kvFileBytes& bytes)
{
    // Each test checks the length first, so an empty or cut-off file falls through to null.
    static const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), png, 4) == 0)
        return ".png";
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return ".jpg";
    return nullptr;
}

// Names a document item in a warning, such as "image 3 'wood'", or just "image 3" when the name is
// null or empty. The index is in both forms because glTF names are optional and may repeat.
std::string Label(const char* kind, const char* name, size_t index)
{
    std::string label = std::string(kind) + " " + std::to_string(index);
    if (name && *name)
        label += " '" + std::string(name) + "'";
    return label;
}

// The image decodes with the engine's own decoders (checked on a copy, so that the stored
// bitmap stays encoded).
bool Decodes(const kvFileBytes& bytes, const std::string& name)
{
    auto* probe = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    if (!probe)
        return false;
    // CreateObject hands the probe over with count 0; this reference is the one the Release below
    // gives back. The name has to be set before DecodeImage, since its extension picks the
    // decoder.
    probe->AddRef();
    probe->SetName(name.c_str());
    probe->flags = kvBitmapEncoded;
    const bool ok = probe->bytes.AppendBytes(bytes.data(), int32_t(bytes.size())) >= 0 && probe->DecodeImage() > 0;
    probe->Release();
    return ok;
}

} // namespace

kvGltfMaterials::kvGltfMaterials(const kvGltfDocument& document, std::vector<std::string>& warnings)
    : document(document), warnings(warnings)
{
}

kvGltfMaterials::~kvGltfMaterials()
{
    // Material enters only finished materials, so these need no null check; the texture map also
    // holds null entries.
    for (auto& entry : materials)
        entry.second->Release();
    for (auto& entry : textures)
        if (entry.second)
            entry.second->Release();
}

kvcTexture* kvGltfMaterials::Texture(const cgltf_texture* source)
{
    if (!source)
        return nullptr;
    const auto found = textures.find(source);
    if (found != textures.end())
        return found->second;
    // The null entry goes in before any check, so each early return below leaves it behind. A
    // second slot with the same texture then gets null from the lookup, without another decode or
    // a repeated warning.
    textures[source] = nullptr;
    const cgltf_data& data = document.Data();
    const std::string label = Label("texture", source->name, size_t(source - data.textures));
    if (!source->image) {
        warnings.push_back(label + " has no image it can show (a compressed or other format); drawn untextured");
        return nullptr;
    }
    kvFileBytes bytes;
    std::string error;
    if (!document.ImageBytes(*source->image, bytes, error))
        return nullptr;
    const char* extension = ImageExtension(bytes);
    // The offset into the document's image array is the image's index, which makes the names:
    // image 2 as PNG gives a bitmap "image2.png" and a texture "image2". The cache goes by glTF
    // texture, not by image, so two textures of one image make two bitmaps.
    const size_t imageIndex = size_t(source->image - data.images);
    const std::string name = "image" + std::to_string(imageIndex) + (extension ? extension : "");
    if (!extension || !Decodes(bytes, name)) {
        warnings.push_back(Label("image", source->image->name, imageIndex) +
                           (extension ? " does not decode" : " is neither PNG nor JPEG") + "; drawn untextured");
        return nullptr;
    }
    if (source->sampler && (source->sampler->wrap_s != kvGlRepeat || source->sampler->wrap_t != kvGlRepeat))
        warnings.push_back(label + ": its sampler clamps or mirrors; the engine repeats every texture");
    auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    auto* texture = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    if (!bitmap || !texture)
        return nullptr;
    bitmap->SetName(name.c_str());
    bitmap->flags = kvBitmapEncoded;
    bitmap->bytes.AppendBytes(bytes.data(), int32_t(bytes.size()));
    texture->SetName(("image" + std::to_string(imageIndex)).c_str());
    texture->SetBitmap(bitmap);
    // This reference belongs to the cache and is matched by the destructor.
    texture->AddRef();
    textures[source] = texture;
    return texture;
}

kvcMaterialStandard* kvGltfMaterials::Material(const kvMeshSlot& slot)
{
    // The mean vertex colour is multiplied into the material, so it must be part of the key: one
    // glTF material used by a white primitive and by a grey one makes two engine materials. The
    // floats are compared exactly. A null material is a valid key too and stands for the default
    // material.
    const std::vector<float> colour(slot.colour, slot.colour + 4);
    const auto key = std::make_pair(static_cast<const void*>(slot.material), colour);
    const auto found = materials.find(key);
    if (found != materials.end())
        return found->second;

    auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
    if (!material)
        return nullptr;
    const cgltf_material* m = slot.material;
    // These starting values, white with metallic and roughness 1, are glTF's defaults and stay in
    // force when the slot has no material.
    float base[4] = {1, 1, 1, 1};
    float metallic = 1, roughness = 1;
    const cgltf_texture* baseTexture = nullptr;
    // Specular-glossiness is read only when the material has no metallic-roughness block. It is
    // treated as a non-metal: glossiness 0.7 becomes metallic 0 and roughness 0.3, and its
    // specular colour is not used.
    if (m && m->has_pbr_specular_glossiness && !m->has_pbr_metallic_roughness) {
        std::copy(m->pbr_specular_glossiness.diffuse_factor, m->pbr_specular_glossiness.diffuse_factor + 4, base);
        metallic = 0;
        roughness = 1 - m->pbr_specular_glossiness.glossiness_factor;
        baseTexture = m->pbr_specular_glossiness.diffuse_texture.texture;
    } else if (m) {
        std::copy(m->pbr_metallic_roughness.base_color_factor, m->pbr_metallic_roughness.base_color_factor + 4, base);
        metallic = m->pbr_metallic_roughness.metallic_factor;
        roughness = m->pbr_metallic_roughness.roughness_factor;
        baseTexture = m->pbr_metallic_roughness.base_color_texture.texture;
    }
    for (int c = 0; c < 4; ++c)
        base[c] *= slot.colour[c];
    // With both values held to 0...1, the diffuse share below stays between 0.5 and 1 and the
    // specular level between 0 and 1.
    metallic = std::clamp(metallic, 0.0f, 1.0f);
    roughness = std::clamp(roughness, 0.0f, 1.0f);

    const std::string name = m && m->name && *m->name ? m->name : "MATERIAL";
    material->SetName(name.c_str());
    float emissive[3] = {0, 0, 0};
    if (m) {
        const float strength = m->has_emissive_strength ? m->emissive_strength.emissive_strength : 1;
        for (int c = 0; c < 3; ++c)
            emissive[c] = m->emissive_factor[c] * strength;
    }
    // An unlit material shows its base colour through the ambient term alone; emission is not
    // added to it.
    if (m && m->unlit) {
        material->ambient = {base[0], base[1], base[2], 1};
        material->diffuse = {0, 0, 0, 0};
    } else {
        const float diffuseShare = 1 - metallic / 2;
        // The floor of 0.03 keeps the division finite for a mirror-smooth surface. Roughness 0.5
        // gives alpha 0.25 and power 2 / 0.0625 - 2 = 30; roughness 0 would give about 2220 and is
        // cut to 128; roughness 1 gives 0 and is raised to 1.
        const float alpha = std::max(roughness * roughness, 0.03f);
        const float power = std::clamp(2 / (alpha * alpha) - 2, 1.0f, 128.0f);
        material->ambient = {base[0] * kvAmbientShare + emissive[0], base[1] * kvAmbientShare + emissive[1],
                             base[2] * kvAmbientShare + emissive[2], 1};
        material->diffuse = {base[0] * diffuseShare, base[1] * diffuseShare, base[2] * diffuseShare, 1 - roughness};
        // Metallic 0 gives 0.04 and metallic 1 the base colour itself; a base of 0.8 at metallic
        // 0.5 gives 0.04 + 0.76 x 0.5 = 0.42.
        auto mix = [&](float b) { return kvDielectricSpecular + (b - kvDielectricSpecular) * metallic; };
        material->specular = {mix(base[0]), mix(base[1]), mix(base[2]), power};
    }
    // The blend factors are set on every material, but the flag that asks for blending is set for
    // BLEND alone.
    material->blendOp = kvBlendOpAdd;
    material->sourceBlend = kvBlendSrcAlpha;
    material->destinationBlend = kvBlendInvSrcAlpha;
    if (m && m->alpha_mode == cgltf_alpha_mode_mask) {
        material->flags |= kvMaterialAlphaTest;
        material->alphaReference = std::clamp(m->alpha_cutoff, 0.0f, 1.0f);
    } else if (m && m->alpha_mode == cgltf_alpha_mode_blend) {
        material->flags |= kvMaterialBlend;
    }
    if (m && m->double_sided)
        material->flags |= kvMaterialTwoSided;
    // The map entry and its texture are added together or not at all, so the two lists stay the
    // same length.
    if (kvcTexture* texture = Texture(baseTexture)) {
        material->maps.Add({kvMapDiffuse, kvImportUvChannel});
        material->textures.Append(texture);
    }
    material->AddRef();
    materials[key] = material;
    return material;
}
