// The music-driven timeline of a show: the song position it hears cuts the animation back
// to its start when the song jumps, fades the scene's light out at the song's last
// position, and the clock's frame picks the camera. Main thread; it works on the live
// fields of a scene it does not own (the demo holds the scene's reference).
#pragma once

#include <cstdint>
#include <vector>

class kvcCamera;
class kvcFrameText;
class kvcScene;
class kvSongMap;

// The song position at which the show fades out, and the frame of the first clock from
// which the second camera takes over.
constexpr int kvFadePosition = 11;
constexpr float kvSecondCameraFrame = 360;

class kvTimeline {
public:
    // Follows scene from its start: finds its two cameras by name and sets their aspect
    // ratio (width / height of the drawn area; ignored unless finite and positive).
    void Attach(kvcScene* scene, float aspectRatio);
    // Lets go of the scene (before the demo releases it).
    void Detach();
    // One pass of the timeline, without drawing: the cut on a jump of the song position,
    // the fade at the last position, the camera by the clock's frame, then the clocks and
    // transforms.
    void Advance(int position, float timeStep);
    // Puts the timeline where a run from the song's start at a fixed fps would have it
    // before its frame `frames` (a capture's frames, or 60 a second for the show after a
    // seek): each earlier frame's pass with the position the map gives for its time,
    // without the transforms, which the next Advance brings up to date. So the cuts, the
    // camera and the fade are those a play-through reaches, to the bit.
    void Replay(const kvSongMap& map, int32_t fps, int64_t frames);

private:
    void Restart();
    // Text lines drawn over the picture are not lit: they fade with the light here.
    void FadeTexts(float level);

    struct kvTextColour {
        kvcFrameText* frame; // not counted: one of the scene's frames
        int32_t line;
        uint32_t colour;     // as the show stores it, at full light
    };
    std::vector<kvTextColour> texts;
    // Advance without the transforms.
    void Step(int position, float timeStep);

    kvcScene* scene = nullptr;    // not counted
    kvcCamera* camera1 = nullptr; // plain pointers into the scene
    kvcCamera* camera2 = nullptr;
    int previousPosition = 0;
};
