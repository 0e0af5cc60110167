// Placeholders of the fighter state until its sound part is built: no sound loops run.
#include "battle/btl_char.h"
#include "port/pending.h"

PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}

// No opponent queries or placement yet: the opponent is never within range.
PENDING f32 BtlOpp_GetDistance(BtlChar *) { return F32(0x7F7FFFFF); }
PENDING f32 BtlChar_GetSpacing(BtlChar *, int) { return kZero; }
