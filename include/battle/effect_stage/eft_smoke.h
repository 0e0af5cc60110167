// Smoke: columns of puffs rising from the stage's smoke sources (and from geysers). The manager
// holds the shared texture set and one child list; every source is a task whose work holds 40
// puffs. A new source starts with one to three seconds of history already run.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftSmokePuffs = 40;
constexpr int kEftSmokeTexEntry = 2;  // the smoke image of the stage effects' texture set

// A smoke source of the stage data (effect resource B), 48 bytes.
struct EftSmokeSrc {
    f32 pos[3];
    f32 damp, size, speed;
    u16 lifeBase;
    u16 rate;
    u8 ambient[4];
    u8 diffuse[4];
    u8 pad[12];
};
static_assert(sizeof(EftSmokeSrc) == 48);

struct EftSmokeArg {
    Vec4 pos, ambient, diffuse;
    f32 size, alpha, speed, damp;
    s32 lifeBase, lifeRange, rate;
    s32 pad;
};

struct EftSmokePart {
    Vec4 pos, vel;
    u16 life;  // frames left, 0 for a free puff
    u16 pad[7];
};

enum EftSmokeFlag : s32 { kEftSmokeStopping = 0x1 };

struct EftSmoke {
    GAddr tex;  // the manager's EftAeTexSet8
    s32 flags;
    s32 pad[2];
    EftSmokeArg arg;
    EftSmokePart part[kEftSmokePuffs];
};

struct EftSmokeMgr {
    GAddr list;
    s32 slot;
    EftAeTexSet8 tex;
};

extern const BtlTaskCls gEftSmokeMgrClass;
extern const BtlTaskCls gEftSmokeClass;

void EftSmokeMgr_Init(BtlTask *task, u32 arg);
void EftSmokeMgr_Term(BtlTask *task);
void EftSmokeMgr_Update(BtlTask *task);
EftSmokeMgr *EftSmokeMgr_Get();

// arg: game address of an EftSmokeArg (copied).
void EftSmoke_Init(BtlTask *task, u32 arg);
void EftSmoke_Update(BtlTask *task);
void EftSmoke_Term(BtlTask *task);
void EftSmoke_Reset(BtlTask *task, u32 mask);
void EftSmoke_Draw(BtlTask *task);

// A puff's colour under the stage light (before the tint): the diffuse colour by the light's
// angle to the puff's direction from a centre 50 above the source, clamped, plus the ambient.
void EftSmoke_Light(const EftSmoke *w, const EftSmokePart *puff, Vec4 *out);

// For the geysers. Create copies arg; null without a manager or with its list full. The others
// do nothing (or answer null) for a task that is not a live smoke source.
BtlTask *EftSmoke_Create(const EftSmokeArg *arg);
void EftSmoke_Stop(BtlTask *task);
Vec4 *EftSmoke_GetPos(BtlTask *task);
void EftSmoke_SetPos(BtlTask *task, const Vec4 *pos);
