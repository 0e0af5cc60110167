// Hit impacts: up to 30 impacts, each playing one of the 14 common impact effect sets (six for
// hits, eight for blasts) at the point where a blow or a blast lands. An impact draws nothing
// itself: the set's parts are effects of their own families. It lives until the parts have died
// and the set's end time has run out; there are no control operations.
// The spawn requests of the hit code and the fighters are declared in eft_prims.h. Without a
// manager they answer 0 and do nothing.
#pragma once
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_sets/eft_emit.h"
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftImpactCapacity = 30;
constexpr int kEftImpactHitSets = 6;
constexpr int kEftImpactBlastSets = 8;
// Ids with a node mask; higher ids play set 0 with no node slot.
constexpr int kEftImpactMaskIds = 17;

enum class EftImpactGroup : u8 { Hit = 0, Blast = 1 };

// The manager's record (battle pool).
struct alignas(16) EftImpactMgr {
    s32 count[2];  // live impacts by group
    s32 slot;      // the battle-pool slot it came from
    s32 pad;
    EftEmitSet hit[kEftImpactHitSets];      // common pack entries 12, 32, 37, 76, 102, 115
    EftEmitSet blast[kEftImpactBlastSets];  // entries 136, 145, 164, 185, 242, 282, 311, 344
};

// What the spawn operations hand to the impact's init (a copy of the caller's record).
struct alignas(16) EftImpactInit {
    s32 group;  // EftImpactGroup
    f32 scale;  // hits: 0 or less takes the owner's scale
    f32 rise;   // blasts: y decrease per update
    s32 pad;
    EftImpactArg arg;
};

// Impact flags.
enum : s32 {
    kImpactPartsDead = 0x1,  // the set's parts have died (post-update)
    kImpactEnd = 0x2,        // the next update kills the task
    kImpactKilled = 0x8,     // a reset killed the set's parts
    kImpactPosted = 0x10,    // the first post-update has run
};

struct alignas(16) EftImpactWork {
    Vec4 dir;  // unit, w 1
    Vec4 pos;  // a blast's y decreases by `rise` every update
    GAddr set;
    u32 pad[3];
    EftEmitState state;
    EftEmitNodes nodes;
    s32 flags;
    u8 mask;  // bit k: node slot k sits at `pos` (until the second post-update)
    u8 group, id, objId;
    f32 scale;
    f32 rise;
    f32 time;       // updates counted after the parts died
    f32 endFrames;  // the set's end time
};

extern const BtlTaskCls gEftImpactMgrClass;
extern const BtlTaskCls gEftImpactClass;

void EftImpactMgr_Update(BtlTask *task);
void EftImpactMgr_Init(BtlTask *task, u32 arg);
void EftImpactMgr_Term(BtlTask *task);
void EftImpactMgr_Reset(BtlTask *task, u32 mask);
void EftImpact_Update(BtlTask *task);
void EftImpact_Init(BtlTask *task, u32 arg);
void EftImpact_Term(BtlTask *task);
void EftImpact_PostUpdate(BtlTask *task);
void EftImpact_Reset(BtlTask *task, u32 mask);

// The manager while it exists, else null; its list.
EftImpactMgr *EftImpact_GetMgr();
BtlTaskList *EftImpact_GetList();
// The set an impact of the group plays for the id's low byte (0 without a manager or for a group
// other than hit and blast).
GAddr EftImpact_GetSet(int group, int id);
// The node mask of the id's low byte: 0 past id 16 (the table has 17 entries) and for other groups.
u32 EftImpact_GetNodeMask(int group, int id);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftImpactNeighbours {
    int (*timeStopped)();   // BtlScene_IsTimeStopped
    f32 (*charScale)(int);  // BtlScene_GetCharScale
};
void EftImpact_SetNeighboursForTest(const EftImpactNeighbours *n);
// Tests of the blast's callers record the requests instead of starting impacts (null restores).
void EftImpact_SetBlastHookForTest(void (*hook)(const EftImpactArg *arg, f32 size, f32 life));
