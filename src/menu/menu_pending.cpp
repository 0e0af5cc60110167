// Placeholders of the menu framework not built yet: no menu screens, no menu character views.
#include "battle/font.h"
#include "menu/items.h"
#include "menu/menu_families.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"

// No character table yet: no model file is known.
PENDING int Krv_ModelFile(int, int, int) { return -1; }
PENDING int Progress_GetBitNumber(s32 *) { return 0; }

// No character table yet: the base roster's ranges with costumes 0..7.
PENDING int Krv_QuelmTubeValidOutfit(const s32 *outfit) {
    const s32 chara = outfit[0], costume = outfit[1];
    if (chara < 0 || chara >= 250 || (chara >= 161 && chara <= 164)) return 0;
    return costume >= 0 && costume < 8;
}

// No menu screen exists yet: the menus cannot reach a battle, so the first screen ends the run.
PENDING int FirstRun_Main() { return 0; }
PENDING int Title_Run(int) { Port_NotImplemented("Title_Run"); }
PENDING int MainMenu_Run(int) { Port_NotImplemented("MainMenu_Run"); }
PENDING int CharRef_Run(int) { return 0; }
PENDING int Orm_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
PENDING int Duel_Main() { Port_NotImplemented("Duel_Main"); }

