// The battle work record and the extra sides of tag battles' actors 2..9.
#include <cstring>

#include "battle/battle.h"
#include "port/memory.h"

// Holds the battle's shared record and the side records of extra tag actors, and hands out
// pointers into both. The pointers lead to static storage, so they stay valid while a clear wipes
// what they show.
BattleWork gBattleWork;

namespace {
int sTagActors = 2;
BattleSide sTagSides[8];
}  // namespace

GAddr Battle_GetWork() { return Port_Addr(&gBattleWork); }
BattleSetup *Battle_GetSetup() { return &gBattleWork.setup; }
BattleMemberPool *Battle_GetWork5A8() { return &gBattleWork.pool; }
BattleResult *Battle_GetResult() { return &gBattleWork.result; }
BattleEvents *Battle_GetEventWork() { return &gBattleWork.events; }
u64 Battle_WorkFlags() { return gBattleWork.flags; }

void Battle_ClearWork() {
    // Wipes first, so whatever the three clears below write into the record stays.
    std::memset(&gBattleWork, 0, sizeof gBattleWork);
    BattleSetup_Clear();
    BattleResult_Clear();
    BtlEvent_ClearAll();
}

void Battle_UpdateWork() {
    // Bit 0x100 holds both the frame count and the events.
    if (gBattleWork.flags & 0x100) return;
    BattleResult_CountFrame();
    BtlEvent_Update();
}

int TagBattle_Count() { return sTagActors; }

BattleSide *TagBattle_ExtraSide(int actor) {
    if (actor < 2 || actor >= sTagActors) return nullptr;
    return &sTagSides[actor - 2];
}

void TagBattle_SetCountForSetup(int count) {
    // Accepts 4, 6, 8 or 10; 5 or 12 falls back to 2, which leaves no extra sides.
    sTagActors = (count % 2 == 0 && count >= 4 && count <= 10) ? count : 2;
    std::memset(sTagSides, 0, sizeof sTagSides);
}

void BattleWork_ResetForTest() {
    std::memset(&gBattleWork, 0, sizeof gBattleWork);
    TagBattle_SetCountForSetup(2);
}
