// The versus family loop and the duel settings menu over recording neighbours: the family's mode
// changes, the kind cursor without the second pad, refusals, the rule editor and the reset dialog,
// the start sequence, and card values that pick clips.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/core/progress.h"
#include "menu/select/duel.h"
#include "support/test_support.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Holds what the fake neighbours below return and the log of what the menu code asks of them. A
// test fills the result queues and switches, runs one menu or family-loop function, then compares
// calls with the text it expects. The defaults describe a quiet offline game: voiceStat 3 keeps
// the start sequence waiting, dialogAnswer 0 is an unanswered dialog, and dialogClosed 1 lets the
// reset finish. SetUp replaces the whole record, so nothing queued or logged carries over between
// tests.
struct World {
    std::vector<std::string> calls;
    std::vector<s32> menuResults, charSelResults, teamSelResults, tagResults;
    int net = 0, ownerSide = 0, voiceStat = 3, dialogAnswer = 0, dialogClosed = 1;
};
// The fakes are plain functions with no context argument, so they all share this one record.
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
std::string N(const char *name, int v) { return std::string(name) + " " + std::to_string(v); }
// Takes the scripted results in order and answers 1 once they run out. A queue of {3, 0} therefore
// yields 3, 0, 1, 1 and so on, and a case need only list the results up to the last one that
// matters.
s32 Next(std::vector<s32> &q) {
    if (q.empty()) return 1;
    const s32 v = q.front();
    q.erase(q.begin());
    return v;
}
s32 MenuRun(int section) {
    Note(N("menu", section));
    return Next(w.menuResults);
}
int CharSelRun(int section) {
    Note(N("charsel", section));
    return Next(w.charSelResults);
}
s32 TeamSelRun(s32 section) {
    Note(N("teamsel", section));
    return Next(w.teamSelResults);
}
int TagOffline(int mode, int origin, int reselect) {
    Note("tag " + std::to_string(mode) + " " + std::to_string(origin) + " " + std::to_string(reselect));
    return Next(w.tagResults);
}
void AdxStop() { Note("adx stop"); }
// The track number is dropped, so the tests check when music starts and not which piece it is.
void BgmPlay(int) { Note("bgm"); }
int Net() { return w.net; }
int OwnerSide() { return w.ownerSide; }
// A clip jump is logged as clip, space, label, while GotoLabel logs the label alone. Expected
// strings must match that form exactly: "mc_mode_1 fl_on_start" is a clip jump, "fl_mode_1" a
// plain label.
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void Voice(GAddr, int line) { Note(N("voice", line)); }
int VoiceStat() { return w.voiceStat; }
void VoiceStop() { Note("voice stop"); }
void FadeOut() { Note("fade out"); }
void MsgText(GAddr) { Note("msg text"); }
void IconWin(int open) { Note(N("icon", open)); }
int DialogInput(int) { return w.dialogAnswer; }
int DialogClosed() { return w.dialogClosed; }

// Filled by position, so the order must follow the members of DuelNeighbours. Entries of the same
// signature, such as Net, OwnerSide and VoiceStat, would compile just as well if swapped and would
// only show up as odd test results.
const DuelNeighbours kFake = {MenuRun,   CharSelRun, TeamSelRun, TagOffline, AdxStop,     BgmPlay,
                              Net,       OwnerSide,  ClipGoto,   GotoLabel,  Se,          Voice,
                              VoiceStat, VoiceStop,  FadeOut,    MsgText,    IconWin,     DialogInput,
                              DialogClosed};

// These two stand in for the game's save and progress records; SetUp points gSaveData and
// gProgress at them, so a test can set stored values directly and read back what the menu wrote.
SaveData sSave;
ViewProgress sProgress;

class DuelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Duel_ResetForTest();
        Duel_SetNeighboursForTest(&kFake);
        w = World{};
        memset(&sSave, 0, sizeof sSave);
        memset(&sProgress, 0, sizeof sProgress);
        // The old pointers are kept before the next lines redirect them. Save_ResetRules has to
        // come after both the clearing and the redirect, so that its defaults 3, 2, 2, 0, 0, 0
        // land in sSave, where the rule tests expect them.
        savedSave = gSaveData;
        savedProgress = gProgress;
        gSaveData = GamePtr<SaveData>::of(&sSave);
        gProgress = GamePtr<ViewProgress>::of(&sProgress);
        Save_ResetRules();
        memset(gPad, 0, sizeof gPad);
    }
    // The menu is torn down while the fakes and the test's records are still in place; the saved
    // pointers go back only afterwards.
    void TearDown() override {
        Duel_SetNeighboursForTest(&kFake);
        DuelMenu_Term();  // the windows and the dialog go with the record
        Duel_ResetForTest();
        gSaveData = savedSave;
        gProgress = savedProgress;
        gMenuArc5 = 0;
    }
    // A menu record as DuelMenu_Init leaves it, without an archive: the clip takes input.
    DuelMenu *Menu() {
        // Init reads the stored choices into the cursors, so a test that wants other starting
        // values must write sProgress before calling this.
        DuelMenu_Init(0);
        DuelMenu *m = DuelMenu_Get();
        m->flash->flags |= kFlashInput;
        m->flags |= kDuelPlateOn;
        return m;
    }
    // Feeds one input step. Confirm and cancel go in pressed, cursor moves in repeat, and both
    // words are overwritten so an earlier button can't linger into this step. The log is cleared
    // first, so the return value holds this step's calls only. The result starts at 1, which means
    // the menu stays; the tests see 0 or 2 in lastResult when it leaves. The pad words stay set
    // after the return.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        w.calls.clear();
        s32 result = 1;
        DuelMenu_Input(&result);
        lastResult = result;
        return w.calls;
    }
    // Matches whole entries and ignores their position and number. Tests that care about order
    // compare the full vector instead.
    static bool Has(const std::vector<std::string> &calls, const std::string &c) {
        for (const auto &s : calls)
            if (s == c) return true;
        return false;
    }
    s32 lastResult = 1;
    GamePtr<SaveData> savedSave;
    GamePtr<ViewProgress> savedProgress;
};

TEST_F(DuelTest, WithoutTheSecondPadTheKindCursorNeverRestsOnTwoPlayers) {
    DuelMenu *m = Menu();
    gPad[1].status = 255;
    // The pad's status is turned into kDuelNoSecondPad here, not in DuelMenu_Input, so each change
    // of status in this test is followed by an update before the next press.
    DuelMenu_Update();
    ASSERT_TRUE(m->flags & kDuelNoSecondPad);
    struct Case {
        s32 from;
        u32 button;
        s32 to;
    } const cases[] = {{0, kGameDown, 2}, {2, kGameUp, 0}, {3, kGameDown, 0},
                       {0, kGameUp, 3},   {3, kGameUp, 2}, {2, kGameDown, 3}};
    // The voice line is the entry plus one: Down from 0 skips entry 1, lands on 2 and logs "voice
    // 3".
    for (const Case &c : cases) {
        m->sel[0] = c.from;
        const auto calls = Press(0, c.button);
        EXPECT_EQ(m->sel[0], c.to) << c.from;
        EXPECT_TRUE(Has(calls, N("voice", c.to + 1)));
        EXPECT_TRUE(Has(calls, "se 1 0"));
    }
    // With three stops left, eight steps in one direction go round the list more than twice,
    // covering the wrap as well as the skip.
    for (u32 button : {kGameUp, kGameDown})
        for (int i = 0; i < 8; i++) {
            Press(0, button);
            EXPECT_NE(m->sel[0], 1);
        }

    // A kind stored as two players is refused at every level while the pad is absent.
    m->sel[0] = 1;
    // Level 2 matters most, since Cross there would normally set startState to 1. The refusal must
    // be the sound alone, with neither the level nor the start state moved.
    for (s32 level : {0, 1, 2}) {
        m->level = level;
        m->sel[1] = 0;
        const auto calls = Press(kGameCross);
        EXPECT_EQ(calls, std::vector<std::string>{"se 1 7"}) << level;
        EXPECT_EQ(m->level, level);
        EXPECT_EQ(m->startState, 0);
    }

    // With the pad back, entry 1 is an ordinary stop.
    gPad[1].status = 0;
    DuelMenu_Update();
    m->level = 0;
    m->sel[0] = 0;
    Press(0, kGameDown);
    EXPECT_EQ(m->sel[0], 1);
}

TEST_F(DuelTest, LevelsAdvanceAndCancelBack) {
    DuelMenu *m = Menu();
    auto calls = Press(kGameCross);  // kind 0 -> battle types
    EXPECT_EQ(m->level, 1);
    EXPECT_TRUE(Has(calls, "mc_menu_plate_1 fl_ok"));
    EXPECT_TRUE(Has(calls, "fl_mode_1"));
    EXPECT_TRUE(Has(calls, "mc_mode_1 fl_on_start"));

    // Cancelling with the tag-team type under the cursor puts the stored type back.
    sProgress.unk624 = 2;
    m->sel[1] = 3;
    calls = Press(kGameTriangle);
    EXPECT_EQ(m->level, 0);
    EXPECT_EQ(m->sel[1], 2);
    EXPECT_TRUE(Has(calls, "fl_mode_1_cansel"));

    // Online, the battle types wrap over three entries.
    Press(kGameCross);
    m->sel[1] = 2;
    w.net = 1;
    Press(0, kGameDown);
    EXPECT_EQ(m->sel[1], 0);
    w.net = 0;
    m->sel[1] = 2;
    // Offline there is a fourth type, so the same step from 2 reaches 3 instead of wrapping.
    Press(0, kGameDown);
    EXPECT_EQ(m->sel[1], 3);
    calls = Press(kGameCross);  // the local tag-team type leaves with kind + 2
    EXPECT_EQ(lastResult, 2);
    EXPECT_TRUE(Has(calls, "fl_exit"));
    EXPECT_TRUE(Has(calls, "fade out"));

    // Cost levels start the start sequence, which leaves after its voice line.
    m->sel[1] = 2;
    Press(kGameCross);
    EXPECT_EQ(m->level, 2);
    Press(kGameCross);
    EXPECT_EQ(m->startState, 1);
    // Press leaves Cross in the pad; clearing it means the updates below see no button.
    gPad[0].gamePressed = 0;
    w.calls.clear();
    DuelMenu_UpdateStart();
    EXPECT_TRUE(Has(w.calls, "voice 11"));
    DuelMenu_UpdateStart();
    EXPECT_EQ(m->startState, 2) << "waits for the voice";
    w.voiceStat = 5;
    DuelMenu_UpdateStart();
    DuelMenu_UpdateStart();
    EXPECT_EQ(m->startState, 0);
    EXPECT_EQ(m->flags & (kDuelStartDone | kDuelLeaving), kDuelStartDone | kDuelLeaving);
    EXPECT_EQ(m->timer, 15);

    // Cancel on the first level leaves with 0.
    m->level = 0;
    calls = Press(kGameTriangle);
    EXPECT_EQ(lastResult, 0);
    EXPECT_TRUE(Has(calls, "fade out"));
}

TEST_F(DuelTest, RowThreeStoresBothWordsOnOneConfirmAndCancelStoresNothing) {
    DuelMenu *m = Menu();
    // SetUp zeroes the pads, so the second one counts as present and the cursor stops at 1 and 2
    // on its way to 3.
    Press(0, kGameDown);
    Press(0, kGameDown);
    Press(0, kGameDown);  // kind 3: the settings page
    ASSERT_EQ(m->sel[0], 3);
    auto calls = Press(kGameCross);
    ASSERT_EQ(m->level, 3);
    EXPECT_TRUE(Has(calls, "icon 0"));
    EXPECT_TRUE(Has(calls, "voice stop"));

    for (int i = 0; i < 3; i++) Press(0, kGameDown);
    ASSERT_EQ(m->sel[3], 3);
    EXPECT_EQ(m->voiceLine, 8);
    const s32 before[6] = {3, 2, 2, 0, 0, 0};
    // Cancel has to come first: its check compares the rules with the untouched defaults, and the
    // confirming pass needs both words to start from 0 again.
    for (const bool store : {false, true}) {
        calls = Press(kGameCross);
        ASSERT_EQ(m->level, 4);
        EXPECT_EQ(m->rule, 3);
        // This row edits two words side by side, rule[3] in value[0] and rule[4] in value[1].
        EXPECT_EQ(m->valueCount, 2);
        EXPECT_TRUE(Has(calls, "mc_set_4a_1 fl_on_start"));
        EXPECT_TRUE(Has(calls, "mc_set_4b_1 fl_ok"));
        Press(0, kGameDown);  // word 3: 0 -> 1
        // Right moves to the second column: the first keeps its chosen value marked with fl_ok,
        // and the second takes the cursor with fl_on_start.
        calls = Press(0, kGameRight);
        EXPECT_TRUE(Has(calls, "mc_set_4a_2 fl_ok"));
        EXPECT_TRUE(Has(calls, "mc_set_4b_1 fl_on_start"));
        Press(0, kGameUp);  // word 4: 0 -> 1 (wraps)
        EXPECT_EQ(m->value[0], 1);
        EXPECT_EQ(m->value[1], 1);
        calls = Press(store ? kGameCross : kGameTriangle);
        EXPECT_EQ(m->level, 3);
        EXPECT_TRUE(Has(calls, "mc_set_4a_2 fl_off_start"));
        EXPECT_TRUE(Has(calls, "mc_set_4b_2 fl_off_start"));
        EXPECT_TRUE(Has(calls, "fl_value_cansel"));
        if (!store) { EXPECT_EQ(memcmp(sSave.rule, before, sizeof before), 0); }
    }
    const s32 after[6] = {3, 2, 2, 1, 1, 0};
    EXPECT_EQ(memcmp(sSave.rule, after, sizeof after), 0);

    // Left and right change nothing on the one-word rows.
    m->sel[3] = 2;
    Press(kGameCross);
    EXPECT_EQ(m->valueCount, 7);
    calls = Press(0, kGameRight);
    EXPECT_TRUE(calls.empty());
    Press(0, kGameUp);  // 2 -> 1
    Press(kGameCross);
    EXPECT_EQ(sSave.rule[2], 1);
}

TEST_F(DuelTest, ResetDialogWritesTheDefaultsOnlyOnYes) {
    DuelMenu *m = Menu();
    // Each word differs from its default, so even a partial reset would show in the comparison.
    const s32 odd[6] = {0, 4, 6, 1, 1, 1};
    for (const int answer : {kDialogSecond, kDialogCancel, kDialogFirst}) {
        SCOPED_TRACE(answer);
        memcpy(sSave.rule, odd, sizeof odd);
        m->level = 3;
        m->sel[3] = 5;
        Press(kGameCross);
        ASSERT_EQ(m->reset.state, 1);
        EXPECT_EQ(m->level, 3);
        w.dialogAnswer = 0;
        // A box that has not closed yet keeps the reset in state 4 after the answer, which is
        // checked before dialogClosed is set.
        w.dialogClosed = 0;
        DuelMenu_UpdateReset();
        EXPECT_EQ(m->reset.state, 2);
        w.dialogAnswer = answer;
        // The answer may take several updates to be acted on. The limit of 40 turns a dialog that
        // never moves on into a failed check rather than an endless loop.
        for (int f = 0; f < 40 && m->reset.state == 2; f++) DuelMenu_UpdateReset();
        ASSERT_EQ(m->reset.state, 3);
        DuelMenu_UpdateReset();
        DuelMenu_UpdateReset();
        EXPECT_EQ(m->reset.state, 4) << "waits for the box to close";
        w.dialogClosed = 1;
        DuelMenu_UpdateReset();
        EXPECT_EQ(m->reset.state, 0);
        if (answer == kDialogFirst) {
            const s32 defaults[6] = {3, 2, 2, 0, 0, 0};
            EXPECT_EQ(memcmp(sSave.rule, defaults, sizeof defaults), 0);
        } else {
            EXPECT_EQ(memcmp(sSave.rule, odd, sizeof odd), 0);
        }
    }
}

TEST_F(DuelTest, CardValuesOutsideTheirChoicesPickNoClipPastTheSheets) {
    sProgress.unk620 = 9;
    sProgress.unk624 = -3;
    sProgress.unk628[2] = 77;
    // Stored values are pulled to the nearest valid entry: 9 becomes 3, -3 becomes 0 and 77
    // becomes 2.
    DuelMenu *m = Menu();
    EXPECT_EQ(m->sel[0], 3);
    EXPECT_EQ(m->sel[1], 0);
    EXPECT_EQ(m->sel[2], 2);
    EXPECT_EQ(m->voiceLine, -1);

    sSave.rule[2] = 40;
    sSave.rule[5] = -8;
    m->level = 3;
    m->sel[3] = 2;
    auto calls = Press(kGameCross);
    // Word 2 has seven values, so 40 is held to 6. Clip numbers count from one in both parts,
    // which makes row 2 with value 6 "mc_set_3_7".
    EXPECT_EQ(m->value[0], 6);
    EXPECT_TRUE(Has(calls, "mc_set_3_7 fl_on_start"));
    Press(kGameTriangle);
    m->sel[3] = 4;
    calls = Press(kGameCross);
    // Row 4 edits word 5, because row 3 already covers words 3 and 4.
    EXPECT_EQ(m->rule, 5);
    EXPECT_EQ(m->value[0], 0);
    EXPECT_TRUE(Has(calls, "mc_set_5_1 fl_on_start"));
}

TEST_F(DuelTest, FamilyLoopModes) {
    // Each case gives the starting mode, the stored battle type, the network state and the queued
    // results, then the return value, final mode and complete call log. Battle type 0 leads to the
    // character select and mode 39, type 1 to the team select and mode 40. A menu result of 2 or 3
    // reaches the tag-team call as 1 or 2.
    struct Case {
        const char *name;
        s32 mode, battleType, net, owner;
        std::vector<s32> menu, charSel, teamSel, tag;
        int result;
        s32 endMode;
        std::vector<std::string> calls;
    } const cases[] = {
        {"again", 41, 0, 0, 0, {}, {}, {}, {}, 1, 39, {"adx stop"}},
        {"back to the main menu", 38, 0, 0, 0, {0}, {}, {}, {}, 0, 4, {"bgm", "menu 1", "adx stop"}},
        {"single battle", 38, 0, 0, 0, {1}, {1}, {}, {}, 1, 39,
         {"bgm", "menu 1", "adx stop", "charsel 2", "adx stop"}},
        {"select backed out, menu again", 39, 0, 0, 0, {0}, {0}, {}, {}, 0, 4,
         {"charsel 2", "adx stop", "bgm", "menu 1", "adx stop"}},
        {"music keeps running into the team select", 38, 1, 0, 0, {1}, {}, {1}, {}, 1, 40,
         {"bgm", "menu 1", "adx stop", "teamsel 2", "adx stop"}},
        {"online select backed out", 39, 0, 1, 0, {}, {0}, {}, {}, 0, 4, {"charsel 2", "adx stop"}},
        {"non-owner stays in the team select", 40, 1, 1, 1, {}, {}, {0, 1}, {}, 1, 40,
         {"teamsel 2", "adx stop", "teamsel 2", "adx stop"}},
        {"tag-team menu backed out", 38, 0, 0, 0, {3, 0}, {}, {}, {0}, 0, 4,
         {"bgm", "menu 1", "adx stop", "tag 2 38 0", "bgm", "menu 1", "adx stop"}},
        {"tag-team battle", 38, 0, 0, 0, {2}, {}, {}, {1}, 1, 38, {"bgm", "menu 1", "adx stop", "tag 1 38 0"}},
        {"outside the family", 62, 0, 0, 0, {}, {}, {}, {}, 0, 62, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w = World{};
        w.menuResults = c.menu;
        w.charSelResults = c.charSel;
        w.teamSelResults = c.teamSel;
        w.tagResults = c.tag;
        w.net = c.net;
        w.ownerSide = c.owner;
        sProgress.mode = c.mode;
        sProgress.unk624 = c.battleType;
        // A real block makes the archive count as loaded. The pointer must be 0 after every case,
        // including the one whose mode lies outside the family and makes no calls.
        gMenuArc5 = Heap_Alloc(64, 16, 0, kHeapAny);  // loaded: the loop keeps it until it finishes
        EXPECT_EQ(Duel_Main(), c.result);
        EXPECT_EQ(sProgress.mode, c.endMode);
        // The whole log is compared, so an extra, missing or reordered call fails the case.
        EXPECT_EQ(w.calls, c.calls);
        EXPECT_EQ(gMenuArc5, 0u);
    }
}

}  // namespace
