// The scene tree of a loaded root, as text for kvdump: per node its class, name, flags,
// local matrix (compact) and the kinds of its controller's tracks; for a scene also its
// cameras, clocks, frames and sub-scenes.
#pragma once

class kvcReference;
class kvTextOut;

// Writes nothing when root is not a node.
void kvWriteSceneTree(kvcReference* root, kvTextOut& out);
