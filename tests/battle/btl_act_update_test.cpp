// The per-frame action update: entry from a fresh record, decide against the forced rules, the
// hold, the queue, hit reactions, story rules, and gauge and timer upkeep.
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "btl_act_fixture.h"

namespace {

// The single update takes the request, enters neutral and advances the frame counter, so
// actionFrame reads 1 and the request is back at -1, its empty value. Another entry would restart
// the counter, so the 2 after the second update shows the action simply went on.
TEST_F(ActTest, AFreshRecordEntersNeutralOnce) {
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::OnGround);  // standing and locked on: neutral's decisions find nothing to do
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    ASSERT_EQ(c->act.current, 0);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_EQ(c->act.request, -1);
    EXPECT_EQ(c->actionFrame, 1);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::ActionEntered));
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_EQ(c->actionFrame, 2);  // no second entry
}

TEST_F(ActTest, EveryFighterOfAFullFieldEntersNeutral) {
    // The fixture already holds its own fighters, so they are freed first to make the count
    // exactly 10. Checking in a separate loop, after all ten updates, also catches an update that
    // disturbs another fighter's record.
    BtlChar_FreeAll();
    F::MakeFighters(10);
    ASSERT_EQ(BtlChar_GetCount(), 10);
    for (int i = 0; i < 10; ++i) BtlAct_Update(C(i));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(C(i)->act.current, ACT_NEUTRAL) << i;
        EXPECT_EQ(C(i)->actionFrame, 1) << i;
    }
}

// Both requests arise within one update: the decide phase asks for neutral and F109 asks for
// 0x0C9. The forced one must win, whatever the action itself decided.
TEST_F(ActTest, AForcedFlagBeatsTheDecidePhaseRequest) {
    BtlChar *c = C();
    c->act.current = ACT_SCRIPT_POWER_UP;  // its decide phase asks for neutral on flag 240
    BtlChar_SetHeldFlag(c, BtlFlag::EntranceEnd);
    BtlChar_SetHeldFlag(c, BtlFlag::F109);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, 0x0C9);
    // Without the forced flag the request stands.
    BtlChar_ClearFlag(c, BtlFlag::F109);
    // The first update moved the fighter on to 0x0C9, so the action is put back by hand.
    // EntranceEnd is still held, which leaves the decide phase's request for neutral as the only
    // one.
    c->act.current = ACT_SCRIPT_POWER_UP;
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

// The hold is tested before the reaction and before F109. The reaction must not even be counted,
// because a count taken while held would make the next real hit look like a repeat.
TEST_F(ActTest, HoldSuspendsEvenAReaction) {
    BtlChar *c = C();
    c->act.current = ACT_NEUTRAL;
    c->holdAction = 1;
    c->react.reaction = 5;
    BtlChar_SetHeldFlag(c, BtlFlag::F109);
    BtlAct_CheckForced(c);
    EXPECT_EQ(c->act.request, -1);
    EXPECT_EQ(c->reactCount[5], 0);
}

// The forced 0x0BD does not come from the queue, yet the update still drops the head 0x20. That
// entry is lost rather than postponed, and the other three each move up one slot.
TEST_F(ActTest, AForcedActionStillPopsTheQueueHead) {
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::OnGround);  // standing and locked on: neutral's decisions leave the queue alone
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    c->act.current = ACT_NEUTRAL;
    for (int i = 0; i < 4; ++i) BtlAct_SetQueue(c, i, 0x20 + i);
    BtlChar_SetHeldFlag(c, BtlFlag::ThrowBroken);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, 0x0BD);
    EXPECT_EQ(Queued(c), (std::vector<int>{0x21, 0x22, 0x23}));
}

TEST_F(ActTest, QueueWritesPackedFromTheSlot) {
    BtlChar *c = C();
    for (int i = 0; i < 4; ++i) BtlAct_SetQueue(c, i, 10 + i);
    // Writing a slot ends the queue there: 99 in slot 1 discards the old 12 and 13 behind it. Slot
    // 4 lies past the four slots and -1 is no action, so the next two writes change nothing.
    BtlAct_SetQueue(c, 1, 99);
    EXPECT_EQ(Queued(c), (std::vector<int>{10, 99}));
    BtlAct_SetQueue(c, 4, 5);
    BtlAct_SetQueue(c, 0, -1);
    EXPECT_EQ(Queued(c), (std::vector<int>{10, 99}));
    // The pop removes 10 and moves 99 to the head, but returns -1 rather than the action it
    // removed, so its result cannot be used to learn what was popped.
    EXPECT_EQ(BtlAct_PopQueue(c), -1);
    EXPECT_EQ(Queued(c), (std::vector<int>{99}));
    BtlAct_Request(c, -1);
    EXPECT_EQ(c->act.request, -1);
}

// ---- hit reactions ----

struct ReactCase {
    const char *name;
    int reaction;
    int times;     // taken this many times in one chain
    int slotWord;  // the throw block's slot class (29, 30, 34) or the reaction block's (41)
    bool dead;
    int stunBefore;
    int wantAction, wantStun;
};
void PrintTo(const ReactCase &c, std::ostream *os) { *os << c.name; }
class ActReaction : public ActTest, public ::testing::WithParamInterface<ReactCase> {};
TEST_P(ActReaction, QueuesItsAction) {
    const ReactCase &rc = GetParam();
    BtlChar *c = C();
    // Both blocks get the same slot, so a row need not say which one its reaction reads; reactions
    // that use no slot ignore the value.
    c->thr.slot = c->react.slot = rc.slotWord;
    c->react.stunTimer = rc.stunBefore;
    if (rc.dead) c->members[0].gauge.health = 0;
    // The repeats fall within one chain, and the last call leaves its action at the queue's head.
    // Reaction 5 gives 0x0C2 the first time and 0x0D0 the second.
    for (int i = 0; i < rc.times; ++i) ASSERT_EQ(BtlAct_QueueReaction(c, rc.reaction), 1);
    EXPECT_EQ(c->act.queue[0], rc.wantAction);
    EXPECT_EQ(c->react.stunTimer, rc.wantStun);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::StopVoice));
}
// An unusable slot, such as 7 or -1, falls back to 0x0C0, the same action as a code past 49.
// Reaction 24 starts a stun of 30 only when none is running, so an earlier 12 is kept. With no
// health left, codes 7 and 2 both become 0x0CF.
INSTANTIATE_TEST_SUITE_P(
    Table, ActReaction,
    ::testing::Values(
        ReactCase{"light", 5, 1, 0, false, 0, 0x0C2, 0}, ReactCase{"lightTwice", 5, 2, 0, false, 0, 0x0D0, 0},
        ReactCase{"code35Then36", 35, 1, 0, false, 0, 0x0C7, 0}, ReactCase{"throwSlot3", 29, 1, 3, false, 0, 0x134, 0},
        ReactCase{"throwSlotBad", 29, 1, 7, false, 0, 0x0C0, 0}, ReactCase{"caughtSlot4", 34, 1, 4, false, 0, 0x13B, 0},
        ReactCase{"launchedSlot2", 41, 1, 2, false, 0, 0x136, 0},
        ReactCase{"launchedSlotNone", 41, 1, -1, false, 0, 0x0C0, 0},
        ReactCase{"stunFresh", 24, 1, 0, false, 0, 0x0D3, 30}, ReactCase{"stunKept", 24, 1, 0, false, 12, 0x0D3, 12},
        ReactCase{"deadDown", 7, 1, 0, true, 0, 0x0CF, 0}, ReactCase{"deadCode2", 2, 1, 0, true, 0, 0x0CF, 0},
        ReactCase{"code49", 49, 1, 0, false, 0, 0x0BF, 0}, ReactCase{"past49", 50, 1, 0, false, 0, 0x0C0, 0}));

TEST_F(ActTest, ReactionsBelowTwoAndPastFortyNineTouchNoCounter) {
    BtlChar *c = C();
    EXPECT_EQ(BtlAct_QueueReaction(c, 1), 0);
    EXPECT_EQ(BtlAct_QueueReaction(c, 2), 0);  // alive
    // Preloading 40 makes a write to a timer visible even if it would store 0. The codes 50, 200
    // and 0x7FFFFFFF lie past the 50 counters; used as an index, they would write outside the
    // arrays.
    for (s8 &t : c->reactTimer) t = 40;
    for (int r : {50, 200, 0x7FFFFFFF}) EXPECT_EQ(BtlAct_QueueReaction(c, r), 1);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(c->reactCount[i], 0) << i;
        EXPECT_EQ(c->reactTimer[i], 40) << i;
    }
    // A pair counts both: 35 then 36 is the second of the pair, so it turns into 16.
    BtlAct_QueueReaction(c, 35);
    BtlAct_QueueReaction(c, 36);
    EXPECT_EQ(c->act.queue[0], 0x0D0);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::TurnOnEntry));
}

// One update carries the hit all the way: the reaction is queued, popped, requested and entered in
// the same frame. The count of 1 shows it was taken once on the way.
TEST_F(ActTest, AReactionInTheUpdateBecomesTheAction) {
    BtlChar *c = C();
    c->act.current = ACT_NEUTRAL;
    c->react.reaction = 5;
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, 0x0C2);
    EXPECT_EQ(c->reactCount[5], 1);
}

// ---- story rules ----

TEST_F(ActTest, StoryFlagsQueueScriptedActionsOnlyInStoryMode) {
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::ForceReaction0);
    // In mode 2 the call must leave the flag raised as well as return 0, because the mode 1 call
    // below relies on it without raising it again. That second call then uses the flag up.
    Battle_GetSetup()->rule.mode = 2;
    EXPECT_EQ(BtlAct_CheckStoryForced(c), 0);
    Battle_GetSetup()->rule.mode = 1;
    EXPECT_EQ(BtlAct_CheckStoryForced(c), 1);
    EXPECT_EQ(c->act.queue[0], 0x007);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::ForceReaction0));
    // Flag 250 queues the scripted motion and stays raised.
    BtlChar_SetHeldFlag(c, BtlFlag::ScriptMotion);
    EXPECT_EQ(BtlAct_CheckStoryForced(c), 1);
    EXPECT_EQ(c->act.queue[0], ACT_SCRIPT_MOTION);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::ScriptMotion));
}

// The script flag is lowered when the action is entered, and the hold takes over from there. With
// the hold at 1, F109 cannot force 0x0C9; only ScriptMotionStop ends the motion, and leaving it
// raises NoBlend.
TEST_F(ActTest, ScriptedMotionHoldsUntilFlag251) {
    BtlChar *c = C();
    Battle_GetSetup()->rule.mode = 1;
    c->act.current = ACT_NEUTRAL;
    BtlChar_SetHeldFlag(c, BtlFlag::ScriptMotion);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_SCRIPT_MOTION);
    EXPECT_EQ(c->holdAction, 1);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::ScriptMotion));
    // Held: a raised guard flag does not move it.
    BtlChar_SetHeldFlag(c, BtlFlag::F109);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_SCRIPT_MOTION);
    // F109 has to go before the stop: once the hold is released, a forced flag would beat the
    // return to neutral.
    BtlChar_ClearFlag(c, BtlFlag::F109);
    BtlChar_SetFlag(c, BtlFlag::ScriptMotionStop);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::NoBlend));
}

// ---- gauges and timers ----

TEST_F(ActTest, RestingMembersRefillToTheirBarAndNoFurther) {
    BtlChar *c = C();
    c->members[1].gauge.health = 23456;
    c->members[1].gauge.healthMax = 100000;
    c->members[1].present = 1;
    // 2400 frames are 80 seconds. At 100 a second, 65 gains bring 23456 to 29956 and the 66th
    // would pass 30000, so it is cut to the bar. The remaining seconds show that nothing is added
    // beyond it, although healthMax is far higher.
    for (int i = 0; i < 30 * 80; ++i) BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->members[1].gauge.health, 30000);
    // A member at 0 is knocked out and must not come back through the refill, even over three full
    // seconds.
    c->members[1].gauge.health = 0;
    for (int i = 0; i < 90; ++i) BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->members[1].gauge.health, 0);
}

// The timer runs from 0 to 29, and the gain comes on the update that finds 29 and wraps it to 0.
// Reaching 29 pays nothing yet, which makes the period exactly 30 frames.
TEST_F(ActTest, OnceASecondMeansTheFrameAfterTheTimerShowed29) {
    BtlChar *c = C();
    c->members[1].gauge.health = 5000;
    c->members[1].present = 1;
    c->secTimer = 28;
    BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->secTimer, 29);
    EXPECT_EQ(c->members[1].gauge.health, 5000);
    BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->secTimer, 0);
    EXPECT_EQ(c->members[1].gauge.health, 5100);
}

// The time is given as raw bits so that the smallest denormal and the exponent 255 pattern reach
// the division exactly as written.
struct SwitchCase {
    const char *name;
    u32 secondsBits;
    int before, want;
};
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }
class ActSwitchGauge : public ActTest, public ::testing::WithParamInterface<SwitchCase> {};
TEST_P(ActSwitchGauge, GainsWithoutDividingByZeroOrOverflowing) {
    const SwitchCase &sc = GetParam();
    BattleSide_Get(0)->switchGaugeRule = 1;
    F::switchSeconds = F32(sc.secondsBits);
    C()->switchGauge = sc.before;
    BtlAct_UpdateGauges(C());
    EXPECT_EQ(C()->switchGauge, sc.want);
}
// Ten seconds are 300 frames, and 100000/300 = 333.3 is cut to 333. A zero or negative time fills
// the gauge at once. In the last row 99900 + 333 = 100233 passes the top and is held at 100000.
INSTANTIATE_TEST_SUITE_P(
    Table, ActSwitchGauge,
    ::testing::Values(SwitchCase{"tenSeconds", 0x41200000, 0, 333}, SwitchCase{"zero", 0x00000000, 0, 100000},
                      SwitchCase{"negative", 0xBF800000, 5, 100000}, SwitchCase{"tiny", 0x00000001, 99999, 100000},
                      SwitchCase{"exponent255", 0x7FC00000, 0, 0},  // a huge time on the console: no gain
                      SwitchCase{"nearlyFull", 0x41200000, 99900, 100000}));

// The first update takes off 400 and no floor applies. The second starts at 49800, already under
// the new floor of 49900, and ends on it: the floor lifts a lower value as well as stopping the
// drain.
TEST_F(ActTest, MomentumDrainsToItsFloor) {
    BtlChar *c = C();
    c->unkD80 = 50200;
    BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->unkD80, 49800);
    c->skillValE = 49900;
    c->skillTimerE = 5;  // a floor lives as long as its skill timer
    BtlAct_UpdateGauges(c);
    EXPECT_EQ(c->unkD80, 49900);
}

// A tired member entering a damage-halving motion (flag 0x800) owes four mash presses; the count
// is kept while the motion lasts and dropped when either ends.
TEST_F(ActTest, ATiredMemberOwesFourPressesOnEnteringAHalvingMotion) {
    BtlChar *c = C();
    constexpr int kHalving = 30, kPlain = 31;
    F::animFlags[kHalving] = 0x800;
    BtlMemberGauge *g = BtlMember_GetActiveGauge(c);
    // prev and cur are the last and the present motion. A halving cur after a plain prev means the
    // motion was just entered; two equal ones mean it is still going on. Each row sets all its
    // inputs, so the rows do not depend on their order.
    struct Step {
        int tired, cur, prev, before, after;
    };
    const Step steps[] = {
        {1, kHalving, kPlain, 0, 4},    // entered: four presses
        {1, kHalving, kHalving, 2, 2},  // two pressed already: kept
        {0, kHalving, kHalving, 2, 0},  // rested
        {1, kPlain, kHalving, 3, 0},    // motion over
    };
    for (const Step &s : steps) {
        g->lowHealthIdle = s.tired;
        c->anim.cur = s.cur;
        c->anim.prev = s.prev;
        c->unk1000 = s.before;
        BtlAct_UpdateTimers(c);
        EXPECT_EQ(c->unk1000, s.after) << "tired " << s.tired << ", motion " << s.cur << " after " << s.prev;
    }
}

TEST_F(ActTest, HitChainEndClearsTheReactionCounters) {
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::InHitChain);
    BtlAct_QueueReaction(c, 5);
    BtlAct_UpdateTimers(c);
    EXPECT_EQ(c->reactCount[5], 1);  // still in the chain
    BtlChar_SetStage(c, c->stage);   // next frame: the flag moves to the previous-frame bits
    // The flag is lowered only after SetStage has copied it to the previous-frame bits. Cleared
    // earlier, it would be missing from both sets, and the end of the chain, raised last frame but
    // not now, would never show.
    BtlChar_ClearFlag(c, BtlFlag::InHitChain);
    ASSERT_TRUE(BtlChar_TestPrevFlag(c, BtlFlag::InHitChain));
    BtlAct_UpdateTimers(c);
    EXPECT_EQ(c->reactCount[5], 0);
}

}  // namespace
