#include "kvStateBlock9.h"

#include "kvDevice9.h"
#include "kvResources9.h"

#include <cstring>

static bool kvHoldsObject(kvSbKind kind)
{
    return kind == kvSbKind::Stream || kind == kvSbKind::Indices || kind == kvSbKind::Texture;
}

static kvResourceCount* kvObjectOf(const kvSbEntry& entry)
{
    if (!entry.value)
        return nullptr;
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
        entries.push_back({kind, uint16_t(stage), index, 0, 0, 0});
        slot = &entries.back();
        if (size) {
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

void kvStateBlock9::RecordAll(const kvD3D9State& s)
{
    for (uint32_t i = 0; i < kvRenderStates; ++i)
        Record(kvSbKind::Render, 0, i, s.render[i]);
    for (uint32_t stage = 0; stage < kvSamplers; ++stage)
        for (uint32_t i = 1; i < kvSamplerStates; ++i)
            Record(kvSbKind::Sampler, stage, i, s.sampler[stage][i]);
    for (uint32_t stage = 0; stage < kvStages; ++stage)
        for (uint32_t i = 1; i < kvStageStates; ++i)
            Record(kvSbKind::Stage, stage, i, s.stage[stage][i]);
    Record(kvSbKind::Material, 0, 0, 0, &s.material, sizeof s.material);
    for (uint32_t i = 0; i < kvLights; ++i) {
        Record(kvSbKind::Light, 0, i, 0, &s.light[i], sizeof s.light[i]);
        Record(kvSbKind::LightEnable, 0, i, uint64_t(s.lightOn[i]));
    }
    Record(kvSbKind::Transform, 0, D3DTS_VIEW, 0, &s.view, sizeof s.view);
    Record(kvSbKind::Transform, 0, D3DTS_PROJECTION, 0, &s.projection, sizeof s.projection);
    for (uint32_t i = 0; i < kvWorldMatrices; ++i)
        Record(kvSbKind::Transform, 0, 256 + i, 0, &s.world[i], sizeof s.world[i]);
    Record(kvSbKind::Viewport, 0, 0, 0, &s.viewport, sizeof s.viewport);
    Record(kvSbKind::Fvf, 0, 0, s.fvf);
    Record(kvSbKind::Stream, 0, s.streamOffset, reinterpret_cast<uintptr_t>(s.stream), nullptr, 0, s.streamStride);
    Record(kvSbKind::Indices, 0, 0, reinterpret_cast<uintptr_t>(s.indices));
    for (uint32_t i = 0; i < kvSamplers; ++i)
        Record(kvSbKind::Texture, i, i, reinterpret_cast<uintptr_t>(s.texture[i]));
}

static const D3DMATRIX* kvTransformOf(const kvD3D9State& s, uint32_t index)
{
    if (index == D3DTS_VIEW)
        return &s.view;
    if (index == D3DTS_PROJECTION)
        return &s.projection;
    return &s.world[index - 256];
}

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
        entry.index = s.streamOffset;
        entry.extra = s.streamStride;
        SetValue(entry, reinterpret_cast<uintptr_t>(s.stream));
        break;
    case kvSbKind::Indices: SetValue(entry, reinterpret_cast<uintptr_t>(s.indices)); break;
    case kvSbKind::Texture: SetValue(entry, reinterpret_cast<uintptr_t>(s.texture[entry.stage])); break;
    }
}

HRESULT kvStateBlock9::Capture()
{
    for (kvSbEntry& entry : entries)
        Load(entry, device->state);
    return D3D_OK;
}

HRESULT kvStateBlock9::Apply()
{
    kvDevice9& d = *device;
    for (const kvSbEntry& entry : entries) {
        const uint8_t* data = payload.data() + entry.payload;
        switch (entry.kind) {
        case kvSbKind::Render: d.PutRenderState(entry.index, DWORD(entry.value)); break;
        case kvSbKind::Sampler: d.PutSamplerState(entry.stage, entry.index, DWORD(entry.value)); break;
        case kvSbKind::Stage: d.PutStageState(entry.stage, entry.index, DWORD(entry.value)); break;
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
