// The battle records' remaining rules: time marks of the sub clock, the peers' options, the
// character sets finishing opens, the ranked statistics' limits, the time-limit table and the
// replay viewer.
#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle_fixture.h"
#include "port/core/startup_list.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// These tests fill the battle work record, the fake sequence or the fake network state with chosen
// values, call one battle routine and compare what it leaves behind. Most checks run from a table
// of cases, and a case that could inherit marks, options or setup clears the work record before it
// writes its own values. The viewer tests at the end need more: a heap, allocated characters and
// an active replay, which their fixture builds in order. There the steps build on one another,
// since the viewer keeps its mode and side between calls.
u64 Now(int side) { return gBattleWork.events.set[side].now[0]; }
// Reads the first 64-bit word, which is enough here because the time marks are events 0 to 18.
u64 Held(int side) { return gBattleWork.events.set[side].held[0]; }

TEST_F(BattleFixture, TimeMarksFollowTheSubClock) {
    struct Case {
        s16 hours, minutes, seconds;
        u64 marks;  // events 0..18
    };
    // Nine seconds is below the first mark and ten reaches it, giving bit 0. 0x7FF is the low 11
    // bits and 0x7FFFF the full 19. The one-hour row has zero minutes and seconds, so it passes if
    // hours count towards the total.
    const Case cases[] = {
        {0, 0, 9, 0},       {0, 0, 10, 0x1},    {0, 1, 5, 0x7FF},  // 65 s: marks 10 .. 60 s
        {0, 3, 0, 0x7FFFF}, {1, 0, 0, 0x7FFFF},
    };
    for (const Case &c : cases) {
        Battle_ClearWork();
        Fake_Sequence().subClock = BtlClock{0, c.hours, c.minutes, c.seconds, 0, 0};
        Battle_UpdateWork();
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(Now(side), c.marks) << c.minutes << ":" << c.seconds;
            EXPECT_EQ(Held(side), 0u);
        }
        // The clock has not moved, so the same marks are still reached. This update must shift
        // them from now to held and must not raise them as new a second time.
        Battle_UpdateWork();
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(Held(side), c.marks);
            for (int ev = 0; ev < 19; ev++) EXPECT_FALSE(BtlEvent_IsNew(side, ev)) << ev;
        }
    }
    // Paused frames raise nothing.
    Battle_ClearWork();
    Fake_Sequence().subClock = BtlClock{0, 0, 1, 5, 0, 0};
    // The same 65 seconds gave 0x7FF above, so a zero here comes from the pause flag and not from
    // too short a time.
    gBattleWork.flags = kBwPaused;
    Battle_UpdateWork();
    EXPECT_EQ(Now(0), 0u);
}

TEST_F(BattleFixture, PeersOptionsReplaceTheSavedOnes) {
    struct Case {
        int peers, preset;
        s32 camera[2], shake[2];
    };
    save.unk1694 = 2;
    save.unk1698 = 1;
    // Without peers both sides take the saved 2 and 1. With peers each side gets its own pair, and
    // side 1's camera 0 and side 0's shake 0 are the values that differ from the saved ones.
    const Case cases[] = {
        {0, 0, {2, 2}, {1, 1}}, {1, 0, {2, 0}, {0, 1}}, {1, 1, {7, 8}, {9, 6}},  // options a menu set stay
    };
    for (const Case &c : cases) {
        Battle_ClearWork();
        Fake_Net() = FakeNet{c.peers, {2, 0}, {0, 1}};  // as the peers' options words carry them
        // The menu's choice has to be in place before the defaults are applied, because the last
        // row checks that they leave 7, 8, 9 and 6 alone.
        if (c.preset) BattleSetup_SetOptions(7, 8, 9, 6);
        BattleSetup_DefaultOptions();
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(BattleSide_GetOptionA(i), c.camera[i]) << c.peers << c.preset;
            EXPECT_EQ(BattleSide_GetOptionB(i), c.shake[i]) << c.peers << c.preset;
        }
    }
}

TEST_F(BattleFixture, FinishingOpensEveryCharacterWhereTheModeAllows) {
    struct Case {
        int mode, control0, control1;
        bool wide0, wide1;
    };
    // Outside mode 1 the outcome depends on both mode and control: a side with control 2 is opened
    // in modes 2, 4 and 7 but not in 0 or 5, and a side with control 0 keeps its set.
    const Case cases[] = {
        {1, 0, 0, true, true},  // scripted battles: every side, human or not
        {1, 2, 0, true, true},  {0, 0, 2, false, false}, {2, 0, 2, false, true},
        {4, 2, 0, true, false}, {7, 2, 2, true, true},   {5, 2, 2, false, false},
    };
    for (const Case &c : cases) {
        Battle_ClearWork();
        BattleSetup_SetRule(0, c.mode, 0, 0, 0, 0, 0);
        // Each of the four words has a different value, so a word that was kept, opened or mixed
        // up with its neighbour shows in the comparison.
        const BattleCharaBits bits{{0x5, 0x6, 0x7, 0x8, 0, 0, 0, 0}};
        BattleSetup_SetSide(0, c.control0, 0, 1, 0, 0, 0, &bits);
        BattleSetup_SetSide(1, c.control1, 1, 1, 0, 0, 0, &bits);
        BattleSetup_FinishEx(0);
        const bool wide[2] = {c.wide0, c.wide1};
        for (int side = 0; side < 2; side++) {
            const BattleCharaBits &got = BattleSide_Get(side)->charaBits;
            for (int w = 0; w < 3; w++)
                EXPECT_EQ(got.bits[w], wide[side] ? ~u64{0} : bits.bits[w]) << c.mode << " side " << side;
            EXPECT_EQ(got.bits[3], 0x8u);  // only the first three words are opened
        }
    }
}

TEST_F(BattleFixture, RankedStatisticsStopAtTheirLimits) {
    BattleReplay_SetOnlineForTest(1, 0);
    Fake_Sequence().state = 3;
    s32 stats[3];
    // With the two calls below, 1007 hits are reported against a limit of 1000. The combo lengths
    // here run from 0 to 6, so the longest combo is decided by the 150, which is cut to 100.
    for (int i = 0; i < 1005; i++) BattleReplay_RankedHit(i % 7);
    BattleReplay_RankedHit(150);
    BattleReplay_RankedHit(40);  // a shorter combo never lowers the longest
    for (int i = 0; i < 130; i++) BattleReplay_RankedCounter();
    BattleReplay_RankedStats(stats);
    EXPECT_EQ(stats[0], 1000);
    EXPECT_EQ(stats[1], 128);
    EXPECT_EQ(stats[2], 100);

    // Outside the fight state nothing counts; finishing a setup starts them over.
    BattleSetup_FinishEx(0);
    // The setup was finished first, so the old totals are already gone. If this state still
    // counted, the calls below would leave 1 hit, 1 counter and a longest combo of 9.
    Fake_Sequence().state = 4;
    BattleReplay_RankedHit(9);
    BattleReplay_RankedCounter();
    BattleReplay_RankedStats(stats);
    EXPECT_EQ(stats[0], 0);
    EXPECT_EQ(stats[1], 0);
    EXPECT_EQ(stats[2], 0);
}

TEST_F(BattleFixture, TimeLimitsComeFromTheStartUpTable) {
    // The start-up data list may fill it: it lies in the program's writable data.
    // An index outside the table is no limit (never a limit of zero seconds, an instant time-up).
    EXPECT_TRUE(Port_StartupDestOk(Port_Addr(gBattleTimeLimitTbl), sizeof gBattleTimeLimitTbl));
    EXPECT_EQ(Battle_TimeLimitTable(), gBattleTimeLimitTbl);
    const s16 filled[8] = {0, 30, 60, 90, 120, 180, 240, 300};
    std::memcpy(gBattleTimeLimitTbl, filled, sizeof filled);
    struct Case {
        int index, seconds, off;
    };
    // Index 0 and the two indexes outside the table, 8 and -1, report 0 seconds together with the
    // off flag. Callers need that flag to tell no limit from a time that has run out.
    const Case cases[] = {{0, 0, 1}, {1, 30, 0}, {5, 180, 0}, {7, 300, 0}, {8, 0, 1}, {-1, 0, 1}};
    for (const Case &c : cases) {
        gBattleWork.setup.rule.timeLimit = c.index;
        EXPECT_EQ(Battle_GetTimeLimit(), c.seconds) << c.index;
        EXPECT_EQ(Battle_IsTimeLimitOff(), c.off) << c.index;
    }
    // The table is a global that outlives this test, so the sample limits are wiped before another
    // test can read them.
    std::memset(gBattleTimeLimitTbl, 0, sizeof gBattleTimeLimitTbl);
}

// Gives each viewer test two sides of one fighter, allocated characters and a replay marked as
// playing. The memory regions are mapped before the heap is reset, and the setup is filled before
// the characters are allocated.
class ReplayViewer : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        BattleSetup_Clear();
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
            BattleSetup_SetMember(side, 0, 4 + side, 1, 0, 0, F32(0x42C80000), nullptr);
        }
        BtlChar_AllocAll(2);
        BattleReplay_SetActive(1);
        BtlReplay_ResetViewer();
    }
    // The characters go back before the base fixture is torn down. The pad is a global too, so its
    // last press is cleared to keep it out of later tests.
    void TearDown() override {
        BtlChar_FreeAll();
        gPad[0].gamePressed = 0;
        BattleFixture::TearDown();
    }
    // Stands for one frame of input. The whole pressed word is replaced, so a button from the
    // previous step does not carry over.
    static void Press(u32 bits) {
        gPad[0].gamePressed = bits;
        BtlReplay_UpdateViewer();
    }
};

TEST_F(ReplayViewer, HudModeAndSideCycleWithPad0) {
    struct Step {
        u32 pressed;
        u64 flags;
        int mode, side;
    };
    // Each row starts from the mode and side the row before left, so the order matters. Down runs
    // 0, 1, 2, 0 and Up runs back; Left and Right both swap the two sides. Down with Up cancels
    // out, while Down with Left moves mode and side in one call.
    const Step steps[] = {
        {kGameDown, 0, 1, 0},
        {kGameDown, 0, 2, 0},
        {kGameDown, 0, 0, 0},
        {kGameUp, 0, 2, 0},
        {kGameUp, 0, 1, 0},
        {kGameUp, 0, 0, 0},
        {kGameRight, 0, 0, 1},
        {kGameRight, 0, 0, 0},
        {kGameLeft, 0, 0, 1},
        {kGameDown | kGameUp, 0, 0, 1},
        {kGameDown, kBwPaused, 0, 1},  // paused: nothing moves
        {kGameDown | kGameLeft, 0, 1, 0},
    };
    for (const Step &s : steps) {
        gBattleWork.flags = s.flags;
        Press(s.pressed);
        EXPECT_EQ(BtlReplay_GetHudMode(), s.mode) << std::hex << s.pressed;
        EXPECT_EQ(BtlReplay_GetViewSide(), s.side) << std::hex << s.pressed;
    }
}

TEST_F(ReplayViewer, StandsStillWithoutAPlayingReplay) {
    BattleReplay_SetActive(0);
    Press(kGameRight | kGameDown);
    EXPECT_EQ(BtlReplay_GetHudMode(), 0);
    EXPECT_EQ(BtlReplay_GetViewSide(), 0);
    BattleReplay_SetActive(1);
    BattleReplay_Record()->flags |= 1;  // the data ran out
    Press(kGameRight | kGameDown);
    EXPECT_EQ(BtlReplay_GetViewSide(), 0);
    BattleReplay_Record()->flags = 0;
    Press(kGameRight);
    EXPECT_EQ(BtlReplay_GetViewSide(), 1);
    // The clip viewer starts in mode 1; outside a battle the side reads 0.
    BattleReplay_SetOnlineForTest(0, 1);
    // The clip viewer has to be switched on before this reset, because the reset picks the
    // starting mode. It also takes the side back from the 1 reached above to 0.
    BtlReplay_ResetViewer();
    EXPECT_EQ(BtlReplay_GetHudMode(), 1);
    EXPECT_EQ(BtlReplay_GetViewSide(), 0);
    BtlChar_FreeAll();
    EXPECT_EQ(BtlReplay_GetViewSide(), 0);
    // Nothing is checked after this press: with the characters freed, the update just has to
    // return.
    Press(kGameRight);
}

}  // namespace
