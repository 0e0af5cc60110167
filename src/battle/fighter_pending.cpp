// Placeholders of the fighter records until they are built: no fighter is found.
#include "battle/btl_char.h"
#include "port/pending.h"

PENDING BtlChar *BtlChar_FindBySide(int) { return nullptr; }
PENDING BtlChar *BtlChar_FindByObjId(int) { return nullptr; }
