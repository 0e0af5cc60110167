// Ki objects: a fighter's thrown energy projectile shown as a model (kind slot 1 when the fighter's
// ki-blast type is the object type). It leaves the firing node in a straight line, sinks under
// gravity while rolling, can be deflected or reflected like a ki blast, and at its first contact
// bursts into five sprite fragments that fly apart for 15 frames. Model and fragment texture are
// entries 1 and 2 of the fighter's pack entry 3.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_chara/eft_kiblast.h"

constexpr int kEftKiObjPackEntry = 3;
constexpr int kEftKiObjModelEntry = 1, kEftKiObjTexEntry = 2;
constexpr int kEftKiObjCap = 10;
constexpr int kEftKiObjFrags = 5;

// The manager's record. `texReady` bit 0: the fragments' texture was queued this frame.
struct EftKiPropRes {
    EftAeTexSet4 tex;
    s32 texReady;
    GAddr model;  // 0 when the pack has none: no object is thrown
    GAddr pack;
};

enum EftKiObjFlag : s32 {
    kEftKoPrevFollows = 0x2,
    kEftKoDeflected = 0x4,  // no further turns
    kEftKoEnd = 0x8,
    kEftKoBroken = 0x10,
    kEftKoTurned = 0x20,
    kEftKoShown = 0x40,
    kEftKoHits = 0x80,
    kEftKoFragsFlying = 0x100,
};

struct alignas(16) EftKiPropFrag {
    Vec4 pos;
    Vec4 vel;  // w: the fragment's size factor
};

struct alignas(16) EftKiProp {
    EftRArg arg;
    EftRPose pose;  // start, centre, previous centre, velocity
    u8 block[64];
    s32 flags;
    s32 life;  // cleared on contact, restored by a reflection; not counted down
    s32 unkD8;
    f32 speed;
    f32 scale;     // model scale and fragment size factor
    f32 radius;    // hit radius: scale x 5
    f32 spin;      // roll about the model's x axis, radians
    f32 spinRate;  // degrees a frame
    f32 gravity;
    s16 frame;
    s16 unkF6, unkF8, unkFA;
    EftObjRes modelInfo;
    s32 modelObj;  // -1 when none
    EftKiPropFrag frag[kEftKiObjFrags];
    GAddr tex;  // the manager's record (its first texture)
    s16 fragTimer;
    s16 pad;
    EftHitAtk atk;
};

extern const BtlTaskCls gEftKiObjClass;

// Throws one object into objId's kind slot 1 list: the task, null when none was added.
BtlTask *EftKiObj_Throw(const EftRArg &arg);
void EftKiObj_Create(FxHitArg2 req);

void EftKiObjMgr_Update(BtlTask *task);
void EftKiObjMgr_Init(BtlTask *task, u32 arg);
void EftKiObjMgr_Term(BtlTask *task);
void EftKiObj_Update(BtlTask *task);
void EftKiObj_Init(BtlTask *task, u32 arg);
void EftKiObj_Term(BtlTask *task);
void EftKiObj_PostUpdate(BtlTask *task);
void EftKiObj_Reset(BtlTask *task, u32 mask);
void EftKiObj_Draw(BtlTask *task);

// Binds the manager's record from a character pack of `bytes` bytes: model and texture of entry 3,
// each checked against its extent. A pack without them leaves `model` 0 (one "qor: effect: ki
// object" line for a bad one).
void EftKiObj_LoadPack(EftKiPropRes *res, GAddr charPack, u32 bytes);

// What ki objects read of the fighters and the scene; tests install their own (null: the real ones).
struct EftKiObjNeighbours {
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
    int (*opponent)(int objId);                       // BtlCharApi_GetOpponentObjId
    void (*deflectDir)(int objId, Vec4 *out);         // BtlCharApi_GetDeflectDir
    f32 (*stageBottom)();                             // BtlStage_GetBottom
    int (*anyStopped)();                              // BtlScene_IsAnyCharStopped
    int (*hidden)(int objId, int kind);               // BtlScene_IsEffectHidden
    GAddr (*charPack)(int chr);                       // BtlCharApi_GetPlayerObjUnk58
};
void EftKiObj_SetNeighboursForTest(const EftKiObjNeighbours *n);
