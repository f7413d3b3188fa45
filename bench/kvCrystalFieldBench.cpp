// The drawing side's processor time per draw at scale: a field of 14,000 crystals (three
// meshes, three materials, one light), every one in view, drawn at 320x180 so that the
// rasteriser is not the limit. The device draws inline here, so the main thread's processor
// time is the drawing thread's: the engine's walk, the layer's state and uniforms and
// Mesa's front end, not llvmpipe's rasteriser threads.
//   kv_crystal_field_bench [--objects N] [--frames N]
#include "kvBenchCommandLine.h"
#include "kvClassTable.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDirect3DClasses.h"
#include "kvSceneBuild.h"
#include "kvShowMesh.h"
#include "kvcCamera.h"
#include "kvcDxnsGfx.h"
#include "kvcLight.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshEx.h"
#include "kvcObject.h"
#include "kvcScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Builds a square grid of crystals under one directional light and one camera, then times how long
// the calling thread takes to draw it. The objects share three meshes and three materials, so the
// cost measured is that of many draws rather than of many resources. main registers the classes
// first, since the scene is made through them, and draws one frame untimed. Clock and counter
// readings on either side of the timed loop are then subtracted and divided into figures per frame
// and per draw.
kvcScene* BuildField(int objects)
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->AddRef();
    scene->flags = kvNodeVisible | kvNodeClearColour | kvNodeClearDepth;
    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, "CAMERA", scene);
    // Elements 12 to 14 of a local matrix are its translation: the camera is raised by 40 and set
    // back by 420, a distance that lies between nearZ and farZ.
    camera->local.m[13] = 40;
    camera->local.m[14] = 420;
    camera->fov = 1.2f;
    camera->ratio = 16.0f / 9.0f;
    camera->nearZ = 1;
    camera->farZ = 2000;
    scene->cameras.Append(camera);
    kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "SUN", scene)->colour = {1, 1, 1, 1};
    kvcMeshEx* shapes[3] = {kvMakeCrystal(6, 1.5f, 6, 2.5f), kvMakeCrystal(5, 2, 4, 3), kvMakeCrystal(4, 1.2f, 8, 2)};
    kvcMaterialStandard* looks[3];
    const kvColor colours[3] = {{0.35f, 0.75f, 1, 1}, {0.75f, 0.45f, 1, 1}, {0.5f, 1, 0.6f, 1}};
    for (int i = 0; i < 3; ++i) {
        looks[i] = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
        looks[i]->diffuse = colours[i];
        looks[i]->specular = {0.4f, 0.4f, 0.5f, 20};
    }
    // The smallest square that holds every object: 14000 gives 119, as 118 * 118 is only 13924.
    // The last row may be part empty.
    const int side = int(std::ceil(std::sqrt(double(objects))));
    for (int i = 0; i < objects; ++i) {
        auto* crystal = kvAddNodeOf<kvcObject>(kvClassObject, "CRYSTAL", scene);
        crystal->flags = kvNodeVisible;
        crystal->SetMesh(shapes[i % 3]);
        // The material advances once per three objects, so nine in a row cover every pairing of
        // mesh and material: object 4 gets mesh 1 with material 1.
        crystal->AddMaterial(looks[(i / 3) % 3]);
        // Integer halving centres the grid: with a side of 119, columns 0 to 118 become -59 to 59,
        // so x runs from -295 to 295.
        crystal->local.m[12] = float(i % side - side / 2) * 5;
        crystal->local.m[13] = float(i / side - side / 2) * 4;
    }
    return scene;
}

} // namespace

int main(int argc, char** argv)
{
    int objects = 14000, frames = 30;
    for (int i = 1; i < argc; ++i) {
        if (!kvCountOption(argc, argv, i, "--objects", objects) && !kvCountOption(argc, argv, i, "--frames", frames)) {
            std::fprintf(stderr, "usage: kv_crystal_field_bench [--objects N] [--frames N]\n");
            return 2;
        }
    }
    kvSetOffscreenOutput(1, nullptr, nullptr);
    const kvDisplaySettings settings = {0, 320, 180, kvDeviceBehaviour, nullptr, nullptr, 0};
    if (RegisterClasses() != 0 || RegisterDirect3DClasses(settings) != 0) {
        std::fprintf(stderr, "kv_crystal_field_bench: no graphics device\n");
        return 1;
    }
    auto* gfx = static_cast<kvcDxnsGfx*>(kvCurrentGfx);
    gfx->multiprocessor = 0;
    kvcScene* scene = BuildField(objects);
    scene->UpdateTransforms();
    CreateDeviceObjectsLocked(scene, nullptr);
    gfx->RenderScene(scene, nullptr); // the warm-up pass and the uploads
    // Read after the warm-up frame, so that its draws and calls drop out of the differences below.
    kvD3D9Stats before;
    kvGetD3D9Stats(&before);
    const double start = kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    for (int frame = 0; frame < frames; ++frame) {
        scene->UpdateTransforms();
        gfx->RenderScene(scene, nullptr);
    }
    const double spent = kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - start;
    kvD3D9Stats after;
    kvGetD3D9Stats(&after);
    const double draws = double(after.drawCalls - before.drawCalls);
    std::printf("crystal field: %d objects, %d frames, %.0f draws a frame\n", objects, frames, draws / frames);
    // spent is in milliseconds: 600 over 30 frames would print 20 ms a frame and 50 frames a
    // second.
    std::printf("drawing thread: %.2f ms a frame, %.2f us a draw (%.0f frames a second if it alone set the rate)\n",
                spent / frames, 1000 * spent / draws, 1000 * frames / spent);
    std::printf("GL state and uniform calls: %.0f a frame sent, %.0f left out\n",
                double(after.glCalls - before.glCalls) / frames,
                double(after.glCallsLeftOut - before.glCallsLeftOut) / frames);
    // Teardown runs in the reverse order of the setup: device objects, scene, Direct3D classes,
    // class table.
    ReleaseDeviceObjectsLocked(scene, 1);
    kvReleaseRef(scene);
    UnregisterDirect3DClasses();
    FreeClassTable();
    return 0;
}
