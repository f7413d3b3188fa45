// Reads each frame back through Direct3D 9, the same way on both targets, in a pipeline of
// three steps that overlap: the render target is copied into a system-memory surface
// (GetRenderTargetData), which on a driver that copies asynchronously goes on while the next
// frame is drawn; the surface is locked one frame later, when the copy is done; and a writer
// thread of its own hands the locked frame to the capture writer, so that encoding frame n
// overlaps drawing frame n + 1. A small ring of surfaces lets the render side run ahead of
// the writer by that many frames; when the ring is full the render side waits. On a browser
// page, which draws on its own thread and must not block, each frame is written as it is
// locked, without the thread. A multisampled back buffer is first resolved into a plain
// render target (StretchRect), since Direct3D reads back only single-sampled surfaces; a
// supersampled one (drawn at a factor times the capture's size) is box-filtered down by
// whichever side writes the frame.
// Read is installed as the device's frame reader and runs on the render side before
// Present; the read-back is made, finished and destroyed on the main thread while the
// render side is idle, and finishing writes every frame still in flight or queued.
#pragma once

#include "kvD3D9.h"

#include <atomic>
#include <cstdint>
#include <vector>

class kvCaptureWriter;
struct kvThread;

class kvFrameReadBack {
public:
    kvFrameReadBack(kvCaptureWriter& writer, int width, int height, int supersample = 1);
    ~kvFrameReadBack();
    kvFrameReadBack(const kvFrameReadBack&) = delete;
    kvFrameReadBack& operator=(const kvFrameReadBack&) = delete;

    // The device's frame reader: user is the kvFrameReadBack. With a null device (before
    // a reset, main thread) it lets go of its resolve target.
    static void Read(void* user, IDirect3DDevice9* device);
    // Writes the frame still being copied and every queued one, and ends the writer thread
    // (main thread, render side idle). The destructor finishes too.
    void Finish();
    // False once a frame could not be read (main thread, render side idle; after Finish, of
    // every frame).
    bool Failed() const { return failed; }

private:
    // One surface of the ring: copied into, then full from its lock until the writer thread
    // is done.
    struct Slot {
        IDirect3DSurface9* copy = nullptr; // system memory, made at its first frame, kept locked
        const uint8_t* pixels = nullptr;
        size_t pitch = 0;
        std::atomic<int32_t> full{0};
    };
    static constexpr int32_t kvSlots = 3;

    void Read(IDirect3DDevice9* device);
    // Starts the copy of the render target into the slot's surface. Render side.
    bool Copy(Slot& slot, IDirect3DDevice9* device);
    // Locks the frame being copied, when there is one, and hands it to the writer thread
    // (or writes it). Render side, or main thread with the render side idle.
    bool HandOver();
    // The surface to read from: the target itself, or its resolved copy. Null on failure.
    IDirect3DSurface9* Resolve(IDirect3DDevice9* device, IDirect3DSurface9* target, const D3DSURFACE_DESC& desc);
    void ReleaseResolve();
    // Hands a full slot's frame to the capture writer, filtered down when supersampled.
    // The writer thread (or the render side without one).
    void Write(const Slot& slot);
    static void WriterEntry(void* readBack);
    void WriterLoop();

    kvCaptureWriter& writer;
    int width, height;
    int supersample;                              // the device draws at this many times the size
    IDirect3DTexture9* resolved = nullptr;        // multisampled frames only, made at the first (render side)
    IDirect3DSurface9* resolvedSurface = nullptr; // its level 0
    std::vector<uint8_t> reduced;                 // supersampled frames only: the filtered frame (writing side)
    Slot slots[kvSlots];
    Slot* copying = nullptr; // the slot the last frame is copied into, not yet locked (render side)
    // Frames handed to the writer thread (render side, release, wrapping), plus one more
    // when the read-back ends, which wakes the thread with no slot full.
    std::atomic<int32_t> queued{0};
    int32_t read = 0;           // frames copied (render side)
    kvThread* thread = nullptr; // the writer thread, started at construction (or none)
    bool failed = false;        // a frame could not be read (render side)
};
