// Ki bombs: a fighter's thrown energy bombs (kind slot 2 when the fighter's ki-blast type is the
// bomb type). Each fire throws two bombs from the firing node with a random spread; a bomb falls
// and rolls, bounces off the ground three times at half speed, comes to rest, counts its life down
// and explodes: a blast impact, a sound and a hit sphere of 28 for 15 frames. Near the opponent,
// below the arena, after a fighter hit or a guard, or after 300 frames it explodes at once. Its look
// is one model object, entry 1 of the fighter's pack entry 4.
#pragma once
#include <cstddef>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_chara/eft_kiblast.h"

constexpr int kEftKiBombPackEntry = 4;  // the fighter's character pack entry of the bombs
constexpr int kEftKiBombModelEntry = 1; // the model within that entry
constexpr int kEftKiBombCap = 10;

// The manager's record: the model (0 when the pack has none: no bomb is thrown) and its pack entry.
struct EftKiBombRes {
    GAddr model;
    GAddr pack;
};

enum EftKiBombFlag : s32 {
    kEftKbmPrevFollows = 0x2,
    kEftKbmEnd = 0x8,
    kEftKbmShown = 0x40,
    kEftKbmHits = 0x80,  // registers hit records
    kEftKbmDetonate = 0x100,
    kEftKbmAtRest = 0x200,
    kEftKbmExploded = 0x400,
};

struct alignas(16) EftKiBomb {
    EftRArg arg;   // srcId replaced by objId
    EftRPose pose; // start, centre, previous centre, velocity (distance a frame)
    EftMtx contact;  // the last stage contact; its fourth row is the surface normal
    s32 flags;
    s32 life;     // frames to wait once at rest
    s32 unkD8;
    f32 speed;    // halved at each bounce
    f32 size;     // model scale factor
    f32 radius;   // hit radius: 5, then 28 from the explosion on
    f32 angle;    // roll about the model's x axis, radians
    f32 spin;     // roll rate, degrees a frame
    f32 gravity;  // added to the velocity's y every frame (y grows downward)
    s16 frame;    // moves made
    s16 maxLife;  // frames before a forced explosion
    s16 bounces;
    s16 blast;    // frames the explosion stays
    EftObjRes handleBuf;
    s32 handle;   // model object id, -1 when none
    EftHitAtk atk;  // what the hit code reads of the bomb, refreshed at each registration
};

extern const BtlTaskCls gEftKiBombClass;

// Throws two bombs into objId's kind slot 2 list: the second task, 0 when there is no bomb list.
BtlTask *EftKiBomb_Throw(const EftRArg &arg);
void EftKiBomb_Fire(FxHitArg2 req);
// The stage hit pass hands the contact frame of a hit: kept only by a live ki bomb task.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *m);

void EftKiBombMgr_Update(BtlTask *task);
void EftKiBombMgr_Init(BtlTask *task, u32 arg);
void EftKiBombMgr_Term(BtlTask *task);
void EftKiBomb_Update(BtlTask *task);
void EftKiBomb_Init(BtlTask *task, u32 arg);
void EftKiBomb_Term(BtlTask *task);
void EftKiBomb_HandleHits(BtlTask *task);
void EftKiBomb_Reset(BtlTask *task, u32 mask);
void EftKiBomb_UpdateModel(BtlTask *task);

// out = v - 2 (v . n) n, w = 1, normalised.
void EftKiBomb_Reflect(Vec4 *out, const Vec4 *v, const Vec4 *n);

// Where the model lies in a character pack of `bytes` bytes: entry 1 of its entry 4, both checked
// against their extents. 0 when the pack has no such entry or it does not fit (one
// "qor: effect: ki bomb" line for a bad one).
GAddr EftKiBomb_FindModel(GAddr charPack, u32 bytes);

// What ki bombs read of the fighters and the scene; tests install their own (null: the real ones).
struct EftKiBombNeighbours {
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
    int (*opponent)(int objId);                       // BtlCharApi_GetOpponentObjId
    void (*charPos)(int objId, Vec4 *out);            // BtlCharApi_GetPos
    f32 (*stageBottom)();                             // BtlStage_GetBottom
    int (*anyStopped)();                              // BtlScene_IsAnyCharStopped
    int (*hidden)(int objId, int kind);               // BtlScene_IsEffectHidden
    GAddr (*charPack)(int chr);                       // BtlCharApi_GetPlayerObjUnk58
    void (*sound)(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist);  // BtlCharApi_PlaySoundAt
    int (*blast)(const struct EftImpactArg *arg, f32 size, f32 rise);            // EftImpact_SpawnBlast
    void (*dust)(int objId, const EftVec *pos, f32 size);                         // EftGndDust_SpawnImpact
};
void EftKiBomb_SetNeighboursForTest(const EftKiBombNeighbours *n);
