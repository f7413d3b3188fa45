// What the overlay frames share: their pre-transformed vertex, the blending and filtering
// their flags ask for, and the mapping of viewport fractions to pixels.
#pragma once

#include "kvD3D9.h"

#include <cstdint>

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes.
struct kvOverlayVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(kvOverlayVertex) == 28);

constexpr DWORD kvOverlayFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Every overlay vertex lies mid-depth and is not divided.
constexpr float kvOverlayZ = 0.5f;

// Alpha blending with flag 0x01, else none; point sampling unless flag 0x20. Render side.
void kvBeginOverlay(IDirect3DDevice9* device, uint32_t frameFlags);
// Linear sampling back where kvBeginOverlay chose points. Render side.
void kvEndOverlay(IDirect3DDevice9* device, uint32_t frameFlags);

// A point of the current viewport given in fractions of it.
struct kvPixel {
    float x, y;
};
kvPixel kvViewportPixel(float fx, float fy);
