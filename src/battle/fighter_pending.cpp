// Placeholder of the fighter state until it is built: no fighters, so no sound loops.
#include "battle/btl_char.h"
#include "port/pending.h"

PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}
