// A module loaded through the memory stream for one test, freed at the end of it.
#pragma once

#include "XmWriter.h"

#include <XmMixer.h>
#include <XmOutput.h>

#include <vector>

struct XmTestSong {
    std::vector<uint8_t> bytes;
    XmSong* song = nullptr;

    explicit XmTestSong(const XmTestModule& module) : XmTestSong(module.Build()) {}
    explicit XmTestSong(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        XmInstallMemoryStream(bytes.data(), int32_t(bytes.size()));
        song = XmLoad();
    }
    ~XmTestSong() { XmFree(song); }
    XmTestSong(const XmTestSong&) = delete;
    XmTestSong& operator=(const XmTestSong&) = delete;

    // Makes the song current and sets up playback without a device.
    bool StartRender()
    {
        XmCurrentSong = song;
        return XmStartRender();
    }

    // Renders `blocks` blocks and returns their interleaved samples.
    std::vector<int16_t> Render(int blocks)
    {
        std::vector<int16_t> out;
        for (int b = 0; b < blocks; ++b) {
            int32_t block = XmNextBlock.load();
            XmRenderBlock();
            const int16_t* ring = XmMute.load() ? XmShadowRing : XmOutputRing;
            const int16_t* start = ring + size_t(block) * XmBlockFrames * 2;
            out.insert(out.end(), start, start + XmBlockFrames * 2);
        }
        return out;
    }
};
