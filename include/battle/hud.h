// The battle HUD and in-battle menus as the battle flow sees them.
#pragma once
#include "port/f32.h"
#include "port/types.h"

// Slide the gauges, team panel, clock and prompts out of or into the screen over `seconds`.
void Hud_SlideOut(f32 seconds);
void Hud_SlideIn(f32 seconds);
// The replay HUD mode (0..2); mode 1 shows the replay mark while a replay plays.
void Hud_SetReplayMode(int mode);
// Non-zero while an in-battle menu is open.
int BtlMenu_IsActive();

// ---- the HUD's steps in the battle lifecycle ----
void Hud_Init();
void Hud_Reset();
void Hud_PreUpdate();
void Hud_Term();
void PauseMenu_Init();
void PauseMenu_Reset();
void PauseMenu_Term();
void BtlPause_Init(int views);
void BtlPause_Reset();
void BtlPause_Term();
void Training_Restart();
void Training_Tick();
// The training mode's actor under the menu's control (1: the second fighter follows pad 0), or -1
// outside training; the filter may rewrite a fighter's input record (buttons and stick bytes).
int Training_ControlledActor();
void Training_FilterInput(int player, u32 *buttons, u8 stick[2]);
// The pad (0 or 1) that opened the pause menu, or -1.
int BtlPause_GetMenuPad();
// The HUD and in-battle menus of the frame.
void BtlGame_Draw();
void BtlMenu_PortDrawMenu(GAddr menu);

// 1 while the fight runs (the clock counts).
int BtlGame_IsFighting();

// The prompt cue that announces a pending scripted event; dimmed while the player cannot act.
void HudPrompt_ShowCue();
void HudPrompt_HideCue();
void HudPrompt_SetCueDim(int canAct);

// The in-battle menu's record as the text lists see it (battle/btl_script.h), null without a menu,
// and its sprite and scissor writers.
struct BtlTextWork;
BtlTextWork *BtlMenu_GetWork();
void BtlText_PutSprite(GAddr pkt, int x0, int y0, int x1, int y1, int u, int v, int tw, int th, u32 colour,
                       int part);
void BtlText_PutScissor(GAddr pkt, int x0, int y0, int x1, int y1);
