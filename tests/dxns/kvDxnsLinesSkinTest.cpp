// Line objects (their buffer, sphere and the device state they put back) and skinned
// objects (blend data in their vertices, their palette on the device).
#include "kvDxnsTestScene.h"
#include "kvcDxnsLines.h"
#include "kvcDxnsMeshLines.h"
#include "kvcDxnsMeshSkinEx.h"
#include "kvcDxnsSkin.h"

#include <cstring>

namespace {

// Builds small scenes and checks both sides of the render path: the bytes and bookkeeping left in
// the meshes, and the pixels and device state left by drawing. Line segments turn into a vertex
// buffer inside Render, so those tests update the transforms, hand the scene over with
// PrepareRender, render, and hand over again before reading the sphere. Skinned quads get their
// buffers and state blocks from CreateDeviceObjectsLocked instead, which has to succeed before a
// subset or vertex is read. Where a result could be left over from earlier state, a recognisable
// value is planted on the device first.
constexpr uint32_t kvBlueBackground = 0x000040;

// The skinned tests use this fixture too, for its scene and device, without calling the line
// helpers.
class kvDxnsLinesTest : public kvDxnsTest {
protected:
    kvcDxnsLines* AddLines(std::initializer_list<kvLineSegment> segments, float x = 0)
    {
        auto* lines = kvAddNodeOf<kvcDxnsLines>(kvClassLines, "LINES", scene);
        // Element 12 is the translation along x, so the whole object moves while its segments keep
        // their own coordinates.
        lines->local.m[12] = x;
        lines->AppendSegments(segments.begin(), int32_t(segments.size()));
        return lines;
    }
    static kvcDxnsMeshLines* MeshOf(kvcDxnsLines* lines) { return static_cast<kvcDxnsMeshLines*>(lines->GetMesh()); }
};

TEST_F(kvDxnsLinesTest, UploadsBuildTheBufferAndTheSphereOfTheSegments)
{
    // Expected spheres follow from the extent of the end points: 0 to 2 along x gives centre 1 and
    // radius 1. The second case has two segments of zero length, at 0 and 4, and still has to give
    // centre 2 and radius 2.
    const struct {
        std::vector<kvLineSegment> segments;
        kvSphere sphere;
    } cases[] = {
        {{{0, 0, 0, 2, 0, 0, 0xFF00FF00}}, {1, 0, 0, 1}},
        {{{0, 0, 0, 0, 0, 0, 0xFF00FF00}, {4, 0, 0, 4, 0, 0, 0xFFFF0000}}, {2, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        NewScene();
        auto* lines = kvAddNodeOf<kvcDxnsLines>(kvClassLines, "LINES", scene);
        lines->AppendSegments(c.segments.data(), int32_t(c.segments.size()));
        scene->UpdateTransforms();
        scene->PrepareRender();
        const kvPlane planes[kvPlaneCount] = {}; // uploads happen whatever the culling
        lines->Render(scene, planes);
        kvcDxnsMeshLines* mesh = MeshOf(lines);
        ASSERT_NE(mesh->vertexBuffer, nullptr);
        EXPECT_EQ(mesh->bufferSegments, int32_t(c.segments.size()));
        void* data = nullptr;
        // A segment is two 16-byte vertices, each a position of three floats and then a colour.
        // The 32 bytes locked are therefore the first segment, with its second end at byte 16 and
        // that end's colour at byte 28.
        ASSERT_EQ(mesh->vertexBuffer->Lock(0, 32, &data, D3DLOCK_READONLY), D3D_OK);
        float end[3];
        uint32_t colour = 0;
        std::memcpy(end, static_cast<const uint8_t*>(data) + 16, 12);
        std::memcpy(&colour, static_cast<const uint8_t*>(data) + 28, 4);
        mesh->vertexBuffer->Unlock();
        EXPECT_FLOAT_EQ(end[0], c.segments[0].x1);
        EXPECT_EQ(colour, c.segments[0].colour);
        // The sphere reaches the object at the next hand-over.
        scene->PrepareRender();
        EXPECT_FLOAT_EQ(mesh->sphere.x, c.sphere.x);
        EXPECT_FLOAT_EQ(mesh->sphere.radius, c.sphere.radius);
        EXPECT_FLOAT_EQ(lines->drawnSphere.x, c.sphere.x);
    }
}

TEST_F(kvDxnsLinesTest, TheBufferIsReusedForTheSameCountOnly)
{
    kvcDxnsMeshLines* mesh = static_cast<kvcDxnsMeshLines*>(CreateObject(kvClassMeshLines));
    // No scene object holds this mesh, so the test keeps a reference until its last line.
    mesh->AddRef();
    kvArray<kvLineSegment> segments = {};
    segments.Resize(5);
    mesh->UploadSegments(segments);
    IDirect3DVertexBuffer9* first = mesh->vertexBuffer;
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the old buffer alive after the mesh lets go of it. Without it a
    // new buffer could get the same address, and the comparison after the resize would prove
    // nothing.
    first->AddRef();
    segments[2].x1 = 9;
    mesh->UploadSegments(segments);
    EXPECT_EQ(mesh->vertexBuffer, first);
    segments.Resize(6);
    mesh->UploadSegments(segments);
    EXPECT_NE(mesh->vertexBuffer, first);
    EXPECT_EQ(mesh->bufferSegments, 6);
    first->Release();
    // The count stays at 6 across the release, so the next upload must create a buffer because
    // there is none, not because the count differs.
    mesh->ReleaseDeviceObjects(1);
    EXPECT_EQ(mesh->vertexBuffer, nullptr);
    mesh->UploadSegments(segments);
    EXPECT_NE(mesh->vertexBuffer, nullptr);
    segments.Free();
    mesh->Release();
}

TEST_F(kvDxnsLinesTest, LinesDrawUnlitAndPutTheDeviceStateBack)
{
    kvcCamera* camera = AddCamera(50);
    kvcDxnsLines* lines = AddLines({{-40, 0, 0, 40, 0, 0, 0xFF00FF00}});
    kvcDxnsLines* aside = AddLines({{-1, 0, 0, 1, 0, 0, 0xFFFF0000}}, 900);
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    // The first frame culls with the sphere of no upload yet (a point at the origin,
    // inside); the line crosses the view at mid-height.
    EXPECT_EQ(Pixel(10, 32) & 0x00FF00, 0x00FF00u);
    EXPECT_EQ(Pixel(10, 20), kvBlueBackground);
    EXPECT_TRUE(lines->drawnFlags & kvNodeDrawn);
    // Culled, but its segments were uploaded all the same.
    EXPECT_FALSE(aside->drawnFlags & kvNodeDrawn);
    EXPECT_NE(MeshOf(aside)->vertexBuffer, nullptr);

    // Drawing a line object in the middle of other state changes none of it.
    camera->SetupCamera(0);
    IDirect3DVertexBuffer9* stream = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &stream, nullptr), D3D_OK);
    device->SetStreamSource(0, stream, 0, 32);
    // Position, normal and one texture coordinate pair make 12 + 12 + 8 = 32 bytes, unlike the
    // 16-byte line vertices, so a format or stride left behind by the lines would show.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->BeginScene();
    lines->Render(scene, camera->planes);
    device->EndScene();
    EXPECT_TRUE(lines->drawnFlags & kvNodeDrawn);
    DWORD value = 0;
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, DWORD(TRUE));
    device->GetFVF(&value);
    EXPECT_EQ(value, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 0, stride = 0;
    device->GetStreamSource(0, &bound, &offset, &stride);
    EXPECT_EQ(bound, stream);
    EXPECT_EQ(stride, 32u);
    // GetStreamSource adds a reference to the buffer it returns, which has to be given back
    // besides the one from creation.
    if (bound)
        bound->Release();
    stream->Release();
}

// A skinned quad of one or more influences per corner, every corner on bone `bone`.
kvcMeshSkinEx* kvSkinnedQuad(float s, int32_t influences, int32_t bone)
{
    auto* mesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    const kvFloat3 corners[6] = {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, -s, 0}, {s, s, 0}, {-s, s, 0}};
    for (const kvFloat3& p : corners) {
        mesh->positions.Add(p);
        mesh->normals.Add({0, 0, 1});
        for (int32_t i = 0; i < influences; ++i) {
            // Influence i goes to bone + i with weight 0.1 * (i + 1): three influences from bone 3
            // give bones 3, 4, 5 and weights 0.1, 0.2, 0.3. The weights differ so that a swapped
            // order shows; they need not add up to 1.
            mesh->boneIndices.Add(bone + i);
            mesh->weights.Add(0.1f * float(i + 1));
        }
    }
    // One id per triangle, both 0, so the quad forms a single subset.
    mesh->materialIds.Add(0);
    mesh->materialIds.Add(0);
    mesh->influences = influences;
    mesh->boneMatrices.Add(kvIdentityMatrix);
    // The corners lie about 1.414 * s from the centre, so 1.5 * s encloses them.
    mesh->sphere = {0, 0, 0, s * 1.5f};
    return mesh;
}

TEST_F(kvDxnsLinesTest, SkinnedVerticesCarryTheirWeightsAndBones)
{
    // Direct3D takes the last weight as 1 minus the others, so one fewer is stored than bones are
    // blended. Three influences store 0.1 and 0.2, leaving 0.7 for bone 5. A single influence is
    // written as weight 1 whatever the mesh holds, leaving 0 for the padding bone. Of five
    // influences the first four bones are kept. The stride is 12 for the position, 4 per weight, 4
    // for the bones and 12 for the normal.
    const struct {
        int32_t influences;
        DWORD fvf, blend;
        UINT stride;
        std::vector<float> weights; // written after the position
        std::vector<uint8_t> bones;
    } cases[] = {
        {1, D3DFVF_XYZB2, D3DVBF_1WEIGHTS, 32, {1.0f}, {3, 0, 0, 0}},
        {3, D3DFVF_XYZB3, D3DVBF_2WEIGHTS, 36, {0.1f, 0.2f}, {3, 4, 5, 0}},
        {5, D3DFVF_XYZB4, D3DVBF_3WEIGHTS, 40, {0.1f, 0.2f, 0.3f}, {3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        NewScene();
        kvcMeshSkinEx* mesh = kvSkinnedQuad(1, c.influences, 3);
        auto* skin = kvAddNodeOf<kvcDxnsSkin>(kvClassSkin, "SKIN", scene);
        skin->SetMesh(mesh);
        skin->AddMaterial(Material({1, 1, 1, 1}));
        ASSERT_EQ(CreateDeviceObjectsLocked(skin, nullptr), 0);
        ASSERT_EQ(skin->subsets.count, 1);
        // Starting from the defaults keeps the blend states of the previous case from passing for
        // those of this block.
        gfx->SetDefaultRenderStates();
        skin->subsets[0].block->Apply();
        DWORD fvf = 0, blend = 0, indexed = 0;
        device->GetFVF(&fvf);
        device->GetRenderState(D3DRS_VERTEXBLEND, &blend);
        device->GetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, &indexed);
        device->SetSoftwareVertexProcessing(FALSE);
        EXPECT_EQ(fvf, c.fvf | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL) << c.influences << " influences";
        EXPECT_EQ(blend, c.blend);
        EXPECT_EQ(indexed, DWORD(TRUE));
        IDirect3DVertexBuffer9* buffer = static_cast<kvcDxnsMeshSkinEx*>(mesh)->vertexBuffers[0];
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, c.stride, &data, D3DLOCK_READONLY), D3D_OK);
        const auto* vertex = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < c.weights.size(); ++i) {
            float weight = 0;
            std::memcpy(&weight, vertex + 12 + 4 * i, 4);
            EXPECT_FLOAT_EQ(weight, c.weights[i]);
        }
        const uint8_t* bones = vertex + 12 + 4 * c.weights.size();
        EXPECT_EQ(std::vector<uint8_t>(bones, bones + 4), c.bones);
        float normalZ = 0;
        // Four bone bytes and the normal's x and y come before z, hence 12 bytes on.
        std::memcpy(&normalZ, bones + 12, 4); // the normal follows the blend data
        EXPECT_FLOAT_EQ(normalZ, 1);
        buffer->Unlock();
    }
}

TEST_F(kvDxnsLinesTest, SkinnedObjectsDrawWhereTheirBonesAre)
{
    AddCamera(50);
    AddSun();
    kvcNode* bone = kvAddNode(kvClassNode, "BONE", scene);
    bone->local.m[12] = 25; // the bone carries the quad right of the middle
    auto* skin = kvAddNodeOf<kvcDxnsSkin>(kvClassSkin, "SKIN", scene);
    skin->SetMesh(kvSkinnedQuad(10, 1, 0));
    skin->AddMaterial(Material({1, 0, 0, 1}));
    // Bone index 0 in the vertices refers to this entry. The skin's own node stays at the origin,
    // so a draw that ignored the bone would cover the middle pixel checked below.
    skin->bones.Append(bone);
    ASSERT_EQ(CreateDeviceObjectsLocked(scene, nullptr), 0);
    DrawFrame();
    EXPECT_EQ(Pixel(48, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 32), kvBlueBackground);
    EXPECT_TRUE(skin->drawnFlags & kvNodeDrawn);
    EXPECT_EQ(device->GetSoftwareVertexProcessing(), FALSE);

    // Out of view: no palette is loaded and the drawn bit is cleared.
    D3DMATRIX marker = {};
    // The bone only translates, so loading its matrix would put 1 on the diagonal; a 2 still there
    // after the frame shows that nothing was written.
    marker._11 = marker._22 = marker._33 = 2;
    marker._44 = 1;
    device->SetTransform(D3DTS_WORLDMATRIX(0), &marker);
    // Only the bone moves away, so culling has to follow the bones rather than the skin's node.
    bone->local.m[12] = 5000;
    DrawFrame();
    D3DMATRIX world = {};
    device->GetTransform(D3DTS_WORLDMATRIX(0), &world);
    EXPECT_FLOAT_EQ(world._11, 2);
    EXPECT_FALSE(skin->drawnFlags & kvNodeDrawn);
}

} // namespace
