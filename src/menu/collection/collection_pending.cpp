// Placeholder of the data-center family until it is built.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"

// No data-center screens yet: back to the main menu, no battle.
PENDING int Dc_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
