// The board game's day events run as the day screen runs them: every waiting line confirmed,
// questions answered, queued changes shown and applied.
#include <algorithm>
#include <deque>
#include <functional>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "maths/rand.h"
#include "menu/challenge/sim_events.h"
#include "menu/challenge/sim_games.h"
#include "menu/challenge/sim_rules.h"
#include "menu/core/progress.h"
#include "port/core/platform_random.h"
#include "sys/pad.h"
#include "support/board_files.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

ViewProgress sProgress;
SaveData sSave;
// Filled by the third show hook. The players below clear it before each event call, so it holds
// the commands of the latest call only.
std::vector<int> sCmds;

struct Played {
    std::vector<s32> lines;  // every line that waited for confirm, questions included
    // Counts SimEvent_Run calls, the event's own frames; passes spent on confirms, questions and
    // changes are left out.
    int calls = 0;
    bool ended = false;
};

class BoardEventsTest : public ::testing::Test {
public:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        // Static, so that the table whose address is handed over outlives SetUp.
        static const SimShowHooks kHooks = {[](int, int) {}, [](const char *, const char *) {},
                                            [](int c) { sCmds.push_back(c); }, [](int) {}};
        Sim_SetShowHooksForTest(&kHooks);
        pack = boardfile::Tables();
        ASSERT_EQ(SimPack_Read(boardfile::View(pack), &tables), 1);
        Sim_ResetRun();
        SimDay_Reset(&day, &tables);
        SimDay_Use(&day);
        run = Sim_State();
        // The run starts at the top level; a test about gaining a level has to lower it first.
        run->level = kSimLevelMax;
        // A fixed seed makes the random choices repeat from run to run.
        Rand_Seed(3);
    }
    void TearDown() override {
        // The day is a member of this fixture, so the module must let go of it before it is
        // destroyed.
        SimDay_Use(nullptr);
        Sim_SetShowHooksForTest(nullptr);
        records.Restore();
    }
    // The first pass applies the change already on show; later passes ask for the next one and
    // show it before applying. Stats up to kSimStatDefence take a single step. The others run
    // frame by frame until SimDay_ApplyFrame returns 0, with the level-up bit of the mask cleared
    // after each unfinished frame.
    void ApplyShown() {
        for (bool first = true; first || SimDay_NextChange() >= 0; first = false) {
            if (!first) SimDay_ShowChange();
            if (day.chg.stat <= kSimStatDefence) {
                SimDay_ApplyShownStep();
                continue;
            }
            SimDay_StartApplying();
            for (int f = 0; SimDay_ApplyFrame() && f < 100000; f++) day.chg.mask &= ~kSimMaskLevelUp;
        }
    }
    // Plays one event to its end, giving the same answer to each question. Flags are not reset
    // here: callers pass some in, such as a forced training outcome, and read others afterwards.
    Played Play(s32 event, bool yes) {
        Played p;
        day.event = event;
        day.seq = day.seqTimer = 0;
        day.state = kSimStateEvent;
        // The guard turns an event that never finishes into ended == false instead of a hang.
        for (int guard = 0; guard < 5000; guard++) {
            day.flags &= ~kSimDayInputHeld;
            if (day.flags & kSimDayWaitConfirm) {
                p.lines.push_back(day.msgLine);
                day.flags &= ~kSimDayWaitConfirm;
                continue;
            }
            if (day.state == kSimStateQuestion) {
                p.lines.push_back(day.msgLine);
                day.answer = yes;
                day.state = kSimStateEvent;
                continue;
            }
            if (day.state == kSimStateChange) {
                // Command 26 as the last one of the previous event call means there are changes to
                // apply; otherwise the day just goes back to the event.
                if (!sCmds.empty() && sCmds.back() == 26) ApplyShown();
                day.state = kSimStateEvent;
                continue;
            }
            sCmds.clear();
            p.calls++;
            if (SimEvent_Run(&day, event)) {
                p.ended = true;
                break;
            }
        }
        return p;
    }
    bool Has(const Played &p, s32 line) { return std::find(p.lines.begin(), p.lines.end(), line) != p.lines.end(); }
    boardfile::Pack pack;
    SimTables tables{};
    SimDay day{};
    SimState *run = nullptr;
    MenuRecordsSwap records;
};

// Numbers outside the table, a negative one included, must finish on the first call without
// showing a line.
TEST_F(BoardEventsTest, EventsPastTheTableEndAtOnce) {
    for (s32 e : {s32{kSimEventNone}, 99, -1}) {
        const Played p = Play(e, true);
        EXPECT_TRUE(p.ended);
        EXPECT_EQ(p.calls, 1);
        EXPECT_TRUE(p.lines.empty());
    }
}

// Points are counted in hundreds. Event 13 costs 100 of them and event 23 costs 200, so the pairs
// sit exactly on the price and one below it.
TEST_F(BoardEventsTest, APurchaseWithExactlyThePriceSucceeds) {
    const struct {
        s32 event, hundreds;
        bool bought;
        s32 paidLine, poorNoLine;
    } cases[] = {{13, 100, true, 118, 119}, {13, 99, false, 118, 119}, {23, 200, true, 142, 141},
                 {23, 199, false, 142, 141}};
    for (const auto &c : cases) {
        run->stat[kSimStatPoints] = c.hundreds;
        // Cleared for each case, because a purchase in event 23 sets kSimDayForceBest and the
        // check at the end must see this case's flag alone.
        day.flags = 0;
        const Played p = Play(c.event, true);
        ASSERT_TRUE(p.ended) << c.event;
        EXPECT_EQ(Has(p, c.paidLine), c.bought) << c.event << " " << c.hundreds;
        EXPECT_EQ(Has(p, kSimLineTooPoor), !c.bought);
        if (!c.bought) {
            // Line 215, then the no branch's line.
            const auto at = std::find(p.lines.begin(), p.lines.end(), kSimLineTooPoor);
            ASSERT_NE(at + 1, p.lines.end());
            EXPECT_EQ(*(at + 1), c.poorNoLine);
        }
        // Having exactly the price leaves 0, and a refusal takes nothing.
        EXPECT_EQ(run->stat[kSimStatPoints], c.bought ? 0 : c.hundreds);
        EXPECT_EQ(p.lines.back(), kSimLineWear);
        EXPECT_EQ((day.flags & kSimDayForceBest) != 0, c.event == 23 && c.bought);
    }
}

// The best flag gives outcome 5 and the worst flag outcome 0, the two ends of the range; with
// neither flag and repeat at 2 the outcome is 3. The same index picks the text line and the health
// change in row 1 of the training table.
TEST_F(BoardEventsTest, TrainingTakesTheForcedOutcomeAndShowsItsChanges) {
    const struct {
        s32 flags, repeat, outcome;
    } cases[] = {{kSimDayForceBest, 2, 5}, {kSimDayForceWorst, 0, 0}, {0, 2, 3}};
    for (const auto &c : cases) {
        day.flags = c.flags;
        day.repeat = c.repeat;
        run->stat[kSimStatHealth] = 50;
        const Played p = Play(1, true);
        ASSERT_TRUE(p.ended);
        EXPECT_EQ(p.lines, (std::vector<s32>{kSimLineTrain, kSimLineTrainOutcome + c.outcome}));
        EXPECT_EQ(gSimTrainOutcome1, c.outcome);
        EXPECT_EQ(run->stat[kSimStatHealth], 50 + tables.train[1].hp[c.outcome]);
    }
}

// A rest adds 25 health (40 to 65) and the day's wear takes one point of attack. A full rest goes
// straight to 100, whatever is missing.
TEST_F(BoardEventsTest, RestWaitsThenHealsAndWears) {
    run->stat[kSimStatHealth] = 40;
    run->stat[kSimStatAttack] = 5;
    const Played p = Play(kSimEventRest, true);
    EXPECT_EQ(p.lines, (std::vector<s32>{kSimLineRest, kSimLineWear}));
    EXPECT_GE(p.calls, 60);
    EXPECT_EQ(run->stat[kSimStatHealth], 65);
    EXPECT_EQ(run->stat[kSimStatAttack], 4);
    run->stat[kSimStatHealth] = 30;
    Play(kSimEventFullRest, true);
    EXPECT_EQ(run->stat[kSimStatHealth], 100);
}

TEST_F(BoardEventsTest, TheMasterRaisesTheLevelAndSkipsTheWeek) {
    run->level = 0;
    run->stat[kSimStatPoints] = 0;
    const Played p = Play(29, true);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(run->level, 1);
    EXPECT_TRUE(day.flags & kSimDayWeekSkip);
    EXPECT_EQ(p.lines.back(), 174);
    // Declined: nothing changes but the wear.
    day.flags = 0;
    // The level is already 1 from the accepted round, so the check shows that declining adds no
    // second level.
    const Played no = Play(29, false);
    EXPECT_TRUE(Has(no, 168));
    EXPECT_EQ(run->level, 1);
    EXPECT_FALSE(day.flags & kSimDayWeekSkip);
}

// The three rounds build on each other. The item goes first and the points stay at 500; with no
// item left the second round takes 50; with no points either, the third takes 5 defence.
TEST_F(BoardEventsTest, TheThiefTakesAnItemBeforePoints) {
    run->item[0] = 40;
    run->stat[kSimStatPoints] = 500;
    const Played p = Play(35, true);
    EXPECT_TRUE(Has(p, 208));
    EXPECT_EQ(SimDay_CountItems(), 0);
    EXPECT_EQ(run->stat[kSimStatPoints], 500);
    const Played q = Play(35, true);
    EXPECT_TRUE(Has(q, 209));
    EXPECT_EQ(run->stat[kSimStatPoints], 450);
    run->stat[kSimStatPoints] = 0;
    run->stat[kSimStatDefence] = 6;
    const Played r = Play(35, true);
    EXPECT_TRUE(Has(r, 179));
    EXPECT_EQ(run->stat[kSimStatDefence], 1);
}

TEST_F(BoardEventsTest, BoughtMissionPagesStopAtTwenty) {
    // The counter starts at its limit, so the purchase goes through its lines without raising it
    // to 21.
    sSave.unk20C = 20;
    run->stat[kSimStatPoints] = 300;
    const Played p = Play(17, true);
    EXPECT_TRUE(Has(p, 124));
    EXPECT_EQ(sSave.unk20C, 20);
}

TEST_F(BoardEventsTest, HealthLostToAnEventStopsAtTwenty) {
    // Event 33 costs three tenths of health; from 25 that would be 18.
    run->stat[kSimStatHealth] = 25;
    day.cur[0] = kSimCmdEvent;
    const Played p = Play(33, true);
    EXPECT_TRUE(p.ended);
    EXPECT_EQ(run->stat[kSimStatHealth], 20);
    // Besides the health loss, the event sets both low bits of off and tells the day not to
    // advance.
    EXPECT_EQ(run->off & 3, 3);
    EXPECT_TRUE(day.flags & kSimDayNoAdvance);
}

// The card game against a clip that raises each trigger the frame after its command: the
// player picks the lowest card left, or a wrong one first. Returns the calls between the first
// pick and the win or lose text, and the commands seen.
struct CardRun {
    // Stays at -1 if neither the win nor the lose text comes up.
    int pickToText = -1;
    std::vector<int> cmds;
    Played played;
};

CardRun PlayCards(BoardEventsTest &t, bool wrongFirst);

// The wait is measured in event calls. One wrong pick reveals a single card (command 39) before
// the lose text, and costs 5 attack.
TEST_F(BoardEventsTest, AWrongFirstCardLosesSixtyFramesLater) {
    Port_Srand(77);
    run->stat[kSimStatAttack] = 10;
    const CardRun r = PlayCards(*this, true);
    EXPECT_TRUE(r.played.ended);
    EXPECT_EQ(r.pickToText, 60);
    EXPECT_EQ(std::count(r.cmds.begin(), r.cmds.end(), kSimCardCmdLose), 1);
    EXPECT_EQ(std::count(r.cmds.begin(), r.cmds.end(), kSimCardCmdWin), 0);
    EXPECT_EQ(std::count(r.cmds.begin(), r.cmds.end(), 39), 1);  // the other cards stay hidden
    EXPECT_TRUE(Has(r.played, 163));
    EXPECT_EQ(run->stat[kSimStatAttack], 5);  // the loss; the game has no wear of its own
}

// Each card picked in order is revealed once, so command 39 appears as often as there are cards.
// The table holds full points while the stat counts hundreds, hence the division by 100.
TEST_F(BoardEventsTest, CardsInOrderWinPointsAndAttack) {
    Port_Srand(78);
    run->stat[kSimStatPoints] = 0;
    const CardRun r = PlayCards(*this, false);
    EXPECT_TRUE(r.played.ended);
    EXPECT_EQ(std::count(r.cmds.begin(), r.cmds.end(), 39), gSimTrain0[0].param);
    EXPECT_EQ(std::count(r.cmds.begin(), r.cmds.end(), kSimCardCmdWin), 1);
    EXPECT_TRUE(Has(r.played, 162));
    EXPECT_EQ(run->stat[kSimStatPoints], gSimTrain0[0].points / 100);
    EXPECT_EQ(run->stat[kSimStatAttack], 5);
}

// A mini-game event answered yes, against a clip the test scripts: `before` sets the pad and
// may queue triggers before each call, `after` queues the triggers a command raises.
Played PlayGame(BoardEventsTest &t, s32 event, const std::function<void(SimDay &, std::deque<s32> &)> &before,
                const std::function<void(int, std::deque<s32> &)> &after, std::vector<int> *cmds) {
    Played p;
    SimDay &day = t.day;
    day.event = event;
    day.seq = day.seqTimer = 0;
    day.state = kSimStateEvent;
    std::deque<s32> trig;
    for (int guard = 0; guard < 20000; guard++) {
        day.flags &= ~kSimDayInputHeld;
        if (day.flags & kSimDayWaitConfirm) {
            p.lines.push_back(day.msgLine);
            day.flags &= ~kSimDayWaitConfirm;
            continue;
        }
        if (day.state == kSimStateQuestion) {
            day.answer = 1;
            day.state = kSimStateEvent;
            continue;
        }
        if (day.state == kSimStateChange) {
            if (!sCmds.empty() && sCmds.back() == 26) t.ApplyShown();
            day.state = kSimStateEvent;
            continue;
        }
        // The pad is cleared on each call, so a press set by `before` lasts for one frame.
        day.padPressed = day.padRepeat = 0;
        before(day, trig);
        // One trigger is handed over per call and then dropped, so triggers queued together arrive
        // on successive frames.
        day.gameTrig = trig.empty() ? 0 : trig.front();
        if (!trig.empty()) trig.pop_front();
        sCmds.clear();
        p.calls++;
        const bool ended = SimEvent_Run(&day, event);
        for (int c : sCmds) {
            cmds->push_back(c);
            // This runs after the event call, so a trigger raised by a command is seen on the next
            // call at the earliest.
            after(c, trig);
        }
        if (ended) {
            p.ended = true;
            break;
        }
    }
    return p;
}

TEST_F(BoardEventsTest, TheSwapGameIsWonOnTheMarkedFigureOnly) {
    for (bool pickTarget : {true, false}) {
        Rand_Seed(pickTarget ? 5 : 6);
        run->stat[kSimStatDefence] = 10;
        run->stat[kSimStatPoints] = 0;
        std::vector<int> cmds;
        const Played p = PlayGame(
            *this, 34,
            [&](SimDay &d, std::deque<s32> &) {
                // No press until the required number of swaps is done and the swap state is back
                // at 0.
                if (gSimSwapCount < gSimTrain2[0].param || gSimSwapState != 0) return;
                // Adding 2 modulo 5 always lands on a different figure: target 4 gives 1.
                d.cur[3] = pickTarget ? gSimSwapTarget : (gSimSwapTarget + 2) % 5;
                d.padPressed = kGameCross;
            },
            [](int c, std::deque<s32> &q) {
                const s32 raise = c == 45 ? 0x1 : c == 48 ? 0x10 : c == 49 ? 0x4 : c == 50 || c == 51 ? 0x2 : c == 52 ? 0x20 : 0;
                // Commands without a trigger queue nothing; a queued 0 would delay the triggers
                // behind it by a frame.
                if (raise) q.push_back(raise);
            },
            &cmds);
        ASSERT_TRUE(p.ended);
        EXPECT_EQ(gSimSwapCount, gSimTrain2[0].param);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), pickTarget ? kSimSwapCmdWin : kSimSwapCmdLose), 1);
        EXPECT_EQ(run->stat[kSimStatDefence], pickTarget ? 15 : 5);
        EXPECT_EQ(run->stat[kSimStatPoints], pickTarget ? gSimTrain2[0].points / 100 : 0);
        EXPECT_EQ(Has(p, 204), pickTarget);
        EXPECT_EQ(Has(p, 205), !pickTarget);
    }
}

TEST_F(BoardEventsTest, TheRockGameNeedsEveryRockHit) {
    // Row 1: two rocks at 3 pixels a frame. A shot arrives the frame after it is fired.
    day.rank[1] = 1;
    for (bool missFirst : {false, true}) {
        run->stat[kSimStatAttack] = 10;
        std::vector<int> cmds;
        int rock = 0;
        const Played p = PlayGame(
            *this, 32,
            [&](SimDay &d, std::deque<s32> &) {
                const bool skip = missFirst && rock == 0;
                // The shot is fired while the rock is between -360 and -399. At 3 pixels a frame
                // it cannot jump over that window, and the flag test holds back the press while
                // bit 0 is set.
                if (!skip && !(gSimRockFlags & 1) && gSimRockX <= -360 && gSimRockX > -400) d.padPressed = kGameCross;
                // `rock` moves to 1 when the second rock stands at its start with one left; until
                // then the missing run does not shoot.
                if (gSimRockX == 0 && rock == 0 && gSimRockLeft == 1) rock = 1;
            },
            [](int c, std::deque<s32> &q) {
                const s32 raise = c == 55 ? 0x1 : c == 56 ? 0x10 : c == 57 ? 0x4 : c == 59 || c == 60 ? 0x2 : c == 61 ? 0x8 : 0;
                if (raise) q.push_back(raise);
            },
            &cmds);
        ASSERT_TRUE(p.ended);
        EXPECT_EQ(gSimRockHits, missFirst ? 1 : 2);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), missFirst ? kSimRockCmdLose : kSimRockCmdWin), 1);
        EXPECT_EQ(run->stat[kSimStatAttack], missFirst ? 5 : 15);
        EXPECT_TRUE(Has(p, 191));
    }
}

// Uses its own loop instead of PlayGame because it must follow when cards may be picked and time
// the gap from the deciding pick to the result text.
CardRun PlayCards(BoardEventsTest &t, bool wrongFirst) {
    CardRun r;
    SimDay &day = t.day;
    day.event = 28;
    day.seq = day.seqTimer = 0;
    day.state = kSimStateEvent;
    std::deque<s32> trig;
    // `playing` begins with trigger 0x10, the answer to command 38. `revealing` spans command 39
    // to trigger 0x4, and no card is picked in between.
    bool playing = false, revealing = false;
    int calls = 0, pickAt = -1;
    for (int guard = 0; guard < 5000; guard++) {
        day.flags &= ~kSimDayInputHeld;
        if (day.flags & kSimDayWaitConfirm) {
            r.played.lines.push_back(day.msgLine);
            day.flags &= ~kSimDayWaitConfirm;
            continue;
        }
        if (day.state == kSimStateQuestion) {
            day.answer = 1;
            day.state = kSimStateEvent;
            continue;
        }
        if (day.state == kSimStateChange) {
            if (!sCmds.empty() && sCmds.back() == 26) t.ApplyShown();
            day.state = kSimStateEvent;
            continue;
        }
        day.gameTrig = trig.empty() ? 0 : trig.front();
        if (!trig.empty()) trig.pop_front();
        if (day.gameTrig & 0x10) playing = true;
        // The reveal's end moves the cursor on; the player presses a frame later.
        const bool revealEnds = day.gameTrig & 0x4;
        if (revealEnds) revealing = false;
        day.padPressed = 0;
        // Once the deciding pick is known (pickAt set), no more presses are made, so nothing
        // disturbs the wait being measured.
        if (playing && !revealing && !revealEnds && pickAt < 0 && gSimCardNext >= 0 && !SimEv28_AllPicked()) {
            for (int at = 0; at < gSimCardCount; at++) {
                const bool lowest = gSimCardShown[at] == gSimCardOrder[gSimCardNext];
                // Later matches overwrite earlier ones, so the wrong pick is the last position
                // whose card is not the lowest left.
                if (wrongFirst ? !lowest : lowest) day.cur[3] = at;
            }
            day.padPressed = kGameCross;
        }
        sCmds.clear();
        calls++;
        const bool ended = SimEvent_Run(&day, 28);
        for (int c : sCmds) {
            r.cmds.push_back(c);
            // Two triggers for one command: 0x1 reaches the event on the next call and 0x8 on the
            // one after.
            if (c == 36) trig.insert(trig.end(), {0x1, 0x8});
            if (c == 38) trig.push_back(0x10);
            if (c == 39) {
                revealing = true;
                trig.push_back(0x4);
                // Read after the event call, so the card state already includes this pick. A
                // negative gSimCardNext, or no card left to pick, marks it as the deciding one.
                if (pickAt < 0 && (gSimCardNext < 0 || SimEv28_AllPicked())) pickAt = calls;
            }
            if (c == kSimCardCmdWin || c == kSimCardCmdLose) {
                // Both numbers count event calls, so lines confirmed along the way do not lengthen
                // the gap.
                r.pickToText = calls - pickAt;
                trig.push_back(0x2);
            }
            if (c == 42) trig.push_back(0x20);
        }
        if (ended) {
            r.played.ended = true;
            break;
        }
    }
    return r;
}

}  // namespace
