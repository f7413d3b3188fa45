// Writes the seed corpus of fuzz_storage_load: small containers saved by the engine,
// covering references (shared, nested), names, payloads, partly read and unknown chunks,
// empty records and the clock.
//   fuzz_storage_load_seeds FOLDER
#include "kvClassTable.h"
#include "kvcClock.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"
#include "kvcTestNode.h"

#include <cstdio>
#include <string>

namespace {

kvcTestNode* Node(const char* name)
{
    auto* node = new kvcTestNode;
    node->SetName(name);
    return node;
}

kvcReference* SharedChild()
{
    kvcTestNode* root = Node("root");
    kvcTestNode* mesh = Node("mesh");
    mesh->payload.AppendBytes("\x01\x02\x03\x04\x05\x06", 6);
    kvcTestNode* a = Node("a");
    kvcTestNode* b = Node("b");
    a->AddChild(mesh);
    b->AddChild(mesh);
    root->AddChild(a);
    root->AddChild(b);
    return root;
}

kvcReference* Chunks()
{
    kvcTestNode* root = Node("chunks");
    root->mark = 0x12345678;
    root->markPadding = 8;
    root->unknownTag = MakeTag("zzzz");
    root->AddChild(new kvcTestNode);
    auto* clock = new kvcClock;
    clock->end = 1500;
    clock->afterMode = kvClockPingPong;
    root->AddChild(clock);
    return root;
}

kvcReference* Chain()
{
    kvcTestNode* root = Node("0");
    kvcTestNode* last = root;
    for (int i = 1; i < 6; ++i) {
        kvcTestNode* next = Node(std::to_string(i).c_str());
        last->AddChild(next);
        last = next;
    }
    root->AddChild(last);
    return root;
}

kvcReference* Clock()
{
    auto* clock = new kvcClock;
    clock->start = 5;
    clock->end = 9;
    return clock;
}

bool Write(kvcReference* root, const std::string& path)
{
    root->AddRef();
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    auto* file = new kvcTestMemoryFile;
    storage->AddRef();
    file->AddRef();
    bool saved = storage->Save(file, root) == 0;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    saved = saved && out && std::fwrite(file->bytes.data, 1, size_t(file->bytes.count), out) == size_t(file->bytes.count);
    if (out)
        saved = std::fclose(out) == 0 && saved;
    file->Release();
    storage->Release();
    root->Release();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_storage_load_seeds FOLDER\n");
        return 1;
    }
    RegisterClasses();
    kvInstallTestClasses();
    const struct {
        const char* name;
        kvcReference* (*build)();
    } seeds[] = {{"shared", SharedChild}, {"chunks", Chunks}, {"chain", Chain}, {"clock", Clock}};
    int failed = 0;
    for (const auto& seed : seeds)
        if (!Write(seed.build(), std::string(argv[1]) + "/" + seed.name + ".kv")) {
            std::fprintf(stderr, "fuzz_storage_load_seeds: cannot write %s/%s.kv\n", argv[1], seed.name);
            failed = 1;
        }
    kvRemoveTestClasses();
    FreeClassTable();
    return failed;
}
