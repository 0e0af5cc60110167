// Geysers: columns that erupt from fixed points of the stage in a cycle (random start delay,
// fade-in, hold, fade-out while the foot sinks, pause). Each is a camera-facing strip of three
// segments with a scrolling texture, with a smoke source and a steam at its foot; the steam blows
// only while the column stands. One manager task, one child task per geyser record.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftGeyserTexEntry = 1;  // the column image of the stage effects' texture set

// A geyser of the stage data (effect resource A), 48 bytes.
struct EftGeyserRec {
    f32 x, y, z;
    f32 width;   // half width of the column
    f32 height;  // height unit
    f32 scroll;  // texture scroll a frame
    u16 hold, fade, wait;
    u8 r, g, b, a;
    u8 spare[14];
};
static_assert(sizeof(EftGeyserRec) == 48);

struct EftGeyserParam {
    Vec4 pos, base, color, curColor;  // curColor.w: the current alpha
    f32 width, height, unk48, unk4C, sink, scroll;
    s32 hold, fade, wait;
    s32 pad[3];
};

enum EftGeyserState : s32 {
    kEftGeyserDelay = 0,
    kEftGeyserRestart = 1,
    kEftGeyserRise = 2,
    kEftGeyserErupt = 3,
    kEftGeyserFade = 4,
    kEftGeyserPause = 5,
};

struct EftGeyser {
    EftGeyserParam init, cur;
    f32 alphaStep;
    f32 texV;  // texture offset in [0, 1]
    GAddr tex;       // the manager's EftAeTexSet32
    GAddr emitterA;  // smoke task
    GAddr emitterB;  // steam task
    s32 delay;
    s32 state;
    s32 pad;
};

struct EftGeyserMgr {
    GAddr list;
    s32 slot;
    EftAeTexSet32 tex;
};

extern const BtlTaskCls gEftGeyserMgrClass;
extern const BtlTaskCls gEftGeyserClass;

void EftGeyser_MgrInit(BtlTask *task, u32 arg);
void EftGeyser_MgrTerm(BtlTask *task);
void EftGeyser_MgrUpdate(BtlTask *task);
EftGeyserMgr *EftGeyser_GetMgr();

// arg: game address of an EftGeyserParam (copied).
void EftGeyser_Init(BtlTask *task, u32 arg);
void EftGeyser_Update(BtlTask *task);
void EftGeyser_Term(BtlTask *task);
void EftGeyser_ResetStub(BtlTask *task, u32 mask);
void EftGeyser_Draw(BtlTask *task);
void EftGeyser_DrawColumn(BtlTask *task);

// Access: each answers null (or does nothing) for a task that is not a live geyser.
BtlTask *EftGeyser_Create(const EftGeyserParam *param);
EftGeyser *EftGeyser_GetWork(BtlTask *task);
void EftGeyser_Kill(BtlTask *task);
Vec4 *EftGeyser_GetSmokePos(BtlTask *task);
struct EftSteamWork;
EftSteamWork *EftGeyser_GetSteamWork(BtlTask *task);
// The cycle's restart step without a change of state.
void EftGeyser_Restart(BtlTask *task, EftGeyser *w);
void EftGeyser_StartSmoke(BtlTask *task);
void EftGeyser_StartSteam(BtlTask *task);
