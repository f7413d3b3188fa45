// A Direct3D graphics device on a 64 x 64 offscreen window and helpers that put small
// scenes together: a camera on the z axis looking down -z with a 90 degree field of view,
// quads facing it, lights, materials and bitmaps. Frames are read back through the sink.
#pragma once

#include "kvClassTable.h"
#include "kvD3D9.h"
#include "kvDirect3DClasses.h"
#include "kvDxnsDevice.h"
#include "kvSceneBuild.h"
#include "kvcBitmap.h"
#include "kvcCamera.h"
#include "kvcDxnsGfx.h"
#include "kvcLight.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshEx.h"
#include "kvcObject.h"
#include "kvcScene.h"
#include "kvcTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

constexpr int kvViewSize = 64;

struct kvFrameCapture {
    std::vector<uint32_t> pixels; // 0xRRGGBB, rows top first
    int width = 0, height = 0;
};

inline void kvCaptureSink(void* user, const uint32_t* pixels, int width, int height, int pitch)
{
    auto* capture = static_cast<kvFrameCapture*>(user);
    capture->width = width;
    capture->height = height;
    capture->pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            capture->pixels[size_t(y * width + x)] = pixels[size_t(y) * size_t(pitch / 4) + size_t(x)] & 0xFFFFFF;
}

class kvDxnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        setenv("LP_NUM_THREADS", "0", 0);
#endif
        kvSetOffscreenOutput(1, kvCaptureSink, &capture);
        ASSERT_EQ(RegisterClasses(), 0);
        const kvDisplaySettings settings = {0, kvViewSize, kvViewSize, kvDeviceBehaviour, nullptr, nullptr};
        ASSERT_EQ(RegisterDirect3DClasses(settings), 0);
        gfx = kvDxnsGfx();
        ASSERT_NE(gfx, nullptr);
        device = gfx->device;
        NewScene();
    }
    void TearDown() override
    {
        DropScene();
        UnregisterDirect3DClasses();
        FreeClassTable();
        kvSetOffscreenOutput(0, nullptr, nullptr);
    }

    // An empty scene that clears colour and depth to the background, in place of the last.
    void NewScene()
    {
        DropScene();
        scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
        scene->AddRef();
        scene->flags = kvNodeVisible | kvNodeClearColour | kvNodeClearDepth;
        scene->background = kvBackground;
    }
    void DropScene()
    {
        if (!scene)
            return;
        ReleaseDeviceObjectsLocked(scene, 1);
        kvReleaseRef(scene);
    }

    kvcCamera* AddCamera(float z)
    {
        auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, "CAMERA", scene);
        camera->local.m[14] = z;
        camera->fov = 1.5707964f;
        camera->ratio = 1;
        camera->nearZ = 1;
        camera->farZ = 1000;
        scene->cameras.Append(camera);
        return camera;
    }

    // A square of half-size s in the plane z, wound counter-clockwise seen from +z, with
    // +z normals; faces get the given material ids (two faces).
    static kvcMeshEx* Quad(float s, float z = 0, uint32_t id0 = 0, uint32_t id1 = 0)
    {
        auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
        const kvFloat3 corners[6] = {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, -s, z}, {s, s, z}, {-s, s, z}};
        for (const kvFloat3& p : corners) {
            mesh->positions.Add(p);
            mesh->normals.Add({0, 0, 1});
        }
        mesh->materialIds.Add(id0);
        mesh->materialIds.Add(id1);
        mesh->sphere = {0, 0, z, s * 1.5f};
        return mesh;
    }

    static kvcMaterialStandard* Material(kvColor diffuse)
    {
        auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
        material->diffuse = diffuse;
        return material;
    }

    kvcObject* AddObject(kvcMesh* mesh, kvcMaterial* material, uint32_t flags = kvNodeVisible, float x = 0)
    {
        auto* object = kvAddNodeOf<kvcObject>(kvClassObject, "OBJECT", scene);
        object->flags = flags;
        object->SetMesh(mesh);
        if (material)
            object->AddMaterial(material);
        object->local.m[12] = x;
        return object;
    }

    // A white light shining along -z.
    void AddSun() { kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "SUN", scene)->colour = {1, 1, 1, 1}; }

    // An uncompressed single-level bitmap of width x height pixels, A8R8G8B8.
    static kvcBitmap* Bitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
        bitmap->width = width;
        bitmap->height = height;
        bitmap->format = kvFmtA8R8G8B8;
        bitmap->mipCount = 1;
        bitmap->bytes.AppendBytes(pixels.data(), int32_t(pixels.size() * 4));
        return bitmap;
    }

    static kvcTexture* Texture(kvcBitmap* bitmap)
    {
        auto* texture = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
        texture->SetBitmap(bitmap);
        return texture;
    }

    // Animates nothing: the transforms, then one frame drawn and presented.
    void DrawFrame()
    {
        scene->UpdateTransforms();
        gfx->RenderScene(scene, nullptr);
        gfx->WaitIdle();
    }

    uint32_t Pixel(int x, int y) const { return capture.pixels.at(size_t(y * capture.width + x)); }

    static constexpr uint32_t kvBackground = 0xFF000040;
    kvFrameCapture capture;
    kvcDxnsGfx* gfx = nullptr;
    IDirect3DDevice9* device = nullptr;
    kvcScene* scene = nullptr; // counted
};
