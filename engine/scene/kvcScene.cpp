/*
 * Keeps a scene's counted lists of cameras, frames, post-processes, clocks and sub-scenes, and
 * carries each per-frame step down into the sub-scenes. Entries read from storage pass a reach
 * test before they are appended, because the recursion here has no other guard against a loop.
 * PrepareRender copies the camera, frame and post-process lists into their drawn counterparts and
 * prepares each entry, so the live lists can change while the copies are drawn. Device objects are
 * created and released through the live lists.
 */
#include "kvcScene.h"

#include "kvSceneIO.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrame.h"
#include "kvcPostProcess.h"

// Only the address of the base record is stored, so the table is valid whatever order the static
// objects of the program are initialised in.
static const kvcClassInfo* const kvSceneBases[] = {&kvcSector::Class};
kvcClassInfo kvcScene::Class = {kvClassScene, 1, kvSceneBases, "Scene", kvCreate<kvcScene>, nullptr};

kvcScene::kvcScene()
{
    // Assigned, not or-ed in: a flag set by a base constructor does not survive unless it is named
    // here.
    flags = kvNodeVisible | kvNodeClearDepth | kvNodeClearColour;
}

kvcScene::~kvcScene()
{
    // Must come before the lists are cleared, because it walks frames, postProcesses and subScenes
    // to reach their device objects. Inside the destructor the call resolves to this class's own
    // version.
    ReleaseDeviceObjects(1);
    cameras.Clear();
    frames.Clear();
    postProcesses.Clear();
    clocks.Clear();
    subScenes.Clear();
    drawnCameras.Clear();
    drawnFrames.Clear();
    drawnPosts.Clear();
}

kvcClassInfo* kvcScene::GetClass() const
{
    return &Class;
}

// Appends the referenced object to the holder's list when it is of class id and does not
// reach the holder (an ownership cycle); 1 otherwise.
template <class T>
static int ReadListEntry(kvRefArray<T>& list, kvcStorage* storage, uint32_t id, kvcScene* holder)
{
    T* object = ReadReferenceOf<T>(storage, id);
    if (!object || object->Reaches(holder))
        return 1;
    list.Append(object);
    return 0;
}

int kvcScene::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    switch (header.tag) {
    case MakeTag("came"): return ReadListEntry(cameras, storage, kvClassCamera, this);
    case MakeTag("fram"): return ReadListEntry(frames, storage, kvClassFrame, this);
    case MakeTag("post"): return ReadListEntry(postProcesses, storage, kvClassPostProcess, this);
    case MakeTag("clok"): return ReadListEntry(clocks, storage, kvClassClock, this);
    // An unresolved reference needs no test here: AddSubScene turns null into -1, which becomes 1
    // like its other failures.
    case MakeTag("scen"): return AddSubScene(ReadReferenceOf<kvcScene>(storage, kvClassScene)) == 0 ? 0 : 1;
    case MakeTag("bckg"): ReadField(storage, background); return 0;
    default: return kvcSector::ReadChunk(header, storage);
    }
}

void kvcScene::WriteChunks(kvcStorage* storage)
{
    kvcSector::WriteChunks(storage);
    WriteReferenceList(cameras, storage, MakeTag("came"));
    storage->WriteChunk(&background, sizeof background, MakeTag("bckg"));
    WriteReferenceList(frames, storage, MakeTag("fram"));
    WriteReferenceList(postProcesses, storage, MakeTag("post"));
    WriteReferenceList(clocks, storage, MakeTag("clok"));
    WriteReferenceList(subScenes, storage, MakeTag("scen"));
}

// Rebuilds list from clones of the source's elements, in order.
template <class T>
static void CloneList(kvRefArray<T>& list, const kvRefArray<T>& source, kvcClonage* clone)
{
    // Emptied first, so that copying into a scene that already has entries replaces them. A clone
    // that comes back null is left out, and the list is then shorter than the source's.
    list.PopAll();
    for (T* object : source)
        if (auto* copy = static_cast<T*>(clone->CloneObject(object)))
            list.Append(copy);
}

int kvcScene::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcSector::CopyFrom(source, clone);
    if (result != 0)
        return result;
    // The base copy accepts a source that is a sector but no scene; this test must pass before the
    // cast below may be used.
    if (!IsKindOf(source->GetClass(), kvClassScene))
        return -1;
    auto* other = static_cast<kvcScene*>(source);
    CloneList(cameras, other->cameras, clone);
    CloneList(frames, other->frames, clone);
    CloneList(postProcesses, other->postProcesses, clone);
    CloneList(subScenes, other->subScenes, clone);
    background = other->background;
    return 0;
}

bool kvcScene::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcCamera* camera : cameras)
        if (Search(camera, target, search))
            return true;
    for (kvcScene* sub : subScenes)
        if (Search(sub, target, search))
            return true;
    return kvcSector::SearchReferences(target, search);
}

int kvcScene::AddSubScene(kvcScene* scene)
{
    // A scene nested in itself would update, prepare and draw forever, and never be freed.
    if (!scene || scene->Reaches(this))
        return -1;
    // A negative result from Append means the scene was not added.
    return subScenes.Append(scene) < 0 ? -1 : 0;
}

void kvcScene::UpdateTransforms()
{
    for (int32_t i = 0; i < ChildCount(); ++i)
        Child(i)->UpdateTransforms();
    for (kvcScene* sub : subScenes)
        sub->UpdateTransforms();
}

void kvcScene::UpdateTransformsFrom(const kvMatrix&) {}

int kvcScene::AttachTo(kvcNode*)
{
    return -1;
}

void kvcScene::Detach() {}

void kvcScene::DrawScene()
{
    for (kvcScene* sub : subScenes)
        sub->DrawScene();
}

// The first nonzero result ends the walk and is returned; what was created before it stays in
// place, and nothing after it is attempted. The owner argument is ignored.
int kvcScene::CreateDeviceObjects(kvcReference*)
{
    for (kvcFrame* frame : frames)
        if (int result = frame->CreateDeviceObjects(nullptr); result != 0)
            return result;
    for (kvcPostProcess* post : postProcesses)
        if (int result = post->CreateDeviceObjects(nullptr); result != 0)
            return result;
    if (int result = kvcNode::CreateDeviceObjects(nullptr); result != 0)
        return result;
    for (kvcScene* sub : subScenes)
        if (int result = sub->CreateDeviceObjects(nullptr); result != 0)
            return result;
    return 0;
}

int kvcScene::ReleaseDeviceObjects(int releaseOwned)
{
    // Frames and post-processes are released with 1 whatever the caller passed, while the node
    // part and the sub-scenes receive the caller's value.
    kvcNode::ReleaseDeviceObjects(releaseOwned);
    for (kvcFrame* frame : frames)
        frame->ReleaseDeviceObjects(1);
    for (kvcPostProcess* post : postProcesses)
        post->ReleaseDeviceObjects(1);
    for (kvcScene* sub : subScenes)
        sub->ReleaseDeviceObjects(releaseOwned);
    return 0;
}

// Orders frames by ascending depth. An insertion sort: the lists are short, it needs no
// memory, and a stored depth that is not a number cannot lead it outside the array.
static void SortByDepth(kvRefArray<kvcFrame>& frames)
{
    kvcFrame** f = frames.begin();
    // Depths 3, 1, 2 become 1, 3, 2 after the first pass and 1, 2, 3 after the second. The strict
    // comparison leaves frames of equal depth in list order. The pointers only change places, so
    // no reference count changes.
    for (int32_t i = 1; i < frames.Count(); ++i) {
        kvcFrame* frame = f[i];
        int32_t j = i;
        for (; j > 0 && f[j - 1]->renderBounds.depth > frame->renderBounds.depth; --j)
            f[j] = f[j - 1];
        f[j] = frame;
    }
}

void kvcScene::PrepareRender()
{
    kvcSector::PrepareRender();
    CopyReferenceList(drawnCameras, cameras);
    for (kvcCamera* camera : drawnCameras)
        camera->PrepareRender();
    CopyReferenceList(drawnFrames, frames);
    for (kvcFrame* frame : drawnFrames)
        frame->PrepareRender();
    // Sorted after every frame has prepared, so that the depths compared are those the frames hold
    // for this hand-over. Only the drawn copy is reordered; frames keeps its own order.
    SortByDepth(drawnFrames);
    CopyReferenceList(drawnPosts, postProcesses);
    for (kvcPostProcess* post : drawnPosts)
        post->PrepareRender();
    for (kvcScene* sub : subScenes)
        sub->PrepareRender();
}

// A clock listed both here and in a sub-scene is stepped once for each listing.
void kvcScene::AdvanceClocks(float seconds)
{
    for (kvcClock* clock : clocks)
        clock->AdvanceClock(seconds);
    for (kvcScene* sub : subScenes)
        sub->AdvanceClocks(seconds);
}
