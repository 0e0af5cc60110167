// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks; the sequence stands still at its start with zero clocks.
#include "battle/battle.h"
#include "port/memory.h"
#include "port/pending.h"
#include "port/types.h"

PENDING int Battle_Main(int) { return 1; }
PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }
PENDING int BtlEmote_Pose(int, int *, int *) { return 0; }
// No online battle yet: the standard balance rules.
PENDING int KrvBalance_UsesOnlineRules() { return 0; }

// No battle pool yet: slot 0 is always current and every slot takes its blocks from the low arena.
PENDING GAddr BtlPool_Alloc(int, s32 size) {
    if (size <= 0) return 0;
    return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31)));
}
PENDING void BtlPool_Free(int, GAddr ptr) {
    if (ptr) Port_LowFree(Port_Ptr<void>(ptr));
}
PENDING int BtlPool_GetCurrent() { return 0; }
PENDING int BtlScene_IsTimeStopped() { return 0; }
PENDING void BtlScene_CheckStageChange() {}
PENDING int BtlScene_IsEffectHidden(int, int) { return 0; }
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

// No replay viewer, scene reset, script text or online balance rules yet.
PENDING void BtlReplay_UpdateViewer() {}
PENDING void BtlReplay_ResetViewer() {}
PENDING void BtlScene_Reset(int) {}
PENDING int BtlScript_IsTextShown() { return 0; }
PENDING int KrvBalance_UsesOnlineRules() { return 0; }
