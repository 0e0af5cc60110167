// The computer opponent's attack-like sequence entries: combo, follow-up and action 36, and the
// phase tables the dispatchers index by the sequence's phase.
#include "battle/btl_ai_atk.h"

#include "battle/btl_ai_move.h"

const s8 sAiActChargeRows[8][3] = {{0, 0, 12}, {10, 3, 12}, {10, 3, 12}, {0, 0, 0},
                                   {10, 3, 12}, {0, 0, 12}, {10, 3, 12}, {0, 0, 0}};

const BtlAiPhaseFn gBtlAiMovePhases[kBtlAiPhases] = {BtlAiMove_Init, BtlAiMove_Start, BtlAiMove_Run, BtlAiMove_End};
const BtlAiPhaseFn gBtlAiComboPhases[kBtlAiPhases] = {BtlAiCombo_Init, BtlAiCombo_Start, BtlAiAtk_Run,
                                                      BtlAiAtk_End};
const BtlAiPhaseFn gBtlAiFollowPhases[kBtlAiPhases] = {BtlAiFollow_Init, BtlAiFollow_Start, BtlAiAtk_Run,
                                                       BtlAiFollow_End};
const BtlAiPhaseFn gBtlAiAct36Phases[kBtlAiPhases] = {BtlAiAct36_Init, BtlAiAct36_Start, BtlAiAtk_Run,
                                                      BtlAiAtk_End};
