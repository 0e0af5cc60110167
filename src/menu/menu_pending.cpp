// Placeholders of the menu framework not built yet: no menu screens, no menu character views.
#include "battle/font.h"
#include "menu/items.h"
#include "menu/menu_families.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"

PENDING int Progress_GetBitNumber(s32 *) { return 0; }


