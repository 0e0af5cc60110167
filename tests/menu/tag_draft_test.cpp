// The tag-team draft on a fake room (seats, turns, confirmations, a millisecond clock) and a fake
// screen that stands in for the team select's record calls: the turn timer and its auto-confirm,
// the deferred undo, the roster pages and checks, the backups and the whole offline draft.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../src/menu/select/tag_draft_private.h"
#include "gfx/dma.h"
#include "menu/select/tag_draft.h"
#include "menu/select/team_sel.h"
#include "menu_tables_fixture.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// An in-memory room that the kFakeRoom hooks read and change. Tests set its fields directly to
// play the part of the server or of other players, and read back the log to see what the draft
// asked of it and on which frame.
struct FakeRoom {
    int phase = kTagPhaseSelect, local = 0, capacity = 2, host = 1, v2 = 0, offlineMode = 1, custom = 0,
        network = 0, ffa = 0, stage = -1, bgm = -1, draftPending = 0, cancelResult = 1, configureResult = 1;
    // With 0, a sent choice is logged but the seat stays unconfirmed, so an online test decides on
    // which frame the confirmation arrives by writing confirmed[] itself.
    int applyLocally = 1;  // offline rooms confirm a choice as it is sent
    int second = -1;       // a split-screen room's second player's seat, drafted here too
    std::string error;
    // These arrays are indexed by seat number. index[] is the seat's position within its team, so
    // seat 7 can be position 0 of team 1. A seat that was never set reads as team 0, position 0.
    int team[kTagSeats] = {}, index[kTagSeats] = {}, confirmed[kTagSeats] = {}, chara[kTagSeats] = {},
        costume[kTagSeats] = {}, cpu[kTagSeats] = {};
    std::string name[kTagSeats];
    unsigned clock = 0;
    std::vector<std::string> log;
    // Advanced by the screen's pad read hook, so anything logged before the first read carries the
    // prefix f0.
    int frame = 0;

    void Seat(int s, int t, int idx, int isCpu = 0) {
        team[s] = t;
        index[s] = idx;
        cpu[s] = isCpu;
        name[s] = "P" + std::to_string(s);
    }
    // Gives the seat that drafts on this machine now, or -1. In each team the unconfirmed seat
    // with the lowest position is next, and it counts if it is the local seat, the second player
    // or a computer seat on the host. Team 0 is asked first; if its next seat belongs to a remote
    // player, team 1 is still tried, so both teams can draft at once.
    int DraftSeat() const {
        if (phase != kTagPhaseSelect) return -1;
        for (int t = 0; t < 2; t++) {
            int best = -1;
            for (int s = 0; s < std::min(capacity, static_cast<int>(kTagSeats)); s++)  // a room may claim more seats than it holds
                if (team[s] == t && !confirmed[s] && (best < 0 || index[s] < index[best])) best = s;
            if (best >= 0 && (best == local || best == second || (host && cpu[best]))) return best;
        }
        return -1;
    }
    // The frame prefix lets a test pin an event to its frame, as in "f3 command 4 12 1".
    void Note(const std::string &what) { log.push_back("f" + std::to_string(frame) + " " + what); }
};
// The hook lambdas capture nothing, so they reach the running test's room through this pointer.
// SetUp aims it at the fixture's member, which is why tests may assign a fresh FakeRoom to that
// member without setting the pointer again.
FakeRoom *gRoom;

// Applies a choice to whichever seat is drafting. The seat has to be read before confirmed is set,
// because setting it moves DraftSeat on to the next seat.
void Confirm(int chara, int costume) {
    const int s = gRoom->DraftSeat();
    if (!gRoom->applyLocally || s < 0) return;
    gRoom->confirmed[s] = 1;
    gRoom->chara[s] = chara;
    gRoom->costume[s] = costume;
}

// The entries are matched to the members of TagDraftRoom by position, so they must stay in the
// order of its declaration; two neighbours with the same signature could be swapped without a
// compile error.
const TagDraftRoom kFakeRoom = {
    [] {},
    [] { return gRoom->phase; },
    [] { return gRoom->local; },
    [] { return gRoom->capacity; },
    [](int s) { return gRoom->team[s]; },
    [](int s) { return gRoom->index[s]; },
    [](int s) { return gRoom->confirmed[s]; },
    [](int s) { return gRoom->chara[s]; },
    [](int s) { return gRoom->costume[s]; },
    [](int s) { return gRoom->name[s].c_str(); },
    [](int s) { return gRoom->cpu[s]; },
    [] { return gRoom->DraftSeat(); },
    [] { return gRoom->v2; },
    [] { return gRoom->offlineMode; },
    [] { return gRoom->custom; },
    [] { return gRoom->network; },
    [] { return gRoom->host; },
    [] { return 0; },
    [] { return gRoom->ffa; },
    [] { return gRoom->stage; },
    [] { return gRoom->bgm; },
    [] { return gRoom->error.c_str(); },
    [] { return gRoom->draftPending; },
    [](int c, int k, const u16 *) {
        gRoom->Note("choice " + std::to_string(c) + " " + std::to_string(k));
        Confirm(c, k);
    },
    [](int a, int x, int y) {
        gRoom->Note("command " + std::to_string(a) + " " + std::to_string(x) + " " + std::to_string(y));
        // Command 4 carries a fighter and a costume and confirms the seat just as a choice does.
        // The timeout tests look for this command, while a confirm by pad shows up as "choice".
        if (a == 4) Confirm(x, y);
    },
    [](int s) {
        // Logged before the check, so a count of "withdraw" includes requests the room turns down
        // because the seat has no confirmed choice.
        gRoom->Note("withdraw " + std::to_string(s));
        if (!gRoom->confirmed[s]) return 0;
        gRoom->confirmed[s] = 0;
        return 1;
    },
    [] {
        gRoom->Note("cancel");
        return gRoom->cancelResult;
    },
    [] {
        gRoom->Note("reselect");
        for (int &c : gRoom->confirmed) c = 0;
        return 1;
    },
    [](int st, int mu, int) { gRoom->Note("arena " + std::to_string(st) + " " + std::to_string(mu)); },
    [] { gRoom->Note("close"); },
    [] { return gRoom->clock; },
    [](unsigned ms) {
        // Lets the draft's own timeout fixture move time forward; otherwise the clock stands still
        // unless a test's onFrame sets it.
        gRoom->clock += ms;
        gRoom->Note("advance " + std::to_string(ms));
    },
    [] { gRoom->Note("clear items"); },
    [](int s, int c, const u16 *) { gRoom->Note("items " + std::to_string(s) + " " + std::to_string(c)); },
    [](int st, int mu) { gRoom->Note("set arena " + std::to_string(st) + " " + std::to_string(mu)); },
    [] {
        gRoom->Note("configure");
        return gRoom->configureResult;
    },
};

// The screen: a record with a grid of fighters 10..22 on both sides (cell 13 empty), stages
// {0, 1, 35, 36, 37, 38, 5} and music {3, 4, 24}; input completes the member on confirm.
struct FakeScreen {
    std::map<int, u32> presses;             // frame -> pad 0 presses
    // Called from the pad read hook after the frame number and presses are set, so a phase or
    // confirmation changed here already counts for the same frame.
    std::function<void(int frame)> onFrame;  // before the frame's room poll
    std::vector<int> seconds;                // header seconds after each frame
    // maxFrames is the stop for a run that does not end by itself: past it the room's phase
    // becomes 0. allocFails makes the allocation hook return 0.
    int fadingOut = 0, inits = 0, maxFrames = 600, allocFails = 0;
    // Column 2 of row 0 is fighter 12, which is why so many expectations read "12 1".
    int hoverCol = 2, hoverCostume = 1;  // slot 0's cursor from frame 2
    // A copy of the live save as it stood when the screen opened, taken to show that the draft had
    // changed it by then.
    std::vector<u8> saveAtInit;
    GAddr stageIds = 0, bgmIds = 0;
};
FakeScreen *gScreen;

// Builds the screen record on the emulated heap and publishes it through gTeamSel. The roster and
// arena tests call it directly to get a record without running the whole draft.
void FakeInit(s32) {
    gScreen->inits++;
    const GAddr at = Heap_Alloc(sizeof(TeamSel), 32, 0, 0);
    // A fatal assertion returns from this function only; the test goes on, with gTeamSel still
    // unset.
    ASSERT_NE(at, 0u);
    TeamSel *ts = Port_Ptr<TeamSel>(at);
    std::memset(ts, 0, sizeof *ts);
    for (int side = 0; side < 2; side++) {
        // Cells 0 to 12 hold fighters 10 to 22 and the last cell holds 162, which the roster tests
        // expect to be refused as a fighter.
        for (int i = 0; i < 14; i++) ts->grid[side][i].id = i == 13 ? 162 : 10 + i;
        ts->cellCount[side] = ts->masterCount[side] = 14;
        ts->rows[side] = 2;
        // After the memset a member would read as fighter 0, so empty slots have to be marked with
        // -1.
        for (TsMember &m : ts->sideData[side].member) m.chara = -1;
    }
    static const s32 kStages[] = {0, 1, 35, 36, 37, 38, 5};
    static const s32 kMusic[] = {3, 4, 24};
    gScreen->stageIds = Heap_Alloc(sizeof kStages, 16, 0, 0);
    gScreen->bgmIds = Heap_Alloc(sizeof kMusic, 16, 0, 0);
    std::memcpy(Port_Ptr<void>(gScreen->stageIds), kStages, sizeof kStages);
    std::memcpy(Port_Ptr<void>(gScreen->bgmIds), kMusic, sizeof kMusic);
    ts->stageIds = gScreen->stageIds;
    ts->bgmIds = gScreen->bgmIds;
    ts->stageCount = 7;
    ts->bgmCount = 3;
    ts->players = 1;  // as the draft opens the screen: one pad slot per side
    ts->battleType = 1;
    gTeamSel.addr = at;
    if (gSaveData) {
        const u8 *p = reinterpret_cast<const u8 *>(gSaveData.get());
        gScreen->saveAtInit.assign(p, p + kSaveDataSize);
    }
}

// A reduced form of the screen's input: one Cross completes a member with no plate or costume
// step, so a scripted draft needs a single press per seat.
void FakeInput(s32 *) {
    TeamSel *ts = gTeamSel.get();
    // With the map open the press belongs to the stage, and the early return keeps the same Cross
    // from also confirming a fighter.
    if (ts->flags & kTsMapOpen) {
        if (gPad[0].gamePressed & kGameCross) ts->flags |= kTsBattleChosen | kTsCountdown;
        return;
    }
    for (int side = 0; side < 2; side++) {
        TeamSelSide &sd = ts->sideData[side];
        const u32 pressed = gPad[side].gamePressed;
        if (sd.state == kTsGrid && (pressed & kGameCross)) {
            TsMember &m = sd.member[sd.cur];
            // The grid is seven cells wide: column 2 of row 0 is cell 2, fighter 12, and column 0
            // of row 1 is cell 7, fighter 17.
            m.chara = ts->grid[side][m.col + m.row * 7].id;
            // The count grows only when the cursor stands just past the last member. Choosing
            // again for an earlier slot, such as slot 1 of 3, leaves it at 3.
            if (sd.cur == sd.memberCount) sd.memberCount++;
            sd.cur++;
            sd.state = kTsTeam;
        } else if (sd.state != kTsGrid && (pressed & kGameTriangle)) {
            // Logged so that a test can tell whether a Triangle press reached the side's own input
            // or was taken by the draft first.
            gRoom->Note("side back " + std::to_string(side));
            sd.state = kTsGrid;
        }
    }
}

void FakeSetChips(s32 side) {
    TeamSel *ts = gTeamSel.get();
    TeamSelSide &sd = ts->sideData[side];
    // After the fifth member cur is 5, one past the last slot, so the row is then taken from slot
    // 0.
    const s32 row = sd.member[sd.cur < 5 ? sd.cur : 0].row;
    for (int c = 0; c < 7; c++) sd.chip[0][c] = ts->grid[side][row * 7 + c].id;
}

// Matched by position to TagDraftScreen, like the room table. Tests that need one different hook
// copy this table, replace that member and install the copy.
const TagDraftScreen kFakeScreen = {
    FakeInit,
    [] {
        // Frees what FakeInit allocated and clears the address, so a test can check that the
        // record is gone. The log entry marks the moment for the check that the loaders were idle
        // first.
        gRoom->Note("term");
        Heap_Free(gTeamSel.addr);
        Heap_Free(gScreen->stageIds);
        Heap_Free(gScreen->bgmIds);
        gTeamSel.addr = 0;
    },
    [] { gRoom->Note("idle loaders"); },
    [] {},
    [] {},
    [](s32) {},
    [] {},
    [] {},
    [] {},
    FakeInput,
    FakeSetChips,
    [] {},
    [](s32) {},
    [](s32, s32, s32, const char *) {},
    [] {
        TeamSel *ts = gTeamSel.get();
        // Entry 2 of the stage list is stage 35, so cursor and stage agree. The resolver hook
        // below answers 5, which is why the finished drafts report stage 5 and not 35.
        ts->stageData.col = 2;
        ts->stageData.row = 0;
        ts->stageData.stage = 35;
    },
    [] { return s32{5}; },
    [](int, int) { return 1; },
    [](s32, const char *) { return 1; },
    [](int) {},
    [] {},
    [](int, int) {},
    [] {},
    [] {
        // The pad read of the frame: the scripted presses of pad 0.
        gRoom->frame++;
        // The pads are cleared on every read, so a scripted press lasts exactly one frame and
        // counts as a new press.
        std::memset(gPad, 0, sizeof gPad);
        auto it = gScreen->presses.find(gRoom->frame);
        if (it != gScreen->presses.end()) gPad[0].gamePressed = it->second;
        // The player hovers a fighter and a costume in slot 0 during the first turn.
        if (gRoom->frame == 2 && gTeamSel)
            for (TeamSelSide &sd : gTeamSel->sideData) {
                // Set on both sides, since either team may hold the first turn. The row is left as
                // it was, which is row 0 after FakeInit.
                sd.member[0].col = gScreen->hoverCol;
                sd.member[0].color = gScreen->hoverCostume;
            }
        if (gScreen->onFrame) gScreen->onFrame(gRoom->frame);
        if (gRoom->frame > gScreen->maxFrames) gRoom->phase = 0;
    },
    [] {},
    [] {},
    [] { gScreen->fadingOut = 1; },
    [] {},
    [] {},
    [] { return 1; },
    [] { return gScreen->fadingOut; },
    [] {},
    [] { gScreen->seconds.push_back(TagDraft_TurnSeconds()); },
    [] {},
    [](int size) { return gScreen->allocFails ? GAddr{0} : Heap_Alloc(size, 64, 0, 0); },
};

// Installs the fake room, the fake screen and a small fighter table for each test. Both fakes are
// members, so every test starts with an empty log and frame 0.
class TagDraftTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Dma_ResetForTest();  // the screen kit draws into the packet buffers: none left from an earlier test
        TeamSel_ResetForTest();
        TagDraft_ResetForTest();
        gRoom = &room;
        gScreen = &screen;
        TagDraft_SetRoomForTest(&kFakeRoom);
        TagDraft_SetScreenForTest(&kFakeScreen);
        // Fighters 10..22 with two costumes each.
        ChrTblFileBuilder b;
        // Two costumes make 0 and 1 the valid numbers; the roster test uses 2 as the first one
        // past the end.
        for (int id = 10; id <= 22; id++) b.Chara(id).costumes = 2;
        Install(b);
        std::memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        // Prints the frame-stamped log of a failed test, which usually shows at once which request
        // was missing or late.
        if (HasFailure())
            for (const std::string &e : room.log) std::fprintf(stderr, "  room: %s\n", e.c_str());
        // The hooks and the draft's state are reset here because they outlive the test, while the
        // room and screen they point to do not.
        TagDraft_SetRoomForTest(nullptr);
        TagDraft_SetScreenForTest(nullptr);
        TagDraft_ResetForTest();
        TeamSel_ResetForTest();
        MenuTablesTest::TearDown();
    }
    // An online room under the old rules: seat 0 here on team 0, seat 1 a remote player on team 1.
    void OnlineRoom() {
        room.offlineMode = 0;
        room.network = 1;
        // The remote side has to answer: choices are only logged until the test confirms them.
        room.applyLocally = 0;
        room.Seat(0, 0, 0);
        room.Seat(1, 1, 0);
        room.local = 0;
    }
    // Matches a whole entry, frame prefix included. Use Count when the frame does not matter.
    bool Logged(const std::string &entry) const {
        for (const std::string &e : room.log)
            if (e == entry) return true;
        return false;
    }
    // Counts entries that contain the text anywhere, so the text must be specific enough: "arena 1
    // 3" would also match "set arena 1 3" and "arena 1 35".
    int Count(const std::string &what) const {
        int n = 0;
        for (const std::string &e : room.log)
            if (e.find(what) != std::string::npos) n++;
        return n;
    }
    FakeRoom room;
    FakeScreen screen;
};

// The turn begins on frame 1 at 1,000 ms; frame 2 is 59,999 ms later, frame 3 60,000 ms.
struct TimerCase {
    const char *name;
    int network, offlineMode, v2;
    int timed;
};
class TagDraftTimer : public TagDraftTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TagDraftTimer, TimesOutAtSixtySecondsOnlyOnlineUnderTheOldRules) {
    const TimerCase &c = GetParam();
    // Fills in the seats first; the next three lines then replace the room kind with that of the
    // case.
    OnlineRoom();
    room.network = c.network;
    room.offlineMode = c.offlineMode;
    room.v2 = c.v2;
    screen.onFrame = [this](int f) {
        // From frame 4 on the clock is 120,000 ms past the start, twice the limit, so the rooms
        // without a timer have every chance to fire wrongly before frame 8.
        room.clock = f == 1 ? 1000 : f == 2 ? 1000 + 59999 : f == 3 ? 1000 + 60000 : 1000 + 120000;
        if (f == 8) room.phase = kTagPhaseLobby;
    };
    EXPECT_EQ(TeamSel_TagRun(2), 0);
    ASSERT_GE(screen.seconds.size(), 3u);
    if (c.timed) {
        // The seconds round up: 60,000 ms left shows 60, 1 ms left still shows 1, and 0 appears
        // only at the timeout itself.
        EXPECT_EQ(screen.seconds[0], 60);
        EXPECT_EQ(screen.seconds[1], 1) << "59,999 ms is not yet a timeout";
        EXPECT_EQ(Count("f2 command 4"), 0);
        // The hovered cell (column 2: fighter 12) with the hovered costume 1.
        EXPECT_TRUE(Logged("f3 command 4 12 1"));
        EXPECT_TRUE(Logged("f3 items 0 12"));
        EXPECT_EQ(screen.seconds[2], 0);
    } else {
        // Without a timer the header value stays 0, the same value that a timed turn shows once it
        // has run out.
        for (int s : screen.seconds) EXPECT_EQ(s, 0);
        EXPECT_EQ(Count("command 4"), 0);
    }
    EXPECT_FALSE(Logged("f8 close")) << "a lobby keeps the room";
}

INSTANTIATE_TEST_SUITE_P(Rooms, TagDraftTimer,
                         ::testing::Values(TimerCase{"online", 1, 0, 0, 1}, TimerCase{"offline", 0, 1, 0, 0},
                                           TimerCase{"version2", 1, 0, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TagDraftTest, TheTimeoutFixtureRunsTheClockToTheAutoConfirm) {
    OnlineRoom();
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_SELECT_TEST=timeout"});
    // The test leaves the clock alone here; time moves only through the fixture's advance calls.
    // Frame 60 leaves room for both of them before the lobby ends the run.
    screen.onFrame = [this](int f) {
        if (f == 60) room.phase = kTagPhaseLobby;
    };
    testing::internal::CaptureStderr();
    TeamSel_TagRun(2);
    const std::string err = testing::internal::GetCapturedStderr();
    // The turn starts on frame 1: its 30th frame adds 59,999 ms (no timeout yet), the 31st 1 ms.
    EXPECT_TRUE(Logged("f30 advance 59999"));
    EXPECT_TRUE(Logged("f31 advance 1"));
    EXPECT_EQ(Count("f30 command 4"), 0);
    EXPECT_TRUE(Logged("f31 command 4 12 1"));
    EXPECT_NE(err.find("tag select: timeout seat=0 hovered=2 base=2 elapsed=60000"), std::string::npos) << err;
    EXPECT_NE(err.find("tag select fixture: clock advanced 1 ms seat=0"), std::string::npos);
}

TEST_F(TagDraftTest, AutoConfirmTakesTheNextFreeFighterFromAnEmptyCell) {
    OnlineRoom();
    screen.hoverCol = 6;  // cell 6: fighter 16, taken below; the walk goes on to 17
    screen.onFrame = [this](int f) {
        // The turn starts at 0 ms, and frame 3 is the first to reach the 60,000 ms limit.
        room.clock = f <= 2 ? 0 : 60000;
        if (f == 5) room.phase = kTagPhaseLobby;
    };
    TagDraftScreen s = kFakeScreen;
    // Fighter 16 sits in the last column of row 0, so the walk has to cross into row 1, where cell
    // 7 is fighter 17. The hovered costume 1 goes along with the replacement.
    s.isCharaFree = [](int, int c) { return c != 16 ? 1 : 0; };
    TagDraft_SetScreenForTest(&s);
    TeamSel_TagRun(2);
    EXPECT_TRUE(Logged("f3 command 4 17 1"));
}

TEST_F(TagDraftTest, BackBeforeTheRoomConfirmsWithdrawsOnceItDoes) {
    OnlineRoom();
    // Cross on frame 2 sends the choice, and Triangle on frame 3 comes while the room has not
    // confirmed it, so there is nothing to withdraw yet.
    screen.presses = {{2, kGameCross}, {3, kGameTriangle}};
    screen.onFrame = [this](int f) {
        if (f == 6) {
            room.confirmed[0] = 1;
            room.chara[0] = 12;
            room.costume[0] = 1;
        }
        if (f == 12) room.phase = kTagPhaseLobby;
    };
    TeamSel_TagRun(2);
    EXPECT_TRUE(Logged("f2 choice 12 1"));
    EXPECT_EQ(Count("withdraw"), 1);
    EXPECT_TRUE(Logged("f6 withdraw 0")) << "the deferred back fires when the confirmation arrives";
    EXPECT_EQ(room.confirmed[0], 0);
    EXPECT_EQ(Count("side back"), 0) << "the deferred press is the draft's, not the side's";
}

TEST_F(TagDraftTest, BackWithNothingToWithdrawLeavesForTheHostAndNotForAGuest) {
    for (int host : {1, 0}) {
        SCOPED_TRACE(host);
        // Assigning fresh fakes also empties the log and the frame count, so the second pass does
        // not count the first pass's entries.
        room = FakeRoom{};
        screen = FakeScreen{};
        OnlineRoom();
        room.host = host;
        room.confirmed[0] = 1;  // nothing drafted here: no turn for seat 0
        room.chara[0] = 12;
        room.Seat(1, 1, 0);
        room.confirmed[1] = 1;
        room.chara[1] = 13;
        room.capacity = 3;
        room.Seat(2, 1, 1);  // keeps the draft from its map
        room.local = 2;
        screen.presses = {{2, kGameTriangle}};
        // A guest's back press does not end the run here, so the frame limit has to.
        screen.maxFrames = 20;
        TeamSel_TagRun(2);
        // Seat 2 is the local seat and unconfirmed, the history is empty: nothing to withdraw.
        EXPECT_EQ(Count("withdraw"), 0);
        // The host flag doubles as the expected count: one cancel on frame 2 for the host, none
        // for a guest.
        EXPECT_EQ(Count("f2 cancel"), host);
        if (!host) {
            EXPECT_EQ(Count("cancel"), 0);
        }
    }
}

TEST_F(TagDraftTest, BackWithdrawsTheLocalSeatsOwnChoiceWhenTheHistoryIsEmpty) {
    OnlineRoom();
    // Confirmed before the run starts, so the draft has no history entry for it. The next seat is
    // the remote player's, which means that the back press also works outside a local turn.
    room.confirmed[0] = 1;
    room.chara[0] = 12;
    screen.presses = {{2, kGameTriangle}};
    screen.onFrame = [this](int f) {
        if (f == 6) room.phase = kTagPhaseLobby;
    };
    TeamSel_TagRun(2);
    EXPECT_TRUE(Logged("f2 withdraw 0"));
    EXPECT_EQ(Count("cancel"), 0);
}

// Seven seats on team 0: the page shows seats 1-5 until five have confirmed, then 6-7.
class TagDraftRoster : public TagDraftTest {
protected:
    // Calls FakeInit directly, so the tests can refresh the view and rebuild the roster on a
    // record without running frames.
    void SetUp() override {
        TagDraftTest::SetUp();
        room.capacity = 8;
        room.local = 7;
        for (int s = 0; s < 7; s++) room.Seat(s, 0, s);
        room.Seat(7, 1, 0);
        FakeInit(2);
    }
    // Confirms the first n seats of team 0 but gives all seven a fighter, so a roster that ignored
    // the confirmed flag would show too many members.
    void Confirmed(int n) {
        for (int s = 0; s < 7; s++) {
            room.confirmed[s] = s < n;
            room.chara[s] = 10 + s;
            room.costume[s] = 1;
        }
    }
    std::string Line(int team) {
        char line[160];
        TagDraft_TeamLine(team, line, sizeof line);
        return line;
    }
};

TEST_F(TagDraftRoster, SevenSeatsShowOneToFiveThenSixToSeven) {
    const struct {
        // The page turns as soon as the fifth seat confirms. With 6 confirmed the page starts at
        // seat 5, so slot 0 shows fighter 10 + 5 + 0 = 15 and the side has one member.
        int confirmed;
        const char *range;
        int members;
    } cases[] = {{0, "1-5/7", 0}, {3, "1-5/7", 3}, {4, "1-5/7", 4}, {5, "6-7/7", 0}, {6, "6-7/7", 1}, {7, "6-7/7", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.confirmed);
        Confirmed(c.confirmed);
        TagDraft_Refresh();
        TeamSel_TagSetRoster();
        EXPECT_NE(Line(0).find(c.range), std::string::npos) << Line(0);
        const TeamSelSide &sd = gTeamSel->sideData[0];
        EXPECT_EQ(sd.memberCount, c.members);
        const int page = c.confirmed >= 5 ? 5 : 0;
        for (int slot = 0; slot < c.members; slot++) {
            EXPECT_EQ(sd.member[slot].chara, 10 + page + slot);
            EXPECT_EQ(sd.member[slot].color, 1);
        }
        // The slot after the last confirmed member must read -1, even though the seat behind it
        // already has a fighter number in the room.
        EXPECT_EQ(sd.member[c.members < 5 ? c.members : 4].chara, c.members < 5 ? -1 : 14);
    }
    Confirmed(2);
    TagDraft_Refresh();
    TeamSel_TagSetRoster();
    // Two seats have confirmed, so the line names seat 2 as the next to draft, while the range
    // counts seats from 1.
    EXPECT_EQ(Line(0), "BLUE TEAM: P2 | 1-5/7");
    EXPECT_EQ(Line(1), "RED TEAM: P7 | 1-1/1");
    EXPECT_EQ(Count("close"), 0);
}

TEST_F(TagDraftRoster, AMirroredChoiceThisGridCannotShowClosesTheRoom) {
    const struct {
        const char *name;
        int chara, costume;
        bool closes;
    } cases[] = {
        {"on the grid", 12, 1, false}, {"off the grid", 99, 0, true},  {"a special cell", 162, 0, true},
        {"beyond the table", 600, 0, true}, {"costume past the count", 12, 2, true},
        {"negative costume", 12, -1, true}, {"negative fighter", -7, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that a close from an earlier one is not counted.
        room.log.clear();
        Confirmed(0);
        room.confirmed[0] = 1;
        room.chara[0] = c.chara;
        room.costume[0] = c.costume;
        TagDraft_Refresh();
        TeamSel_TagSetRoster();
        EXPECT_EQ(Count("close"), c.closes ? 1 : 0);
        if (!c.closes) {
            EXPECT_EQ(gTeamSel->sideData[0].member[0].chara, c.chara);
        }
    }
}

// Each room value passes through TagDraft_Refresh, which is expected to limit the capacity and
// turn unusable teams, stages, music and seats into -1 before other code indexes with them.
TEST_F(TagDraftTest, RoomValuesOutOfRangeAreNotUsed) {
    room.capacity = 40;
    room.Seat(0, 0, 0);
    room.Seat(1, 7, 0);   // no such team
    room.Seat(2, 1, 12);  // no such position
    room.Seat(3, 1, -1);
    room.Seat(4, 1, 4);
    room.local = 9;
    room.stage = 99;
    room.bgm = 70000;
    TagDraft_Refresh();
    // A reference to the draft's own view, so the checks after the second refresh see the new
    // values through it.
    const TagRoomView &v = TagDraft_View();
    EXPECT_EQ(v.capacity, kTagSeats);
    EXPECT_EQ(v.seats[0].team, 0);
    for (int s : {1, 2, 3}) EXPECT_EQ(v.seats[s].team, -1) << s;
    EXPECT_EQ(v.seats[4].team, 1);
    // Seat 0 and the five default seats make six; sharing position 0 does not keep a seat from
    // being counted.
    EXPECT_EQ(v.teamSeats[0], 6);  // seats 5..9 answer team 0 position 0 in this room
    EXPECT_EQ(v.stage, -1);
    EXPECT_EQ(v.bgm, -1);
    // The local seat is 9: within the limited capacity above, but outside a room of five.
    room.capacity = 5;
    TagDraft_Refresh();
    EXPECT_EQ(v.seat, -1) << "a local seat outside the room";
}

// The map's stage and music between host and guests.
class TagDraftArena : public TagDraftTest {
protected:
    void SetUp() override {
        TagDraftTest::SetUp();
        OnlineRoom();
        FakeInit(2);
        // FakeInit leaves the flags clear, so the map has to be opened by hand for the arena
        // calls.
        gTeamSel->flags |= kTsMapOpen;
        gTeamSel->stageData.state = kTsStageGrid;
    }
};

TEST_F(TagDraftArena, TheHostPublishesItsCursorAndTheMusicListCursorWhileItIsOpen) {
    TeamSelStage &st = gTeamSel->stageData;
    TagDraft_Refresh();
    st.col = 1;
    st.stage = 1;
    // An index into the music list {3, 4, 24}, not a music number: entry 0 is sent as 3 and entry
    // 1 as 4.
    st.bgm = 0;
    TagDraft_PublishArena();
    TagDraft_PublishArena();
    EXPECT_EQ(Count("arena 1 3"), 1) << "an unchanged pair is sent once";
    st.state = kTsMusicList;
    st.bgmCursor = 1;
    TagDraft_PublishArena();
    EXPECT_EQ(Count("arena 1 4"), 1) << "the open list's cursor";
    st.state = kTsStageGrid;
    TagDraft_PublishArena();
    EXPECT_EQ(Count("arena 1 3"), 2) << "the chosen entry again once the list closes";
    // This stage is not in the screen's list, and the publisher is expected to send nothing for
    // it.
    st.stage = 120;  // an extra stage
    TagDraft_PublishArena();
    EXPECT_EQ(Count("arena 120"), 0);
}

TEST_F(TagDraftArena, AGuestFollowsTheRoomsStageAndMusic) {
    TeamSelStage &st = gTeamSel->stageData;
    // The stage rows are six wide, unlike the fighter grid: entry 6 gives column 6 % 6 = 0 and row
    // 6 / 6 = 1.
    room.stage = 5;  // list entry 6: column 0 of row 1
    room.bgm = 4;
    TagDraft_Refresh();
    TagDraft_ApplyArena();
    EXPECT_EQ(st.col, 0);
    EXPECT_EQ(st.row, 1);
    EXPECT_EQ(st.stage, 5);
    EXPECT_EQ(st.bgm, 1);
    EXPECT_EQ(st.bgmCursor, 1);
    // A stage the map cannot show leaves the cursor on the last good one, here stage 5.
    for (int bad : {99, 150, -3}) {
        room.stage = bad;
        TagDraft_Refresh();
        TagDraft_ApplyArena();
        EXPECT_EQ(st.stage, 5) << bad;
    }
    room.bgm = 9;  // not in the list
    TagDraft_Refresh();
    TagDraft_ApplyArena();
    EXPECT_EQ(st.bgm, 1);
}

// An offline room: seat 0 here on team 0, a computer on team 1 that the host drafts.
class TagDraftOffline : public TagDraftTest {
protected:
    void SetUp() override {
        TagDraftTest::SetUp();
        room.Seat(0, 0, 0);
        room.Seat(1, 1, 0, 1);
        // No presses are scripted in these tests; with these switches the draft makes its own
        // confirmations and runs to the end.
        Test_SetSwitches({"KRV_TAG_DRAFT_TEST=1", "KRV_TAG_LOCAL_TEST=1"});
    }
};

TEST_F(TagDraftOffline, ADraftEndsWithTheChosenStageAndLeavesEverythingAsItWas) {
    // The pattern gives 256 different byte values before it repeats, so a changed, shifted or
    // zeroed part of the save shows up in the comparison.
    for (size_t i = 0; i < sizeof save; i++) reinterpret_cast<u8 *>(&save)[i] = static_cast<u8>(i * 7 + 3);
    TsProgress *prog = TeamSel_Progress();
    for (int t = 0; t < 2; t++)
        for (int m = 0; m < 5; m++) prog->team[t][m].chara = 30 + t * 5 + m;
    prog->players = 2;
    prog->battleType = 2;
    std::vector<u8> saveBefore(reinterpret_cast<u8 *>(&save), reinterpret_cast<u8 *>(&save) + sizeof save);
    const TsProgress progBefore = *prog;

    testing::internal::CaptureStderr();
    EXPECT_EQ(TeamSel_TagRun(2), 1);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("tag stage: chosen=5 bgm=3 native-preview=1"), std::string::npos) << err;
    EXPECT_EQ(Count("choice"), 2) << "the local seat, then the computer seat";
    EXPECT_TRUE(Logged("f" + std::to_string(room.frame) + " set arena 5 3") || Count("set arena 5 3") == 1);
    EXPECT_EQ(Count("configure"), 1);
    EXPECT_EQ(Count("close"), 0);
    // The loaders are idle before the screen frees its buffers.
    int idleAt = -1, termAt = -1;
    for (size_t i = 0; i < room.log.size(); i++) {
        // Both searches keep the last match, so the comparison below is between the final idle
        // call and the final term.
        if (room.log[i].find("idle loaders") != std::string::npos) idleAt = static_cast<int>(i);
        if (room.log[i].find("term") != std::string::npos) termAt = static_cast<int>(i);
    }
    EXPECT_GE(idleAt, 0);
    EXPECT_LT(idleAt, termAt);

    // The draft unlocked the live save for itself and put everything back.
    ASSERT_EQ(screen.saveAtInit.size(), saveBefore.size());
    // The save must already differ when the screen opens and match again after the run; checking
    // only the end would also pass if nothing had been unlocked.
    EXPECT_NE(screen.saveAtInit, saveBefore);
    EXPECT_EQ(std::memcmp(&save, saveBefore.data(), sizeof save), 0);
    EXPECT_EQ(std::memcmp(prog->team, progBefore.team, sizeof prog->team), 0);
    EXPECT_EQ(prog->players, 2);
    EXPECT_EQ(prog->battleType, 2);
    EXPECT_EQ(gTeamSel.addr, 0u);
    EXPECT_EQ(sTagSelectActive, 0);
}

TEST_F(TagDraftOffline, TheRandomStageResolvesOnlyToPlayableStages) {
    // The list {0, 1, 35, 36, 37, 38, 5}: without added stages its last entry is not drawn, so
    // only 0 and 1 may come out; 36 to 38 never do.
    TagDraftScreen s = kFakeScreen;
    s.resolveRandomStage = TeamSel_ResolveRandomStage;
    TagDraft_SetScreenForTest(&s);
    std::map<int, int> seen;
    // The stage is drawn at random, so one run proves little; repeated drafts give a wrong entry
    // several chances to come out.
    for (int run = 0; run < 24; run++) {
        room = FakeRoom{};
        // The fresh room has no seats set up, so those from SetUp must be entered again.
        room.Seat(0, 0, 0);
        room.Seat(1, 1, 0, 1);
        screen = FakeScreen{};
        testing::internal::CaptureStderr();
        TeamSel_TagRun(2);
        const std::string err = testing::internal::GetCapturedStderr();
        int stage = -1, bgm = -1;
        const size_t at = err.find("tag stage: chosen=");
        // Stops here if the line is missing, since npos would otherwise be used as an offset into
        // the text.
        ASSERT_NE(at, std::string::npos) << err;
        ASSERT_EQ(std::sscanf(err.c_str() + at, "tag stage: chosen=%d bgm=%d", &stage, &bgm), 2);
        seen[stage]++;
    }
    for (const auto &[stage, n] : seen) EXPECT_TRUE(stage == 0 || stage == 1) << stage << " drawn " << n << " times";
}

TEST_F(TagDraftOffline, TheTeamSelectsOwnInputDraftsBothSeatsAndTheMap) {
    // The screen's own input, chips, team pictures, rules and stage cursor on the test record:
    // fighter, plate and costume confirms per seat, then the map.
    TagDraftScreen s = kFakeScreen;
    s.input = TeamSel_Input;
    s.setChips = TeamSel_SetChips;
    s.setTeamTex = TeamSel_SetTeamTex;
    s.clipGoto = TeamSel_ClipGoto;
    s.selectRandomStage = TeamSel_SelectRandomStage;
    s.isCharaFree = TeamSel_IsCharaFree;
    s.requestFace = TeamSel_RequestFace;
    TagDraft_SetScreenForTest(&s);
    // The real input needs several confirms per seat, so the run gets more frames than the default
    // 600. The last check shows that it ended by itself and not at this limit.
    screen.maxFrames = 2000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TeamSel_TagRun(2), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tag stage: chosen=5 bgm=3 native-preview=1"), std::string::npos) << err;
    EXPECT_TRUE(Count("choice 12 1") == 1 && Count("choice 10 0") == 1) << "the hovered fighter, then the computer's first";
    EXPECT_EQ(Count("configure"), 1);
    EXPECT_LT(room.frame, 2000);
}

// A split-screen room: seat 1 on team 1 is the second player, whose turn reads pad 1; the draft
// test's confirmations go to the pad the turn reads, so both players' seats are drafted.
TEST_F(TagDraftOffline, TheTestsConfirmationsReachTheSecondPlayersPad) {
    room.offlineMode = 2;
    // Seats the player again without the computer flag from SetUp, so the seat can only be drafted
    // through room.second.
    room.Seat(1, 1, 0);
    room.second = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TeamSel_TagRun(2), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(room.confirmed[0] && room.confirmed[1]) << err;
    EXPECT_EQ(Count("choice"), 2) << err;
    EXPECT_EQ(Count("configure"), 1) << err;
}

TEST_F(TagDraftOffline, WithoutACopyOfTheSaveTheDraftDoesNotStart) {
    for (size_t i = 0; i < sizeof save; i++) reinterpret_cast<u8 *>(&save)[i] = static_cast<u8>(i);
    std::vector<u8> before(reinterpret_cast<u8 *>(&save), reinterpret_cast<u8 *>(&save) + sizeof save);
    // The save's backup buffer comes from this hook. The draft must give up before it unlocks the
    // save, clears items or opens the screen, as nothing could be restored afterwards.
    screen.allocFails = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TeamSel_TagRun(2), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(screen.inits, 0);
    EXPECT_EQ(std::memcmp(&save, before.data(), sizeof save), 0) << "no copy, no unlock";
    EXPECT_EQ(Count("clear items"), 0);
}

TEST_F(TagDraftTest, TheLongVideoRosterGivesAFighterPerSeat) {
    Test_SetSwitches({"KRV_TAG_TEST_ROSTER=12,,abc,30,999,-4"});
    // An empty entry, text, a number past the table and a negative one all give -1 without
    // shifting the entries after them: 30 still belongs to seat 3. Seats past the end of the list
    // get -1 too.
    const int want[] = {12, -1, -1, 30, -1, -1, -1, -1, -1, -1};
    for (int seat = 0; seat < kTagSeats; seat++) EXPECT_EQ(TagLongVideo_Chara(seat), want[seat]) << seat;
    EXPECT_EQ(TagLongVideo_Chara(-1), -1);
    EXPECT_EQ(TagLongVideo_Chara(10), -1);
}

TEST_F(TagDraftTest, NoSeatOrNoSelectPhaseReturnsAtOnce) {
    room.Seat(0, 0, 0);
    room.local = -1;
    EXPECT_EQ(TeamSel_TagRun(2), 0);
    room.local = 0;
    room.phase = kTagPhaseLobby;
    EXPECT_EQ(TeamSel_TagRun(2), 0);
    EXPECT_EQ(screen.inits, 0);
    // Every room request that changes something is logged, so an empty log shows that the early
    // return left the room as it was.
    EXPECT_TRUE(room.log.empty());
}

}  // namespace
