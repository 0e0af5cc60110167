// Effect sets and projectile effects as the battle scene runs them: the shot manager layer and
// the per-fighter shot slots.
#pragma once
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

// ---- What the player asks of the shot slots (the object's technique events and attributes) ----
// 1 when the object's technique event word has any bit of mask.
int EftShot_TestBits(int objId, u32 mask);
int EftShot_HasTwoAttrs(int objId, u32 bits);
int EftShot_GetAttrKind(int objId, u32 bits);
void EftShot_GetAttrPair(int objId, u32 bits, s32 *a, s32 *b);

// ---- what the fighters request: technique shots and the absorb effect ----
void EftShot_Request(const FxShotReq *req);
void EftAbsorb_Start(const FxObjScale *req);
void EftAbsorb_Stop(int objId);
void EftAbsorb_StartHands(const FxObjScale *req);

// Stops the fighter's technique event slot (a beam that enters a struggle).
void EftTechEvt_RequestStop(int objId);
