// Request records the fighters hand to the effect families: impacts, ki-blast fire, charge
// sparks, rays, rush bursts, transformation and technique shots. Their layouts are what the
// effect code reads, so each is pinned.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// An impact at a position along a direction.
struct alignas(16) FxPosArg {
    Vec4 pos;  // w 1.0
    Vec4 dir;  // w 0
    s32 kind;
    s32 objId;
    s32 word0, word1;
};
static_assert(sizeof(FxPosArg) == 48);

// One ki-blast shot (passed by value to most shot families).
struct alignas(16) FxHitArg2 {
    Vec4 dir;
    u16 objId;
    u16 objId2;
    u16 node;
    u16 area;
    s16 kind;
    u8 type;
    u8 byte3;
    s16 frames;
    u16 pad0;
    f32 speed;
    f32 turnRate;
    f32 kindF0, kindF1;
    s32 sizeClass;
    s32 one0, one1;
    s32 flag;
    u8 zero;
    u8 eventArg;
    u8 pad1[10];
};
static_assert(offsetof(FxHitArg2, speed) == 32 && offsetof(FxHitArg2, flag) == 60 && sizeof(FxHitArg2) == 80);

// A held charge spark or disc.
struct alignas(16) FxHitArg {
    Vec4 pos;
    s32 objId;
    s32 node;
    s32 kindByte;
    f32 scale;
};
static_assert(sizeof(FxHitArg) == 32);

// A ray.
struct alignas(16) FxLineArg {
    Vec4 pos;
    s32 color[4];
    f32 f[5];
    s32 w0, w1;
    s32 objId;
    s32 w[5];
    u8 zero[12];
};
static_assert(offsetof(FxLineArg, objId) == 60 && sizeof(FxLineArg) == 96);

// A rush burst.
struct alignas(16) FxDirArg {
    Vec4 dir;
    s32 objId;
    s32 node;
    f32 scale;
    s32 zero;
};
static_assert(sizeof(FxDirArg) == 32);

// An effect that follows an object at a scale.
struct FxObjScale {
    s32 objId;
    f32 scale;
};

// A technique shot of a slot.
struct FxShotReq {
    s32 objId, slot, area;
    s32 paramA;
    f32 time, speed, turnRate;
};
static_assert(sizeof(FxShotReq) == 28);
