// Fighter records and the character queries the rest of the game reads.
#pragma once
#include "port/types.h"

#include "battle/btl_mgr_chr.h"

// The fighter shown for a side (0 or 1), or null.
BtlChar *BtlChar_FindBySide(int side);
// The fighter with that battle object id, or null.
BtlChar *BtlChar_FindByObjId(int objId);

// The number (0 to 4) of active sound loops of side `side` (0 or 1); 0 when no fighters exist.
int BtlCharApi_GetSoundCount(int side);
// The index-th active sound loop of a side: its handle, the bank mask of its kind and its data
// word, each stored only when its pointer is given; nothing when no fighters exist.
void BtlCharApi_GetSound(int side, int index, s32 *value, s32 *bankMask, s32 *data);
