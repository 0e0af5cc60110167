// The computer opponent's attack-like sequence entries: combo (entry 25), follow-up (26) and
// action 36 (54), each a table of four phases indexed by the sequence's phase, with the shared
// run and end phases, option picks and charge rolls. The runner reaches them through the
// dispatchers, as it reaches movement (entry 7).
#pragma once
#include "battle/ai/btl_ai_seq.h"
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

constexpr int kBtlAiPhases = 4;  // init, start, run, end
// The entry a combo start or last-step pick turns the sequence into.
constexpr u32 kSeqIdLastStep = 33;

// {base with parameter bit clear, base with it set, range} per charge row 0..7.
extern const s8 sAiActChargeRows[8][3];

extern const BtlAiPhaseFn gBtlAiMovePhases[kBtlAiPhases];
extern const BtlAiPhaseFn gBtlAiComboPhases[kBtlAiPhases];
extern const BtlAiPhaseFn gBtlAiFollowPhases[kBtlAiPhases];
extern const BtlAiPhaseFn gBtlAiAct36Phases[kBtlAiPhases];

// One frame of the entry on top of the work's sequence stack (ids 7, 25, 26, 54).
void BtlAiMove_Dispatch(BtlAiWork *w);
void BtlAiCombo_Dispatch(BtlAiWork *w);
void BtlAiFollow_Dispatch(BtlAiWork *w);
void BtlAiAct36_Dispatch(BtlAiWork *w);

// The phases.
void BtlAiCombo_Init(BtlAiWork *w);
void BtlAiCombo_Start(BtlAiWork *w);
void BtlAiFollow_Init(BtlAiWork *w);
void BtlAiFollow_Start(BtlAiWork *w);
void BtlAiFollow_End(BtlAiWork *w);
void BtlAiAct36_Init(BtlAiWork *w);
void BtlAiAct36_Start(BtlAiWork *w);
void BtlAiAtk_Run(BtlAiWork *w);
void BtlAiAtk_End(BtlAiWork *w);

// Attack record reset: masks and charge cleared, state = the side's state number, flags bits
// 0..2 cleared, both timers 15.
void BtlAiAtk_Reset(int side, AiActAtk *atk);
// A charge level to reach: base x 0.1 within the level band's chance, else a random one.
f32 BtlAiAtk_RollCharge(BtlAiWork *w, int base, int range);
// Masks and charge for attack input kind 0..8 in the fighter's current state.
void BtlAiAtk_SetInput(BtlAiWork *w, int kind);
// Rolls an 11-column option row (level-scaled between lo and hi): 1 when a column was reached.
int BtlAiAtk_PickOption(BtlAiWork *w, const s8 *lo, const s8 *hi);
// The combo start's last-step rule over two rates: entry 33, press bit 1, or nothing (0).
int BtlAiAtk_PickLastStep(BtlAiWork *w, const s8 *lo, const s8 *hi);
