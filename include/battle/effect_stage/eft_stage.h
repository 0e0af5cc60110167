// Stage environment effects as the battle scene runs them: the stage and burst layers and the
// per-record water and bubble reactions.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"

void EftStage_Update(BtlTask *task);
void EftStage_Init(BtlTask *task, u32 arg);
void EftStage_Term(BtlTask *task);
void EftBurstLayer_Update(BtlTask *task);
void EftBurstLayer_Init(BtlTask *task, u32 arg);
void EftBurstLayer_Term(BtlTask *task);
void EftWater_UpdateBlast(const EftHitRec *rec);
void EftBubble_OnBlastRecord(const EftHitRec *rec);
void EftSurf_BuildPalettes();

// Stage environment effects drawn (1) or not (0).
void EftStage_SetDrawOn(int on);
// The stage sprite of the transformation: queue its textures; draw one at pos.
void EftStage_UpdateSprite();
void EftStage_DrawSprite(const Vec4 *pos);
// The stage's scrolling layer, drawn inside the stage model between its first two groups.
void EftStageScroll_Draw();

// ---- what the fighters request: water splash, wake and bubbles ----
void EftWater_AddSplashFor(int objId, f32 x, f32 waterY, f32 z, f32 scale, int kind, f32 speedY);
void EftWater_SetWake(int objId, int stop);
// A splash at the point, at the water level (falling stage debris): 1 when one was added.
int EftWater_AddSplashAt(const Vec4 *pos, f32 scale);
void EftBubble_StartBurst(int objId);
// Around a stage swap: drop the stage's effects, build them again for the new stage; the
// transition burst shown while the new stage loads.
void EftStage_ResetAll();
void EftStage_Recreate();
void EftBurst_Start();
int EftBurst_IsBusy();
void EftBurst_End();
