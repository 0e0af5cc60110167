// Animated parts: one keyed sprite animation placed in the world as an effect task. A part may
// wait before it starts, stops after a lifetime or when its animation ends, holds, fades and dies.
// The manager (a layer-3 effect manager) owns a list of 32. Handles are the tasks; every control
// call checks the handle (live, this class, index as created, alive) and returns 0 when it fails.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_spr_anim.h"

struct EftAnimPartArg {
    s32 chr;   // owning battle object
    s32 mode;  // draw mode 0..9
    f32 life;  // seconds, 0 or less for none
    s32 pad;
    Vec4 pos, dir;
    f32 size;
    GAddr tex;  // the sprite pack
    GAddr res;  // its 32-entry texture set
    s32 pad2;
};
static_assert(sizeof(EftAnimPartArg) == 64);

enum : s32 {
    kEftAnimPartAlive = 0x1,
    kEftAnimPartVisible = 0x2,
    kEftAnimPartStopping = 0x4,
    kEftAnimPartDead = 0x8,
    kEftAnimPartLifetime = 0x10,
    kEftAnimParts = 32,
};

struct EftAnimPart {
    EftSprAnim obj;
    EftAnimPartArg arg;
    s32 type;    // stop and hide class
    s32 taskId;  // the task's index at creation
    s32 flags;
    f32 delay, hold, fadeTime, fade, life;  // frames
};
static_assert(sizeof(EftAnimPart) == 176);

extern GAddr gEftAnimPartList;  // BtlTaskList of the parts, 0 without a manager
extern const BtlTaskCls gEftAnimPartMgrClass;
extern const BtlTaskCls gEftAnimPartClass;

// The new part's task, null when all 32 are in use or there is no manager.
BtlTask *EftAnimPart_Create(const EftAnimPartArg *arg);
int EftAnimPart_Stop(BtlTask *task);
int EftAnimPart_Kill(BtlTask *task);
int EftAnimPart_SetType(BtlTask *task, s32 type);
int EftAnimPart_SetPos(BtlTask *task, const Vec4 *pos);
int EftAnimPart_SetDir(BtlTask *task, const Vec4 *dir);
int EftAnimPart_SetSize(BtlTask *task, f32 size);
int EftAnimPart_SetDelay(BtlTask *task, f32 frames);
int EftAnimPart_SetHold(BtlTask *task, f32 frames);
int EftAnimPart_SetFade(BtlTask *task, f32 frames);
int EftAnimPart_IsAlive(BtlTask *task);
int EftAnimPart_IsValid(BtlTask *task);
// A task handle cannot tell a reused slot from the part it held (the slot and its index stay).
// Holders that outlive a frame keep a reference instead: slot index and a per-slot generation,
// never 0. Resolve gives the task while that very part is still live in its slot, else null.
u32 EftAnimPart_Ref(BtlTask *task);
BtlTask *EftAnimPart_Resolve(u32 ref);

void EftAnimPartMgr_Update(BtlTask *task);
void EftAnimPartMgr_Init(BtlTask *task, u32 arg);
void EftAnimPartMgr_Term(BtlTask *task);
void EftAnimPart_Update(BtlTask *task);
void EftAnimPart_Init(BtlTask *task, u32 arg);
void EftAnimPart_Term(BtlTask *task);
void EftAnimPart_Reset(BtlTask *task, u32 mask);
void EftAnimPart_Draw(BtlTask *task);

// What the parts read of the battle scene, the tag-team layer and the effect camera.
struct EftAnimPartNeighbours {
    int (*stopped)(int objId, int kind);
    int (*hidden)(int objId, int kind);
    int (*tagBattle)();
    int (*camActive)();
    int (*inView)(int objId);
};
// null restores the real ones.
void EftAnimPart_SetNeighboursForTest(const EftAnimPartNeighbours *n);
