/*
 * Stores device settings and plays them back through the device's Put methods. A block holds
 * single settings added by Record, a copy of the whole state made by RecordAll, or both. Capture
 * refreshes what is held from the device's current state without adding settings, and Apply sends
 * it back. Small values sit in the entry itself, while structures sit in a shared byte array at
 * the entry's payload offset. Stored buffers and textures are held by binds, so each pointer
 * written or dropped needs its matching AddBind or ReleaseBind.
 */
#include "kvStateBlock9.h"

#include "kvDevice9.h"
#include "kvResources9.h"

#include <cstring>
#include <new>

static bool kvHoldsObject(kvSbKind kind)
{
    return kind == kvSbKind::Stream || kind == kvSbKind::Indices || kind == kvSbKind::Texture;
}

static kvResourceCount* kvObjectOf(const kvSbEntry& entry)
{
    if (!entry.value)
        return nullptr;
    // The value must be cast back to the exact class it was stored from. kvResourceCount is not
    // the first base of these classes, so the compiler adjusts the address on return, and a direct
    // cast would point at the wrong part of the object.
    switch (entry.kind) {
    case kvSbKind::Stream: return reinterpret_cast<kvVertexBuffer9*>(entry.value);
    case kvSbKind::Indices: return reinterpret_cast<kvIndexBuffer9*>(entry.value);
    case kvSbKind::Texture: return reinterpret_cast<kvTexture9*>(entry.value);
    default: return nullptr;
    }
}

// Slots whose identity is the kind alone (and the stage): the rest also name an index.
static bool kvSameSlot(const kvSbEntry& entry, kvSbKind kind, uint32_t stage, uint32_t index)
{
    if (entry.kind != kind || entry.stage != stage)
        return false;
    // A stream entry keeps its byte offset in index, so comparing it would give the same stream a
    // second entry whenever the offset changed.
    switch (kind) {
    case kvSbKind::Material:
    case kvSbKind::Viewport:
    case kvSbKind::Fvf:
    case kvSbKind::Stream:
    case kvSbKind::Indices: return true;
    default: return entry.index == index;
    }
}

kvStateBlock9::kvStateBlock9(kvDevice9* owner) : device(owner)
{
    device->AddRef();
}

kvStateBlock9::~kvStateBlock9()
{
    // The whole-state copy and the entries hold separate binds, even on the same object, so both
    // are let go. The device goes last because a freed buffer or texture still queues its GL names
    // there.
    DropAll();
    for (kvSbEntry& entry : entries)
        if (kvResourceCount* object = kvObjectOf(entry))
            object->ReleaseBind();
    device->Release();
}

ULONG kvStateBlock9::AddRef()
{
    return ++refs;
}

ULONG kvStateBlock9::Release()
{
    ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT kvStateBlock9::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

void kvStateBlock9::SetValue(kvSbEntry& entry, uint64_t value)
{
    // The new object is bound before the old one is released. If both are the same and this is its
    // last hold, the other order would delete it.
    if (kvHoldsObject(entry.kind)) {
        kvSbEntry next = entry;
        next.value = value;
        if (kvResourceCount* object = kvObjectOf(next))
            object->AddBind();
        if (kvResourceCount* object = kvObjectOf(entry))
            object->ReleaseBind();
    }
    entry.value = value;
}

// Recording a setting again overwrites its entry, so a slot appears once and keeps its first place
// in the order Apply follows.
void kvStateBlock9::Record(kvSbKind kind, uint32_t stage, uint32_t index, uint64_t value, const void* data,
                           uint32_t size, uint32_t extra)
{
    kvSbEntry* slot = nullptr;
    for (kvSbEntry& entry : entries)
        if (kvSameSlot(entry, kind, stage, index)) {
            slot = &entry;
            break;
        }
    if (!slot) {
        // The value starts at 0, so SetValue finds no old object to release.
        entries.push_back({kind, uint16_t(stage), index, 0, 0, 0});
        slot = &entries.back();
        if (size) {
            // An offset is kept, not a pointer, because the array moves as it grows. A material of
            // 68 bytes recorded first sits at 0, and a viewport after it at 68. The space is
            // reserved once, so a later recording must have the same size.
            slot->payload = uint32_t(payload.size());
            payload.resize(payload.size() + size);
        }
    }
    slot->index = index;
    slot->extra = extra;
    SetValue(*slot, value);
    if (size)
        std::memcpy(payload.data() + slot->payload, data, size);
}

bool kvStateBlock9::RecordAll(const kvD3D9State& s)
{
    // When memory runs out this reports false and leaves no copy. Otherwise the copy is cleared
    // first, so that TakeAll finds no old objects to release.
    all.reset(new (std::nothrow) kvD3D9State);
    if (!all)
        return false;
    *all = {};
    TakeAll(s);
    return true;
}

// Calls the given count method once per use, so a texture set on two samplers is bound twice and
// must be released twice. Empty slots are skipped.
static void kvBindAll(const kvD3D9State& s, void (kvResourceCount::*change)())
{
    if (s.stream)
        (s.stream->*change)();
    if (s.indices)
        (s.indices->*change)();
    for (kvTexture9* texture : s.texture)
        if (texture)
            (texture->*change)();
}

void kvStateBlock9::TakeAll(const kvD3D9State& s)
{
    // The new objects are held before the old ones go: they may be the same.
    kvBindAll(s, &kvResourceCount::AddBind);
    // The copy still names the old objects here, so it can be overwritten only after this call.
    kvBindAll(*all, &kvResourceCount::ReleaseBind);
    *all = s;
}

void kvStateBlock9::DropAll()
{
    // The pointers live inside the copy, so their binds go before it is freed.
    if (all)
        kvBindAll(*all, &kvResourceCount::ReleaseBind);
    all.reset();
}

// Every setting in the order a recording of them would hold (sampler and stage state 0
// are not states).
void kvStateBlock9::ApplyAll() const
{
    kvDevice9& d = *device;
    const kvD3D9State& s = *all;
    for (DWORD i = 0; i < kvRenderStates; ++i)
        d.PutRenderState(i, s.render[i]);
    for (DWORD sampler = 0; sampler < kvSamplers; ++sampler)
        for (DWORD i = 1; i < kvSamplerStates; ++i)
            d.PutSamplerState(sampler, i, s.sampler[sampler][i]);
    for (DWORD stage = 0; stage < kvStages; ++stage)
        for (DWORD i = 1; i < kvStageStates; ++i)
            d.PutStageState(stage, i, s.stage[stage][i]);
    d.PutMaterial(s.material);
    for (DWORD i = 0; i < kvLights; ++i) {
        d.PutLight(i, s.light[i]);
        d.PutLightEnable(i, s.lightOn[i]);
    }
    d.PutTransform(D3DTS_VIEW, s.view);
    d.PutTransform(D3DTS_PROJECTION, s.projection);
    // Direct3D numbers the world matrices from 256, the same base that kvTransformOf subtracts.
    for (DWORD i = 0; i < kvWorldMatrices; ++i)
        d.PutTransform(256 + i, s.world[i]);
    d.PutViewport(s.viewport);
    d.PutFvf(s.fvf);
    d.PutStream(s.stream, s.streamOffset, s.streamStride);
    d.PutIndices(s.indices);
    for (DWORD i = 0; i < kvSamplers; ++i)
        d.PutTexture(i, s.texture[i]);
}

static const D3DMATRIX* kvTransformOf(const kvD3D9State& s, uint32_t index)
{
    if (index == D3DTS_VIEW)
        return &s.view;
    if (index == D3DTS_PROJECTION)
        return &s.projection;
    // Any other index is taken as a world matrix, so 258 means world[2]. The range is not checked,
    // and the index must be one the state has room for.
    return &s.world[index - 256];
}

// Rereads one entry's setting. Structures are copied over the space Record reserved, so their
// recorded size must match the type copied here.
void kvStateBlock9::Load(kvSbEntry& entry, const kvD3D9State& s)
{
    uint8_t* data = payload.data() + entry.payload;
    switch (entry.kind) {
    case kvSbKind::Render: entry.value = s.render[entry.index]; break;
    case kvSbKind::Sampler: entry.value = s.sampler[entry.stage][entry.index]; break;
    case kvSbKind::Stage: entry.value = s.stage[entry.stage][entry.index]; break;
    case kvSbKind::Material: std::memcpy(data, &s.material, sizeof s.material); break;
    case kvSbKind::Light: std::memcpy(data, &s.light[entry.index], sizeof(D3DLIGHT9)); break;
    case kvSbKind::LightEnable: entry.value = uint64_t(s.lightOn[entry.index]); break;
    case kvSbKind::Transform: std::memcpy(data, kvTransformOf(s, entry.index), sizeof(D3DMATRIX)); break;
    case kvSbKind::Viewport: std::memcpy(data, &s.viewport, sizeof s.viewport); break;
    case kvSbKind::Fvf: entry.value = s.fvf; break;
    case kvSbKind::Stream:
        // Offset and stride are refreshed along with the buffer, since Apply passes all three to
        // PutStream together.
        entry.index = s.streamOffset;
        entry.extra = s.streamStride;
        SetValue(entry, reinterpret_cast<uintptr_t>(s.stream));
        break;
    case kvSbKind::Indices: SetValue(entry, reinterpret_cast<uintptr_t>(s.indices)); break;
    // A texture's sampler number is in stage, not in index.
    case kvSbKind::Texture: SetValue(entry, reinterpret_cast<uintptr_t>(s.texture[entry.stage])); break;
    }
}

HRESULT kvStateBlock9::Capture()
{
    // The copy and the entries are refreshed independently, and a block that recorded only one
    // texture rereads just that.
    if (all)
        TakeAll(device->state);
    for (kvSbEntry& entry : entries)
        Load(entry, device->state);
    return D3D_OK;
}

HRESULT kvStateBlock9::Apply()
{
    // The whole state goes first, so an individually recorded setting wins where both hold the
    // same one.
    if (all)
        ApplyAll();
    kvDevice9& d = *device;
    for (const kvSbEntry& entry : entries) {
        // For kinds without a payload this address has no meaning, and their cases below don't
        // read it.
        const uint8_t* data = payload.data() + entry.payload;
        switch (entry.kind) {
        case kvSbKind::Render:
        case kvSbKind::Sampler:
        case kvSbKind::Stage: d.PutDword(entry.kind, entry.stage, entry.index, DWORD(entry.value)); break;
        case kvSbKind::Material: d.PutMaterial(*reinterpret_cast<const D3DMATERIAL9*>(data)); break;
        case kvSbKind::Light: d.PutLight(entry.index, *reinterpret_cast<const D3DLIGHT9*>(data)); break;
        case kvSbKind::LightEnable: d.PutLightEnable(entry.index, BOOL(entry.value)); break;
        case kvSbKind::Transform: d.PutTransform(entry.index, *reinterpret_cast<const D3DMATRIX*>(data)); break;
        case kvSbKind::Viewport: d.PutViewport(*reinterpret_cast<const D3DVIEWPORT9*>(data)); break;
        case kvSbKind::Fvf: d.PutFvf(DWORD(entry.value)); break;
        case kvSbKind::Stream:
            d.PutStream(reinterpret_cast<kvVertexBuffer9*>(entry.value), entry.index, entry.extra);
            break;
        case kvSbKind::Indices: d.PutIndices(reinterpret_cast<kvIndexBuffer9*>(entry.value)); break;
        case kvSbKind::Texture: d.PutTexture(entry.stage, reinterpret_cast<kvTexture9*>(entry.value)); break;
        }
    }
    return D3D_OK;
}
