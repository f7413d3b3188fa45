/*
 * Builds a standard material and checks what survives a save and load, a clone and the creation of
 * device objects. TexturedMaterial supplies the common starting state, two maps and two named
 * textures, with one reference that the caller has to release. The device tests depend on the
 * global kvCurrentGfx: one publishes its own kvcGfx there before calling CreateDeviceObjects and
 * clears it at the end, the other needs it to be null.
 */
#include "kvRenderTestUtil.h"
#include "kvcBaseTexture.h"
#include "kvcClonage.h"
#include "kvcGfx.h"
#include "kvcMaterialStandard.h"

#include <vector>

namespace {

class MaterialTest : public kvRenderTest {};

// Takes no reference. The list that the texture is appended to holds it, so it goes with its
// material unless something else has taken a reference by then.
kvcBaseTexture* NamedTexture(const char* name)
{
    auto* texture = static_cast<kvcBaseTexture*>(CreateObject(kvClassBaseTexture));
    texture->SetName(name);
    return texture;
}

kvcMaterialStandard* TexturedMaterial()
{
    auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
    material->AddRef();
    material->SetName("stone");
    material->flags = kvMaterialBlend | kvMaterialTwoSided;
    material->diffuse = {0.5f, 0.25f, 1, 0};
    material->specular = {1, 1, 1, 20};
    material->alphaReference = 0.5f;
    material->maps.Add({4, 2});
    material->maps.Add({kvMapDiffuse, 1});
    material->textures.Append(NamedTexture("bump.png"));
    material->textures.Append(NamedTexture("stone.png"));
    return material;
}

TEST_F(MaterialTest, RoundTripKeepsTexturesInFileOrder)
{
    kvcMaterialStandard* material = TexturedMaterial();
    // kvRecordTags reads the last record of the container, the root material's, so the records of
    // the two textures do not show up here. Each texture gives one "text" chunk.
    EXPECT_EQ(kvRecordTags(kvSave(material)), (std::vector<std::string>{"name", "flag", "ambi", "diff", "spec", "blop",
        "srcb", "dstb", "ptbi", "mapi", "text", "text"}));
    auto* loaded = static_cast<kvcMaterialStandard*>(kvRoundTrip(material));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->textures.Count(), 2);
    EXPECT_STREQ(loaded->textures[0]->GetName(), "bump.png");
    EXPECT_STREQ(loaded->textures[1]->GetName(), "stone.png");
    EXPECT_EQ(loaded->FindMap(kvMapDiffuse), 1);
    EXPECT_EQ(loaded->textures[1]->RefCount(), 1); // the material's reference only
    loaded->Release();
    material->Release();
}

TEST_F(MaterialTest, UntexturedMaterialWritesNoMapsOrTexturesAndKeepsDefaults)
{
    kvcReference* material = CreateObject(kvClassMaterialStandard);
    material->AddRef();
    // Without a name, maps or textures the "name", "mapi" and "text" chunks are left out
    // altogether. The other eight are written even at their default values.
    EXPECT_EQ(kvRecordTags(kvSave(material)),
        (std::vector<std::string>{"flag", "ambi", "diff", "spec", "blop", "srcb", "dstb", "ptbi"}));
    auto* loaded = static_cast<kvcMaterialStandard*>(kvRoundTrip(material));
    EXPECT_EQ(loaded->ambient.a, 1);
    EXPECT_EQ(loaded->diffuse.r, 1);
    EXPECT_EQ(loaded->alphaReference, 0.25f);
    EXPECT_EQ(loaded->FindMap(kvMapDiffuse), -1);
    loaded->Release();
    material->Release();
}

TEST_F(MaterialTest, TextChunkWithoutTextureAnswersOneAndAddsNothing)
{
    // Reference 5 does not exist; reference 0 is the material itself, not a texture.
    for (uint32_t index : {5u, 0u}) {
        // The four bytes are a little-endian 2. Finding it in flags below shows that a bad texture
        // reference does not cost the object its other data.
        kvBytes bytes = kvContainer(kvClassMaterialStandard, {{"flag", {2, 0, 0, 0}}, {"text", kvBytesOf(index)}});
        auto* material = static_cast<kvcMaterialStandard*>(kvLoad(bytes));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->flags, 2u);
        EXPECT_EQ(material->textures.Count(), 0);
        material->Release();
    }
}

TEST_F(MaterialTest, CopyMapsTexturesThroughTheCloneContext)
{
    kvcMaterialStandard* material = TexturedMaterial();
    auto* clone = static_cast<kvcClonage*>(CreateObject(kvClassClonage));
    clone->AddRef();
    // Has to come before the material is cloned: the material's copy looks for texture copies
    // already made in this context, and otherwise textures[1] would stay the original.
    kvcReference* copiedTexture = clone->CloneObject(material->textures[1]);
    auto* copy = static_cast<kvcMaterialStandard*>(clone->CloneObject(material));
    copy->AddRef();
    ASSERT_EQ(copy->textures.Count(), 2);
    EXPECT_EQ(copy->textures[0], material->textures[0]); // not copied in this context: shared
    EXPECT_EQ(copy->textures[1], copiedTexture);
    EXPECT_EQ(copy->maps.count, 2);
    EXPECT_EQ(copy->specular.a, 20);
    EXPECT_STREQ(copy->GetName(), "stone");
    copy->Release();
    clone->Release();
    material->Release();
}

TEST_F(MaterialTest, CreateDeviceObjectsSharesTexturesByName)
{
    kvcGfx* gfx = static_cast<kvcGfx*>(CreateObject(kvClassGfx));
    gfx->AddRef();
    kvCurrentGfx = gfx;
    kvcMaterialStandard* first = TexturedMaterial();
    kvcMaterialStandard* second = TexturedMaterial();
    // Kept for comparing addresses only. The object may be freed by the swap below, so it must not
    // be dereferenced after that.
    kvcBaseTexture* secondOwn = second->textures[1];
    EXPECT_EQ(first->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(second->CreateDeviceObjects(nullptr), 0);
    EXPECT_EQ(gfx->sharedTextures.Count(), 2);
    EXPECT_EQ(second->textures[0], first->textures[0]);
    EXPECT_EQ(second->textures[1], first->textures[1]);
    EXPECT_NE(second->textures[1], secondOwn); // released: the second's own copies are gone
    // Three holders: the first material, the second one and the shared list of gfx.
    EXPECT_EQ(first->textures[1]->RefCount(), 3);
    first->Release();
    second->Release();
    // Both materials must be released first, since their references would keep the shared textures
    // in use.
    EXPECT_EQ(gfx->PurgeSharedTextures(), 0);
    // Cleared before the release so that the global does not outlive its object, and so that the
    // next test starts without a kvcGfx.
    kvCurrentGfx = nullptr;
    gfx->Release();
}

TEST_F(MaterialTest, CreateDeviceObjectsWithoutDeviceFails)
{
    kvcMaterialStandard* material = TexturedMaterial();
    // The same null argument gives 0 above; the difference here is that kvCurrentGfx is not set.
    EXPECT_EQ(material->CreateDeviceObjects(nullptr), 3);
    material->Release();
}

} // namespace
