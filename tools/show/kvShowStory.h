// The show's storyboard: builds the whole scene graph of the demo from the song's timeline
// and the rasterised font. Build time, single-threaded.
//
// A drop of light hangs in a night sky over a dark tiled plain (intro); it falls on the
// drop of the song, the plain bursts into crystals and the rings of a gyroscope spin up
// around it (theme, answer); tentacles sway through the breakdown, a wire cage spins up
// in the build; searchlights and beams from the towers ride the climax; the last hit
// locks everything into the final picture, which the fade takes to black.
#pragma once

#include "kvShowFont.h"
#include "kvShowSong.h"

class kvcScene;

// The root scene (reference count 0).
kvcScene* kvBuildShow(const kvShowSong& song, const kvShowFont& font);
