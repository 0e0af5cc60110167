// The board game's three screens over recording neighbours and clip-less records: the top
// screen's plates, ranking list and how-to-play pages; the day screen's commands, the clips'
// triggers that start days and step through changes, the pause window with its quit question and
// the battle intro; the result's branches from the score pages to "go on", game over, the clear,
// the conversion and the reward item.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/flash.h"
#include "maths/rand.h"
#include "menu/challenge/sim_events.h"
#include "menu/challenge/sim_result.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "support/board_files.h"
#include "support/board_screen_files.h"
#include "support/menu_records.h"
#include "support/test_support.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// What the fake neighbours share with the tests: they append to calls in the order they are
// called, and answer from rand and voiceStat, which a test sets before it drives the screen. The
// fixture's SetUp replaces the whole record, so nothing carries over between tests.
struct World {
    std::vector<std::string> calls;
    u32 rand = 0;
    int voiceStat = kUbVoiceEnded;
};
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
// A clip jump is noted as "clip label" and a jump of the whole movie as the bare label, so
// "fl_window_in" and "mc_icon_timer fl_start" can't be mistaken for each other.
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void Voice(GAddr, int line) { Note("line " + std::to_string(line)); }
int VoiceStat() { return w.voiceStat; }
void VoiceStop() { Note("voice stop"); }
void FadeOut() { Note("fade out"); }
// The draw is fixed by the test: with w.rand at 1 a draw from three answers 1. The remainder keeps
// the answer below n, which must not be zero.
u32 Rand(u32 n) { return w.rand % n; }
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, Voice, VoiceStat, VoiceStop, FadeOut, Rand};

// Matches a whole note and ignores its place and how often it occurs, so a part of a label doesn't
// count.
bool Has(const std::vector<std::string> &calls, const std::string &s) {
    return std::find(calls.begin(), calls.end(), s) != calls.end();
}

// Given u32 as the underlying type so the names fit the pad masks and the test tables without
// casts.
enum : u32 { U = kUbUp, D = kUbDown, R = kUbRight, OK = kUbConfirm, BACK = kUbBack, START = kGameStart };

ViewProgress sProgress;
SaveData sSave;

class BoardScreensTest : public ::testing::Test {
protected:
    // The regions are mapped before the heap is reset, and the run is reset before a test touches
    // it. run points at the program's own state, so writing through it changes what the screens
    // read. The fixed seed makes code that draws from the real generator repeatable.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        records.Use(&sProgress, &sSave);
        Ub_SetScreenNeighboursForTest(&kFake);
        w = World{};
        Sim_ResetRun();
        run = Sim_State();
        Rand_Seed(5);
    }
    void TearDown() override {
        Ub_SetScreenNeighboursForTest(nullptr);
        records.Restore();
    }
    SimState *run = nullptr;
    MenuRecordsSwap records;
};

// ---- top screen ----

class BoardTopTest : public BoardScreensTest {
protected:
    // Starts from a zeroed record, so the cursors, level, page and flags begin at 0. As
    // kUbFlagFirstInput is not set either, the first Press is the screen's first input frame
    // unless the test sets that flag.
    void SetUp() override {
        BoardScreensTest::SetUp();
        std::memset(&top, 0, sizeof top);
        top.flash->flags = kFlashInput;
        top.voiceLine = -1;
        top.result = 1;
        SimTop_UseForTest(&top);
    }
    void TearDown() override {
        SimTop_UseForTest(nullptr);
        BoardScreensTest::TearDown();
    }
    // Runs one input frame and returns just that frame's notes, since the list is cleared first.
    // Confirm and back go in pressed, directions in repeat.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0) {
        w.calls.clear();
        SimTop_Input(pressed, repeat);
        return w.calls;
    }
    SimTop top;
};

TEST_F(BoardTopTest, ThePlatesWrapAndEachConfirmLeadsOnward) {
    // The first input frame lights the plate under the cursor and asks for its voice, even with no
    // button down.
    const auto first = Press(0);
    EXPECT_TRUE(Has(first, "mc_sim_plate01 fl_on_start"));
    EXPECT_EQ(top.voiceReq, 1);
    top.voiceReq = 0;
    // Each row is one press from a given plate. The three plates wrap: up from 0 gives 2 and down
    // from 2 gives 0. A move asks for voice cur + 1, a confirm for none. The third row looks for
    // the label of the plate being left, not of the one reached.
    const struct {
        s32 from;
        u32 pressed, repeat;
        s32 cur, level, voice;
        const char *label;
    } rows[] = {
        {0, 0, U, 2, kSimTopPlatesLevel, 3, "mc_sim_plate03 fl_on_start"},
        {2, 0, D, 0, kSimTopPlatesLevel, 1, "mc_sim_plate01 fl_on_start"},
        {1, 0, D, 2, kSimTopPlatesLevel, 3, "mc_sim_plate02 fl_off_start"},
        {1, OK, 0, 1, kSimTopRankLevel, 0, "fl_senreki_plate_in"},
        {2, OK, 0, 2, kSimTopHowLevel, 0, "fl_asobikata_plate_in"},
    };
    // Level and voice request are put back for each row, because the confirm rows leave the plates
    // level and an old request would hide that a press made none.
    for (const auto &r : rows) {
        top.cur[0] = r.from;
        top.level = kSimTopPlatesLevel;
        top.voiceReq = 0;
        const auto calls = Press(r.pressed, r.repeat);
        EXPECT_EQ(top.cur[0], r.cur) << r.label;
        EXPECT_EQ(top.level, r.level) << r.label;
        EXPECT_EQ(top.voiceReq, r.voice) << r.label;
        EXPECT_TRUE(Has(calls, r.label)) << r.label;
        EXPECT_EQ(top.flags & kUbFlagDecided, 0);
    }
    // The start plate leaves 15 frames later with a run to play; cancel leaves without.
    top.level = kSimTopPlatesLevel;
    top.cur[0] = 0;
    const auto start = Press(OK);
    EXPECT_EQ(top.result, 1);
    EXPECT_EQ(top.flags & (kUbFlagDecided | kUbFlagLeaving), kUbFlagDecided | kUbFlagLeaving);
    EXPECT_EQ(top.timer, kUbDecideFrames);
    EXPECT_TRUE(Has(start, "voice stop"));
    // Drops the decided and leaving flags set by the start plate, so the same record can take a
    // second decision. The result tells the two ways out apart: 1 for start, 0 for cancel.
    top.flags = kUbFlagFirstInput;
    const auto cancel = Press(BACK);
    EXPECT_EQ(top.result, 0);
    EXPECT_TRUE(Has(cancel, "fade out"));
    EXPECT_TRUE(Has(cancel, "fl_sim_plate_cansel"));
    EXPECT_TRUE(Has(cancel, "se 1 2"));
}

TEST_F(BoardTopTest, TheRankingScrollsBetweenItsEndsAndHowToPlayPagesToTheEnd) {
    top.flags = kUbFlagFirstInput;
    top.level = kSimTopRankLevel;
    // Eight steps are more than the list needs, so the surplus ones also check that the view stops
    // at its end.
    for (int i = 0; i < 8; i++) Press(0, D);
    EXPECT_EQ(top.top, kSimTopRankTopMax);
    EXPECT_EQ(top.cursor, kSimTopRankTopMax - 1);
    // A step against the end makes no call at all, not even a sound.
    EXPECT_TRUE(Press(0, D).empty());
    // The cursor does not simply follow the top row. Going down it is left at top - 1, so 4 when
    // top is 5; one step up gives top 4 and cursor 9, which is top + 5.
    Press(0, U);
    EXPECT_EQ(top.top, 4);
    EXPECT_EQ(top.cursor, 9);
    for (int i = 0; i < 8; i++) Press(0, U);
    EXPECT_EQ(top.top, 0);
    EXPECT_TRUE(Has(Press(BACK), "fl_senreki_plate_cansel"));
    EXPECT_EQ(top.level, kSimTopPlatesLevel);

    top.level = kSimTopHowLevel;
    top.page = 0;
    // Right and confirm take turns and both turn the page, so ten presses reach page 10. There a
    // further confirm closes the pages instead of turning again.
    for (int i = 0; i < 10; i++) Press(i % 2 ? u32{OK} : 0u, i % 2 ? 0u : u32{R});
    EXPECT_EQ(top.page, 10);
    EXPECT_EQ(top.level, kSimTopHowLevel);
    EXPECT_TRUE(Has(Press(OK), "fl_asobikata_plate_cansel"));
    EXPECT_EQ(top.level, kSimTopPlatesLevel);
}

TEST_F(BoardTopTest, AMinuteIdleBringsATalkAndRequestsSpeakLinesSeventeenToTwentyOne) {
    top.flags = kUbFlagFirstInput;
    w.rand = 1;
    // Stops one frame short of the limit to pin the exact frame: the next one makes the request
    // and sets the idle count back to 0. With w.rand at 1 the talk is the second entry of the idle
    // table.
    for (int f = 0; f < kSimTopIdleFrames - 1; f++) Press(0);
    EXPECT_EQ(top.voiceReq, 0);
    Press(0);
    EXPECT_EQ(top.voiceReq, gSimTopIdleVoice[1]);
    EXPECT_EQ(top.idle, 0);
    for (s32 req = 1; req <= 5; req++) {
        top.voiceReq = req;
        w.calls.clear();
        SimTop_UpdateVoice();
        EXPECT_TRUE(Has(w.calls, "line " + std::to_string(16 + req)));
        EXPECT_EQ(top.voiceReq, 0);
    }
}

// ---- day screen ----

std::vector<int> sFaceCalls;
// Packs slot and fighter into one number: fighter 33 in slot 0 is noted as 33, fighter 9 in slot 1
// as 1009. This stays unambiguous for fighter numbers from 0 to 999.
int FakeRequest(int slot, s32 chara) {
    sFaceCalls.push_back(slot * 1000 + chara);
    return 1;
}
int sIdleAfter;
// Counts down on each call and reports idle from the sIdleAfter-th call on. With 3 it answers
// busy, busy, idle, and goes on answering idle until a test sets the count again.
int FakeIdle() { return --sIdleAfter <= 0; }
const SimFaceNeighbours kFakeFaces = {[] {}, FakeRequest, FakeIdle, [](int) {}};
int sDialogAnswer;
// The answer is read from sDialogAnswer when the screen polls for it, so a test can choose it
// after the question is up.
const SimDialogNeighbours kFakeDialog = {[] { Note("dialog ask"); }, [] { return sDialogAnswer; },
                                         [] { Note("dialog close"); }, [] { return 1; }};

class BoardDayScreenTest : public BoardScreensTest {
protected:
    // Builds the screen in dependency order: the tables are read from the pack first, then the
    // rules are reset on them, then the screen is made current. The first-input flag is set in
    // advance so a test's first Press acts on the commands; a test of the opening frame has to
    // clear it.
    void SetUp() override {
        BoardScreensTest::SetUp();
        screen = std::make_unique<SimDayScreen>();
        std::memset(screen.get(), 0, sizeof(SimDayScreen));
        pack = boardfile::Tables();
        ASSERT_EQ(SimPack_Read(boardfile::View(pack), &screen->tables), 1);
        SimDay_Reset(&screen->rules, &screen->tables);
        SimDay_UseScreenForTest(screen.get());
        for (Flash &f : screen->flash) f.flags = kFlashInput;
        d = &screen->rules;
        d->flags = kUbFlagFirstInput | kUbFlagReady;
        screen->result = 1;
        // The rules' pictures go to the screen as in the program; sounds and music are noted.
        static const SimShowHooks kShow = {Se, SimDay_ShowClip, SimDay_ShowCmd,
                                           [](int on) { Note(on ? "music" : "stream"); }};
        Sim_SetShowHooksForTest(&kShow);
        SimDay_SetFaceNeighboursForTest(&kFakeFaces);
        SimDay_SetDialogNeighboursForTest(&kFakeDialog);
        sFaceCalls.clear();
        Ub_Team()[0].chara = 33;
    }
    // The hooks and the current screen are let go here, before the fixture's members free the
    // screen they refer to.
    void TearDown() override {
        Sim_SetShowHooksForTest(nullptr);
        SimDay_SetFaceNeighboursForTest(nullptr);
        SimDay_SetDialogNeighboursForTest(nullptr);
        SimDay_UseScreenForTest(nullptr);
        BoardScreensTest::TearDown();
    }
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0) {
        w.calls.clear();
        SimDay_Input(pressed, repeat);
        return w.calls;
    }
    // Feeds clip triggers by hand, since these records have no clips to raise them. On the board
    // 0x1 starts a day or puts up an event's portraits and 0x4 releases input. On the change
    // display 0x2 lands a step, 0x1 moves to the next change and 0x4 ends the surprise icon. ended
    // says that the pause window's clip has finished.
    std::vector<std::string> React(u32 board, u32 change = 0, u32 pause = 0, bool ended = false) {
        w.calls.clear();
        SimDay_React(board, change, pause, ended);
        return w.calls;
    }
    std::unique_ptr<SimDayScreen> screen;
    boardfile::Pack pack;
    SimDay *d = nullptr;
};

TEST_F(BoardDayScreenTest, TheFirstFrameRestoresTheBoardAndCommandsOpenTheirEvents) {
    // Clears the first-input flag that SetUp put in, so the next Press is the opening frame that
    // redraws the board from the run. Two items are held, so two item plates light and the third
    // stays dark.
    d->flags = kUbFlagReady;
    run->item[0] = 40;
    run->item[1] = 41;
    const auto first = Press(OK);
    EXPECT_TRUE(Has(first, "mc_icon_timer fl_start"));
    EXPECT_TRUE(Has(first, "mc_plate_vossel0 fl_on_start"));
    EXPECT_TRUE(Has(first, "mc_plate_vossel1 fl_on_start"));
    EXPECT_FALSE(Has(first, "mc_plate_vossel2 fl_on_start"));
    EXPECT_EQ(d->msgLine, kSimLineCommand);
    EXPECT_EQ(d->state, kSimStateMenu);  // the confirm of that frame is not taken

    // Training opens its kinds; a kind starts its event; back returns to the commands.
    EXPECT_TRUE(Has(Press(OK), "fl_syugyo_botan_in"));
    EXPECT_EQ(d->state, kSimStateTrainKinds);
    EXPECT_EQ(d->msgLine, kSimLineTraining);
    // Up from the first kind wraps to the third, and the message line moves with the cursor:
    // kSimLineTraining + 2.
    Press(0, U);
    EXPECT_EQ(d->cur[1], 2);
    EXPECT_EQ(d->msgLine, kSimLineTraining + 2);
    EXPECT_TRUE(Has(Press(BACK), "fl_syugyo_cancel"));
    EXPECT_EQ(d->state, kSimStateMenu);
    Press(OK);
    Press(0, D);
    Press(OK);
    EXPECT_EQ(d->state, kSimStateEvent);
    EXPECT_EQ(d->event, 1);

    // Full rest locks itself, brings the cursor back to training and starts at once.
    d->state = kSimStateMenu;
    d->cur[0] = kSimCmdFullRest;
    const auto rest = Press(OK);
    EXPECT_EQ(d->event, kSimEventFullRest);
    EXPECT_EQ(run->wait, kSimFullRestWait);
    EXPECT_EQ(d->cur[0], kSimCmdTrain);
    EXPECT_TRUE(Has(rest, "mc_sim_botan00 fl_on_start"));
    EXPECT_TRUE(Has(rest, "fl_botan_out"));

    // With health at 20 and full rest waiting, the cursor only finds rest.
    d->state = kSimStateMenu;
    // off holds one bit per command. The cursor steps past the commands whose bit is set, so from
    // rest both directions come round to rest again.
    run->off = (1 << kSimCmdTrain) | (1 << kSimCmdEvent) | (1 << kSimCmdFullRest);
    d->cur[0] = kSimCmdRest;
    for (u32 dir : {U, D}) {
        Press(0, dir);
        EXPECT_EQ(d->cur[0], kSimCmdRest);
    }
}

TEST_F(BoardDayScreenTest, TheBoardsTriggersStartTheDayShowThePortraitsAndReleaseInput) {
    run->turn = 3;
    d->day = 3;
    d->state = kSimStateMenu;
    d->flags |= kSimDayInputHeld;
    // Both triggers arrive in one frame: 0x1 moves the run from turn 3 to 4, which the screen's
    // own day follows, and 0x4 lifts the hold on input.
    const auto day = React(0x1 | 0x4);
    EXPECT_EQ(run->turn, 4);
    EXPECT_EQ(d->day, 4);
    EXPECT_EQ(d->flags & kSimDayInputHeld, 0);
    EXPECT_TRUE(Has(day, "se 2 18"));
    EXPECT_TRUE(Has(day, "fl_botan_in"));

    // In an event the trigger puts the event's portraits up instead of starting a day.
    d->state = kSimStateEvent;
    // Just a marker to recognise: kSimFaceDefault must make the board's texture entry 60 take this
    // address.
    screen->faceDefault = 0x1234;
    d->faceA = kSimFaceDefault;
    d->faceB = 7;
    React(0x1);
    EXPECT_EQ(run->turn, 4);
    EXPECT_EQ(screen->tex0[60], screen->faceDefault);

    // Input waits while the board holds it.
    d->flags |= kSimDayInputHeld;
    d->state = kSimStateMenu;
    // A press during the hold is dropped without a sound or a label, not kept for later.
    EXPECT_TRUE(Press(OK).empty());
    EXPECT_EQ(d->state, kSimStateMenu);
}

TEST_F(BoardDayScreenTest, TheChangeDisplayStepsThroughThePendingChangesBackToTheEvent) {
    run->level = kSimLevelMax;
    run->stat[kSimStatAttack] = 10;
    run->stat[kSimStatHealth] = 50;
    d->state = kSimStateEvent;
    // Changes are shown in the order they were added, attack before health. Command 26 starts the
    // display, and the event goes on once the queue is used up.
    SimDay_AddChange(kSimStatAttack, 1);
    SimDay_AddChange(kSimStatHealth, 5);
    SimDay_Cmd(26);
    EXPECT_EQ(d->state, kSimStateChange);
    EXPECT_EQ(d->chg.stat, kSimStatAttack);
    // The value changes when the clip's trigger says the step lands, not when the change is
    // queued: attack goes from 10 to 11 here.
    React(0, 0x2);  // the step lands
    EXPECT_EQ(run->stat[kSimStatAttack], 11);
    React(0, 0x1);  // the next change
    EXPECT_EQ(d->state, kSimStateChange);
    EXPECT_EQ(d->chg.stat, kSimStatHealth);
    React(0, 0x2);
    int frames = 0;
    while (SimDay_ApplyFrame()) frames++;
    // The health gain of 5 is spread over frames. SimDay_ApplyFrame answers true four times, and
    // when it answers false health stands at 55.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(run->stat[kSimStatHealth], 55);
    React(0, 0x1);
    EXPECT_EQ(d->state, kSimStateEvent);

    // The surprise icon's end also returns to the event.
    SimDay_Cmd(25);
    EXPECT_EQ(d->state, kSimStateChange);
    React(0, 0x4);
    EXPECT_EQ(d->state, kSimStateEvent);
}

// Turns count from 0, so turn 9 is the tenth day and the last of its week. The test plays the
// event as the program would, alternating input frames with the clips' triggers; leaving out a
// trigger would leave the event waiting in the state before it.
TEST_F(BoardDayScreenTest, AnEventRunsUnderTheConfirmsAndTheLastDayLeadsToTheBattleIntro) {
    run->turn = 9;
    d->day = 9;
    d->state = kSimStateEvent;
    d->cur[0] = kSimCmdFullRest;
    d->event = kSimEventFullRest;
    run->stat[kSimStatHealth] = 90;
    Press(0);  // monitor down, input held until the board is ready
    EXPECT_NE(d->flags & kSimDayInputHeld, 0);
    React(0x4);
    Press(0);  // the line waits
    EXPECT_NE(d->flags & kSimDayWaitConfirm, 0);
    EXPECT_EQ(d->state, kSimStateChange);
    React(0, 0x2);
    // Runs the health gain to its end before the trigger that asks for the next change.
    while (SimDay_ApplyFrame()) {
    }
    React(0, 0x1);
    EXPECT_EQ(d->state, kSimStateEvent);
    Press(0);
    EXPECT_NE(d->flags & kSimDayWaitConfirm, 0);
    Press(OK);
    EXPECT_EQ(d->flags & kSimDayWaitConfirm, 0);
    Press(0);
    EXPECT_EQ(d->state, kSimStateIntroWait);
    EXPECT_EQ(screen->loadState, kSimLoadStart);

    // Both portraits load before the intro may start.
    sIdleAfter = 3;
    for (int f = 0; f < 6; f++) SimDay_UpdateFaceLoad();
    EXPECT_EQ(sFaceCalls, (std::vector<int>{33, 1000 + d->enemyChara}));
    EXPECT_NE(d->flags & kSimDayFacesLoaded, 0);
    EXPECT_EQ(screen->loadState, kSimLoadIdle);
    React(0x4);
    const auto go = Press(OK);
    EXPECT_TRUE(Has(go, "se 2 20"));
    EXPECT_EQ(d->state, kSimStateIntro);
    EXPECT_GE(screen->talk[0], 1);
    EXPECT_LE(screen->talk[0], 3);
    Press(0);
    EXPECT_EQ(d->state, kSimStateIntroRun);
    // One frame short of the intro's length nothing leaves yet; the next frame sets the leaving
    // flag. The result stays 1, the answer that leads to the battle.
    for (int f = 0; f < kSimIntroFrames - 1; f++) Press(0);
    EXPECT_EQ(d->flags & kUbFlagLeaving, 0);
    Press(0);
    EXPECT_NE(d->flags & kUbFlagLeaving, 0);
    EXPECT_EQ(screen->result, 1);
}

TEST_F(BoardDayScreenTest, TheFinalWeeksIntroLineIsTwentyNineAndConfirmEndsTheIntroAtOnce) {
    run->turn = kSimLastTurn;
    d->state = kSimStateIntroWait;
    // Set by hand to stand for the portrait loader, as the intro waits for this flag before it
    // takes the confirm.
    d->flags |= kSimDayFacesLoaded;
    Press(OK);
    EXPECT_EQ(screen->talk[0], 5);
    w.calls.clear();
    SimDay_UpdateTalk(0);
    EXPECT_TRUE(Has(w.calls, "line 29"));
    EXPECT_EQ(screen->talk[0], 0);
    // This frame moves the intro on to its running state, where the confirm can cut it short.
    Press(0);
    Press(OK);
    EXPECT_NE(d->flags & kUbFlagLeaving, 0);
}

TEST_F(BoardDayScreenTest, ThePauseWindowSkipsTheEmptyItemsFreezesTheBoardAndAsksBeforeQuitting) {
    d->state = kSimStateMenu;
    // Start and confirm come in the same frame, and start wins: the window opens and no command is
    // taken.
    const auto open = Press(START | OK);
    EXPECT_TRUE(Has(open, "fl_window_in"));
    EXPECT_TRUE(Has(open, "se 1 4"));
    EXPECT_EQ(d->state, kSimStatePause);
    EXPECT_EQ(screen->prevState, kSimStateMenu);
    EXPECT_NE(d->flags & kSimDayPauseOpen, 0);
    // Nothing held: the items entry is stepped over and refused.
    Press(0, D);
    EXPECT_EQ(d->cur[6], 2);
    Press(0, U);
    EXPECT_EQ(d->cur[6], 0);
    // The cursor is placed here directly because the pad steps over this entry while no item is
    // held. The confirm must refuse it as well.
    d->cur[6] = 1;
    EXPECT_TRUE(Has(Press(OK), "se 1 7"));
    EXPECT_EQ(d->state, kSimStatePause);
    // With an item the names show and go again.
    run->item[2] = 50;
    Press(OK);
    EXPECT_EQ(d->state, kSimStatePauseItems);
    EXPECT_EQ(screen->menuText, 1);
    Press(OK);
    EXPECT_EQ(d->state, kSimStatePause);
    EXPECT_EQ(screen->menuText, 0);
    // Back closes the window; its end returns to the command menu.
    d->cur[6] = 0;
    EXPECT_TRUE(Has(Press(OK), "fl_window_out"));
    // Closing takes two steps: the confirm plays the window out, and the state changes when its
    // clip has ended.
    React(0, 0, 0, true);
    EXPECT_EQ(d->state, kSimStateMenu);
    EXPECT_EQ(d->flags & kSimDayPauseOpen, 0);

    // Quit asks; "no" reopens the window, "yes" fades out answering 0.
    Press(START);
    d->cur[6] = 2;
    Press(OK);
    // The question comes up after the window has closed, not on the confirm itself.
    EXPECT_TRUE(Has(React(0, 0, 0, true), "dialog ask"));
    EXPECT_EQ(d->state, kSimStateQuitAsk);
    sDialogAnswer = kDialogSecond;
    Press(0);
    EXPECT_EQ(d->state, kSimStateQuitClosing);
    Press(0);
    EXPECT_EQ(d->state, kSimStatePause);
    // The state to return to has survived the question, so closing the reopened window still leads
    // to the command menu.
    EXPECT_EQ(screen->prevState, kSimStateMenu);
    d->cur[6] = 2;
    Press(OK);
    React(0, 0, 0, true);
    sDialogAnswer = kDialogFirst;
    Press(0);
    EXPECT_EQ(d->state, kSimStateQuit);
    EXPECT_TRUE(Has(Press(0), "fade out"));
    EXPECT_EQ(screen->result, 0);
}

// ---- result screen ----

class BoardResultScreenTest : public BoardScreensTest {
protected:
    // All price rows are alike, so the score does not depend on which row is looked up. The battle
    // defaults to a win for the first side with health 50; a test that needs another ending
    // changes it before SimResult_Start reads it.
    void SetUp() override {
        BoardScreensTest::SetUp();
        table.assign(kUbPriceRows, UbScorePrice{{100, 100, 100, 100}, 50, 0});
        ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
        battle = BattleResult{};
        battle.winner = 1;
        battle.health[0] = F32(std::bit_cast<u32>(50.0f));
        Ub_Team()[0].chara = 33;
        res = std::make_unique<SimResult>();
        std::memset(res.get(), 0, sizeof(SimResult));
        res->flash->flags = kFlashInput;
        SimResult_UseForTest(res.get());
    }
    void TearDown() override {
        SimResult_UseForTest(nullptr);
        BoardScreensTest::TearDown();
    }
    // The order differs from SimResult_Input, which takes the triggers first. A direction
    // therefore goes in the third place here, as in Press(0, 0, D).
    std::vector<std::string> Press(u32 pressed, u32 trig = 0, u32 repeat = 0) {
        w.calls.clear();
        SimResult_Input(trig, pressed, repeat);
        return w.calls;
    }
    // From the banner to the counted pages.
    void ToPages() {
        // The battle, turn and points must be set before this call. The ready trigger starts the
        // counting, and the count trigger followed by a confirm opens the pages. A failed
        // assertion ends this helper but not the test that called it.
        SimResult_Start(&battle, &prices);
        Press(0, kUbTrigReady);
        ASSERT_EQ(res->state, kSimResCounting);
        Press(0, kUbTrigCount);
        Press(OK);
        ASSERT_EQ(res->state, kSimResPages);
    }
    std::vector<UbScorePrice> table;
    UbPrices prices{};
    BattleResult battle{};
    std::unique_ptr<SimResult> res;
};

TEST_F(BoardResultScreenTest, YesAfterAWinGoesOnWithTheOldPointsPlusTheBattlesScore) {
    run->turn = 19;
    run->stat[kSimStatPoints] = 700;
    ToPages();
    // The total already contains the 700 points brought into the battle, so going on stores it as
    // the new points instead of adding it to them.
    const s32 total = res->flow.score.total;
    EXPECT_GT(total, 700);
    w.rand = 2;
    EXPECT_TRUE(Has(Press(OK), "fl_zokkou_in"));
    EXPECT_EQ(res->state, kSimResGoOnAsk);
    EXPECT_EQ(res->talk, 10);
    Press(0, 0, D);
    EXPECT_EQ(res->pick[4], 1);
    Press(0, 0, U);
    EXPECT_EQ(res->pick[4], 0);
    Press(OK);
    EXPECT_EQ(res->result, 0);
    EXPECT_EQ(run->stat[kSimStatPoints], total);
    // The line plays, then the screen fades out; nothing is ranked or paid.
    ASSERT_EQ(res->talk, 12);
    w.calls.clear();
    SimResult_UpdateTalk(0);
    EXPECT_TRUE(Has(w.calls, "line 42"));
    EXPECT_EQ(res->talk, kSimResTalkFadeOut);
    // The line now counts as still playing, so the screen keeps waiting. The confirm further down
    // cuts it short and fades out.
    w.voiceStat = 1;
    SimResult_UpdateTalk(0);
    EXPECT_EQ(res->talk, kSimResTalkFadeOut);
    w.calls.clear();
    SimResult_UpdateTalk(OK);
    EXPECT_TRUE(Has(w.calls, "fade out"));
    // Going on keeps the points in the run. Ranking and payment happen when a run is stopped or
    // cleared.
    EXPECT_EQ(UbSave_Get()->rank[0].score, 0);
    EXPECT_EQ(sSave.money, 0);
}

TEST_F(BoardResultScreenTest, ADefeatShowsGameOverWithNothingRankedOrPaid) {
    battle.winner = 2;
    run->turn = 29;
    run->stat[kSimStatPoints] = 900;
    ToPages();
    EXPECT_GE(res->talk, 5);
    EXPECT_LE(res->talk, 6);
    res->talk = 0;
    EXPECT_TRUE(Has(Press(OK), "fl_gameover_in"));
    EXPECT_EQ(res->state, kSimResGameOver);
    // A defeat sets the total to 0, so the 900 points brought along are lost too.
    EXPECT_EQ(res->flow.score.total, 0);
    EXPECT_TRUE(Has(Press(OK), "fl_gameover_out"));
    EXPECT_NE(res->flags & kUbFlagLeaving, 0);
    EXPECT_EQ(res->result, 1);
    EXPECT_EQ(UbSave_Get()->rank[0].score, 0);
    EXPECT_EQ(sSave.money, 0);
}

TEST_F(BoardResultScreenTest, StoppingRanksTheRunAndPaysItsPointsAsMoney) {
    run->turn = 39;
    run->stat[kSimStatPoints] = 300;
    sSave.money = 1000;
    ToPages();
    const s32 total = res->flow.score.total;
    Press(OK);
    Press(0, 0, D);
    EXPECT_TRUE(Has(Press(OK), "fl_zokkou_out"));
    EXPECT_EQ(res->state, kSimResRunEnds);
    Press(OK);
    EXPECT_EQ(res->state, kSimResConvert);
    // Lets the conversion run for a while. The run is already ranked by then, whether or not the
    // money has finished counting.
    for (int f = 0; f < 60; f++) Press(0);
    EXPECT_EQ(UbSave_Get()->rank[0].score, total);
    EXPECT_EQ(UbSave_Get()->rank[0].chara, 33);
    EXPECT_EQ(UbSave_Get()->rank[0].cleared, 0);
    Press(OK);  // the rest at once
    // The run's points are paid one for one on top of the 1000 already held. The confirm before
    // pays what is left, and the one after leaves.
    EXPECT_EQ(sSave.money, 1000 + total);
    Press(OK);
    EXPECT_NE(res->flags & kUbFlagLeaving, 0);
    EXPECT_EQ(res->result, 1);
}

TEST_F(BoardResultScreenTest, TheClearGrantsTheItemOnceAndTheSecondClearSkipsItsPage) {
    for (int visit = 0; visit < 2; visit++) {
        // The second visit gets a fresh screen record, but the save is kept, so it finds the item
        // already granted. Input has to be allowed again because the clearing removes that flag.
        std::memset(res.get(), 0, sizeof(SimResult));
        res->flash->flags = kFlashInput;
        run->turn = kSimLastTurn;
        run->stat[kSimStatPoints] = 100;
        ToPages();
        Press(OK);
        EXPECT_EQ(res->state, kSimResClear);
        Press(OK);
        for (int f = 0; f < 60; f++) Press(0);
        Press(OK);
        EXPECT_EQ(UbSave_Get()->rank[0].cleared, 1);
        const auto end = Press(OK);
        // The first clear needs one more confirm, for the item page. On the second the confirm
        // that ends the conversion already leaves, and the item's bit stays set.
        if (visit == 0) {
            EXPECT_EQ(res->gotItem, 1);
            EXPECT_EQ(res->state, kSimResItem);
            EXPECT_TRUE(Has(end, "fl_itemget_in"));
            EXPECT_EQ(res->talk, 20);
            Press(OK);
        } else {
            EXPECT_EQ(res->gotItem, 0);
            EXPECT_NE(res->state, kSimResItem);
        }
        EXPECT_NE(res->flags & kUbFlagLeaving, 0);
        EXPECT_EQ(sSave.item[126] & 1, 1);
    }
}

TEST_F(BoardResultScreenTest, NoContestLeavesAtOnce) {
    // Quitting outranks the winner, which SetUp left at 1: the outcome is aborted, and the ready
    // trigger goes straight to leaving without any counting.
    battle.quit = 1;
    run->turn = kSimLastTurn - 10;
    run->stat[kSimStatPoints] = 400;
    SimResult_Start(&battle, &prices);
    EXPECT_EQ(res->outcome, kUbScoreAborted);
    Press(0, kUbTrigReady);
    EXPECT_EQ(res->state, kSimResNoContest);
    EXPECT_EQ(res->result, 1);
    EXPECT_NE(res->flags & kUbFlagLeaving, 0);
}

// ---- day screen drawing ----

// The board and pause-window clips of the day pack over a screen record in game memory, with the
// item names of the pack.
class BoardDayDrawTest : public BoardScreensTest {
protected:
    void SetUp() override {
        BoardScreensTest::SetUp();
        Flash_ResetForTest();
        // The screen record lives in game memory here, because the clips are given the game
        // addresses of its texture lists. The heap must be reset before this, which the base SetUp
        // does.
        const GAddr a = Heap_Alloc(sizeof(SimDayScreen), 32, 0, kHeapAny);
        std::memset(Port_Ptr<SimDayScreen>(a), 0, sizeof(SimDayScreen));
        screen = Port_Ptr<SimDayScreen>(a);
        SimDay_UseScreenForTest(screen);
        SimDay_Use(&screen->rules);
        Make(kSimDayClipBoard, boardfile::BoardClip(), screen->tex0);
        Make(kSimDayClipPause, boardfile::PauseClip(), screen->tex5);
        // The text is placed before the boxes are initialised, as each box is given its address.
        screen->text = Place(menufile::MenuMessages(kSimItemIds));
        for (TextBox &b : screen->box) TextBox_Init(&b, screen->text, 1);
    }
    void TearDown() override {
        // Slots without a root were never created, so just the board and pause clips are
        // destroyed. This runs while the screen is still current and the game memory still holds
        // the clips.
        for (Flash &f : screen->flash)
            if (f.root) Flash_Destroy(&f);
        SimDay_Use(nullptr);
        SimDay_UseScreenForTest(nullptr);
        BoardScreensTest::TearDown();
    }
    // Copies the bytes into the game heap and returns their game address. The block is not freed
    // here; the heap reset in the next SetUp takes it back.
    static GAddr Place(const clipfile::Bytes &b) {
        const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(a), b.data(), b.size());
        return a;
    }
    void Make(int k, const clipfile::Bytes &clip, GAddr *tex) {
        Flash_Create(&screen->flash[k], Place(clip), Port_Addr(tex));
        ASSERT_NE(screen->flash[k].root, 0u);
        Flash_Play(&screen->flash[k], 1);
        // One step forward puts the clip on its first frame, so its parts can be found by name.
        Flash_Advance(&screen->flash[k]);
    }
    FlashClip *Part(int k, const char *name) {
        FlashClip *c = FlashClipList_FindByName(Port_Ptr<FlashClipList>(screen->flash[k].clips), name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // The texture entry a digit clip draws from (0 unless switched) and the digit its cell shows.
    s32 Tex(const char *name) {
        const FlashClip *c = Part(kSimDayClipBoard, name);
        return c && (c->prop.flags & kFlashPropTex) ? c->prop.uv.tex : 0;
    }
    // Digits sit side by side in cells 16 wide, so a left edge at 112 is the digit 7.
    s32 Digit(const char *name) { return static_cast<s32>(Part(kSimDayClipBoard, name)->prop.uv.u0) / 16; }
    // The last letter of the name a pause-window box holds ("MA" is item 0, "MB" item 1 ...).
    char16_t Letter(int box) {
        // Reads at most eight characters and stops at the terminator; an empty name gives 0.
        const u16 *str = Port_Ptr<u16>(screen->box[box].draw.str);
        char16_t last = 0;
        for (int i = 0; i < 8 && str[i]; i++) last = str[i];
        return last;
    }
    bool Shown(const char *name) { return Part(kSimDayClipPause, name)->flags & kFlashClipVisible; }
    SimDayScreen *screen = nullptr;
};

// num00 is the units digit: -7 shows a 7 there, still from texture 0, while num01 and num02 switch
// to texture 1. A defence of 12 shows 2 and 1 and switches nothing.
TEST_F(BoardDayDrawTest, ALossInAttackOrDefenceTakesTheMinusDigitsAndAGainGivesThemBack) {
    run->stat[kSimStatAttack] = -7;
    run->stat[kSimStatDefence] = 12;
    SimDay_SetBoardParts();
    EXPECT_EQ(Digit("mc_at_num00"), 7);
    EXPECT_EQ(Tex("mc_at_num00"), 0);
    EXPECT_EQ(Tex("mc_at_num01"), 1);
    EXPECT_EQ(Tex("mc_at_num02"), 1);
    EXPECT_EQ(Digit("mc_df_num00"), 2);
    EXPECT_EQ(Digit("mc_df_num01"), 1);
    for (const char *d : {"mc_df_num00", "mc_df_num01", "mc_df_num02"}) EXPECT_EQ(Tex(d), 0) << d;
    // The same clips are set again, so the switch to the minus texture has to be undone, not
    // merely left out.
    run->stat[kSimStatAttack] = 3;
    SimDay_SetBoardParts();
    EXPECT_EQ(Tex("mc_at_num01"), 0);
    EXPECT_EQ(Tex("mc_at_num02"), 0);
}

TEST_F(BoardDayDrawTest, ThePauseWindowNamesTheHeldItemsOldestFirstAndDimsTheItemsPlateWithoutThem) {
    screen->rules.flags |= kSimDayPauseOpen;
    // The ring's next slot is 2, so its oldest item sits there: 60 ("MI"), then 50 ("MY"), slot 1 empty.
    run->item[0] = 50;
    run->item[1] = kSimEmptySlot;
    run->item[2] = 60;
    // The names are read from this slot onward and wrap: slot 2 holds 60, slot 0 holds 50, and the
    // empty slot 1 is passed over. The held items fill the first boxes without a gap.
    run->itemHead = 2;
    SimDay_SetBoardParts();
    EXPECT_TRUE(Shown("mc_item_name_1"));
    EXPECT_TRUE(Shown("mc_item_name_2"));
    EXPECT_FALSE(Shown("mc_item_name_3"));
    EXPECT_EQ(Letter(0), u'I');
    EXPECT_EQ(Letter(1), u'Y');
    const FlashClip *items = Part(kSimDayClipPause, "mc_menu_plate_2");
    EXPECT_EQ(items->prop.color.bits, kOne.bits) << "lit while items are held";
    for (s32 &i : run->item) i = kSimEmptySlot;
    SimDay_SetBoardParts();
    // The bits are the single-precision value 0.4, compared exactly. The plate pointer found
    // earlier is still good, since the second call changes the same clip in place.
    EXPECT_EQ(items->prop.color.bits, F32(0x3ECCCCCD).bits);
    for (const char *n : {"mc_item_name_1", "mc_item_name_2", "mc_item_name_3"}) EXPECT_FALSE(Shown(n)) << n;
}

}  // namespace
