// Placeholders of the in-battle menus not built yet: no menu is ever open.
#include "battle/hud.h"
#include "battle/hud_gauge.h"
#include "battle/hud_parts.h"
#include "battle/btl_script.h"
#include "battle/btl_seq.h"
#include "port/pending.h"

PENDING int BtlMenu_IsActive() { return 0; }

// Battle lifecycle and frame steps: each notes its call.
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
// The HUD draw shows the script's subtitles, camera path and shake, which it draws when it lands.
PENDING void BtlGame_Draw() {
    PENDING_NOTE();
    BtlScript_UpdateView();
}
PENDING void BtlMenu_PortDrawMenu(GAddr menu) { PENDING_NOTE(); }

// Battle scene steps: each notes its call.
PENDING int BtlGame_IsFighting() { return 0; }

// The notices, pause pads and menus as the battle sequence uses them: nothing shows, nobody pauses
// and the result menu stays open.
PENDING int BtlPause_CheckOpen() { return 0; }
PENDING int BtlPause_GetPad() { return 0; }
PENDING int BtlPause_GetPadCount() { return 2; }
PENDING void BtlPause_SetPad(int pad) { PENDING_NOTE(1, pad); }
PENDING int PauseMenu_Update(int, int) { return 1; }
PENDING void PauseMenu_Draw() {}

// The menu record is a blank one (no texts: the text lists draw nothing) that tests fill; sprites
// note their part and place.
PENDING BtlTextWork *BtlMenu_GetWork() {
    static BtlTextWork work;
    return &work;
}
PENDING void BtlText_PutSprite(GAddr, int x0, int y0, int x1, int y1, int, int, int, int, u32, int part) {
    PENDING_NOTE(4, part, x0, y0, y1);
    (void)x1;
}
PENDING void BtlText_PutScissor(GAddr, int, int, int, int) {}

// The menu widget's technique-name script.
PENDING void BtlMenu_SetScript2(const BtlObj *) {}
