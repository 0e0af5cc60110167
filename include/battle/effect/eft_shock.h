// Shock waves: on a heavy impact, one screen-warp ripple at the fighter's body centre and two
// animated-part bursts two frames apart from the fighter's own effect pack. A manager per
// fighter (effect kind 4 of its effect root) holds the resources and a list of two shock waves.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"

struct EftShockRes {
    GAddr pack;     // entry 6 of the fighter's character pack, 0 when it has none
    GAddr anim;     // the burst's sprite pack (entry 1 of it)
    GAddr texData;  // its textures (entry 2)
    u32 pad;
    EftAeTexSet32 tex;
};

struct EftShockMgr {
    GAddr res;  // EftShockRes
};

struct alignas(16) EftShock {
    Vec4 pos;  // body node 3 this frame
    s32 objId;
    u32 part[2];    // the bursts (EftAnimPart_Ref: a reused slot is not taken for them), 0 none
    s32 flags;      // 0x2 finished, 0x4 ripple started, 0x8 burst started and waiting
    s16 count;      // bursts started
    s16 timer;      // frames until the second burst may start
    u32 pad[2];
};
static_assert(sizeof(EftShock) == 48);

extern const BtlTaskCls gEftShockMgrClass;
extern const BtlTaskCls gEftShockClass;

// arg: game address whose first word is the fighter's object id. The new task, null when the
// fighter has no shock list or both slots are busy.
BtlTask *EftShock_Start(u32 arg);

void EftShockMgr_Update(BtlTask *task);
// arg: game address of {character, kind}.
void EftShockMgr_Init(BtlTask *task, u32 arg);
void EftShockMgr_Term(BtlTask *task);
void EftShock_Update(BtlTask *task);
void EftShock_Init(BtlTask *task, u32 arg);
void EftShock_Term(BtlTask *task);
void EftShock_PostUpdate(BtlTask *task);
void EftShock_Reset(BtlTask *task, u32 mask);
void EftShock_Draw(BtlTask *task);

// What shock waves read of the fighters, the scene and the stage, and where they ripple.
struct EftShockNeighbours {
    BtlTaskList *(*list)(int chr, int kind);
    void (*setList)(int chr, int kind, BtlTaskList *list);
    GAddr (*charPack)(int chr, int idx);
    int (*stopped)(int objId, int kind);
    void (*nodePos)(int objId, int node, Vec4 *out);
    void (*dir)(int objId, Vec4 *out);
    f32 (*scale)(int objId);
    void (*ripple)(int objId, const Vec4 *pos, f32 time, f32 radius, f32 width, f32 speed, f32 jitter);
};
// null restores the real ones.
void EftShock_SetNeighboursForTest(const EftShockNeighbours *n);
