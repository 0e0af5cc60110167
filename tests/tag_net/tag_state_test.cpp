// The tag battle record: roster and combat settings, targets and focus, the configuration from
// the tag room (the fake room of this folder) and the online command pads. The fighters do not
// exist here: positions, camera turns, health, actions and the shared cut owner are answered by
// the test.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "fake_room.h"
#include "fake_world.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/core/settings.h"
#include "sys/pad.h"
#include "support/test_support.h"

namespace {
// The answers the test gives in place of fighters, one slot for each of the ten possible actors. A
// test writes here and the tag code reads through the hooks below, so a change to hp, action or
// sharedCut counts from the next query on, with no new configuration.
struct Fighters {
    int hp[10];
    int action[10];
    Vec4 pos[10];
    Vec4 camRot;
    // -1 stands for no shared cut. `Fighters{}` zeroes the integer arrays but restores this to -1,
    // since 0 would name actor 0 as the owner.
    int sharedCut = -1;
};
Fighters gFt;

// Keeps the fakes inside the ten slots: an index outside them gets a zero position, action -1 or
// health 0 instead of a read past the arrays.
bool Actor(int a) { return a >= 0 && a < 10; }
void FakePos(int a, Vec4 *out) { *out = Actor(a) ? gFt.pos[a] : Vec4{}; }
void FakeCamRot(int, Vec4 *out) { *out = gFt.camRot; }
int FakeSharedCut() { return gFt.sharedCut; }
int FakeAction(int a) { return Actor(a) ? gFt.action[a] : -1; }
// Starts from a zeroed struct, so a hook the lambda does not name stays null. It has static
// lifetime because SetUp hands out its address.
const TagBattleTestHooks kHooks = [] {
    TagBattleTestHooks h{};
    h.pos = FakePos;
    h.camRot = FakeCamRot;
    h.sharedCutOwner = FakeSharedCut;
    h.action = FakeAction;
    return h;
}();

// Each test starts with no battle running and an offline default room, fills Room() or the
// settings, then calls Configure or Online, and queries the record that results.
class TagState : public ::testing::Test {
protected:
    void SetUp() override {
        World_Reset();
        TagBattle_End();
        TagBattle_ClearDraftItems();
        // Taking the return choice also clears it, so a choice stored by an earlier test cannot
        // show up in this one.
        TagBattle_TakeReturn();
        // An all-zero rule changes nothing, so with this table no actor is given a health rule.
        const TagHealthRule none[10] = {};
        TagBattle_SetLocalHealth(none);
        TagBattle_SetArena(3, 7);
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        gFt = Fighters{};
        // The zeros left by Fighters{} would make every actor count as fallen. Health 1000 and
        // action 1 make all ten alive and neither grabbing nor in a cinematic.
        for (int a = 0; a < 10; a++) {
            gFt.hp[a] = 1000;
            gFt.action[a] = 1;
        }
        TagBattle_SetHooksForTest(&kHooks);
        BtlCharApiHooks h{};
        h.getHp = [](int a) { return Actor(a) ? gFt.hp[a] : 0; };
        BtlCharApi_SetHooksForTest(&h);
    }
    void TearDown() override {
        TagBattle_End();
        BtlCharApi_SetHooksForTest(nullptr);
        // SetUp replaced the tag hooks with ones that read gFt. Putting the fake world's back
        // keeps later tests in the same program from being answered by this fixture.
        World_InstallTagHooks();
        World_Release();
        unsetenv("QOR_SETTINGS");
        Port_SettingsResetForTest();
    }
    // A ready offline room of n seats (teams alternate), configured; this player on seat 0.
    static int Configure(int n, int mode = 1) {
        // Mode 1 is one human against computers, 2 is split screen and 3 has computers on every
        // seat. Teams alternate, so actors 0, 2, 4 face 1, 3, 5. The result is 1 when the room was
        // accepted and 0 when it was refused.
        Room().capacity = n;
        Room().offlineMode = mode;
        return TagBattle_ConfigureLocal();
    }
    // Writes just the fields below, so combat words, health rules or a seed that a test put in the
    // room beforehand are still there when the battle is configured. rulesV2 must be on for damage
    // to be scaled by the combat words.
    static int Online(int n, unsigned rules = 0) {
        Room().network = 1;
        Room().rulesV2 = 1;
        Room().offlineMode = 0;
        Room().battleRules = rules;
        Room().capacity = n;
        return TagBattle_ConfigureLocal();
    }
};

TEST_F(TagState, OutsideTagBattlesEveryQueryAnswersAsTheDuel) {
    EXPECT_EQ(TagBattle_Active(), 0);
    EXPECT_EQ(TagBattle_FreeForAll(), 0);
    EXPECT_EQ(TagBattle_DevCombatActive(), 0);
    EXPECT_EQ(TagBattle_Boss(0), 0);
    EXPECT_EQ(TagBattle_CombatDamage(0, 1, 77), 77);
    EXPECT_EQ(TagBattle_HealthRule(0), nullptr);
    EXPECT_EQ(TagBattle_Team(-1), 1);
    EXPECT_EQ(TagBattle_Target(0), 1);
    // The reservation is granted, yet nothing is recorded: the next query still finds actor 0
    // without a partner.
    EXPECT_EQ(TagBattle_ReservePair(0, 1), 1);
    EXPECT_EQ(TagBattle_Pair(0), -1);
    EXPECT_EQ(TagBattle_TargetDirection(0, 4), 0);
    EXPECT_EQ(TagBattle_CameraActor(1), 1);
}

// The offline table by team and position: a rule that changes nothing is never handed out, and the
// menu's values are held to what the fighters can use.
TEST_F(TagState, HealthRulesComeFromTeamPositionsAndOnlyActingOnesAreHandedOut) {
    struct Case {
        TagHealthRule rule;
        bool handed;
    };
    // In order: 100 percent with no maximum and all zeros both change nothing, so neither is
    // handed out; 50 percent acts, and so does the last field, which freezes health.
    const Case cases[] = {
        {{1, 0, 0, 100, 0}, false}, {{0, 0, 0, 0, 0}, false}, {{1, 0, 0, 50, 0}, true}, {{1, 0, 0, 0, 1}, true}};
    // Teams {0,1,0,1}: actors 0..3 sit at team positions 0, 0, 1, 1.
    TagHealthRule table[10] = {};
    // A row is found as team * 5 + position. Actor 3, on team 1 at position 1, reads row 5 + 1 =
    // 6. The rows are filled so that cases[a] belongs to actor a.
    table[0] = cases[0].rule;   // team 0, position 0: actor 0
    table[5] = cases[1].rule;   // team 1, position 0: actor 1
    table[1] = cases[2].rule;   // team 0, position 1: actor 2
    table[6] = cases[3].rule;   // team 1, position 1: actor 3
    TagBattle_SetLocalHealth(table);
    ASSERT_EQ(Configure(4), 1);
    for (int a = 0; a < 4; a++) {
        const TagHealthRule *r = TagBattle_HealthRule(a);
        EXPECT_EQ(r != nullptr, cases[a].handed) << a;
        if (r) {
            EXPECT_EQ(std::memcmp(r, &cases[a].rule, sizeof *r), 0) << a;
        }
    }
    EXPECT_EQ(TagBattle_HealthRuleFrozen(3), 1);
    // Actor 4 is past the four seats and gets no rule.
    EXPECT_EQ(TagBattle_HealthRule(4), nullptr);

    // One row goes over the upper limits and the other under the lower ones. Actor 0 ends with
    // 9999999, 100 and 1; the -4 and -3 of actor 1 leave a rule that changes nothing, so it gets a
    // null pointer.
    table[0] = {3, 20000000, 5, 250, 9};
    table[5] = {1, -4, 0, -3, 0};
    TagBattle_SetLocalHealth(table);
    ASSERT_EQ(Configure(4), 1);
    const TagHealthRule *r = TagBattle_HealthRule(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->maximum, 9999999);
    EXPECT_EQ(r->percent, 100);
    EXPECT_EQ(r->frozen, 1);
    EXPECT_EQ(TagBattle_HealthRule(1), nullptr);  // clamped to nothing
}

TEST_F(TagState, AnOnlineRoomsHealthRulesAreClampedOnReceipt) {
    Room().hasHealth[2] = 1;
    // The room holds rules by seat, not by team position, so this one reaches actor 2 directly.
    // The values 2 and 7 pass unchanged, 1000 percent is cut to 100, and the -5 in the frozen
    // field becomes 1, as any nonzero value tried here does.
    const int rule[5] = {2, 123456789, 7, 1000, -5};
    std::memcpy(Room().health[2], rule, sizeof rule);
    ASSERT_EQ(Online(4), 1);
    const TagHealthRule *r = TagBattle_HealthRule(2);
    ASSERT_NE(r, nullptr);
    const TagHealthRule want = {2, 9999999, 7, 100, 1};
    EXPECT_EQ(std::memcmp(r, &want, sizeof want), 0);
    EXPECT_EQ(TagBattle_HealthRule(0), nullptr);
}

TEST_F(TagState, DamageIsScaledByBothPercentagesAndNeverDropsToNothing) {
    struct Case {
        u32 out, in;
        int damage, want;
    };
    // Both percentages are applied before rounding: 15 * 150 * 150 / 10000 = 33.75 gives 34, where
    // rounding halves up after each one would give 35. A hit of 1 at 25/25 would be 0.0625 and is
    // raised to 1, and the largest int at 400/400 stays at that limit. Zero and negative damage
    // pass through unscaled.
    const Case cases[] = {{25, 25, 1, 1},        {100, 100, 3, 3}, {150, 150, 15, 34}, {150, 100, 1, 2},
                          {50, 100, 1, 1},       {400, 400, 2147483647, 2147483647},
                          {100, 100, 0, 0},      {100, 100, -5, -5}};
    for (const Case &c : cases) {
        // A combat word holds the outgoing percentage in its low nine bits and the incoming one in
        // the nine above. Attacker 0 varies the first and target 1 the second, with the other half
        // of each word at a neutral 100.
        Room().combat[0] = c.out | 100u << 9;
        Room().combat[1] = 100u | c.in << 9;
        ASSERT_EQ(Online(2), 1);
        EXPECT_EQ(TagBattle_CombatDamage(0, 1, c.damage), c.want) << c.out << "/" << c.in << " " << c.damage;
        // Damage to oneself and damage to an index outside the battle are left unscaled, whatever
        // the words say.
        EXPECT_EQ(TagBattle_CombatDamage(0, 0, 40), 40);
        EXPECT_EQ(TagBattle_CombatDamage(0, 10, 40), 40);
    }
    // The first rule version keeps the duel's damage.
    Room().rulesV2 = 0;
    EXPECT_EQ(TagBattle_CombatDamage(0, 1, 15), 15);
}

TEST_F(TagState, CpuFormsMaskBarsOnlyComputerActorsOfItsTeam) {
    // Rules word: bits 4..5 the mask; 0x10 bars team 0's computers. Seat 0 is this human.
    ASSERT_EQ(Online(4, 0x10), 1);
    EXPECT_EQ(TagBattle_AllowsTransformation(0), 1);  // human, team 0
    EXPECT_EQ(TagBattle_AllowsTransformation(2), 0);  // computer, team 0
    EXPECT_EQ(TagBattle_AllowsTransformation(1), 1);  // computer, team 1
    EXPECT_EQ(TagBattle_AllowsTransformation(3), 1);
    // An index outside the four seats is allowed too: the mask bars known computer actors and
    // nothing else.
    EXPECT_EQ(TagBattle_AllowsTransformation(-1), 1);
    EXPECT_EQ(TagBattle_AllowsTransformation(4), 1);
}

TEST_F(TagState, TheReturnChoiceIsTakenOnce) {
    TagBattle_SetReturn(2);
    EXPECT_EQ(TagBattle_TakeReturn(), 2);
    EXPECT_EQ(TagBattle_TakeReturn(), 0);
}

TEST_F(TagState, FreeForAllAndTheWinnerLastUntilTheBattleEnds) {
    Room().freeForAll = 1;
    ASSERT_EQ(Configure(3), 1);
    EXPECT_EQ(TagBattle_FreeForAll(), 1);
    // With three seats, actors 0 and 2 share team 0, so a plain team comparison would call them
    // allies. In a free-for-all an actor is allied with itself alone.
    EXPECT_EQ(TagBattle_Allied(0, 2), 0);
    EXPECT_EQ(TagBattle_Allied(2, 2), 1);
    EXPECT_EQ(TagBattle_WinningActor(), -1);
    TagBattle_SetWinningActor(2);
    EXPECT_EQ(TagBattle_WinningActor(), 2);
    TagBattle_End();
    EXPECT_EQ(TagBattle_FreeForAll(), 0);
    EXPECT_EQ(TagBattle_WinningActor(), -1);
    EXPECT_EQ(TagBattle_Local(), 0);
    // With no battle running the count falls back to the two fighters of a duel.
    EXPECT_EQ(TagBattle_Count(), 2);
}

// ---- targets ----

TEST_F(TagState, CyclingKeepsTheOnlyLivingEnemyAndSkipsTheFallen) {
    ASSERT_EQ(Configure(6), 1);
    EXPECT_EQ(TagBattle_Target(0), 1);
    // The enemies of actor 0 are 1, 3 and 5. With 3 fallen, the step from 1 must pass over it and
    // land on 5.
    gFt.hp[3] = 0;
    TagBattle_CycleTarget(0);
    EXPECT_EQ(TagBattle_Target(0), 5);
    gFt.hp[1] = 0;
    TagBattle_CycleTarget(0);
    EXPECT_EQ(TagBattle_Target(0), 5);  // the only living enemy stays
    gFt.hp[5] = 0;
    TagBattle_CycleTarget(0);
    EXPECT_EQ(TagBattle_Target(0), 5);  // none living: no change
    // Paired or grabbing: no change.
    gFt.hp[1] = gFt.hp[3] = gFt.hp[5] = 1000;
    // All enemies were revived first, so the grabbing action 185 is the one thing that can hold
    // the target. Actor 2 is the second of its team and therefore began on actor 3, the second
    // enemy.
    gFt.action[2] = 185;
    TagBattle_CycleTarget(2);
    EXPECT_EQ(TagBattle_Target(2), 3);
}

// Actor 0's camera looks straight ahead (no turn): screen right is +x, screen up is -y.
TEST_F(TagState, AStickDirectionChoosesTheEnemyNearestItAroundTheTarget) {
    // Around target 1 at the origin stand enemies 7 above, 9 below, 5 to the left and 3 to the
    // right, each 100 away. Directions 1 to 4 mean up, down, left and right, which gives the
    // expected table below.
    ASSERT_EQ(Configure(10), 1);
    const float x[10] = {0, 0, 20, 100, 0, -100, 0, 0, 0, 0};
    const float y[10] = {0, 0, 0, 0, 0, 0, 0, -100, 0, 100};
    for (int a = 0; a < 10; a++) gFt.pos[a] = Vec4{F(x[a]), F(y[a]), kZero, kOne};
    gFt.pos[0].z = F(-300);
    // Actor 2 (an ally) stands right of the target too; only enemies count.
    const int expected[5] = {0, 7, 9, 5, 3};
    for (int d = 1; d <= 4; d++) {
        // The direction is judged from the current target, so each round must start again from
        // actor 1.
        TagBattle_StoreTarget(0, 1);
        EXPECT_EQ(TagBattle_TargetDirection(0, d), 1) << d;
        EXPECT_EQ(TagBattle_Target(0), expected[d]) << d;
    }
    // The only candidate to the right has fallen: nothing chosen, the target stays.
    gFt.hp[3] = 0;
    TagBattle_StoreTarget(0, 1);
    EXPECT_EQ(TagBattle_TargetDirection(0, 4), 0);
    EXPECT_EQ(TagBattle_Target(0), 1);
    // Actor 3 is a valid choice to the right again, so the refusals that follow come from the pair
    // and not from a lack of candidates.
    gFt.hp[3] = 1000;
    // Paired: the pair's partner is the target and no direction moves it.
    ASSERT_EQ(TagBattle_ReservePair(0, 1), 1);
    EXPECT_EQ(TagBattle_TargetDirection(0, 4), 0);
    EXPECT_EQ(TagBattle_Target(0), 1);
    EXPECT_EQ(TagBattle_TargetDirection(0, 5), 0);
}

TEST_F(TagState, ABossCannotBeCaughtButMayCatch) {
    // 51300 is 100 | 100 << 9, the neutral word with both percentages at 100; bit 18 on top marks
    // the boss.
    Room().combat[3] = 51300u | 1u << 18;
    ASSERT_EQ(Online(4), 1);
    EXPECT_EQ(TagBattle_Boss(3), 1);
    EXPECT_EQ(TagBattle_ReservePair(0, 3), 0);
    EXPECT_EQ(TagBattle_Pair(0), -1);
    // The first argument is the attacker. The refused call above left actor 0 free, which is why
    // this one can succeed, and both members then report 3 as the attacker's side of the pair.
    EXPECT_EQ(TagBattle_ReservePair(3, 0), 1);
    EXPECT_EQ(TagBattle_Pair(0), 3);
    EXPECT_EQ(TagBattle_PairAttacker(0), 3);
}

// Every viewer sees a valid shared cut; otherwise a pair in a cinematic shows its attacker's.
TEST_F(TagState, TheCameraActorIsTheSharedCutOwnerForAnyViewer) {
    ASSERT_EQ(Configure(6), 1);
    ASSERT_EQ(TagBattle_ReservePair(2, 5), 1);
    gFt.sharedCut = 4;
    for (int viewer = 0; viewer < 6; viewer++) {
        EXPECT_EQ(TagBattle_CameraActor(viewer), 4) << viewer;
        EXPECT_EQ(TagBattle_CutVisible(4, viewer), 1) << viewer;
        // While actor 4 owns the shared cut, a viewer's own cut is hidden from it. Viewer 4 would
        // be asking about the owner itself, so it asks about actor 0 instead.
        EXPECT_EQ(TagBattle_CutVisible(viewer == 4 ? 0 : viewer, viewer), 0) << viewer;
    }
    gFt.sharedCut = 9;  // not an actor of this battle
    // Actor 5 is paired, but its action is still 1 and no cinematic, so it keeps its own camera.
    // Action 300 below is what switches it to attacker 2, while the unpaired actor 1 is
    // unaffected.
    EXPECT_EQ(TagBattle_CameraActor(5), 5);
    gFt.action[5] = 300;
    EXPECT_EQ(TagBattle_CameraActor(5), 2);
    EXPECT_EQ(TagBattle_CameraActor(2), 2);
    EXPECT_EQ(TagBattle_CameraActor(1), 1);
}

TEST_F(TagState, TheCameraStepsThroughEnemiesThenAlliesThenBackToTheFirstEnemy) {
    ASSERT_EQ(Configure(6), 1);
    std::string seen;
    for (int i = 0; i < 6; i++) {
        TagBattle_CycleCameraTarget(0);
        const int f = TagBattle_Focus(0);
        // Focus is 0 or more while an ally is watched and negative while the camera follows the
        // target. Starting on enemy 1, the steps visit enemies 3 and 5, allies 2 and 4, then enemy
        // 1 again, so the sixth step is back at 3.
        seen += f >= 0 ? "f" + std::to_string(f) + " " : "t" + std::to_string(TagBattle_Target(0)) + " ";
    }
    EXPECT_EQ(seen, "t3 t5 f2 f4 t1 t3 ");
    EXPECT_EQ(TagBattle_CameraMode(0), 0);
}

// ---- configuration ----

TEST_F(TagState, AnUnreadyOrDamagedRoomIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char *what;
        void (*set)(FakeRoom &);
    };
    const Case cases[] = {
        {"capacity 1", [](FakeRoom &r) { r.capacity = 1; }},
        {"capacity 11", [](FakeRoom &r) { r.capacity = 11; }},
        {"all on team 0", [](FakeRoom &r) { std::memset(r.team, 0, sizeof r.team); }},
        {"all on team 0, free-for-all",
         [](FakeRoom &r) {
             // Free-for-all does not lift the demand that both teams have members.
             std::memset(r.team, 0, sizeof r.team);
             r.freeForAll = 1;
         }},
        {"two humans offline", [](FakeRoom &r) { r.humans = 2; }},
        {"unconfirmed seat", [](FakeRoom &r) { r.confirmed[3] = 0; }},
        {"offline human seat", [](FakeRoom &r) { r.cpu[2] = 0; }},
        {"seat out of range", [](FakeRoom &r) { r.seat = 4; }},
        {"negative seat offline", [](FakeRoom &r) { r.seat = -1; }},
        {"team 2", [](FakeRoom &r) { r.team[1] = 2; }},
        {"team -1", [](FakeRoom &r) { r.team[1] = -1; }},
        {"character -1", [](FakeRoom &r) { r.chara[2] = -1; }},
        {"character 250", [](FakeRoom &r) { r.chara[2] = 250; }},
        {"stage 256", [](FakeRoom &r) { r.network = 1, r.stage = 256; }},
        {"stage -1", [](FakeRoom &r) { r.network = 1, r.stage = -1; }},
        {"music 296", [](FakeRoom &r) { r.network = 1, r.bgm = 296; }},
        {"time choice 5", [](FakeRoom &r) { r.time = 5; }},
    };
    for (const Case &c : cases) {
        // Each case puts its fault into a fresh room with four seats. Without the reset the fault
        // of the case before would remain and could be the real cause of the refusal.
        Room_Reset();
        Room().capacity = 4;
        Room().offlineMode = 1;
        c.set(Room());
        Battle_ClearWork();
        // 77 is a marker that no time choice here produces. Finding it afterwards shows that a
        // refused room left the battle's rules untouched, rather than writing some and then giving
        // up.
        gBattleWork.setup.rule.timeLimit = 77;
        EXPECT_EQ(TagBattle_ConfigureLocal(), 0) << c.what;
        EXPECT_EQ(TagBattle_Local(), 0) << c.what;
        EXPECT_EQ(TagBattle_Count(), 2) << c.what;
        EXPECT_EQ(gBattleWork.setup.rule.timeLimit, 77) << c.what;
    }
    // Six on one team would read past the five positions of the health table.
    Room_Reset();
    Room().capacity = 7;
    // Actors 0 to 5 make six on team 0 against one. Moving actor 5 across below gives five against
    // two, which fits the table and is accepted.
    for (int a = 0; a < 7; a++) Room().team[a] = a == 6 ? 1 : 0;
    EXPECT_EQ(TagBattle_ConfigureLocal(), 0);
    Room().team[5] = 1;
    EXPECT_EQ(TagBattle_ConfigureLocal(), 1);
}

TEST_F(TagState, TheTimeChoiceBecomesTheRulesLimitOfflineAndOnline) {
    struct Case {
        int online, choice, limit;
    };
    // Choices 0 and 2 become limits 1 and 3, one more than the choice, but choice 4 becomes 0 and
    // not 5. The network setting makes no difference to this.
    const Case cases[] = {{0, 0, 1}, {0, 4, 0}, {0, 2, 3}, {1, 0, 1}, {1, 4, 0}};
    for (const Case &c : cases) {
        Room_Reset();
        Room().network = c.online;
        Room().offlineMode = c.online ? 0 : 1;
        Room().time = c.choice;
        ASSERT_EQ(TagBattle_ConfigureLocal(), 1);
        EXPECT_EQ(gBattleWork.setup.rule.timeLimit, c.limit) << c.online << " " << c.choice;
    }
}

TEST_F(TagState, TheOnlineRulesWordSetsAnnouncerDestructionAndForms) {
    // 43 is 32 + 11: bit 5 is set and bit 4 is not, so the computers of team 1 are barred and
    // those of team 0 are not. The announcer and destruction values come from the rest of the
    // word.
    ASSERT_EQ(Online(4, 43), 1);
    EXPECT_EQ(gBattleWork.setup.rule.announcer, 2);
    EXPECT_EQ(gBattleWork.setup.rule.stageDestruction, 1);
    EXPECT_EQ(TagBattle_AllowsTransformation(3), 0);  // a computer of team 1
    EXPECT_EQ(TagBattle_AllowsTransformation(2), 1);  // a computer of team 0
    EXPECT_EQ(gBattleWork.setup.option.isSet, 1);
    // Configuring again with an empty word must undo all three effects, so nothing carries over
    // from the previous battle.
    ASSERT_EQ(Online(4, 0), 1);
    EXPECT_EQ(gBattleWork.setup.rule.announcer, 4);
    EXPECT_EQ(gBattleWork.setup.rule.stageDestruction, 0);
    EXPECT_EQ(TagBattle_AllowsTransformation(3), 1);
}

// Each actor reads the combat key of its team and team position; a word out of range is the default.
TEST_F(TagState, OfflineCombatWordsAreReadByTeamAndPosition) {
    // The first digit of the key is the team plus one and the second the position plus one: actor
    // 2, on team 0 at position 1, reads "tag_combat12". The settings must be saved before
    // Configure.
    Port_SettingSave("tag_combat11", 110 | 100 << 9);
    Port_SettingSave("tag_combat21", 120 | 100 << 9);
    Port_SettingSave("tag_combat12", 130 | 100 << 9);
    Port_SettingSave("tag_combat22", 24 | 100 << 9);  // outgoing 24: the default word
    // 7 is no valid referee choice, and the announcer ends at 4.
    Port_SettingSave("tag_off_referee", 7);
    ASSERT_EQ(Configure(4), 1);
    const int want[4] = {110, 120, 130, 100};
    // a ^ 1 pairs 0 with 1 and 2 with 3. Every target takes 100 percent, so a hit of 100 shows the
    // attacker's outgoing percentage directly.
    for (int a = 0; a < 4; a++) EXPECT_EQ(TagBattle_CombatDamage(a, a ^ 1, 100), want[a]) << a;
    EXPECT_EQ(gBattleWork.setup.rule.announcer, 4);
}

TEST_F(TagState, SplitScreenMakesActorOneTheSecondHumanAndSpectatingMakesAllComputers) {
    ASSERT_EQ(Configure(4, 2), 1);
    // Control 0 is a human and 2 a computer. The second human reads pad 1, while computer seats
    // stay on pad 0.
    EXPECT_EQ(BattleSide_GetControl(0), 0);
    EXPECT_EQ(BattleSide_GetControl(1), 0);
    EXPECT_EQ(BattleSide_GetPad(1), 1);
    EXPECT_EQ(BattleSide_GetControl(2), 2);
    EXPECT_EQ(BattleSide_GetPad(2), 0);
    EXPECT_EQ(gBattleWork.setup.rule.screenMode, 1);
    ASSERT_EQ(Configure(4, 3), 1);
    for (int a = 0; a < 4; a++) EXPECT_EQ(BattleSide_GetControl(a), 2) << a;
}

TEST_F(TagState, DraftItemsPastTheTableAreStoredAsNone) {
    // 350 is the highest id accepted, so 351 and 65535 become 0, the empty slot. The others keep
    // their places and do not move up.
    const u16 ids[8] = {351, 350, 1, 0, 65535, 2, 3, 4};
    TagBattle_SetDraftItems(3, 17, ids);
    const BattleItemSet *s = TagBattle_GetDraftItems(3, 17);
    ASSERT_NE(s, nullptr);
    const u16 want[8] = {0, 350, 1, 0, 0, 2, 3, 4};
    EXPECT_EQ(std::memcmp(s->id, want, sizeof want), 0);
    // A set is stored under both numbers, so asking for actor 3 with 18 instead of 17 finds
    // nothing.
    EXPECT_EQ(TagBattle_GetDraftItems(3, 18), nullptr);
    TagBattle_SetDraftItems(10, 17, ids);  // ignored
    // A peer's set is checked the same way.
    Room().network = 1;
    Room().hasItems[2] = 1;
    std::memcpy(Room().items[2], ids, sizeof ids);
    s = TagBattle_GetDraftItems(2, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s->id, want, sizeof want), 0);
    EXPECT_EQ(TagBattle_GetDraftItems(4, 0), nullptr);
}

TEST_F(TagState, TestSwitchesChangeTheLimitOnlyInTestRuns) {
    // Without a test run a peer without the switches would play another battle: time choice 1 holds.
    struct Case {
        std::initializer_list<const char *> env;
        int limit;
    };
    // Time choice 1 gives limit 2. The first two cases lack KRV_RENDER_TEST and keep it; with that
    // switch the local test gets 5, and the spectator test and the long video get 0.
    const Case cases[] = {
        {{"KRV_TAG_LOCAL_TEST=1"}, 2},
        {{"KRV_TAG_SPECTATOR_TEST=1"}, 2},
        {{"KRV_TAG_LOCAL_TEST=1", "KRV_RENDER_TEST=1"}, 5},
        {{"KRV_TAG_SPECTATOR_TEST=1", "KRV_RENDER_TEST=1"}, 0},
        {{"KRV_TAG_LOCAL_TEST=1", "KRV_TAG_LONG_VIDEO=1", "KRV_RENDER_TEST=1"}, 0},
    };
    for (const Case &c : cases) {
        // Switches would otherwise add up from case to case, and KRV_RENDER_TEST from one would
        // make the next a test run.
        Test_ClearSwitches();
        Test_SetSwitches(c.env);
        ASSERT_EQ(Configure(4, 0), 1);
        EXPECT_EQ(gBattleWork.setup.rule.timeLimit, c.limit) << *c.env.begin() << " " << c.env.size();
    }
    Test_ClearSwitches();
}

TEST_F(TagState, TheTenSeatRoomConfiguresATenActorBattle) {
    Room_TenSeats();
    Room().offlineMode = 0;
    testing::internal::CaptureStderr();
    ASSERT_EQ(TagBattle_ConfigureLocal(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole log line is compared, including the newline, so rewording the message in the
    // battle setup breaks this test.
    EXPECT_NE(err.find("tag local: configured 10 actors, teams=5:5 humans=1 local-actor=0 independent CPU "
                       "difficulty\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(TagBattle_Count(), 10);
    EXPECT_EQ(TagBattle_Active(), 1);
    // The k-th of each team starts on the k-th enemy.
    for (int a = 0; a < 10; a++) EXPECT_EQ(TagBattle_Target(a), a < 5 ? a + 5 : a - 5) << a;
    for (int a = 0; a < 10; a++) EXPECT_NE(BattleSide_Get(a), nullptr) << a;
    EXPECT_EQ(BattleSide_GetControl(0), 0);
    EXPECT_EQ(BattleSide_GetControl(9), 2);
}

// ---- command pads ----

void PutRecord(int seat, u32 word, u8 flags) {
    // Writes straight into the exchange's packet buffer, as if a frame with this seat's input had
    // been accepted. The const_cast is needed because the exchange hands out a read-only view. The
    // button word goes in low byte first, and byte 17 carries the flags for R3 (1) and L2 (2).
    u8 *r = const_cast<u8 *>(TagOnline_Pads()) + seat * kTagPacketBytes;
    for (int i = 0; i < 4; i++) r[i] = static_cast<u8>(word >> (8 * i));
    r[17] = flags;
}

TEST_F(TagState, AConsumedPressIsHiddenFromTheNetPadUntilTheNextFrame) {
    ASSERT_EQ(Online(2), 1);
    ASSERT_EQ(TagBattle_Network(), 1);
    PutRecord(1, 0xA000u | 0x1u, 1);
    TagOnline_CommandPads();
    const u8 *p = TagBattle_NetPad(1);
    EXPECT_EQ(p[0] | p[1] << 8, 0xA001);
    // Consuming R3 takes the bits 0xA000 out of the pad that is handed out and leaves bit 0 alone.
    // The record itself still holds them, so the next TagOnline_CommandPads brings 0xA001 back.
    TagBattle_ConsumeCommand(1, kPadR3);
    p = TagBattle_NetPad(1);
    EXPECT_EQ(p[0] | p[1] << 8, 0x0001);
    EXPECT_EQ(TagBattle_NetPad(0)[1], 0);  // other seats untouched
    TagOnline_CommandPads();                 // the next accepted frame
    p = TagBattle_NetPad(1);
    EXPECT_EQ(p[0] | p[1] << 8, 0xA001);
}

TEST_F(TagState, CommandPadsSetAPressOnlyInItsFirstFrame) {
    ASSERT_EQ(Online(2), 1);
    const u8 r3L2 = 1 | 2;
    // Held for two frames, released for one, then held again. A press is reported when the button
    // was up in the frame before, so frames 0 and 3 have it and frame 1 shows the buttons as held
    // without a press.
    const u32 frames[4] = {r3L2, r3L2, 0, r3L2};
    const u32 pressed[4] = {kPadR3 | kPadL2, 0, 0, kPadR3 | kPadL2};
    for (int f = 0; f < 4; f++) {
        // The button word is 0, so the R3 and L2 seen on the pad can come from the flags byte
        // alone.
        PutRecord(0, 0, static_cast<u8>(frames[f]));
        TagOnline_CommandPads();
        const Pad *pad = Port_Ptr<Pad>(TagBattle_CommandPad(0));
        EXPECT_EQ(pad->held, frames[f] ? u32(kPadR3 | kPadL2) : 0u) << f;
        EXPECT_EQ(pad->pressed, pressed[f]) << f;
        EXPECT_EQ(pad->gamePressed, pressed[f] ? u32(kGameR3 | kGameL2) : 0u) << f;
    }
    u8 *rec = const_cast<u8 *>(TagOnline_Pads()) + kTagPacketBytes;
    // Byte 10 carries the camera distance as 0x80 plus a value from 0 to 2. 0x7F and 0x83 lie just
    // outside that range and are read as 0.
    const int codes[5][2] = {{0x7F, 0}, {0x83, 0}, {0x80, 0}, {0x81, 1}, {0x82, 2}};
    for (const auto &c : codes) {
        rec[10] = static_cast<u8>(c[0]);
        EXPECT_EQ(TagBattle_NetCameraDistance(1), c[1]) << c[0];
    }
    // The status in byte 7 is limited to 2 when the pad is read, so a peer's 200 does not get
    // through.
    rec[7] = 200;  // a peer's status past the pad's range
    EXPECT_EQ(TagBattle_NetPad(1)[7], 2);
}

TEST_F(TagState, TwoResetsWithOneSeedDrawTheSameNumbers) {
    Room().seed = 12345;
    ASSERT_EQ(Online(2), 1);
    u32 first[8], second[8];
    TagOnline_Reset();
    // Draws four numbers from each of the two generators, so a reset that seeded just one of them
    // would show up as a difference.
    for (int i = 0; i < 4; i++) first[i] = Port_Rand(), first[4 + i] = Rand_Range(1000);
    TagOnline_Reset();
    for (int i = 0; i < 4; i++) second[i] = Port_Rand(), second[4 + i] = Rand_Range(1000);
    EXPECT_EQ(std::memcmp(first, second, sizeof first), 0);
    // Each of the two calls to TagOnline_Reset also reset the rollback once.
    EXPECT_EQ(Room().rollbackResets, 2);
    // The new seed counts from the next reset, without configuring the battle again. Different
    // numbers show that the draws depend on the seed and are not merely the same after every
    // reset.
    Room().seed = 54321;
    TagOnline_Reset();
    u32 other[8];
    for (int i = 0; i < 4; i++) other[i] = Port_Rand(), other[4 + i] = Rand_Range(1000);
    EXPECT_NE(std::memcmp(first, other, sizeof first), 0);
}
}  // namespace
