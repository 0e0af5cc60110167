// The data-center family's rules over recording neighbours and a scripted random draw: the family
// loop over stub screens, the menu's guide lines and leaving, password entry's keyboard, typed
// line, decoding and storing, the character list, and the replay slots' card work.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/dc_family.h"
#include "menu/collection/password_check.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/menu_families.h"
#include "menu_tables_fixture.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/password.h"

namespace {

// ---- recording neighbours ----
struct Rec {
    // One log for voice stop, clips, message, icon and dialog calls, in call order. A clip entry
    // reads number:name:label, and a null name leaves the middle empty, so an expected "0::fl_out"
    // means clip 0 with no name.
    std::vector<std::string> calls;
    std::vector<int> se, lines;
    std::deque<u32> rand;  // scripted draws (empty: 0)
    // The argument of each draw, so a test can check how many choices were offered, or that
    // nothing was drawn at all.
    std::vector<u32> randRanges;
    int voiceEnded = 0, dialogAnswer = 0, dialogClosed = 0;
    // saveDone starts at 1, so leaving is not held up unless a test sets it to 0 to play a save
    // still being written.
    s32 saveState = 0, saveDone = 1, saveStarted = 0;
    int saveStarts = 0, fadeOuts = 0;
    // Compares whole entries and ignores position: it tells that a call happened at some time
    // since the last reset, not when or how often.
    bool Called(const std::string &c) const {
        for (const std::string &s : calls)
            if (s == c) return true;
        return false;
    }
};
// The neighbours are plain function pointers without a context argument, so what they record has
// to live in a global. Tests with several cases assign a fresh Rec at the start of each one.
Rec r;

void FSe(int id) { r.se.push_back(id); }
void FSay(int line) { r.lines.push_back(line); }
int FEnded() { return r.voiceEnded; }
void FStop() { r.calls.push_back("voiceStop"); }
void FClip(int clip, const char *name, const char *label) {
    r.calls.push_back(std::to_string(clip) + ":" + (name ? name : "") + ":" + label);
}
void FMsg(int open) { r.calls.push_back(open ? "msgOpen" : "msgClose"); }
void FIcon(int open) { r.calls.push_back(open ? "iconOpen" : "iconClose"); }
void FAsk(int msg) { r.calls.push_back("ask" + std::to_string(msg)); }
int FInput() { return r.dialogAnswer; }
void FClose() { r.calls.push_back("dialogClose"); }
int FClosed() { return r.dialogClosed; }
void FFade() { r.fadeOuts++; }
u32 FRand(u32 n) {
    // Logged before the script is looked at, so an unscripted draw is still seen. The scripted
    // value is handed back as it is, not reduced to n, so a test must script values below n.
    r.randRanges.push_back(n);
    if (r.rand.empty()) return 0;
    const u32 v = r.rand.front();
    r.rand.pop_front();
    return v;
}
void FSaveStart() {
    // Starting a save changes neither saveState nor saveDone; the test moves those by hand to play
    // the card's progress.
    r.saveStarts++;
    r.saveStarted = 1;
}
s32 FSaveState() { return r.saveState; }
s32 FSaveDone() { return r.saveDone; }
s32 FSaveStarted() { return r.saveStarted; }
// Filled by position, so the order must follow the fields of DcNeighbours. Several entries share a
// signature (FSe and FSay, or FEnded, FInput and FClosed), and swapping two of those would still
// compile.
const DcNeighbours kFakes = {FSe,   FSay,  FEnded, FStop, FClip,      FMsg,       FIcon,        FAsk,   FInput,
                             FClose, FClosed, FFade, FRand, FSaveStart, FSaveState, FSaveDone, FSaveStarted};

class DcTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        r = Rec{};
        Dc_SetNeighboursForTest(&kFakes);
        // -1 is the mark of an empty record, the same value a delete writes back. Tests then fill
        // just the records they need.
        for (int i = 0; i < kSaveRecCount; i++) save.rec[i].chara = -1;
    }
    void TearDown() override {
        // Taken out before the base fixture is torn down, the reverse of SetUp, so later tests do
        // not run on these fakes.
        Dc_SetNeighboursForTest(nullptr);
        MenuTablesTest::TearDown();
    }
};

// ---- family loop ----
struct Script {
    std::vector<std::string> ran;
    // What the menu and replay stubs return, one value per visit. The stubs take the front without
    // checking, so a case must script as many values as the loop makes visits.
    std::deque<int> menu, replay;
    int loads = 0, frees = 0;
};
Script sc;
int SMenu(int) {
    sc.ran.push_back("menu");
    const int v = sc.menu.front();
    sc.menu.pop_front();
    return v;
}
int SPass(int) {
    sc.ran.push_back("pass");
    return 0;
}
int SList(int) {
    sc.ran.push_back("list");
    return 0;
}
int SReplay(int) {
    sc.ran.push_back("replay");
    const int v = sc.replay.front();
    sc.replay.pop_front();
    return v;
}
void SBgm(int id) { sc.ran.push_back("bgm" + std::to_string(id)); }
void SStop() {}
GAddr SLoad() {
    // Counts loads against SFree's count to show that the archive is taken and given back once per
    // run. The 0 it returns is enough here because the stub screens ignore their argument.
    sc.loads++;
    return 0;
}
void SFree() { sc.frees++; }
void SSync() {}
const DcScreens kStubs = {SMenu, SPass, SList, SReplay, SBgm, SStop, SLoad, SFree, SSync};

TEST_F(DcTest, FamilyLoopRunsScreensByMode) {
    struct Case {
        const char *name;
        std::vector<int> menu, replay;
        s32 startMode;
        int ret;
        s32 endMode;
        std::vector<std::string> ran;
    };
    // Read from the code under test, so the table checks when the music is started and not which
    // piece it is.
    const std::string bgm = "bgm" + std::to_string(Dc_Music());
    // A screen's result picks the next step. Menu 0 ends in the main menu, and replay 0 goes back
    // to the menu. Replay 1 ends the loop with 1 and leaves the mode alone, while replay 40
    // becomes the new mode and returns 0. Mode 12 belongs to no screen here, so nothing runs and
    // the mode stays. The music call comes before each screen, also on the way back to the menu.
    const Case cases[] = {
        {"menu_leaves", {0}, {}, kDcModeMenu, 0, kDcModeMainMenu, {bgm, "menu"}},
        {"pass_then_list_then_leave",
         {kDcModePass, kDcModeList, 0},
         {},
         kDcModeMenu,
         0,
         kDcModeMainMenu,
         {bgm, "menu", bgm, "pass", bgm, "menu", bgm, "list", bgm, "menu"}},
        {"replay_back_to_menu", {kDcModeReplay, 0}, {0}, kDcModeMenu, 0, kDcModeMainMenu,
         {bgm, "menu", bgm, "replay", bgm, "menu"}},
        {"replay_loaded", {}, {1}, kDcModeReplay, 1, kDcModeReplay, {bgm, "replay"}},
        {"replay_saved_to_versus", {}, {40}, kDcModeReplay, 0, 40, {bgm, "replay"}},
        {"foreign_mode", {}, {}, 12, 0, 12, {}},
    };
    Dc_SetScreensForTest(&kStubs);
    for (const Case &c : cases) {
        sc = Script{};
        sc.menu.assign(c.menu.begin(), c.menu.end());
        sc.replay.assign(c.replay.begin(), c.replay.end());
        // The values set below are leftovers from an earlier visit: the visit count must go from 3
        // to 4, the menu cursor from 2 to -1 and the replay cursor from 5 to 0.
        progress.mode = c.startMode;
        *Dc_Visits() = 3;
        *Dc_Cursor() = 2;
        *Dc_ReplayCursor() = 5;
        EXPECT_EQ(Dc_Main(), c.ret) << c.name;
        EXPECT_EQ(progress.mode, c.endMode) << c.name;
        EXPECT_EQ(sc.ran, c.ran) << c.name;
        EXPECT_EQ(*Dc_Visits(), 4) << c.name;
        EXPECT_EQ(*Dc_Cursor(), -1) << c.name;
        EXPECT_EQ(*Dc_ReplayCursor(), 0) << c.name;
        // Holds for the foreign mode too: the archive is loaded and freed even when no screen
        // runs.
        EXPECT_EQ(sc.loads, 1) << c.name;
        EXPECT_EQ(sc.frees, 1) << c.name;
    }
    Dc_SetScreensForTest(nullptr);
}

// ---- menu ----
DcMenu Menu() {
    DcMenu m;
    std::memset(&m, 0, sizeof m);
    // Zeroing alone would not do, because 0 is a real line number, the first of the introduction.
    m.voiceLine = -1;
    return m;
}

// Runs voice steps until `count` lines were spoken, each line ending by itself.
void SpeakOn(DcMenu *m, size_t count) {
    r.voiceEnded = 1;
    // The count is the total in r.lines, not the number of new lines: after seven lines, asking
    // for 8 adds one. The guard of 40 steps ends the loop if a line never comes, and the caller's
    // check then fails instead of hanging.
    for (int guard = 0; guard < 40 && r.lines.size() < count; guard++) DcMenu_UpdateVoice(m, 0);
    r.voiceEnded = 0;
}

TEST_F(DcTest, MenuFirstVisitSpeaksTheIntroduction) {
    DcMenu m = Menu();
    *Dc_Cursor() = -1;
    DcMenu_Start(&m);
    // Bit 0 records that the introduction has been given. Setting it must not mark the progress as
    // unsaved, or merely opening the menu would lead to a save on leaving.
    EXPECT_EQ(save.unk1208 & 1, 1);
    EXPECT_EQ(progress.flags & kProgressUnsaved, 0);
    DcMenu_Ready(&m, 0);
    EXPECT_TRUE(r.lines.empty());  // the clip is not ready yet
    DcMenu_Ready(&m, 1);
    EXPECT_TRUE(r.Called("0:mc_menu_plate_1:fl_on_start"));
    SpeakOn(&m, 7);
    EXPECT_EQ(r.lines, (std::vector<int>{0, 1, 2, 3, 4, 10, 11}));
    // The plate's line runs on to one of its three follow-ups, never on Cross alone.
    DcMenu_UpdateVoice(&m, 1);
    // The voice has not ended at this point, so the press passed in the step before must add no
    // line.
    EXPECT_EQ(r.lines.size(), 7u);
    r.rand = {2};
    SpeakOn(&m, 8);
    EXPECT_EQ(r.lines.back(), 14);
}

TEST_F(DcTest, MenuLaterVisitsGreetByCount) {
    struct Case {
        s32 visits;
        u32 draw;
        int line;
        u32 range;  // 0: no draw
    };
    const Case cases[] = {{0, 0, 6, 0}, {5, 0, 6, 0}, {6, 1, 7, 2}, {7, 2, 8, 3}, {8, 3, 9, 4}, {30, 3, 9, 4}};
    for (const Case &c : cases) {
        r = Rec{};
        save.unk1208 = 1;
        *Dc_Cursor() = -1;
        *Dc_Visits() = c.visits;
        DcMenu m = Menu();
        DcMenu_Start(&m);
        DcMenu_Ready(&m, 1);
        r.rand = {c.draw};
        // Cleared after Start and Ready, so that the front entry can come only from the greeting's
        // own draw.
        r.randRanges.clear();
        SpeakOn(&m, 3);
        EXPECT_EQ(r.lines, (std::vector<int>{5, c.line, 10})) << c.visits;
        if (c.range) EXPECT_EQ(r.randRanges.front(), c.range) << c.visits;
        else EXPECT_TRUE(r.randRanges.empty()) << c.visits;
    }
}

TEST_F(DcTest, MenuBackFromAScreenRelightsItsPlate) {
    const int lines[] = {11, 22, 15};
    for (int plate = 0; plate < 3; plate++) {
        r = Rec{};
        // The introduction's bit is left clear on purpose: a cursor of 0 to 2 means a return from
        // a screen, and then just the plate's own line is spoken, without introduction or
        // greeting.
        save.unk1208 = 0;
        *Dc_Cursor() = plate;
        DcMenu m = Menu();
        DcMenu_Start(&m);
        DcMenu_Ready(&m, 1);
        EXPECT_EQ(m.cursor, plate);
        EXPECT_EQ(r.lines, std::vector<int>{lines[plate]});
        // Clip names count plates from 1, while the cursor counts from 0.
        EXPECT_TRUE(r.Called("0:mc_menu_plate_" + std::to_string(plate + 1) + ":fl_on_start"));
    }
}

TEST_F(DcTest, MenuInputMovesPicksAndLeaves) {
    DcMenu m = Menu();
    m.voiceLine = 12;
    // The cursor starts at 0 from the zeroed menu, so Up goes round to plate 2, whose line is 15.
    DcMenu_Input(&m, 1, kGameUp, 0);
    EXPECT_EQ(m.cursor, 2);  // wraps
    EXPECT_EQ(r.lines.back(), 15);
    EXPECT_EQ(r.se.back(), kDcSeMove);
    // Held input, a running save or an unready clip read nothing.
    progress.flags = kDcInputLock;
    DcMenu_Input(&m, 1, kGameDown, 0);
    progress.flags = 0;
    r.saveState = 3;
    DcMenu_Input(&m, 1, kGameDown, 0);
    r.saveState = 0;
    DcMenu_Input(&m, 0, kGameDown, 0);
    EXPECT_EQ(m.cursor, 2);
    // The cursor is still on plate 2, the replay plate, so Cross must give the replay mode as the
    // result.
    DcMenu_Input(&m, 1, 0, kGameCross);
    EXPECT_EQ(m.result, kDcModeReplay);
    EXPECT_TRUE(m.flags & kDcMenuLeaving);
    EXPECT_TRUE(r.Called("0:mc_menu_plate_3:fl_ok"));
    EXPECT_TRUE(r.Called("msgClose"));
}

TEST_F(DcTest, MenuTriangleSavesFirstWhenUnsaved) {
    for (int unsaved = 0; unsaved < 2; unsaved++) {
        r = Rec{};
        progress.flags = unsaved ? kProgressUnsaved : 0;
        // With unsaved progress the card is not done yet, which has to hold back the fade.
        // Otherwise nothing is pending and the fade may start at once.
        r.saveDone = unsaved ? 0 : 1;
        DcMenu m = Menu();
        // 99 is no result of this menu, so finding 0 afterwards proves that Triangle wrote it.
        m.result = 99;
        DcMenu_Input(&m, 1, 0, kGameTriangle);
        EXPECT_EQ(m.result, 0);
        EXPECT_EQ(r.se.back(), kDcSeBack);
        EXPECT_EQ(r.saveStarts, unsaved);
        // The second argument at 1 keeps the menu waiting and at 0 lets it go once the fade has
        // been started. The first check therefore returns 0 in both rounds, and only the number of
        // fades differs.
        EXPECT_EQ(DcMenu_CheckLeave(&m, 1), 0);
        EXPECT_EQ(r.fadeOuts, unsaved ? 0 : 1) << unsaved;
        if (unsaved) {
            r.saveDone = 1;  // the card holds the save: now the fade starts
            EXPECT_EQ(DcMenu_CheckLeave(&m, 1), 0);
            EXPECT_EQ(r.fadeOuts, 1);
        }
        EXPECT_TRUE(r.Called("0::fl_out"));
        EXPECT_EQ(DcMenu_CheckLeave(&m, 0), 1);
    }
}

// ---- password entry: keyboard and typed line ----
TEST_F(DcTest, KeyboardMoves) {
    struct Case {
        const char *name;
        DcKeyPos from;
        int drow, dcol;
        DcKeyPos to;
    };
    // Some keys cover several cells, and a move goes on until it reaches another key. The zero
    // covers columns 0 to 2 of row 3, so right from column 0 lands on 3, while left from 3 stops
    // on the zero's nearest cell, 2. The tall key at column 12 covers rows 1 and 2, so up from row
    // 2 lands on row 0. Row 4 wraps to row 0, and column 0 wraps to 13.
    const Case cases[] = {
        {"right_over_wide_zero", {0, 3, 0}, 0, 1, {0, 3, 3}},
        {"left_into_wide_zero", {0, 3, 3}, 0, -1, {0, 3, 2}},
        {"up_from_enter_to_delete", {0, 4, 12}, -1, 0, {0, 3, 12}},
        {"down_from_row_4_wraps", {0, 4, 5}, 1, 0, {0, 0, 5}},
        {"up_over_tall_key", {0, 2, 12}, -1, 0, {0, 0, 12}},
        {"left_edge_wraps", {1, 0, 0}, 0, -1, {1, 0, 13}},
        {"right_over_quit", {0, 4, 1}, 0, 1, {0, 4, 4}},
        {"right_over_enter_wraps", {0, 4, 10}, 0, 1, {0, 4, 0}},
    };
    for (const Case &c : cases) {
        DcKeyPos p = c.from;
        DcPass_MoveKey(&p, c.drow, c.dcol);
        EXPECT_EQ(p.page, c.to.page) << c.name;
        EXPECT_EQ(p.row, c.to.row) << c.name;
        EXPECT_EQ(p.col, c.to.col) << c.name;
    }
    const DcKeyPos zero = {0, 3, 1};
    // Column 1 is the middle of the wide key: each cell of a key must type the same character.
    EXPECT_EQ(DcPass_GetKey(&zero), '0');
}

TEST_F(DcTest, KeyClipsAndGlyphCells) {
    struct Case {
        int row, col, clipRow, clipCol;
    };
    // Clips count from 1 and a wide key has one clip, so the columns after it shift. On row 3 the
    // zero takes three cells, which makes column 3 clip column 2 and column 11 clip column 10. The
    // tall key is named after its lower row, so row 1, column 12 gives clip row 3.
    const Case clips[] = {{0, 0, 1, 1},  {1, 11, 2, 12}, {1, 12, 3, 13}, {2, 13, 3, 14}, {3, 1, 4, 1},
                          {3, 3, 4, 2},  {3, 11, 4, 10}, {3, 13, 4, 11}, {4, 2, 5, 1},   {4, 7, 5, 2},
                          {4, 12, 5, 3}};
    for (const Case &c : clips) {
        const DcKeyPos p = {0, c.row, c.col};
        s32 out[2];
        DcPass_GetClipPos(&p, out);
        EXPECT_EQ(out[0], c.clipRow) << c.row << "," << c.col;
        EXPECT_EQ(out[1], c.clipCol) << c.row << "," << c.col;
    }
    struct Glyph {
        int ch, col, row, lower;
    };
    // The output order is column then row, the reverse of DcPass_GetClipPos. The return value is 1
    // for a lower-case letter, which shares the cell of its capital. Characters without a key,
    // such as a blank, '~' or code 5, all give cell 14, 5.
    const Glyph glyphs[] = {{'7', 7, 3, 0}, {'C', 2, 0, 0}, {'c', 2, 0, 1}, {'z', 11, 1, 1}, {')', 11, 2, 0},
                            {' ', 14, 5, 0}, {'~', 14, 5, 0}, {5, 14, 5, 0}};
    for (const Glyph &g : glyphs) {
        s32 out[2];
        EXPECT_EQ(DcPass_FindKey(g.ch, out), g.lower) << g.ch;
        EXPECT_EQ(out[0], g.col) << g.ch;
        EXPECT_EQ(out[1], g.row) << g.ch;
    }
}

DcPassText Text(const std::string &s, int cursor) {
    DcPassText t;
    DcPassText_Clear(&t);
    // Copies by size and not as a C string, because one packing case carries a zero byte inside.
    // The positions after s keep the blanks from the clear, and s must fit the text buffer.
    std::memcpy(t.text, s.data(), s.size());
    t.cursor = cursor;
    return t;
}

TEST_F(DcTest, TypedLineRules) {
    // Deleting.
    struct Del {
        const char *text;
        int cursor, ret;
        const char *after;
        int cursorAfter;
    };
    // Delete blanks a position and does not close the gap: "ABC" at 1 becomes "A C" and the cursor
    // steps back to 0. On a blank it first steps back, so "AB" at 2 loses the B and ends at 1. It
    // returns 1 when the cursor is at 0 on a blank, even with characters further on.
    const Del dels[] = {
        {"", 0, 1, "", 0},            {"A", 0, 0, "", 0},     {"AB", 2, 0, "A", 1},
        {"ABC", 1, 0, "A C", 0},      {" B", 0, 1, " B", 0},
    };
    for (const Del &d : dels) {
        DcPassText t = Text(d.text, d.cursor);
        EXPECT_EQ(DcPassText_Delete(&t), d.ret) << d.text;
        // Built through Text so that the expected line has the same trailing blanks as the real
        // one.
        const DcPassText want = Text(d.after, 0);
        EXPECT_EQ(std::string(t.text), std::string(want.text)) << d.text;
        EXPECT_EQ(t.cursor, d.cursorAfter) << d.text;
    }
    // Typing at the last position overwrites in place.
    DcPassText t = Text("", kDcPassLast);
    const DcKeyPos b = {0, 0, 1}, zero = {0, 3, 0};
    // At the last position the cursor has nowhere to go, so a second key replaces the first
    // instead of writing past the line.
    DcPassText_Put(&b, &t);
    EXPECT_EQ(t.text[kDcPassLast], 'B');
    DcPassText_Put(&zero, &t);
    EXPECT_EQ(t.text[kDcPassLast], '0');
    EXPECT_EQ(t.cursor, kDcPassLast);
    // Packing.
    const std::string c32(32, 'A');
    struct Pack {
        const char *name;
        std::string text;
        int ret, len;
    };
    // The first 32 positions must be filled. After them, two blanks mean the 32-character form,
    // while a character at position 32 makes it 34 long even if position 33 is blank. A blank at
    // 32 followed by a character is refused, and so is a zero byte inside the line. Refused lines
    // leave a length of 0.
    const Pack packs[] = {
        {"full_34", std::string(34, 'B'), 0, 34},
        {"old_32_then_blanks", c32, 0, 32},
        {"blank_in_first_32", "AAAA AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 1, 0},
        {"32_blank_char", c32 + " A", 1, 0},
        {"33_then_blank", c32 + "A", 0, 34},
        {"empty", "", 1, 0},
        {"zero_inside", std::string(10, 'A') + '\0' + std::string(23, 'A'), 1, 0},
    };
    for (const Pack &p : packs) {
        DcPassText pt = Text(p.text, 0);
        EXPECT_EQ(DcPassText_Pack(&pt), p.ret) << p.name;
        EXPECT_EQ(pt.len, p.len) << p.name;
        if (p.ret == 0) {
            EXPECT_EQ(std::strlen(pt.pass), static_cast<size_t>(p.len)) << p.name;
        }
    }
}

DcPassState Pass() {
    DcPassState p;
    std::memset(&p, 0, sizeof p);
    DcPassText_Clear(&p.text);
    // -1 means that no extra row is being drawn, the value a list at rest has.
    p.list.extra = -1;
    DcPassList_Refresh(&p.list);
    p.voiceLine = -1;
    return p;
}

// repeat carries the held-and-repeating buttons that move cursors, and pressed carries the new
// presses that act once.
DcPassPad Pad(u32 repeat, u32 pressed) { return DcPassPad{repeat, pressed, 0, 0}; }

TEST_F(DcTest, TypingStateKeys) {
    DcPassState p = Pass();
    // A full line typed at 33 moves the keys to enter.
    std::memset(p.text.text, 'A', kDcPassLast);
    // The cursor stands on the last free position, so one more Cross completes the line and the
    // keys jump to enter at row 4, column 12.
    p.text.cursor = kDcPassLast;
    p.keyPos = {0, 0, 2};
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    EXPECT_EQ(p.text.text[kDcPassLast], 'C');
    EXPECT_EQ(p.keyPos.row, 4);
    EXPECT_EQ(p.keyPos.col, 12);
    EXPECT_EQ(r.se.back(), kDcSeOk);
    // Triangle at 0 on a blank quits although later positions hold characters.
    p = Pass();
    p.text.text[5] = 'X';
    // Triangle leaves exactly when there is nothing to delete, which depends on the cursor's
    // position alone. The X at 5 must not keep the screen open.
    DcPass_Input(&p, 1, Pad(0, kGameTriangle), 0, 0);
    EXPECT_TRUE(p.flags & kDcPassLeaving);
    EXPECT_TRUE(r.Called("0::fl_input_out"));
    // Elsewhere it deletes.
    p = Pass();
    p.text.text[0] = 'X';
    p.text.text[1] = 'Y';
    p.text.cursor = 2;
    DcPass_Input(&p, 1, Pad(0, kGameTriangle), 0, 0);
    EXPECT_FALSE(p.flags & kDcPassLeaving);
    EXPECT_EQ(p.text.text[1], ' ');
    // Circle changes page; L1 and R1 move the text cursor; the list clip's showing blocks typing.
    DcPass_Input(&p, 1, Pad(0, kGameCircle), 0, 0);
    EXPECT_EQ(p.keyPos.page, 1);
    DcPass_Input(&p, 1, Pad(kGameR1, 0), 0, 0);
    // The delete above left the text cursor on 1, so R1 brings it to 2 and L1 back to 1.
    EXPECT_EQ(p.text.cursor, 2);
    DcPass_Input(&p, 1, Pad(kGameL1, 0), 0, 0);
    EXPECT_EQ(p.text.cursor, 1);
    p.movie = 1;
    DcPass_Input(&p, 1, Pad(0, kGameCircle), 0, 0);
    EXPECT_EQ(p.keyPos.page, 1);
    // The keyboard clip's cue hands over to the list clip.
    DcPass_Input(&p, 1, Pad(0, 0), 0, 1);
    EXPECT_EQ(p.movie, 0);
    EXPECT_TRUE(r.Called("0::fl_input_in"));
}

// ---- password entry: decoding and storing over a fighter table and a grid ----
constexpr int kGridFighter = 5, kOtherFighter = 6;

// Adds what decoding needs: a fighter table, a heap, and a grid that lists the fighters a password
// may bring. Fighter 5 is in both table and grid, fighter 6 in the table alone, which gives the
// tests a valid password that must still be refused.
class DcPassDecodeTest : public DcTest {
protected:
    void SetUp() override {
        DcTest::SetUp();
        TestMem_MapGameRegions();
        // The heap has to be reset after the regions are mapped and before the grid is allocated
        // from it.
        Heap_ResetForTest();
        PassChk_ResetForTest();
        b.Chara(kGridFighter).baseLevel = 3;
        b.Chara(kOtherFighter).baseLevel = 3;
        b.Item(1).slots = 1;
        b.Item(kPassItemIds);
        Install(b);
        // The grid entry: count, then 36-byte cells from byte 16.
        grid = Heap_Alloc(16 + 2 * kDcGridCellBytes, 16, 0, kHeapAny);
        u8 *g = Port_Ptr<u8>(grid);
        std::memset(g, 0, 16 + 2 * kDcGridCellBytes);
        // The first four bytes of a cell hold its fighter. The rest stays zero from the memset.
        const s32 cells[2] = {kGridFighter, 40};
        std::memcpy(g, &kCount, 4);
        for (int i = 0; i < 2; i++) std::memcpy(g + 16 + i * kDcGridCellBytes, &cells[i], 4);
    }
    void TearDown() override {
        PassChk_Term();
        DcTest::TearDown();
    }
    // The typed line of a password for fighter `chara`.
    DcPassState Typed(int chara) {
        ChrPassData in = {};
        in.charId = chara;
        in.item[0] = 1;
        in.extraSlots = 2;
        // EXPECT and not ASSERT, because GoogleTest's fatal checks can be used only in functions
        // that return void.
        EXPECT_EQ(ChrPass_Encode(&in), 1);
        DcPassState p = Pass();
        // The encoder keeps its text in its own buffer, so the line is copied out right after
        // encoding. It fills all the typed positions and leaves the end mark set by the clear.
        std::memcpy(p.text.text, ChrPass_GetText(), kDcPassChars);
        p.grid = grid;
        p.gridCount = kCount;
        return p;
    }
    static constexpr s32 kCount = 2;
    ChrTblFileBuilder b;
    GAddr grid = 0;
};

TEST_F(DcPassDecodeTest, GridFighterStoresIntoAnEmptyRecordAtOnce) {
    DcPassState p = Typed(kGridFighter);
    // Any column of the enter key will do: this test uses 11 and the refusal test 13, while a full
    // line lands on 12.
    p.keyPos = {0, 4, 11};
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    // The states run 2 (fighter shown), 3 (choosing a record), 6 (stored), then leaving, with one
    // Cross for each step. An empty record skips the question, so 3 goes straight to 6.
    ASSERT_EQ(p.state, 2u);
    EXPECT_EQ(p.status.chara, kGridFighter);
    EXPECT_EQ(p.status.rec.item[0], 1);
    EXPECT_EQ(p.status.rec.level, 2);
    EXPECT_TRUE(p.flags & kDcPassFaceWanted);
    // Set by hand because no clip runs here. The fighter's state is left with the list clip
    // already showing.
    p.movie = 1;
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    EXPECT_EQ(p.state, 3u);
    EXPECT_EQ(r.lines.back(), 20);
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    EXPECT_EQ(p.state, 6u);
    EXPECT_EQ(r.lines.back(), 21);
    EXPECT_EQ(save.rec[0].chara, kGridFighter);
    EXPECT_EQ(save.rec[0].level, 2);
    // Storing changes only the save in memory. This flag is what makes the menu write the card
    // when it is left.
    EXPECT_TRUE(progress.flags & kProgressUnsaved);
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    EXPECT_TRUE(p.flags & kDcPassLeaving);
}

TEST_F(DcPassDecodeTest, FilledRecordAsksAndNoWritesNothing) {
    save.rec[0].chara = kOtherFighter;
    DcPassState p = Typed(kGridFighter);
    ASSERT_EQ(DcPass_DecodeLine(&p), 1);
    EXPECT_EQ(p.list.chara[0], kOtherFighter);
    // Jumps straight to choosing a record. DcPass_DecodeLine has already filled the fighter that
    // state 3 stores.
    p.state = 3;
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    EXPECT_EQ(p.state, 5u);
    EXPECT_TRUE(r.Called("ask0"));
    // Backing out with -2 counts as No: the dialog is closed and nothing is written. The state
    // changes later, once the dialog reports closed.
    r.dialogAnswer = -2;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    EXPECT_TRUE(r.Called("dialogClose"));
    r.dialogAnswer = 0;
    r.dialogClosed = 1;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    EXPECT_EQ(p.state, 3u);
    EXPECT_EQ(save.rec[0].chara, kOtherFighter);
    EXPECT_EQ(progress.flags & kProgressUnsaved, 0);
    // Yes overwrites.
    r.dialogClosed = 0;
    DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
    // Yes writes the record at once, while the dialog is still open. State 6 follows only after it
    // has closed.
    r.dialogAnswer = 1;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    EXPECT_EQ(save.rec[0].chara, kGridFighter);
    r.dialogAnswer = 0;
    r.dialogClosed = 1;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    EXPECT_EQ(p.state, 6u);
}

TEST_F(DcPassDecodeTest, RefusedLinesSayLine19) {
    struct Case {
        const char *name;
        int chara;
        int damage;  // position to blank, -1 none
        const char *outcome;
    };
    // Each line fails at a different stage: packing refuses the blank at 10, the password check
    // refuses the changed character, and the grid refuses fighter 6 although his password is
    // sound. A damage of -2 means change a character instead of blanking one.
    const Case cases[] = {{"fighter_outside_grid", kOtherFighter, -1, "a fighter outside the grid"},
                          {"blank_inside", kGridFighter, 10, "not a whole line"},
                          {"wrong_character", kGridFighter, -2, "not a valid password"}};
    for (const Case &c : cases) {
        r = Rec{};
        DcPassState p = Typed(c.chara);
        if (c.damage >= 0) p.text.text[c.damage] = ' ';
        // Swaps in a character that is sure to differ yet still has a key, so the line stays whole
        // and fails in the password check, not in packing.
        if (c.damage == -2) p.text.text[3] = p.text.text[3] == 'A' ? 'B' : 'A';
        const std::string before = p.text.text;
        p.keyPos = {0, 4, 13};
        DcPass_Input(&p, 1, Pad(0, kGameCross), 0, 0);
        EXPECT_EQ(p.state, 1u) << c.name;
        EXPECT_EQ(r.lines, std::vector<int>{19}) << c.name;
        EXPECT_STREQ(DcPass_LastOutcome(), c.outcome) << c.name;
        EXPECT_TRUE(r.Called("0::fl_failure_in")) << c.name;
        EXPECT_EQ(std::string(p.text.text), before) << c.name;
        r.voiceEnded = 1;
        DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
        EXPECT_EQ(p.state, 0u) << c.name;
    }
}

TEST_F(DcPassDecodeTest, BackingOutKeepsTheLine) {
    DcPassState p = Typed(kGridFighter);
    ASSERT_EQ(DcPass_DecodeLine(&p), 1);
    const std::string line = p.text.text;
    p.state = 3;
    DcPass_Input(&p, 1, Pad(0, kGameTriangle), 0, 0);
    EXPECT_EQ(p.state, 4u);
    EXPECT_TRUE(r.Called("ask1"));
    // Yes alone does not change the state: the return to the keyboard waits for the dialog to
    // close, and the typed line must survive it.
    r.dialogAnswer = 1;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    r.dialogClosed = 1;
    DcPass_Input(&p, 1, Pad(0, 0), 0, 0);
    EXPECT_EQ(p.state, 0u);
    EXPECT_EQ(std::string(p.text.text), line);
    EXPECT_TRUE(r.Called("1::fl_chara_list_out"));
}

// ---- character list ----
DcListState List() {
    DcListState l;
    std::memset(&l, 0, sizeof l);
    // Takes a copy of the save's records, so a test must fill save.rec before it calls List.
    DcChars_Load(&l.chars);
    l.status.rec.chara = -1;
    return l;
}

TEST_F(DcTest, ListAllEmpty) {
    DcListState l = List();
    l.chars.row = 1;
    // Plates count from 1 and rows from 0, so row 1 is plate 2. The bit pattern 0x3F000000 is 0.5,
    // and comparing bits demands the exact value.
    for (int plate = 1; plate <= 4; plate++)
        EXPECT_EQ(DcList_RowAlpha(&l, plate).bits, (plate == 2 ? kOne : F32(0x3F000000)).bits) << plate;
    DcList_Input(&l, 1, 0, kGameCross);
    EXPECT_EQ(l.state, 0);
    EXPECT_EQ(r.se, std::vector<int>{kDcSeRefused});
}

TEST_F(DcTest, ListScrolls) {
    struct Case {
        const char *name;
        s32 top, row;
        u32 repeat;
        s32 topAfter, rowAfter, extra;
        bool sound;
    };
    // Three records show at a time and row picks one of them, so top 11 with row 2 is the last,
    // record 13. After a scroll, extra is the record just outside the new window on the side it
    // came from: going up from 4 to 3 shows 3 to 5 and gives 6, going right from 9 to 11 gives 10.
    // Moves stop at the ends in silence.
    const Case cases[] = {
        {"left_from_2", 2, 0, kGameLeft, 0, 0, 3, true},       {"right_from_9", 9, 0, kGameRight, 11, 0, 10, true},
        {"left_at_0", 0, 1, kGameLeft, 0, 1, -1, false},       {"right_at_11", 11, 0, kGameRight, 11, 0, -1, false},
        {"up_at_first", 0, 0, kGameUp, 0, 0, -1, false},       {"down_at_last", 11, 2, kGameDown, 11, 2, -1, false},
        {"up_scrolls", 4, 0, kGameUp, 3, 0, 6, true},          {"down_moves_row", 4, 1, kGameDown, 4, 2, -1, true},
    };
    for (const Case &c : cases) {
        r = Rec{};
        DcListState l = List();
        l.chars.top = c.top;
        l.chars.row = c.row;
        DcList_Input(&l, 1, c.repeat, 0);
        EXPECT_EQ(l.chars.top, c.topAfter) << c.name;
        EXPECT_EQ(l.chars.row, c.rowAfter) << c.name;
        EXPECT_EQ(l.chars.extra, c.extra) << c.name;
        EXPECT_EQ(!r.se.empty(), c.sound) << c.name;
    }
}

class DcListFighterTest : public DcTest {
protected:
    void SetUp() override {
        DcTest::SetUp();
        b.Chara(kGridFighter).baseLevel = 3;
        b.Item(kPassItemIds);
        Install(b);
    }
    ChrTblFileBuilder b;
};

TEST_F(DcListFighterTest, DeleteWritesCopyAndSave) {
    save.rec[4].chara = kGridFighter;
    // Item slots are two bytes wide, so byte 4 is the low byte of slot 2.
    save.rec[4].unk0[4] = 9;  // item slot 2 holds item 9
    DcListState l = List();
    // The picked record is top plus row: 3 + 1 = 4.
    l.chars.top = 3;
    l.chars.row = 1;
    DcList_Input(&l, 1, 0, kGameCross);
    ASSERT_EQ(l.state, 1);
    EXPECT_EQ(l.status.rec.chara, kGridFighter);
    EXPECT_TRUE(l.flags & kDcListFaceWanted);
    // Items: the cursor starts on the first filled slot.
    DcList_Input(&l, 1, 0, kGameCross);
    EXPECT_EQ(l.state, 2);
    EXPECT_EQ(l.itemCursor, 2);
    // Empty slots are skipped, but slot 7 is a stop even when empty, so Down goes from 2 to 7 and
    // then round to 2.
    DcList_Input(&l, 1, kGameDown, 0);
    EXPECT_EQ(l.itemCursor, 7);
    DcList_Input(&l, 1, kGameDown, 0);
    EXPECT_EQ(l.itemCursor, 2);
    DcList_Input(&l, 1, 0, kGameTriangle);
    EXPECT_EQ(l.state, 1);
    // Delete: No first, then Yes.
    l.menuCursor = 2;
    DcList_Input(&l, 1, 0, kGameCross);
    EXPECT_EQ(l.state, 5);
    EXPECT_TRUE(r.Called("ask2"));
    // -2 has to act like No here as well: the record stays and the state returns to 1 once the
    // dialog is closed.
    r.dialogAnswer = -2;
    DcList_Input(&l, 1, 0, 0);
    r.dialogAnswer = 0;
    r.dialogClosed = 1;
    DcList_Input(&l, 1, 0, 0);
    EXPECT_EQ(l.state, 1);
    EXPECT_EQ(save.rec[4].chara, kGridFighter);
    r.dialogClosed = 0;
    DcList_Input(&l, 1, 0, kGameCross);
    r.dialogAnswer = 1;
    DcList_Input(&l, 1, 0, 0);
    // Yes clears both the save and the list's own copy straight away. If one were missed, the list
    // would go on showing a fighter the save no longer has.
    EXPECT_EQ(save.rec[4].chara, -1);
    EXPECT_EQ(l.chars.rec[4].chara, -1);
    EXPECT_TRUE(progress.flags & kProgressUnsaved);
    r.dialogAnswer = 0;
    r.dialogClosed = 1;
    DcList_Input(&l, 1, 0, 0);
    EXPECT_EQ(l.state, 6);
    EXPECT_EQ(r.lines.back(), 27);
    // The deleted row keeps alpha 1 under the cursor, 0.5 once it moves away.
    EXPECT_EQ(DcList_RowAlpha(&l, 2).bits, kOne.bits);
    l.chars.row = 0;
    EXPECT_EQ(DcList_RowAlpha(&l, 2).bits, F32(0x3F000000).bits);
}

// The face file work: requests, cancels and the queue's steps.
struct Faces {
    std::vector<std::string> calls;
    int idleAfter = 0;  // steps until the queue is idle
};
Faces fc;
void FCancel() { fc.calls.push_back("cancel"); }
int FRequest(s32 chara) {
    fc.calls.push_back("request" + std::to_string(chara));
    return 1;
}
// Counts down before comparing, so a value of 3 reports idle on the third step and 1 on the very
// next one.
int FStep() { return --fc.idleAfter <= 0; }
void FTake() { fc.calls.push_back("take"); }
const DcFaceOps kFaceFakes = {FCancel, FRequest, FStep, FTake};

TEST_F(DcListFighterTest, AnotherPickCancelsAFaceLoad) {
    fc = Faces{};
    save.rec[0].chara = kGridFighter;
    save.rec[1].chara = 2;
    // The fixture describes fighter 5 only, so fighter 2 is added and the table installed again
    // before the list picks him.
    b.Chara(2);
    Install(b);
    DcListState l = List();
    DcList_Input(&l, 1, 0, kGameCross);  // pick record 0
    fc.idleAfter = 3;
    DcList_UpdateFace(&l, kFaceFakes);
    DcList_UpdateFace(&l, kFaceFakes);  // still loading
    DcList_Input(&l, 1, 0, kGameTriangle);
    DcList_Input(&l, 1, kGameDown, 0);
    DcList_Input(&l, 1, 0, kGameCross);  // pick record 1 while record 0's face loads
    DcList_UpdateFace(&l, kFaceFakes);
    // No "take" may appear yet: the first fighter's load has to be cancelled before the second
    // request, or his face could end up beside the other's record.
    EXPECT_EQ(fc.calls, (std::vector<std::string>{"cancel", "request" + std::to_string(kGridFighter), "cancel", "request2"}));
    EXPECT_EQ(l.faceAlpha.bits, kZero.bits);
    // The next step now reports the queue idle, so the face is taken and its fade can begin.
    fc.idleAfter = 1;
    int frames = 0;
    DcList_UpdateFace(&l, kFaceFakes);  // in: the fade starts
    EXPECT_EQ(fc.calls.back(), "take");
    // The fade takes about 20 updates. The range of 19 to 21 leaves room for rounding in the
    // repeated additions, and the limit of 40 ends the loop if alpha never reaches 1.
    while (l.faceAlpha < kOne && frames < 40) {
        DcList_UpdateFace(&l, kFaceFakes);
        frames++;
    }
    EXPECT_GE(frames, 19);
    EXPECT_LE(frames, 21);
}

TEST_F(DcListFighterTest, ItemHelpAndPasswordWindowReturnToTheirState) {
    save.rec[0].chara = kGridFighter;
    save.rec[0].unk0[0] = 3;  // item 3 in slot 0
    DcListState l = List();
    DcList_Input(&l, 1, 0, kGameCross);
    ASSERT_EQ(l.state, 1);
    struct Step {
        s32 menuCursor;
        u32 pressed;
        s32 state;
        int se;
    };
    // The states run 1, 2, 3, 2, 1, 4, 1: each window goes back to the state that opened it, so
    // the help window returns to the items and the password window to the record menu.
    const Step steps[] = {
        {0, kGameCross, 2, kDcSeOk},      // items
        {0, kGameCross, 3, kDcSeOk},      // the item help window
        {0, kGameTriangle, 2, kDcSeBack},  // closed
        {0, kGameTriangle, 1, kDcSeBack},  // back to the record menu
        {1, kGameCross, 4, kDcSeOk},      // the password window
        {1, kGameCross, 1, kDcSeBack},    // Cross closes it too
    };
    for (const Step &st : steps) {
        l.menuCursor = st.menuCursor;
        DcList_Input(&l, 1, 0, st.pressed);
        EXPECT_EQ(l.state, st.state);
        EXPECT_EQ(r.se.back(), st.se) << st.state;
    }
    // Held input reads nothing.
    progress.flags = kDcInputLock;
    // Without the lock Triangle would leave the record menu, so staying in state 1 shows that the
    // press was not read.
    DcList_Input(&l, 1, 0, kGameTriangle);
    EXPECT_EQ(l.state, 1);
}

TEST_F(DcListFighterTest, DamagedRecordsCountAsEmpty) {
    struct Case {
        const char *name;
        s32 chara;
        u16 items[8];
        int filled, firstItem;
    };
    // 350 is the highest item that counts; 351 and 0xFFFF are treated as empty slots. A first item
    // of 7 is also the answer when no slot holds a usable item. A bad item does not empty the
    // record, but a fighter id that is negative or past the table does.
    const Case cases[] = {
        {"fighter_past_the_table", 300, {}, 0, 7},
        {"negative_fighter", -7, {}, 0, 7},
        {"items_past_350", kGridFighter, {351, 0xFFFF, 0, 0, 0, 0, 0, 0}, 1, 7},
        {"item_350", kGridFighter, {0, 350}, 1, 1},
    };
    for (const Case &c : cases) {
        FtrSaveRec rec = {};
        rec.chara = c.chara;
        std::memcpy(rec.item, c.items, sizeof rec.item);
        EXPECT_EQ(DcRec_IsFilled(&rec), c.filled) << c.name;
        EXPECT_EQ(DcList_FirstItem(&rec), c.firstItem) << c.name;
        s32 bonus[5], attr;
        DcRec_Status(&rec, bonus, &attr);  // reads no row past the table
    }
}

// ---- replay slots ----
struct Flow {
    std::vector<std::string> calls;
    // What the card poll answers: the tests use 1 for a readable card and 2 for one that has been
    // pulled out.
    s32 poll = 0;
    int closed = 0;
};
Flow fl;
void RStart(s32 mode) { fl.calls.push_back("start" + std::to_string(mode)); }
void RSlot(s32 slot) { fl.calls.push_back("slot" + std::to_string(slot)); }
s32 RPoll() { return fl.poll; }
void RLayout(int l) { fl.calls.push_back("layout" + std::to_string(l)); }
void RClear() {
    fl.calls.push_back("clear");
    // Unlike the other fakes this one does real work, because the tests check that the slots are
    // empty after the card is gone.
    for (int i = 0; i < 7; i++) Progress_ReplaySlots()[i].flags = 0;
}
int RClosed() { return fl.closed; }
const ReplayNeighbours kFlowFakes = {RStart, RSlot, RPoll, RLayout, RClear, RClosed};

class DcReplayTest : public DcTest {
protected:
    void SetUp() override {
        DcTest::SetUp();
        fl = Flow{};
        std::memset(&st, 0, sizeof st);
        // A zeroed timer would not match a freshly opened screen: leaving counts down from this
        // value.
        st.timer = kReplayLeaveFrames;
        ReplayMenu_SetNeighboursForTest(&kFlowFakes);
        // The screen runs on the fixture's own state, so its steps can be called one by one
        // without an archive behind them.
        ReplayMenu_UseStateForTest(&st);
    }
    void TearDown() override {
        ReplayMenu_UseStateForTest(nullptr);
        ReplayMenu_SetNeighboursForTest(nullptr);
        DcTest::TearDown();
    }
    ReplayMenuState st;
};

TEST_F(DcReplayTest, OpeningScansAndWaits) {
    ReplayMenu_Begin();
    EXPECT_EQ(st.busy, kReplayBusyScan);
    EXPECT_EQ(fl.calls, (std::vector<std::string>{"clear", "layout1", "start7"}));
    EXPECT_TRUE(r.Called("0:mc_no_data:fl_no_data_in"));
    // Down and Cross together while the scan is busy: neither may move the cursor or make a sound.
    ReplayMenu_Input(1, kGameDown, kGameCross);
    EXPECT_EQ(st.cursor, 0);
    EXPECT_TRUE(r.se.empty());
    // The fake scan finds nothing by itself, so the slot is marked by hand before the scan is
    // reported done.
    Progress_ReplaySlots()[0].flags = 1;
    ReplayMenu_OnScanDone(0);
    EXPECT_EQ(st.busy, 0);
    EXPECT_TRUE(st.flags & kReplayScanned);
    EXPECT_TRUE(st.flags & kReplayPlayable);
    EXPECT_TRUE(r.Called("0:mc_menu_play_plate:fl_on_start"));
    // Up on slot 0: silent.
    ReplayMenu_Input(1, kGameUp, 0);
    EXPECT_TRUE(r.se.empty());
    // Down to an empty slot: Cross only buzzes.
    ReplayMenu_Input(1, kGameDown, 0);
    EXPECT_EQ(st.cursor, 1);
    EXPECT_FALSE(st.flags & kReplayPlayable);
    ReplayMenu_Input(1, 0, kGameCross);
    EXPECT_EQ(r.se.back(), kDcSeRefused);
    EXPECT_EQ(st.busy, 0);
    // Back on slot 0: the load starts; done returns 1.
    ReplayMenu_Input(1, kGameUp, 0);
    fl.calls.clear();
    ReplayMenu_Input(1, 0, kGameCross);
    // The slot has to be chosen before the load is started.
    EXPECT_EQ(fl.calls, (std::vector<std::string>{"layout1", "slot0", "start6"}));
    ReplayMenu_OnLoadDone(0);
    s32 result = -1;
    int frames = 0;
    while (!ReplayMenu_CheckLeave(&result, 0) && frames < 100) frames++;
    EXPECT_EQ(result, 1);
    // The loop counts the calls that returned 0. The call that runs the timer out returns nonzero
    // and is not counted, hence one less than the timer's start.
    EXPECT_EQ(frames, kReplayLeaveFrames - 1);
    EXPECT_EQ(r.fadeOuts, 1);
}

TEST_F(DcReplayTest, SaveModeAsksBeforeLeaving) {
    struct Case {
        s32 battleType;
        bool yes;
        s32 result;
    };
    // On Yes the battle type picks the mode to go to: 0 gives 39 and 2 gives 40. On No the screen
    // stays open and the result remains 0.
    const Case cases[] = {{0, true, 39}, {2, true, 40}, {0, false, 0}};
    for (const Case &c : cases) {
        fl = Flow{};
        r = Rec{};
        std::memset(&st, 0, sizeof st);
        st.timer = kReplayLeaveFrames;
        *Dc_ReplayFlags() = 1;
        progress.unk624 = c.battleType;
        ReplayMenu_Input(1, 0, kGameTriangle);
        EXPECT_EQ(st.busy, kReplayBusyAsk);
        EXPECT_EQ(fl.calls.back(), "start8");
        // Triangle in save mode just asks; the leaving flag may come only from the Yes answer.
        EXPECT_FALSE(st.flags & kReplayLeaving);
        if (c.yes) {
            ReplayMenu_OnAskYes(0);
            EXPECT_TRUE(st.flags & kReplayLeaving);
            EXPECT_EQ(st.result, c.result);
        } else {
            ReplayMenu_OnAskNo(0);
            EXPECT_EQ(st.busy, 0);
            EXPECT_FALSE(st.flags & kReplayLeaving);
        }
    }
    // A save done goes on to the versus family by the battle type.
    progress.unk624 = 1;
    ReplayMenu_OnSaveDone(0);
    EXPECT_EQ(st.result, 40);
}

TEST_F(DcReplayTest, CardPulledAfterAScan) {
    fl.poll = 1;
    ReplayMenu_WatchCard();  // a readable card before any scan: scan
    EXPECT_EQ(fl.calls.back(), "start7");
    ReplayMenu_OnScanDone(0);
    // Marked after the scan, so that finding it cleared later proves that pulling the card emptied
    // the slots.
    Progress_ReplaySlots()[3].flags = 1;
    fl.poll = 2;
    ReplayMenu_WatchCard();
    EXPECT_EQ(st.busy, kReplayBusyRemoved);
    EXPECT_EQ(fl.calls.back(), "start9");
    EXPECT_EQ(Progress_ReplaySlots()[3].flags, 0);
    ReplayMenu_OnRemovedDone(0);
    EXPECT_EQ(st.busy, 0);
    EXPECT_FALSE(ReplayMenu_HasChip(165));
    EXPECT_TRUE(ReplayMenu_HasChip(164));
}

TEST_F(DcReplayTest, EveryExitClearsSaveMode) {
    // No family archive: the screen cannot run and hands back 0, out of save mode.
    ReplayMenu_UseStateForTest(nullptr);
    TestMem_MapGameRegions();
    // A fresh heap makes sure that no archive left by an earlier test can be found.
    Heap_ResetForTest();
    *Dc_ReplayFlags() = 1;
    EXPECT_EQ(ReplayMenu_Run(kDcReplaySection), 0);
    // Save mode is bit 0. If it survived a failed start, the next visit from the menu would open
    // as a save screen.
    EXPECT_EQ(*Dc_ReplayFlags() & 1, 0);
}

}  // namespace
