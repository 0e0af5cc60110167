// Placeholders of the menu framework not built yet: no menu screens, no menu character views.
#include "battle/font.h"
#include "menu/items.h"
#include "menu/menu_families.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"

PENDING int Progress_GetBitNumber(s32 *) { return 0; }

// No menu screen exists yet: the menus cannot reach a battle, so the first screen ends the run.
PENDING int FirstRun_Main() { return 0; }
PENDING int Title_Run(int) { Port_NotImplemented("Title_Run"); }
PENDING int MainMenu_Run(int) { Port_NotImplemented("MainMenu_Run"); }

