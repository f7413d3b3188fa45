// What the post-process passes share: their render targets (made through the registry,
// so they are Direct3D render-target textures), the device states they draw with, and
// one textured screen quad. Passes draw with fixed-function stage 0 only: textured quads,
// blending and texture-stage operations.
#pragma once

#include "kvD3D9.h"
#include "kvcGfx.h"

#include <cstdint>

class kvcDxnsTextureRender;

// A counted A8R8G8B8 render target of the back buffer's size divided by divisor (limited
// to 1..64), its device objects created; null when the device cannot make it. Main
// thread, render side idle.
kvcDxnsTextureRender* kvMakePostTarget(int32_t divisor);
// The divisor that gives a pass's reduction (limited to 1..16) of the picture's size: a
// device that draws several device pixels per picture pixel divides that much more, so
// that a pass looks alike at any supersampling.
int32_t kvPostDivisor(int32_t reduction);

// The states every pass draws with: screen-space quads, no depth, lighting, culling or
// blending, linear clamped sampling. kvEndPostStates puts back the defaults the scene's
// drawing expects (the device's defaults and stage 0 modulating texture and diffuse).
// Render side.
void kvBeginPostStates(IDirect3DDevice9* device);
void kvEndPostStates(IDirect3DDevice9* device);

// Blending of source and target at full weight (one, one) by op: add or maximum.
void kvPostBlend(IDirect3DDevice9* device, D3DBLENDOP op);

// Draws the bound texture's (u0, v0)-(u1, v1) over the pixel rectangle, modulated by
// colour, texel centres on pixel centres. Render side.
void kvDrawPostQuad(IDirect3DDevice9* device, const kvRect& pixels, float u0, float v0, float u1, float v1,
                    D3DCOLOR colour);

// The whole of a target as a pixel rectangle.
kvRect kvTargetRect(const kvcDxnsTextureRender* target);
// A pixel rectangle as Direct3D's integer one.
RECT kvWholePixels(const kvRect& rect);
