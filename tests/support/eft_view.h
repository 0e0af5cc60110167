// The effect drawing set-up the tests, benches and fuzz targets share: a camera at the origin
// looking along +z on a 2048-centred screen, and world points given as integers.
#pragma once
#include "port/fpu/f32.h"
#include "vu0/types.h"

// world2screen for screen distance d: p = (d x + 2048 z, -d y + 2048 z, 2^24, z), so
// x' = 2048 + d x / z, y' = 2048 - d y / z and depth 2^24 / z.
inline Mtx44 EftTest_World2Screen(f32 d) {
    Mtx44 m{};
    m.m[0][0] = d;
    m.m[1][1] = -d;
    m.m[2][0] = F32(0x45000000);
    m.m[2][1] = F32(0x45000000);
    m.m[2][3] = kOne;
    m.m[3][2] = F32(0x4B800000);
    return m;
}

// World point (x, y, z) in floats given as integers.
inline Vec4 P(int x, int y, int z) {
    Vec4 v;
    v.x = f32::fromInt(x);
    v.y = f32::fromInt(y);
    v.z = f32::fromInt(z);
    v.w = kOne;
    return v;
}
