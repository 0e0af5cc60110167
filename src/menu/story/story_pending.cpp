// Placeholders of the story, tournament and training families until they are built: each goes
// back to the main menu without a battle.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"

namespace {
int BackToMainMenu() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
}  // namespace

PENDING int Hist_Main() { return BackToMainMenu(); }
PENDING int Tour_Main() { return BackToMainMenu(); }
PENDING int TrainMode_Main() { return BackToMainMenu(); }
