// The scene tree of a loaded root, as text for kvdump: per node its class, name, flags,
// local matrix (compact) and the kinds of its controller's tracks; for a scene also its
// cameras, clocks, frames and sub-scenes.
#pragma once

#include <string>

class kvcReference;

// Empty when root is not a node.
std::string kvSceneTreeText(kvcReference* root);
