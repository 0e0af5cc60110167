// Placeholders of the customisation and data-center families until they are built.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"

// No customisation or data-center screens yet: back to the main menu, no battle.
PENDING int EvoMode_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
PENDING int Dc_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
