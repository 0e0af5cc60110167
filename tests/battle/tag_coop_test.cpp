// The cooperative tag features over real fighter records: joint assists (pads, requests, the
// computer partner's commit, formation sides), revival (progress, health, helpers that move),
// relay links and eligibility, and the range checks on actors read back from slots and chains.
#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_coop.h"
#include "battle_fixture.h"
#include "port/core/settings.h"
#include "support/btl_obj_files.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "vu0/vu0.h"

namespace {
constexpr int kLaunched = 184;
constexpr int kDowned = 216;

// What the fighters answer in these tests: who is free, who can fire which slot, walls.
struct World {
    int idle[10];
    int canQueue[10];
    int wall;
    f32 dist[10][10];
};
World sWorld;

int Idle(int a) { return sWorld.idle[a]; }
int CanQueue(int a, int slot) { return slot == 2 && sWorld.canQueue[a]; }
int Wall(const Vec4 *, const Vec4 *) { return sWorld.wall; }
f32 Dist(int a, int b) { return a >= 0 && a < 10 && b >= 0 && b < 10 ? sWorld.dist[a][b] : kZero; }

class TagCoop : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        Battle_ClearWork();
        for (int side = 0; side < 2; side++) BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
        TagBattle_SetCountForSetup(4);
        BtlChar_AllocAll(4);
        Fake_Tag().active = 1;
        Fake_Relay().local = 1;
        Fake_Sequence().fighting = 1;
        for (int a = 0; a < 4; a++) {
            Fake_Tag().hp[a] = Fake_Tag().hpMax[a] = 100;
            BattleSide_Get(a)->control = 0;
            BattleSide_Get(a)->pad = a < 2 ? a : 2;
            BtlChar_Get(a)->act.current = 11;
            BtlChar_Get(a)->act.request = -1;
            BtlChar_Get(a)->objId = a;  // an actor's object id is its number
        }
        sWorld = World{};
        hooks_ = TagCoopTestHooks{nullptr, nullptr, Dist, nullptr, Idle, CanQueue, Wall};
        TagCoop_SetHooksForTest(&hooks_);
        TagAssist_Reset();
        TagRelay_Reset();
        TagRevive_Reset();
        gPad[0] = Pad{};
        gPad[1] = Pad{};
    }
    void TearDown() override {
        Fake_InstallCoopHooks(nullptr);
        Port_SettingsResetForTest();
        BtlChar_FreeAll();
        BattleFixture::TearDown();
    }
    static void Near(int a, int b, int d2) { sWorld.dist[a][b] = sWorld.dist[b][a] = f32::fromInt(d2); }
    static void Cpu(int a) { BattleSide_Get(a)->control = 2; }
    static TagAssistSlot &A(int a) { return *TagAssist_Slot(a); }
    static TagRelayState &R() { return *TagRelay_State(); }
    TagCoopTestHooks hooks_{};
};

// R3 alone is the game's own button; while being asked it is an answer, and once an answer is
// taken R3 stays hidden from the game until it is released.
TEST_F(TagCoop, R3WithoutL2IsLeftToTheGameUnlessAsked) {
    Pad &p = gPad[0];
    p.held = p.pressed = kPadR3;
    p.gameHeld = p.gamePressed = kGameR3;
    TagAssist_ReadPads();
    EXPECT_EQ(A(0).press, 0);
    EXPECT_EQ(p.pressed, u32{kPadR3});
    EXPECT_EQ(p.gamePressed, u32{kGameR3});

    A(0).wait = -1;  // asked by actor 2
    A(0).partner = 2;
    TagAssist_ReadPads();
    EXPECT_EQ(A(0).press, 1);
    EXPECT_EQ(p.held | p.pressed | p.gameHeld | p.gamePressed, 0u);
    // Held on through later frames: still hidden, but no new press.
    for (int f = 0; f < 3; f++) {
        p.held = kPadR3;
        p.pressed = 0;
        p.gameHeld = kGameR3;
        TagAssist_ReadPads();
        EXPECT_EQ(A(0).press, 0);
        EXPECT_EQ(p.held | p.gameHeld, 0u) << f;
    }
    // Released, then pressed again without L2 and no longer asked: the game sees it.
    p.held = 0;
    TagAssist_ReadPads();
    A(0).wait = 0;
    p.held = p.pressed = kPadR3;
    p.gameHeld = p.gamePressed = kGameR3;
    TagAssist_ReadPads();
    EXPECT_EQ(p.gamePressed, u32{kGameR3});
}

// A computer partner commits on the request's 9th frame at the earliest, and only after two
// frames in place; then both fire and both wait out the cooldown.
TEST_F(TagCoop, ComputerPartnerCommitsFromTheNinthFrameAfterTwoFramesInPlace) {
    struct Case {
        int ready;       // frames in place, held through the run
        int commitsAt;   // update that launches, 0 none within the request
    };
    const Case cases[] = {{2, 9}, {5, 9}, {1, 0}, {0, 0}};
    for (const Case &c : cases) {
        TagAssist_Reset();
        Cpu(2);
        for (int a : {0, 2}) sWorld.idle[a] = sWorld.canQueue[a] = 1;
        Fake_Relay().target[0] = Fake_Relay().target[2] = 1;
        Near(0, 2, 100);
        A(0) = TagAssistSlot{2, 1, 2, 2, 90, 0, 0, -1, 0, 0, 0, 1, c.ready, 2, 0};
        A(2).partner = 0;
        A(2).wait = -1;
        int launched = 0;
        for (int f = 1; f <= 90 && !launched; f++) {
            A(0).ready = c.ready;
            TagAssist_Update();
            if (A(0).launch >= 0) launched = f;
        }
        EXPECT_EQ(launched, c.commitsAt) << c.ready;
        if (!c.commitsAt) {
            EXPECT_EQ(A(0).partner, -1) << "the request ran out";
            continue;
        }
        EXPECT_EQ(A(2).launch, 2);
        for (int a : {0, 2}) {
            EXPECT_EQ(A(a).active, 60) << a;
            EXPECT_EQ(A(a).cooldown, 300) << a;
            EXPECT_EQ(A(a).wait, 0) << a;
        }
        EXPECT_EQ(TagAssist_TakeTechnique(0), 2);
        EXPECT_EQ(TagAssist_TakeTechnique(0), -1) << "handed out once";
    }
}

// Each failed check cancels both members; a human partner answers with its press.
TEST_F(TagCoop, AWaitingRequestEndsForBothWhenAnyCheckFails) {
    enum Breaks { kNothing, kTargetDies, kTargetChanges, kTooFar, kPartnerBusy };
    for (int b : {kNothing, kTargetDies, kTargetChanges, kTooFar, kPartnerBusy}) {
        TagAssist_Reset();
        for (int a : {0, 2}) sWorld.idle[a] = sWorld.canQueue[a] = 1;
        Fake_Relay().target[0] = 1;
        Fake_Tag().hp[1] = 100;
        Near(0, 2, 14400);
        A(0) = TagAssistSlot{2, 1, 2, 2, 90, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0};
        A(2).partner = 0;
        A(2).wait = -1;
        if (b == kTargetDies) Fake_Tag().hp[1] = 0;
        if (b == kTargetChanges) Fake_Relay().target[0] = 3;
        if (b == kTooFar) Near(0, 2, 14401);
        if (b == kPartnerBusy) sWorld.idle[2] = 0;
        TagAssist_Update();
        const bool kept = b == kNothing;
        EXPECT_EQ(A(0).partner, kept ? 2 : -1) << b;
        EXPECT_EQ(A(2).partner, kept ? 0 : -1) << b;
        EXPECT_EQ(A(2).wait, kept ? -1 : 0) << b;
        EXPECT_EQ(A(0).wait, kept ? 89 : 0) << b;
    }
    // The human partner's press commits at once.
    TagAssist_Reset();
    sWorld.idle[2] = 1;
    Fake_Relay().target[0] = 1;
    Near(0, 2, 100);
    A(0) = TagAssistSlot{2, 1, 2, 2, 90, 0, 0, -1, 0, 0, 0, 1, 0, -1, 0};
    A(2).partner = 0;
    A(2).wait = -1;
    A(2).press = 1;
    TagAssist_Update();
    EXPECT_EQ(A(0).launch, 2);
    EXPECT_EQ(A(2).launch, 2);
}

// Candidates: the nearest free ally below 14,400, the lower number on a tie, nobody busy.
TEST_F(TagCoop, TheNearestFreeAllyIsAskedAndTiesGoToTheLowerNumber) {
    TagBattle_SetCountForSetup(6);
    BtlChar_FreeAll();
    BtlChar_AllocAll(6);
    for (int a = 0; a < 6; a++) {
        Fake_Tag().hp[a] = 100;
        sWorld.idle[a] = sWorld.canQueue[a] = 1;
    }
    Fake_Relay().target[0] = 1;
    struct Case {
        int d2, d4;
        int busy4;
        int want;
    };
    const Case cases[] = {{100, 50, 0, 4}, {50, 100, 0, 2}, {70, 70, 0, 2}, {14400, 14399, 0, 4},
                          {14400, 14400, 0, -1}, {100, 50, 1, 2}};
    for (const Case &c : cases) {
        TagAssist_Reset();
        Near(0, 2, c.d2);
        Near(0, 4, c.d4);
        A(4).cooldown = c.busy4;
        EXPECT_EQ(TagAssist_CandidateFor(0, 0), c.want) << c.d2 << " " << c.d4 << " " << c.busy4;
    }
}

// The joint switch off, or free for all: nothing changes and every query answers none.
TEST_F(TagCoop, WithTheJointSwitchOffNoSlotEverChanges) {
    for (int mode : {0, 1}) {
        if (mode == 0) {
            Port_SettingSave("tag_off_joint", 0);
        } else {
            Port_SettingsResetForTest();
            Fake_Relay().freeForAll = 1;
        }
        TagAssist_Reset();
        for (int a : {0, 2}) sWorld.idle[a] = sWorld.canQueue[a] = 1;
        A(0).launch = 3;
        A(0).cooldown = 7;
        gPad[0].held = kPadL2 | kPadR3;
        gPad[0].pressed = kPadR3;
        TagAssist_ReadPads();
        TagAssist_Update();
        EXPECT_EQ(A(0).cooldown, 7) << mode;
        EXPECT_EQ(A(0).press, 0) << mode;
        EXPECT_EQ(TagAssist_TakeTechnique(0), -1) << mode;
        EXPECT_EQ(TagAssist_Busy(0), 0) << mode;
        EXPECT_EQ(TagAssist_CameraPartner(0), -1) << mode;
        int partner = 9, ticks = 9;
        EXPECT_EQ(TagAssist_Hud(0, &partner, &ticks), 0) << mode;
        EXPECT_EQ(gPad[0].pressed, u32{kPadR3}) << mode;
    }
}

// Partners and chain members out of range never index a table: bad values change nothing.
TEST_F(TagCoop, ActorsReadFromSlotsAndChainsAreRangeChecked) {
    const int kBad[] = {-7, 4, 10, 11, 1 << 30, -(1 << 30)};
    for (int bad : kBad) {
        TagAssist_Reset();
        TagRelay_Reset();
        for (int a = 0; a < 4; a++) sWorld.idle[a] = sWorld.canQueue[a] = 1;
        A(0) = TagAssistSlot{bad, bad, 2, 2, 50, 0, 10, -1, 1, 1, 0, 1, 5, 0, 0};
        A(1) = TagAssistSlot{bad, bad, 2, 2, 0, 10, 10, bad, 0, 0, 0, 1, 0, 0, 0};
        R().chain[1] = TagRelayChain{bad, bad, 2, 50, 1, 1, -1};
        R().chain[2] = TagRelayChain{0, bad, 3, 50, 1, 2, -1};
        R().target[3] = bad;
        R().travel[3] = 20;
        Cpu(2);
        TagAssist_PrepareInput();
        TagAssist_Update();
        TagRelay_Update();
        TagRevive_PrepareInput();
        TagRevive_Update();
        int x = 0, y = 0, z = 0;
        for (int a : {0, 1, 2, 3, bad}) {
            TagAssist_Hud(a, &x, &y);
            TagAssist_CameraPartner(a);
            TagRelay_Hud(a, &x, &y, &z);
            TagRelay_TakeAction(a);
            TagRelay_IgnoreBodyStop(a);
            TagRevive_Hud(a, &x, &y, &z);
            TagRelay_Hit(a, 1, 17, kLaunched);
            TagRelay_Hit(1, a, 17, kLaunched);
        }
        EXPECT_EQ(A(0).partner, -1) << bad << ": a request to nobody is cancelled";
        EXPECT_EQ(R().travel[3], 0) << bad;
        if (bad < 0 || bad >= 10) {
            EXPECT_EQ(TagAssist_Slot(bad), nullptr);
            EXPECT_EQ(TagRevive_Slot(bad), nullptr);
        }
    }
}

// Side +1 outside the stage: the request takes side -1; a wall on both sides fails it and leaves
// nothing behind.
f32 StageRadius() { return f32::fromInt(500); }
TEST_F(TagCoop, AFormationOutsideTheStageTriesTheOtherSide) {
    const StgHooks *old = BtlStage_Hooks();
    StgHooks stage = old ? *old : StgHooks{};
    stage.radius = StageRadius;
    BtlStage_SetHooksForTest(&stage);
    Fake_Relay().target[0] = 1;
    for (int a : {0, 2}) sWorld.idle[a] = sWorld.canQueue[a] = 1;
    // Actor 0 near the edge facing actor 1 along +z: its +1 side (toward +x) leaves the stage.
    const int x[3] = {480, 480, 490}, z[3] = {0, 200, 0};
    for (int a = 0; a < 3; a++) BtlChar_Get(a)->pose.pos = Vec4{{{f32::fromInt(x[a]), kZero, f32::fromInt(z[a]), kOne}}};
    Vec4 goal{};
    EXPECT_EQ(TagAssist_Formation(0, 2, 1, &goal), 0);
    ASSERT_EQ(TagAssist_Formation(0, 2, -1, &goal), 1);
    EXPECT_TRUE(goal.x == f32::fromInt(460)) << goal.x.bits;
    EXPECT_TRUE(goal.z == f32::fromInt(-8)) << goal.z.bits;
    ASSERT_EQ(TagAssist_Start(0, 2), 1);
    EXPECT_EQ(A(0).side, -1);
    EXPECT_EQ(A(0).wait, 90);
    EXPECT_EQ(A(2).wait, -1);
    TagAssist_Cancel(0);
    sWorld.wall = 1;
    EXPECT_EQ(TagAssist_Start(0, 2), 0);
    EXPECT_EQ(A(0).partner, -1);
    EXPECT_EQ(A(2).wait, 0);
    BtlStage_SetHooksForTest(old);
}

// The steering that walks a computer partner into formation lets go on every way out: a cancel,
// a request that fails to start, a restart.
TEST_F(TagCoop, APartnersOwnPadsComeBackOnEveryWayOut) {
    const StgHooks *old = BtlStage_Hooks();
    StgHooks stage = old ? *old : StgHooks{};
    stage.radius = StageRadius;
    BtlStage_SetHooksForTest(&stage);
    Fake_Relay().target[0] = 1;
    Cpu(2);
    for (int a : {0, 2}) sWorld.idle[a] = sWorld.canQueue[a] = 1;
    const int x[3] = {0, 0, 60}, z[3] = {0, 200, 0};
    for (int a = 0; a < 3; a++) BtlChar_Get(a)->pose.pos = Vec4{{{f32::fromInt(x[a]), kZero, f32::fromInt(z[a]), kOne}}};
    enum Way { kCancel, kFailedStart, kRestart, kArrives };
    for (int way : {kCancel, kFailedStart, kRestart, kArrives}) {
        TagAssist_Reset();
        sWorld.wall = 0;
        ASSERT_EQ(TagAssist_Start(0, 2), 1) << way;
        TagAssist_PrepareInput();
        ASSERT_EQ(TagAssist_Steered(2), 1) << way << ": the partner walks";
        if (way == kCancel) TagAssist_Cancel(0);
        if (way == kRestart) TagAssist_Reset();
        if (way == kFailedStart) {
            sWorld.wall = 1;
            EXPECT_EQ(TagAssist_Start(0, 2), 0);
        }
        if (way == kArrives) {
            Vec4 goal{};
            ASSERT_EQ(TagAssist_Formation(0, 2, A(0).side, &goal), 1);
            BtlChar_Get(2)->pose.pos = goal;
            A(0).approach = 2;
            TagAssist_PrepareInput();
        }
        EXPECT_EQ(TagAssist_Steered(2), 0) << way;
    }
    BtlStage_SetHooksForTest(old);
}

// Revival: one helper fills 1,200 in 300 frames; a helper that walks adds nothing; the health
// given back; the options' ranges.
TEST_F(TagCoop, OneHelperRevivesIn300FramesAndAMovingOneAddsNothing) {
    Port_SettingSave("tag_revive_team1", 1);
    TagRevive_Reset();
    ASSERT_EQ(TagRevive_Options().ticks, 1200);
    Fake_Tag().hp[2] = 0;
    BtlChar_Get(2)->act.current = kDowned;
    BtlMember_GetActiveGauge(BtlChar_Get(2))->healthMax = 1000;
    Near(0, 2, 100);  // inside the 40-unit radius
    sWorld.idle[0] = 1;
    int frames = 0;
    for (; frames < 400 && TagRevive_Slot(2)->completed == 0; frames++) {
        if (frames == 100) {
            // The helper steps away for ten frames: progress holds, nothing is added.
            const int held = TagRevive_Slot(2)->progress;
            for (int k = 0; k < 10; k++) {
                BtlChar_Get(0)->pose.pos.x = BtlChar_Get(0)->pose.pos.x + kOne;
                TagRevive_Update();
            }
            EXPECT_EQ(TagRevive_Slot(2)->progress, held);
        }
        TagRevive_Update();
    }
    // 300 helped frames: the first frame only looks, the ten walking frames (run beside the
    // loop's count) add nothing.
    EXPECT_EQ(frames, 301);
    EXPECT_EQ(BtlMember_GetActiveGauge(BtlChar_Get(2))->health, 250);
}

TEST(TagReviveMaths, HealthGivenBackAndOptionRanges) {
    struct Case {
        int max, percent, want;
    };
    const Case cases[] = {{1000, 25, 250}, {3, 25, 1}, {3, 100, 3}, {199, 50, 99}, {1, 1, 1}, {10150, 33, 3349}};
    for (const Case &c : cases) EXPECT_EQ(TagRevive_RestoredHealth(c.max, c.percent), c.want) << c.max;
    EXPECT_EQ(TagRevive_Step(1), 4);
    EXPECT_EQ(TagRevive_Step(5), 8);
    EXPECT_EQ(TagRevive_Step(9), 8);
}

TEST_F(TagCoop, ReviveOptionsOutsideTheirRangesTakeTheDefaults) {
    struct Case {
        const char *key;
        int value;
    };
    const Case bad[] = {{"tag_revive_seconds", 4},  {"tag_revive_seconds", 21}, {"tag_revive_health", 0},
                        {"tag_revive_health", 101}, {"tag_revive_radius", 19},  {"tag_revive_opacity", 81},
                        {"tag_revive_team1", 2},    {"tag_revive_charge", -1}};
    for (const Case &c : bad) {
        Port_SettingsResetForTest();
        Port_SettingSave(c.key, c.value);
        TagRevive_Reset();
        const TagReviveOptions &o = TagRevive_Options();
        EXPECT_EQ(o.ticks, 1200) << c.key;
        EXPECT_EQ(o.percent, 25) << c.key;
        EXPECT_TRUE(o.range == f32::fromInt(40)) << c.key;
        EXPECT_EQ(o.alpha, 30) << c.key;
        EXPECT_EQ(o.team[0], 0) << c.key;
        EXPECT_EQ(o.charge, 0) << c.key;
    }
    Port_SettingSave("tag_revive_seconds", 20);
    TagRevive_Reset();
    EXPECT_EQ(TagRevive_Options().ticks, 2400);
}

// Relay links: a repeated attacker adds no link, allies alternate up to 3, one link per victim
// and frame.
TEST_F(TagCoop, RelayLinksCountOnlyAlternatingAlliesOncePerFrame) {
    BtlChar_Get(1)->act.current = kLaunched;
    TagRelayChain &c = R().chain[1];
    R().tick = 1;
    TagRelay_Hit(0, 1, 17, kLaunched);
    EXPECT_EQ(c.state, 1);
    EXPECT_EQ(c.links, 0);
    TagRelay_Hit(2, 1, 17, kLaunched);
    EXPECT_EQ(c.links, 0) << "the same frame: no second link";
    R().tick = 2;
    TagRelay_Hit(0, 1, 17, kLaunched);
    EXPECT_EQ(c.links, 0) << "the same attacker again";
    R().tick = 3;
    TagRelay_Hit(2, 1, 17, kLaunched);
    EXPECT_EQ(c.links, 1);
    EXPECT_EQ(c.partner, 0);
    R().tick = 4;
    TagRelay_Hit(0, 1, 17, kLaunched);
    R().tick = 5;
    TagRelay_Hit(2, 1, 17, kLaunched);
    EXPECT_EQ(c.links, 3);
    EXPECT_EQ(c.state, 2);
    EXPECT_EQ(c.ticks, 180);
    // Neither a reaction outside the link set nor a friendly hit opens a chain.
    TagRelay_Hit(1, 0, 5, kLaunched);
    TagRelay_Hit(2, 0, 17, kLaunched);
    EXPECT_EQ(R().chain[0].state, 0);
}

// Eligibility: 5,000 ki and a clear line are both needed.
TEST_F(TagCoop, RelayEligibilityNeedsFiveThousandKiAndAClearLine) {
    for (int a = 0; a < 4; a++) sWorld.idle[a] = 1;
    BtlChar_Get(1)->act.current = kLaunched;
    Fake_Relay().target[2] = 1;
    Near(2, 1, 360000);
    R().chain[1] = TagRelayChain{0, -1, 0, 90, 0, 1, 0};
    struct Case {
        int ki, wall, want;
    };
    const Case cases[] = {{5000, 0, 1}, {4999, 0, 0}, {5000, 1, 0}, {99999, 0, 1}};
    for (const Case &c : cases) {
        BtlMember_GetActiveGauge(BtlChar_Get(2))->ki = c.ki;
        sWorld.wall = c.wall;
        EXPECT_EQ(TagRelay_Eligible(2, 1), c.want) << c.ki << " " << c.wall;
    }
    Near(2, 1, 360001);
    sWorld.wall = 0;
    EXPECT_EQ(TagRelay_Eligible(2, 1), 0) << "past 600 units";
}
}  // namespace

namespace {
// The match record: what begins, what is refused and leaves the match as it was.
TEST(QorRules, BeginMatchRefusesBadRecordsAndASecondMatch) {
    QorGameplay_EndMatch();
    const u64 both = QorGameplay_MakeRules(1, 1, kQorGameplayOffline);
    EXPECT_EQ(both, u64{3} << 32 | 2);
    EXPECT_EQ(QorGameplay_MakeRules(0, 5, kQorGameplayOffline), u64{2} << 32 | 2);
    EXPECT_EQ(QorGameplay_MakeRules(0, 0, kQorGameplayRanked), u64{3} << 32 | 2);
    struct Case {
        u64 rules;
        int mode, ok;
    };
    const Case cases[] = {{u64{1} << 32 | 2, 0, 1}, {u64{1} << 32 | 1, 0, 0}, {u64{4} << 32 | 2, 0, 0},
                          {u64{1} << 32 | 2, 2, 0}, {u64{3} << 32 | 2, 2, 1}, {u64{3} << 32 | 2, 3, 0},
                          {u64{2} << 32 | 2, -1, 0}};
    for (const Case &c : cases) {
        QorGameplay_EndMatch();
        EXPECT_EQ(QorGameplay_BeginMatch(&c.rules, c.mode), c.ok) << std::hex << c.rules << " " << c.mode;
        EXPECT_EQ(QorGameplay_MatchActive(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(QorGameplay_CurrentRules(), u64{2});
        }
    }
    EXPECT_EQ(QorGameplay_BeginMatch(nullptr, 0), 0);
    const u64 counter = u64{1} << 32 | 2;
    QorGameplay_EndMatch();
    ASSERT_EQ(QorGameplay_BeginMatch(&counter, 0), 1);
    EXPECT_EQ(QorGameplay_BeginMatch(&both, 1), 0) << "a match is already active";
    EXPECT_EQ(QorGameplay_CurrentRules(), counter);
    QorGameplay_EndMatch();
    EXPECT_EQ(QorGameplay_MatchActive(), 0);
}

// Neither rule in a tag battle, over the network, or in a replay.
TEST_F(TagCoop, NeitherRuleAppliesInATagBattleNetplayOrAReplay) {
    Port_SettingSave("tech_swiftcounter2", 1);
    Port_SettingSave("tech_bombardment", 1);
    struct Case {
        int actors, net, replay, on;
    };
    const Case cases[] = {{2, 0, 0, 1}, {4, 0, 0, 0}, {2, 1, 0, 0}, {2, 0, 1, 0}};
    for (const Case &c : cases) {
        BtlChar_FreeAll();
        Fake_Tag().active = c.actors > 2;
        Fake_Net().active = c.net;
        TagBattle_SetCountForSetup(c.actors);
        BtlChar_AllocAll(c.actors);
        BattleReplay_SetActive(c.replay);
        EXPECT_EQ(QorGameplay_SwiftCounter2Enabled(), c.on) << c.actors << c.net << c.replay;
        EXPECT_EQ(QorGameplay_BombardmentEnabled(), c.on) << c.actors << c.net << c.replay;
        BattleReplay_SetActive(0);
    }
    Fake_Net().active = 0;
    BtlChar_FreeAll();
    EXPECT_EQ(QorGameplay_MatchActive(), 0) << "freeing the fighters ends the match";
    BtlChar_AllocAll(4);
}

// The bombardment's timed press carries the dash on at exactly 5 frames.
TEST_F(TagCoop, TheBombardmentCarriesOnAtExactlyFiveFrames) {
    BtlChar *c = BtlChar_Get(0);
    struct Case {
        int since, held, on;
        bool carries;
    };
    const Case cases[] = {{5, 0x4, 1, true}, {4, 0x4, 1, false}, {6, 0x4, 1, false},
                          {5, 0x4 | 0x8, 1, false}, {5, 0x0, 1, false}, {5, 0x4, 0, false}};
    for (const Case &k : cases) {
        c->work[2] = 1;  // armed
        c->input.held = static_cast<u32>(k.held);
        c->input.count.sincePress[2] = static_cast<s8>(k.since);
        c->anim.next = -1;
        QorBombardment_RequestContactStop(c, k.on);
        EXPECT_EQ(c->work[2], k.carries ? 2 : 0) << k.since << " " << k.held << " " << k.on;
        // A carried dash stops one decide step later.
        c->anim.cur = 13;
        EXPECT_EQ(QorBombardment_GetAnimationForDashDecide(c, 1), 13);
        EXPECT_EQ(c->work[2], 0);
    }
    // Arming on dash entry.
    c->act.prev = 177;
    c->anim.cur = 137;
    BtlChar_SetFlag(c, BtlFlag::AnimEnded);
    EXPECT_EQ(QorBombardment_GetPrevForDashEnter(c, 1), 177);
    EXPECT_EQ(c->work[2], 1);
    EXPECT_EQ(QorBombardment_GetPrevForDashEnter(c, 0), 177);
    EXPECT_EQ(c->work[2], 0);
}

// A ghost of another frame is no counter: a guard one frame late changes nothing.
TEST_F(TagCoop, ACounterNeedsTheGhostOfThisVeryFrame) {
    QorGameplay_EndMatch();
    const u64 counter = u64{1} << 32 | 2;
    ASSERT_EQ(QorGameplay_BeginMatch(&counter, 0), 1);
    BtlChar *d = BtlChar_Get(1);
    d->act.current = 11;
    d->anim.cur = 0;
    d->input.pressed = 0x18;
    QorSwiftCounter2_Capture(d);
    u32 boxes = 0;
    if (!QorSwiftCounter2_GhostValid(1, &boxes)) {
        // No battle object for the fighter here: the capture refused and counted nothing.
        EXPECT_EQ(QorSwiftCounter2_Stats().captures, 0u);
    } else {
        EXPECT_LE(boxes, 64u);
    }
    QorSwiftCounter2_BeforeHit(BtlChar_Get(0));
    EXPECT_EQ(QorSwiftCounter2_Stats().accepted, 0u);
    EXPECT_EQ(QorSwiftCounter2_Stats().busy, 0u);
    QorGameplay_EndMatch();
}
}  // namespace

namespace {
// The ghost copies at most 64 body parts and 121 joint nodes, each joint once, and points the
// copies at one another, never at the live records.
BtlObj sObj;
BtlBodyPart sParts[70];
BObjNode sNodes[130];

TEST_F(TagCoop, AGhostCopiesAtMost64PartsAnd121Joints) {
    struct Case {
        int parts;      // records before the end mark (0: no end mark at all)
        int nodes;      // object node slots set
        int extraNode;  // a body part names a node outside the slots
        int wantParts, wantJoints;
    };
    const Case cases[] = {{64, 121, 0, 64, 121}, {65, 10, 0, -1, 0}, {0, 10, 0, -1, 0},
                          {1, 1, 0, 1, 1},       {3, 121, 1, -1, 0}, {3, 120, 1, 3, 121}};
    for (const Case &c : cases) {
        sObj = BtlObj{};
        std::memset(sParts, 0, sizeof sParts);
        for (int n = 0; n < c.nodes; n++) sObj.nodes[n] = Port_Addr(&sNodes[n]);
        for (int i = 0; i < 70; i++) sParts[i].part = Port_Addr(&sNodes[i % (c.nodes ? c.nodes : 1)]);
        if (c.parts) sParts[c.parts - 1].flags = 1;
        if (c.extraNode) sParts[0].part = Port_Addr(&sNodes[125]);
        sObj.body.parts = Port_Addr(sParts);
        sObj.body.cur = Port_Addr(&sObj.body.sphere[1]);
        int joints = -1;
        const int got = QorSwiftCounter2_CopyGhostForTest(3, BtlChar_Get(0), &sObj, &joints);
        EXPECT_EQ(got, c.wantParts) << c.parts << " " << c.nodes << " " << c.extraNode;
        if (got < 0) continue;
        EXPECT_EQ(joints, c.wantJoints) << c.parts << " " << c.nodes;
    }
    // Copies point at copies: the live nodes are untouched and never referenced.
    sObj = BtlObj{};
    std::memset(sParts, 0, sizeof sParts);
    sObj.nodes[5] = Port_Addr(&sNodes[5]);
    sParts[0].part = Port_Addr(&sNodes[5]);
    sParts[0].flags = 1;
    sObj.body.parts = Port_Addr(sParts);
    sObj.body.prev = Port_Addr(&sObj.body.sphere[0]);
    int joints = 0;
    ASSERT_EQ(QorSwiftCounter2_CopyGhostForTest(3, BtlChar_Get(0), &sObj, &joints), 1);
    EXPECT_EQ(joints, 1) << "the node named twice is copied once";
}
}  // namespace

namespace {
// A capture pinned bit for bit: the ghost of a 71-node fighter playing a turning motion, with 24
// body parts (offsets and corners of their own) on every third node, stepped once in neutral.
// The pose sampling, the node matrices and the part boxes are the console's float maths in its
// order; a change that moves one bit of what the counter test reads (the boxes) shows here.
constexpr int kGhostNodes = 71, kGhostParts = 24;
BtlBodyPart sGhostParts[kGhostParts];

GAddr PutBytes(const ObjBytes &b) {
    const GAddr at = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    std::memset(Port_Ptr(at), 0, b.size() + 16);
    std::memcpy(Port_Ptr(at), b.data(), b.size());
    return at;
}
u64 Fold(u64 h, const f32 &v) {
    for (int i = 0; i < 4; i++) h = (h ^ ((v.bits >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    return h;
}
u64 Fold(u64 h, const Vec4 &v) {
    for (int i = 0; i < 4; i++) h = Fold(h, v[i]);
    return h;
}

TEST_F(TagCoop, AGhostCaptureIsPinnedBitForBit) {
    Fake_Tag().active = 0;  // a duel: the rule's own battle, and fighter 0 and 1 have their works
    Vu0_Init();
    BtlObj_Init(1);
    BtlChar *d = BtlChar_Get(1);
    const int id = BtlObj_Create(0, 0, 1);
    BtlObj *obj = BtlObj_Get(id);
    ASSERT_NE(obj, nullptr);
    d->objId = id;
    std::vector<ObjBone> bones;
    ObjMotion m;
    m.length = 30;
    for (u16 n = 0; n < kGhostNodes; n++) {
        bones.push_back({n, static_cast<u16>(n % 5 == 4), {0, -1, 0}, true, {0, 0, 0}, {1, 1, 1}});
        ObjTrack t{n, n % 4 == 3, {}};
        for (int k = 0; k < 11; k++)
            t.keys.push_back({static_cast<u32>(3 * k), static_cast<float>(k), static_cast<float>(n), 0.5f,
                              ObjPackedYaw(0.01 * ((k + n) % 20))});
        m.tracks.push_back(t);
    }
    obj->bounds = PutBytes(ObjBoundChain(bones));
    for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    obj->tbl.anims[1] = PutBytes(ObjPacked(m.Bytes()));
    BtlObjAnim_PlayAuto(obj, 1, 2);
    for (int i = 0; i < kGhostParts; i++) {
        BtlBodyPart &p = sGhostParts[i];
        p = BtlBodyPart{};
        p.node = 3 * i;
        p.part = obj->nodes[3 * i];
        p.bone = BtlObj_FindBound(obj, 3 * i);
        p.offset = Vec4{f32::fromInt(i % 3), kHalf, f32::fromInt(-i), kOne};
        p.radius = F32(0x40A00000);
        for (int k = 0; k < 8; k++)
            p.box.local[k] = Vec4{k & 1 ? kHalf : -kHalf, k & 2 ? kOne : kMinusOne, f32::fromInt(k & 4 ? 2 : -2), kOne};
    }
    sGhostParts[kGhostParts - 1].flags = 1;
    obj->body.parts = Port_Addr(sGhostParts);
    QorGameplay_EndMatch();
    const u64 counter = u64{1} << 32 | 2;
    ASSERT_EQ(QorGameplay_BeginMatch(&counter, 0), 1);
    d->act.current = 11;
    d->anim.cur = 0;
    d->input.pressed = 0x18;
    QorSwiftCounter2_Capture(d);
    const BtlObj *g = QorSwiftCounter2_GhostModelForTest(1);
    ASSERT_NE(g, nullptr);
    u64 h = 0xCBF29CE484222325ull;
    for (int i = 0; i < 6; i++) h = Fold(Fold(h, g->body.box[i]), g->body.centerBox[i]);
    const BtlBodyPart *parts = Port_Ptr<BtlBodyPart>(g->body.parts);
    for (int i = 0; i < kGhostParts; i++) {
        h = Fold(h, parts[i].center);
        for (const Vec4 &c : parts[i].box.world) h = Fold(h, c);
    }
    EXPECT_NE(Port_Ptr<BObjNode>(g->nodes[5])->rot.y, BtlObj_GetNode(obj, 5)->rot.y) << "the ghost was posed";
    EXPECT_EQ(h, 0xAF2BD8B599246C08ull) << std::hex << h;
    QorGameplay_EndMatch();
    BtlObj_Term();
}
}  // namespace
