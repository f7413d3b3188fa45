// Back-end selection, dispatch, and the back ends without a device: capture (a WAV file,
// advanced by the caller), silent (paced by the clock) and none.
#include "kvPlatform.h"
#include "kvWaveOutDevice.h"

#include "kvWavWriter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// False leaves the choice to the environment, which is read again at each query.
bool kvSelected;
kvWaveOutBackend kvSelectedBackend = kvWaveOutBackend::Default;
std::string kvCapturePath;
bool kvFallBack;
// Stays set when the silent fallback takes over, so a caller can hold a working device and still
// read why its own back end did not open.
std::string kvFailure;

kvWaveOutBackend kvBackendFromEnvironment()
{
    const char* name = std::getenv("KV_WAVEOUT");
    if (!name || !*name)
        return kvWaveOutDefaultDevice();
    if (std::strcmp(name, "sdl") == 0)
        return kvWaveOutBackend::Sdl;
    if (std::strcmp(name, "winmm") == 0)
        return kvWaveOutBackend::WinMM;
    if (std::strcmp(name, "webaudio") == 0)
        return kvWaveOutBackend::WebAudio;
    if (std::strcmp(name, "capture") == 0)
        return kvWaveOutBackend::Capture;
    if (std::strcmp(name, "silent") == 0)
        return kvWaveOutBackend::Silent;
    return kvWaveOutBackend::None; // "none", and any name this build does not know
}

std::string kvCaptureFile()
{
    // A path given to kvWaveOutSelect wins over the environment variable.
    if (!kvCapturePath.empty())
        return kvCapturePath;
    const char* path = std::getenv("KV_WAVEOUT_FILE");
    return path && *path ? path : "capture.wav";
}

// --- capture ------------------------------------------------------------------------

struct kvCaptureDevice {
    // Must stay the first member: the callbacks cast the kvWaveOut pointer straight to the device
    // around it.
    kvWaveOut base;
    kvWavWriter wav;
    // Borrowed from the caller; null while nothing is looping, which kvWaveOutCaptureAdvance
    // tests.
    const uint8_t* ring;
    uint32_t ringBytes;
    uint32_t offset;                // next byte of the ring to play
    std::atomic<uint32_t> position; // read by other threads
};

// Why the capture file of the last capture device is not whole; empty while it is. Kept
// after the device closes, for whoever reports the capture. Main thread.
std::string kvCaptureError;

// The position still moves after a failure, so the program's timing does not depend on
// the disk; the first error is kept.
void kvCaptureNote(kvCaptureDevice* device)
{
    if (kvCaptureError.empty())
        kvCaptureError = device->wav.Error();
}

// The entries stand in the order open, loop, position, reset, close.
const kvWaveOutOps kvCaptureOps = {
    [](uint32_t rate) -> kvWaveOut* {
        auto* device = new (std::nothrow)
            kvCaptureDevice{{&kvCaptureOps, kvWaveOutBackend::Capture}, {}, nullptr, 0, 0, {0}};
        // Cleared before the allocation is checked, so an error from an earlier capture is not
        // taken for this one's.
        kvCaptureError.clear();
        if (!device)
            return nullptr;
        if (!device->wav.Open(kvCaptureFile(), rate, 2)) {
            // The message lives in the device's writer, so it has to be copied out before the
            // delete.
            kvCaptureNote(device);
            delete device;
            return nullptr;
        }
        return &device->base;
    },
    [](kvWaveOut* base, const void* ring, uint32_t bytes) {
        auto* device = reinterpret_cast<kvCaptureDevice*>(base);
        device->ring = static_cast<const uint8_t*>(ring);
        device->ringBytes = bytes;
        device->offset = 0;
        // Only the position and ring offset restart; the WAV file stays open, so a second loop is
        // appended after the first.
        device->position.store(0, std::memory_order_release);
    },
    [](kvWaveOut* base) { return reinterpret_cast<kvCaptureDevice*>(base)->position.load(std::memory_order_acquire); },
    [](kvWaveOut* base) {
        auto* device = reinterpret_cast<kvCaptureDevice*>(base);
        device->ring = nullptr;
        device->ringBytes = 0;
    },
    [](kvWaveOut* base) {
        auto* device = reinterpret_cast<kvCaptureDevice*>(base);
        // Closing can still fail on the last header, flush or rename, so the error is noted after
        // it and before the device is freed.
        device->wav.Close();
        kvCaptureNote(device);
        delete device;
    },
};

// --- silent -------------------------------------------------------------------------

struct kvSilentDevice {
    // First member for the same cast as in the capture device.
    kvWaveOut base;
    uint32_t rate;
    std::atomic<int64_t> start; // counter at kvWaveOutLoop; -1 while not playing
};

const kvWaveOutOps kvSilentOps = {
    [](uint32_t rate) -> kvWaveOut* {
        auto* device = new (std::nothrow) kvSilentDevice{{&kvSilentOps, kvWaveOutBackend::Silent}, rate, {-1}};
        return device ? &device->base : nullptr;
    },
    [](kvWaveOut* base, const void*, uint32_t) {
        reinterpret_cast<kvSilentDevice*>(base)->start.store(kvPlatformCounter(), std::memory_order_release);
    },
    [](kvWaveOut* base) -> uint32_t {
        auto* device = reinterpret_cast<kvSilentDevice*>(base);
        const int64_t start = device->start.load(std::memory_order_acquire);
        if (start < 0)
            return 0;
        // Whole seconds and the rest apart, so that the product cannot overflow.
        const int64_t frequency = kvPlatformCounterFrequency();
        const int64_t elapsed = kvPlatformCounter() - start;
        // With a frequency of 10000000, a rate of 44100 and 25000000 ticks elapsed, this gives 2 *
        // 44100 + 22050 = 110250 frames, which is 441000 bytes.
        const int64_t frames = elapsed / frequency * device->rate + elapsed % frequency * device->rate / frequency;
        // A stereo frame of 16-bit samples takes 4 bytes; the narrowing cast supplies the wrap at
        // 2^32.
        return uint32_t(uint64_t(frames) * 4);
    },
    [](kvWaveOut* base) { reinterpret_cast<kvSilentDevice*>(base)->start.store(-1, std::memory_order_release); },
    [](kvWaveOut* base) { delete reinterpret_cast<kvSilentDevice*>(base); },
};

// --- none ---------------------------------------------------------------------------

const kvWaveOutOps kvNoneOps = {
    [](uint32_t) -> kvWaveOut* {
        // Setting a reason here keeps kvWaveOutOpen from filling in its general one. The remaining
        // entries can be null because this back end never yields a device to call them on.
        kvWaveOutSetFailure("KV_WAVEOUT chooses no sound device");
        return nullptr;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const kvWaveOutOps* kvOpsFor(kvWaveOutBackend backend)
{
    switch (backend) {
    case kvWaveOutBackend::Capture: return &kvCaptureOps;
    case kvWaveOutBackend::None: return &kvNoneOps;
    case kvWaveOutBackend::Silent: return &kvSilentOps;
    default: return kvWaveOutDeviceOps(backend);
    }
}

} // namespace

void kvWaveOutSelect(kvWaveOutBackend backend, const char* capturePath)
{
    // Selecting Default hands the back end choice back to the environment, though a capture path
    // passed with it is still kept.
    kvSelected = backend != kvWaveOutBackend::Default;
    kvSelectedBackend = backend;
    kvCapturePath = capturePath ? capturePath : "";
}

kvWaveOutBackend kvWaveOutCurrentBackend()
{
    return kvSelected ? kvSelectedBackend : kvBackendFromEnvironment();
}

void kvWaveOutFallBackToSilence(bool enabled)
{
    kvFallBack = enabled;
}

void kvWaveOutSetFailure(const char* reason)
{
    // The stored text is never empty, which lets kvWaveOutOpen use emptiness to mean that no
    // reason was given.
    kvFailure = reason && *reason ? reason : "the sound device cannot be opened";
}

const char* kvWaveOutFailure()
{
    return kvFailure.c_str();
}

const char* kvWaveOutCaptureError()
{
    return kvCaptureError.c_str();
}

const char* kvWaveOutBackendName(kvWaveOutBackend backend)
{
    switch (backend) {
    case kvWaveOutBackend::Sdl: return "sdl (SDL2 audio)";
    case kvWaveOutBackend::WinMM: return "winmm (multimedia wave-out)";
    case kvWaveOutBackend::WebAudio: return "webaudio (the page's AudioWorklet)";
    case kvWaveOutBackend::Capture: return "capture (WAV file)";
    case kvWaveOutBackend::None: return "none (no device)";
    case kvWaveOutBackend::Silent: return "silent (no device, real-time pace)";
    case kvWaveOutBackend::Default: break;
    }
    // Reached for Default, which is named after the platform's device. kvWaveOutDefaultDevice must
    // therefore return a concrete back end, or this call would repeat without end.
    return kvWaveOutBackendName(kvWaveOutDefaultDevice());
}

kvWaveOut* kvWaveOutOpen(uint32_t rate)
{
    // Has to come before the back end's open, which may record its own reason.
    kvFailure.clear();
    const kvWaveOutOps* ops = kvOpsFor(kvWaveOutCurrentBackend());
    kvWaveOut* device = ops ? ops->open(rate) : nullptr;
    // The general reason is used only when the back end left none, including when there is no
    // operations table for it.
    if (!device && kvFailure.empty())
        kvWaveOutSetFailure(nullptr);
    // This also replaces the none back end, so with the fallback on, choosing "none" gives a
    // silent device.
    if (!device && kvFallBack)
        device = kvSilentOps.open(rate);
    return device;
}

void kvWaveOutLoop(kvWaveOut* device, const void* ring, uint32_t bytes)
{
    if (device)
        device->ops->loop(device, ring, bytes);
}

uint32_t kvWaveOutPosition(kvWaveOut* device)
{
    return device ? device->ops->position(device) : 0;
}

void kvWaveOutReset(kvWaveOut* device)
{
    if (device)
        device->ops->reset(device);
}

void kvWaveOutClose(kvWaveOut* device)
{
    if (device)
        device->ops->close(device);
}

bool kvWaveOutCaptureAdvance(kvWaveOut* base, uint32_t bytes)
{
    // The tag is checked before the cast below, since only a capture device has that layout.
    if (!base || base->backend != kvWaveOutBackend::Capture)
        return false;
    auto* device = reinterpret_cast<kvCaptureDevice*>(base);
    // Before a loop starts or after a reset the call succeeds, but writes nothing and leaves the
    // position alone.
    if (!device->ring)
        return true;
    uint32_t left = bytes;
    while (left > 0) {
        // Each chunk stops at the end of the ring. With a ring of 1000 bytes, an offset of 900 and
        // 300 bytes asked for, the chunks are 100 and 200 and the offset ends at 200. The ring
        // length must not be zero, as the modulo below divides by it.
        uint32_t chunk = std::min(left, device->ringBytes - device->offset);
        device->wav.Append(device->ring + device->offset, chunk);
        kvCaptureNote(device);
        device->offset = (device->offset + chunk) % device->ringBytes;
        left -= chunk;
    }
    // Advanced once, after all chunks were handed to the writer, so a thread that loads the new
    // position with acquire does so after those appends. It moves by the full amount even if they
    // failed.
    device->position.fetch_add(bytes, std::memory_order_release);
    return true;
}
