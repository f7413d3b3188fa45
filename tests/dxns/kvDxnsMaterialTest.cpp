// Meshes and materials: the subsets an object's materials split its faces into, the
// vertices written for them, and the device state each recorded state block sets.
#include "kvDxnsTestScene.h"
#include "kvcDxnsMeshEx.h"
#include "kvcDxnsObject.h"

#include <limits>

namespace {

// The render states a subset's block sets, read after applying it over the defaults.
struct kvBlockStates {
    DWORD fvf, cull, blend, source, destination, op, alphaTest, alphaReference, vertexBlend;
    UINT stride;
    D3DMATERIAL9 material;
};

class kvDxnsMeshTest : public kvDxnsTest {
protected:
    kvcDxnsObject* Build(kvcMeshEx* mesh, std::initializer_list<kvcMaterial*> materials, uint32_t flags = kvNodeVisible)
    {
        auto* object = static_cast<kvcDxnsObject*>(AddObject(mesh, nullptr, flags));
        for (kvcMaterial* material : materials)
            object->AddMaterial(material);
        EXPECT_EQ(CreateDeviceObjectsLocked(object, nullptr), 0);
        return object;
    }

    kvBlockStates Apply(const kvDrawSubset& subset)
    {
        gfx->SetDefaultRenderStates();
        device->SetFVF(0);
        subset.block->Apply();
        kvBlockStates s = {};
        device->GetFVF(&s.fvf);
        device->GetRenderState(D3DRS_CULLMODE, &s.cull);
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &s.blend);
        device->GetRenderState(D3DRS_SRCBLEND, &s.source);
        device->GetRenderState(D3DRS_DESTBLEND, &s.destination);
        device->GetRenderState(D3DRS_BLENDOP, &s.op);
        device->GetRenderState(D3DRS_ALPHATESTENABLE, &s.alphaTest);
        device->GetRenderState(D3DRS_ALPHAREF, &s.alphaReference);
        device->GetRenderState(D3DRS_VERTEXBLEND, &s.vertexBlend);
        IDirect3DVertexBuffer9* buffer = nullptr;
        UINT offset = 0;
        device->GetStreamSource(0, &buffer, &offset, &s.stride);
        if (buffer)
            buffer->Release();
        device->GetMaterial(&s.material);
        return s;
    }
};

TEST_F(kvDxnsMeshTest, StateBlocksSetTheMaterialsDocumentedStates)
{
    const struct {
        uint32_t materialFlags, objectFlags;
        float storedReference;
        DWORD cull, blend, alphaTest, alphaReference;
    } cases[] = {
        {0, kvNodeVisible, 0.25f, D3DCULL_CW, FALSE, FALSE, 0},
        {kvMaterialTwoSided, kvNodeVisible, 0.25f, D3DCULL_NONE, FALSE, FALSE, 0},
        {kvMaterialTwoSided, kvNodeVisible | kvObjectAltCulling, 0.25f, D3DCULL_CCW, FALSE, FALSE, 0},
        {kvMaterialBlend | kvMaterialAlphaTest, kvNodeVisible, 0.25f, D3DCULL_CW, TRUE, TRUE, 63},
        // Stored references beyond 0 to 1 (or not a number) clamp.
        {kvMaterialAlphaTest, kvNodeVisible, 1e20f, D3DCULL_CW, FALSE, TRUE, 255},
        {kvMaterialAlphaTest, kvNodeVisible, -1e20f, D3DCULL_CW, FALSE, TRUE, 0},
        {kvMaterialAlphaTest, kvNodeVisible, std::numeric_limits<float>::quiet_NaN(), D3DCULL_CW, FALSE, TRUE, 0},
    };
    for (const auto& c : cases) {
        kvcMaterialStandard* material = Material({0.5f, 0.5f, 0.5f, 0});
        material->flags = c.materialFlags;
        material->alphaReference = c.storedReference;
        material->specular = {0.9f, 0.9f, 0.9f, 10};
        material->sourceBlend = D3DBLEND_ONE;
        material->destinationBlend = D3DBLEND_ONE;
        material->blendOp = D3DBLENDOP_REVSUBTRACT;
        kvcDxnsObject* object = Build(Quad(1), {material}, c.objectFlags);
        ASSERT_EQ(object->subsets.count, 1);
        const kvBlockStates s = Apply(object->subsets[0]);
        EXPECT_EQ(s.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
        EXPECT_EQ(s.stride, 24u);
        EXPECT_EQ(s.cull, c.cull) << "material flags " << c.materialFlags << ", object flags " << c.objectFlags;
        EXPECT_EQ(s.blend, c.blend);
        EXPECT_EQ(s.alphaTest, c.alphaTest);
        if (c.blend) {
            EXPECT_EQ(s.source, DWORD(D3DBLEND_ONE));
            EXPECT_EQ(s.destination, DWORD(D3DBLEND_ONE));
            EXPECT_EQ(s.op, DWORD(D3DBLENDOP_REVSUBTRACT));
        }
        if (c.alphaTest) {
            EXPECT_EQ(s.alphaReference, c.alphaReference);
        }
        EXPECT_EQ(s.vertexBlend, DWORD(D3DVBF_DISABLE));
        // Diffuse alpha 1; the specular colour scaled by the diffuse fourth value (0).
        EXPECT_FLOAT_EQ(s.material.Diffuse.r, 0.5f);
        EXPECT_FLOAT_EQ(s.material.Diffuse.a, 1);
        EXPECT_FLOAT_EQ(s.material.Specular.r, 0);
        EXPECT_FLOAT_EQ(s.material.Specular.a, 1);
        EXPECT_FLOAT_EQ(s.material.Power, 10);
        EXPECT_FLOAT_EQ(s.material.Emissive.r, 0);
    }
}

// Reads a vertex buffer back as floats (our layer keeps write-only buffers readable).
std::vector<float> kvReadVertices(IDirect3DVertexBuffer9* buffer, size_t floats)
{
    void* data = nullptr;
    std::vector<float> v;
    if (SUCCEEDED(buffer->Lock(0, UINT(floats * 4), &data, D3DLOCK_READONLY))) {
        v.assign(static_cast<const float*>(data), static_cast<const float*>(data) + floats);
        buffer->Unlock();
    }
    return v;
}

TEST_F(kvDxnsMeshTest, FacesSplitIntoOneSubsetPerUsedMaterialSlot)
{
    // Five faces with ids 0, 1, 4, 5, 8 over four materials: slot 0 gets faces 0, 2, 4
    // (ids 0, 4, 8), slot 1 faces 1, 3 (ids 1, 5); slots 2 and 3 get nothing.
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    const uint32_t ids[] = {0, 1, 4, 5, 8};
    for (int f = 0; f < 5; ++f) {
        for (int c = 0; c < 3; ++c)
            mesh->positions.Add({float(f), float(c), 0});
        mesh->materialIds.Add(ids[f]);
    }
    kvcMaterialStandard* m[4] = {Material({1, 0, 0, 1}), Material({0, 1, 0, 1}), Material({0, 0, 1, 1}),
                                 Material({1, 1, 1, 1})};
    // Slot 1 is textured through channel 7, which the mesh lacks: zero coordinates.
    m[1]->maps.Add({kvMapDiffuse, 7});
    kvcDxnsObject* first = Build(mesh, {m[0], m[1], m[2], m[3]});
    kvcDxnsObject* second = Build(mesh, {m[0], m[1], m[2], m[3]});
    auto* dxnsMesh = static_cast<kvcDxnsMeshEx*>(mesh);
    ASSERT_EQ(first->subsets.count, 2);
    EXPECT_EQ(first->subsets[0].material, 0);
    EXPECT_EQ(first->subsets[0].triangles, 3);
    EXPECT_EQ(first->subsets[1].material, 1);
    EXPECT_EQ(first->subsets[1].triangles, 2);
    // Each object has buffers of its own in the shared mesh's list.
    ASSERT_EQ(second->subsets.count, 2);
    EXPECT_EQ(first->subsets[1].vertexBuffer, 1);
    EXPECT_EQ(second->subsets[0].vertexBuffer, 2);
    ASSERT_EQ(dxnsMesh->vertexBuffers.count, 4);

    // Slot 0: faces 0, 2, 4 in order; no normals in the mesh: zero normals.
    std::vector<float> v = kvReadVertices(dxnsMesh->vertexBuffers[0], 9 * 6);
    ASSERT_EQ(v.size(), 9u * 6);
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[3 * 6], 2);
    EXPECT_FLOAT_EQ(v[7 * 6 + 1], 1); // face 4, corner 1: y = 1
    EXPECT_FLOAT_EQ(v[6 * 6], 4);
    EXPECT_FLOAT_EQ(v[6 * 6 + 3], 0);
    // Slot 1: 32-byte vertices of faces 1 and 3 with u = v = 0.
    EXPECT_EQ(Apply(first->subsets[1]).stride, 32u);
    v = kvReadVertices(dxnsMesh->vertexBuffers[1], 6 * 8);
    ASSERT_EQ(v.size(), 6u * 8);
    EXPECT_FLOAT_EQ(v[3 * 8], 3);
    EXPECT_FLOAT_EQ(v[3 * 8 + 6], 0);
    EXPECT_FLOAT_EQ(v[3 * 8 + 7], 0);

    // One object releasing the mesh frees the buffers of both.
    ReleaseDeviceObjectsLocked(first, 1);
    EXPECT_EQ(first->subsets.count, 0);
    EXPECT_EQ(dxnsMesh->vertexBuffers.count, 0);
}

TEST_F(kvDxnsMeshTest, TexturedSubsetsTakeTheirChannelsCoordinates)
{
    kvcMeshEx* mesh = Quad(1);
    kvcMeshChannel* channel = mesh->AddChannel(3);
    ASSERT_NE(channel, nullptr);
    for (int i = 0; i < 6; ++i)
        channel->elements.Add({0.25f * float(i), 1 - 0.125f * float(i), 9, 9});
    kvcMaterialStandard* material = Material({1, 1, 1, 1});
    material->maps.Add({kvMapDiffuse, 3});
    kvcDxnsObject* object = Build(mesh, {material});
    ASSERT_EQ(object->subsets.count, 1);
    EXPECT_EQ(Apply(object->subsets[0]).fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    auto* dxnsMesh = static_cast<kvcDxnsMeshEx*>(mesh);
    std::vector<float> v = kvReadVertices(dxnsMesh->vertexBuffers[0], 6 * 8);
    ASSERT_EQ(v.size(), 6u * 8);
    EXPECT_FLOAT_EQ(v[5 * 8 + 5], 1);      // normal z
    EXPECT_FLOAT_EQ(v[5 * 8 + 6], 1.25f);  // u of corner 5
    EXPECT_FLOAT_EQ(v[5 * 8 + 7], 0.375f); // v of corner 5
}

TEST_F(kvDxnsMeshTest, MeshesNeedADirect3DObjectAsOwner)
{
    kvcMeshEx* mesh = Quad(1);
    mesh->AddRef();
    EXPECT_EQ(mesh->CreateDeviceObjects(nullptr), -1);
    EXPECT_EQ(mesh->CreateDeviceObjects(scene), -1);
    kvcDxnsObject* bare = Build(Quad(1), {}); // no material: nothing to build
    EXPECT_EQ(bare->subsets.count, 0);
    mesh->Release();
}

} // namespace
