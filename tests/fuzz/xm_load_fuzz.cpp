// libFuzzer target: XmLoad on arbitrary bytes, then three seconds of rendering of
// whatever loaded, by the design rules or the trackers' (the last byte chooses).
#include <XmMixer.h>
#include <XmOutput.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    XmInstallMemoryStream(data, int32_t(size));
    XmSong* song = XmLoad();
    if (!song)
        return 0;
    XmSetReplayRules(song, data[size - 1] & 1 ? XmTrackerRules : XmDesignRules);
    XmCurrentSong = song;
    if (XmStartRender())
        for (int block = 0; block < 150; ++block)
            XmRenderBlock();
    XmFree(song);
    return 0;
}
