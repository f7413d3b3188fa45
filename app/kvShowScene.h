// Preparing a show's scene on the main thread: loading it from its container's bytes and
// laying the overlay picture over it. The caller owns the scene it gets (one reference).
#pragma once

#include "kvShowData.h"

class kvcScene;

// The scene stored in container, with one reference taken; null unless the container
// loads and its root is a scene with a clock (any other root is freed at once).
kvcScene* kvLoadShowScene(const kvShowBlock& container);

// Adds a picture of image over the whole viewport to the scene's frames, in front, filtered
// and blended over the scene. The image is decoded when the picture's texture is created
// on the device. Nothing for an empty image (a show without an overlay). 0, or -1 when an
// object could not be made.
int kvAddOverlay(kvcScene* scene, const kvShowBlock& image);
