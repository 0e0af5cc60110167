// The battle result and the event bits: the finish, the summary of side 0's events, scripted
// waits, interrupts and event numbers out of range.
#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle_fixture.h"

namespace {

// Covers how a battle's outcome is stored and how events pass through their stages. An event is
// raised into the new set, and the next update rotates it into the held set, where it stays until
// a reset or a clear. The summary, the scripted wait and the interrupt build on that rotation, so
// these tests raise first, then update or rotate, and read last. The remaining checks cover frame
// counting and the conversion of a clock to seconds.
TEST_F(BattleFixture, FinishGivesTheWinToTheSideThatWasLetWin) {
    struct Case {
        int winner, reason, winnerOut, quit;
    };
    // The winner passed in stands unless bit 0x20 or 0x40 is set. 0x20 gives 2, 0x40 gives 1 and
    // both together give 3. Reason 0x10 leaves the winner at 8 and sets quit.
    const Case cases[] = {{0, 0x20, 2, 0}, {0, 0x40, 1, 0}, {0, 0x60, 3, 0}, {8, 0x10, 8, 1}, {1, 1, 1, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        BattleResult_Set(c.winner, c.reason);
        BattleResult_Finish();
        EXPECT_EQ(BattleResult_GetFlags(), c.winnerOut) << std::hex << c.reason;
        EXPECT_EQ(gBattleWork.result.quit, c.quit);
    }
}

TEST_F(BattleFixture, RematchReasonsSwitchReplayPlayback) {
    struct Case {
        int before, reason, after;
    };
    // 0x10000 turns playback on and 0x8000 turns it off; with both set, on wins. Reason 1 has
    // neither bit, so playback stays as it was.
    const Case cases[] = {{0, 0x10000, 1}, {1, 0x8000, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0x18000, 1}};
    for (const Case &c : cases) {
        BattleReplay_SetActive(c.before);
        BattleResult_Set(8, c.reason);
        EXPECT_EQ(BattleReplay_IsActive(), c.after) << std::hex << c.reason;
        EXPECT_EQ(Battle_IsRematchRequested(), (c.reason & 0x18000) != 0);
    }
}

TEST_F(BattleFixture, SummaryReadsSide0sHistoryAndItems) {
    struct Case {
        int members;
        u16 item;                      // item of member 0
        std::initializer_list<int> events;  // raised by side 0
        std::initializer_list<int> set, clear;
    };
    // The rows without events or an item show what member count alone does: bit 45 is set with 0,
    // 1 and 2 members, while bit 40 needs the second member.
    const Case cases[] = {
        {1, 0, {}, {3, 37, 45}, {40, 0, 8}},
        {2, 0, {}, {40, 45}, {}},
        {2, 5, {78}, {}, {40, 45}},
        {1, 7, {81, 89, 34, 55, 56, 57, 58, 59, 37, 71}, {0, 8, 25, 47}, {3, 37, 45, 26}},
        {0, 0, {}, {45}, {40}},
    };
    for (const Case &c : cases) {
        Battle_ClearWork();
        gBattleWork.setup.sides[0].memberCount = c.members;
        gBattleWork.setup.sides[0].members[0].items.id[3] = c.item;
        for (int ev : c.events) BtlEvent_Raise(0, ev);
        BtlEvent_Raise(1, 81);  // side 1's events never count
        // No update runs in this test, so the sets are rotated by hand to move the raised events
        // into the history the summary reads.
        BtlEventSet_Rotate(&gBattleWork.events.set[0]);
        BtlEventSet_Rotate(&gBattleWork.events.set[1]);
        BattleResult_Finish();
        const u64 s = BattleResult_GetEventSummary();
        for (int bit : c.set) EXPECT_TRUE((s >> bit) & 1) << "bit " << bit;
        for (int bit : c.clear) EXPECT_FALSE((s >> bit) & 1) << "bit " << bit;
    }
}

TEST_F(BattleFixture, WaitEndsOnTheUpdateAfterEvent77Or78) {
    struct Case {
        int wait, side, ev, waitAfter;
    };
    const Case cases[] = {{1, 0, 77, 0}, {1, 1, 77, 0}, {1, 1, 78, 0}, {1, 0, 76, 1}, {0, 0, 77, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        // The setter takes the opposite sense of the table's wait column, so a wait of 1 passes 0
        // here.
        BtlEvent_SetWaitOff(!c.wait);
        BtlEvent_Raise(c.side, c.ev);
        BtlEvent_Update();
        EXPECT_EQ(gBattleWork.events.waitFlag, c.waitAfter) << c.ev;
        EXPECT_EQ(BtlEvent_IsWaitOff(), !c.waitAfter);
    }
}

TEST_F(BattleFixture, InterruptIsGrantedAtTheNextUpdate) {
    Battle_ClearWork();
    // Input is locked at once, before the interrupt is granted. The update then clears the request
    // and the lock and raises event 76 for both sides.
    BtlEvent_BeginInterrupt();
    EXPECT_TRUE(gBattleWork.flags & kBwInputLocked);
    BtlEvent_Update();
    EXPECT_EQ(gBattleWork.events.interrupt, 0);
    EXPECT_FALSE(gBattleWork.flags & kBwInputLocked);
    // Raised in `now` before the rotation: new to the step that reads `prev` next, held after.
    EXPECT_TRUE(BtlEvent_WasRaised(0, 76));
    EXPECT_TRUE(BtlEvent_WasRaised(1, 76));
}

TEST_F(BattleFixture, EventsRiseOnceAndStayHeld) {
    Battle_ClearWork();
    BtlEvent_Raise(3, 100);  // side 3 is side 1's set
    EXPECT_TRUE(BtlEvent_IsNew(1, 100));
    EXPECT_FALSE(BtlEvent_WasRaised(1, 100));
    BtlEvent_Update();
    EXPECT_FALSE(BtlEvent_IsNew(1, 100));
    EXPECT_TRUE(BtlEvent_WasRaised(1, 100));
    BtlEvent_Update();
    // Side -1 also reaches side 1's set, as side 3 did, and a second update has not dropped the
    // event.
    EXPECT_TRUE(BtlEvent_WasRaised(-1, 100));
    gBattleWork.events.script = 44;
    // The reset empties the event sets but must keep the script number.
    BtlEvent_Reset();
    EXPECT_FALSE(BtlEvent_WasRaised(1, 100));
    EXPECT_EQ(gBattleWork.events.script, 44);
}

TEST_F(BattleFixture, EventNumbersOutOfRangeAreIgnored) {
    Battle_ClearWork();
    // 128 is the first number past the end. Split into 64-bit words, -64 would fall in word -1 and
    // 191 in word 2, both outside the set, so they must be refused before indexing.
    for (int ev : {-1, -64, 128, 191, 100000}) {
        BtlEvent_Raise(0, ev);
        EXPECT_EQ(BtlEvent_IsNew(0, ev), 0) << ev;
        EXPECT_EQ(BtlEvent_WasRaised(0, ev), 0) << ev;
    }
    const BattleEventSet zero{};
    EXPECT_EQ(std::memcmp(&gBattleWork.events.set[0], &zero, sizeof zero), 0);
}

TEST_F(BattleFixture, PausedFramesAreNotCounted) {
    struct Case {
        u64 flags;
        int frames;
    };
    const Case cases[] = {{0, 1}, {0x100, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        gBattleWork.flags = c.flags;
        BtlEvent_Raise(0, 72);
        Battle_UpdateWork();
        EXPECT_EQ(gBattleWork.result.frames, c.frames);
    }
}

TEST_F(BattleFixture, ClockSecondsSignExtend) {
    BtlClock c{};
    c.hours = 1;
    c.minutes = 2;
    c.seconds = 5;
    // 1 x 3600 + 2 x 60 + 5 = 3725.
    EXPECT_EQ(BtlClock_ToSeconds(&c), 3725);
    c.hours = 0;
    c.minutes = -1;
    c.seconds = 0;
    // The minutes keep their sign when widened. Read as an unsigned 16-bit value, -1 would count
    // as 65535 minutes.
    EXPECT_EQ(BtlClock_ToSeconds(&c), -60);
}

}  // namespace
