// The queue of control-key presses between a desktop's event pump and kvTakeKeyPresses:
// a small ring that drops the newest presses when full (a frame nobody drained). Main
// thread, in the desktop implementations only.
#pragma once

#include "kvDesktop.h"

class kvKeyPresses {
public:
    void Push(kvKey key)
    {
        if (count < Capacity)
            keys[(first + count++) % Capacity] = key;
    }

    int Take(kvKey* out, int capacity)
    {
        int taken = 0;
        for (; taken < capacity && count > 0; ++taken, --count, first = (first + 1) % Capacity)
            out[taken] = keys[first];
        return taken;
    }

private:
    static constexpr int Capacity = 32;
    kvKey keys[Capacity] = {};
    int first = 0, count = 0;
};
