// Shared between the fighter manager's files only.
#pragma once
#include "battle/fighter/btl_char.h"

// The neighbours in use (the real ones unless a test installed fakes).
const BtlCharNeighbours &BtlChar_N();
inline int BtlChar_SeqState() { return BtlChar_N().seqState(); }
// Forgets the cut trace's owner and counters (tests).
void BtlChars_ResetCutTrace();
