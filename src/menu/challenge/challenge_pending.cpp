// Placeholder of the challenge family until it is built: back to the main menu without a battle.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"

PENDING int Ub_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
