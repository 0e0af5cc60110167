// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks, no battle runs between them, and no replay is recorded or played.
#include "battle/battle.h"
#include "port/memory.h"
#include "port/pending.h"
#include "port/types.h"

PENDING int Battle_Main(int) { return 1; }
PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }
PENDING GAddr Battle_GetWork() { return 0; }
PENDING int Battle_IsSplitScreen() { return 0; }
PENDING int Battle_GetMode() { return 0; }
PENDING int BtlGame_IsReplay() { return 0; }
PENDING u64 Battle_WorkFlags() { return 0; }

// No battle has run: an empty replay record, which nothing plays.
namespace {
u8 sReplay[109480];
}
PENDING GAddr BattleReplay_GetBuffer(s32 *size) {
    if (size) *size = sizeof sReplay;
    return Port_Addr(sReplay);
}
PENDING s32 BattleReplay_Load(GAddr, s32) { return 0; }
PENDING void Battle_ClearWork() {}
PENDING int BtlEmote_Pose(int, int *, int *) { return 0; }

// No set-up: every side reads as one member of character 0 on its own pad, an empty member record.
namespace {
BattleMember sMember;
}
PENDING int BattleSide_GetPad(int side) { return side; }
PENDING int BattleSide_GetObjId(int side) { return side; }
PENDING int BattleSide_IsCpu(int) { return 0; }
PENDING int BattleSide_GetOptionA(int) { return 0; }
PENDING int BattleSide_GetOptionB(int) { return 0; }
PENDING int BattleSide_GetUnk1FC(int) { return 0; }
PENDING int BattleSide_GetUnk200(int) { return 0; }
PENDING int BattleSide_GetMemberCount(int) { return 1; }
PENDING GAddr BattleSide_GetMember(int, int) { return Port_Addr(&sMember); }
PENDING int BattleSide_GetMemberChara(int, int) { return 0; }
PENDING int BattleSide_GetMemberCostume(int, int) { return 0; }
PENDING int BattleSide_GetMemberVariant(int, int) { return 0; }
PENDING int BtlSeq_GetState() { return 0; }
PENDING void BtlEvent_Raise(int, int) {}
PENDING int Battle_GetStage() { return 0; }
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
