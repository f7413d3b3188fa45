// The SDL2 audio back end: the device's callback pulls from the looping ring, and the
// position is the number of bytes it has taken. Silence until a ring is playing.
#include "kvWaveOutDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

struct kvSdlDevice {
    kvWaveOut base;
    SDL_AudioDeviceID id;
    const uint8_t* ring;            // under the device lock
    uint32_t ringBytes;
    uint32_t offset;
    std::atomic<uint32_t> consumed; // read by other threads
};

// SDL's audio thread.
void kvSdlCallback(void* user, Uint8* stream, int length)
{
    auto* device = static_cast<kvSdlDevice*>(user);
    if (!device->ring) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    uint32_t left = uint32_t(length);
    while (left > 0) {
        uint32_t chunk = std::min(left, device->ringBytes - device->offset);
        std::memcpy(stream, device->ring + device->offset, chunk);
        stream += chunk;
        device->offset = (device->offset + chunk) % device->ringBytes;
        left -= chunk;
    }
    device->consumed.fetch_add(uint32_t(length), std::memory_order_release);
}

kvWaveOut* kvSdlOpen(uint32_t rate);

void kvSdlLoop(kvWaveOut* base, const void* ring, uint32_t bytes)
{
    auto* device = reinterpret_cast<kvSdlDevice*>(base);
    SDL_LockAudioDevice(device->id);
    device->ring = static_cast<const uint8_t*>(ring);
    device->ringBytes = bytes;
    device->offset = 0;
    device->consumed.store(0, std::memory_order_release);
    SDL_UnlockAudioDevice(device->id);
    SDL_PauseAudioDevice(device->id, 0);
}

uint32_t kvSdlPosition(kvWaveOut* base)
{
    return reinterpret_cast<kvSdlDevice*>(base)->consumed.load(std::memory_order_acquire);
}

void kvSdlReset(kvWaveOut* base)
{
    auto* device = reinterpret_cast<kvSdlDevice*>(base);
    SDL_PauseAudioDevice(device->id, 1);
    SDL_LockAudioDevice(device->id);
    device->ring = nullptr;
    device->ringBytes = 0;
    SDL_UnlockAudioDevice(device->id);
}

void kvSdlClose(kvWaveOut* base)
{
    auto* device = reinterpret_cast<kvSdlDevice*>(base);
    SDL_CloseAudioDevice(device->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete device;
}

const kvWaveOutOps kvSdlOps = {kvSdlOpen, kvSdlLoop, kvSdlPosition, kvSdlReset, kvSdlClose};

kvWaveOut* kvSdlOpen(uint32_t rate)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    auto* device = new (std::nothrow) kvSdlDevice{{&kvSdlOps, kvWaveOutBackend::Sdl}, 0, nullptr, 0, 0, {0}};
    if (device) {
        SDL_AudioSpec want{};
        want.freq = int(rate);
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 1024;
        want.callback = kvSdlCallback;
        want.userdata = device;
        SDL_AudioSpec have{};
        device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device->id != 0)
            return &device->base;
        delete device;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
}

} // namespace

const kvWaveOutOps* kvWaveOutDeviceOps(kvWaveOutBackend backend)
{
    return backend == kvWaveOutBackend::Sdl ? &kvSdlOps : nullptr;
}

kvWaveOutBackend kvWaveOutDefaultDevice()
{
    return kvWaveOutBackend::Sdl;
}
