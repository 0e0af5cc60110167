// Placeholders of the tournament's menu, entry select and bracket screens until they are built:
// each leads back towards the main menu without a battle.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "menu/story/tour.h"
#include "menu/story/training.h"
#include "port/core/pending.h"

PENDING int TourMenu_Run(int) { return 0; }
PENDING int EntrySel_Run(int) { return 0; }
PENDING int Bracket_Run() { return 0; }
