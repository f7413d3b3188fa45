// The show's textures, painted procedurally: the same image on every run and machine
// (integer hashing, no library randomness). Build time only.
#pragma once

#include "kvShowImage.h"

// Dark stone tiles with thin glowing seams.
kvImage kvPaintFloor(int size);
// Frosted glass: bright rims and facet streaks over a translucent body.
kvImage kvPaintGlass(int size);
// A soft round glow with four spikes; colour white, alpha the brightness.
kvImage kvPaintGlow(int size);
// A hexagonal metal lattice whose holes are transparent.
kvImage kvPaintGrating(int size);
// A night sky: violet and teal clouds, a band of light and stars. width = 2 x height.
kvImage kvPaintSky(int height);
// Metal panels with rows of lit slits.
kvImage kvPaintPanels(int size);
// Ice: a cold gradient with cracks.
kvImage kvPaintIce(int size);
// The overlay laid over the whole screen: black letterbox bars (barFraction of the height
// each) and a soft vignette, all black with alpha, so the fade leaves nothing of it.
kvImage kvPaintOverlay(int width, int height, float barFraction);
