// Steam vents: the manager holds the stage effects' texture set and a child list with one steam
// task per vent of the stage data plus one per geyser. Each steam task emits a puff a frame into a
// ring of 32; puffs rise, drift and turn, drawn as camera-facing quads. The geysers create, move,
// pause and stop their own steam through the calls at the end.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftSteamPuffs = 32;
constexpr int kEftSteamTexEntry = 3;  // the steam image of the stage effects' texture set

// A steam vent of the stage data (effect resource C), 48 bytes.
struct EftStageMarker {
    f32 pos[3];
    f32 speed, accel, size;
    u16 life;
    u8 color[4];  // r, g, b, a
    u8 pad[18];
};
static_assert(sizeof(EftStageMarker) == 48);

struct EftSteamArg {
    Vec4 pos;
    Vec4 dir;  // carried, never read
    Vec4 color;
    f32 speed, accel, size;
    s32 life;
    f32 posRange, dirRange, speedRange, sizeRange;
    s32 lifeRange;
    s32 pad[3];
};

struct EftSteamPart {
    Vec4 pos, dir, color, vel;
    f32 speed, accel, size, angle;
    s32 life;  // frames left, 0 for a free puff
    s32 pad[3];
};

enum EftSteamFlag : s32 { kEftSteamPaused = 0x1, kEftSteamStopping = 0x2, kEftSteamRunning = 0x4 };

struct EftSteamWork {
    EftSteamArg arg;
    GAddr tex;  // the manager's EftAeTexSet8
    s32 flags;
    s32 count;  // puffs out whose life has not run out
    s32 pad;
    EftSteamPart part[kEftSteamPuffs];
};

struct EftSteamShared {
    GAddr list;
    s32 slot;
    EftAeTexSet8 tex;
};

extern const BtlTaskCls gEftSteamMgrClass;
extern const BtlTaskCls gEftSteamClass;

void EftSteamMgr_Init(BtlTask *task, u32 arg);
void EftSteamMgr_Term(BtlTask *task);
void EftSteamMgr_Update(BtlTask *task);
// The manager's record, null while there is none.
EftSteamShared *EftSteamMgr_Get();

// arg: game address of an EftSteamArg (copied).
void EftSteam_Init(BtlTask *task, u32 arg);
void EftSteam_Update(BtlTask *task);
void EftSteam_Term(BtlTask *task);
void EftSteam_Reset(BtlTask *task, u32 mask);
void EftSteam_Draw(BtlTask *task);
// The update's motion step on its own, and the draw loop without the matrix push.
void EftSteam_MoveParts(EftSteamWork *w);
void EftSteam_DrawParts(EftSteamWork *w, u64 tex0);
// One puff: a camera-facing quad of w x h x size / 16, turned by roll, into the ordering table.
void EftSteam_DrawQuad(const Vec4 *color, const Vec4 *pos, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1, int layer,
                       u64 tex0, f32 size, f32 roll);

// For the geysers. Create copies arg; null without a manager or with its list full. The others
// do nothing (or answer null) for a task that is not a live steam.
BtlTask *EftSteam_Create(const EftSteamArg *arg);
void EftSteam_Stop(BtlTask *task);
void EftSteam_SetPaused(BtlTask *task, int paused);
EftSteamWork *EftSteam_GetWork(BtlTask *task);
void EftSteam_SetPos(BtlTask *task, const Vec4 *pos);

// The 128-byte textured sprite strip the stage's steam and storm share: four corners in strip
// order (x, y in 1/16 pixel, depth), one colour, q 1, fog 0xFF; into the ordering table at the
// slot of the first corner's depth, sub-entry of layer.
void EftStage_PutSprite(const IVec4 corner[4], u64 tex0, u32 rgba, const f32 st[4][2], int layer);
