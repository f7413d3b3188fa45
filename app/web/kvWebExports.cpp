// What the page asks of the web program beside its command line: the sizes to offer
// before the show starts, and how the show is doing (the page's status line and its
// tests). Main thread, through Module.ccall.
#include "kvDemo.h"
#include "kvDxnsDevice.h"
#include "kvcClock.h"
#include "kvcScene.h"

#include "XmOutput.h"

#include <emscripten.h>

#include <string>

extern "C" {

// The display modes, one "WxHx32" a line.
EMSCRIPTEN_KEEPALIVE const char* kvWebDisplayModes()
{
    static std::string modes;
    modes = kvDisplayModeList();
    return modes.c_str();
}

// Frames the device has presented.
EMSCRIPTEN_KEEPALIVE int kvWebFrameCount()
{
    return kvCurrentGfx ? kvCurrentGfx->frameCount : 0;
}

// The song position being heard.
EMSCRIPTEN_KEEPALIVE int kvWebSongPosition()
{
    return XmGetPlayingPosition();
}

// The animation frame of the scene last drawn (-1 before the first frame).
EMSCRIPTEN_KEEPALIVE double kvWebAnimationFrame()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    if (!gfx || !gfx->heldScene || gfx->heldScene->clocks.Count() == 0)
        return -1;
    return gfx->heldScene->clocks[0]->currentFrame;
}
}
