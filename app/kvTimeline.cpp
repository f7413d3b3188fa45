#include "kvTimeline.h"

#include "kvSongMap.h"
#include "kvClassIds.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrameText.h"
#include "kvcScene.h"

#include "XmReplayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The camera of that name, or null when the scene has none (or the node is no camera).
kvcCamera* FindCamera(kvcScene* scene, const char* name)
{
    return kvAs<kvcCamera>(scene->FindNode(name), kvClassCamera);
}

// The first camera of the tree in depth-first order, or null.
kvcCamera* FirstCamera(kvcScene* scene)
{
    kvcCamera* found = nullptr;
    scene->Walk(
        [&](kvcNode* node) {
            found = kvAs<kvcCamera>(node, kvClassCamera);
            return found ? kvWalkStep::Stop : kvWalkStep::Children;
        },
        [](kvcNode*) {});
    return found;
}

} // namespace

void kvTimeline::Attach(kvcScene* attached, float aspectRatio)
{
    scene = attached;
    previousPosition = 0;
    texts.clear();
    for (kvcFrame* frame : scene->frames)
        if (auto* text = kvAs<kvcFrameText>(frame, kvClassFrameText))
            for (int32_t line = 0; line < text->lines.count; ++line)
                texts.push_back({text, line, text->lines[line].colour});
    camera1 = FindCamera(scene, "NEW CAMERA 1");
    camera2 = FindCamera(scene, "NEW CAMERA 2");
    // A show of its own (an imported scene) films through its first camera all along.
    if (!camera1 && !camera2)
        camera1 = camera2 = FirstCamera(scene);
    for (kvcCamera* camera : {camera1, camera2 == camera1 ? nullptr : camera2})
        if (camera && std::isfinite(aspectRatio) && aspectRatio > 0)
            camera->ratio = aspectRatio;
}

void kvTimeline::Detach()
{
    scene = nullptr;
    camera1 = camera2 = nullptr;
    texts.clear();
}

void kvTimeline::Restart()
{
    kvcClock* clock = scene->clocks[0];
    clock->currentFrame = 0;
    clock->unwrappedFrame = 0;
    clock->WrapTime(clock->currentFrame);
    clock->elapsedSeconds = clock->currentFrame / clock->framesPerSecond;
    scene->ambient = {1, 1, 1, 1};
    FadeTexts(1);
}

void kvTimeline::FadeTexts(float level)
{
    for (const kvTextColour& t : texts) {
        uint32_t faded = 0;
        for (int shift = 0; shift < 32; shift += 8)
            faded |= uint32_t(float((t.colour >> shift) & 0xFF) * level + 0.5f) << shift;
        kvTextLine& line = t.frame->lines[t.line];
        if (line.colour != faded) {
            line.colour = faded;
            line.flags |= kvLineColour;
        }
    }
}

void kvTimeline::Advance(int position, float timeStep)
{
    Step(position, timeStep);
    scene->UpdateTransforms();
}

void kvTimeline::Replay(const kvSongMap& map, int32_t fps, int64_t frames)
{
    Restart();
    previousPosition = 0;
    for (int64_t k = 0; k < frames; ++k)
        Step(map.PositionAt(k * XmRate / fps), k == 0 ? 0.0f : 1.0f / float(fps));
}

void kvTimeline::Step(int position, float timeStep)
{
    // The song jumped (it restarts at its end): the animation starts over with it.
    if (std::fabs(float(previousPosition) - float(position)) > 1)
        Restart();
    previousPosition = position;
    // The last position fades the scene's light to black in half a second.
    if (position == kvFadePosition) {
        float level = std::max(scene->ambient.r - 2 * timeStep, 0.0f);
        scene->ambient.r = scene->ambient.g = scene->ambient.b = level;
        FadeTexts(level);
    }
    kvcCamera* active = scene->clocks[0]->currentFrame < kvSecondCameraFrame ? camera1 : camera2;
    scene->cameras.PopAll();
    if (active)
        scene->cameras.Append(active);
    scene->AdvanceClocks(timeStep);
}
