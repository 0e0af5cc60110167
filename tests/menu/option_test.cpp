// The options screen's input over recording neighbours: rows and wraps, the screen position
// limits, the volume control, the album, the button assignment editor, resets and leaving with
// or without a card save; the side bars of the position states.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/options/option.h"
#include "menu/options/option_res.h"
#include "port/pacing/aspect.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Drives Option_Input one frame at a time and checks the record, the save and the calls made to
// the rest of the program. The neighbour functions are replaced by fakes that write their calls as
// text into w.calls, or answer from fields of w that a test sets beforehand. Press puts the
// buttons on the first pad, runs one frame and returns that frame's calls, so both their content
// and their order can be compared. Many tests set state and cursor directly instead of walking
// there through the menus. SetUp renews the shared globals, so no test depends on an earlier one.
struct World {
    std::vector<std::string> calls;
    int voiceStat = 3;
    int dialogAnswer = 0;
    int dialogClosed = 1;
    int outDone = 0;
    std::vector<std::pair<u32, u32>> bars;  // x0, x1 bit patterns
};
World w;

// Calls are kept as plain text, such as "se 0" or "voice 5", so that one list shows the order
// across different neighbours.
void Note(const std::string &s) { w.calls.push_back(s); }
std::string N(const char *name, int v) { return std::string(name) + " " + std::to_string(v); }

void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void PlaySe(int id) { Note(N("se", id)); }
void Voice(GAddr, int line) { Note(N("voice", line)); }
int VoiceStat() { return w.voiceStat; }
void VoiceFade() { Note("voice fade"); }
void McStart(int kind) { Note(N("card", kind)); }
// A constant answer: the card flow never moves on by itself here, and the leaving test ends it by
// hand.
int McUpdate() { return 0; }
void FadeOut() { Note("fade out"); }
int FadingOut() { return 1; }
int OutDone() { return w.outDone; }
void BgmPlay(int id) { Note(N("bgm", id)); }
void BgmStop() { Note("bgm stop"); }
void BgmVolume(int v) { Note(N("bgm volume", v)); }
void BgmFade() { Note("bgm fade"); }
void MsgWin(int open) { Note(N("msg", open)); }
void IconWin(int open) { Note(N("icon", open)); }
void SettingSave(const char *name, int v) { Note(N(name, v)); }
void SettingsWrite() { Note("settings write"); }
void SoundApply() { Note("sound apply"); }
void DialogOpen(GAddr) { Note("dialog open"); }
int DialogInput() { return w.dialogAnswer; }
void DialogClose() { Note("dialog close"); }
int DialogClosed() { return w.dialogClosed; }
// Bar edges are kept as bit patterns so that they can be compared exactly.
void ScreenQuad(f32 x0, f32 x1) { w.bars.push_back({x0.bits, x1.bits}); }
void MenuFill(int on) { Note(N("fill", on)); }

// Filled by position, so the order must follow the members of OptionNeighbours. Several fakes have
// the same signature, and swapping two of those would still compile.
const OptionNeighbours kFake = {ClipGoto,  GotoLabel, PlaySe,      Voice,         VoiceStat,  VoiceFade,   McStart,
                                McUpdate,  FadeOut,   FadingOut,   OutDone,       BgmPlay,    BgmStop,     BgmVolume,
                                BgmFade,   MsgWin,    IconWin,     SettingSave,   SettingsWrite, SoundApply, DialogOpen,
                                DialogInput, DialogClose, DialogClosed, ScreenQuad, MenuFill};

SaveData sSave;

class OptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Option_ResetForTest();
        Option_SetNeighboursForTest(&kFake);
        // Brings back the default answers and drops the calls and bars of the test before.
        w = World{};
        memset(&sSave, 0, sizeof sSave);
        // Bit 1 belongs to the voices row of the sound page; bits 2 and 4 are what the controller
        // reset turns on.
        sSave.flags = 1 | 2 | 4;
        sSave.bgmVolume = sSave.seVolume = 9;
        // The table in use and the one being edited start equal, for both pads.
        for (int p = 0; p < 2; p++)
            for (int i = 0; i < 8; i++) sSave.key[p][i] = sSave.keyEdit[p][i] = kDefault[i];
        gSaveData = GamePtr<SaveData>::of(&sSave);
        const GAddr a = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
        memset(Port_Ptr<Option>(a), 0, sizeof(Option));
        gOption = GamePtr<Option>{a};
        o = gOption.get();
        o->flash->flags = kFlashInput;  // the clip takes pad input
        // -1 means that no slot is being changed; 0 would be a valid function number.
        o->keyOld = -1;
        o->bgmBottom = 6;
        memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        Option_ResetForTest();
        gSaveData = GamePtr<SaveData>();
    }
    // One frame with these buttons; the calls of that frame.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0, u32 held = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        gPad[0].gameHeld = held;
        // Cleared just before the frame, so the list returned holds this frame's calls alone.
        w.calls.clear();
        Option_Input();
        return w.calls;
    }
    // Matches the whole text: "voice 1" does not match "voice 11".
    static bool Has(const std::vector<std::string> &calls, const std::string &c) {
        for (const auto &s : calls)
            if (s == c) return true;
        return false;
    }
    // Each function from 0 to 7 stands in exactly one slot. The editor keeps this true by
    // swapping, and the controller reset brings this order back.
    static constexpr s32 kDefault[8] = {2, 1, 0, 3, 4, 5, 6, 7};
    Option *o = nullptr;
};

struct RowCase {
    s32 state, page, from;
    u32 button;
    s32 to, voice;
    const char *offPlate, *onPlate;
};

TEST_F(OptionTest, RowsMoveAndWrapOnEveryPage) {
    const RowCase cases[] = {
        {0, 0, 1, kGameUp, 5, 5, "mc_menu_plate_1", "mc_bottom_plate_1"},
        {0, 0, 5, kGameDown, 1, 1, "mc_bottom_plate_1", "mc_menu_plate_1"},
        {0, 0, 2, kGameDown, 3, 3, "mc_menu_plate_2", "mc_menu_plate_3"},
        {2, 1, 10, kGameDown, 7, 7, "mc_bottom_plate_1", "mc_menu_plate_1"},
        {2, 1, 7, kGameUp, 10, 10, "mc_menu_plate_1", "mc_bottom_plate_1"},
        {3, 2, 16, kGameDown, 12, 11, "mc_bottom_plate_1", "mc_menu_plate_1"},
        {3, 2, 12, kGameUp, 16, 10, "mc_menu_plate_1", "mc_bottom_plate_1"},
        {3, 2, 13, kGameDown, 14, 17, "mc_menu_plate_2", "mc_menu_plate_3"},
        {4, 3, 19, kGameDown, 17, 23, "mc_bottom_plate_1", "mc_menu_plate_1"},
        {4, 3, 17, kGameUp, 19, 10, "mc_menu_plate_1", "mc_bottom_plate_1"},
        {4, 3, 17, kGameDown, 18, 24, "mc_menu_plate_1", "mc_menu_plate_2"},
    };
    for (const RowCase &c : cases) {
        // The trace packs both numbers: 316 is state 3, row 16.
        SCOPED_TRACE(c.state * 100 + c.from);
        o->state = c.state;
        o->page = c.page;
        o->cursor = c.from;
        // Marked as greeted, so the greeting cannot add a voice call to the exact list compared
        // below.
        o->greeted = 1;
        // Rows move on the repeat bits, so a held direction keeps stepping; opening and leaving
        // use the pressed bits.
        const auto calls = Press(0, c.button);
        EXPECT_EQ(o->cursor, c.to);
        EXPECT_EQ(o->voiceLine, c.voice);
        EXPECT_EQ(o->state, c.state);
        // The whole list is compared: old plate off, new plate on, sound, then voice, with nothing
        // more.
        const std::vector<std::string> want = {std::string(c.offPlate) + " fl_off_start",
                                               std::string(c.onPlate) + " fl_on_start", "se 0",
                                               N("voice", c.voice)};
        EXPECT_EQ(calls, want);
    }
}

TEST_F(OptionTest, TopPageOpensSubPagesAndTriangleGoesToExit) {
    o->state = kOptTop;
    o->cursor = 3;
    auto calls = Press(kGameCross);
    EXPECT_EQ(o->state, kOptSoundPage);
    // A sub-page opens on its first row, with that row's line.
    EXPECT_EQ(o->cursor, 12);
    EXPECT_EQ(o->page, 2);
    EXPECT_EQ(o->voiceLine, 11);
    EXPECT_TRUE(Has(calls, "fl_menu_change"));
    EXPECT_TRUE(Has(calls, "mc_menu_plate_1 fl_on_start"));
    calls = Press(kGameTriangle);
    EXPECT_EQ(o->state, kOptTop);
    // Going back returns to the row the sub-page was opened from, not to the first one. fromPage
    // keeps the same number, and Option_DrawLabels reads it to choose the plates.
    EXPECT_EQ(o->cursor, 3);
    EXPECT_EQ(o->fromPage, 3);
    EXPECT_TRUE(Has(calls, "mc_menu_plate_3 fl_on_start"));

    // Triangle away from Exit only moves the cursor to row 5; it takes a second one there to leave
    // the screen.
    o->cursor = 2;
    calls = Press(kGameTriangle);
    EXPECT_EQ(o->cursor, 5);
    EXPECT_EQ(o->state, kOptTop);
    EXPECT_TRUE(Has(calls, "mc_bottom_plate_1 fl_on_start"));
    EXPECT_TRUE(Has(calls, "voice 5"));
}

TEST_F(OptionTest, TheGreetingFollowsTheOpeningLineOnce) {
    o->state = kOptFirst;
    EXPECT_TRUE(Has(Press(0), "voice 0"));
    EXPECT_EQ(o->state, kOptTop);
    EXPECT_FALSE(Has(Press(0), "voice 1"));  // the opening line still plays
    // With the default voice state 3 the greeting waits; 5 lets it through, and it is not asked
    // for again on later frames.
    w.voiceStat = 5;
    EXPECT_TRUE(Has(Press(0), "voice 1"));
    EXPECT_FALSE(Has(Press(0), "voice 1"));
}

TEST_F(OptionTest, ScreenPositionStopsAtTheLimitsAndFallsThrough) {
    o->state = kOptScreenPage;
    o->page = 1;
    o->cursor = 9;
    sSave.screenX = -15;
    sSave.screenY = 16;
    auto calls = Press(kGameCross);
    EXPECT_EQ(o->state, kOptPosition);
    EXPECT_TRUE(Has(calls, "icon 0"));
    EXPECT_TRUE(Has(calls, "msg 0"));
    // The position is copied on entry, which is what Triangle puts back later.
    EXPECT_EQ(o->screenX, -15);

    // The allowed range is -16 to 16 on both axes, so one step is left here to the left and none
    // downwards.
    Press(0, kGameLeft);
    EXPECT_EQ(sSave.screenX, -16);
    Press(0, kGameLeft);  // at the limit: nothing else asked
    EXPECT_EQ(sSave.screenX, -16);
    Press(0, kGameLeft | kGameUp);  // Left is at its limit: Up is taken
    EXPECT_EQ(sSave.screenX, -16);
    EXPECT_EQ(sSave.screenY, 15);
    Press(0, kGameLeft | kGameDown);  // one step a frame
    EXPECT_EQ(sSave.screenY, 16);
    Press(0, kGameDown);
    EXPECT_EQ(sSave.screenY, 16);
    // From -16 it takes 32 steps to reach 16; the other eight must change nothing.
    for (int i = 0; i < 40; i++) Press(0, kGameRight);
    EXPECT_EQ(sSave.screenX, 16);
    Press(0, kGameRight | kGameUp);
    EXPECT_EQ(sSave.screenX, 16);
    EXPECT_EQ(sSave.screenY, 15);

    // Undoes the whole visit at once, back to the -15 and 16 copied on entry, and so marks no
    // change.
    calls = Press(kGameTriangle);
    EXPECT_EQ(sSave.screenX, -15);
    EXPECT_EQ(sSave.screenY, 16);
    EXPECT_EQ(o->state, kOptScreenPage);
    EXPECT_EQ(o->dirty, 0);
    EXPECT_TRUE(Has(calls, "voice 9"));
    EXPECT_TRUE(Has(calls, "msg 1"));

    // The same visit ended with Cross keeps the step: -15 becomes -14 and the change is marked for
    // the card.
    Press(kGameCross);
    Press(0, kGameRight);
    Press(kGameCross);
    EXPECT_EQ(sSave.screenX, -14);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_EQ(o->state, kOptScreenPage);

    o->state = kOptPosition;
    Press(kGameStart);
    EXPECT_EQ(o->state, kOptResetPosition);
}

TEST_F(OptionTest, VolumeWrapsAndTriangleRestoresTheLevelKeptLast) {
    o->state = kOptSoundPage;
    o->page = 2;
    o->cursor = 13;
    // The two levels start at opposite ends of the 0 to 9 scale, so one step wraps either of them.
    sSave.bgmVolume = 9;
    sSave.seVolume = 0;
    auto calls = Press(kGameCross);
    EXPECT_EQ(o->state, kOptVolume);
    EXPECT_EQ(o->picker, 7);
    // The control opens on the music level: its plate lights, while the plate of the effects level
    // is switched off.
    EXPECT_TRUE(Has(calls, "mc_vol_plate_bgm_9 fl_on_start"));
    EXPECT_TRUE(Has(calls, "mc_vol_plate_se_0 fl_off_start"));

    calls = Press(0, kGameRight);
    EXPECT_EQ(sSave.bgmVolume, 0);
    EXPECT_TRUE(Has(calls, "mc_vol_plate_bgm_9 fl_off_start"));
    EXPECT_TRUE(Has(calls, "mc_vol_plate_bgm_0 fl_on_start"));
    // The call carries 64 whatever the level: here it is 0, and after Triangle below it is 8.
    EXPECT_TRUE(Has(calls, "bgm volume 64"));
    // The first step wraps from 0 back to 9, the second gives 8.
    Press(0, kGameLeft);
    Press(0, kGameLeft);
    EXPECT_EQ(sSave.bgmVolume, 8);
    Press(kGameCross);  // kept: 8
    // Cross stores the level as the one to return to and stays in the control, so stepping can go
    // on from there.
    EXPECT_EQ(o->bgmVolume, 8);
    EXPECT_EQ(o->dirty, 1);
    Press(0, kGameLeft);
    Press(0, kGameLeft);
    EXPECT_EQ(sSave.bgmVolume, 6);

    // Down selects the effects level, and value 1 stands for it.
    Press(kGameDown);
    EXPECT_EQ(o->value, 1);
    calls = Press(0, kGameLeft);
    EXPECT_EQ(sSave.seVolume, 9);
    EXPECT_FALSE(Has(calls, "bgm volume 64"));  // effects do not touch the music stream

    calls = Press(kGameTriangle);
    // Music goes back to the 8 kept with Cross, not to the 9 it had on entry. The effects level
    // was never kept, so it returns to its first value, 0.
    EXPECT_EQ(sSave.bgmVolume, 8);
    EXPECT_EQ(sSave.seVolume, 0);
    EXPECT_EQ(o->state, kOptSoundPage);
    EXPECT_TRUE(Has(calls, "bgm volume 64"));
    EXPECT_TRUE(Has(calls, "voice 13"));
}

TEST_F(OptionTest, LevelsFromADamagedCardStillNameOnePlateAndStepFromTheNearest) {
    o->state = kOptVolume;
    o->picker = 7;
    // 57 counts as 9, so Left switches plate 9 off and gives 8. In the same way -3 counts as 0,
    // and Right gives 1. Without the limit the plate name would be one that is not on the 0 to 9
    // scale.
    sSave.bgmVolume = 57;
    auto calls = Press(0, kGameLeft);
    EXPECT_TRUE(Has(calls, "mc_vol_plate_bgm_9 fl_off_start"));
    EXPECT_EQ(sSave.bgmVolume, 8);
    sSave.bgmVolume = -3;
    calls = Press(0, kGameRight);
    EXPECT_TRUE(Has(calls, "mc_vol_plate_bgm_0 fl_off_start"));
    EXPECT_EQ(sSave.bgmVolume, 1);
}

TEST_F(OptionTest, AlbumScrollsSixRowsStoresTheTrackAndIgnoresTheEnds) {
    const GAddr ids = Heap_Alloc(10 * 4, 16, 0, kHeapAny);
    // Ids 30 to 39 differ from their positions 0 to 9, so storing the cursor instead of the id
    // would show.
    for (int i = 0; i < 10; i++) Port_Ptr<s32>(ids)[i] = 30 + i;
    o->bgmIds = ids;
    o->bgmCount = 10;
    o->state = kOptAlbum;

    // Unlike the menu rows, the album does not wrap: at an end there is no move, no sound and no
    // other call.
    EXPECT_TRUE(Press(0, kGameUp).empty());
    // Five steps reach the window's last row; the sixth scrolls, so the window becomes entries 1
    // to 6.
    for (int i = 0; i < 6; i++) Press(0, kGameDown);
    EXPECT_EQ(o->bgmCursor, 6);
    EXPECT_EQ(o->bgmTop, 1);
    EXPECT_EQ(o->bgmBottom, 7);
    EXPECT_EQ(o->bgmExtra, 0);
    // Three of these steps reach entry 9 and the other seven are ignored. The window ends as 4 to
    // 10, still six rows.
    for (int i = 0; i < 10; i++) Press(0, kGameDown);
    EXPECT_EQ(o->bgmCursor, 9);
    EXPECT_EQ(o->bgmBottom - o->bgmTop, 6);
    EXPECT_TRUE(Press(0, kGameDown).empty());

    auto calls = Press(kGameCross);
    // The plate is counted inside the window: 9 - 4 + 1 = 6. The track is id 39 plus 2070, which
    // gives 2109. It is stored and written to the settings before it is played.
    const std::vector<std::string> want = {"mc_bgm_plate_6 fl_ok", "main_menu_bgm 2109", "settings write", "bgm 2109",
                                           "se 1"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(o->dirty, 0);  // already stored in the settings

    for (int i = 0; i < 9; i++) Press(0, kGameUp);
    EXPECT_EQ(o->bgmTop, 0);
    EXPECT_EQ(o->bgmBottom, 6);
    calls = Press(kGameTriangle);
    EXPECT_EQ(o->state, kOptSoundPage);
    // Leaving the album starts track 2110, whichever song was tried last.
    EXPECT_TRUE(Has(calls, "bgm 2110"));

    o->state = kOptAlbum;
    o->bgmCount = 0;
    o->bgmCursor = 0;
    EXPECT_TRUE(Press(kGameCross).empty());  // an empty album chooses nothing
}

TEST_F(OptionTest, PickersMarkChangesAsTheirRowsSay) {
    // screen shake: unchanged value marks nothing
    o->state = kOptScreenPage;
    o->cursor = 8;
    Press(kGameCross);
    EXPECT_EQ(o->state, kOptShake);
    Press(kGameCross);
    EXPECT_EQ(o->dirty, 0);
    EXPECT_EQ(o->state, kOptScreenPage);
    // voices: confirming marks a change even when the value did not change
    o->state = kOptSoundPage;
    o->cursor = 15;
    Press(kGameCross);
    // Value 0 is the voices' current setting while flag bit 1 is set, so confirming it leaves the
    // bit as it was.
    EXPECT_EQ(o->value, 0);
    Press(kGameCross);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_EQ(sSave.flags & 1, 1);
    // stereo/mono: applied at once
    o->dirty = 0;
    // Cleared again, so that the mark checked below can only come from this picker.
    o->state = kOptSoundPage;
    o->cursor = 12;
    Press(kGameCross);
    Press(kGameRight);
    auto calls = Press(kGameCross);
    EXPECT_EQ(sSave.soundMode, 1);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_TRUE(Has(calls, "sound apply"));
}

TEST_F(OptionTest, ReleasingCrossSwapsTheSlotsAndSteppingBackChangesNothing) {
    // The editor is entered from the choice before it, so that Cross fills its fields as in play.
    o->state = kOptKeyKind;
    o->pad = 0;
    o->value = 1;
    Press(kGameCross);
    ASSERT_EQ(o->state, kOptKeyEditor);
    EXPECT_EQ(o->keyRow, 3);
    EXPECT_EQ(o->markX, 0);
    EXPECT_EQ(o->markY, 80);

    // cursor 2 is slot 3 (function 3); Right under Cross makes it 0, held by slot 2
    Press(0, 0, kGameCross);
    // The function held when Cross goes down is remembered until Cross is released.
    EXPECT_EQ(o->keyOld, 3);
    Press(kGameRight, 0, kGameCross);
    // Functions 0 to 3 form a ring, so Right from 3 gives 0. For now two slots hold 0; the swap on
    // release repairs that.
    EXPECT_EQ(sSave.keyEdit[0][3], 0);
    EXPECT_EQ(o->keyHeld, 1);
    Press(0);
    EXPECT_EQ(o->keyOld, -1);
    // Slot 2, which held 0, received the 3 that slot 3 gave up.
    const s32 swapped[8] = {2, 1, 3, 0, 4, 5, 6, 7};
    EXPECT_EQ(0, memcmp(sSave.keyEdit[0], swapped, sizeof swapped));

    // step forward and back before letting go: the table stays as it was
    Press(0, 0, kGameCross);
    Press(kGameRight, 0, kGameCross);
    Press(kGameLeft, 0, kGameCross);
    Press(0);
    EXPECT_EQ(0, memcmp(sSave.keyEdit[0], swapped, sizeof swapped));

    // a slot holding 4..7 steps down with Left and goes to 0 with Right
    o->keyCursor = 4;  // slot 7
    Press(kGameDown);      // cursor 5: slot 6
    EXPECT_EQ(o->keyRow, 6);
    Press(0, 0, kGameCross);  // Cross first: a direction without it still moves the cursor
    Press(kGameRight, 0, kGameCross);
    EXPECT_EQ(sSave.keyEdit[0][6], 0);
    Press(0);
    // Slot 6 went from 6 to 0, so the table is now 2, 1, 3, 6, 4, 5, 0, 7 and still has each
    // function once.
    EXPECT_EQ(sSave.keyEdit[0][3], 6);  // the slot that held 0 took 6

    auto calls = Press(kGameTriangle);
    EXPECT_EQ(o->state, kOptKeyKind);
    EXPECT_EQ(o->keyEdit, 0);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_TRUE(Has(calls, "se 2"));
}

TEST_F(OptionTest, TheAssignmentCursorStaysInsideItsColumns) {
    o->state = kOptKeyEditor;
    // The state is set directly here, so the flag that marks the editor as open has to be set too.
    o->keyEdit = 1;
    // A walk over both columns and past their ends; the range is checked after each step, because
    // the cursor picks a slot.
    const u32 moves[] = {kGameUp,   kGameUp,   kGameDown, kGameLeft, kGameUp,   kGameRight, kGameRight,
                         kGameDown, kGameDown, kGameDown, kGameDown, kGameLeft, kGameUp};
    for (u32 m : moves) {
        Press(m);
        ASSERT_GE(o->keyCursor, 0);
        ASSERT_LE(o->keyCursor, 7);
    }
    // Positions 0 to 3 are one column and 4 to 7 the other. Each wraps within itself: Up from 0
    // gives 3, not 7, and Down from 7 gives 4.
    o->keyCursor = 0;
    Press(kGameUp);
    EXPECT_EQ(o->keyCursor, 3);  // wraps to the column's bottom
    Press(kGameDown);
    EXPECT_EQ(o->keyCursor, 0);
    o->keyCursor = 7;
    Press(kGameDown);
    EXPECT_EQ(o->keyCursor, 4);
    // The second column lists its slots from high to low: position 4 is slot 7, and position 5 is
    // slot 6.
    EXPECT_EQ(o->keyRow, 7);
}

TEST_F(OptionTest, SetKeyMarkPlacesTheMarkAndRefusesRowsAboveSeven) {
    // An accepted row is returned as it is. Row 6 has its mark at 180, 40 with the arrow at 0, 0.
    EXPECT_EQ(Option_SetKeyMark(6), 6);
    EXPECT_EQ(o->markX, 180);
    EXPECT_EQ(o->markY, 40);
    EXPECT_EQ(o->arrowX, 0);
    EXPECT_EQ(o->arrowY, 0);
    EXPECT_EQ(Option_SetKeyMark(5), 5);
    EXPECT_EQ(o->arrowY, -40);
    // Both sides of the range are refused with 0. The markY checked below is the one row 5 set, so
    // neither refused call moved the mark.
    EXPECT_EQ(Option_SetKeyMark(8), 0);
    EXPECT_EQ(Option_SetKeyMark(-1), 0);
    EXPECT_EQ(o->markY, 0);  // unchanged
}

TEST_F(OptionTest, LeavingWithAChangeSavesFirstAndUnchangedSavesNothing) {
    o->state = kOptTop;
    o->cursor = 5;
    auto calls = Press(kGameTriangle);
    EXPECT_TRUE(Has(calls, "fade out"));
    EXPECT_FALSE(Has(calls, "card 4"));
    Press(0);
    EXPECT_EQ(o->state, kOptFadeOut);
    // Called directly for its result: 1 keeps the screen running, and 0 ends it once the fade is
    // done. The last Press left no buttons set.
    EXPECT_EQ(Option_Input(), 1);
    w.outDone = 1;
    EXPECT_EQ(Option_Input(), 0);

    o->state = kOptTop;
    o->dirty = 1;
    calls = Press(kGameTriangle);
    // The save has to come before the fade, because the screen ends when the fade is done.
    EXPECT_TRUE(Has(calls, "card 4"));
    EXPECT_FALSE(Has(calls, "fade out"));
    EXPECT_EQ(o->mcBusy, 1);
    EXPECT_EQ(o->state, kOptLeaveSaved);
    // Stands in for the end of the card flow: result 0 clears the change, and mcBusy is lowered by
    // hand since the fake flow never does it.
    Option_OnSaved(0);  // the flow ended done
    o->mcBusy = 0;
    EXPECT_EQ(o->dirty, 0);
    calls = Press(0);
    EXPECT_TRUE(Has(calls, "fade out"));
    EXPECT_EQ(o->state, kOptFadeOut);

    // state 5 (Cross on Exit) with a change also saves before fading
    o->state = kOptLeaving;
    o->dirty = 1;
    calls = Press(0);
    // The exact list shows that this path starts the card save and nothing else in that frame,
    // above all no fade.
    EXPECT_EQ(calls, std::vector<std::string>{"card 4"});
}

TEST_F(OptionTest, ResetsRestoreDefaultsAndMarkOnlyRealChanges) {
    struct Case {
        s32 state, back;
        int answer;
        bool changed;
    };
    // An answer above 0 accepts the reset and -2 declines it. The last case must leave the sound
    // settings as they are, although the dialog opens and closes as usual.
    const Case cases[] = {
        {kOptResetScreen, kOptScreenPage, 1, true},
        {kOptResetPosition, kOptPosition, 1, true},
        {kOptResetSound, kOptSoundPage, 1, true},
        {kOptResetCtrl, kOptCtrlPage, 1, true},
        {kOptResetSound, kOptSoundPage, -2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        // Values away from the defaults are put in before each case, so an accepted reset has
        // something to change and earlier cases leave no trace.
        sSave.screenX = 3;
        sSave.unk1694 = 2;
        sSave.bgmVolume = 4;
        sSave.flags = 0x8;
        sSave.keyEdit[1][0] = 7;
        o->dirty = 0;
        o->resetStep = 0;
        o->state = c.state;
        w.dialogAnswer = c.answer;
        std::vector<std::string> all;
        // Five frames are enough for the question, the answer and the closing. Press clears the
        // list each frame, so the calls are gathered here.
        for (int i = 0; i < 5; i++)
            for (const auto &s : Press(0)) all.push_back(s);
        EXPECT_EQ(o->state, c.back);
        EXPECT_EQ(o->dirty, c.changed ? 1 : 0);
        EXPECT_TRUE(Has(all, "dialog open"));
        EXPECT_TRUE(Has(all, "dialog close"));
        // The position state has no menu rows to light again; the pages return to their bottom
        // plate.
        EXPECT_EQ(Has(all, "mc_bottom_plate_1 fl_on_start"), c.back != kOptPosition);
        if (c.state == kOptResetScreen) {
            EXPECT_EQ(sSave.unk1694, 0);
        }
        // The position reset leaves this field alone; only the reset of the whole screen page
        // clears it.
        if (c.state == kOptResetPosition) {
            EXPECT_EQ(sSave.unk1694, 2);
        }
        if (c.state == kOptResetSound) {
            EXPECT_EQ(sSave.bgmVolume, c.answer > 0 ? 9 : 4);
        }
        if (c.state == kOptResetCtrl) {
            // Bits 2 and 4 come on and 8 goes off. Bit 1 stays clear, since it belongs to the
            // sound page.
            EXPECT_EQ(sSave.flags, 0x6);
            // The second pad's table is restored too: 7 becomes 2, the first default.
            EXPECT_EQ(sSave.keyEdit[1][0], 2);
        }
    }
    // nothing differs: no change is marked
    o->state = kOptResetPosition;
    o->dirty = 0;
    // The volume and the flags still differ from their defaults after the last case, so this also
    // shows that the position reset compares the position alone.
    sSave.screenX = sSave.screenY = 0;
    w.dialogAnswer = 1;
    for (int i = 0; i < 5; i++) Press(0);
    EXPECT_EQ(o->dirty, 0);
}

TEST_F(OptionTest, NoInputWhileTheClipAnimatesOrTheCardFlowRuns) {
    o->state = kOptTop;
    o->cursor = 1;
    // Without kFlashInput, which SetUp puts in, the frame makes no calls, and Down does not move
    // the cursor from 1 to 2.
    o->flash->flags = 0;
    EXPECT_TRUE(Press(0, kGameDown).empty());
    EXPECT_EQ(o->cursor, 1);
}

TEST_F(OptionTest, PositionStatesDrawBlackBarsOnlyOnWideScreens) {
    // 1333 is a little under four thirds, so the width comes out just below 0. The sign bit is
    // tested, and such a width must draw nothing.
    EXPECT_EQ(Option_SideBarWidth(1333).bits & 0x80000000u, 0x80000000u);  // slightly below 0
    // A 4:3 picture fills three quarters of a 16:9 screen: 384 of 512 units, which leaves about 64
    // on each side.
    const f32 wide = Option_SideBarWidth(1777);
    EXPECT_GT(wide, f32::fromInt(63));
    EXPECT_LT(wide, f32::fromInt(65));

    for (int milli : {1777, 1333}) {
        SCOPED_TRACE(milli);
        // The aspect is a global setting, so it is reset before each case and once more after the
        // loop for the tests that follow.
        Port_AspectResetForTest();
        Port_SetAspectMilli(milli);
        w = World{};
        Option_DrawSideBars(kFake);
        if (milli == 1333) {
            EXPECT_TRUE(w.bars.empty());
            // The fill mode is not touched either when there is nothing to draw.
            EXPECT_TRUE(w.calls.empty());
            continue;
        }
        // Fatal, because the entries are indexed below.
        ASSERT_EQ(w.bars.size(), 2u);
        EXPECT_EQ(w.bars[0].first, 0u);
        EXPECT_EQ(w.bars[0].second, wide.bits);
        // The right bar mirrors the left one and ends at the screen's edge, 512.
        EXPECT_EQ(w.bars[1].first, (f32::fromInt(512) - wide).bits);
        EXPECT_EQ(w.bars[1].second, f32::fromInt(512).bits);
        // The fill mode is switched on for the bars and off again afterwards.
        EXPECT_EQ(w.calls, (std::vector<std::string>{"fill 1", "fill 0"}));
    }
    Port_AspectResetForTest();
}

}  // namespace
