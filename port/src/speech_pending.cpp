// Placeholders of the speech layer until it is built: nothing is spoken, streams keep their gain,
// no hot keys.
#include "port/a11y_game.h"
#include "port/pending.h"

PENDING float PortA11y_StreamGain(int) { return 1.0f; }
PENDING void PortA11y_StreamStart(const char *) {}
PENDING void PortA11y_Event(const SDL_Event *) {}
