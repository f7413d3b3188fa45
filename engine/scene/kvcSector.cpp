/*
 * Flattens the nodes below a sector into render lists at each frame hand-over, and stores and
 * copies the sector's links, sub-sectors and ambient colour. PrepareOwnRender empties the lists
 * and sends one walker down each child; Collect sorts every visited node by its class and tells
 * the walk whether to go deeper. The links and sub-sectors are counted references, so they take
 * part in the reach search.
 */
#include "kvcSector.h"

#include "kvSceneIO.h"
#include "kvcLight.h"
#include "kvcObject.h"

static const kvcClassInfo* const kvSectorBases[] = {&kvcNode::Class};
kvcClassInfo kvcSector::Class = {kvClassSector, 1, kvSectorBases, "Sector", kvCreate<kvcSector>, nullptr};

enum class kvNodeKind { Light, Object, Sector, Other };

// What the render lists take a node of this class for.
static kvNodeKind kvNodeKindOf(const kvcClassInfo* record)
{
    // The first match decides. A kvcSkin derives from kvcObject and is listed as an object; a
    // kvcScene derives from kvcSector and counts as a sector.
    if (IsKindOf(record, kvClassLight))
        return kvNodeKind::Light;
    if (IsKindOf(record, kvClassObject))
        return kvNodeKind::Object;
    if (IsKindOf(record, kvClassSector))
        return kvNodeKind::Sector;
    return kvNodeKind::Other;
}

// The walker of a sector's collection: the sector being prepared rides along.
struct kvSectorWalker : kvcNodeWalker {
    kvcSector* sector;
    // Belongs to the walker, so it starts afresh with each PrepareOwnRender.
    kvClassMemo<kvNodeKind> kinds;
};

kvcSector::~kvcSector()
{
    links.Clear();
    subSectors.Clear();
    allNodes.Clear();
    lights.Clear();
    objects.Clear();
}

kvcClassInfo* kvcSector::GetClass() const
{
    return &Class;
}

int kvcSector::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    bool link = header.tag == MakeTag("link");
    if (link || header.tag == MakeTag("sect")) {
        // An object of any class is accepted, since both lists hold plain kvcReference pointers.
        kvcReference* object = storage->ReadReference();
        // An object that reaches the sector would keep it alive, and be kept by it.
        if (!object || object->Reaches(this))
            return 1;
        (link ? links : subSectors).Append(object);
        return 0;
    }
    if (header.tag == MakeTag("ambi")) {
        ReadField(storage, ambient);
        return 0;
    }
    return kvcNode::ReadChunk(header, storage);
}

void kvcSector::WriteChunks(kvcStorage* storage)
{
    kvcNode::WriteChunks(storage);
    WriteReferenceList(links, storage, MakeTag("link"));
    WriteReferenceList(subSectors, storage, MakeTag("sect"));
    storage->WriteChunk(&ambient, sizeof ambient, MakeTag("ambi"));
}

int kvcSector::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNode::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassSector))
        return -1;
    auto* other = static_cast<kvcSector*>(source);
    // The copy shares the source's linked objects instead of cloning them, unlike the scene's
    // cameras and frames.
    CopyReferenceList(links, other->links);
    CopyReferenceList(subSectors, other->subSectors);
    ambient = other->ambient;
    return 0;
}

bool kvcSector::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcReference* link : links)
        if (Search(link, target, search))
            return true;
    for (kvcReference* sub : subSectors)
        if (Search(sub, target, search))
            return true;
    return kvcNode::SearchReferences(target, search);
}

// The cast holds because PrepareOwnRender is what installs this callback, with a kvSectorWalker.
// Returning 1 continues below the node and 0 skips its subtree, so a nested sector is itself in
// allNodes but nothing under it is.
int32_t kvcSector::Collect(kvcNodeWalker* walker)
{
    auto* sectorWalker = static_cast<kvSectorWalker*>(walker);
    kvcSector* sector = sectorWalker->sector;
    kvcNode* node = walker->current;
    sector->allNodes.Append(node);
    switch (sectorWalker->kinds.Get(node->GetClass(), kvNodeKindOf)) {
    case kvNodeKind::Light: sector->lights.Append(static_cast<kvcLight*>(node)); return 1;
    case kvNodeKind::Object: sector->objects.Append(static_cast<kvcObject*>(node)); return 1;
    case kvNodeKind::Sector: return 0;
    case kvNodeKind::Other: return 1;
    }
    return 1;
}

void kvcSector::PrepareOwnRender()
{
    kvcNode::PrepareOwnRender();
    // Without this the nodes of earlier frames would stay listed, and kept alive, beside the new
    // ones.
    allNodes.PopAll();
    lights.PopAll();
    objects.PopAll();
    kvSectorWalker walker;
    walker.current = nullptr;
    walker.callback = Collect;
    walker.sector = this;
    // The walk starts at the children: begun at the sector itself, Collect would return 0 at once
    // and leave the sector holding a counted reference to itself.
    for (int32_t i = 0; i < ChildCount(); ++i)
        Child(i)->Traverse(&walker);
    drawnAmbient = ambient;
}
