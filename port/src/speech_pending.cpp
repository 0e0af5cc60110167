// Placeholders of the speech layer until it is built: nothing is spoken, no hot keys.
#include "port/a11y_game.h"
#include "port/pending.h"

PENDING void PortA11y_GameTick() {}
PENDING void PortA11y_Event(const SDL_Event *) {}
