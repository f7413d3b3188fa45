// Reads each frame back through Direct3D 9, the same way on both targets: the render
// target is copied into a system-memory surface (GetRenderTargetData) and locked, and a
// writer thread of its own hands it to the capture writer, so that encoding frame n
// overlaps drawing frame n + 1. A small ring of surfaces lets the render side run ahead
// of the writer by that many frames; when the ring is full the render side waits. On a
// browser page, which draws on its own thread and must not block, each frame is written
// as it is read, without the thread.
// Read is installed as the device's frame reader and runs on the render side before
// Present; the read-back is made and destroyed on the main thread while the render side is
// idle, and destroying it first writes every frame still queued.
#pragma once

#include "kvD3D9.h"

#include <atomic>
#include <cstdint>

class kvCaptureWriter;
struct kvThread;

class kvFrameReadBack {
public:
    kvFrameReadBack(kvCaptureWriter& writer, int width, int height);
    ~kvFrameReadBack();
    kvFrameReadBack(const kvFrameReadBack&) = delete;
    kvFrameReadBack& operator=(const kvFrameReadBack&) = delete;

    // The device's frame reader: user is the kvFrameReadBack.
    static void Read(void* user, IDirect3DDevice9* device);
    // False once a frame could not be read (main thread, render side idle).
    bool Failed() const { return failed; }

private:
    // One surface of the ring: full from the read-back until the writer thread is done.
    struct Slot {
        IDirect3DSurface9* copy = nullptr; // system memory, made at its first frame, kept locked
        const uint8_t* pixels = nullptr;
        size_t pitch = 0;
        std::atomic<int32_t> full{0};
    };
    static constexpr int32_t kvSlots = 3;

    void Read(IDirect3DDevice9* device);
    // Copies the render target into the slot's surface and locks it. Render side.
    bool Fill(Slot& slot, IDirect3DDevice9* device);
    static void WriterEntry(void* readBack);
    void WriterLoop();

    kvCaptureWriter& writer;
    int width, height;
    Slot slots[kvSlots];
    // Frames handed to the writer thread (render side, release, wrapping), plus one more
    // when the read-back ends, which wakes the thread with no slot full.
    std::atomic<int32_t> queued{0};
    int32_t read = 0;           // frames read back (render side)
    kvThread* thread = nullptr; // the writer thread, started at construction (or none)
    bool failed = false;        // a frame could not be read (render side)
};
