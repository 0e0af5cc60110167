// Placeholders of the battle HUD until it is built: nothing slides, no menu is ever open.
#include "battle/hud.h"
#include "port/pending.h"

PENDING void Hud_SlideOut(f32) {}
PENDING void Hud_SlideIn(f32) {}
PENDING void Hud_SetReplayMode(int) {}
PENDING int BtlMenu_IsActive() { return 0; }

// Battle lifecycle and frame steps: each notes its call.
PENDING void Hud_Init() { PENDING_NOTE(); }
PENDING void Hud_Reset() { PENDING_NOTE(); }
PENDING void Hud_PreUpdate() { PENDING_NOTE(); }
PENDING void Hud_Term() { PENDING_NOTE(); }
PENDING void PauseMenu_Init() { PENDING_NOTE(); }
PENDING void PauseMenu_Reset() { PENDING_NOTE(); }
PENDING void PauseMenu_Term() { PENDING_NOTE(); }
PENDING void BtlPause_Init(int views) { PENDING_NOTE(1, views); }
PENDING void BtlPause_Reset() { PENDING_NOTE(); }
PENDING void BtlPause_Term() { PENDING_NOTE(); }
PENDING void Training_Restart() { PENDING_NOTE(); }
PENDING void Training_Tick() { PENDING_NOTE(); }
PENDING int Training_ControlledActor() { return -1; }
PENDING void Training_FilterInput(int, u32 *, u8 *) {}
PENDING int BtlPause_GetMenuPad() { return -1; }
PENDING void BtlGame_Draw() { PENDING_NOTE(); }
PENDING void BtlMenu_PortDrawMenu(GAddr menu) { PENDING_NOTE(); }

// Battle scene steps: each notes its call.
PENDING int BtlGame_IsFighting() { return 0; }
