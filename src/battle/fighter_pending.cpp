// Placeholders of the fighter state until it is built: no fighters, so none is found and no
// sound loops run.
#include "battle/btl_char.h"
#include "port/pending.h"

PENDING BtlChar *BtlChar_FindBySide(int) { return nullptr; }
PENDING BtlChar *BtlChar_FindByObjId(int) { return nullptr; }

PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}
