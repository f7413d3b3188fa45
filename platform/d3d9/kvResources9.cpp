/*
 * Keeps the contents of buffers and textures in main memory, where locks hand them out, and copies
 * them to GL only when the drawing side needs them. A lock marks what may have changed; Upload on
 * a buffer, or Use on a texture, later sends it and clears the mark. Render targets are the
 * exception, with pixels in GL alone. Lifetimes follow two counts, public references and device
 * bindings, and an object goes when both are zero. Destructors queue their GL names with the
 * device instead of deleting them, since the context may be current on another thread.
 */
#include "kvResources9.h"

#include "kvD3D9Color.h"
#include "kvDevice9.h"

#include "kvGlDialect.h"
#include "kvMipChain.h"

#include <algorithm>
#include <cstring>

kvResourceCount::kvResourceCount(kvDevice9* owner) : device(owner)
{
    device->AddRef();
}

ULONG kvResourceCount::AddPublic()
{
    // A getter may hand out an object that only the device still binds: it holds the
    // device again, as every publicly referenced object does.
    ULONG count = ++refs;
    if (count == 1) {
        device->AddRef();
        if (defaultPool)
            ++device->defaultPoolObjects;
    }
    return count;
}

// Drops a public reference. At zero the object stops holding the device, but it stays alive while
// bindings remain, and ReleaseBind then deletes it.
ULONG kvResourceCount::ReleasePublic()
{
    ULONG left = --refs;
    if (left == 0) {
        // Kept in a local because `device` is gone once the object deletes itself.
        kvDevice9* owner = device;
        if (defaultPool)
            --owner->defaultPoolObjects;
        if (binds.load() == 0)
            delete this;
        // Comes last: the destructors still queue GL names on the device, and this release may be
        // the one that ends it.
        owner->Release();
    }
    return left;
}

// Counts a default-pool object at once; from then on AddPublic and ReleasePublic keep the device's
// total at the objects that still have public references. Call it once per object, or it is
// counted twice.
void kvResourceCount::CountInPool(D3DPOOL pool)
{
    defaultPool = pool == D3DPOOL_DEFAULT;
    if (defaultPool)
        ++device->defaultPoolObjects;
}

void kvResourceCount::ReleaseBind()
{
    if (--binds == 0 && refs.load() == 0)
        delete this;
}

// The dirty range starts as the whole buffer.
kvBuffer9::kvBuffer9(kvDevice9* owner, UINT length, DWORD usageFlags)
    : kvResourceCount(owner), bytes(length), usage(usageFlags), dirtyLo(0), dirtyHi(length)
{
}

kvBuffer9::~kvBuffer9()
{
    device->QueueGlDelete(kvGlObject::Buffer, glName);
}

HRESULT kvBuffer9::LockBytes(UINT offset, UINT size, void** data, DWORD)
{
    if (!data || offset > bytes.size())
        return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer, and a size past the end is cut: offset 16 in 64 bytes
    // gives 48 bytes for either. Subtracting, rather than adding offset and size, avoids overflow.
    if (size == 0 || size > bytes.size() - offset)
        size = UINT(bytes.size() - offset);
    // The shadow copy is handed out as it is: DISCARD needs no fresh memory because the
    // drawing thread never reads it while the main thread may write (the hand-over).
    *data = bytes.data() + offset;
    // Several locks merge into one span: bytes 0 to 16 and 48 to 64 leave 0 to 64 dirty. The lock
    // flags are not looked at, so a read-only lock marks its bytes too.
    dirtyLo = std::min(dirtyLo, offset);
    dirtyHi = std::max(dirtyHi, offset + size);
    // Makes the block summary of an index buffer stale, so the next IndexRange rebuilds it.
    ++version;
    locked = true;
    return D3D_OK;
}

HRESULT kvBuffer9::UnlockBytes()
{
    locked = false;
    return D3D_OK;
}

// Returns the GL buffer name, creating the buffer on first use and afterwards sending only the
// dirty span. It binds `target` only when it has something to send, so callers cannot count on the
// buffer being bound afterwards.
uint32_t kvBuffer9::Upload(uint32_t target)
{
    if (!glName) {
        glGenBuffers(1, &glName);
        glBindBuffer(target, glName);
        glBufferData(target, GLsizeiptr(bytes.size()), bytes.data(),
                     (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        kvStats.bufferUploads++;
    } else if (dirtyLo < dirtyHi) {
        glBindBuffer(target, glName);
        // Respecifying the whole buffer lets the driver give it new storage instead of waiting for
        // draws that still read the old contents.
        if (dirtyLo == 0 && dirtyHi == bytes.size())
            glBufferData(target, GLsizeiptr(bytes.size()), bytes.data(),
                         (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        else
            glBufferSubData(target, dirtyLo, dirtyHi - dirtyLo, bytes.data() + dirtyLo);
        kvStats.bufferUploads++;
    }
    // An empty range, chosen so that the next lock's min and max yield exactly its own bytes.
    dirtyLo = UINT32_MAX;
    dirtyHi = 0;
    return glName;
}

kvVertexBuffer9::kvVertexBuffer9(kvDevice9* owner, UINT length, DWORD usageFlags, DWORD vertexFormat)
    : kvBuffer9(owner, length, usageFlags), fvf(vertexFormat)
{
}

kvVertexBuffer9::~kvVertexBuffer9()
{
    device->QueueGlDelete(kvGlObject::VertexArray, vao);
}

HRESULT kvVertexBuffer9::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

kvIndexBuffer9::kvIndexBuffer9(kvDevice9* owner, UINT length, DWORD usageFlags, D3DFORMAT indexFormat)
    : kvBuffer9(owner, length, usageFlags), format(indexFormat)
{
}

// Reads one index in either width; memcpy avoids reading the byte array through a pointer of
// another type. `i` is not checked and must lie inside the buffer.
uint32_t kvIndexBuffer9::IndexAt(UINT i) const
{
    if (format == D3DFMT_INDEX32) {
        uint32_t index;
        std::memcpy(&index, bytes.data() + size_t(i) * 4, 4);
        return index;
    }
    uint16_t index;
    std::memcpy(&index, bytes.data() + size_t(i) * 2, 2);
    return index;
}

// Widens the given bounds over indices from `from` up to but not including `to`. It does not reset
// them, so IndexRange can gather several pieces into one result.
void kvIndexBuffer9::ScanIndices(UINT from, UINT to, uint32_t* lowest, uint32_t* highest) const
{
    for (UINT i = from; i < to; ++i) {
        const uint32_t index = IndexAt(i);
        *lowest = std::min(*lowest, index);
        *highest = std::max(*highest, index);
    }
}

// Stores the lowest and highest index of each whole block of kBlock indices. A shorter tail gets
// no entry; IndexRange scans it directly.
void kvIndexBuffer9::Summarise()
{
    const UINT blocks = UINT(bytes.size() / (format == D3DFMT_INDEX32 ? 4 : 2)) / kBlock;
    blockLowest.resize(blocks);
    blockHighest.resize(blocks);
    for (UINT b = 0; b < blocks; ++b) {
        uint32_t lowest = UINT32_MAX, highest = 0;
        ScanIndices(b * kBlock, (b + 1) * kBlock, &lowest, &highest);
        blockLowest[b] = lowest;
        blockHighest[b] = highest;
    }
    summarised = version;
}

// Finds the lowest and highest index a draw uses, taking whole blocks from the summary and
// scanning only the ends. The range must lie inside the buffer. A count of 0 leaves UINT32_MAX and
// 0.
void kvIndexBuffer9::IndexRange(UINT first, UINT count, uint32_t* lowest, uint32_t* highest)
{
    if (summarised != version)
        Summarise();
    *lowest = UINT32_MAX;
    *highest = 0;
    const UINT end = first + count;
    // The start rounds up and the end down to block borders. If kBlock were 100, first 150 and
    // count 300 would scan 150 to 199, take blocks 2 and 3, then scan 400 to 449.
    const UINT wholeFrom = (first + kBlock - 1) / kBlock, wholeTo = end / kBlock;
    // No whole block lies inside: with the same 100, indices 110 to 159 give wholeFrom 2 and
    // wholeTo 1.
    if (wholeFrom >= wholeTo) {
        ScanIndices(first, end, lowest, highest);
        return;
    }
    ScanIndices(first, wholeFrom * kBlock, lowest, highest);
    for (UINT b = wholeFrom; b < wholeTo; ++b) {
        *lowest = std::min(*lowest, blockLowest[b]);
        *highest = std::max(*highest, blockHighest[b]);
    }
    ScanIndices(wholeTo * kBlock, end, lowest, highest);
}

HRESULT kvIndexBuffer9::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

// A plain surface owns its pixels, four bytes each, and holds the device. Level and back buffer
// surfaces hold nothing, because their references are passed on to the texture or the device.
kvSurface9::kvSurface9(Kind surfaceKind, kvDevice9* owner, kvTexture9* container, UINT levelIndex, UINT w, UINT h,
                       D3DFORMAT fmt)
    : kind(surfaceKind), device(owner), texture(container), level(levelIndex), width(w), height(h), format(fmt)
{
    if (kind == Kind::Plain) {
        bytes.resize(size_t(w) * h * 4);
        device->AddRef();
    }
}

kvSurface9::~kvSurface9()
{
    if (kind == Kind::Plain) {
        device->QueueGlDelete(kvGlObject::Buffer, packBuffer);
        device->Release();
    }
}

// Counting on the owner keeps the texture or device alive as long as its surface is in use; only
// plain surfaces use a count of their own.
ULONG kvSurface9::AddRef()
{
    if (kind == Kind::Level)
        return texture->AddRef();
    if (kind == Kind::BackBuffer)
        return device->AddRef();
    return ++refs;
}

ULONG kvSurface9::Release()
{
    if (kind == Kind::Level)
        return texture->Release();
    if (kind == Kind::BackBuffer)
        return device->Release();
    ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT kvSurface9::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

HRESULT kvSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    D3DPOOL pool = kind == Kind::Level ? texture->pool : kind == Kind::Plain ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
    DWORD usage = kind == Kind::BackBuffer ? DWORD(D3DUSAGE_RENDERTARGET) : kind == Kind::Level ? texture->usage : 0;
    const D3DMULTISAMPLE_TYPE multiSample = kind == Kind::BackBuffer ? device->BackBufferMultiSample() : D3DMULTISAMPLE_NONE;
    *desc = {format, D3DRTYPE_SURFACE, usage, pool, multiSample, 0, width, height};
    return D3D_OK;
}

HRESULT kvSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (kind == Kind::Level)
        return texture->LockRect(level, locked, rect, flags);
    if (kind != Kind::Plain || !locked)
        return D3DERR_INVALIDCALL;
    // Rows have no padding: in a surface 100 pixels wide, a rectangle at left 3, top 2 starts at
    // byte 2 * 400 + 12 = 812.
    const int pitch = int(width) * 4;
    size_t offset = rect ? size_t(rect->top) * pitch + size_t(rect->left) * 4 : 0;
    if (rect && (rect->left < 0 || rect->top < 0 || rect->right > LONG(width) || rect->bottom > LONG(height)))
        return D3DERR_INVALIDCALL;
    // The newest pixels may still be in the pack buffer, in which case the device supplies the
    // pointer; otherwise it is the surface's own memory.
    uint8_t* pixels = inPackBuffer ? device->LockCopy(this, (flags & D3DLOCK_READONLY) != 0) : bytes.data();
    if (!pixels)
        return D3DERR_INVALIDCALL;
    locked->Pitch = pitch;
    locked->pBits = pixels + offset;
    return D3D_OK;
}

HRESULT kvSurface9::UnlockRect()
{
    if (kind == Kind::Level)
        return texture->UnlockRect(level);
    if (kind != Kind::Plain)
        return D3DERR_INVALIDCALL;
    // Only a lock that left the surface mapped has something to give back.
    if (mapped)
        device->UnlockCopy(this);
    return D3D_OK;
}

kvTexture9::kvTexture9(kvDevice9* owner, UINT w, UINT h, UINT levelCount, DWORD usageFlags, const kvFormatInfo* info,
                       D3DPOOL memoryPool)
    : kvResourceCount(owner), width(w), height(h), usage(usageFlags), format(info), pool(memoryPool)
{
    // An automatically generated chain shows one level; the rest exist only in GL.
    UINT count = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : levelCount == 0 ? kvFullChainLevels(w, h) : levelCount;
    uint32_t offset = 0;
    // The levels lie one after another in a single array, each side halving but never below 1:
    // 8x2, 4x1, 2x1, 1x1.
    for (UINT i = 0; i < count; ++i) {
        uint32_t lw = std::max(1u, w >> i), lh = std::max(1u, h >> i);
        uint32_t pitch = uint32_t(kvLevelPitch(*info, int(lw))), rows = uint32_t(kvLevelRows(*info, int(lh)));
        levels.push_back({offset, pitch, rows, lw, lh, nullptr});
        offset += pitch * rows;
    }
    // A render target's pixels live only in GL.
    if (!(usage & D3DUSAGE_RENDERTARGET))
        bytes.resize(offset);
}

kvTexture9::~kvTexture9()
{
    // The level surfaces belong to the texture and carry no count of their own, so they can only
    // go here.
    for (Level& level : levels)
        delete level.surface;
    device->QueueGlDelete(kvGlObject::Framebuffer, framebuffer);
    device->QueueGlDelete(kvGlObject::Texture, glName);
}

HRESULT kvTexture9::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

DWORD kvTexture9::GetLevelCount()
{
    return DWORD(levels.size());
}

void kvTexture9::GenerateMipSubLevels()
{
    // The chain is rebuilt whenever level 0 is uploaded; a pending change is enough.
}

HRESULT kvTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levels.size() || !desc)
        return D3DERR_INVALIDCALL;
    *desc = {format->format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, levels[level].width,
             levels[level].height};
    return D3D_OK;
}

HRESULT kvTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    if (level >= levels.size() || !surface)
        return D3DERR_INVALIDCALL;
    Level& l = levels[level];
    // Made on first request and kept, so a level gives the same surface each time.
    if (!l.surface)
        l.surface = new kvSurface9(kvSurface9::Kind::Level, device, this, level, l.width, l.height, format->format);
    // The surface's references are the texture's, so this is the reference the caller later
    // releases through the surface.
    AddRef();
    *surface = l.surface;
    return D3D_OK;
}

HRESULT kvTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD)
{
    if (level >= levels.size() || !locked || (usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    const Level& l = levels[level];
    size_t offset = l.offset;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > LONG(l.width) || rect->bottom > LONG(l.height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Compressed formats are addressed by 4x4 blocks: left 4, top 8 is one block into block
        // row 2. A corner inside a block rounds down to that block's start.
        if (format->blockBytes)
            offset += size_t(rect->top / 4) * l.pitch + size_t(rect->left / 4) * format->blockBytes;
        else
            offset += size_t(rect->top) * l.pitch + size_t(rect->left) * format->bytesPerPixel;
    }
    locked->Pitch = INT(l.pitch);
    locked->pBits = bytes.data() + offset;
    // One flag covers the whole texture: locking a single level makes the next Use upload them
    // all.
    dirty = true;
    return D3D_OK;
}

HRESULT kvTexture9::UnlockRect(UINT level)
{
    // Nothing to copy back, since the lock gave out the texture's own memory and already marked it
    // dirty.
    return level < levels.size() ? D3D_OK : D3DERR_INVALIDCALL;
}

void kvTexture9::CreateTargetStorage()
{
    if (glName)
        return;
    glGenTextures(1, &glName);
    glBindTexture(GL_TEXTURE_2D, glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Only level 0 gets storage. Without this limit a mipmap filter would find the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    kvGlSetMissingComponents(*format);
    // A new GL texture has default sampling state, so the next Use must set it. Real keys end at
    // bit 51, so all ones matches none of them.
    samplerKey = ~0ull;
    dirty = false;
}

void kvTexture9::Upload()
{
    if (usage & D3DUSAGE_RENDERTARGET) {
        CreateTargetStorage();
        return;
    }
    if (!glName) {
        glGenTextures(1, &glName);
        glBindTexture(GL_TEXTURE_2D, glName);
        const bool chain = (usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // A generated chain needs its full length here although `levels` holds just one entry.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                        chain ? GLint(kvFullChainLevels(width, height) - 1) : GLint(levels.size() - 1));
        kvGlSetMissingComponents(*format);
    }
    // Rows are read back to back; the default alignment of 4 would skip bytes after rows whose
    // length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<uint32_t> decoded;
    for (size_t i = 0; i < levels.size(); ++i) {
        const Level& l = levels[i];
        const uint8_t* data = bytes.data() + l.offset;
        const GLint lw = GLint(l.width), lh = GLint(l.height);
        // Three ways up: compressed blocks as they are if the driver has S3TC, other formats as
        // stored where the dialect allows it, and the rest decoded to ARGB.
        if (format->blockBytes && device->hasS3tc) {
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(i), format->internalFormat, lw, lh, 0,
                                   GLsizei(l.pitch * l.rows), data);
        } else if (kvGlUploadsAsStored(*format)) {
            glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(format->internalFormat), lw, lh, 0, format->glFormat,
                         format->glType, data);
        } else {
            decoded.resize(size_t(lw) * lh);
            kvDecodeLevel(*format, data, lw, lh, decoded.data());
            kvGlUploadArgb(GLint(i), lw, lh, decoded.data());
        }
    }
    // Comes after the loop because glGenerateMipmap works from the level 0 that GL already holds.
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
        UploadGeneratedChain();
    kvStats.textureUploads++;
    dirty = false;
}

// Levels 1 and below of a generated chain, filtered here from level 0: GL's own generation
// first builds a program in some drivers (llvmpipe: over 100 ms, in the show's first frame).
// The filter works on 8-bit components in any order, so formats stored as four such bytes
// keep their own upload and the decoded ones go up as ARGB, like their level 0. Other
// formats, and compressed ones the driver takes as stored, are left to GL.
void kvTexture9::UploadGeneratedChain()
{
    const bool compressed = format->blockBytes && device->hasS3tc;
    const bool stored = !compressed && kvGlUploadsAsStored(*format);
    if (compressed || (stored && (format->bytesPerPixel != 4 || format->internalFormat != GL_RGBA8))) {
        glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    int w = int(width), h = int(height);
    std::vector<uint32_t> level(size_t(w) * size_t(h)), next, upload;
    if (stored)
        std::memcpy(level.data(), bytes.data() + levels[0].offset, level.size() * 4);
    else
        kvDecodeLevel(*format, bytes.data() + levels[0].offset, w, h, level.data());
    // Runs until both sides are 1, rounding down: 5x3 gives 2x1, then 1x1.
    for (GLint i = 1; w > 1 || h > 1; ++i) {
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        next.resize(size_t(nw) * size_t(nh));
        kvHalveArgb(level.data(), w, h, next.data());
        // The level just made becomes the source of the next, and the old memory is reused.
        level.swap(next);
        w = nw;
        h = nh;
        if (stored) {
            glTexImage2D(GL_TEXTURE_2D, i, GLint(format->internalFormat), w, h, 0, format->glFormat, format->glType,
                         level.data());
            continue;
        }
        // The upload may reorder the components in place (WebGL): the next level is
        // filtered from the level kept here.
        upload = level;
        kvGlUploadArgb(i, w, h, upload.data());
    }
}

// Direct3D sets the minifying and mipmap filters apart, GL as one value: linear with point mips is
// GL_LINEAR_MIPMAP_NEAREST. Filters above linear, such as anisotropic, count as linear, and no mip
// filter keeps sampling on level 0.
static GLint kvMinFilter(DWORD min, DWORD mip)
{
    const bool linear = min >= D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Binds the texture to the active unit for a draw, uploads it if needed and applies the sampler
// states, an array indexed by D3DSAMP values. Binding comes first because the upload and parameter
// calls act on the bound texture.
void kvTexture9::Use(const DWORD* sampler)
{
    glBindTexture(GL_TEXTURE_2D, glName);
    if (dirty || !glName)
        Upload();
    // Packs the states into one number, four bits each below the 32-bit border colour: wrap 1,
    // clamp 3, linear 2 twice and point mips 1 with border 0 give 0x12231. An equal key skips the
    // GL calls.
    const uint64_t key = uint64_t(sampler[D3DSAMP_ADDRESSU]) | (uint64_t(sampler[D3DSAMP_ADDRESSV]) << 4) |
                         (uint64_t(sampler[D3DSAMP_MAGFILTER]) << 8) | (uint64_t(sampler[D3DSAMP_MINFILTER]) << 12) |
                         (uint64_t(sampler[D3DSAMP_MIPFILTER]) << 16) | (uint64_t(sampler[D3DSAMP_BORDERCOLOR]) << 20);
    if (key == samplerKey)
        return;
    samplerKey = key;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kvGlWrapMode(sampler[D3DSAMP_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kvGlWrapMode(sampler[D3DSAMP_ADDRESSV]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    kvMinFilter(sampler[D3DSAMP_MINFILTER], sampler[D3DSAMP_MIPFILTER]));
    float border[4];
    kvUnpackColor(sampler[D3DSAMP_BORDERCOLOR], border);
    kvGlSetBorderColor(border);
}
