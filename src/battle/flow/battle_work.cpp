// The battle work record and the extra sides of tag battles' actors 2..9.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "port/audio/audio.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/test_lines.h"

// Owns the battle's shared work record and the side records of actors 2 to 9. Battle_ClearWork
// prepares the record before a setup, and Battle_UpdateWork advances its frame count and events.
// For tag battles the actor count decides which extra sides exist: TagBattle_Prepare fills them
// from the two main sides, so those must be set up first, and TagBattle_End returns to two actors.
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
    // A battle script sets its rules up through this clear while the battle loads: the battle
    // is still running afterwards.
    const s32 running = gBattleWork.running;
    std::memset(&gBattleWork, 0, sizeof gBattleWork);
    gBattleWork.running = running;
    // The setup needs its own clear after the wipe, because it writes the magic and version back.
    BattleSetup_Clear();
    BattleResult_Clear();
    BtlEvent_ClearAll();
}

void Battle_UpdateWork() {
    // While paused nothing is rotated, so events raised meanwhile gather in now until the first
    // update after the pause.
    if (gBattleWork.flags & kBwPaused) return;
    // Counting comes first: it looks for event 72 in now, which BtlEvent_Update empties.
    BattleResult_CountFrame();
    BtlEvent_Update();
}

int TagBattle_Count() { return sTagActors; }

BattleSide *TagBattle_ExtraSide(int actor) {
    if (actor < 2 || actor >= sTagActors) return nullptr;
    // Actor 2 uses slot 0 and actor 9 slot 7.
    return &sTagSides[actor - 2];
}

void TagBattle_SetCountForSetup(int count) {
    // Takes 4, 6, 8 or 10 and turns anything else into 2. TagBattle_SetConfiguredCount also
    // accepts odd counts such as 3.
    sTagActors = (count % 2 == 0 && count >= 4 && count <= 10) ? count : 2;
    std::memset(sTagSides, 0, sizeof sTagSides);
}

void TagBattle_SetConfiguredCount(int count) {
    sTagActors = count >= 2 && count <= 10 ? count : 2;
    std::memset(sTagSides, 0, sizeof sTagSides);
}

namespace {
// A decimal switch's value, or `otherwise` when it is not set.
int EnvInt(Sw sw, int otherwise) {
    const char *v = Port_GetEnv(sw);
    return v ? std::atoi(v) : otherwise;
}

// Test overrides of the extra actors' characters, only in test runs.
void TestCharacters() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const int techActor = EnvInt(Sw::TestTechActor, -1);
    const char *attack = Port_GetEnv(Sw::TestAttackChara);
    const char *observer = Port_GetEnv(Sw::TestObserverChara);
    for (int a = 2; a < sTagActors; a++) {
        int chara = -1;
        if (attack && techActor == a) chara = std::atoi(attack);
        if (observer && a == 2) chara = std::atoi(observer);
        if (chara < 0) continue;
        sTagSides[a - 2].members[0].chara = chara;
        sTagSides[a - 2].startForm.chara = chara;
    }
    if (Port_GetEnv(Sw::TagCameraView)) {
        const int v = EnvInt(Sw::TagCameraView, -1);
        TagBattle_SetTestView(v >= 0 && v < sTagActors ? v : -1);
    }
}
}  // namespace

void TagBattle_Prepare() {
    const int n = EnvInt(Sw::TagActorTest, 2);
    // A local tag battle keeps the count, teams and sides it already has.
    if (TagBattle_Local()) return;
    TagBattle_SetFreeForAll(0);
    TagBattle_SetWinningActor(-1);
    TagBattle_ResetPairs();
    sTagActors = (n % 2 == 0 && n >= 4 && n <= 10) ? n : 2;
    for (int a = 0; a < sTagActors; a++) {
        TagBattle_SetTeam(a, a & 1);
        // Actors face each other in pairs, 0 with 1 and 2 with 3. Since the team is the low bit,
        // the two are always opponents.
        TagBattle_StoreTarget(a, a ^ 1);
    }
    std::memset(sTagSides, 0, sizeof sTagSides);
    for (int a = 2; a < sTagActors; a++) {
        BattleSide &s = sTagSides[a - 2];
        // Even actors copy side 0 and odd ones side 1. The copy stops before objId, so an extra
        // side does not take over its source's object or model slot.
        std::memcpy(&s, &gBattleWork.setup.sides[a & 1], offsetof(BattleSide, objId));
        s.memberCount = 1;
        s.lead = 0;
        s.pad = a & 1;
        s.control = 2;
        s.members[0].cpuLevel = 13;
        s.objId = -1;
        s.modelSlot = -1;
    }
    TestCharacters();
    if (sTagActors > 2) TEST_LINE(TagActorsLoading, sTagActors);
}

void TagBattle_End() {
    TagFusion_End();
    TagBattle_SetCpuFormsDisabled(0);
    Port_ActorAdxStopAll();
    TagClash_Reset();
    TagBattle_SetFreeForAll(0);
    TagBattle_SetWinningActor(-1);
    sTagActors = 2;
    TagBattle_SetLocal(0);
    TagBattle_SetTestView(-1);
    std::memset(sTagSides, 0, sizeof sTagSides);
}

void BattleWork_ResetForTest() {
    // Unlike Battle_ClearWork, this drops running too and leaves the setup without magic and
    // version.
    std::memset(&gBattleWork, 0, sizeof gBattleWork);
    TagBattle_SetCountForSetup(2);
}
