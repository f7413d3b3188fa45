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
    for (kvcNode* child : children) {
        child->ReleaseDeviceObjects(1);
        // A child that other owners keep alive must not point back at a freed parent.
        if (child->parent == this)
            child->parent = nullptr;
    }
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
    if (text && GetName() && std::strcmp(GetName(), text) == 0)
        return this;
    for (kvcNode* child : children)
        if (kvcNode* found = child->FindNode(text))
            return found;
    return nullptr;
}

bool kvcNode::SearchReferences(const kvcReference* target, uint32_t search)
{
    for (kvcNode* child : children)
        if (Search(child, target, search))
            return true;
    return kvcNamable::SearchReferences(target, search);
}

int32_t kvcNode::Traverse(kvcNodeWalker* walker)
{
    walker->current = this;
    if (walker->callback(walker) == 0)
        return 0;
    for (kvcNode* child : children)
        if (child->Traverse(walker) == 0)
            return 0;
    return 1;
}

void kvcNode::Animate()
{
    if (controller)
        controller->Animate(this);
}

void kvcNode::FinishUpdate()
{
    if (pivot)
        MatrixMultiplyAffine(*objectMatrix, *pivot, world);
    for (kvcNode* child : children)
        child->UpdateTransformsFrom(world);
}

void kvcNode::UpdateTransforms()
{
    Animate();
    world = local;
    FinishUpdate();
}

void kvcNode::UpdateTransformsFrom(const kvMatrix& parentWorld)
{
    Animate();
    MatrixMultiplyAffine(world, local, parentWorld);
    FinishUpdate();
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
    int result = newParent->children.Append(this) >= 0 ? 0 : -1;
    if (result == 0)
        parent = newParent;
    Release();
    return result;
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
            return;
        }
    }
}

int kvcNode::CreateDeviceObjects(kvcReference*)
{
    for (kvcNode* child : children)
        if (int result = child->CreateDeviceObjects(nullptr); result != 0)
            return result;
    return 0;
}

int kvcNode::ReleaseDeviceObjects(int releaseOwned)
{
    if (releaseOwned)
        for (kvcNode* child : children)
            child->ReleaseDeviceObjects(releaseOwned);
    return 0;
}

void kvcNode::PrepareRender()
{
    drawnMatrix = *objectMatrix;
    drawnFlags = flags;
    for (kvcNode* child : children)
        child->PrepareRender();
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
