// The web's wave-out device: an AudioWorklet of the page (kvWaveOutWorklet.js) plays the
// looping ring straight from the program's shared heap and counts the bytes it has played
// in a record there, which is the position the player reads. The page creates the audio
// context and the worklet node (Module.kvAudio) on the user's click, since browsers start
// sound only from a gesture; without them there is no device.
#include "kvWaveOutDevice.h"

#include <emscripten.h>

#include <atomic>
#include <cstdint>

namespace {

// Four words the worklet reads and writes with Atomics, in this order. It lives as long
// as the program: the worklet keeps its address once it has been told.
struct kvWorkletRecord {
    std::atomic<uint32_t> ring;      // heap address of the ring; 0 while nothing plays
    std::atomic<uint32_t> ringBytes;
    std::atomic<uint32_t> played;    // bytes played since the ring was set, modulo 2^32
    std::atomic<uint32_t> inside;    // 1 while the worklet's process() may read the ring
};
static_assert(sizeof(kvWorkletRecord) == 16, "the worklet reads four 32-bit words");

kvWorkletRecord kvRecord;
kvWaveOut kvDevice;
bool kvOpen;

// Stops the worklet reading the ring. It sets `inside` before it reads `ring` and clears
// it after its last read, so once `ring` is 0 and `inside` is seen clear it cannot read
// the old ring again. A worklet that stopped inside process() (a closed context) would
// never clear it: the wait gives up after half a second.
void kvStopReading()
{
    kvRecord.ring.store(0);
    double deadline = emscripten_get_now() + 500;
    while (kvRecord.inside.load() != 0 && emscripten_get_now() < deadline) {
    }
}

kvWaveOut* kvWebOpen(uint32_t rate);

void kvWebLoop(kvWaveOut*, const void* ring, uint32_t bytes)
{
    kvStopReading();
    kvRecord.ringBytes.store(bytes);
    kvRecord.played.store(0);
    kvRecord.ring.store(uint32_t(reinterpret_cast<uintptr_t>(ring)));
}

uint32_t kvWebPosition(kvWaveOut*)
{
    return kvRecord.played.load(std::memory_order_acquire);
}

void kvWebReset(kvWaveOut*)
{
    kvStopReading();
}

void kvWebClose(kvWaveOut*)
{
    kvStopReading();
    kvOpen = false;
}

const kvWaveOutOps kvWebOps = {kvWebOpen, kvWebLoop, kvWebPosition, kvWebReset, kvWebClose};

kvWaveOut* kvWebOpen(uint32_t rate)
{
    if (kvOpen)
        return nullptr;
    // The page's audio context plays at the rate it was made with; the worklet does not
    // resample, so any other rate has no device.
    int ready = MAIN_THREAD_EM_ASM_INT(
        {
            var audio = Module["kvAudio"];
            if (!audio || audio.context.sampleRate != $1)
                return 0;
            audio.node.port.postMessage({memory : wasmMemory.buffer, record : $0});
            return 1;
        },
        &kvRecord, rate);
    if (!ready)
        return nullptr;
    kvOpen = true;
    kvDevice = {&kvWebOps, kvWaveOutBackend::WebAudio};
    return &kvDevice;
}

} // namespace

const kvWaveOutOps* kvWaveOutDeviceOps(kvWaveOutBackend backend)
{
    return backend == kvWaveOutBackend::WebAudio ? &kvWebOps : nullptr;
}

kvWaveOutBackend kvWaveOutDefaultDevice()
{
    return kvWaveOutBackend::WebAudio;
}

// Bytes the worklet has played from the current ring, for the page's status and tests.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t kvWebSoundBytesPlayed()
{
    return kvRecord.played.load();
}
