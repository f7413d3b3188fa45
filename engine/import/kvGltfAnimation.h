// Turning glTF animation samplers into the engine's linear key tracks. The engine blends
// linearly, quaternions component by component, so each interpolation is rewritten as
// linear keys: LINEAR keys as they are (rotations with extra keys where the component
// blend would leave the arc by more than kvRotationTolerance), STEP as doubled keys, and
// CUBICSPLINE sampled until linear blending stays within kvCurveTolerance of the curve.
// Pure functions of the parsed document; any thread.
#pragma once

#include "kvcKeysLinear.h"

#include <vector>

struct cgltf_animation_sampler;

// Largest distance, as a fraction of a channel's range of values, between a sampled
// CUBICSPLINE curve and the linear blend of its samples.
constexpr float kvCurveTolerance = 0.001f;
// Largest angle, in degrees, between a rotation as glTF interpolates it and as the engine's
// component-wise blend of the keys draws it.
constexpr float kvRotationTolerance = 0.25f;

// Keys in frames (seconds x fps); false when the sampler's data cannot be read.
bool kvSamplePointKeys(const cgltf_animation_sampler& sampler, float fps, std::vector<kvKeyPoint3f>& keys);
bool kvSampleQuatKeys(const cgltf_animation_sampler& sampler, float fps, std::vector<kvKeyQuat>& keys);

// Makes keys cover the clock's frames 0 to end: the first value held from 0, the last
// held to one frame past the end (a linear track needs its time below its last key).
void kvHoldPointKeys(std::vector<kvKeyPoint3f>& keys, float end);
void kvHoldQuatKeys(std::vector<kvKeyQuat>& keys, float end);

// Seconds the sampler's input spans (its last time), 0 when empty.
float kvSamplerSeconds(const cgltf_animation_sampler& sampler);
