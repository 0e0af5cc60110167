// Lightning strands: an effect emits, at a steady interval, short-lived strands whose points
// trail behind a point orbiting the effect's origin; strands are drawn as camera-facing textured
// ribbons or as sprites per point, coloured by a per-strand ramp with optional tint pulsing.
// A manager owns 20 strands and 35 points shared by up to 5 effects.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "vu0/types.h"

constexpr int kEftZapTasks = 5;
constexpr int kEftZapStrands = 20;
constexpr int kEftZapPts = 35;
constexpr int kEftZapWork = 400;

// Strand definition from the effect set; times in seconds, fractions of a strand's life.
struct EftZapDef {
    f32 lifeMin, lifeRange;
    f32 delayMin, delayRange;
    f32 fadeIn, fadeOut, split;
    f32 widthKey[3], widthKeyRange[3];
    f32 radiusKey[3], radiusKeyRange[3];
    f32 riseKey[3], riseKeyRange[3];
    f32 spinKey[3], spinKeyRange[3];  // half turns per frame
    f32 angle, angleRange;            // turns
    f32 dirOfs[2];                    // pitch, yaw in half turns (facing 1)
    f32 offset;
    f32 tiltMin, tiltMax;  // half turns (facing 1)
    f32 keyTime, keySplit;
    s32 ptsMin, ptsRange;
    u8 blend;
    u8 facing;
    u8 modeColor, modeRise, modeWidth, modeRadius, modeSpin;  // 0 on, 1 off, 2 half of the strands
    u8 modeReverse;                                           // 1 on, 0 off, 2 half
    u8 interval;
    u8 count;
    u8 pad[2];
    s32 flags;
};

struct alignas(16) EftZapKeyTbl {
    Vec4 a[3], b[3], c[3], d[3];  // start colour base and range, end colour base and range
    f32 tint[3][3][2];            // channel r, g, b; key; low, high
    f32 h[3];                     // tint period, seconds
    f32 i[3];                     // ramp start fraction
    f32 j[3];                     // ramp end fraction
};

struct alignas(16) EftZapInit {
    GAddr def;   // EftZapDef
    GAddr keys;  // EftZapKeyTbl
    GAddr tex;   // EftAeTexSet16
    s32 pad0;
    Vec4 dir;
    Vec4 pos;
    f32 size;
    f32 life;  // seconds, <= 0 no limit
    s32 texIndex;
    s32 objId;
    u8 type;
    u8 pad[15];
};

struct alignas(16) EftZapStrand {
    Vec4 color0, colorStep, color;
    Vec4 axis, axisN;
    Mtx44 mtx;
    f32 width, spin, radius, angle, rise;
    f32 widthStep[2], spinStep[2], radiusStep[2], riseStep[2];
    f32 tint[3], tintStep[3];
    f32 tintFrame, tintTime;
    f32 colorFrame, colorTime, colorStart, colorEnd;
    f32 tilt;
    f32 fadeInTime, fadeOutTime, fadeLeft, delay, life, age;
    s32 numPts;
    s32 flags;  // bit 0 used, 3 dead, 7 visible, 8 ramp, 9-12 rise/width/radius/spin animate, 13 reversed, 16 tint down
    GAddr head, tail;  // EftZapPt
    GAddr next, prev;  // EftZapStrand
};

struct alignas(16) EftZapPt {
    Vec4 pos;  // in the strand's frame
    s32 flags;
    GAddr next, prev;
    s32 pad;
};

enum : s32 {
    kZapAlive = 1 << 0,
    kZapFinished = 1 << 1,
    kZapFadeDelay = 1 << 2,
    kZapNoMore = 1 << 3,
    kZapFading = 1 << 4,
    kZapStrandsFade = 1 << 5,
    kZapKilled = 1 << 6,
    kZapKeys = 1 << 14,
    kZapKeySeg2 = 1 << 15,
    kZapFront = 1 << 17,
    kZapEndless = 1 << 18,
};

struct alignas(16) EftZapWork {
    GAddr image, palette;  // EftAeTex entries
    u8 texIdx;
    u8 pad0[7];
    EftZapInit arg;
    Vec4 origin;
    Vec4 cur[4], delta[4];                    // key colours A, B, C, D and their deltas
    f32 tint[3][2], tintDelta[3][2];          // low, high per channel
    f32 tintTime, colorStart, colorEnd;       // current
    f32 tintTimeD, colorStartD, colorEndD;    // deltas
    f32 keyTime, keySplit;
    f32 delay, fadeDelay, fadeFrame, fadeTime, frame, life;
    s32 flags;
    GAddr head, tail;  // EftZapStrand, oldest first
};
static_assert(sizeof(EftZapWork) <= kEftZapWork);

struct alignas(16) EftZapPool {
    GAddr tasks;  // BtlTaskList
    s32 slot;
    s32 pad[2];
    EftZapStrand line[kEftZapStrands];
    EftZapPt pts[kEftZapPts];
    Mtx44 identity;
    u8 nextLine, nextPt;
};

extern const BtlTaskCls gEftZapMgrClass;
extern const BtlTaskCls gEftZapClass;

void EftZapMgr_Update(BtlTask *task);
void EftZapMgr_Init(BtlTask *task, u32 arg);
void EftZapMgr_Term(BtlTask *task);
void EftZapMgr_Reset(BtlTask *task, u32 mask);
void EftZapMgr_Draw(BtlTask *task);
void EftZap_Update(BtlTask *task);
void EftZap_Init(BtlTask *task, u32 arg);
void EftZap_Term(BtlTask *task);
void EftZap_PostUpdate(BtlTask *task);
void EftZap_Reset(BtlTask *task, u32 mask);
void EftZap_Draw(BtlTask *task);

EftZapPool *EftZap_GetPool();
// Null for a null argument, no manager or a full list.
BtlTask *EftZap_Create(const EftZapInit *arg);

// Control operations; the ones with a result return 0 for a task that is no live lightning.
void EftZap_Kill(BtlTask *task);
void EftZap_Stop(BtlTask *task);
void EftZap_SetPos(BtlTask *task, const Vec4 *pos);
void EftZap_WarpPos(BtlTask *task, const Vec4 *pos);
void EftZap_SetDir(BtlTask *task, const Vec4 *dir);
void EftZap_SetSize(BtlTask *task, f32 size);
void EftZap_SetRate(BtlTask *task, f32 seconds);
// Entries outside the 16 of the set are refused.
void EftZap_SetTex(BtlTask *task, EftAeTexSet16 *set, int image, int palette);
void EftZap_SetDelay(BtlTask *task, int frames);
void EftZap_SetFadeDelay(BtlTask *task, int frames);
void EftZap_SetFadeTime(BtlTask *task, int frames);
int EftZap_SetFlag20000(BtlTask *task);
int EftZap_SetType(BtlTask *task, int type);
int EftZap_IsAlive(BtlTask *task);

// The 144-byte textured strip of four corners; nothing when a corner is off screen.
void EftZap_DrawQuad(const Vec4 corners[4], const Vec4 *color, const f32 uv[8], int layer, u64 tex0, int front);
