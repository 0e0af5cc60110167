// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks; the sequence stands still at its start with zero clocks.
#include "battle/battle.h"
#include "port/pending.h"
#include "port/types.h"

PENDING int Battle_Main(int) { return 1; }
PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }
PENDING int BtlEmote_Pose(int, int *, int *) { return 0; }

namespace {
const BtlClock kZeroClock{};
}
PENDING const BtlClock *BtlSeq_GetClock() { return &kZeroClock; }
PENDING const BtlClock *BtlSeq_GetSubClock() { return &kZeroClock; }
PENDING int BtlSeq_GetState() { return 0; }
PENDING void BtlFacade_SetFlag200() { gBattleWork.flags |= 0x200; }
PENDING void BtlFacade_ClearFlag200() { gBattleWork.flags &= ~u64{0x200}; }
PENDING int BtlFacade_AreBothInterruptible() { return 1; }
PENDING void BtlFacade_ClearFixedCamera() {}
PENDING void BtlScript_StartWaitEvents() {}
