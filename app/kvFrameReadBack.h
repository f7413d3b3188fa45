// Reads each frame back through Direct3D 9, the same way on both targets: the render
// target is copied into a system-memory surface (GetRenderTargetData), locked and handed
// to the capture writer. Installed as the device's frame reader, so it runs on the render
// side before Present; made and destroyed on the main thread while the render side is idle.
#pragma once

#include "kvD3D9.h"

class kvCaptureWriter;

class kvFrameReadBack {
public:
    kvFrameReadBack(kvCaptureWriter& writer, int width, int height) : writer(writer), width(width), height(height) {}
    ~kvFrameReadBack();
    kvFrameReadBack(const kvFrameReadBack&) = delete;
    kvFrameReadBack& operator=(const kvFrameReadBack&) = delete;

    // The device's frame reader: user is the kvFrameReadBack.
    static void Read(void* user, IDirect3DDevice9* device);
    // False once a frame could not be read (main thread, render side idle).
    bool Failed() const { return failed; }

private:
    void Read(IDirect3DDevice9* device);

    kvCaptureWriter& writer;
    int width, height;
    IDirect3DSurface9* copy = nullptr; // system memory, made at the first frame
    bool failed = false;
};
