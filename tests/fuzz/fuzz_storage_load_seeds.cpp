// Writes the seed corpus of fuzz_storage_load: small containers saved by the engine,
// covering references (shared, nested), names, payloads, partly read and unknown chunks,
// empty records and the clock, and small scenes holding every scene-graph class; and its
// dictionary: every chunk tag of those and of the further containers given, and the
// class id of every registered class.
//   fuzz_storage_load_seeds FOLDER DICTIONARY [CONTAINER.kv...]
#include "kvClassTable.h"
#include "kvContainerLayout.h"
#include "kvPartFile.h"
#include "kvReadWholeFile.h"
#include "kvSceneBuild.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcKeysFold.h"
#include "kvcLight.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcSkin.h"
#include "kvcStorage.h"
#include "kvcTestMemoryFile.h"
#include "kvcTestNode.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Builder functions each put together a small object graph in memory and return its root without
// taking a reference. main registers the classes, then runs the builders from a table; Saved turns
// each graph into container bytes and releases it, and AddTags parses those bytes to gather their
// chunk tags. The tags sit in one set shared by the seeds and the containers named on the command
// line, and Entry formats each as a dictionary line. The class table must exist before a builder
// runs and is freed last. A failed seed, container or dictionary is reported while the rest of the
// work goes on.
kvcTestNode* Node(const char* name)
{
    auto* node = new kvcTestNode;
    node->SetName(name);
    return node;
}

// A diamond: root holds a and b, and both hold the same mesh, so one object is reached by two
// paths.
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

// Sets the test node's optional fields together, so that one container has a mark with padding
// after it, a tag no class knows, a nameless child and a clock as a child of another class.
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

// Six nodes, "0" to "5", each the only child added to the one before, for nesting depth.
kvcReference* Chain()
{
    kvcTestNode* root = Node("0");
    kvcTestNode* last = root;
    for (int i = 1; i < 6; ++i) {
        kvcTestNode* next = Node(std::to_string(i).c_str());
        last->AddChild(next);
        last = next;
    }
    // The deepest node also becomes a direct child of the root, so "5" is reached both through "4"
    // and from "0". The extra link points down the chain and makes no cycle.
    root->AddChild(last);
    return root;
}

// Here the clock is itself the root, so this container has no node around it.
kvcReference* Clock()
{
    auto* clock = new kvcClock;
    clock->start = 5;
    clock->end = 9;
    return clock;
}

// A scene with nodes, an object with mesh and materials, a camera, every light, a sector
// with links, a frame, a sub-scene and one animated node.
kvcReference* Scene()
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->SetName("scene");
    kvcClock* clock = kvMakeClock(0, 100, 30, 0, 1);
    // The scene lists the same clock that the node's animation uses below, which makes it a shared
    // reference.
    scene->clocks.Append(clock);
    kvcNode* node = kvAddNode(kvClassNode, "node", scene);
    node->SetPivot(kvIdentityMatrix);
    // The counts passed with these arrays, 3 and 2, must match their lengths. The last key of both
    // tracks lies at 101, one past the 100 given to the clock.
    kvKeyPoint3f points[] = {{0, {0, 0, 0}}, {50, {1, 2, 3}}, {101, {4, 5, 6}}};
    kvKeyQuat turns[] = {{0, {0, 0, 0, 1}}, {101, {0, 0, 1, 0}}};
    kvMakePosRotScl(clock, kvMakePointTrack(points, 3), kvMakeQuatTrack(turns, 2), kvMakeConstantPoint({1, 1, 1}),
                    node);
    auto* object = kvAddNodeOf<kvcObject>(kvClassObject, "object", node);
    auto* mesh = static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
    mesh->positions.Add({0, 0, 0});
    mesh->positions.Add({1, 0, 0});
    mesh->positions.Add({0, 1, 0});
    mesh->materialIds.Add(0);
    object->SetMesh(mesh);
    object->AddMaterial(static_cast<kvcMaterial*>(CreateObject(kvClassMaterialStandard)));
    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, "NEW CAMERA 1", scene);
    // The camera is already a child of the scene; listing it here as well gives the file a second
    // reference to it.
    scene->cameras.Append(camera);
    // One light of each class; the flag is ORed in so that flags set at creation stay.
    for (uint32_t id : {kvClassLight, kvClassLightDirectional, kvClassLightOmni, kvClassLightSpot})
        kvAddNode(id, "light", scene)->flags |= kvLightAttenuation;
    auto* sector = kvAddNodeOf<kvcSector>(kvClassSector, "sector", scene);
    sector->links.Append(CreateObject(kvClassKeys));
    sector->subSectors.Append(CreateObject(kvClassSector));
    kvAddNode(kvClassObject, "inner", sector);
    scene->frames.Append(static_cast<kvcFrame*>(CreateObject(kvClassFrame)));
    scene->AddSubScene(static_cast<kvcScene*>(CreateObject(kvClassScene)));
    return scene;
}

// Folded tracks over linear ones, listed by a multi-animation with two clips.
kvcReference* Animation()
{
    // The last two keys keep the slope of the first two: 50 over 100 is 0.5 a step, so 101 holds
    // 50.5.
    kvKeyPoint3f points[] = {{0, {0, 0, 0}}, {100, {50, 0, 0}}, {101, {50.5f, 0, 0}}};
    kvKeyQuat turns[] = {{0, {0, 0, 0, 1}}, {101, {0, 0, 1, 0}}};
    kvcKeysPoint3fLinear* pointTrack = kvMakePointTrack(points, 3);
    kvcKeysQuatLinear* quatTrack = kvMakeQuatTrack(turns, 2);
    auto* pointFold = static_cast<kvcKeysPoint3fLinearFold*>(CreateObject(kvClassKeysPoint3fLinearFold));
    auto* quatFold = static_cast<kvcKeysQuatLinearFold*>(CreateObject(kvClassKeysQuatLinearFold));
    pointFold->SetInner(pointTrack);
    quatFold->SetInner(quatTrack);
    auto* multi = static_cast<kvcMultiAnim*>(CreateObject(kvClassMultiAnim));
    multi->SetName("clips");
    kvcNode* a = kvAddNode(kvClassNode, "a", nullptr);
    multi->nodes.Append(a);
    // b is a child of a and also stands beside it in the list, so it too is reached twice.
    multi->nodes.Append(kvAddNode(kvClassNode, "b", a));
    for (int clip = 0; clip < 2; ++clip) {
        int32_t index = multi->AddClip(kvMakeClock(0, 100, 30, 0, 1));
        // Each clip gets two position and two rotation tracks, as many as there are nodes. Both
        // clips list the same four tracks, and the linear ones are also the inner tracks of the
        // folds, so the graph is full of shared references.
        multi->clips[index].positions.Append(pointFold);
        multi->clips[index].positions.Append(pointTrack);
        multi->clips[index].rotations.Append(quatFold);
        multi->clips[index].rotations.Append(quatTrack);
    }
    return multi;
}

// A skin over two bones and a line object, under a scene.
kvcReference* SkinAndLines()
{
    auto* scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    kvcNode* bone = kvAddNode(kvClassNode, "bone", scene);
    auto* skin = kvAddNodeOf<kvcSkin>(kvClassSkin, "skin", scene);
    auto* mesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    kvBoneMatrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // One matrix for each of the two bones listed below; keep the two counts equal when adding a
    // bone.
    mesh->boneMatrices.Add(identity);
    mesh->boneMatrices.Add(identity);
    skin->SetMesh(mesh);
    skin->bones.Append(bone);
    skin->bones.Append(kvAddNode(kvClassNode, "bone 2", bone));
    kvAddNode(kvClassLines, "lines", scene);
    return scene;
}

// Saves a graph and returns its bytes, or an empty vector if saving fails. The reference taken
// here is the one that keeps the root alive during the save, and releasing it at the end lets the
// graph go, so a caller must not use root afterwards unless it holds its own reference.
std::vector<uint8_t> Saved(kvcReference* root)
{
    root->AddRef();
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    auto* file = new kvcTestMemoryFile;
    storage->AddRef();
    file->AddRef();
    std::vector<uint8_t> bytes;
    // The bytes belong to the memory file and must be copied out before it is released.
    if (storage->Save(file, root) == 0)
        bytes.assign(file->bytes.data, file->bytes.data + file->bytes.count);
    file->Release();
    storage->Release();
    root->Release();
    return bytes;
}

// Four bytes as a dictionary entry: "\xNN\xNN\xNN\xNN".
std::string Entry(uint32_t value)
{
    char text[24];
    // The lowest byte comes first, to match how the value lies in a file: 0x02000005 gives
    // "\x05\x00\x00\x02". The text takes 18 characters and a terminator, within the 24 of the
    // buffer.
    std::snprintf(text, sizeof text, "\"\\x%02X\\x%02X\\x%02X\\x%02X\"", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF, value >> 24);
    return text;
}

// Adds the tag of each chunk in a container to tags; the set drops repeats and keeps the
// dictionary in a stable order.
bool AddTags(const std::vector<uint8_t>& bytes, std::set<uint32_t>& tags)
{
    kvContainerLayout layout;
    // An empty result means the layout was read. On an error the function leaves before it has
    // touched tags.
    if (!kvReadContainerLayout(bytes.data(), bytes.size(), layout).empty())
        return false;
    for (const kvLayoutChunk& chunk : layout.chunks)
        tags.insert(chunk.tag);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_storage_load_seeds FOLDER DICTIONARY [CONTAINER.kv...]\n");
        return 1;
    }
    // The builders call CreateObject, so registration comes before the loop that runs them.
    RegisterClasses();
    kvInstallTestClasses();
    const struct {
        const char* name;
        kvcReference* (*build)();
    } seeds[] = {{"shared", SharedChild}, {"chunks", Chunks}, {"chain", Chain}, {"clock", Clock},
                 {"scene", Scene},   {"animation", Animation}, {"skin_lines", SkinAndLines}};
    // These two are put in by hand, so the dictionary has them whatever the containers hold.
    std::set<uint32_t> tags = {MakeTag("-KV-"), MakeTag("KVTG")};
    int failed = 0;
    for (const auto& seed : seeds) {
        std::vector<uint8_t> bytes = Saved(seed.build());
        std::string path = std::string(argv[1]) + "/" + seed.name + ".kv";
        // The order matters: an empty save is not written, and tags are gathered only from a seed
        // that reached the disk.
        if (bytes.empty() || !kvWriteWholeFile(path, bytes.data(), bytes.size()) || !AddTags(bytes, tags)) {
            std::fprintf(stderr, "fuzz_storage_load_seeds: cannot write %s\n", path.c_str());
            failed = 1;
        }
    }
    // Arguments 1 and 2 are the folder and the dictionary, so containers start at 3.
    for (int i = 3; i < argc; ++i)
        if (kvFileBytes bytes; !kvReadWholeFile(argv[i], bytes) || !AddTags(bytes, tags)) {
            std::fprintf(stderr, "fuzz_storage_load_seeds: %s is not a container\n", argv[i]);
            failed = 1;
        }

    // libFuzzer's dictionary format skips lines that start with # and takes one quoted string a
    // line.
    std::string dictionary = "# Chunk tags and class ids (little-endian) for fuzz_storage_load.\n";
    for (uint32_t tag : tags)
        dictionary += Entry(tag) + "\n";
    // Probes 3 times 256 ids, with the group in the top byte and the index in the low one: group
    // 2, index 5 is 0x02000005. Ids without a class are skipped. A class numbered outside these
    // ranges would need wider loops to be listed.
    for (uint32_t group = 0; group < 3; ++group)
        for (uint32_t index = 0; index < 256; ++index)
            if (kvcClassInfo* record = kvFindClass(group << 24 | index))
                dictionary += Entry(record->id) + "\n";
    if (!kvWriteWholeFile(argv[2], dictionary.data(), dictionary.size())) {
        std::fprintf(stderr, "fuzz_storage_load_seeds: cannot write %s\n", argv[2]);
        failed = 1;
    }
    // Undoes the registration in reverse, while the class table still exists.
    kvRemoveTestClasses();
    FreeClassTable();
    return failed;
}
