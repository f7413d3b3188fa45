// Compares a seek with a play through: renders a song from its start while logging the
// frame each row tick starts at, then seeks to rows and frames and expects the samples
// rendered from there to be those of the play-through, to the bit.
#pragma once

#include <XmMixer.h>
#include <XmOutput.h>
#include <XmSeek.h>

#include <gtest/gtest.h>

#include <vector>

struct XmRowStart {
    int64_t frame;
    int32_t position, row;
};

inline std::vector<XmRowStart>* XmRowLog;

// The song's tick handler, logging where each row tick starts.
inline void XmLoggingTick(XmSong* song)
{
    bool rowTick = song->tick == 0;
    int64_t frame = song->songFrame;
    XmTick(song);
    if (rowTick)
        XmRowLog->push_back({frame, song->position, song->row});
}

struct XmPlayThrough {
    std::vector<int16_t> pcm; // interleaved stereo from the start
    std::vector<XmRowStart> rows;

    // Renders `blocks` blocks of the current song from its start.
    explicit XmPlayThrough(int blocks)
    {
        EXPECT_TRUE(XmStartRender());
        XmRowLog = &rows;
        XmPlayingSong->tickHandler = XmLoggingTick;
        pcm = RenderBlocks(blocks);
        XmPlayingSong->tickHandler = XmTick;
        XmRowLog = nullptr;
        XmStop();
    }

    // The frame where the play first reaches tick 0 of the row, or -1.
    int64_t FrameOf(int32_t position, int32_t row) const
    {
        for (const XmRowStart& start : rows)
            if (start.position == position && start.row == row)
                return start.frame;
        return -1;
    }

    static std::vector<int16_t> RenderBlocks(int blocks)
    {
        std::vector<int16_t> out;
        for (int b = 0; b < blocks; ++b) {
            int32_t block = XmNextBlock.load();
            XmRenderBlock();
            const int16_t* start = XmOutputRing + size_t(block) * XmBlockFrames * 2;
            out.insert(out.end(), start, start + XmBlockFrames * 2);
        }
        return out;
    }

    // Renders `blocks` blocks from where the song stands and expects them to be the
    // play-through's samples from `frame` on; says where they first differ.
    void ExpectSameFrom(int64_t frame, int blocks, const char* what) const
    {
        std::vector<int16_t> after = RenderBlocks(blocks);
        ASSERT_LE(size_t(frame) * 2 + after.size(), pcm.size()) << what << ": the play-through is too short";
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i] != pcm[size_t(frame) * 2 + i]) {
                ADD_FAILURE() << what << ": frame " << i / 2 << " after the seek to frame " << frame << " is "
                              << after[i] << ", the play-through has " << pcm[size_t(frame) * 2 + i];
                return;
            }
    }
};
