#include "kvcNode.h"

#include "kvSceneIO.h"
#include "kvcControl.h"

#include <cstdlib>
#include <cstring>

static const kvcClassInfo* const kvNodeBases[] = {&kvcNamable::Class, &kvcRenderable::Class};
kvcClassInfo kvcNode::Class = {kvClassNode, 2, kvNodeBases, "Node", kvCreate<kvcNode>, nullptr};

kvcNode::kvcNode() = default;

kvcNode::~kvcNode()
{
    // A child that other owners keep alive must not point back at a freed parent. The
    // children's device objects are theirs: each frees its own when it is destroyed, and a
    // surviving subtree keeps what it needs to be drawn (the scene releases its whole
    // tree's when it goes). Releasing a surviving child's subtree here instead would, for
    // a chain whose nodes are released from the top, walk the rest of the chain at every
    // level: time in the square of its length.
    for (kvcNode* child : children)
        child->parent = nullptr;
    if (objectMatrix != &world)
        std::free(objectMatrix);
    std::free(pivot);
    kvReleaseRef(controller);
    children.Clear();
}

kvcClassInfo* kvcNode::GetClass() const
{
    return &Class;
}

int kvcNode::ReadChunk(const kvChunkHeader& header, kvcStorage* storage)
{
    if (header.tag == MakeTag("xfrm")) {
        ReadMatrixChunk(storage, local);
        return 0;
    }
    if (header.tag == MakeTag("pvot")) {
        kvMatrix read;
        if (ReadMatrixChunk(storage, read) == 0)
            SetPivot(read);
        return 0;
    }
    if (header.tag == MakeTag("flag")) {
        uint32_t value;
        if (storage->Read(&value, sizeof value) == 0)
            flags = value;
        return 0;
    }
    if (header.tag == MakeTag("chld")) {
        auto* child = ReadReferenceOf<kvcNode>(storage, kvClassNode);
        return child && child->AttachTo(this) == 0 ? 0 : 1;
    }
    if (header.tag == MakeTag("prs ")) {
        auto* control = ReadReferenceOf<kvcControl>(storage, kvClassControl);
        kvAssignRef(controller, control);
        return control ? 0 : 1;
    }
    return kvcNamable::ReadChunk(header, storage);
}

void kvcNode::WriteChunks(kvcStorage* storage)
{
    kvcNamable::WriteChunks(storage);
    WriteMatrixChunk(storage, local, MakeTag("xfrm"));
    if (pivot)
        WriteMatrixChunk(storage, *pivot, MakeTag("pvot"));
    storage->WriteChunk(&flags, sizeof flags, MakeTag("flag"));
    for (kvcNode* child : children)
        storage->WriteReference(child, MakeTag("chld"));
    storage->WriteReference(controller, MakeTag("prs "));
}

int kvcNode::CopyFrom(kvcReference* source, kvcClonage* clone)
{
    int result = kvcNamable::CopyFrom(source, clone);
    if (result != 0)
        return result;
    if (!IsKindOf(source->GetClass(), kvClassNode))
        return -1;
    auto* other = static_cast<kvcNode*>(source);
    for (int i = 0; i < 16; ++i)
        if (i % 4 != 3)
            local.m[i] = other->local.m[i];
    flags = other->flags;
    // Only a destination that has a pivot takes one: the copy keeps its own shape.
    if (pivot)
        SetPivot(other->pivot ? *other->pivot : kvIdentityMatrix);
    for (kvcNode* child : other->children)
        if (auto* copy = static_cast<kvcNode*>(clone->CloneObject(child)))
            copy->AttachTo(this);
    kvAssignRef(controller, MapReference(clone, other->controller));
    return 0;
}

kvcNode* kvcNode::FindNode(const char* text)
{
    kvcNode* found = nullptr;
    Walk(
        [&](kvcNode* node) {
            if (!text || !node->GetName() || std::strcmp(node->GetName(), text) != 0)
                return kvWalkStep::Children;
            found = node;
            return kvWalkStep::Stop;
        },
        [](kvcNode*) {});
    return found;
}

bool kvcNode::SearchReferences(const kvcReference* target, kvReachSearch& search)
{
    for (kvcNode* child : children)
        if (Search(child, target, search))
            return true;
    return kvcNamable::SearchReferences(target, search);
}

int32_t kvcNode::Traverse(kvcNodeWalker* walker)
{
    const bool whole = Walk(
        [walker](kvcNode* node) {
            walker->current = node;
            return walker->callback(walker) == 0 ? kvWalkStep::Stop : kvWalkStep::Children;
        },
        [](kvcNode*) {});
    return whole ? 1 : 0;
}

void kvcNode::Animate()
{
    if (controller)
        controller->Animate(this);
}

// Pre-order, so that a controller sees its parent's world matrix of this frame; the
// derived world-space data of a node follows its whole subtree (a skin's bones may lie
// below it).
void kvcNode::UpdateSubtree(const kvMatrix* rootParentWorld)
{
    Walk(
        [&](kvcNode* node) {
            node->Animate();
            const kvMatrix* parentWorld = node == this ? rootParentWorld : &node->parent->world;
            if (parentWorld)
                MatrixMultiplyAffine(node->world, node->local, *parentWorld);
            else
                node->world = node->local;
            if (node->pivot)
                MatrixMultiplyAffine(*node->objectMatrix, *node->pivot, node->world);
            return kvWalkStep::Children;
        },
        [](kvcNode* node) { node->UpdateWorldData(); });
}

void kvcNode::UpdateTransforms()
{
    UpdateSubtree(nullptr);
}

void kvcNode::UpdateTransformsFrom(const kvMatrix& parentWorld)
{
    UpdateSubtree(&parentWorld);
}

int kvcNode::AttachTo(kvcNode* newParent)
{
    // A node cannot be the child of a node it reaches (itself, a descendant, a node that
    // a skin or sector below it names): the walks of the graph would never end, and the
    // nodes would keep each other alive. Records are read children first, so this is
    // where a reference read in a child's record meets the parents above it.
    if (!newParent || Reaches(newParent))
        return -1;
    AddRef();
    Detach();
    const int32_t index = newParent->children.Append(this);
    if (index >= 0) {
        parent = newParent;
        indexInParent = index;
    }
    Release();
    return index >= 0 ? 0 : -1;
}

void kvcNode::Detach()
{
    if (!parent)
        return;
    AddRef();
    parent->RemoveChild(this);
    parent = nullptr;
    Release();
}

void kvcNode::RemoveChild(kvcNode* child)
{
    for (int32_t i = children.Count() - 1; i >= 0; --i) {
        if (children[i] == child) {
            children.RemoveAt(i);
            children.items.data[children.items.count] = nullptr;
            for (int32_t later = i; later < children.Count(); ++later)
                children[later]->indexInParent = later;
            return;
        }
    }
}

int kvcNode::CreateDeviceObjects(kvcReference*)
{
    int result = 0;
    Walk(
        [&](kvcNode* node) {
            result = node->CreateOwnDeviceObjects();
            return result != 0 ? kvWalkStep::Stop : kvWalkStep::Children;
        },
        [](kvcNode*) {});
    return result;
}

int kvcNode::ReleaseDeviceObjects(int releaseOwned)
{
    if (!releaseOwned) {
        ReleaseOwnDeviceObjects();
        return 0;
    }
    Walk(
        [](kvcNode* node) {
            node->ReleaseOwnDeviceObjects();
            return kvWalkStep::Children;
        },
        [](kvcNode*) {});
    return 0;
}

void kvcNode::PrepareOwnRender()
{
    drawnMatrix = *objectMatrix;
    drawnFlags = flags;
}

void kvcNode::PrepareRender()
{
    Walk([](kvcNode*) { return kvWalkStep::Children; }, [](kvcNode* node) { node->PrepareOwnRender(); });
}

void kvcNode::SetController(kvcControl* control)
{
    kvAssignRef(controller, control);
}

void kvcNode::SetPivot(const kvMatrix& matrix)
{
    if (!pivot) {
        pivot = static_cast<kvMatrix*>(std::malloc(sizeof(kvMatrix)));
        if (!pivot)
            return;
        *pivot = kvIdentityMatrix;
    }
    if (objectMatrix == &world) {
        auto* separate = static_cast<kvMatrix*>(std::malloc(sizeof(kvMatrix)));
        if (!separate) {
            std::free(pivot);
            pivot = nullptr;
            return;
        }
        *separate = kvIdentityMatrix;
        objectMatrix = separate;
    }
    MatrixCopyAffine(*pivot, matrix);
}
