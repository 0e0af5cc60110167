// Effect sets and projectile effects as the battle scene runs them: the shot manager layer and
// the per-fighter shot slots.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_emit.h"
#include "vu0/types.h"

void EftShotMgr_Update(BtlTask *task);
void EftShotMgr_Init(BtlTask *task, u32 arg);
void EftShotMgr_Term(BtlTask *task);
void EftShot_CreateChar(int chr);
void EftShot_DestroyChar(int chr);

// ---- Effect-set player records, as the transformation effect keeps them ----------------------
constexpr int kEftAbSetSize = sizeof(EftEmitSet);
constexpr int kEftEmitStateSize = sizeof(EftEmitState);
constexpr int kEftEmitNodesSize = sizeof(EftEmitNodes);

// The shot parameter record of a fighter's slot, built from its skill or super table.
struct EftShotParam {
    s16 id, level;
    s8 kind, sub;
    s8 node;  // firing node
    s8 pad7;
    s8 hitShape, shots, maxHits, b11, aimMode;
    s8 type;      // shot kind, -1..9
    s8 nodes[6];  // node of each node slot
    u8 b20;
    s8 pad21;
    s16 frames[6];  // animation frame of each timeline event, -1 none
    s16 pad34[3];
    s32 life;  // frames
    f32 f44, scale, speed, turn;
    s32 flags;
    s16 impactFx, markEffect, volley, pad70;
    s16 lightOnBit, lightOffBit;
    f32 shotSpeed, impactScale, markSize;
    s8 b88[8];
    f32 f96[8];
    s16 h128, pad130;
    f32 hitScale, f136;
};
static_assert(sizeof(EftShotParam) == 140);

// ---- Shot slots ---------------------------------------------------------------------------------
constexpr int kEftShotSlots = 6;
constexpr int kEftShotTypeNull = -1;  // the null kind: a task that ends at once
constexpr int kEftShotTypeLast = 9;   // kinds -1..9, rows 0..10 of the kind table

// One technique slot of a fighter. Its first words are the owner record of the shot's effect set
// (EftOwner): the start request, then the pack and the parameter record at the same places.
struct EftShotSlot {
    FxShotReq arg;  // the last start request
    GAddr pack;     // the slot's shot pack; 0 = empty slot
    s32 chr;        // character index, set when the group task is made
    GAddr param;    // EftShotParam
    GAddr task;     // the slot's group task
    s32 pad44;
    Vec4 aimDir;  // aim kept for the current shot
    s32 aimFlags;  // 0x2: aimDir holds the kept aim
    s32 pad68[3];
};
static_assert(sizeof(EftShotSlot) == 80);
static_assert(offsetof(EftShotSlot, pack) == offsetof(EftOwner, pack) &&
              offsetof(EftShotSlot, param) == offsetof(EftOwner, param) && offsetof(EftShotSlot, aimDir) == 48);
constexpr s32 kEftShotAimKept = 0x2;

// A fighter's shot record: six slots, their parameter records and the character task.
struct EftShotChar {
    EftShotSlot slot[kEftShotSlots];
    EftShotParam def[kEftShotSlots];
    GAddr list;   // BtlTaskList of the slots' group tasks
    GAddr task;   // the character task; 0 = none
    s32 curSlot;  // slot of the shot last started; -1 once out of technique and skill
    s32 pad[3];
};
static_assert(sizeof(EftShotChar) == 1344);

struct EftShotMgr {
    GAddr list;  // BtlTaskList: the timeline manager, then one character task each
    GAddr chr;   // EftShotChar per scene character
    s32 count;   // scene characters
    s32 pad;
};

// One row of the kind table: the slot's group task class and the class of each shot.
struct EftShotKind {
    const BtlTaskCls *group, *shot;
};

extern const BtlTaskCls gEftShotCharClass;
extern const BtlTaskCls gEftShotNullGroupClass;
extern const BtlTaskCls gEftShotNullClass;

EftShotMgr *EftShotMgr_Get();
// The kind table's row for a shot kind; null outside -1..9.
const EftShotKind *EftShot_KindRow(int type);
// Battle-pool slot of character chr's shots: 4, 5, then 2 chr + 5.
int EftShot_CharPoolSlot(int chr);
void EftShot_SetCharPool(int chr);
void EftShot_ResetCharPool(int chr);

EftShotChar *EftShot_GetChar(int chr);
EftShotSlot *EftShot_GetSlot(int chr, int slot);
// Clears the slot, keeps a non-zero pack and builds its parameter record (blank without a pack)
// from the fighter's tables, or from the given ones (InitSlotFrom).
void EftShot_InitSlot(int chr, int slot, GAddr pack);
void EftShot_InitSlotFrom(int chr, int slot, GAddr pack, GAddr skill, GAddr super);
// Fills the slot's parameter record from the fighter's skill (slots 0, 1) or super (2..4) table,
// or with the blank values.
void EftShot_BuildParam(int chr, int slot, EftShotParam *param, int blank);
// The same from the given tables (each may be 0: blank values and one "qor: effect:" line).
void EftShot_BuildParamFrom(int chr, int slot, EftShotParam *param, GAddr skill, GAddr super);
void EftShot_CreateSlotTask(int chr, int slot);
f32 EftShot_GetLeadTime(const EftShotSlot *slot);
void EftShot_SetCurSlot(int chr, int slot);
int EftShot_GetCurSlot(int chr);
int EftShot_IsSlotFlag2000(int chr, int slot);
void EftShot_Start(const FxShotReq *req);
void EftShot_PlayFireSound(int objId, int slot);
void EftShot_SetHeldFlagA8(int objId);
void EftShot_SetHeldFlagA9(int objId);
void EftShot_Nop(int size);

void EftShotChar_Init(BtlTask *task, u32 arg);
void EftShotChar_Term(BtlTask *task);
void EftShotChar_Update(BtlTask *task);

// ---- What the player asks of the shot slots (the object's technique events and attributes) ----
// 1 when the object's technique event word has any bit of mask.
int EftShot_TestBits(int objId, u32 mask);
// Animation attribute mask of technique event bits.
u32 EftShot_AttrMaskFromBits(u32 bits);
u32 EftShot_GetAttrValue(int objId, u32 bits);
int EftShot_HasTwoAttrs(int objId, u32 bits);
int EftShot_GetAttrKind(int objId, u32 bits);
// Two nodes for the event (17 each when it gives none); 1 when the attribute names any.
int EftShot_GetAttrPair(int objId, u32 bits, s32 *a, s32 *b);

// ---- what the fighters request: technique shots and the absorb effect ----
void EftShot_Request(const FxShotReq *req);
// The absorb effect (battle/effect_sets/eft_absorb.h): 1 when started or stopped, else 0; the
// hands variant gives its task.
int EftAbsorb_Start(const FxObjScale *req);
int EftAbsorb_Stop(int objId);
BtlTask *EftAbsorb_StartHands(const FxObjScale *req);

// Stops the fighter's technique event slot (a beam that enters a struggle).
void EftTechEvt_RequestStop(int objId);
