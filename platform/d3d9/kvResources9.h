// Buffers, textures and surfaces of the layer. Each keeps its contents in memory (the
// shadow copy that Lock and LockRect hand out) and an OpenGL object that the drawing
// thread creates and fills lazily, when a draw first needs it after a change.
#pragma once

#include "kvD3D9Types.h"
#include "kvTextureFormats.h"

#include <atomic>
#include <cstdint>
#include <vector>

class kvDevice9;

// Two counts: public references (AddRef/Release, which also hold the device) and binds
// (the device's current state and state blocks). The object goes when both are zero.
class kvResourceCount {
public:
    explicit kvResourceCount(kvDevice9* device);
    virtual ~kvResourceCount() = default;

    ULONG AddPublic();
    ULONG ReleasePublic();
    void AddBind() { ++binds; }
    void ReleaseBind();
    // Counts the object among the device's default-pool objects while it is held.
    void CountInPool(D3DPOOL pool);

    kvDevice9* device; // counted (one device reference while public references remain)

private:
    std::atomic<ULONG> refs{1};
    std::atomic<uint32_t> binds{0};
    bool defaultPool = false;
};

class kvBuffer9 : public kvResourceCount {
public:
    kvBuffer9(kvDevice9* device, UINT length, DWORD usage);
    ~kvBuffer9() override;

    HRESULT LockBytes(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT UnlockBytes();
    // Makes the GL buffer hold the shadow copy; returns its name. Render side only.
    uint32_t Upload(uint32_t target);

    std::vector<uint8_t> bytes;
    DWORD usage;
    uint32_t glName = 0;
    uint32_t dirtyLo, dirtyHi; // changed byte range, lo >= hi when clean
    uint64_t version = 1;      // moves on with every Lock: the contents may have changed
    bool locked = false;
};

class kvVertexBuffer9 final : public IDirect3DVertexBuffer9, public kvBuffer9 {
public:
    kvVertexBuffer9(kvDevice9* device, UINT length, DWORD usage, DWORD fvf);
    ~kvVertexBuffer9() override;

    ULONG AddRef() override { return AddPublic(); }
    ULONG Release() override { return ReleasePublic(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return LockBytes(offset, size, data, flags); }
    HRESULT Unlock() override { return UnlockBytes(); }

    DWORD fvf;
    // The vertex array of the last layout drawn from this buffer (render side only).
    uint32_t vao = 0;
    DWORD vaoFvf = 0;
    UINT vaoOffset = 0, vaoStride = 0;
};

class kvIndexBuffer9 final : public IDirect3DIndexBuffer9, public kvBuffer9 {
public:
    kvIndexBuffer9(kvDevice9* device, UINT length, DWORD usage, D3DFORMAT format);

    ULONG AddRef() override { return AddPublic(); }
    ULONG Release() override { return ReleasePublic(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return LockBytes(offset, size, data, flags); }
    HRESULT Unlock() override { return UnlockBytes(); }

    // The lowest and highest of count indices from first, which lie inside the buffer.
    // Render side only. Proportional to count / kBlock: the buffer is summarised in blocks
    // once per content (the first query after a Lock), and a query reads the summaries.
    void IndexRange(UINT first, UINT count, uint32_t* lowest, uint32_t* highest);

    D3DFORMAT format;

private:
    static constexpr UINT kBlock = 128;
    uint32_t IndexAt(UINT i) const;
    void ScanIndices(UINT from, UINT to, uint32_t* lowest, uint32_t* highest) const;
    void Summarise();

    std::vector<uint32_t> blockLowest, blockHighest; // of each whole block of kBlock indices
    uint64_t summarised = 0; // the version the summaries describe
};

class kvTexture9;

// A level of a texture (counted through its texture), an offscreen plain surface in
// memory, or the device's back buffer (counted through the device). A plain surface that
// GetRenderTargetData copies into holds a GL pixel pack buffer: the copy is only started
// there, so the driver may go on drawing, and locking the surface waits for it, as
// Direct3D's own copy into system memory completes by the time the surface is locked. A
// read-only lock maps the buffer where GL can (no copy); any other lock, and every lock on
// the web, fetches the pixels into the surface's own bytes.
class kvSurface9 final : public IDirect3DSurface9 {
public:
    enum class Kind { Level, Plain, BackBuffer };

    kvSurface9(Kind kind, kvDevice9* device, kvTexture9* texture, UINT level, UINT width, UINT height, D3DFORMAT format);
    ~kvSurface9() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind kind;
    kvDevice9* device;   // counted for plain surfaces; plain back-pointer otherwise
    kvTexture9* texture; // plain back-pointer: the texture owns its level surfaces
    UINT level, width, height;
    D3DFORMAT format;
    std::vector<uint8_t> bytes; // plain surfaces: width x height pixels of 4 bytes
    std::atomic<ULONG> refs{1};
    uint32_t packBuffer = 0;    // plain surfaces read into: the GL buffer the copy goes to (render side)
    bool inPackBuffer = false;  // the pixels are packBuffer's, not yet fetched into bytes
    uint8_t* mapped = nullptr;  // packBuffer while a read-only lock maps it
};

class kvTexture9 final : public IDirect3DTexture9, public kvResourceCount {
public:
    kvTexture9(kvDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, const kvFormatInfo* format,
               D3DPOOL pool);
    ~kvTexture9() override;

    ULONG AddRef() override { return AddPublic(); }
    ULONG Release() override { return ReleasePublic(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // Makes the GL texture current on unit 0 with the sampler states given. Render side only.
    void Use(const DWORD* sampler);
    // A render-target texture's GL storage, made once (its pixels come from drawing). Render side.
    void CreateTargetStorage();

    struct Level {
        uint32_t offset, pitch, rows, width, height;
        kvSurface9* surface; // owned, made on first request
    };
    UINT width, height;
    DWORD usage;
    const kvFormatInfo* format;
    D3DPOOL pool;
    std::vector<Level> levels; // one entry for an automatically generated chain
    std::vector<uint8_t> bytes;
    uint32_t glName = 0;
    uint32_t framebuffer = 0; // render targets: drawn through this (render side)
    bool dirty = true;
    uint64_t samplerKey = ~0ull; // sampler states last given to the GL texture

private:
    void Upload();
    void UploadGeneratedChain();
};
