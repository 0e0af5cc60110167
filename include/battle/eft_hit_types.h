// Records shared by the effect hit code and the effect families: the technique source and its
// definition, the ki-blast record, the hit shapes and the hit record.
#pragma once
#include "port/types.h"
#include "vu0/types.h"

using EftVec = Vec4;
using EftMtx = Mtx44;

// A technique's parameter block (built by the technique effects); the fields the hit code reads.
struct EftHitDef {
    s16 level;
    s8 cls;  // 0 for one class of techniques, non-zero for the other; changes how `kind` reads
    s8 kind;
    s8 attr;
    s8 shots;
    s8 maxHits;
    s8 hitInterval;  // contacts between two hits of a multi-hit technique
    f32 param;
    s32 flags;  // 0x2 untracked, 0x20 keeps flying after its hit, 0x100 no technique clash rule,
                // 0x200000 can trigger the stage change
    s16 impactFx, groundFx;  // impact effect ids, negative for none
    f32 impactScale, groundScale, scale;
    s8 aimMode;  // non-zero: keep the first aim
    u8 pad[3];
};
static_assert(sizeof(EftHitDef) == 36);

constexpr s32 kEftAimKept = 0x2;

struct alignas(16) EftHitSrc {
    s32 objId;
    s32 slot;
    s32 zoneHint;
    GAddr def;  // EftHitDef
    EftVec aimDir;
    s32 aimFlags;  // kEftAimKept: aimDir holds the kept direction
    s32 pad[3];
};
static_assert(sizeof(EftHitSrc) == 48);

// A ki-blast record; the fields the hit code reads.
struct EftHitAtk {
    s16 objId;
    s16 zoneHint;
    u8 smallImpact;  // 1: the small impact
    u8 attr;
    u8 pad[2];
    f32 param;
    s32 level;
};
static_assert(sizeof(EftHitAtk) == 16);
