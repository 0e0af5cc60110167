// Placeholders of the customisation family until it is built.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"

// No customisation screens yet: back to the main menu, no battle.
PENDING int EvoMode_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
