// Loading a "-KV-" container held in memory: the one way a program or a tool turns a
// container's bytes into its graph of live objects. Main thread (the class registry must
// be filled); the bytes are read during the call only.
#pragma once

#include <cstddef>

class kvcReference;

// Loads the container in bytes through the registry and returns its root with one
// reference taken, or null when it is no container, is damaged, or is larger than a
// container can be (then no object of the load survives).
kvcReference* kvLoadContainer(const void* bytes, size_t size);
