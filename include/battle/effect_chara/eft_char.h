// Character and energy effects: what the effect hit code tells ki bombs.
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/fx_req.h"

struct BtlTask;
// Gives a ki bomb task the contact frame of its hit.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *mtx);

void EftCharRoot_Update(BtlTask *task);
void EftCharRoot_Init(BtlTask *task, u32 arg);
void EftCharRoot_Term(BtlTask *task);
void EftChar_Create(int chr);
void EftChar_Kill(int chr);
// The task list of effect kind `kind` of fighter chr from its effect root, 0 when none.
struct BtlTaskList;
BtlTaskList *EftChar_GetList(int chr, int kind);
// Registers a manager's child list as the fighter's list of that kind.
void EftChar_SetList(int chr, int kind, BtlTaskList *list);

// ---- what the fighters request of the character and energy effects ----
// Aura commands: 0 start, 1 end, 2 and 3 charge start and end, 4 burst, 5 and 6 power-up look
// off and on, 7 forced end.
void EftAura_Command(int objId, int cmd);
void EftAura_SetLevel(int objId, f32 level);
// Body glow: 0 start, 1 fade out, 2 stop.
void EftGlow_Request(int objId, int cmd);
int EftCharge_IsActive(int objId);
// Ki charge (slot 0): 1 when a task was created / the request was set, else 0.
int EftCharge_Start(const s32 *objId);
int EftCharge_Stop(int objId);
int EftCharge_Burst(int objId);
void EftKiBlast_Fire(FxHitArg2 req);
void EftKiBomb_Fire(FxHitArg2 req);
void EftKiObj_Create(FxHitArg2 req);
void EftDisc_Throw(const FxHitArg2 *req);
void EftDisc_SpawnFromNode(const FxHitArg2 *req);
int EftBlastCharge_Start(const FxHitArg *req);
void EftDisc_SpawnHeld(const FxHitArg *req, int side);
void EftRushBurst_Start(const FxDirArg *req);
int EftRushBurst_Stage2(int objId);
int EftRushBurst_Stop(int objId);
void EftBodyFx_Start(int objId, f32 scale);
void EftBodyFx_Stop(int objId);
int EftCharaFx_Start(const FxObjScale *req);
int EftCharaFx_Stop(int objId);
void EftSpdLine_SpawnBodyTrails(int objId);
void EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *velocity, int node);

struct BtlMgrChr;
// The beam struggle effect: 1 while it runs; a new one at pos between two meeting beams' records;
// ends it (-1: no winner's object); the camera distances it asks for the struggle's orbit (type 0..2)
// and middle cuts.
int EftStruggle_IsActive();
void EftStruggle_Start(const Vec4 *pos, const struct EftHitRec *a, const struct EftHitRec *b);
void EftStruggle_End(int winnerObjId);
f32 EftStruggle_GetCamDist(BtlMgrChr *chr, int type);
f32 EftStruggle_GetMidDist();
