// Decisions from input and the queueing gates: which predicate under which state queues what.
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "btl_act_fixture.h"
#include "port/fpu/mathf.h"

namespace {

// Fighter 0 at the origin facing yaw 0; the opponent `dist` away along `yaw`.
void ActTest_PlaceOpponent(f32 yaw, f32 dist) {
    BtlChar *c = BtlChar_Get(0), *o = BtlChar_Get(1);
    c->pose.pos = Vec4{kZero, kZero, kZero, kOne};
    c->pose.rot = c->pose.rootRot = Vec4{};
    // Yaw is measured from +z, with sine giving x and cosine giving z. A yaw of 2.0 at distance
    // 100 gives x of about 91 and z of about -42, which is behind fighter 0.
    o->pose.pos = Vec4{dist * Port_sinf(yaw), kZero, dist * Port_cosf(yaw), kOne};
}

struct RushCase {
    const char *name;
    bool locked;
    // The raw pattern of a float in radians: 0x40000000 is 2.0, past a quarter turn and so behind;
    // 0x3F800000 is 1.0 and still ahead.
    u32 yawBits;
    std::vector<int> want;
};
void PrintTo(const RushCase &c, std::ostream *os) { *os << c.name; }
class ActRush : public ActTest, public ::testing::WithParamInterface<RushCase> {};
TEST_P(ActRush, TurnsFirstWhenTheOpponentIsBehind) {
    const RushCase &rc = GetParam();
    ActTest_PlaceOpponent(F32(rc.yawBits), F32(0x42C80000));
    if (rc.locked) BtlChar_SetHeldFlag(C(), BtlFlag::LockOn);
    F::Press(0, 52);
    // The return value is the number of entries queued. Behind and locked on gives 2, the turn
    // 0x03A and then the attack 0x044; without the lock the same angle queues the attack alone.
    EXPECT_EQ(BtlDecide_Attack(C(), 0x1), static_cast<int>(rc.want.size()));
    EXPECT_EQ(Queued(C()), rc.want);
    // The attack's action bit is set even when the turn stands ahead of it in the queue.
    EXPECT_TRUE(BtlColl_TestActionBit(C(), 0x044));
}
INSTANTIATE_TEST_SUITE_P(Table, ActRush,
                         ::testing::Values(RushCase{"behind", true, 0x40000000, {0x03A, 0x044}},
                                           RushCase{"behindUnlocked", false, 0x40000000, {0x044}},
                                           RushCase{"ahead", true, 0x3F800000, {0x044}}));

TEST_F(ActTest, SmashChargeStepFourAndFive) {
    F::Press(0, 57);
    for (int step : {4, 5}) {
        // Step 4 picks 0x04B and step 5 picks 0x04C. The second pass overwrites the first entry,
        // so the queue needs no clearing between them.
        C()->unkD60 = step;
        EXPECT_EQ(BtlDecide_Attack(C(), 0x2), 1);
        EXPECT_EQ(C()->act.queue[0], step > 4 ? 0x04C : 0x04B);
    }
}

TEST_F(ActTest, ADecisionNeedsAFreeFighter) {
    F::Press(0, 52);
    // A running stun timer blocks the attack although its input is pressed, while the common
    // decisions still queue the stun action.
    C()->react.stunTimer = 3;
    EXPECT_EQ(BtlDecide_Attack(C(), 0x1), 0);
    EXPECT_EQ(BtlDecide_Common(C(), 0x8), 1);  // the common decisions do not ask
    EXPECT_EQ(C()->act.queue[0], ACT_STUN);
}

TEST_F(ActTest, MoveInputDoesNotRequeueTheCurrentMove) {
    F::Press(0, 1);
    // The mask lets two decisions answer the same press. From another action the move wins; once
    // the move is current it is passed over and the search is queued.
    EXPECT_EQ(BtlDecide_Main(C(), 0x1 | 0x200000), 1);
    EXPECT_EQ(C()->act.queue[0], ACT_MOVE);
    C()->act.current = ACT_MOVE;
    EXPECT_EQ(BtlDecide_Main(C(), 0x1 | 0x200000), 1);
    EXPECT_EQ(C()->act.queue[0], ACT_SEARCH);
    BtlChar_SetHeldFlag(C(), BtlFlag::Close);  // close: the close move is another action
    // The current action is still the ordinary move. The close move has a different id, so the
    // rule against queueing the current action again does not stop it.
    EXPECT_EQ(BtlDecide_Main(C(), 0x1), 1);
    EXPECT_EQ(C()->act.queue[0], ACT_CLOSE_MOVE);
}

TEST_F(ActTest, TheLaterDecisionReplacesTheEarlierOnesEntries) {
    // At yaw 2.0 the opponent is behind, so both the attack and the guard need the turn 0x03A
    // first. Two decisions of two entries each must still leave two in the queue, not four.
    ActTest_PlaceOpponent(F32(0x40000000), F32(0x42C80000));
    BtlChar_SetHeldFlag(C(), BtlFlag::LockOn);
    F::Press(0, 52);
    F::Press(0, 34);
    EXPECT_EQ(BtlDecide_Attack(C(), 0x1), 2);
    EXPECT_EQ(BtlDecide_Main(C(), 0x80000), 2);
    EXPECT_EQ(Queued(C()), (std::vector<int>{0x03A, ACT_GUARD}));
    // Without the lock the guard needs no turn, so the new decision shrinks the queue to one
    // entry.
    BtlChar_ClearFlag(C(), BtlFlag::LockOn);
    EXPECT_EQ(BtlDecide_Main(C(), 0x80000), 1);
    EXPECT_EQ(Queued(C()), (std::vector<int>{ACT_GUARD}));
}

// ---- one attack with its lead-in ----

struct LeadCase {
    // Signed: -4 queues no lead-in and gives the attack alone, just as 0 does.
    int leadIn;
    // Matters to lead-in 4, which gives 0x021 on frame 1 and 0x022 on frame 2.
    int frame;
    std::vector<int> want;
};
class ActLeadIn : public ActTest, public ::testing::WithParamInterface<LeadCase> {};
TEST_P(ActLeadIn, QueuesTheLeadInAheadOfTheAttack) {
    const LeadCase &lc = GetParam();
    F::Attack(0x080).leadIn = static_cast<s8>(lc.leadIn);
    BtlChar_Header()->frame = lc.frame;
    // The count covers the lead-ins as well as the attack: kind 2 gives 0x02B, 0x02D and 0x080, so
    // 3. Whatever comes first in the queue, `attackId` must name the attack.
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x080), static_cast<int>(lc.want.size()));
    EXPECT_EQ(Queued(C()), lc.want);
    EXPECT_EQ(C()->attackId, 0x080);
}
INSTANTIATE_TEST_SUITE_P(Table, ActLeadIn,
                         ::testing::Values(LeadCase{0, 0, {0x080}}, LeadCase{1, 0, {0x02B, 0x080}},
                                           LeadCase{2, 0, {0x02B, 0x02D, 0x080}}, LeadCase{3, 0, {0x02B, 0x02E, 0x080}},
                                           LeadCase{4, 1, {0x021, 0x080}}, LeadCase{4, 2, {0x022, 0x080}},
                                           LeadCase{5, 0, {0x02B, 0x02F, 0x080}}, LeadCase{6, 0, {0x031, 0x080}},
                                           LeadCase{7, 0, {0x032, 0x080}}, LeadCase{8, 0, {0x02B, 0x030, 0x080}},
                                           LeadCase{9, 0, {0x02C, 0x02D, 0x080}}, LeadCase{-4, 0, {0x080}}));

TEST_F(ActTest, AttackConditionsOnOpponentSkillAndInput) {
    // A reference into the attack record, so each edit below is seen by the next call and the
    // conditions build up through the test.
    BtlActAttackRec &r = F::Attack(0x081);
    // Kind 7 looks at what the opponent is doing: 0x0C8 and 0x0C7 pass, while 0x0C6 just below
    // them is refused.
    r.kind = 7;
    BtlChar *o = C(1);
    o->act.current = o->act.prev = 0x0C8;
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 1);
    o->act.current = o->act.prev = 0x0C7;
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 1);
    BtlChar_SetFlag(C(), BtlFlag::AttackLanded);  // the attack landed this frame: never available
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 0);
    BtlChar_ClearFlag(C(), BtlFlag::AttackLanded);
    o->act.current = o->act.prev = 0x0C6;
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 0);
    r.kind = 9;  // no such condition
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 0);
    // Kind 0 lifts the condition on the opponent, who is still in 0x0C6. The next refusal
    // therefore comes from the missing input alone.
    r.kind = 0;
    r.inputKind = 2;
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 0);
    F::Press(0, 80);
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 1);
    r.needSkill = 4;
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 0);
    // The skill asked for as 4 is met by bit 4 of this value, 0x10. The input stays pressed, so
    // only the skill decides between the two results.
    F::Set(0, ActParam::Flags2, 0x10);
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x081), 1);
    EXPECT_EQ(BtlDecide_QueueAttack(C(), 0x0AE), 0);  // not an attack id
}

TEST_F(ActTest, FinisherChoiceSixQueuesNoActionAndTheRulesReturnToNeutral) {
    F::Press(0, 66);
    F::Set(0, ActParam::Unk84, 4, 6);  // rush step 0 reads column 4
    EXPECT_EQ(BtlDecide_Attack(C(), 0x200000), 1);
    // The decision reports one entry although the action queued is 0, so a result of 1 does not
    // promise an action that does something.
    EXPECT_EQ(C()->act.queue[0], 0);
    BtlChar_SetHeldFlag(C(), BtlFlag::OnGround);  // standing and locked on: neutral itself decides nothing
    BtlChar_SetHeldFlag(C(), BtlFlag::LockOn);
    // The input is let go so that it cannot trigger another decision during the updates.
    F::Press(0, 66, false);
    C()->act.current = ACT_NEUTRAL;
    // Moves the queue's first entry into the request by hand, so the update enters action 0
    // directly.
    C()->act.request = C()->act.queue[0];
    BtlAct_Update(C());  // into action 0 ...
    EXPECT_EQ(C()->act.current, 0);
    BtlAct_Update(C());  // ... and back out
    EXPECT_EQ(C()->act.current, ACT_NEUTRAL);
}

// ---- gates ----

class ActGates : public ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        // Opens the gates that the tests below rely on; a test then closes one and checks that
        // this alone brings the refusal.
        BtlChar_SetHeldFlag(C(), BtlFlag::LockOn);
        BtlChar_SetHeldFlag(C(), BtlFlag::MaxPower);
        C()->members[0].gauge.ki = 100000;
        C()->members[0].gauge.blast = 300000;
        for (u64 &w : BattleSide_Get(0)->charaBits.bits) w = ~u64{0};  // every character usable
    }
};

TEST_F(ActGates, UltimateCloseToTheOpponentQueuesThree) {
    BtlChar_SetHeldFlag(C(), BtlFlag::Close);
    F::Set(0, ActParam::SuperType, 4, 1);
    F::Press(0, 110);
    // Close to the opponent, one press queues a chain of three: 0x01B, 0x105 and 0x10E, in that
    // order.
    EXPECT_EQ(BtlAct_CheckTechniqueInput(C()), 3);
    EXPECT_EQ(Queued(C()), (std::vector<int>{0x01B, 0x105, 0x10E}));
    // Through the main decision too; and never with a technique delay running.
    EXPECT_EQ(BtlDecide_Main(C(), 0x100000), 3);
    C()->techDelay = 2;
    // Drops the three entries of the previous decision, so the delayed call starts from an empty
    // queue.
    BtlAct_ClearQueue(C());
    EXPECT_EQ(BtlDecide_Main(C(), 0x100000), 0);
}

TEST_F(ActGates, TechniqueTestsKiLockOnMaxPowerAndTheOncePerBattleMark) {
    F::Set(0, ActParam::SuperKiCost, 3, 50000);
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 3), 1);
    // One below the cost of 50000 is already too little.
    C()->members[0].gauge.ki = 49999;
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 3), 0);
    // Ki is refilled before the mark is tested, so that a refusal can no longer be put down to the
    // cost.
    C()->members[0].gauge.ki = 100000;
    F::Set(0, ActParam::SuperFlags, 3, 0x2000);
    *BtlAct_UseWord(C(), 0, 3) = 1;
    // With flag 0x2000 and a use already recorded, the technique is refused in mode 2 but stays
    // available in mode 5.
    Battle_GetSetup()->rule.mode = 2;
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 3), 0);
    Battle_GetSetup()->rule.mode = 5;
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 3), 1);
    // Ki and lock-on still hold, so slots 4 and 5 are refused for the missing max power only.
    BtlChar_ClearFlag(C(), BtlFlag::MaxPower);
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 4), 0);
    EXPECT_EQ(BtlAct_CanUseTechnique(C(), 5), 0);
    // There is no use word for 5, so the result can be null and has to be checked before it is
    // written through.
    EXPECT_EQ(BtlAct_UseWord(C(), 5, 0), nullptr);
}

TEST_F(ActGates, ComboFinishChoiceFourQueuesTheVanishPairAndTheSlot3Quick) {
    F::Set(0, ActParam::SuperType, 3, 7);
    F::Press(0, 80);
    C()->attackId = 0x0AA;  // column 4
    // The value in this column picks the follow-up: 4 gives the vanish pair and then 0x116, 0
    // gives the single 0x127, and 6 gives nothing.
    F::Set(0, ActParam::Unk8F, 4, 4);
    C()->nextAttack.motion = 5;
    EXPECT_EQ(BtlAct_QueueComboFinish(C()), 3);
    EXPECT_EQ(Queued(C()), (std::vector<int>{0x02B, 0x02E, 0x116}));
    // Queueing the finish drops the motion 5 set above, so it cannot carry over into the next
    // attack.
    EXPECT_EQ(C()->nextAttack.motion, -1);
    F::Set(0, ActParam::SuperType, 2, 8);
    F::Set(0, ActParam::Unk8F, 4, 0);
    EXPECT_EQ(BtlAct_QueueComboFinish(C()), 1);
    EXPECT_EQ(C()->act.queue[0], 0x127);
    F::Set(0, ActParam::Unk8F, 4, 6);
    // The failed call is expected to add nothing, so the 0x127 from before must be removed first
    // for the empty check to hold.
    BtlAct_ClearQueue(C());
    EXPECT_EQ(BtlAct_QueueComboFinish(C()), 0);
    EXPECT_EQ(Queued(C()), std::vector<int>{});
}

TEST_F(ActGates, ASingleSlotCharacterTransformsToItsDefaultSlot) {
    F::Set(0, ActParam::CountSlots, 1);
    // The only slot is number 2, not 0. The transform must follow this value to slot 2 and take
    // character 30 from it.
    F::Set(0, ActParam::UnkAC, 2);
    F::Set(0, ActParam::SlotId, 2, 30);
    F::Set(0, ActParam::SlotA0, 2, 3);
    C()->form.allowed = 1;
    F::Press(0, 101);
    EXPECT_EQ(BtlAct_CheckTransformInput(C()), 1);
    EXPECT_EQ(C()->form.index, 2);
    EXPECT_EQ(C()->form.chara, 30);
    EXPECT_EQ(C()->act.queue[0], 0x0EF);
    // A moon slot on a stage without one is refused, with or without the full check.
    F::Set(0, ActParam::SlotA4, 2, 3);
    // The third argument turns the full check on or off; the moon rule holds either way.
    EXPECT_EQ(BtlAct_CanTransform(C(), 2, 1, 0), 0);
    EXPECT_EQ(BtlAct_CanTransform(C(), 2, 0, 0), 0);
    F::moon = 1;
    EXPECT_EQ(BtlAct_CanTransform(C(), 2, 0, 0), 1);
    // Slot 4 was given no values here, so the moon alone does not open it.
    EXPECT_EQ(BtlAct_CanTransform(C(), 4, 0, 0), 0);
}

TEST_F(ActGates, FusionTriesThePartnersInOrder) {
    F::Set(0, ActParam::UnkB4, 0, 40);
    F::Set(0, ActParam::UnkB1, 0, 2);
    F::Set(0, ActParam::UnkBA, 0, 99);                     // not a member
    F::Set(0, ActParam::UnkBA, 1, C()->members[1].chara);  // the second member
    C()->members[1].present = 1;
    // Starts at -1, so the 1 read below must have been written by the call.
    s32 partner = -1;
    EXPECT_EQ(BtlAct_CanFuse(C(), 0, 1, 0, &partner), 1);
    EXPECT_EQ(partner, 1);
    // No partner is named here (-1), and the queued fusion still ends up with partner 1, found by
    // passing over the unmatched 99.
    EXPECT_EQ(BtlAct_QueueFusion(C(), 0, -1), 1);
    EXPECT_EQ(C()->act.queue[0], 0x0F2);
    EXPECT_EQ(C()->form.partner, 1);
    // The member is still present, but zero health rules it out. With 99 unmatched as well, no
    // partner is left and the fusion is refused.
    C()->members[1].gauge.health = 0;
    EXPECT_EQ(BtlAct_CanFuse(C(), 0, 1, 0, &partner), 0);
}

TEST_F(ActGates, SelectorsAndRecoveryByCameraSide) {
    EXPECT_EQ(BtlAct_GetLandingAction(C(), 9), 0x0CF);
    EXPECT_EQ(BtlAct_GetLandingAction(C(), 7), 0x0DB);
    EXPECT_EQ(BtlAct_GetChainAction(C(), 0), 0x06A);
    EXPECT_EQ(BtlAct_GetChainAction(C(), 1), 0x09E);
    // Choice 2 now needs a skill the character lacks, so it falls back to 0x06A, the same action
    // as choice 0.
    F::Attack(0x09F).needSkill = 3;
    EXPECT_EQ(BtlAct_GetChainAction(C(), 2), 0x06A);
    EXPECT_EQ(BtlAct_GetDownAction(C()), 0x0D8);
}

}  // namespace

namespace {
struct RecoverCase {
    const char *name;
    // 0x40400000 is 3.0 radians, nearly a half turn, so that fighter faces the camera; 0 faces
    // away from it.
    u32 rotBits;  // fighter rotation; the camera looks along yaw 0
    // In the table 0x40 is up, 0x80 down, 0x10 left, 0x20 right and 0x100000 get up. A direction
    // needs a fresh press, but get up pressed while up is held also counts: 0x100040 held gives
    // 0x0E2.
    u32 held, pressed;
    int wantAction;  // -1: nothing
};
void PrintTo(const RecoverCase &c, std::ostream *os) { *os << c.name; }
class ActRecovery : public ActTest, public ::testing::WithParamInterface<RecoverCase> {};
TEST_P(ActRecovery, DirectionStaysFixedOnScreen) {
    const RecoverCase &rc = GetParam();
    C()->pose.rot.y = F32(rc.rotBits);
    C()->cam.yaw = kZero;
    C()->input.held = rc.held;
    C()->input.pressed = rc.pressed;
    // Turning the fighter round swaps the opposite actions. Up gives 0x0E2 facing away and 0x0E3
    // facing the camera, where down gives 0x0E2 instead, so the movement looks the same on screen.
    EXPECT_EQ(BtlAct_CheckRecoveryInput(C(), 0), rc.wantAction >= 0 ? 1 : 0);
    if (rc.wantAction >= 0) { EXPECT_EQ(C()->act.queue[0], rc.wantAction); }
}
INSTANTIATE_TEST_SUITE_P(Table, ActRecovery,
                         ::testing::Values(RecoverCase{"upAway", 0x00000000, 0x40, 0x40, 0x0E2},
                                           RecoverCase{"upFacing", 0x40400000, 0x40, 0x40, 0x0E3},
                                           RecoverCase{"downFacing", 0x40400000, 0x80, 0x80, 0x0E2},
                                           RecoverCase{"leftAway", 0x00000000, 0x10, 0x10, 0x0E5},
                                           RecoverCase{"rightFacing", 0x40400000, 0x20, 0x20, 0x0E5},
                                           RecoverCase{"heldOnlyNotPressed", 0x00000000, 0x40, 0, -1},
                                           RecoverCase{"getUpHoldsDirection", 0x00000000, 0x100040, 0x100000, 0x0E2},
                                           RecoverCase{"getUpAlone", 0x00000000, 0x100000, 0x100000, 0x0E1}));

TEST_F(ActTest, EvasionAttackAndTheVanishClash) {
    BtlChar *c = C(), *o = C(1);
    const int want[3] = {0x08B, 0x089, 0x08A};  // ratio 0 on the ground: the low evasion
    for (int n = 0; n < 3; ++n) {
        c->unkD88 = n;
        // Only the fighter's own count should choose the attack, so the opponent's is held at 3
        // throughout.
        o->unkD88 = 3;
        EXPECT_EQ(BtlAct_GetEvasionAttack(c), want[n]) << n;
    }
    c->unkD88 = 0;
    // Up is negative y, so this is -600, a ratio of about 0.6. With the same count of 0 the choice
    // changes from 0x08B to 0x08C.
    c->pose.pos.y = F32(0xC4160000);  // 600 up of 995: above half way
    EXPECT_EQ(BtlAct_GetEvasionAttack(c), 0x08C);
    c->pose.pos.y = kZero;
    // A third evasion in a row by fighter 0 begins a vanish clash, raising flag 98 on both.
    c->act.current = ACT_NEUTRAL;
    // Three for this fighter against none for the opponent, and the fake agrees to begin the
    // clash. The forced check must ask it once, flag the opponent and request the clash action.
    c->unkD88 = 3;
    o->unkD88 = 0;
    F::vanishBegins = 1;
    BtlChar_SetHeldFlag(c, BtlFlag::F124);
    BtlAct_CheckForced(c);
    EXPECT_EQ(F::vanishCalls, 1);
    EXPECT_TRUE(BtlChar_TestFlag(o, BtlFlag::VanishClash));
    EXPECT_EQ(c->act.request, ACT_CLASH_VANISH);
}
}  // namespace

namespace {
struct RatioCase {
    const char *name;
    // Raw float patterns with negative y pointing up: 0xC47A0000 is -1000, 0xC478C000 is -995,
    // 0x42C80000 is 100 and 0x40A00000 is 5.
    u32 groundBits, posBits, topBits, bottomBits;
    u32 want;
};
void PrintTo(const RatioCase &c, std::ostream *os) { *os << c.name; }
class ActHeightRatio : public ActTest, public ::testing::WithParamInterface<RatioCase> {};
TEST_P(ActHeightRatio, ZeroAtTheGroundOneAtTheTop) {
    const RatioCase &rc = GetParam();
    // With the bottom at 0, a ground of 100 is cut to 5, so a fighter at 5 stands on it and gets
    // 0. With top and bottom both at -1000, the ground is cut to -995, which is also top plus
    // half; the span is zero and the result must be 0.
    C()->pose.ground.y = F32(rc.groundBits);
    C()->pose.pos.y = F32(rc.posBits);
    F::stageTop = F32(rc.topBits);
    F::stageBottom = F32(rc.bottomBits);
    EXPECT_EQ(BtlAct_GetHeightRatio(C()).bits, rc.want);
}
// Height 10 (half 5). The ground is cut at the stage bottom + 5.
INSTANTIATE_TEST_SUITE_P(Table, ActHeightRatio,
                         ::testing::Values(RatioCase{"onGround", 0, 0, 0xC47A0000, 0, 0},
                                           RatioCase{"atTop", 0, 0xC478C000, 0xC47A0000, 0,
                                                     0x3F800000},  // top + half: -995
                                           RatioCase{"groundBelowBottom", 0x42C80000, 0x40A00000, 0xC47A0000, 0, 0},
                                           // The cut ground level meets the top: 0, not a division by zero.
                                           RatioCase{"groundAtTop", 0, 0xC47A0000, 0xC47A0000, 0xC47A0000, 0}));
}  // namespace
