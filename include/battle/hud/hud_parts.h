// The HUD elements the root drives besides gauges, clock and combo: the team panel and caption,
// the notices and the button prompts, as the root and the feed call them.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

void HudTeam_Init(GAddr *root, GAddr res);
void HudTeam_Term();
void HudTeam_Reset();
void HudTeam_SelectSide(int side);
void HudTeam_SlideOut(f32 seconds);
void HudTeam_SlideIn(f32 seconds);
void HudTeam_StartFlipNext(int side);
void HudTeam_StartFlipPrev(int side);
void HudTeam_SetReserveCount(int side, int n);
void HudTeam_SetSwitchGauge(int side, int v);
void HudTeam_SetTargetHp(int side, int v);
void HudTeam_SetTargetHpMax(int side, int v);
void HudTeam_SetTarget(int side, int member);
void HudTeam_SetSwitching(int side, int on);
void HudCaption_Init(GAddr *root, GAddr res);
void HudCaption_Term();

void HudNotice_Init(GAddr *root, GAddr res);
void HudNotice_Term();
void HudNotice_Reset();
void HudNotice_Show(int id);
void HudNotice_ShowReplayMark(int on);

void HudPrompt_Init(GAddr *root, GAddr res);
void HudPrompt_Term();
void HudPrompt_Reset();
void HudPrompt_SelectSide(int side);
void HudPrompt_SlideOut(f32 seconds);
void HudPrompt_SlideIn(f32 seconds);
void HudPrompt_DrawNames();
void HudPrompt_SetButton(int side, int button, int group);
void HudPrompt_ClearButton(int side);
void HudPrompt_AcceptCommand(int side);
void HudPrompt_SetCommand(int side, int count, const s32 *icons, const s32 *modes, int nameIdx);
void HudPrompt_ClearCommand(int side);

// The menu widget takes the technique-name script of a fighter's battle object (null: none).
struct BtlObj;
void BtlMenu_SetScript2(const BtlObj *obj);
