// What every wave-out back end provides (kvWaveOut.h dispatches through it). Each
// platform file offers its device back ends through kvWaveOutDeviceOps.
#pragma once

#include "kvWaveOut.h"

struct kvWaveOutOps {
    kvWaveOut* (*open)(uint32_t rate);
    void (*loop)(kvWaveOut* device, const void* ring, uint32_t bytes);
    uint32_t (*position)(kvWaveOut* device);
    void (*reset)(kvWaveOut* device);
    void (*close)(kvWaveOut* device);
};

// The first member of every back end's device record.
struct kvWaveOut {
    const kvWaveOutOps* ops;
    kvWaveOutBackend backend;
};

// The platform's device back ends: its ops for `backend`, or null when this build has
// no such device.
const kvWaveOutOps* kvWaveOutDeviceOps(kvWaveOutBackend backend);

// Records why a device back end's open failed, for kvWaveOutFailure.
void kvWaveOutSetFailure(const char* reason);

// The device back end this platform uses by default.
kvWaveOutBackend kvWaveOutDefaultDevice();
