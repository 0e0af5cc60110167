// Vector and matrix types shared by game code and the vector unit 0 library.
// Row vectors: v x M = v.x*row0 + v.y*row1 + v.z*row2 + v.w*row3. Matrices are row-major;
// rows 0..2 are the x, y, z axes, row 3 the translation with w = 1.
// Every vector is one 16-byte quadword; the console aligns them to 16 bytes, so records that
// embed them keep the console's padding.
#pragma once
#include <cstddef>

#include "port/fpu/f32.h"

// v[i] is lane i (x, y, z, w): the lanes and `lane` share storage through the union, so a loop
// over lanes never indexes past a single member.
struct alignas(16) Vec4 {
    union {
        struct {
            f32 x, y, z, w;
        };
        f32 lane[4];
    };
    f32 &operator[](int i) { return lane[i]; }
    const f32 &operator[](int i) const { return lane[i]; }
};
struct alignas(16) Quat {
    union {
        struct {
            f32 x, y, z, w;
        };
        f32 lane[4];
    };
    f32 &operator[](int i) { return lane[i]; }
    const f32 &operator[](int i) const { return lane[i]; }
};
struct alignas(16) IVec4 {
    union {
        struct {
            s32 x, y, z, w;
        };
        s32 lane[4];
    };
    s32 &operator[](int i) { return lane[i]; }
    const s32 &operator[](int i) const { return lane[i]; }
};

// One quadword as the library sees it: four unsigned words, four signed words or four floats.
// The library works on bit patterns.
union alignas(16) RefVec4 {
    u32 u[4];
    s32 i[4];
    f32 f[4];
};

// A 4x4 matrix: m[row][column], or its rows as vectors (`row`) or quadwords (`r`).
struct alignas(16) Mtx44 {
    union {
        f32 m[4][4];
        Vec4 row[4];
        RefVec4 r[4];
    };
};

// Library views of the game types: same layout, same type.
using RefVec4f = Vec4;
using RefVec4i = IVec4;
using RefMtx44 = Mtx44;
using RefMtx44f = Mtx44;

static_assert(sizeof(Vec4) == 16 && sizeof(Quat) == 16 && sizeof(IVec4) == 16);
static_assert(offsetof(Vec4, w) == 12 && offsetof(Quat, w) == 12 && offsetof(IVec4, w) == 12);
static_assert(sizeof(RefVec4) == 16 && alignof(RefVec4) == 16);
static_assert(sizeof(Mtx44) == 64 && alignof(Mtx44) == 16);
