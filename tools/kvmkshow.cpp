// kvmkshow: builds the show's scene graph with the engine and saves it as the container
// that the demo embeds.
//   kvmkshow OUTPUT.kv
#include "kvClassTable.h"
#include "kvcClock.h"
#include "kvcWin32File.h"
#include "kvcStorage.h"

#include <cstdio>
#include <cstring>

// The show's timeline: one clock from frame 0 to 1500 at 30 frames per second.
static kvcReference* BuildShow()
{
    auto* clock = static_cast<kvcClock*>(CreateObject(kvClassClock));
    clock->start = 0;
    clock->end = 1500;
    clock->framesPerSecond = 30;
    return clock;
}

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: kvmkshow OUTPUT.kv\n");
        return argc == 2 ? 0 : 1;
    }
    RegisterClasses();
    kvcReference* root = BuildShow();
    root->AddRef();
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    file->AddRef();
    storage->AddRef();
    int result = file->Open(argv[1], kvFileCreate);
    if (result == 0)
        result = storage->Save(file, root);
    storage->Release();
    file->Release();
    root->Release();
    FreeClassTable();
    if (result != 0) {
        std::fprintf(stderr, "kvmkshow: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
