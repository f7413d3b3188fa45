// Offscreen output: the switch and the frame sink that Present hands frames to.
#include "kvD3D9.h"
#include "kvGlContext.h"

static bool kvOffscreen = false;
static kvFrameSink kvSink = nullptr;
static void* kvSinkUser = nullptr;

void kvSetOffscreenOutput(int enabled, kvFrameSink sink, void* user)
{
    kvOffscreen = enabled != 0;
    kvSink = sink;
    kvSinkUser = user;
}

bool kvOffscreenEnabled()
{
    return kvOffscreen;
}

bool kvOffscreenHasSink()
{
    return kvSink != nullptr;
}

void kvOffscreenDeliver(const uint32_t* pixels, int width, int height, int pitch)
{
    if (kvSink)
        kvSink(kvSinkUser, pixels, width, height, pitch);
}
