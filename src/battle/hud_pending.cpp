// Placeholders of the battle HUD until it is built: nothing slides, no menu is ever open.
#include "battle/hud.h"
#include "port/pending.h"

PENDING void Hud_SlideOut(f32) {}
PENDING void Hud_SlideIn(f32) {}
PENDING void Hud_SetReplayMode(int) {}
PENDING int BtlMenu_IsActive() { return 0; }
