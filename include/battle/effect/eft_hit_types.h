// Records shared by the effect hit code and the effect families: the technique source and its
// definition, the ki-blast record, the hit shapes and the hit record.
#pragma once
#include "port/core/types.h"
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
    s32 flags;               // 0x2 untracked, 0x20 keeps flying after its hit, 0x100 no technique clash rule,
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

// A ki-blast record; the fields the hit code reads. It is also the shot record the blast hit
// reactions read (`BtlKiBlastShot`: firing fighter, kind), so the zone hint keeps clear of the kind.
struct EftHitAtk {
    s16 objId;       // the firing fighter (the shot's side)
    s16 kind;        // the ki-blast kind (the shot's kind)
    u8 smallImpact;  // 1: the small impact
    u8 attr;
    s16 zoneHint;
    f32 param;
    s32 level;
};
static_assert(sizeof(EftHitAtk) == 16);
static_assert(offsetof(EftHitAtk, kind) == 2 && offsetof(EftHitAtk, zoneHint) == 6);

struct alignas(16) EftHitSphere {
    EftVec pos;
    f32 radius;
    u32 pad[3];
};
static_assert(sizeof(EftHitSphere) == 32);

struct alignas(16) EftHitBox {
    EftVec start;
    EftVec pos;  // end point
    f32 radius;
    u32 pad[3];
};
static_assert(sizeof(EftHitBox) == 48);

// Shape kinds: 0 two spheres (a now, b last frame), 1 two capsules (a from root to head); 2-6 are
// stored but the passes prepare nothing for them.
struct EftHitShape {
    s32 type;
    f32 scale;
    f32 param;
    GAddr a, b;
    u32 pad[3];
};
static_assert(sizeof(EftHitShape) == 32);

struct alignas(16) EftHitRec {
    s32 objId;
    s32 attr;
    s32 level;
    s32 type;  // 1 technique (src), 0 ki blast (atk)
    EftVec origin, pos, prevPos, vel;
    s32 flags;
    s32 untracked;
    s32 ownerWords[2];
    GAddr task;  // BtlTask
    GAddr src;   // EftHitSrc
    GAddr atk;   // EftHitAtk
    s32 ownerWord;
    EftHitShape shape;
    // Working fields of the hit passes, cleared when the record is taken.
    EftVec hitPos, contact;
    GAddr tri;
    s32 zone;
    s32 pass0[2];
    EftVec bounds, delta, dir;
    f32 dist, stageDist;
    s32 hitFlags;
    s32 seenByAi;  // 1: the fighters' incoming-shot search ignores the record
    s32 rest[8];
};
static_assert(sizeof(EftHitRec) == 288);

constexpr int kEftHitMax = 64;
constexpr s32 kEftHitArenaSize = 6144;

struct EftHitList {
    EftHitRec rec[kEftHitMax];
    s32 count;
    s32 pad[3];
};

struct EftHitArena {
    GAddr cur, base;
    s32 size;
    s32 full;  // a shape did not fit this frame (logged once)
};
