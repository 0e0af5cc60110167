// Fusion of two allies in a four-actor local tag battle run through the real loop: settings,
// nearness, consent, the start's gauges, the gauge split, the clash partner and the slots'
// actor indices.
#include <bit>
#include <cstdlib>

#include <gtest/gtest.h>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_fusion.h"
#include "battle_fixture.h"
#include "devtest/tag_fixture.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/settings.h"
#include "support/battle_duel.h"
#include "tag_fusion_entry.h"
#include "support/quiet_stream.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/stream.h"

namespace {
void StartById(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(StartById);
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};

constexpr int kResult = kTagFusionTestResult;
constexpr s32 kCost = kTagFusionTestCost;
// Actor 0's parameters with its fusion entry.
BtlParamRec sParams;

class TagFusionTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        TagFixture_ResetForTest();
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        setenv("KRV_TAG_ACTOR_TEST", "4", 1);
        Port_EnvResetForTest();
        Fake_Tag().active = 1;
        Battle_Init();
        // Configured from the tag rules from here on (before the load it would skip the roster).
        Fake_Relay().local = 1;
        Fake_Sequence().fighting = 1;
        Fake_Sequence().endAt = 2;
        Battle_Loop();
        ASSERT_EQ(BtlChar_GetCount(), 4);
        ASSERT_TRUE(TagBattle_Allied(0, 2) && !TagBattle_Allied(0, 1));
        GiveEntry();
        Lineup();
    }
    void TearDown() override {
        Battle_Term();
        Test_ClearSwitches();
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        TagFixture_ResetForTest();
        Port_SettingsResetForTest();
        for (Pad &p : gPad) p.held = p.pressed = p.repeat = p.gameHeld = p.gamePressed = p.gameRepeat = 0;
        BattleFixture::TearDown();
    }
    static BtlChar *C(int a) { return BtlChar_Get(a); }
    static BtlMemberGauge &G(int a) { return *BtlMember_GetActiveGauge(C(a)); }
    static const TagFusionSlot &S(int a) { return *TagFusion_Slot(a); }
    static void GiveEntry() { ASSERT_TRUE(TagFusionTest_GiveEntry(sParams, 0, 2)); }
    // Everyone stands, free, with known gauges; actor 2 stands 60 beside actor 0, the enemies
    // 400 away.
    static void Lineup() {
        for (int a = 0; a < 4; a++) {
            BtlChar *c = C(a);
            c->act.current = 11;
            c->act.request = -1;
            BtlAct_ClearQueue(c);
            c->freeze = 0;
            G(a).health = a == 0 ? 25000 : 35000;
            G(a).healthMax = a == 0 ? 40000 : 60000;
            G(a).blast = G(a).blastMax = 500000;
            G(a).ki = G(a).kiMax = 65000;
            c->pose.pos = Vec4{kZero, kZero, a & 1 ? F32(0x43C80000) : kZero, kOne};  // 400
        }
        C(2)->pose.pos.x = F32(0x42700000);  // 60
    }
    static void Control(int a, int control) { BattleSide_Get(a)->control = control; }
};

TEST_F(TagFusionTest, SecondsOutsideTenToSixHundredGiveTheDefaultAndOffTurnsEverythingOff) {
    const struct {
        int seconds, want;
    } cases[] = {{5, 150}, {601, 150}, {9, 150}, {10, 10}, {600, 600}, {-1, 150}};
    for (const auto &c : cases) {
        Port_SettingSave("tag_fusion_seconds", c.seconds);
        TagFusion_Reset();
        EXPECT_EQ(TagFusion_Seconds(), c.want) << c.seconds;
        EXPECT_EQ(TagFusion_Local(), 1);
    }
    Port_SettingSave("tag_off_fusion", 0);
    TagFusion_Reset();
    EXPECT_EQ(TagFusion_Local(), 0);
    TagFusion_Request(0, 0);
    EXPECT_EQ(TagFusion_Busy(0), 0);
    // A slot left behind answers nothing while fusion is off.
    TagFusionSlot absorbed{};
    absorbed.state = static_cast<s32>(TagFusionState::Absorbed);
    absorbed.peer = 0;
    TagFusion_SetSlotForTest(2, absorbed);
    EXPECT_EQ(TagFusion_Absent(2), 0);
    EXPECT_EQ(TagFusion_ViewActor(2), 2);
}

TEST_F(TagFusionTest, AnAllyIsNearOnlyBelowSquaredDistance14400) {
    const struct {
        u32 dx;
        int invited;
    } cases[] = {{0x42F00000, 0}, {0x42EFFFC9, 1}};  // 120 (14,400) and 119.99958 (14,399.9)
    for (const auto &c : cases) {
        TagFusion_Reset();
        Lineup();
        C(2)->pose.pos.x = F32(c.dx);
        TagFusion_Request(0, 0);
        EXPECT_EQ(TagFusion_Busy(0), c.invited) << std::hex << c.dx;
        EXPECT_EQ(TagFusion_Busy(2), c.invited) << std::hex << c.dx;
    }
    EXPECT_EQ(S(0).peer, 2);
    EXPECT_EQ(S(0).ticks, 90);
    EXPECT_EQ(S(2).index, -1);
}

TEST_F(TagFusionTest, AnAllyThatIsBusyOrNotPlainCannotBeInvited) {
    const struct {
        const char *what;
        void (*spoil)(BtlChar *partner);
    } cases[] = {
        {"two members", [](BtlChar *p) { p->memberCount = 2; }},
        {"second member active", [](BtlChar *p) { p->active = 1; }},
        {"pending action", [](BtlChar *p) { p->act.queue[0] = 40; }},
        {"asked another action", [](BtlChar *p) { p->act.request = 30; }},
        {"frozen", [](BtlChar *p) { p->freeze = 3; }},
        {"attacking", [](BtlChar *p) { p->act.current = 90; }},
    };
    for (const auto &c : cases) {
        TagFusion_Reset();
        Lineup();
        c.spoil(C(2));
        TagFusion_Request(0, 0);
        EXPECT_EQ(TagFusion_Busy(0), 0) << c.what;
    }
    // Entries past the three and the wrong entry refuse too.
    TagFusion_Reset();
    Lineup();
    for (int index : {-1, 1, 3, 99}) {
        TagFusion_Request(0, index);
        EXPECT_EQ(TagFusion_Busy(0), 0) << index;
    }
}

// A human partner never accepts on its own: the invitation lives its 90 updates and closes; a
// computer partner accepts on the ninth (ticks 81) and the start carries both healths.
TEST_F(TagFusionTest, HumanNeedsR3WhileAComputerAcceptsAtTicks81) {
    const struct {
        int control;
        int acceptedAt;  // update that accepted, 0 never
        int closedAt;    // update after which the slots were empty, 0 never
    } cases[] = {{0, 0, 90}, {2, 9, 0}};
    for (const auto &c : cases) {
        TagFusion_Reset();
        Lineup();
        Control(0, 0);
        Control(2, c.control);
        TagFusion_Request(0, 0);
        ASSERT_EQ(TagFusion_Busy(0), 1) << c.control;
        int accepted = 0, closed = 0, ticksBefore = -1;
        for (int u = 1; u <= 100 && !closed; u++) {
            const int ticks = S(0).ticks;
            TagFusion_ReadPads();
            TagFusion_Update();
            if (!accepted && (S(0).accepted || S(0).state > 1)) accepted = u, ticksBefore = ticks;
            if (!TagFusion_Busy(0) && !TagFusion_Busy(2)) closed = u;
            if (accepted) break;
        }
        EXPECT_EQ(accepted, c.acceptedAt) << c.control;
        EXPECT_EQ(closed, c.closedAt) << c.control;
        if (!c.acceptedAt) continue;
        EXPECT_EQ(ticksBefore, 82) << "accepted as ticks reached 81";
        // The start: 25,000 of 40,000 and 35,000 of 60,000 become 60,000 of 100,000; the cost is
        // paid once from the inviter's blast; the partner leaves play.
        EXPECT_EQ(S(0).state, static_cast<s32>(TagFusionState::Starting));
        EXPECT_EQ(S(2).state, static_cast<s32>(TagFusionState::Absorbed));
        EXPECT_EQ(S(0).health, 60000);
        EXPECT_EQ(S(0).maximum, 100000);
        EXPECT_EQ(S(0).blast, 500000 - kCost);
        EXPECT_EQ(S(0).result, kResult);
        EXPECT_EQ(S(0).controller, 0) << "a human inviter keeps the steering from a computer partner";
        EXPECT_EQ(TagFusion_Absent(2), 1);
        EXPECT_EQ(G(2).health, 0);
        EXPECT_TRUE(BtlChar_TestFlag(C(2), BtlFlag::Invisible));
        EXPECT_EQ(TagFusion_ViewActor(2), 0);
        EXPECT_EQ(TagFusion_Controller(2), S(0).controller);
    }
}

// R3 on the invited human's pad accepts; the press and the still-held button are hidden from the
// fighter until released.
TEST_F(TagFusionTest, R3AcceptsAndStaysHiddenUntilReleased) {
    Control(0, 0);
    Control(2, 0);
    BattleSide_Get(2)->pad = 1;
    C(2)->pad = 1;
    TagFusion_Request(0, 0);
    ASSERT_EQ(TagFusion_Busy(2), 1);
    gPad[1].held = gPad[1].pressed = gPad[1].repeat = kPadR3;
    gPad[1].gameHeld = gPad[1].gamePressed = gPad[1].gameRepeat = kGameR3;
    TagFusion_ReadPads();
    EXPECT_EQ(S(2).press, 1);
    EXPECT_EQ(gPad[1].held | gPad[1].pressed | gPad[1].repeat, 0u);
    EXPECT_EQ(gPad[1].gameHeld | gPad[1].gamePressed | gPad[1].gameRepeat, 0u);
    TagFusion_Update();
    EXPECT_EQ(S(0).accepted, 1);
    // Still held the next frame: hidden again; released: the hold ends.
    gPad[1].held = kPadR3;
    gPad[1].gameHeld = kGameR3;
    gPad[1].pressed = gPad[1].gamePressed = 0;
    TagFusion_ReadPads();
    EXPECT_EQ(gPad[1].held, 0u);
    EXPECT_EQ(gPad[1].gameHeld, 0u);
    gPad[1].held = gPad[1].gameHeld = 0;
    TagFusion_ReadPads();
    EXPECT_EQ(S(2).consume, 0);
    gPad[1].held = kPadR3;
    TagFusion_ReadPads();
    EXPECT_EQ(gPad[1].held, u32{kPadR3}) << "a fresh hold without a press is the fighter's";
}

// The gauges at a separation: what the fused fighter has left is shared by the two maxima.
TEST(TagFusionShare, GainOrLossIsSplitByTheMaxima) {
    const struct {
        s64 now;
        s32 startA, maxA, startB, maxB;
        s32 a, b;
    } cases[] = {
        {40000, 25000, 40000, 35000, 60000, 17000, 23000},  // 20,000 lost: 8,000 and 12,000
        {60000, 25000, 40000, 35000, 60000, 25000, 35000},  // unchanged
        {100000, 25000, 40000, 35000, 60000, 40000, 60000}, // full
        {150000, 25000, 40000, 35000, 60000, 40000, 60000}, // past both caps: nothing created
        {0, 25000, 40000, 35000, 60000, 0, 0},
        {-5, 25000, 40000, 35000, 60000, 0, 0},
        {10, 0, 0, 0, 0, 0, 0},                              // no maxima at all
        {90000, 40000, 40000, 0, 60000, 40000, 50000},      // A capped, the rest to B
    };
    for (const auto &c : cases) {
        const TagFusionShare s = TagFusion_ShareGauge(c.now, c.startA, c.maxA, c.startB, c.maxB);
        EXPECT_EQ(s.a, c.a) << c.now << " " << c.startA;
        EXPECT_EQ(s.b, c.b) << c.now << " " << c.startA;
    }
}

// The fused pair's second human answers an exchange prompt through its own pad: pick 1 is CROSS.
TEST_F(TagFusionTest, ClashChoiceReadsThePartnersFaceButtons) {
    Control(0, 0);
    Control(2, 0);
    BattleSide_Get(2)->pad = 1;
    TagFusionSlot fused{}, absorbed{};
    fused.state = static_cast<s32>(TagFusionState::Fused);
    fused.peer = 2;
    fused.controller = 0;
    absorbed.state = static_cast<s32>(TagFusionState::Absorbed);
    absorbed.peer = 0;
    TagFusion_SetSlotForTest(0, fused);
    TagFusion_SetSlotForTest(2, absorbed);
    C(2)->pad = 1;
    C(0)->act.current = 252;
    const struct {
        u32 pressed;
        int pick, previous, want;
    } cases[] = {
        {kPadCross, 1, 0, 1},
        {kPadCross, 1, -1, 1},
        {kPadCross | kPadCircle, 1, 0, 0},
        {kPadCross | kPadCircle, 1, 1, 0},
        {kPadCross | kPadCircle, 1, 2, -1},
        {kPadCross | kPadCircle, 1, 3, -1},
        {kPadCross | kPadCircle, 1, -1, -1},
        {0, 1, 0, 0},
        {kPadCircle, 1, 0, 0},
        {kPadCircle, 1, 2, -1},
        {kPadCross, 7, 1, 0},   // a pick past the four buttons never matches
        {kPadCross, -3, 9, -1},
    };
    for (const auto &c : cases) {
        gPad[1].pressed = c.pressed;
        EXPECT_EQ(TagFusion_ClashChoice(0, c.pick, c.previous), c.want)
            << std::hex << c.pressed << std::dec << " pick " << c.pick << " previous " << c.previous;
    }
    // Not in the exchange, or a computer partner: no help.
    gPad[1].pressed = kPadCross;
    C(0)->act.current = 250;
    EXPECT_EQ(TagFusion_ClashChoice(0, 1, 0), 0);
    C(0)->act.current = 252;
    Control(2, 2);
    EXPECT_EQ(TagFusion_ClashChoice(0, 1, 0), 0);
}

// What the HUD and the input mapping read of each state.
TEST_F(TagFusionTest, HudAndInputActorFollowTheStates) {
    const auto slot = [](TagFusionState st, int peer, int index, int ticks, int total, int controller, int accepted) {
        TagFusionSlot s{};
        s.state = static_cast<s32>(st);
        s.peer = peer, s.index = index, s.ticks = ticks, s.total = total, s.controller = controller;
        s.accepted = accepted;
        return s;
    };
    const struct {
        TagFusionSlot a0, a2;
        int hud0, hud2, ticks2, input0, input2, controller2;
    } cases[] = {
        {slot(TagFusionState::Inviting, 2, 0, 70, 0, 0, 0), slot(TagFusionState::Inviting, 0, -1, 0, 0, 0, 0), 1, 2, 70,
         0, 2, 2},
        {slot(TagFusionState::Inviting, 2, 0, 70, 0, 0, 1), slot(TagFusionState::Inviting, 0, -1, 0, 0, 0, 1), 5, 5, 70,
         0, 2, 2},
        {slot(TagFusionState::Fused, 2, 0, 400, 4500, 2, 1), slot(TagFusionState::Absorbed, 0, -1, 0, 0, 0, 0), 3, 4,
         400, 2, 0, 2},
        {slot(TagFusionState::Fused, 2, 0, 400, 4500, 0, 1), slot(TagFusionState::Absorbed, 0, -1, 0, 0, 0, 0), 3, 4,
         400, 0, 2, 0},
        {slot(TagFusionState::Separate, 2, 0, 0, 4500, 0, 1), slot(TagFusionState::Absorbed, 0, -1, 0, 0, 0, 0), 0, 4, 0,
         0, 2, 0},
    };
    for (const auto &c : cases) {
        TagFusion_SetSlotForTest(0, c.a0);
        TagFusion_SetSlotForTest(2, c.a2);
        int peer = -1, ticks = -1, total = -1;
        EXPECT_EQ(TagFusion_Hud(0, nullptr, nullptr, nullptr), c.hud0) << c.a0.state;
        EXPECT_EQ(TagFusion_Hud(2, &peer, &ticks, &total), c.hud2) << c.a0.state;
        EXPECT_EQ(peer, 0) << c.a0.state;
        EXPECT_EQ(ticks, c.ticks2) << c.a0.state;
        EXPECT_EQ(TagFusion_InputActor(0), c.input0) << c.a0.state;
        EXPECT_EQ(TagFusion_InputActor(2), c.input2) << c.a0.state;
        EXPECT_EQ(TagFusion_Controller(2), c.controller2) << c.a0.state;
    }
}

// Actor indices held in the slots are checked: a peer or controller outside the battle changes
// nothing, and the update drops such a slot.
TEST_F(TagFusionTest, SlotsNamingActorsOutsideTheBattleChangeNothing) {
    for (int bad : {4, 9, 10, -1, 1000}) {
        TagFusionSlot fused{}, absorbed{};
        fused.state = static_cast<s32>(TagFusionState::Fused);
        fused.peer = bad;
        fused.controller = bad;
        absorbed.state = static_cast<s32>(TagFusionState::Absorbed);
        absorbed.peer = bad;
        TagFusion_SetSlotForTest(0, fused);
        TagFusion_SetSlotForTest(2, absorbed);
        EXPECT_EQ(TagFusion_InputActor(0), 0) << bad;
        EXPECT_EQ(TagFusion_Controller(0), 0) << bad;
        EXPECT_EQ(TagFusion_ViewActor(2), 2) << bad;
        EXPECT_EQ(TagFusion_Controller(2), 2) << bad;
        EXPECT_EQ(TagFusion_ClashChoice(0, 1, 0), 0) << bad;
        int peer = -7, ticks = -7, total = -7;
        EXPECT_EQ(TagFusion_Hud(2, &peer, &ticks, &total), 0) << bad;
        EXPECT_EQ(peer + ticks + total, -21) << "outputs untouched";
        TagFusion_Update();
        EXPECT_EQ(TagFusion_Busy(0), 0) << bad;
        EXPECT_EQ(TagFusion_Busy(2), 0) << bad;
    }
    // Queries about actors outside the battle answer "no fusion".
    for (int a : {-1, 4, 10, 77}) {
        EXPECT_EQ(TagFusion_Busy(a), 0);
        EXPECT_EQ(TagFusion_InputActor(a), a);
        EXPECT_EQ(TagFusion_Pad(a, 5), 5);
        EXPECT_EQ(TagFusion_Hud(a, nullptr, nullptr, nullptr), 0);
    }
}

// A computer actor invites a compatible ally on its turn (every 30 updates from the 120th), but
// not while an enemy stands within 150 units.
TEST_F(TagFusionTest, AComputerInvitesOnlyWithNoEnemyWithin150) {
    for (int a = 0; a < 4; a++) Control(a, 2);
    C(1)->pose.pos = Vec4{F32(0x42C80000), kZero, kZero, kOne};  // 100 from actor 0
    TagFusion_Reset();
    for (int u = 0; u < 120; u++) TagFusion_Update();
    EXPECT_EQ(TagFusion_Clock(), 120u);
    EXPECT_EQ(TagFusion_Busy(0), 0) << "an enemy 100 away";
    C(1)->pose.pos = Vec4{F32(0x43960000), kZero, kZero, kOne};  // 300
    for (int u = 0; u < 30; u++) TagFusion_Update();
    EXPECT_EQ(S(0).state, static_cast<s32>(TagFusionState::Inviting));
    EXPECT_EQ(S(0).peer, 2);
    EXPECT_EQ(TagFusion_CPUWaiting(2), 1);
}
}  // namespace

namespace {
// A fused pair about to run out of time: actor 0 fused from 25,000 of 40,000 and actor 2's
// 35,000 of 60,000, with 40,000 of 100,000 left.
void FusedPair(BtlChar *f, BtlChar *g) {
    TagFusionSlot a{}, b{};
    a.state = static_cast<s32>(TagFusionState::Fused);
    a.peer = 2;
    a.ticks = 1;
    a.total = 4500;
    a.maximum = 100000;
    a.original = *BtlChar_ActiveMember(f);
    a.original.gauge.health = 25000;
    a.original.gauge.healthMax = 40000;
    b.state = static_cast<s32>(TagFusionState::Absorbed);
    b.peer = 0;
    b.original = *BtlChar_ActiveMember(g);
    b.original.gauge.health = 35000;
    b.original.gauge.healthMax = 60000;
    TagFusion_SetSlotForTest(0, a);
    TagFusion_SetSlotForTest(2, b);
    BtlMemberGauge &m = *BtlMember_GetActiveGauge(f);
    m.health = 40000;
    m.healthMax = 100000;
}
}  // namespace

// Time running out waits until the fused fighter is idle; the separation then shares the loss by
// the maxima (17,000 and 23,000), and the separating action's end brings the partner back.
TEST_F(TagFusionTest, SeparationWaitsForIdleSharesTheGaugesAndBringsThePartnerBack) {
    FusedPair(C(0), C(2));
    C(0)->act.current = 90;  // attacking
    TagFusion_Update();
    EXPECT_EQ(S(0).state, static_cast<s32>(TagFusionState::Fused));
    EXPECT_EQ(S(0).ticks, 0);
    C(0)->act.current = 11;
    TagFusion_Update();
    ASSERT_EQ(S(0).state, static_cast<s32>(TagFusionState::Separate));
    EXPECT_EQ(C(0)->act.request, 259);
    EXPECT_EQ(S(0).health, 17000);
    EXPECT_EQ(S(2).health, 23000);
    EXPECT_EQ(TagFusion_Separating(0), 1);
    // An action cut short is asked for again.
    C(0)->act.request = 30;
    TagFusion_Update();
    EXPECT_EQ(C(0)->act.request, 259);
    // The end of the separating action: the partner returns with its share, visible, standing.
    TagFusionSlot done = S(0);
    done.state = static_cast<s32>(TagFusionState::Done);
    TagFusion_SetSlotForTest(0, done);
    BtlChar_SetFlag(C(2), BtlFlag::Invisible);
    const Vec4 before = C(2)->pose.pos;
    TagFusion_Action(C(0), kActExit);
    EXPECT_EQ(G(2).health, 23000);
    EXPECT_EQ(G(2).healthMax, 60000);
    EXPECT_FALSE(BtlChar_TestFlag(C(2), BtlFlag::Invisible));
    EXPECT_EQ(C(2)->act.request, 11);
    EXPECT_EQ(TagFusion_Busy(0) + TagFusion_Busy(2), 0);
    // Beside the fused fighter when the stage leaves room, else where it was.
    const Vec4 after = C(2)->pose.pos, f = C(0)->pose.pos;
    const f32 dx = after.x - f.x, dz = after.z - f.z;
    if (after.x.bits != before.x.bits || after.z.bits != before.z.bits) {
        EXPECT_NEAR(std::bit_cast<float>((dx * dx + dz * dz).bits), 576.0f, 0.5f) << "24 units away";
    }
}

// A fused fighter knocked down separates at once, time left or not.
TEST_F(TagFusionTest, AFusedFighterKnockedDownSeparatesAtOnce) {
    FusedPair(C(0), C(2));
    TagFusionSlot a = S(0);
    a.ticks = 3000;
    TagFusion_SetSlotForTest(0, a);
    G(0).health = 0;
    C(0)->act.current = 216;
    TagFusion_Update();
    EXPECT_EQ(S(0).state, static_cast<s32>(TagFusionState::Separate));
    EXPECT_EQ(S(0).health + S(2).health, 0);
}
