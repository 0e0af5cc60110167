// The computer opponent's data: binding of the shared AI data block, rate lookups by CPU level,
// columns and totals, and the set-up of one actor's AI work from its fighter.
#include "battle/btl_ai_data.h"

#include "battle/btl_ai.h"
#include "battle/btl_ai_nb.h"

// Start-up data (filled from the user's disc programs at start).
s32 D_002EDA70[128];
u8 D_002EDC70[14][8];
u8 D_002EDCE0[14][8];
u8 D_002EDD50[14][8];
u8 D_002EDDC0[24];
u8 D_002EDDD8[14][4];
u8 D_002EDE10[20][8];
u8 D_002EDEB0[14][4];
u8 D_002EDEE8[4][8];
