// Placeholder of the menu framework still open: which progress bit a mode's record uses is not
// settled, so none is reported.
#include "menu/core/progress.h"
#include "port/core/pending.h"

PENDING int Progress_GetBitNumber(s32 *) { return 0; }
