#include "kvDemo.h"

#include "kvClassTable.h"
#include "kvcBaseTimer.h"
#include "kvcFileMem.h"
#include "kvcStorage.h"

#include <cstdio>

extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;

static const char kvCaption[] = "Quorvex Glimmerdrop";

static void ShowError(const char* text)
{
    std::fprintf(stderr, "%s: %s\n", kvCaption, text);
}

int kvDemo::SetUp()
{
    if (int result = RegisterClasses(); result != 0)
        return result;

    auto* file = static_cast<kvcFileMem*>(CreateObject(kvClassFileMem));
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    file->AddRef();
    storage->AddRef();
    kvcReference* root = nullptr;
    if (file->Open(kvShowContainer, int32_t(kvShowContainer_size)) == 0)
        root = storage->Load(file);
    if (root)
        kvAssignRef(scene, root);
    storage->Release();
    file->Release();
    if (!scene) {
        ShowError("Scene error");
        return -1;
    }
    return 0;
}

void kvDemo::FrameLoop(const kvDemoOptions& options)
{
    kvAssignRef(timer, static_cast<kvcBaseTimer*>(CreateObject(kvClassWin32Timer)));
    timer->Start();
    for (int32_t frame = 0; options.frames < 0 || frame < options.frames; ++frame)
        timer->Tick();
}

void kvDemo::ShutDown()
{
    kvReleaseRef(timer);
    kvReleaseRef(scene);
    FreeClassTable();
}
