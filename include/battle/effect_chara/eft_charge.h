// Charge effects: the ki charge (kind slot 0, character pack entry 2) that runs while a fighter
// holds the charge, may switch once to a burst with a screen ripple and fades over its set's ending
// frames, and the blast charge (kind slot 3, entry 4) that glows at the node gathering a ki blast
// until the charging stops. Both play an effect set of the fighter's own pack and draw nothing of
// their own; each object keeps its live one in the character effect slots (0 and 1).
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_emit.h"

// The block of a per-fighter kind manager that plays one set of the fighter's pack: the set and
// the pack entry it was bound from (0: the fighter has none, and the set stays unbound).
struct EftQEmitSet {
    EftEmitSet set;
    GAddr pack;
    s32 slot;  // battle-pool slot the block and the set's arrays came from
};

// What the per-fighter kinds read of their effect root and the fighter's pack.
struct EftKindNeighbours {
    BtlTaskList *(*list)(int chr, int kind);
    void (*setList)(int chr, int kind, BtlTaskList *list);
    GAddr (*charPack)(int chr);  // the fighter's character pack, 0 for none
};
// null restores the real ones.
void EftKinds_SetNeighboursForTest(const EftKindNeighbours *n);
BtlTaskList *EftKind_GetList(int chr, int kind);
void EftKind_SetList(int chr, int kind, BtlTaskList *list);
// Binds the set at entry 1 of entry `entry` of fighter chr's pack into `set`. An entry the pack's
// table does not hold, or one of no bytes, is no entry; one whose offsets pass the pack's block
// binds nothing with one "qor: effect:" line. The pack entry, 0 when nothing could be read.
GAddr EftKind_BindCharSet(int chr, int entry, GAddr set);
// One spawn step of a running set: for each part of each part type present, the spawn flags of
// the phase request word `mask` (and `ending`) and the spawn at pos along dir from node slot 0.
void EftKind_SpawnStep(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int objId, int cls,
                       int ending, u32 mask, f32 scale);
// Fighter height / 19.35, at least 0.5.
f32 EftKind_HeightScale(int objId);

// The blast charge's argument: the aim direction (the spawn direction), the node to follow and two
// carried words.
using EftBlastChargeArg = FxHitArg;

enum : u32 {
    kEftChargeActive = 0x1,
    kEftChargeStop = 0x2,
    kEftChargeEnd = 0x4,
    kEftChargeBurstAsked = 0x8,
    kEftChargeBurstDone = 0x10,
    kEftChargeFirstPost = 0x40,
    kEftChargeResetDone = 0x80,
};

struct alignas(16) EftCharge {
    Vec4 pos;  // body node 3, re-read every frame
    s32 objId;
    GAddr set;
    u32 pad[2];
    EftEmitState state;
    EftEmitNodes nodes;
    u32 flags;
    f32 scale;   // height / 19.35, at least 0.5
    u32 mask;    // phase requests: 1 the start, 2 the burst
    f32 timer;   // frames spent ending
    f32 life;    // the set's ending frames
};

enum : u32 {
    kEftBlastChargeActive = 0x1,
    kEftBlastChargeStop = 0x2,
    kEftBlastChargeEnd = 0x4,
    kEftBlastChargeFirstPost = 0x8,
};

struct alignas(16) EftBlastCharge {
    Vec4 pos;  // the followed node, re-read every frame
    Vec4 dir;  // spawn direction: the argument's pos
    EftBlastChargeArg arg;
    GAddr set;  // 0: the task ends at once
    u32 pad[3];
    EftEmitState state;
    EftEmitNodes nodes;
    u32 flags;
    f32 scale;
    u32 mask;  // phase requests: 1 the start
};

constexpr int kEftChargeEntry = 2, kEftBlastChargeEntry = 4;
constexpr int kEftChargeCap = 4, kEftBlastChargeCap = 10;
constexpr int kEftChargeKind = 0, kEftBlastChargeKind = 3;

extern const BtlTaskCls gEftChargeMgrClass;
extern const BtlTaskCls gEftChargeClass;
extern const BtlTaskCls gEftBlastChargeMgrClass;
extern const BtlTaskCls gEftBlastChargeClass;

// Managers: arg is the game address of {character, kind slot}; the work word holds the block.
void EftChargeMgr_Init(BtlTask *task, u32 arg);
void EftChargeMgr_Update(BtlTask *task);
void EftChargeMgr_Term(BtlTask *task);
void EftBlastChargeMgr_Init(BtlTask *task, u32 arg);
void EftBlastChargeMgr_Update(BtlTask *task);
void EftBlastChargeMgr_Term(BtlTask *task);

void EftCharge_Init(BtlTask *task, u32 arg);
void EftCharge_Update(BtlTask *task);
void EftCharge_PostUpdate(BtlTask *task);
void EftCharge_Term(BtlTask *task);
void EftCharge_Reset(BtlTask *task, u32 mask);
void EftCharge_Draw(BtlTask *task);
void EftBlastCharge_Init(BtlTask *task, u32 arg);
void EftBlastCharge_Update(BtlTask *task);
void EftBlastCharge_PostUpdate(BtlTask *task);
void EftBlastCharge_Term(BtlTask *task);
void EftBlastCharge_Reset(BtlTask *task, u32 mask);
void EftBlastCharge_Draw(BtlTask *task);

// The control operations (EftCharge_Start and the others the fighters call) are declared with
// the fighters' requests in battle/effect_chara/eft_char.h.
int EftBlastCharge_Stop(int objId);
