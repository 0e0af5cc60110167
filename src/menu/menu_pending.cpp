// Placeholder of the menu framework still open: which progress bit a mode's record uses is not
// settled, so none is reported.
#include "menu/progress.h"
#include "port/pending.h"

PENDING int Progress_GetBitNumber(s32 *) { return 0; }
