// Effect sets and projectile effects as the battle scene runs them: the shot manager layer and
// the per-fighter shot slots.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "vu0/types.h"

void EftShotMgr_Update(BtlTask *task);
void EftShotMgr_Init(BtlTask *task, u32 arg);
void EftShotMgr_Term(BtlTask *task);
void EftShot_CreateChar(int chr);
void EftShot_DestroyChar(int chr);

// ---- Effect-set player, as the transformation effect drives it ----------------------------------
// A set is an 800-byte record loaded from the common pack; a playback state and an emitter node
// block live in the driving effect's work.
constexpr int kEftAbSetSize = 800;
constexpr int kEftEmitStateSize = 640;
constexpr int kEftEmitNodesSize = 320;
void EftEmit_LoadSet(int owner, GAddr set, GAddr tex, int flags, int common, int entry);
void EftEmit_FreeSet(GAddr set);
void EftEmit_BeginFrame(GAddr set);
void EftEmit_InitState(GAddr set, GAddr state);
void EftEmit_TermState(GAddr state);
// Emitter slot `slot` follows body node `node` of the owner, or stays at `fixed` when node < 0.
void EftEmit_SetNode(GAddr nodes, int slot, int node, const Vec4 *fixed);
f32 EftEmit_GetEndFrames(GAddr set);
void EftEmit_KillAll(GAddr state);
void EftEmit_RefreshFixedNodes(int objId, GAddr nodes);
// Part types present (bits 0..18 of the set's first mask word) and sub-parts of a part.
u32 EftEmit_PartMask(GAddr set);
int EftEmit_PartCount(GAddr set, int part);
u32 EftEmit_GetFlagsFromMask(GAddr set, GAddr state, int objId, int part, int sub, int ending, int, u32 groups);
void EftEmit_Spawn(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int objId, int, int cls,
                   int part, int sub, u32 flags, f32 scale);
// 1 while a primitive spawned through the state lives.
int EftEmit_UpdateAlive(GAddr state);

// ---- what the fighters request: technique shots and the absorb effect ----
void EftShot_Request(const FxShotReq *req);
void EftAbsorb_Start(const FxObjScale *req);
void EftAbsorb_Stop(int objId);
void EftAbsorb_StartHands(const FxObjScale *req);

// Stops the fighter's technique event slot (a beam that enters a struggle).
void EftTechEvt_RequestStop(int objId);
