// Particle groups: up to 12 effects emitting particles from one centre in rings. Ring i is a
// circle of `count` emission slots (groups) at an elevation of 2 pi i / count; each slot emits a
// particle again whenever its last one has died. Particles fly outward, orbit the centre, roll,
// change size, fade, pulse, flicker and play a sheet; the whole emission can turn, scale and change
// its slot count over time, and values blend through three keys as the strips' do (eft_link.h,
// whose keys, texture building, sheet and writers this family shares). All effects share one pool
// of 150 groups and one of 150 particles held by the manager.
// Create answers null without a manager, a free task or an accepted record (one "qor: effect:"
// line); the others answer 0 (or do nothing) for a null, dead or foreign handle.
#pragma once
#include "battle/effect_prims/eft_link.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftPart10Groups = 150;
constexpr int kEftPart10Ptcls = 150;
constexpr int kEftPart10Effects = 12;

// The group definition of the effect packs (528 bytes, little-endian, read in place); [k] key k.
// Angles in turns unless said; times in seconds. The colour record is an EftLinkDef2.
struct EftPart10Def {
    f32 size[3][3], sizeRange[3][3];  // per key: size at birth, at sizeSplit, at death
    f32 angle[3], angleRange[3];      // roll at birth
    f32 orbitX[3], orbitXRange[3];    // orbit speeds, half turns per frame
    f32 orbitY[3], orbitYRange[3];
    f32 spin[3], spinRange[3];  // roll per frame, half turns
    f32 angA[3], angARange[3];  // elevation jitter of an emission, half turns
    f32 angB[3], angBRange[3];  // azimuth jitter, half turns
    f32 speed[3], speedRange[3], speedBase[3];  // starting distance from the centre
    f32 drift[3], driftRange[3];                // distance change per frame
    f32 scaleX[3], scaleY[3];                   // offset in the particle's plane
    f32 life[3], lifeRange[3];
    f32 wait[3], waitRange[3];
    f32 pulse[3][2];
    f32 pulseTime[3];
    f32 twistStep;  // per-emission roll step, half turns
    f32 spinA[3], spinARange[3];  // turning of the emission about x, turns per frame (start, middle, end)
    f32 spinB[3], spinBRange[3];  // about y
    f32 scale[3], scaleRange[3];
    f32 count[3];  // slots per ring
    f32 spinTime, spinMid;
    f32 keyTime, keyMid;
    f32 fadeIn, fadeOut, sizeSplit;  // fractions of a particle's life
    s32 flags;
    u8 texCols, texRows, texStep, layer;
    f32 ringFrom, ringTo;  // first and last ring, fractions of count
    f32 yaw, pitch;        // fixed turns of the emission, half turns
    u8 drawMode;           // 1: sprites, else quads
    u8 colorMode;          // 1: no colour change, 2: on a coin flip, else always
    u8 pad[2];
};
static_assert(sizeof(EftPart10Def) == 528);

enum : s32 {
    kPart10DefFollowDir = 0x1,  // the effect's direction turns the emission
    kPart10DefMirror = 0x2,
    kPart10DefCoinSpin = 0x4,
    kPart10DefClipped = 0x8,
    kPart10DefRandomFrame = 0x10,
    kPart10DefSpinOnce = 0x20,  // with 0x40: turning and scale drawn once, not animated
    kPart10DefSpin = 0x40,
    kPart10DefPulse = 0x80,
    kPart10DefFlicker = 0x100,
    kPart10DefKeyed = 0x200,
};
enum : u8 { kPart10DrawSprite = 1, kPart10ColourNone = 1, kPart10ColourCoin = 2 };

struct alignas(16) EftPart10Arg {
    GAddr def, def2, tex;  // EftPart10Def, EftLinkDef2, EftLinkTexSet
    s32 pad;
    Vec4 pos, dir;
    f32 size;
    f32 rate;  // emission time, seconds; 0 or less: until stopped
    s32 texIdxA, texIdxB;
    s32 objId;
    s32 pad2[3];
};

// Every keyed value of one key, or the change over one key segment.
struct EftPart10Key {
    f32 size[3], sizeRange[3];
    f32 angle, angleRange, orbitX, orbitXRange, orbitY, orbitYRange, spin, spinRange;
    f32 angA, angARange, angB, angBRange;
    f32 speed, speedRange, speedBase, drift, driftRange, scaleX, scaleY;
    f32 life, lifeRange, wait, waitRange;
    f32 pulse[2];
    f32 pulseTime;
    f32 color[4], colorRange[4], endColor[4], endColorRange[4];
    f32 mulR[2], mulG[2], mulB[2];
    f32 mulTime, fade0, fade1;
};
constexpr int kEftPart10KeyFloats = 6 + 8 + 4 + 7 + 4 + 2 + 1 + 16 + 6 + 3;
static_assert(sizeof(EftPart10Key) == kEftPart10KeyFloats * sizeof(f32));

// One emission slot (flags 0: free).
struct EftPart10Grp {
    s32 flags;
    GAddr head, tail;  // its particles
    GAddr next, prev;  // the effect's group list
};
enum : s32 { kGrpInUse = 0x001, kGrpVisited = 0x800 };

// One particle (flags 0: free).
struct alignas(16) EftPart10Ptcl {
    Vec4 pos;  // relative to the centre
    Vec4 dir;  // unit emission direction
    Vec4 ofs, col0, colDelta, col;
    Vec4 corner[4];
    Vec4 uv0, uv1;
    f32 dist, distVel;
    f32 ang[3], angVel[3];  // orbit about x, about y, roll
    f32 size, sizeVel0, sizeVel1, fadeIn, fadeOut, scale, pulse0, pulseT, pulseTime;
    f32 mulD[3], mul0[3];
    f32 mulT, mulTime, fadeT, fadeTime, pulseD, texFrame, delay, life, age;
    s32 flags;
    GAddr next, prev;
};
enum : s32 {
    kPtclGrpAlive = 0x0001,
    kPtclGrpVisible = 0x0040,
    kPtclGrpColour = 0x0080,
    kPtclGrpMirrored = 0x0200,
    kPtclGrpPulseDown = 0x1000,
    kPtclGrpFlickerDown = 0x10000,
};

struct alignas(16) EftPart10Mgr {
    EftPart10Grp grp[kEftPart10Groups];
    EftPart10Ptcl ptcl[kEftPart10Ptcls];
    s32 grpNext, ptclNext;  // where the next free searches start
    s32 slot;               // battle-pool slot of the record
    GAddr list;
    Mtx44 camMtx;  // identity: the sprite writer's base
};

struct alignas(16) EftPart10 {
    EftAeTex texA, texB;
    EftPart10Arg arg;
    EftPart10Key cur, delta;
    f32 keyTime, keyMid;
    f32 spinA, spinB, rotA, rotB, scale, count;
    f32 dSpinA[2], dSpinB[2], dScale[2], dCount[2];
    f32 twist, yaw, pitch;
    f32 uv[kEftLinkTexEntries][4];
    f32 texFrames;
    f32 age, delay, hold, fade, fadeTime;
    f32 spinTime, spinMid;
    u8 texSlot;  // kEftLinkTexEntries: entries outside the set, nothing built or drawn
    u8 kind;
    u8 pad[2];
    s32 flags;
    GAddr groupHead, groupTail;
};
enum : s32 {
    kPart10Alive = 0x00001,
    kPart10Finished = 0x00002,
    kPart10Ending = 0x00004,
    kPart10Hold = 0x00008,
    kPart10Fading = 0x00010,
    kPart10Killed = 0x00020,
    kPart10Sheet = 0x00100,
    kPart10NoDepth = 0x00400,
    kPart10SecondKeys = 0x20000,
    kPart10Keyed = 0x40000,
    kPart10StopAsked = 0x80000,
};

extern const BtlTaskCls gEftPart10MgrClass;
extern const BtlTaskCls gEftPart10Class;

void EftPart10Mgr_Update(BtlTask *task);
void EftPart10Mgr_Init(BtlTask *task, u32 arg);
void EftPart10Mgr_Term(BtlTask *task);
void EftPart10Mgr_Reset(BtlTask *task, u32 mask);
void EftPart10_Update(BtlTask *task);
void EftPart10_Init(BtlTask *task, u32 arg);
void EftPart10_Term(BtlTask *task);
void EftPart10_Reset(BtlTask *task, u32 mask);
void EftPart10_Draw(BtlTask *task);

EftPart10Mgr *EftPart10_GetMgr();
BtlTaskList *EftPart10_GetList();

EftLinkDefFault EftPart10Def_Check(GAddr def, u32 bytes);

// Null when the argument is null, the manager is missing, 12 effects live, or a record is refused.
BtlTask *EftPart10_Create(const EftPart10Arg *arg);
BtlTask *EftPart10_CreateSized(const EftPart10Arg *arg, u32 defBytes, u32 def2Bytes);

int EftPart10_IsAlive(BtlTask *h);
// Stop once: a second Stop does nothing.
int EftPart10_Stop(BtlTask *h);
int EftPart10_Kill(BtlTask *h);
int EftPart10_SetPos(BtlTask *h, const Vec4 *pos);
int EftPart10_SetDir(BtlTask *h, const Vec4 *dir);
// As SetPos, and every particle's stored corners moved by the change of position.
int EftPart10_Warp(BtlTask *h, const Vec4 *pos);
int EftPart10_SetSize(BtlTask *h, f32 size);
int EftPart10_SetDelay(BtlTask *h, f32 frames);
// Before a stop only.
int EftPart10_SetFade(BtlTask *h, f32 frames);
int EftPart10_SetHold(BtlTask *h, f32 frames);
int EftPart10_SetKind(BtlTask *h, int kind);
int EftPart10_SetNoDepth(BtlTask *h, int on);

// ---- the family's steps, for tests ----
void EftPart10_SetKey(EftPart10 *w, int k);
void EftPart10_EmitRings(EftPart10 *w);
void EftPart10_Step(EftPart10 *w, f32 fade);
int EftPart10_GroupCount(const EftPart10 *w);
int EftPart10_PtclCount(const EftPart10 *w);
