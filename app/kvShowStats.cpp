/*
 * Prints a run's totals to standard output, combining the caller's frame count and times with
 * counters read from the engine, the OpenGL layer and the sound output at the moment of the call.
 */
#include "kvShowStats.h"

#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDxnsStats.h"
#include "kvcClock.h"
#include "kvcGfx.h"

#include "XmOutput.h"

#include <cstdio>

void kvPrintShowStats(int32_t frames, double wallSeconds, double showSeconds, const kvcClock& clock)
{
    kvD3D9Stats d3d9;
    kvGetD3D9Stats(&d3d9);
    // A zero wall time prints a rate of 0.0 instead of dividing by it; 600 frames in 10 seconds
    // print 60.0.
    std::printf("frames %d in %.2f s (%.1f per second), show time %.2f s, animation frame %.1f, song position %d\n",
                int(frames), wallSeconds, wallSeconds > 0 ? frames / wallSeconds : 0.0, showSeconds,
                double(clock.currentFrame), int(XmGetPlayingPosition()));
    // kvCurrentGfx is used without a null test, so the device must still exist here.
    std::printf("device frames %d, draw calls %u, state blocks recorded %u, texture uploads %u, buffer uploads %u\n",
                kvCurrentGfx->frameCount, kvDxnsCounters.drawCalls.load(), kvDxnsCounters.stateBlocksRecorded.load(),
                kvDxnsCounters.textureUploads.load(), kvDxnsCounters.bufferUploads.load());
    // Our OpenGL layer says what the calls became; the system's Direct3D tells nothing.
    if (d3d9.drawCalls > 0) {
        std::printf("OpenGL layer: programs built %u, draw calls %u, texture uploads %u, buffer uploads %u\n",
                    d3d9.programsBuilt, d3d9.drawCalls, d3d9.textureUploads, d3d9.bufferUploads);
        std::printf("OpenGL layer: state and uniform calls %u, left out as GL held the value %u\n", d3d9.glCalls,
                    d3d9.glCallsLeftOut);
    }
    // One copy serves all the sound figures below, so they come from the same call.
    const XmOutputStats sound = XmGetOutputStats();
    std::printf("sound blocks rendered %u, late %u, samples clipped %u\n", sound.blocksRendered, sound.blocksLate,
                sound.clippedSamples);
}
