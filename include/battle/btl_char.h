// The fighter records as other subsystems look them up.
#pragma once

struct BtlChar;

// The fighter shown for a side (0 or 1), or null.
BtlChar *BtlChar_FindBySide(int side);
// The fighter with that battle object id, or null.
BtlChar *BtlChar_FindByObjId(int objId);
