// kvColor: a float colour, four float32 r, g, b, a (1.0 = full).
#pragma once

struct kvColor {
    float r, g, b, a;
};
