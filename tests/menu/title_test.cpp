// The title screen over the generated title archive and recording neighbours: entries by the save
// flag, previous and next, the idle rule's attract and movie turns, the overlay's block, the intro
// skip, the choices and the card flow's callbacks, and when the notice picture shows.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/progress.h"
#include "menu/title/title.h"
#include "menu_archive_fixture.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Runs the title screen against a table of fake neighbours that write their arguments into one
// shared log, so a test can compare exact call sequences. The fixture installs the table and
// resets that shared state before each test. A test then opens the title with or without the save
// flag, often sets state and flags directly to get past the intro, and feeds buttons one input
// step at a time. Each step empties the log first, so what it returns belongs to that step alone.
struct World {
    std::vector<std::string> calls;
    u32 roll = 3;  // every Rand_Range answer (bounded by n)
    int overlay = 0;
};
// Global because the fakes are plain function pointers and have no fixture to reach; SetUp
// replaces it so nothing carries over between tests.
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void PlaySe(int mask, int id) { Note("se " + std::to_string(mask) + " " + std::to_string(id)); }
void Voice(int line) { Note("voice " + std::to_string(line)); }
// With the default roll of 3, a call with n = 64 gives 3 and one with n = 2 gives 1; n must not be
// zero.
u32 Rand(u32 n) { return w.roll % n; }
void NewGame(s32 *) { Note("new game"); }
int QuitAsk() {
    Note("quit?");
    return 1;
}
int Overlay() { return w.overlay; }
void Attract() { Note("attract"); }
void CardOpen(int on) { Note(on ? "card open" : "card close"); }
s32 CardStep() { return 0; }

// Filled by position, so the order must match the struct's fields. QuitAsk and Overlay have the
// same signature, and swapping them would still compile.
const TitleNeighbours kFake = {ClipGoto, GotoLabel, PlaySe,  Voice,    Rand,    NewGame,
                               QuitAsk,  Overlay,   Attract, CardOpen, CardStep};

class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Flash_ResetForTest();
        Dialog_ResetForTest();
        Test_ClearSwitches();
        TestMenuArc_Start();  // only the archive calls are reached: the loader and the free
        Title_ResetForTest();
        Title_SetNeighboursForTest(&kFake);
        w = World{};
        std::memset(gPad, 0, sizeof gPad);
        Dma_InitBuffers();
    }
    void TearDown() override {
        // A test may already have ended the title itself. The fakes stay installed until after
        // this call, so closing also runs against them.
        if (gTitle.get()) Title_Term();
        MenuArc_Free(1);
        Title_SetNeighboursForTest(nullptr);
        TestMenuArc_Stop();
    }
    // The flag must be set before Title_Init, as the entries depend on it. It is only ever set
    // here: a test that opens again without a save has to clear it first. The returned pointer is
    // good until Title_Term.
    Title *Open(bool saved) {
        if (saved) *Progress_FlagWord() |= kProgressSaveLoaded;
        Title_Init(1);
        Title *t = gTitle.get();
        EXPECT_NE(t->flash->root, 0u);
        Title_Update();  // the clip's first frame turns pad input on
        return t;
    }
    // One input step with these buttons; the calls it made.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0) {
        // Both fields are overwritten on each step, so a button from the last step is never still
        // down. The result member is left alone; tests that need a fresh one set it to -1.
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        w.calls.clear();
        Title_Input(&result);
        return w.calls;
    }
    FlashClip *Clip(const char *name) {
        return FlashClipList_FindByName(Port_Ptr<FlashClipList>(gTitle->flash->clips), name);
    }
    s32 result = -1;
};

TEST_F(TitleTest, EntriesFollowTheSaveFlag) {
    struct Case {
        bool saved;
        s32 count, cursor;
        u32 plate2Colour;
    };
    // Without a save there is one entry and plate 2 is drawn at half colour; with one there are
    // two, and the cursor starts on the second.
    for (const Case &c : {Case{false, 1, 0, kHalf.bits}, Case{true, 2, 1, kOne.bits}}) {
        SCOPED_TRACE(c.saved);
        Title *t = Open(c.saved);
        EXPECT_EQ(t->itemCount, c.count);
        EXPECT_EQ(t->cursor, c.cursor);
        Title_Draw();
        ASSERT_NE(Clip("mc_menu_plate_2"), nullptr);
        EXPECT_EQ(Clip("mc_menu_plate_2")->prop.color.bits, c.plate2Colour);
        EXPECT_EQ(Clip("mc_menu_plate_1")->prop.color.bits, kOne.bits);
        Title_Term();
        *Progress_FlagWord() &= ~kProgressSaveLoaded;
    }
}

TEST_F(TitleTest, PreviousAndNextMoveOnlyBetweenTwoEntries) {
    Title *t = Open(false);
    t->state = kTitleMenu;
    t->flags |= kTitlePlateShown;
    // Any nonzero value will do: it lets the check below show that up and down reset the idle
    // count even when the cursor cannot move.
    t->idle = 77;
    EXPECT_TRUE(Press(0, kGameUp).empty());
    EXPECT_TRUE(Press(0, kGameDown).empty());
    EXPECT_EQ(t->cursor, 0);
    EXPECT_EQ(t->idle, 0);
    Title_Term();

    t = Open(true);
    t->state = kTitleMenu;
    t->flags |= kTitlePlateShown;
    EXPECT_EQ(Press(0, kGameUp),
              (std::vector<std::string>{"mc_menu_plate_2 fl_off_start", "mc_menu_plate_1 fl_on_start", "se 1 0"}));
    EXPECT_EQ(t->cursor, 0);
    // Moves wrap at both ends: the cursor opens at 1, up takes it to 0, up again to 1, and down
    // back to 0. Each move logs the old plate off, the new one on, then the sound.
    EXPECT_EQ(Press(0, kGameUp),
              (std::vector<std::string>{"mc_menu_plate_1 fl_off_start", "mc_menu_plate_2 fl_on_start", "se 1 0"}));
    EXPECT_EQ(Press(0, kGameDown).size(), 3u);
    EXPECT_EQ(t->cursor, 0);
}

TEST_F(TitleTest, IdleThreeTimesGivesTwoAttractBattlesThenTheMovie) {
    Title *t = Open(false);
    t->state = kTitleMenu;
    t->flags |= kTitlePlateShown;
    const s32 wantResult[3] = {kTitleAttract, kTitleAttract, kTitleMovie};
    const s32 wantCounter[3] = {1, 2, 0};
    for (int turn = 0; turn < 3; turn++) {
        SCOPED_TRACE(turn);
        // The previous turn left the title decided with its timer running; clearing both lets the
        // next turn count idle frames again.
        t->flags &= ~(kTitleDecided | kTitleTimerRuns);
        result = -1;
        // The limit itself is not enough: kTitleIdleFrames empty steps leave the result at -1, and
        // the one after them decides.
        for (int f = 0; f < kTitleIdleFrames; f++) Press(0);
        EXPECT_EQ(result, -1);
        const auto calls = Press(0);
        EXPECT_EQ(result, wantResult[turn]);
        EXPECT_EQ(Progress_MenuWords()[0], wantCounter[turn]);
        EXPECT_EQ(calls, turn < 2 ? std::vector<std::string>{"attract"} : std::vector<std::string>{});
        EXPECT_EQ(t->flags & (kTitleDecided | kTitleTimerRuns), kTitleDecided | kTitleTimerRuns);
        EXPECT_EQ(t->timer, 15);
        EXPECT_EQ(t->idle, 0);
    }
}

TEST_F(TitleTest, NothingGetsThroughWhileTheOverlayIsOpen) {
    Title *t = Open(true);
    w.overlay = 1;
    for (u32 b : {kGameStart, kGameCross, kGameTriangle}) EXPECT_TRUE(Press(b, kGameDown).empty());
    EXPECT_EQ(t->state, kTitleIntro);
    EXPECT_EQ(t->idle, 0);
    EXPECT_EQ(t->flags, 0);
}

TEST_F(TitleTest, StartSkipsTheIntroWithoutOpeningTheMenu) {
    Title *t = Open(false);
    EXPECT_EQ(Press(kGameStart), (std::vector<std::string>{"fl_skip", "se 1 1"}));
    EXPECT_EQ(t->state, kTitlePressStart);
    // The next ready frame shows the press-start plate and says the visit's line (roll 3: not 64).
    EXPECT_EQ(Press(kGameStart), (std::vector<std::string>{"mc_press_start_plate fl_on_start", "voice 3"}));
    EXPECT_EQ(t->state, kTitlePressStart);
    // Only the third Start opens the menu: the first skips the intro and the second is spent on
    // showing the plate.
    EXPECT_EQ(Press(kGameStart), (std::vector<std::string>{"fl_menu_in", "mc_press_start_plate fl_ok",
                                                       "mc_menu_plate_1 fl_on_start", "voice 9", "se 2 56"}));
    EXPECT_EQ(t->state, kTitleMenu);
}

TEST_F(TitleTest, ChoicesCancelAndTheCardFlowCallbacks) {
    Title *t = Open(true);
    t->state = kTitleMenu;
    t->flags |= kTitlePlateShown;
    EXPECT_EQ(Press(kGameTriangle), (std::vector<std::string>{"quit?"}));
    // The quit question before this decided nothing, so Cross still acts on the cursor's entry,
    // here 1, which is plate 2.
    EXPECT_EQ(Press(kGameCross), (std::vector<std::string>{"mc_menu_plate_2 fl_ok", "se 1 1"}));
    EXPECT_EQ(result, kTitleToMainMenu);
    EXPECT_EQ(t->flags & 3, 3);
    EXPECT_EQ(t->timer, 15);

    // Drops the decision just made so the same title can take a second choice, now from entry 0.
    t->flags = kTitlePlateShown;
    t->cursor = 0;
    result = -1;
    EXPECT_EQ(Press(kGameCross), (std::vector<std::string>{"mc_menu_plate_1 fl_ok", "new game", "se 1 1"}));
    // A new game leaves the low two flag bits clear, since the choice is settled only when the
    // card flow reports back.
    EXPECT_EQ(t->flags & 3, 0);
    // The callbacks are called directly rather than through Press, so the log has to be emptied by
    // hand.
    w.calls.clear();
    Title_OnCardCancel(0);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"mc_menu_plate_1 fl_on_start"}));
    // Completion gives the same result, flags and timer of 15 as choosing the other entry did at
    // once.
    Title_OnCardDone(0);
    EXPECT_EQ(result, kTitleToMainMenu);
    EXPECT_EQ(t->flags & 3, 3);
    EXPECT_EQ(t->timer, 15);
}

TEST(TitleNotice, SkipCopyrightSkipsItExceptInAFixedStartSession) {
    EXPECT_EQ(Title_ShowsNotice(0, 0), 1);
    EXPECT_EQ(Title_ShowsNotice(1, 0), 0);
    EXPECT_EQ(Title_ShowsNotice(1, 1), 1);
    EXPECT_EQ(Title_ShowsNotice(0, 1), 1);
}

}  // namespace
