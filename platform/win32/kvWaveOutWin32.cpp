// The Windows multimedia wave-out back end: the whole ring is one wave header that the
// device repeats without end; the position is waveOutGetPosition in bytes.
#include "kvWaveOutDevice.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>
#include <string>

namespace {

// The base must stay the first member: the operations receive a pointer to it and cast that back
// to the whole device.
struct kvWinMMDevice {
    kvWaveOut base;
    HWAVEOUT handle;
    WAVEHDR header;
    bool prepared;
};

// Declared ahead because the table below needs its address, while its body needs the table's.
kvWaveOut* kvWinMMOpen(uint32_t rate);

// Queues the ring as a single block that is both the first and the last of its loop. The device
// reads straight from the caller's memory, so the ring has to stay valid until the reset.
void kvWinMMLoop(kvWaveOut* base, const void* ring, uint32_t bytes)
{
    auto* device = reinterpret_cast<kvWinMMDevice*>(base);
    ZeroMemory(&device->header, sizeof device->header);
    device->header.lpData = static_cast<LPSTR>(const_cast<void*>(ring));
    device->header.dwBufferLength = bytes;
    device->header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    device->header.dwLoops = 0xFFFFFFFF;
    // Remembered so that the reset unprepares only a header that was really prepared.
    device->prepared = waveOutPrepareHeader(device->handle, &device->header, sizeof device->header) ==
                       MMSYSERR_NOERROR;
    waveOutWrite(device->handle, &device->header, sizeof device->header);
}

uint32_t kvWinMMPosition(kvWaveOut* base)
{
    auto* device = reinterpret_cast<kvWinMMDevice*>(base);
    MMTIME time{};
    time.wType = TIME_BYTES;
    waveOutGetPosition(device->handle, &time, sizeof time);
    // The driver may answer in another unit than the one asked for and says so in wType. A frame
    // is two 16-bit channels, 4 bytes, so 1000 frames are reported as 4000.
    if (time.wType == TIME_SAMPLES)
        return time.u.sample * 4; // a driver that cannot count bytes counts frames
    return time.u.cb;
}

void kvWinMMReset(kvWaveOut* base)
{
    auto* device = reinterpret_cast<kvWinMMDevice*>(base);
    // The reset must come first: it makes the device give the header back, and a header still in
    // the queue cannot be unprepared.
    waveOutReset(device->handle);
    if (device->prepared)
        waveOutUnprepareHeader(device->handle, &device->header, sizeof device->header);
    device->prepared = false;
}

void kvWinMMClose(kvWaveOut* base)
{
    auto* device = reinterpret_cast<kvWinMMDevice*>(base);
    // waveOutClose refuses while a buffer is still queued, so playback is stopped before the
    // handle is closed and the device freed.
    kvWinMMReset(base);
    waveOutClose(device->handle);
    delete device;
}

const kvWaveOutOps kvWinMMOps = {kvWinMMOpen, kvWinMMLoop, kvWinMMPosition, kvWinMMReset, kvWinMMClose};

kvWaveOut* kvWinMMOpen(uint32_t rate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    // Two channels of 2 bytes make 4 bytes a frame; a rate of 44100 gives 176400 bytes a second.
    format.nAvgBytesPerSec = rate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    HWAVEOUT handle = nullptr;
    const MMRESULT result = waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        char text[MAXERRORLENGTH] = "";
        waveOutGetErrorTextA(result, text, sizeof text);
        const std::string reason = std::string("no sound device (wave-out: ") + text + ")";
        kvWaveOutSetFailure(reason.c_str());
        return nullptr;
    }
    auto* device = new (std::nothrow) kvWinMMDevice{{&kvWinMMOps, kvWaveOutBackend::WinMM}, handle, {}, false};
    // Without a device object nothing would hold the handle, so it is closed here.
    if (!device)
        waveOutClose(handle);
    return device ? &device->base : nullptr;
}

} // namespace

const kvWaveOutOps* kvWaveOutDeviceOps(kvWaveOutBackend backend)
{
    return backend == kvWaveOutBackend::WinMM ? &kvWinMMOps : nullptr;
}

kvWaveOutBackend kvWaveOutDefaultDevice()
{
    return kvWaveOutBackend::WinMM;
}
