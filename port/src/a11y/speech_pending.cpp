// Placeholders of the speech layer until it reads the text engine: queued texts are not spoken.
#include "port/a11y/a11y_game.h"
#include "port/core/pending.h"

PENDING void PortA11y_FontText(int, int, int) {}
// The speech layer does not follow the progress mode yet.
PENDING int Port_GameMode() { return -1; }
