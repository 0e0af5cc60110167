/*
 * Checks the fighter records and the helpers around them: loading from the battle set-up, flag
 * lifetimes, freezing, the change ring, vibration and the order of the frame stages. A fighter
 * test allocates its records with BtlChar_AllocAll, writes fields or flags straight into them,
 * runs one of the whole-field BtlChars_ steps or a single call, and reads the records back. The
 * steps carry state from call to call, so the order of calls within a test is part of what it
 * checks. Floats are given and compared as bit patterns, which keeps edges and results exact.
 */
#include "battle/fighter/btl_char.h"

#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_fixture.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {

BattleMember *SetupMember(int side, int i) { return BattleSide_GetMember(side, i); }

TEST_F(BtlCharTest, AllocLoadsEachRecordFromTheSetUp) {
    // Pins the record's size, so an added or resized field that changes it stops the build here.
    static_assert(sizeof(BtlMgrChr) == 5632);
    BattleWork_ResetForTest();
    BattleSetup_Clear();
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
        BattleSetup_SetMember(side, 0, 4 + side, 1, 0, 0, F32(0x42C80000), nullptr);
    }
    BattleMember *m = SetupMember(1, 0);
    // The set-up member is edited in place, so it is copied first and put back once
    // BtlChar_AllocAll has read it.
    BattleMember saved = *m;
    m->ability[0] = 1 << 27;
    m->bonus[1] = 7;
    BtlChar_AllocAll(2);
    *m = saved;

    ASSERT_EQ(BtlChar_GetCount(), 2);
    BtlChar *c = BtlChar_Get(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->player, 1);
    EXPECT_EQ(c->side, 1);
    EXPECT_EQ(c->pad, BattleSide_GetPad(1));
    EXPECT_EQ(c->memberCount, BattleSide_GetMemberCount(1));
    EXPECT_EQ(c->members[0].present, 1);
    // The 7 was written to bonus[1] of the set-up and is expected at index 0 of the record, so the
    // two arrays do not share an index.
    EXPECT_EQ(c->members[0].bonus[0], 7);
    EXPECT_EQ(BtlChar_GetStage(c), 1);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::LockOn), 1);
    EXPECT_EQ(c->switchGauge, 100000);
    EXPECT_EQ(c->dirHeld, -1);
    EXPECT_EQ(BtlChar_FindBySide(1), c);
    EXPECT_EQ(BtlChar_FindBySide(2), nullptr);
}

TEST_F(BtlCharTest, LookupsOutsideTheRecordsGiveNothing) {
    EXPECT_EQ(BtlChar_Get(0), nullptr);
    EXPECT_EQ(BtlChar_FindByObjId(0), nullptr);
    BtlChar_AllocAll(2);
    // With two records, 2 is the first index past the end. 1 << 30 would overflow a 32-bit offset
    // once multiplied by the record size, so the range must be checked before any address is
    // formed.
    for (int i : {-1, 2, 10, 1 << 30}) EXPECT_EQ(BtlChar_Get(i), nullptr) << i;
    for (int k : {-1, 57, 1000}) EXPECT_EQ(BtlChar_GetVoiceEntry(k), nullptr) << k;
    BtlChar_FreeAll();
    EXPECT_EQ(BtlChar_Get(0), nullptr);
    EXPECT_EQ(BtlChar_GetCount(), 0);
}

TEST_F(BtlCharTest, HeapExhaustionEndsTheBattleWithOneLine) {
    // The statement runs in a child process, so the filled heap does not reach other tests. Blocks
    // of 1 MB go first for speed, then 4096-byte ones until none fits; ten records of 5632 bytes
    // need at least 56320.
    EXPECT_EXIT(
        {
            while (Heap_Alloc(1 << 20, 32, 0, kHeapAny)) {
            }
            while (Heap_Alloc(4096, 32, 0, kHeapAny)) {
            }
            BtlChar_AllocAll(10);
        },
        ::testing::ExitedWithCode(2), "qor: battle: the game heap cannot hold the fighters' ");
}

// A pulse set at stage 7 lives until stage 7 comes round next frame.
TEST_F(BtlCharTest, PulseFlagLivesOneFrameAcrossStages) {
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    for (int s = 2; s <= 7; ++s) BtlChar_SetStage(c, s);
    BtlChar_SetFlag(c, BtlFlag::F040);
    // Stage 7 is already current from the loop above, so only 8 to 12 are entered here. The flag
    // counts as raised throughout, because the previous frame did not have it.
    for (int s = 7; s <= 12; ++s) {
        if (s > 7) BtlChar_SetStage(c, s);
        EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::F040), 1) << "stage " << s;
        EXPECT_EQ(BtlChar_IsFlagRaised(c, BtlFlag::F040), 1) << "stage " << s;
    }
    for (int s = 2; s <= 6; ++s) {
        BtlChar_SetStage(c, s);
        EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::F040), 1) << "next frame, stage " << s;
    }
    // Coming back to stage 7 moves the pulse from the current flags to the previous ones, which is
    // what makes it read as dropped.
    BtlChar_SetStage(c, 7);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::F040), 0);
    EXPECT_EQ(BtlChar_TestPrevFlag(c, BtlFlag::F040), 1);
    EXPECT_EQ(BtlChar_IsFlagDropped(c, BtlFlag::F040), 1);
}

TEST_F(BtlCharTest, FlagWritesAndRanges) {
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    for (int n = 0; n < kBtlFlagCount; ++n) BtlChar_SetHeldFlag(c, BtlFlag{n});
    BtlChar_ClearFlagRange(c, BtlFlag::F009, BtlFlag::FightOn);
    // Numbers 3 to 9 must read 0, while 0 to 2, 10 and 11 keep the value set by the loop above.
    for (int n = 0; n < 12; ++n) EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag{n}), n < 3 || n > 9) << n;
    // This flag is still set from the first loop, so one toggle clears it.
    BtlChar_ToggleHeldFlag(c, BtlFlag::NoDrainGain);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::NoDrainGain), 0);
    // numbers outside the set touch nothing, never memory beyond the flag arrays
    BtlMgrChr before = *c;
    for (int n : {-1, 317, 100000}) {
        BtlChar_SetHeldFlag(c, BtlFlag{n});
        BtlChar_SetFlag(c, BtlFlag{n});
        BtlChar_ClearFlag(c, BtlFlag{n});
        EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag{n}), 0);
    }
    // Comparing the whole record also catches a stray write into fields that have nothing to do
    // with flags.
    EXPECT_EQ(memcmp(&before, c, sizeof before), 0);
    BtlChar_SetOnceBit(c, 63);
    EXPECT_EQ(BtlChar_TestOnceBit(c, 63), 1);
    EXPECT_EQ(BtlChar_TestOnceBit(c, 62), 0);
}

// Both lists are indexed by fighter, and the length of flags decides how many are allocated, so
// freeze needs an entry for each of them.
struct FreezeCase {
    const char *name;
    std::vector<std::vector<BtlFlag>> flags;  // per fighter
    std::vector<int> freeze;
};

class FreezeTest : public BtlCharTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeTest, OutsideTagBattles) {
    const FreezeCase &fc = GetParam();
    int n = static_cast<int>(fc.flags.size());
    BtlChar_AllocAll(n);
    for (int i = 0; i < n; ++i)
        for (BtlFlag f : fc.flags[i]) BtlChar_SetHeldFlag(BtlChar_Get(i), f);
    BtlChars_UpdateFreeze();
    for (int i = 0; i < n; ++i) EXPECT_EQ(BtlChar_Get(i)->freeze, fc.freeze[i]) << "fighter " << i;
}

// At level two the lowest-numbered owner alone keeps moving: with owners 1 and 2, fighters 0 and 2
// freeze. At level one an exempt fighter escapes too: with owner 0 and exempt 2, fighters 1 and 3
// freeze.
INSTANTIATE_TEST_SUITE_P(
    Levels, FreezeTest,
    ::testing::Values(
        FreezeCase{"none", {{}, {}, {}}, {0, 0, 0}},
        FreezeCase{"cinematic stops the others", {{}, {BtlFlag::CinematicLevel2}, {}}, {1, 0, 1}},
        FreezeCase{"two cinematics: the lower index escapes",
                   {{}, {BtlFlag::CinematicLevel2}, {BtlFlag::CinematicLevel2}},
                   {1, 0, 1}},
        FreezeCase{"level one: the level-one owner and the exempt escape",
                   {{BtlFlag::CinematicLevel1}, {}, {BtlFlag::CinematicExempt}, {}},
                   {0, 1, 0, 1}},
        FreezeCase{"level two beats the exempt", {{BtlFlag::CinematicExempt}, {BtlFlag::CinematicLevel2}}, {1, 0}}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces and
        // punctuation become underscores. Case names must still differ after that.
        std::string s = info.param.name;
        for (char &ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST_F(BtlCharTest, FreezeCountsDownAndPendingFreezeWaits) {
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    c->freezeNext = 3;
    c->freezeDelay = 1;
    std::vector<int> seen;
    for (int f = 0; f < 5; ++f) {
        BtlChars_UpdateFreeze();
        seen.push_back(c->freeze);
    }
    // The first update only uses up the delay of 1, the second loads the pending 3, and the next
    // three count it down to 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 2, 1, 0}));
}

TEST_F(BtlCharTest, FrameCounterWrapsAndWaitsForTheStart) {
    BtlChar_AllocAll(2);
    BtlChars *h = BtlChar_Header();
    // The highest value the counter reaches: the next counted frame gives 0, not 0x40000000. The
    // stage timer, by contrast, stops at 0 and does not go negative.
    h->frame = 0x3FFFFFFF;
    BtlChars_UpdateInput();
    EXPECT_EQ(h->frame, 0x3FFFFFFF);  // not started
    h->started = 1;
    h->stageTimer = 1;
    BtlChars_UpdateInput();
    EXPECT_EQ(h->frame, 0);
    EXPECT_EQ(h->stageTimer, 0);
    BtlChars_UpdateInput();
    EXPECT_EQ(h->frame, 1);
    EXPECT_EQ(h->stageTimer, 0);
}

TEST_F(BtlCharTest, RandomGeneratorStandsStillWhileTimeIsStopped) {
    BtlChar_AllocAll(2);
    EXPECT_EQ(BtlChar_Rand(), 4096);
    // The product, 2924646400, does not fit a signed 32-bit int, hence the ull. The expected
    // second value is 119898.
    EXPECT_EQ(BtlChar_Rand(), static_cast<int>((4096ull * 714025 + 4096) % 150889));
    // A request alone only queues the change; BtlChange_Update makes it current, and that stops
    // time.
    ASSERT_TRUE(BtlChange_RequestBody(0, 5, 0, 0));
    BtlChange_Update();
    ASSERT_EQ(BtlChars_IsTimeStopped(), 1);
    int r = BtlChar_Rand();
    EXPECT_EQ(BtlChar_Rand(), r);
    EXPECT_EQ(BtlChar_Rand(), r);
}

TEST_F(BtlCharTest, ChangeRingHoldsSevenAndStopsTimeForBothDuelists) {
    BtlChar_AllocAll(2);
    // Players alternate 0, 1, 0 and so on, so the second entry belongs to player 1. All seven are
    // still queued when the eighth is refused.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(BtlChange_TryRequestChara(i & 1, i, 0, 0, i, i, i), 1) << i;
    EXPECT_EQ(BtlChange_TryRequestChara(0, 9, 0, 0, 9, 9, 9), 0);
    EXPECT_EQ(TagBattle_IsActorLoading(0), 0);
    BtlChange_Update();
    EXPECT_EQ(BtlChange_GetPlayer(), 0);
    EXPECT_EQ(TagBattle_IsActorLoading(0), 1);
    // Fighter 1 is held as well, although the current change is player 0's.
    EXPECT_EQ(TagBattle_IsActorLoading(1), 1);
    BtlChange_SetDone(1);  // only waiting: ignored
    BtlChange_Update();
    EXPECT_EQ(BtlChange_GetPlayer(), 0);
    BtlChange_SetLoaded();
    EXPECT_EQ(BtlChange_IsLoadedFor(0), 1);
    EXPECT_EQ(BtlChange_IsLoadedFor(1), 0);
    BtlChange_SetDone(0);
    // One update both retires the finished change and takes up the next, whose loaded state starts
    // again at 0.
    BtlChange_Update();
    EXPECT_EQ(BtlChange_GetPlayer(), 1);  // the next one is current in the same step
    EXPECT_EQ(BtlChange_IsLoaded(), 0);
}

TEST_F(BtlCharTest, EmptyRingReleasesTime) {
    BtlChar_AllocAll(2);
    BtlChange_RequestObject(1, 3, 0, 0, 2);
    BtlChange_Update();
    // The only request is finished, so the next update finds nothing to take up and must lift the
    // time stop.
    BtlChange_SetDone(1);
    BtlChange_Update();
    EXPECT_EQ(BtlChars_IsTimeStopped(), 0);
    EXPECT_EQ(TagBattle_IsActorLoading(1), 0);
}

struct IntCase {
    int got, want;
};

TEST(BtlUtil, IntegerHelpers) {
    // The odd rows fix edge behaviour: rounding -7 up to a multiple of 5 gives 0, not -5; when the
    // bounds are crossed the upper one wins, so clamping 5 to 10..3 gives 3; a negative step still
    // moves towards the target, and no step passes it.
    const IntCase cases[] = {
        {BtlUtil_RoundUp(7, 5), 10},      {BtlUtil_RoundUp(-7, 5), 0},    {BtlUtil_RoundUp(10, 5), 10},
        {BtlUtil_Clamp(5, 10, 3), 3},     {BtlUtil_Clamp(-4, 0, 9), 0},   {BtlUtil_Approach(0, 10, -3), 3},
        {BtlUtil_Approach(9, 10, 3), 10}, {BtlUtil_Approach(5, 1, 3), 2}, {BtlUtil_Min(2, 1), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(BtlUtil, AngleSectorsAndTheirEdges) {
    // Bit patterns hit the sector borders without rounding. The border at 3 pi / 4 belongs to
    // sector 1, not 3, and the one at -pi / 4 to sector 0, not 2; both signs of pi fall in sector
    // 1.
    struct Case {
        u32 bits;
        int sector;
    } cases[] = {
        {0x4016CBE3, 1},  // 3 pi / 4 exactly
        {0xBF490FDA, 0},  // -pi / 4 exactly
        {0x00000000, 0}, {0x3FC90FDA, 3}, {0xBFC90FDA, 2}, {0x40490FDA, 1}, {0xC0490FDA, 1},
    };
    for (const Case &c : cases) EXPECT_EQ(BtlUtil_AngleToSector(F32(c.bits)), c.sector) << std::hex << c.bits;
    EXPECT_EQ(BtlUtil_WrapAngle(F32(0x40C90FDA)).bits, 0u);  // 2 pi wraps to 0
}

// Each whole-field stage leaves every fighter at the same stage before the next one starts.
TEST_F(BtlCharTest, EveryFighterPassesEachStageInTurn) {
    BtlChar_AllocAll(2);
    // Stage is what each fighter must report once that step has returned. BtlChars_UpdateMain
    // takes them from 3 to 10, and BtlChars_PostScene leaves them there.
    struct Step {
        void (*run)();
        int stage;
    } frame[] = {{BtlChars_SampleInput, 2},
                 {BtlChars_UpdateInput, 3},
                 {BtlChars_UpdateMain, 10},
                 {BtlChars_PostScene, 10},
                 {BtlChars_EndFrame, 12}};
    // The second round also checks the way back from stage 12 to stage 2.
    for (int f = 0; f < 2; ++f) {
        for (const Step &s : frame) {
            s.run();
            for (int i = 0; i < 2; ++i) EXPECT_EQ(BtlChar_GetStage(BtlChar_Get(i)), s.stage) << "fighter " << i;
        }
    }
}
}  // namespace

namespace {
struct VibCase {
    const char *name;
    u32 runningPower;
    int runningTime;
    u32 power;
    int wantTime;  // time after a 1 s request
    u32 wantPower;
};

TEST_F(BtlCharTest, VibrationKeepsTheStrongerRequest) {
    // The powers are float bits, about 0.8 and 0.3, then 2.0 and 1.0. One second is 30 ticks.
    // While time is left, 0.3 cannot replace 0.8; once it is 0, the old 0.8 no longer counts and
    // 0.3 is taken.
    const VibCase cases[] = {
        {"weaker request while running", 0x3F4CCCCC, 5, 0x3E99999A, 5, 0x3F4CCCCC},
        {"stronger request replaces", 0x3E99999A, 5, 0x3F4CCCCC, 30, 0x3F4CCCCC},
        {"idle takes any", 0x3F4CCCCC, 0, 0x3E99999A, 30, 0x3E99999A},
        {"power capped at one", 0, 0, 0x40000000, 30, 0x3F800000},
    };
    BtlChar_AllocAll(2);
    BtlChar *c = BtlChar_Get(0);
    for (const VibCase &vc : cases) {
        // Both fields are rewritten for each row, since the same fighter carries the previous
        // row's result.
        c->vib.power = F32(vc.runningPower);
        c->vib.time = vc.runningTime;
        BtlChar_SetVibration(c, F32(vc.power), kOne);
        EXPECT_EQ(c->vib.time, vc.wantTime) << vc.name;
        EXPECT_EQ(c->vib.power.bits, vc.wantPower) << vc.name;
    }
}

TEST_F(BtlCharTest, StageLoadStandsTheFighterUpOrLeavesItDown) {
    BtlChar_AllocAll(2);
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    // Reaction 3 is what makes this fighter start lying down; the load then sets the reaction to
    // 1. Fighter 0 keeps its allocated reaction and starts standing.
    b->react.reaction = 3;
    a->vib.enabled = 1;
    a->vib.time = 9;
    BtlChars_OnStageLoaded();
    EXPECT_EQ(BtlChar_TestFlag(a, BtlFlag::StartStanding), 1);
    EXPECT_EQ(BtlChar_TestFlag(a, BtlFlag::StartDown), 0);
    EXPECT_EQ(BtlChar_TestFlag(b, BtlFlag::StartDown), 1);
    EXPECT_EQ(BtlChar_TestFlag(a, BtlFlag::OnGround), 1);
    EXPECT_EQ(b->react.reaction, 1);
    EXPECT_EQ(a->vib.enabled, 1);
    // Loading ends a running vibration but keeps the enabled setting.
    EXPECT_EQ(a->vib.time, 0);
}
}  // namespace
