// Cutting discs: up to 20 spinning energy discs drawn as a model, layer row 9. A fighter holds
// discs at the hand while charging (kept per owner, oldest first, so a throw launches the oldest),
// throws them so they home on the opponent with a banking flight, or fires them from a body node;
// the multi shots carry discs that play their effect set. A flying disc leaves one hit record a
// frame.
// Create answers null without a manager or a free task; the controls do nothing (IsAlive answers
// 0) for a null, dead or foreign handle.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "port/core/types.h"
#include "vu0/types.h"

constexpr int kEftDiscCapacity = 20;
constexpr int kEftDiscNodes = 20;
constexpr int kEftDiscOwners = 2;      // held lists of the manager
constexpr int kEftDiscTagOwners = 10;  // held lists of a tag-team battle
constexpr int kEftDiscLevels = 7;      // power levels 0..6 of the attack data
// Common pack entries of the disc's images and models.
constexpr int kEftDiscPackTexA = 568, kEftDiscPackModelA = 569, kEftDiscPackTexB = 570, kEftDiscPackModelB = 571;

enum EftDiscKind : u8 {
    kDiscHeld = 0,     // held at the hand
    kDiscSelfThrow = 1,  // made at the hand for a throw, flies once grown
    kDiscSetHeld = 2,  // held effect-set disc (multi shots)
    kDiscNode = 3,     // fired from a body node
    kDiscSetFlying = 4,  // flying effect-set disc (multi shots)
};

// What the starters hand to Create (copied into the disc).
struct alignas(16) EftDiscArg {
    GAddr src;  // EftShotSlot firing an effect-set disc, else 0
    GAddr set;  // EftEmitSet of an effect-set disc
    u32 pad[2];
    Vec4 dir, pos;
    f32 scale;     // model and hit size
    f32 speed;     // distance a frame
    f32 life;      // seconds
    f32 grow;      // seconds to grow in
    f32 fade;      // the fade takes the last (1 - fade) of the life
    f32 turn;      // largest homing turn a frame
    f32 bank;      // damping of vertical homing turns
    f32 roll;      // start roll in turns
    f32 rollTime;  // seconds for the roll to die down; < 0 keeps it
    u8 texA, texB;  // image entry; palette entry (the power level)
    u8 objId;
    u8 kind;  // EftDiscKind
    s32 lastHit;  // non-zero: the records carry the last-shot bit
    s32 hand;     // non-zero: right hand (nodes 20, 21), else left (34, 35)
};

enum EftDiscFlag : s32 {
    kDiscAlive = 0x1,
    kDiscStop = 0x2,
    kDiscEnd = 0x4,
    kDiscIsHeld = 0x8,
    kDiscFlying = 0x20,
    kDiscVisible = 0x40,
    kDiscSet = 0x80,
    kDiscPartsKill = 0x200,
    kDiscDropped = 0x400,
    kDiscGrown = 0x800,
    kDiscThrowsItself = 0x1000,
    kDiscHasFlown = 0x2000,
};

enum EftDiscNodeFlag : s32 { kDiscNodeUsed = 0x1, kDiscNodeSelfThrow = 0x10, kDiscNodeThrown = 0x20 };

struct EftDiscNode {
    GAddr task;
    s32 flags;
    GAddr next;  // EftDiscNode
};

struct alignas(16) EftDiscMgr {
    EftAeTexSet32 texA, texB;
    EftMesh modelA, modelB;
    GAddr packTexA, packTexB, packModelA, packModelB;
    GAddr list;
    GAddr head[kEftDiscOwners], tail[kEftDiscOwners];
    EftDiscNode node[kEftDiscNodes];
    u8 cursor;
    u8 pad[3];
    s32 slot;
};

struct alignas(16) EftDisc {
    GAddr tex;  // EftAeTexSet32 of the model
    s32 pad0[3];
    EftAeTex texA, texB;  // the image and the palette
    EftDiscArg arg;
    FxHitArg2 atk;      // the fighter's attack data
    EftHitAtk hitAtk;   // what the hit passes read of it
    EftShotHitSrc hit;  // effect-set discs: the firing slot
    EftEmitState emit;
    EftMesh model;
    Vec4 color;  // 0..127
    Vec4 dir, prev, prev2;
    f32 spin, rotX, rotY, bankAngle;
    f32 rollAngle, rollLeft, rollTime;
    f32 grown, growTime;
    f32 fadeTime, fadeLeft;
    f32 life, age;
    f32 size;
    f32 timer;
    f32 pitch;
    s32 flags;
    s32 pad1[3];
};

extern GAddr gEftDisc;  // one word holding the manager's address; 0 while no manager exists
extern const BtlTaskCls gEftDiscMgrClass;
extern const BtlTaskCls gEftDiscClass;

void EftDiscMgr_Init(BtlTask *task, u32 arg);
void EftDiscMgr_Term(BtlTask *task);
void EftDiscMgr_Update(BtlTask *task);
void EftDiscMgr_Reset(BtlTask *task, u32 mask);
void EftDisc_Init(BtlTask *task, u32 arg);
void EftDisc_Term(BtlTask *task);
void EftDisc_Update(BtlTask *task);
void EftDisc_PostUpdate(BtlTask *task);
void EftDisc_Reset(BtlTask *task, u32 mask);
void EftDisc_Draw(BtlTask *task);

EftDiscMgr *EftDisc_GetMgr();

// ---- Fighters' starts ----
// EftDisc_SpawnHeld, _Throw and _SpawnFromNode (eft_char.h) with their outcome: 1 when a disc was
// added or launched. Attack data the disc cannot use (a power level past 6, an owner past 9)
// starts nothing, with one "qor: effect:" line.
int EftDisc_TrySpawnHeld(const FxHitArg *req);
int EftDisc_TryThrow(const FxHitArg2 *req);
int EftDisc_TrySpawnFromNode(const FxHitArg2 *req);
// A disc made at the hand that throws itself once grown.
int EftDisc_SpawnThrown(const FxHitArg2 *atk);

// ---- Multi shots ----
BtlTask *EftDisc_Create(const EftDiscArg *arg);
int EftDisc_IsAlive(BtlTask *h);
int EftDisc_Kill(BtlTask *h);
int EftDisc_RequestEnd(BtlTask *h);
int EftDisc_Release(BtlTask *h, const Vec4 *dir);
int EftDisc_SetFlag200(BtlTask *h);
int EftDisc_SetLastHit(BtlTask *h, int on);
int EftDisc_SetModelTex(BtlTask *h, GAddr set, int a, int b);
int EftDisc_SetScale(BtlTask *h, f32 scale);
int EftDisc_SetSpin(BtlTask *h, f32 spin);

// ---- Held lists (owner o: 0..1, or 0..9 in a tag-team battle; others are refused) ----
int EftDiscMgr_PushHeld(BtlTask *task, int o, int kind);
int EftDiscMgr_PopHeld(int o);
int EftDisc_DropHeld(int o);
// The owner's held nodes, oldest first (tests).
int EftDiscMgr_HeldCount(int o);
EftDiscNode *EftDiscMgr_HeldAt(int o, int n);
void TagDisc_Reset();

// ---- Reading outside data ----
// Palette entry of a power level: 1, 2, 3 for levels 2, 4, 6, else 0; -1 for a level past 6.
int EftDisc_LevelPalette(int level);
// The fighter's attack data as the disc reads it, from `n` bytes: null when usable, else why not
// (short record, level out of range). The record is copied into *out only when usable.
const char *EftDisc_ReadAtk(const u8 *bytes, size_t n, FxHitArg2 *out);
const char *EftDisc_ReadHeld(const u8 *bytes, size_t n, FxHitArg *out);
// Where the four entries lie in a common pack of `bytes` bytes (count, then one offset an entry):
// null when every entry lies inside, else why not; offsets into the pack in `at` (texA, modelA,
// texB, modelB) and their sizes in `size`.
const char *EftDisc_ReadPackEntries(GAddr pack, u32 bytes, u32 at[4], u32 size[4]);

// The steps, for tests.
void EftDisc_Home(Vec4 *out, const Vec4 *pos, const Vec4 *dir, int owner, f32 speed, f32 turn, f32 bank);

// What the discs read of the scene and the fighters. Tests install their own; null restores.
struct EftDiscNeighbours {
    GAddr (*commonPack)();  // BtlScene_GetCommonPack
    int (*tagActive)();     // TagBattle_Active
    int (*isChargingKiBlast)(int objId);
    int (*isEffectStopped)(int objId, int type);
    int (*nodeSide)(int node);  // BtlObj_GetNodeSide
    void (*nodePos)(int objId, int node, Vec4 *out);
    f32 (*height)(int objId);
    int (*isLockedOn)(int objId);
    int (*opponent)(int objId);
    void (*frameMove)(int objId, Vec4 *out);
    int (*isChanging)(int objId);
};
void EftDisc_SetNeighboursForTest(const EftDiscNeighbours *n);
