// What the page asks of the web program beside its command line: the sizes to offer
// before the show starts, how the show is doing (the page's status line, its position bar
// and its tests), and the position bar's seeks. Main thread, through Module.ccall.
#include "kvDemo.h"
#include "kvDxnsDevice.h"
#include "kvcClock.h"
#include "kvcScene.h"

#include "XmOutput.h"
#include "XmSong.h"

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

// The row being heard, and the song's length in positions (0 before the song is loaded).
EMSCRIPTEN_KEEPALIVE int kvWebSongRow()
{
    return XmGetPlayingRow();
}

EMSCRIPTEN_KEEPALIVE int kvWebSongLength()
{
    return XmCurrentSong ? XmCurrentSong->songLength : 0;
}

// The position bar: plays on from row 0 of the position (the timeline follows the jump).
EMSCRIPTEN_KEEPALIVE void kvWebSeek(int position)
{
    XmSeekPlaying(position, 0);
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
