/*
 * Ties a capture's writer, frame read-back and sound together for the length of a show. Open sets
 * up the output and the sound back end, Attach then hooks the read-back into the device, and
 * Finish takes both down in an order that gives the writer its last frames and a closed WAV file.
 * The read-back is built on the writer, so it is released before it. FrameLimit and ShowProgress
 * serve the frame loop in between.
 */
#include "kvCapture.h"

#include "kvCaptureWriter.h"
#include "kvConsole.h"
#include "kvDxnsDevice.h"
#include "kvFrameReadBack.h"
#include "kvInterrupt.h"
#include "kvPlatform.h"
#include "kvWaveOut.h"
#include "kvWavWriter.h"

#include "XmOutput.h"
#include "XmReplayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

kvCapture::kvCapture(const kvDemoOptions& options) : options(options) {}

kvCapture::~kvCapture()
{
    readBack.reset();
    writer.reset();
    kvWaveOutSelect(kvWaveOutBackend::Default, nullptr);
}

bool kvCapture::Open(int32_t width, int32_t height)
{
    // Refused before anything is made: one pass of the song is far shorter (kvSongPassFrames
    // stops at an hour).
    const uint32_t soundLimit = kvWavMaxSeconds(XmRate, 2);
    // A limit of -1 (one pass of the song) skips the check. The product is taken in 64 bits
    // because seconds times frames per second can pass 32.
    if (const int32_t limit = FrameLimit(); limit >= 0 && limit > int64_t(soundLimit) * options.captureFps) {
        std::fprintf(stderr, "%s: a capture of %.0f s is longer than the %u s of sound a WAV file can hold\n",
                     options.program, double(limit) / options.captureFps, soundLimit);
        return false;
    }
    writer = std::make_unique<kvCaptureWriter>();
    if (!writer->Open(options.program, options.capturePath, width, height, options.captureFps))
        return false;
    // The song advances through the capture back end, which writes what it plays.
    kvWaveOutSelect(kvWaveOutBackend::Capture, writer->SoundPath().c_str());
    readBack = std::make_unique<kvFrameReadBack>(*writer, width, height, options.supersample);
    return true;
}

int32_t kvCapture::FrameLimit() const
{
    // Seconds become frames: 2.5 s at 60 frames per second is 150, and --frames 100 beside it
    // lowers that to 100. A negative value stands for no limit.
    const double frames = options.captureSeconds * options.captureFps;
    int32_t limit = options.captureSeconds > 0 ? int32_t(std::lround(std::min(frames, double(INT32_MAX)))) : -1;
    if (options.frames >= 0)
        limit = limit < 0 ? options.frames : std::min(limit, options.frames);
    return limit;
}

bool kvCapture::Failed() const
{
    return writer && writer->Failed();
}

void kvCapture::Attach(int32_t total)
{
    frameTotal = total;
    kvcDxnsGfx* gfx = kvDxnsGfx();
    gfx->frameReader = kvFrameReadBack::Read;
    gfx->frameReaderUser = readBack.get();
    startCounter = progressCounter = kvPlatformCounter();
}

void kvCapture::ShowProgress(int32_t frame, bool last)
{
    if (!kvConsoleIsTerminal(stderr))
        return;
    const int64_t now = kvPlatformCounter();
    const int64_t frequency = kvPlatformCounterFrequency();
    if (!last && now - progressCounter < frequency / 4)
        return;
    progressCounter = now;
    const double seconds = double(now - startCounter) / double(frequency);
    const double rate = seconds > 0 ? frame / seconds : 0;
    // frameTotal may be -1 or already passed; taking the larger keeps the time left from going
    // negative.
    const int32_t total = std::max(frameTotal, frame);
    const double left = rate > 0 ? (total - frame) / rate : 0;
    std::fprintf(stderr, "\rcapture: frame %d/%d, %.1f frames per second, %.0f s left   %s", int(frame), int(total),
                 rate, left, last ? "\n" : "");
    std::fflush(stderr);
}

int kvCapture::Finish(int32_t frame)
{
    ShowProgress(frame, true);
    kvcDxnsGfx* gfx = kvDxnsGfx();
    // The device must let go of the reader before readBack is destroyed below.
    gfx->frameReader = nullptr;
    gfx->frameReaderUser = nullptr;
    readBack->Finish();
    const bool readFailed = readBack->Failed();
    readBack.reset();
    // The sound back end closes its WAV file when the song stops.
    XmStop();
    if (readFailed)
        std::fprintf(stderr, "%s: the frames could not be read back from the device\n", options.program);
    // Close stands first in the test so that it also runs after a failed read-back. It has to
    // follow XmStop, since it reads the sound's result and a video takes in the finished WAV.
    if (!writer->Close() || readFailed) {
        writer.reset();
        return -1;
    }
    writer.reset();
    // Stopped by Ctrl-C, the writer has said what it wrote.
    if (kvInterrupted())
        return kvExitInterrupted;
    if (kvConsoleIsTerminal(stderr))
        std::fprintf(stderr, "%s: wrote %s\n", options.program, options.capturePath);
    return 0;
}
