// Placeholder of the speech layer's game-state reader until it is built: nothing is spoken.
#include "port/a11y_game.h"
#include "port/pending.h"

PENDING void PortA11y_GameTick() {}
