// State blocks: a list of settings, each slot once with its last value, recorded between
// BeginStateBlock and EndStateBlock; or a copy of the whole device state (D3DSBT_ALL), so
// that capturing and applying it cost what the state's size does, not a search per
// setting. Apply puts the settings back through the device's setters, which skip values
// that are already current. Threads: as the device's CPU side (never during a draw on
// another thread).
#pragma once

#include "kvD3D9Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class kvDevice9;
struct kvD3D9State;

enum class kvSbKind : uint8_t { Render, Sampler, Stage, Material, Light, LightEnable, Transform, Viewport, Fvf,
                                Stream, Indices, Texture };

struct kvSbEntry {
    kvSbKind kind;
    uint16_t stage;   // sampler or stage number
    uint32_t index;   // state, light index or transform
    uint64_t value;   // a state value, or an object (bound)
    uint32_t payload; // offset of a structure in the payload bytes, or the stream offset
    uint32_t extra;   // the stream stride
};

class kvStateBlock9 final : public IDirect3DStateBlock9 {
public:
    explicit kvStateBlock9(kvDevice9* device);
    ~kvStateBlock9() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    // Recording: the slot's earlier value, if any, is replaced.
    void Record(kvSbKind kind, uint32_t stage, uint32_t index, uint64_t value, const void* data = nullptr,
                uint32_t size = 0, uint32_t extra = 0);
    // Makes this a block of every setting, holding the device's current values. False when
    // out of memory.
    bool RecordAll(const kvD3D9State& state);

    std::vector<kvSbEntry> entries;
    std::vector<uint8_t> payload;

private:
    void Load(kvSbEntry& entry, const kvD3D9State& state);
    void SetValue(kvSbEntry& entry, uint64_t value);
    // The whole state, its bound objects held by binds.
    void TakeAll(const kvD3D9State& state);
    void DropAll();
    void ApplyAll() const;

    std::unique_ptr<kvD3D9State> all; // D3DSBT_ALL blocks only

    kvDevice9* device; // counted
    std::atomic<ULONG> refs{1};
};
