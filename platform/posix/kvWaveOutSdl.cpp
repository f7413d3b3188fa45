// The SDL2 audio back end: the device's callback pulls from the looping ring, and the
// position is the number of bytes it has taken. Silence until a ring is playing.
#include "kvWaveOutDevice.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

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

// Whether SDL's audio driver of that name can play to a device here. The disk and dummy
// drivers play nowhere; ALSA, sndio (without its server it plays through ALSA) and OSS
// need a sound card, and without one ALSA's library writes its failure on stderr, so they
// are only tried where the kernel shows a card.
bool kvDriverMayPlay(const char* name)
{
    if (std::strcmp(name, "disk") == 0 || std::strcmp(name, "dummy") == 0)
        return false;
    if (std::strcmp(name, "alsa") == 0 || std::strcmp(name, "sndio") == 0)
        return access("/dev/snd", F_OK) == 0;
    if (std::strcmp(name, "dsp") == 0)
        return access("/dev/dsp", F_OK) == 0;
    return true;
}

// Starts SDL audio on the driver (null: the one SDL_AUDIODRIVER names) and opens its
// default device. On failure, SDL audio is stopped again.
bool kvOpenOn(const char* driver, kvSdlDevice* device, const SDL_AudioSpec& want)
{
    if (driver)
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec have{};
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id != 0)
        return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

kvWaveOut* kvSdlOpen(uint32_t rate)
{
    auto* device = new (std::nothrow) kvSdlDevice{{&kvSdlOps, kvWaveOutBackend::Sdl}, 0, nullptr, 0, 0, {0}};
    if (!device)
        return nullptr;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = kvSdlCallback;
    want.userdata = device;
    std::string tried;
    if (std::getenv("SDL_AUDIODRIVER")) {
        if (kvOpenOn(nullptr, device, want))
            return &device->base;
        tried = std::string(std::getenv("SDL_AUDIODRIVER")) + ": " + SDL_GetError();
    } else {
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const char* driver = SDL_GetAudioDriver(i);
            if (!kvDriverMayPlay(driver))
                continue;
            if (kvOpenOn(driver, device, want))
                return &device->base;
            tried += std::string(tried.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
        }
    }
    delete device;
    std::string reason = access("/dev/snd", F_OK) == 0 ? "no sound device" : "no sound card";
    if (!tried.empty())
        reason += " (" + tried + ")";
    kvWaveOutSetFailure(reason.c_str());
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
