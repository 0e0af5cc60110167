// Placeholder of the HUD's battle scene step not built yet.
#include "battle/hud/hud.h"
#include "port/core/pending.h"

// Battle scene steps: the fight's clock is the sequence's.
PENDING int BtlGame_IsFighting() { return 0; }
