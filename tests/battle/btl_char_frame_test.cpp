// The fighter manager over whole frames: stage order, the start of the fight, events and the
// battle result, the model-loaded forms, voice lines and vibration.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_fixture.h"
#include "port/core/env.h"
#include "sys/pad.h"

namespace {
// GoogleTest builds the names of parameterised tests from this result and accepts just letters,
// digits and '_', so "lost 35000: only the highest step" becomes
// "lost_35000__only_the_highest_step". Names must also be unique within a suite: two case labels
// that differ in punctuation alone would end up the same. The cast to unsigned char is needed
// because isalnum is undefined for negative char values.
std::string CaseName(const char *name) {
    std::string s = name;
    for (char &ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

// Holds (player, stage) pairs in the order the stage hook reports them. It lives at namespace
// scope because Record is handed over as a plain function with no fixture behind it; a test has to
// clear it before the frame it wants to look at.
std::vector<std::pair<int, int>> gEntries;
void Record(int player, int stage) { gEntries.emplace_back(player, stage); }

// Drives one frame through the manager's five entry points. The recorded stage order and the
// effects of flags carried from one frame to the next depend on this sequence, so keep it when
// adding a step.
void RunFrame() {
    BtlChars_SampleInput();
    BtlChars_UpdateInput();
    BtlChars_UpdateMain();
    BtlChars_PostScene();
    BtlChars_EndFrame();
}

struct OrderCase {
    const char *name;
    int cinematic;  // fighter holding flag 293, -1 none
    // The full expected sequence as (player, stage). It is compared as a whole, so an extra,
    // absent or swapped entry fails the case.
    std::vector<std::pair<int, int>> entries;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case label in failure
// messages in place of a dump of the struct. The other parameter structs below follow the same
// pattern.
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class StageOrderTest : public BtlCharTest, public ::testing::WithParamInterface<OrderCase> {};

// Each stage runs over both fighters, in index order, before the next stage begins, except the
// action update's stages 4 (decide, change) and 5 (run), which each fighter enters inside its
// motion stage; a fighter held by another's cinematic enters no stage at all.
TEST_P(StageOrderTest, StageEntriesOfOneFrame) {
    const OrderCase &oc = GetParam();
    SetUpDuel();
    BtlChar_AllocAll(2);
    BtlChar_Header()->started = 1;
    if (oc.cinematic >= 0) BtlChar_SetHeldFlag(BtlChar_Get(oc.cinematic), BtlFlag::CinematicLevel2);
    // This frame runs before the hook is installed, so it leaves no entries. The recorded frame is
    // therefore one that follows another, with the cinematic flag already in place for a whole
    // frame.
    RunFrame();
    gEntries.clear();
    BtlChar_SetStageHookForTest(Record);
    RunFrame();
    EXPECT_EQ(gEntries, oc.entries);
}

// Stages 11 and 12 are paired per fighter like 4 and 5: {0, 11}, {0, 12} come before {1, 11}. In
// the second case fighter 0 holds the cinematic flag and the fake world names fighter 0 ^ 1 = 1 as
// its target, so fighter 1 is held and the list shrinks from 22 entries to the 11 of fighter 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, StageOrderTest,
    ::testing::Values(OrderCase{"two free fighters",
                                -1,
                                {{0, 2},
                                 {1, 2},
                                 {0, 3},
                                 {1, 3},
                                 {0, 4},
                                 {0, 5},
                                 {1, 4},
                                 {1, 5},
                                 {0, 6},
                                 {1, 6},
                                 {0, 7},
                                 {1, 7},
                                 {0, 8},
                                 {1, 8},
                                 {0, 9},
                                 {1, 9},
                                 {0, 10},
                                 {1, 10},
                                 {0, 11},
                                 {0, 12},
                                 {1, 11},
                                 {1, 12}}},
                      OrderCase{"a cinematic holds the other",
                                0,
                                {{0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}, {0, 12}}}),
    [](const auto &info) { return CaseName(info.param.name); });

struct StartCase {
    const char *name;
    int mode, state, started;
    // wantResult is the return value of BtlChars_CheckStart, which is 1 when the call did the
    // reset; wantStarted is bit 0 of the header's started word. Mode 1 tells them apart: the bit
    // becomes 1 while the call returns 0.
    int wantResult, wantStarted;
    bool wantReset;
};

TEST_F(BtlCharTest, FightStartResetsTheFightersOnceOutsideMode1) {
    // The state is what the fake sequence answers. State 0 leaves everything as it was, states 2
    // and 3 both start the fight, and a started bit that is already set keeps the record of 77
    // even in state 3.
    const StartCase cases[] = {
        {"intro: nothing", 0, 0, 0, 0, 0, false},  {"ready: reset", 0, 2, 0, 1, 1, true},
        {"fight: reset", 0, 3, 0, 1, 1, true},     {"mode 1: started without reset", 1, 3, 0, 0, 1, false},
        {"already started", 0, 3, 1, 0, 1, false},
    };
    SetUpDuel();
    for (const StartCase &sc : cases) {
        BtlChar_AllocAll(2);
        Battle_GetSetup()->rule.mode = sc.mode;
        FakeWorld::seq = sc.state;
        BtlChars *h = BtlChar_Header();
        h->started = sc.started;
        BtlChar_Get(1)->combo.damage = 77;  // a reset zeroes the record
        EXPECT_EQ(BtlChars_CheckStart(), sc.wantResult) << sc.name;
        EXPECT_EQ(h->started & 1, sc.wantStarted) << sc.name;
        EXPECT_EQ(BtlChar_Get(1)->combo.damage == 0, sc.wantReset) << sc.name;
    }
}

// Scans event numbers upwards, so the result is in ascending order. Expected lists must be written
// that way too: {55, 62} can match, {62, 55} cannot.
std::vector<int> NewEvents(int side) {
    std::vector<int> out;
    for (int ev = 0; ev < 128; ++ev)
        if (BtlEvent_IsNew(side, ev)) out.push_back(ev);
    return out;
}

struct EventCase {
    const char *name;
    // Puts fighter 1 into the wanted condition. It runs after allocation and before the events are
    // cleared.
    std::function<void(BtlChar *)> set;
    std::vector<int> events;
    // The expected value of the whole bits.frame word, so a stray bit fails the case as surely as
    // an absent one.
    u64 frameBits;
};
void PrintTo(const EventCase &c, std::ostream *os) { *os << c.name; }

class EventTest : public BtlCharTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, RaisedAtFrameEnd) {
    const EventCase &ec = GetParam();
    // Two members a side, so that the last-stand cases can tell a team with one beaten member from
    // a team that is beaten entirely.
    SetUpDuel(2);
    BattleSide_SetObjId(0, 20);
    BattleSide_SetObjId(1, 21);
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(1);
    ec.set(c);
    // Cleared after the condition is set, so that what allocation or the setters may have raised
    // is not mistaken for the work of BtlChar_RaiseEvents.
    BtlEvent_ClearAll();
    BtlChar_RaiseEvents(c);
    EXPECT_EQ(NewEvents(1), ec.events);
    // Events are kept per side: what fighter 1 raises must not show up for side 0.
    EXPECT_EQ(NewEvents(0), std::vector<int>{});
    EXPECT_EQ(c->bits.frame, ec.frameBits);
}

// Flag 91 raised this frame by the attack `id`.
void Connect(BtlChar *c, int id) {
    // The fake answers this id for whichever fighter asks. That is enough here because events are
    // raised for fighter 1 alone. Cases that do not call Connect keep the id -1 from
    // FakeWorld::Reset.
    FakeWorld::attackId = id;
    BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
}

// Counts down from the maximum and not from the current health, so calls do not add up: the last
// one decides. With a maximum of 100000, Lose(c, 35000) leaves 65000, and an amount of healthMax -
// 1 leaves one point.
void Lose(BtlChar *c, int amount) { c->members[0].gauge.health = c->members[0].gauge.healthMax - amount; }

// The health steps are exclusive: a loss of 35000 gives event 24 alone and 90000 gives 28 alone,
// with no lower step beside them. Other rows come in pairs that differ in one condition, such as a
// flag, a use count or the previous action, to show which condition the event hangs on.
INSTANTIATE_TEST_SUITE_P(
    Conditions, EventTest,
    ::testing::Values(
        EventCase{"full health", [](BtlChar *) {}, {}, 0},
        EventCase{"lost 9999", [](BtlChar *c) { Lose(c, 9999); }, {}, 0},
        EventCase{"lost 35000: only the highest step", [](BtlChar *c) { Lose(c, 35000); }, {24}, 0},
        EventCase{"lost 90000", [](BtlChar *c) { Lose(c, 90000); }, {28}, 0},
        EventCase{"ki and blast full",
                  [](BtlChar *c) {
                      c->members[0].gauge.ki = c->members[0].gauge.kiMax;
                      c->members[0].gauge.blast = c->members[0].gauge.blastMax;
                  },
                  {29, 30},
                  0},
        EventCase{"max power began", [](BtlChar *c) { BtlChar_SetHeldFlag(c, BtlFlag::MaxPower); }, {31}, 0},
        EventCase{"technique entered",
                  [](BtlChar *c) {
                      // Event 40 needs a change of action: 11 to 261 raises it, while the next
                      // row, with 261 as both previous and current action, raises nothing.
                      c->act.prev = 11;
                      c->act.current = 261;
                  },
                  {40},
                  0},
        EventCase{"technique held", [](BtlChar *c) { c->act.prev = c->act.current = 261; }, {}, 0},
        EventCase{"skill started",
                  [](BtlChar *c) {
                      c->act.current = 254;
                      BtlChar_SetHeldFlag(c, BtlFlag::ActionEntered);
                  },
                  {37},
                  0},
        EventCase{"flag 8 in action 25 with a use",
                  [](BtlChar *c) {
                      c->act.current = 25;
                      c->useCountA = 1;
                      BtlChar_SetHeldFlag(c, BtlFlag::ActionEntered);
                  },
                  {49},
                  0},
        EventCase{"action 25 without flag 8",
                  [](BtlChar *c) {
                      c->act.current = 25;
                      c->useCountA = 1;
                  },
                  {},
                  0},
        EventCase{"flag 8 in a beam clash",
                  [](BtlChar *c) {
                      // Previous and current action are equal on purpose, so event 20 comes from
                      // the flag and not from a change of action.
                      c->act.prev = c->act.current = 305;
                      BtlChar_SetHeldFlag(c, BtlFlag::ActionEntered);
                  },
                  {20},
                  0},
        EventCase{"flag 8 in action 67",
                  [](BtlChar *c) {
                      c->act.current = 67;
                      BtlChar_SetHeldFlag(c, BtlFlag::ActionEntered);
                  },
                  {33},
                  0},
        EventCase{"flag 193 sets its frame bit", [](BtlChar *c) { BtlChar_SetHeldFlag(c, BtlFlag::F193); }, {70}, 0x800000},
        EventCase{"flags 132 and 164 raised",
                  [](BtlChar *c) {
                      // Uses BtlChar_SetFlag where the other rows use BtlChar_SetHeldFlag. The two
                      // flags give one frame bit each, 0x1000000 and 0x4000000, which together
                      // make 0x5000000, and no event.
                      BtlChar_SetFlag(c, BtlFlag::SmashDash);
                      BtlChar_SetFlag(c, BtlFlag::F164);
                  },
                  {},
                  0x5000000},
        EventCase{"last stand against a beaten team",
                  [](BtlChar *c) {
                      BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
                      c->members[0].gauge.health = 1;
                      // Leaves exactly one point of health. That is a loss of 99999 with the usual
                      // maximum, which is why event 28 appears beside the last-stand event 84.
                      Lose(c, c->members[0].gauge.healthMax - 1);
                      // Empties each member slot of the opponent, the second member included.
                      // Emptying slot 0 alone is not enough for event 84, as the last row of this
                      // table shows.
                      for (BtlMember &m : BtlChar_Get(0)->members) m.gauge.health = 0;
                  },
                  {28, 84},
                  0},
        EventCase{"attack 5 connected", [](BtlChar *c) { Connect(c, 5); }, {61}, 0},
        EventCase{"attack 82 connected", [](BtlChar *c) { Connect(c, 82); }, {75}, 0},
        EventCase{"attack 62 after a use",
                  [](BtlChar *c) {
                      // The frame word 0x100020 is 0x20 joined with 0x100000. Attack 64 without a
                      // use gives 0x20 alone, so the higher bit belongs to the use count.
                      Connect(c, 62);
                      c->useCountB = 1;
                  },
                  {55, 62},
                  0x100020},
        EventCase{"attack 64 without a use", [](BtlChar *c) { Connect(c, 64); }, {57, 62}, 0x20},
        EventCase{"attack 66 finishes", [](BtlChar *c) { Connect(c, 66); }, {59, 62}, 0x20},
        EventCase{"attack 68 after a use",
                  [](BtlChar *c) {
                      Connect(c, 68);
                      c->useCountA = 2;
                  },
                  {50},
                  0x100020},
        EventCase{"attack 83 stops", [](BtlChar *c) { Connect(c, 83); }, {75}, 0x80000},
        EventCase{"attack 85 stops", [](BtlChar *c) { Connect(c, 85); }, {51}, 0},
        EventCase{"attack 103", [](BtlChar *c) { Connect(c, 103); }, {52, 55}, 0},
        EventCase{"attack 107", [](BtlChar *c) { Connect(c, 107); }, {52, 59}, 0},
        EventCase{"attack 118 sets a bit only", [](BtlChar *c) { Connect(c, 118); }, {}, 0x2000000},
        EventCase{"attack 29 finishes", [](BtlChar *c) { Connect(c, 29); }, {55}, 0},
        EventCase{"attack 138 stops", [](BtlChar *c) { Connect(c, 138); }, {63}, 0},
        EventCase{"attack 11 raises nothing", [](BtlChar *c) { Connect(c, 11); }, {}, 0},
        EventCase{"a connection held since last frame",
                  [](BtlChar *c) {
                      // The same attack raises 61 in the row where it has just connected. Here the
                      // flag is still held but is no longer new in this frame, so the event is not
                      // repeated.
                      Connect(c, 5);
                      BtlChar_SetStage(c, 2);
                      BtlChar_SetStage(c, 1);  // a new frame: last frame's value is promoted
                  },
                  {},
                  0},
        EventCase{"last stand while the opponent has a member",
                  [](BtlChar *c) {
                      BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
                      Lose(c, c->members[0].gauge.healthMax - 1);
                      // Beats just the first of fighter 0's two members. The second still has
                      // health, so 84 stays away and 28, for the health lost, is the one event
                      // left.
                      BtlChar_Get(0)->members[0].gauge.health = 0;
                  },
                  {28},
                  0}),
    [](const auto &info) { return CaseName(info.param.name); });

// While the fight is on, each fighter keeps the opposing team's best combo and its own team's
// health in the battle result.
TEST_F(BtlCharTest, ResultKeepsBestCombosAndTeamHealth) {
    SetUpDuel();
    BtlChar_AllocAll(2);
    BattleResult *r = Battle_GetResult();
    BtlChar *c = BtlChar_Get(1);
    // Half of the only member's health, which the result stores as a percentage of the team: 50.0.
    c->members[0].gauge.health = c->members[0].gauge.healthMax / 2;
    c->combo.damage = 1234;
    c->combo.hits = 7;
    BtlChar_RaiseEvents(c);  // fight not on: nothing kept
    EXPECT_EQ(r->maxComboDamage[0], 0);
    BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
    BtlChar_RaiseEvents(c);
    // The index is the opposing side: the combo record held by fighter 1 is filed under side 0,
    // and maxComboDamage[1] stays 0.
    EXPECT_EQ(r->maxComboDamage[0], 1234);
    EXPECT_EQ(r->maxComboHits[0], 7);
    EXPECT_EQ(r->maxComboDamage[1], 0);
    EXPECT_EQ(r->health[1].bits, 0x42480000u);  // 50.0
    // Damage and hits are kept as two separate maxima. 10 is below 1234, so the damage stays,
    // while 9 hits beat 7 and replace them; the stored pair may thus come from two different
    // combos.
    c->combo.damage = 10;
    c->combo.hits = 9;
    BtlChar_RaiseEvents(c);
    EXPECT_EQ(r->maxComboDamage[0], 1234);
    EXPECT_EQ(r->maxComboHits[0], 9);
}

// The reset flag is held by fighter 1, yet in mode 3 fighter 0 is the one that is healed, put into
// action 249 and set on the ground. Fighter 1 keeps its loss of 4000 and gets no action request,
// which reads as -1.
TEST_F(BtlCharTest, RoundResetInMode3HealsFighter0Only) {
    SetUpDuel();
    BtlChar_AllocAll(2);
    Battle_GetSetup()->rule.mode = 3;
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    int max = a->members[0].gauge.healthMax;
    a->members[0].gauge.health = max - 4000;
    b->members[0].gauge.health = max - 4000;
    BtlChar_SetHeldFlag(b, BtlFlag::RoundReset);
    BtlChars_CheckRoundReset();
    EXPECT_EQ(a->members[0].gauge.health, max);
    EXPECT_EQ(b->members[0].gauge.health, max - 4000);
    EXPECT_EQ(a->act.current, 249);
    EXPECT_EQ(b->act.request, -1);
    EXPECT_EQ(BtlChar_TestFlag(a, BtlFlag::OnGround), 1);
}

// ---- model loaded ----

struct FormCase {
    const char *name;
    int action;
    int chara, costume, health, ki;  // active member before
    int formChara, formCostume;
    int wantHealth, wantHealthMax, wantKi;
    // Default to 0, so a row names them only when it is about the form bonus or ranked play. The
    // form bonus is a set of bits: 3 means bits 0 and 1.
    int formBonus = 0, ranked = 0;
};
void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

class TransformTest : public BtlCharTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(TransformTest, GaugesAfterTheNewModel) {
    const FormCase &fc = GetParam();
    SetUpDuel();
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    BtlMember &m = c->members[0];
    // The rows hold absolute amounts worked out for this maximum, such as 10000 for one of the ten
    // bars, so a different maximum would make the expectations below meaningless.
    ASSERT_EQ(m.gauge.healthMax, 100000);
    m.chara = fc.chara;
    m.costume = fc.costume;
    m.gauge.health = fc.health;
    m.gauge.ki = fc.ki;
    c->act.current = fc.action;
    c->form.chara = fc.formChara;
    c->form.costume = fc.formCostume;
    c->form.variant = 2;
    FakeWorld::formBonus = fc.formBonus;
    FakeWorld::ranked = fc.ranked;
    BtlChar_OnModelLoaded(c);
    EXPECT_EQ(m.chara, fc.formChara);
    EXPECT_EQ(m.costume, fc.formCostume);
    // The requested variant is 2 in each case. Action 11 is the row for an action that changes no
    // form, and there the gauge keeps variant 0.
    EXPECT_EQ(m.gauge.variant, fc.action == 11 ? 0 : 2);
    EXPECT_EQ(m.gauge.health, fc.wantHealth);
    EXPECT_EQ(m.gauge.healthMax, fc.wantHealthMax);
    EXPECT_EQ(m.gauge.ki, fc.wantKi);
    EXPECT_EQ(BtlChar_IsFlagRaised(c, BtlFlag::ModelReloaded), 1);
}

// One bar is 10000. Costume 2 of the same character raises health and maximum together, 50000 to
// 60000 and 100000 to 110000, unless the match is ranked. A heavy form moves health alone:
// entering adds a bar, leaving takes one, and 5000 - 10000 stops at 1 so the change cannot beat
// the fighter. Bonus 3 adds 15000 in all, and bonus 2 on 95000 stops at the maximum. Ki is cut to
// its gauge for 94 to 70 but left at 150000 for 93 to 70.
INSTANTIATE_TEST_SUITE_P(
    Transformations, TransformTest,
    ::testing::Values(FormCase{"share of the bar kept", 236, 10, 0, 33333, 5000, 11, 0, 33333, 100000, 5000},
                      FormCase{"same character, costume 2, gains a bar", 237, 76, 0, 50000, 0, 76, 2, 60000, 110000, 0},
                      FormCase{"151 too", 238, 151, 1, 50000, 0, 151, 2, 60000, 110000, 0},
                      FormCase{"costume 1 gains nothing", 236, 76, 0, 50000, 0, 76, 1, 50000, 100000, 0},
                      FormCase{"into a heavy form", 236, 10, 0, 50000, 0, 43, 0, 60000, 100000, 0},
                      FormCase{"out of a heavy form", 236, 67, 0, 40000, 0, 10, 0, 30000, 100000, 0},
                      FormCase{"out of a heavy form keeps one point", 236, 67, 0, 5000, 0, 10, 0, 1, 100000, 0},
                      FormCase{"94 to 70 keeps ki within the gauge", 240, 94, 0, 50000, 150000, 70, 0, 50000, 100000,
                               100000},
                      FormCase{"other changes leave ki", 240, 93, 0, 50000, 150000, 70, 0, 50000, 100000, 150000},
                      FormCase{"form swap takes the form only", 260, 10, 0, 40000, 0, 12, 1, 40000, 100000, 0},
                      FormCase{"ranked play gains no bar", 237, 76, 0, 50000, 0, 76, 2, 50000, 100000, 0, 0, 1},
                      FormCase{"form bonus bits 0 and 1", 236, 10, 0, 50000, 0, 11, 0, 65000, 100000, 0, 3},
                      FormCase{"form bonus caps at the maximum", 236, 10, 0, 95000, 0, 11, 0, 100000, 100000, 0, 2},
                      FormCase{"form bonus bit 2 fills ki", 236, 10, 0, 50000, 10, 11, 0, 50000, 100000, 100000, 4},
                      FormCase{"no change for other actions", 11, 10, 0, 40000, 0, 10, 0, 40000, 100000, 0}),
    [](const auto &info) { return CaseName(info.param.name); });

TEST_F(BtlCharTest, FusionMergesThePartnerAndClampsBonuses) {
    SetUpDuel(2);
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    BtlMember &m = c->members[0], &p = c->members[1];
    // Chosen to reach both limits of the sum, -20 and 40: 30 + 20 = 50 becomes 40, -15 - 10 = -25
    // becomes -20, and 40 + 1 stays 40. The pairs 5 - 5 = 0 and 1 + 2 = 3 lie inside the range and
    // pass through unchanged.
    const int mb[7] = {30, -15, 0, 5, 40, -20, 1}, pb[7] = {20, -10, 0, -5, 1, 0, 2};
    for (int k = 0; k < 7; ++k) m.bonus[k] = mb[k], p.bonus[k] = pb[k];
    // Ability words are joined bit by bit: 1 and 4 in word 0 give 5. Word 3 is set for the partner
    // alone and must still reach the fused member as 8.
    m.ability[0] = 1;
    p.ability[0] = 4;
    p.ability[3] = 8;
    m.gauge.health = 60000;
    p.gauge.health = 30000;
    c->act.current = 241;
    // The member slot to merge, not a character id; the new character comes from form.chara.
    c->form.partner = 1;
    c->form.chara = 99;
    BtlChar_OnModelLoaded(c);
    const int want[7] = {40, -20, 0, 0, 40, -20, 3};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(m.bonus[k], want[k]) << k;
    EXPECT_EQ(m.ability[0], 5);
    EXPECT_EQ(m.ability[3], 8);
    // Health and maximum are both added up: 60000 + 30000 of 100000 + 100000. The partner is then
    // emptied, absent and without health, so its share is not counted twice.
    EXPECT_EQ(m.gauge.health, 90000);
    EXPECT_EQ(m.gauge.healthMax, 200000);
    EXPECT_EQ(m.gauge.fused, 1);
    EXPECT_EQ(m.chara, 99);
    EXPECT_EQ(p.present, 0);
    EXPECT_EQ(p.gauge.health, 0);
}

struct SwitchCase {
    const char *name;
    int ability;  // of the incoming member, -1 none
    int wantFlag6, wantMaxPower;
    bool wantKiFull, wantBlastFull;
};

TEST_F(BtlCharTest, MemberSwitchBringsInTheNamedMember) {
    const SwitchCase cases[] = {
        {"plain member", -1, 0, 0, false, false},
        {"ability 67 starts in max power", 67, 1, 30000, true, false},
        {"ability 97 fills the blast gauge", 97, 0, 0, false, true},
    };
    SetUpDuel(2);
    for (const SwitchCase &sc : cases) {
        // Allocated again for each case. The ability bit written for 67 must be gone when 97 is
        // tried, since that row expects no max power.
        BtlChar_AllocAll(2);
        BtlChar *c = BtlChar_Get(1);
        // The outgoing member leaves in max power. The plain row expects the flag to be gone after
        // the switch, so for ability 67 it is the incoming member that brings it back, with 30000
        // on its own gauge.
        BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
        c->switchGauge = 100000;
        c->switchMember = 1;
        c->act.current = 245;
        // Abilities are bits spread over 32-bit words: 67 is word 2, bit 3, and 97 is word 3, bit
        // 1. The shift is done on an unsigned 1 so that bit 31 would not overflow a signed int.
        if (sc.ability >= 0) c->members[1].ability[sc.ability / 32] = static_cast<s32>(1u << (sc.ability % 32));
        BtlChar_OnModelLoaded(c);
        const BtlMemberGauge &g = c->members[1].gauge;
        EXPECT_EQ(c->active, 1) << sc.name;
        EXPECT_EQ(c->switchGauge, 0) << sc.name;
        EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::MaxPower), sc.wantFlag6) << sc.name;
        EXPECT_EQ(g.maxPower, sc.wantMaxPower) << sc.name;
        EXPECT_EQ(g.ki == g.kiMax, sc.wantKiFull) << sc.name;
        EXPECT_EQ(g.blast == g.blastMax, sc.wantBlastFull) << sc.name;
    }
}

TEST_F(BtlCharTest, LostBeamClashMarksOnlyCharacter76InCostume0) {
    struct Case {
        int chara, costume, health, ranked, want;
    } cases[] = {{76, 0, 100, 0, 1}, {76, 1, 100, 0, 0}, {75, 0, 100, 0, 0}, {76, 0, 0, 0, 0}, {76, 0, 100, 1, 0}};
    SetUpDuel();
    BtlChar_AllocAll(2);
    BtlMember &m = BtlChar_Get(1)->members[0];
    for (const Case &k : cases) {
        m.chara = k.chara;
        m.costume = k.costume;
        m.gauge.health = k.health;
        // The same member serves each row, so the mark is taken off before the next call.
        m.clashCorruption = 0;
        FakeWorld::ranked = k.ranked;
        Krv_MarkBeamClashLoss(1);
        EXPECT_EQ(m.clashCorruption, k.want) << k.chara << "/" << k.costume << " health " << k.health;
    }
    // Indices past the end and below zero must be ignored, with nothing written to a fighter.
    Krv_MarkBeamClashLoss(2);  // no such fighter
    Krv_MarkBeamClashLoss(-1);
    EXPECT_EQ(BtlChar_Get(0)->members[0].clashCorruption, 0);
}

TEST_F(BtlCharTest, ClashCorruptionClearsOnlyOnItsOwnFormSwap) {
    struct Case {
        int action, chara, costume, formCostume, want;
    } cases[] = {{260, 76, 0, 1, 0}, {260, 76, 0, 2, 1}, {260, 75, 0, 1, 1}, {262, 76, 0, 1, 1}};
    SetUpDuel();
    for (const Case &k : cases) {
        BtlChar_AllocAll(2);
        BtlChar *c = BtlChar_Get(0);
        c->members[0].chara = k.chara;
        c->members[0].costume = k.costume;
        c->members[0].clashCorruption = 1;
        c->act.current = k.action;
        c->form.chara = k.chara;
        c->form.costume = k.formCostume;
        BtlChar_OnModelLoaded(c);
        EXPECT_EQ(c->members[0].clashCorruption, k.want) << k.action << " " << k.chara << " " << k.formCostume;
    }
}

// A common form swap (flag 166) refills health when no health rule holds.
TEST_F(BtlCharTest, CommonFormSwapRefillsHealth) {
    SetUpDuel();
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    c->members[0].gauge.health = 1234;
    c->act.current = 313;
    c->form.chara = 30;
    BtlChar_SetHeldFlag(c, BtlFlag::FormSwapBind);
    BtlChar_OnModelLoaded(c);
    EXPECT_EQ(c->members[0].gauge.commonForm, 1);
    EXPECT_EQ(c->members[0].gauge.health, c->members[0].gauge.healthMax);
    // and the late stage then lowers every status frame modifier
    BtlChar_UpdateLate(c);
    for (const BtlStatMod &s : c->stat) EXPECT_EQ(s.frame, -10);
}

// ---- voice lines ----

struct VoiceCase {
    const char *name;
    int kind;
    int mode;
    int health;
    int timer;
    int frame;
    // The line number expected in voice.last for the kind. With -1 the test instead requires the
    // fighter to be left untouched.
    int wantLine;  // -1: nothing plays
};
void PrintTo(const VoiceCase &c, std::ostream *os) { *os << c.name; }

class VoiceTest : public BtlCharTest, public ::testing::WithParamInterface<VoiceCase> {};

// Kind 20 has lines 100..103, the last one played was 101; kind 14 has the single line 50.
TEST_P(VoiceTest, PicksALineAndWaits) {
    const VoiceCase &vc = GetParam();
    SetUpDuel();
    BtlChar_AllocAll(2);
    // The header stores the table as a game address, so the rows are taken from the game heap and
    // reached through Port_Ptr; a host array could not be stored there.
    GAddr table = Heap_Alloc(kBtlVoiceKinds * sizeof(BtlVoiceEntry), 32, 0, kHeapAny);
    ASSERT_NE(table, 0u);
    auto *rows = static_cast<BtlVoiceEntry *>(Port_Ptr(table));
    // Kinds other than 14 and 20 have no lines, so a lookup in the wrong row cannot pass by
    // chance.
    for (int k = 0; k < kBtlVoiceKinds; ++k) rows[k] = BtlVoiceEntry{0, 0, kZero};
    rows[20] = BtlVoiceEntry{100, 4, F32(0x3FC00000)};  // 1.5 s
    rows[14] = BtlVoiceEntry{50, 1, kOne};
    BtlChars *h = BtlChar_Header();
    h->voiceTable = table;
    h->frame = vc.frame;
    Battle_GetSetup()->rule.mode = vc.mode;
    BtlChar *c = BtlChar_Get(0);
    c->members[0].gauge.health = vc.health;
    c->voice.last[20] = 101;
    // Some cases pass a kind outside the array on purpose. Without this check the test itself
    // would write out of bounds before the call under test.
    if (vc.kind >= 0 && vc.kind < kBtlVoiceKinds) c->voice.timer[vc.kind] = vc.timer;
    // Copied after the setup and directly before the call, so the comparison below shows that a
    // refused voice changes nothing in the fighter, its timers and last lines included.
    BtlMgrChr before = *c;
    BtlChar_PlayVoice(c, vc.kind);
    if (vc.wantLine < 0) {
        EXPECT_EQ(memcmp(&before, c, sizeof before), 0);
        return;
    }
    EXPECT_EQ(c->voice.last[vc.kind], vc.wantLine);
    // The wait is the row's seconds at 30 frames a second: 1.5 s gives 45 frames and 1 s gives 30.
    EXPECT_EQ(c->voice.timer[vc.kind], vc.kind == 20 ? 45 : 30);
}

// With 101 played last, kind 20 has 100, 102 and 103 left, and the expected lines fit the frame
// counter taken modulo those three: frame 0 gives 100, frame 1 gives 102, and frame 5 leaves 2,
// which gives 103. A timer of 1 still blocks, and so does a fighter without health. Mode 1 blocks
// kind 14 but not kind 20.
INSTANTIATE_TEST_SUITE_P(
    Lines, VoiceTest,
    ::testing::Values(VoiceCase{"frame 0 takes the first line", 20, 0, 1, 0, 0, 100},
                      VoiceCase{"frame 1 skips the last line", 20, 0, 1, 0, 1, 102},
                      VoiceCase{"frame 5", 20, 0, 1, 0, 5, 103}, VoiceCase{"single line", 14, 0, 1, 0, 7, 50},
                      VoiceCase{"still waiting", 20, 0, 1, 1, 0, -1}, VoiceCase{"no health", 20, 0, 0, 0, 0, -1},
                      VoiceCase{"mode 1 silences kind 14", 14, 1, 1, 0, 0, -1},
                      VoiceCase{"mode 1 keeps other kinds", 20, 1, 1, 0, 0, 100},
                      VoiceCase{"kind 57 is outside the table", 57, 0, 1, 0, 0, -1},
                      VoiceCase{"negative kind", -1, 0, 1, 0, 0, -1}, VoiceCase{"huge kind", 1 << 20, 0, 1, 0, 0, -1}),
    [](const auto &info) { return CaseName(info.param.name); });

// ---- vibration ----

struct VibUpdateCase {
    const char *name;
    int enabled, inject;
    int time, smallTime, phase, toggle;
    // Raw float bits: 0x3F400000 is 0.75, the strength of 1.0 set by the test taken at three
    // quarters.
    u32 padPower;  // what the large motor receives
    int padSmall;
    int wantTime, wantSmallTime, wantPhase, wantToggle;
};

TEST_F(BtlCharTest, VibrationDrivesThePadMotors) {
    // A running time drops by one per call. The phase moves on while the large motor runs, 0 to 1,
    // and returns to 0 when it does not, as 4 to 0 shows. The small motor follows the toggle after
    // it is raised: 0 becomes 1, odd, on; 1 becomes 2, even, off. Switched off or under injected
    // input, both times fall to 0 at once instead of counting down.
    const VibUpdateCase cases[] = {
        {"strong motor at phase 0: three quarters", 1, 0, 3, 0, 0, 0, 0x3F400000, 0, 2, 0, 1, 0},
        {"small motor only, odd toggle", 1, 0, 0, 2, 4, 0, 0, 1, 0, 1, 0, 1},
        {"small motor, even toggle", 1, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0, 2},
        {"switched off", 0, 0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},
        {"injected input", 1, 1, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    SetUpDuel();
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    // The checks read gPad[0], so they mean something only if fighter 0 plays that pad.
    ASSERT_EQ(c->pad, 0);
    for (const VibUpdateCase &vc : cases) {
        // Both motors start from rest in each case, so a value seen afterwards was written by this
        // update and is not left over from the previous row.
        gPad[0].vibPower = kZero;
        gPad[0].vibSmall = 0;
        c->vib = BtlCharVib{vc.enabled, kOne, vc.time, vc.smallTime, vc.phase, vc.toggle};
        c->injectOn = vc.inject;
        BtlChar_UpdateVibration(c);
        EXPECT_EQ(gPad[0].vibPower.bits, vc.padPower) << vc.name;
        EXPECT_EQ(gPad[0].vibSmall, vc.padSmall) << vc.name;
        EXPECT_EQ(c->vib.time, vc.wantTime) << vc.name;
        EXPECT_EQ(c->vib.smallTime, vc.wantSmallTime) << vc.name;
        EXPECT_EQ(c->vib.phase, vc.wantPhase) << vc.name;
        EXPECT_EQ(c->vib.toggle, vc.wantToggle) << vc.name;
    }
}

// ---- post scene ----

TEST_F(BtlCharTest, CarriedOpponentLosesItsCarryUnlessCarried) {
    struct Case {
        const char *name;
        int fighters;
        bool carries, hidden;
        bool wantZero;
    } cases[] = {
        {"duel, no carry", 2, false, false, true},
        {"carrying while hidden", 2, true, true, true},
        {"tag field, no carry: left alone", 4, false, false, false},
    };
    for (const Case &k : cases) {
        SetUpDuel();
        if (k.fighters > 2) TagBattle_SetCountForSetup(k.fighters);
        BtlChar_AllocAll(k.fighters);
        BtlChar *c = BtlChar_Get(0), *opp = BtlChar_Get(1);
        // A vector with non-zero parts, so that clearing it can be seen; the check looks at x
        // alone.
        opp->status.carry = Vec4{kOne, kOne, kOne, kZero};
        if (k.carries) BtlChar_SetHeldFlag(c, BtlFlag::CarriesOpponent);
        if (k.hidden) BtlChar_SetHeldFlag(c, BtlFlag::Hidden);
        // In a field of two, the opponent's carry becomes zero when fighter 0 is not carrying, and
        // also when it carries while hidden. With four fighters and no carry the vector is left as
        // it was.
        BtlChar_PostScene(c);
        EXPECT_EQ(opp->status.carry.x.bits == 0, k.wantZero) << k.name;
        BtlChar_FreeAll();
    }
}
// ---- tag-team freeze and cut owners ----

struct TagFreezeCase {
    const char *name;
    std::vector<int> cinematic;  // fighters with flag 293
    std::vector<int> preparing;
    std::vector<std::pair<int, int>> pairs;          // actor, pair partner
    std::vector<std::pair<int, int>> pairAttackers;  // actor, the attacker holding it
    std::vector<int> dead;
    int action0;  // fighter 0's current action
    std::vector<int> freezeBefore, freeze;
    // Fighter indices, with -1 for no owner.
    int defaultOwner, sharedOwner;
};
void PrintTo(const TagFreezeCase &c, std::ostream *os) { *os << c.name; }

class TagFreezeTest : public BtlCharTest, public ::testing::WithParamInterface<TagFreezeCase> {};

// Four fighters; each one's target is its index ^ 1.
TEST_P(TagFreezeTest, TargetsOwnersAndPairAttackers) {
    const TagFreezeCase &tc = GetParam();
    SetUpDuel();
    TagBattle_SetCountForSetup(4);
    BtlChar_AllocAll(4);
    FakeWorld::tag = 1;
    for (int i : tc.cinematic) BtlChar_SetHeldFlag(BtlChar_Get(i), BtlFlag::CinematicLevel2);
    for (int i : tc.preparing) FakeWorld::preparing[i] = 1;
    for (auto [a, b] : tc.pairs) FakeWorld::pair[a] = b;
    for (auto [a, b] : tc.pairAttackers) FakeWorld::pairAttacker[a] = b;
    for (int i = 0; i < 4; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // SetUpDuel fills sides 0 and 1 alone, so all four fighters get their health here. The
        // dead are emptied after this loop; done earlier, their zero would be overwritten.
        c->members[0].gauge.health = 1000;
        c->freeze = tc.freezeBefore[i];
    }
    for (int i : tc.dead) BtlChar_Get(i)->members[0].gauge.health = 0;
    BtlChar_Get(0)->act.current = tc.action0;
    BtlChars_UpdateFreeze();
    std::vector<int> freeze;
    for (int i = 0; i < 4; ++i) freeze.push_back(BtlChar_Get(i)->freeze);
    EXPECT_EQ(freeze, tc.freeze);
    EXPECT_EQ(TagBattle_DefaultCutOwner(), tc.defaultOwner);
    EXPECT_EQ(TagBattle_SharedCutOwner(), tc.sharedOwner);
}

// A cinematic by fighter 0 holds its target, 1, for one frame. If fighter 0 is also preparing it
// becomes the default cut owner, and then holds its target only with a pair. A pair attacker
// frozen for 5 frames is released to 0 under a cut owner, but counts down to 4 without one. With
// fighters 2 and 3 out of health, fighter 1 is the only other left and it is held, so 0 becomes
// the shared owner, unless its action is 240.
INSTANTIATE_TEST_SUITE_P(
    Tag, TagFreezeTest,
    ::testing::Values(
        TagFreezeCase{"a cinematic holds only its target", {0}, {}, {}, {}, {}, 11, {0, 0, 0, 0}, {0, 1, 0, 0}, -1, -1},
        TagFreezeCase{"a preparing attacker without a pair holds nobody",
                      {0},
                      {0},
                      {},
                      {},
                      {},
                      11,
                      {0, 0, 0, 0},
                      {0, 0, 0, 0},
                      0,
                      -1},
        TagFreezeCase{
            "with a pair it holds its target", {0}, {0}, {{0, 1}}, {}, {}, 11, {0, 0, 0, 0}, {0, 1, 0, 0}, 0, -1},
        TagFreezeCase{"a pair attacker never stays frozen under a cut owner",
                      {0},
                      {0},
                      {{0, 1}},
                      {{2, 0}},
                      {},
                      11,
                      {0, 0, 5, 0},
                      {0, 1, 0, 0},
                      0,
                      -1},
        TagFreezeCase{"without a cut owner a pair attacker counts down",
                      {},
                      {},
                      {},
                      {{2, 0}},
                      {},
                      11,
                      {0, 0, 5, 0},
                      {0, 0, 4, 0},
                      -1,
                      -1},
        TagFreezeCase{"everyone else with health held: shared owner",
                      {0},
                      {},
                      {},
                      {},
                      {2, 3},
                      11,
                      {0, 0, 0, 0},
                      {0, 1, 0, 0},
                      -1,
                      0},
        TagFreezeCase{
            "a form change is never a shared owner", {0}, {}, {}, {}, {2, 3}, 240, {0, 0, 0, 0}, {0, 1, 0, 0}, -1, -1}),
    [](const auto &info) { return CaseName(info.param.name); });

TEST_F(BtlCharTest, DefaultCutOwnerStaysWhileItPrepares) {
    SetUpDuel();
    TagBattle_SetCountForSetup(4);
    BtlChar_AllocAll(4);
    FakeWorld::tag = 1;
    FakeWorld::preparing[2] = 1;
    BtlChars_UpdateFreeze();
    EXPECT_EQ(TagBattle_DefaultCutOwner(), 2);
    // Fighter 1 has the lower index but does not take over while 2 is still preparing. Once 2
    // stops, the same update that drops it picks 1, with no frame in between without an owner.
    // Leaving the tag battle clears the owner even though 1 still prepares.
    FakeWorld::preparing[1] = 1;
    BtlChars_UpdateFreeze();
    EXPECT_EQ(TagBattle_DefaultCutOwner(), 2);
    FakeWorld::preparing[2] = 0;
    BtlChars_UpdateFreeze();
    EXPECT_EQ(TagBattle_DefaultCutOwner(), 1);
    FakeWorld::tag = 0;
    BtlChars_UpdateFreeze();
    EXPECT_EQ(TagBattle_DefaultCutOwner(), -1);
}

// While a cut owner holds the field the trace counts how often the other fighters moved on
// their own; when the owner lets go it prints one line.
TEST_F(BtlCharTest, CutTraceCountsIndependentAdvances) {
    // Both switches are set before Port_EnvResetForTest, and before the fighters exist, so that
    // the trace is on from the first update. Test_ClearSwitches at the end keeps them from
    // reaching later tests.
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_DEFAULT_TRACE", "1", 1);
    Port_EnvResetForTest();
    SetUpDuel();
    TagBattle_SetCountForSetup(4);
    for (int i = 0; i < 4; ++i) BattleSide_SetObjId(i, 10 + i);
    BtlChar_AllocAll(4);
    FakeWorld::tag = 1;
    FakeWorld::preparing[0] = 1;
    FakeWorld::pairAttacker[3] = 0;  // held in the owner's pair: not traced
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 2; ++frame) {
        BtlChars_UpdateFreeze();
        BtlChar_Get(1)->act.current = 30 + frame;  // moves on its own in both frames
        // A change of position counts as an advance just as a change of action does. Fighter 2
        // moves in the second frame alone.
        if (frame == 1) BtlChar_Get(2)->pose.pos.x = kOne;
        // Moves in both frames. If fighter 3 were traced, the line would report 6 checks and 5
        // advances.
        BtlChar_Get(3)->pose.pos.x = f32::fromInt(frame + 5);
        BtlChars_EndFrame();
    }
    FakeWorld::preparing[0] = 0;
    BtlChars_UpdateFreeze();
    BtlChars_UpdateFreeze();  // once only
    std::string err = testing::internal::GetCapturedStderr();
    Test_ClearSwitches();
    // Two frames with fighters 1 and 2 watched make 4 checks. Fighter 1 moved twice and fighter 2
    // once, which makes 3 advances.
    EXPECT_EQ(err, "tag cut audit: released=1 frames=2 actor-checks=4 independent-advances=3\n");
}

// Flag 186: the stage stands between fighters 0 and 1; fighters beyond them never get it.
TEST_F(BtlCharTest, SightFlagFollowsTheStageTrace) {
    SetUpDuel();
    TagBattle_SetCountForSetup(4);
    BtlChar_AllocAll(4);
    // On, off and on again, so the flag has to be cleared as well as set and cannot simply stick
    // after the first blocked frame.
    for (int blocked : {1, 0, 1}) {
        FakeWorld::blocked = blocked;
        BtlChars_UpdateSightFlag();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BtlChar_TestFlag(BtlChar_Get(i), BtlFlag::SightBlocked), i < 2 ? blocked : 0) << "fighter " << i;
    }
}

struct VisibleCase {
    const char *name;
    int tag;
    std::vector<std::pair<int, BtlFlag>> flags;  // fighter, flag
    std::vector<int> visible;
};

// Only the visibility flag is touched: the objects stand in for the fighters' battle objects.
TEST_F(BtlCharTest, ObjectsShownAroundACinematicOwner) {
    const VisibleCase cases[] = {
        {"everyone shown", 0, {}, {1, 1, 1}},
        {"hidden and invisible fighters hide", 0, {{0, BtlFlag::Hidden}, {2, BtlFlag::Invisible}}, {0, 1, 0}},
        {"the cinematic owner alone", 0, {{1, BtlFlag::CinematicOwner}}, {0, 1, 0}},
        {"the first owner wins", 0, {{2, BtlFlag::CinematicOwner}, {1, BtlFlag::CinematicOwner}}, {0, 1, 0}},
        {"a hidden owner hides too", 0, {{1, BtlFlag::CinematicOwner}, {1, BtlFlag::Hidden}}, {0, 0, 0}},
        {"tag battles show the whole roster", 1, {{1, BtlFlag::CinematicOwner}}, {1, 1, 1}},
    };
    SetUpDuel();
    TagBattle_SetCountForSetup(4);
    FakeWorld::withObjects = true;
    for (const VisibleCase &vc : cases) {
        BtlChar_AllocAll(3);
        FakeWorld::tag = vc.tag;
        // Objects start visible outside tag battles and hidden inside them. Hiding and showing are
        // thus both real changes, and the variant bit is there to catch an update that overwrites
        // the whole flag word.
        for (BtlObj &o : FakeWorld::objs) o.state.flags = kBtlObjFlagVariant | (vc.tag ? 0 : kBtlObjFlagVisible);
        for (auto [i, f] : vc.flags) BtlChar_SetHeldFlag(BtlChar_Get(i), f);
        BtlChars_UpdateObjFlag2();
        for (int i = 0; i < 3; ++i) {
            u32 flags = FakeWorld::objs[i].state.flags;
            EXPECT_EQ((flags & kBtlObjFlagVisible) != 0, vc.visible[i] != 0) << vc.name << ", fighter " << i;
            EXPECT_NE(flags & kBtlObjFlagVariant, 0u) << vc.name;
        }
    }
    // a stage change hides every fighter and runs nothing else of the frame
    gBattleWork.flags |= 1u << 13;
    // A freeze waiting for the next frame. It must still be waiting after the call, so freeze
    // stays 0: the input update has stopped before taking it over. The last case left the three
    // objects visible, so their hiding here comes from the stage change.
    BtlChar_Get(0)->freezeNext = 4;
    BtlChars_UpdateInput();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FakeWorld::objs[i].state.flags & kBtlObjFlagVisible, 0u) << i;
    EXPECT_EQ(BtlChar_Get(0)->freeze, 0);
}
}  // namespace
