// Reads each frame back through Direct3D 9, the same way on both targets: the render
// target is copied into a system-memory surface (GetRenderTargetData), locked and handed
// to the capture writer. A multisampled back buffer is first resolved into a plain render
// target (StretchRect), since Direct3D reads back only single-sampled surfaces; a
// supersampled one (drawn at factor times the capture's size) is box-filtered down. Installed as the device's frame reader, so it runs on the render
// side before Present; made and destroyed on the main thread while the render side is idle.
#pragma once

#include "kvD3D9.h"

#include <cstdint>
#include <vector>

class kvCaptureWriter;

class kvFrameReadBack {
public:
    kvFrameReadBack(kvCaptureWriter& writer, int width, int height, int supersample = 1)
        : writer(writer), width(width), height(height), supersample(supersample)
    {
    }
    ~kvFrameReadBack();
    kvFrameReadBack(const kvFrameReadBack&) = delete;
    kvFrameReadBack& operator=(const kvFrameReadBack&) = delete;

    // The device's frame reader: user is the kvFrameReadBack.
    static void Read(void* user, IDirect3DDevice9* device);
    // False once a frame could not be read (main thread, render side idle).
    bool Failed() const { return failed; }

private:
    void Read(IDirect3DDevice9* device);

    // The surface to read from: the target itself, or its resolved copy. Null on failure.
    IDirect3DSurface9* Resolve(IDirect3DDevice9* device, IDirect3DSurface9* target, const D3DSURFACE_DESC& desc);

    kvCaptureWriter& writer;
    int width, height;
    int supersample;                   // the device draws at this many times the size
    IDirect3DSurface9* copy = nullptr; // system memory, made at the first frame
    IDirect3DTexture9* resolved = nullptr;        // multisampled frames only, made at the first frame
    IDirect3DSurface9* resolvedSurface = nullptr; // its level 0
    std::vector<uint8_t> reduced;      // supersampled frames only: the filtered frame
    bool failed = false;
};
