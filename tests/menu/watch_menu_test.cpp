// The spectator's menu over fakes of spectating, the lobby view and the battle menu: its items by
// lobby role, the view item, stopping to watch after the closing animation, held directions, the
// speech, its texts (strict UTF-8, brackets, the battle menu's online ids).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/hud/btl_menu.h"
#include "menu/core/menu_families.h"
#include "menu/hub/watch_menu.h"
#include "port/netplay/net_lobby.h"
#include "support/test_support.h"
#include "sys/pad.h"

namespace {

// Everything the fakes answer from and record into. The entries of kFake are plain functions
// without captures, so they reach this state through the one global w. A test sets the inputs
// (spectating, live, held, lv, view, ask), runs frames and reads back the leaves, lobby requests,
// speech and draws. SetUp replaces the whole object, so nothing carries over between tests.
struct World {
    int spectating = 1, live = 1;
    u32 held = 0;
    PortLobbyView lv{};
    int view = 0;
    int ask = 0;
    int leaves = 0;
    std::vector<int> lobbyDo;
    std::vector<std::string> said;
    std::vector<int> sounds;
    int draws = 0;
    std::string names[2] = {"Ana", "Bo"};
    int winner = 0;
};
World w;

const SpecMenuNeighbours kFake = {
    [] { return w.spectating; },
    [] { return w.live; },
    [](int, u8 *data) {
        // Pad data marks a held button with a 0 bit, so the mask is inverted: nothing held gives
        // 0xFF in both bytes. The low byte goes first, and the four 128 bytes keep the sticks
        // centred.
        const u16 word = static_cast<u16>(~w.held);
        data[0] = static_cast<u8>(word);
        data[1] = static_cast<u8>(word >> 8);
        data[2] = data[3] = data[4] = data[5] = 128;
        return 32;
    },
    [](PortLobbyView *out) {
        *out = w.lv;
        // A lobby state of 0 means there is no lobby, and the view then reports nothing.
        return w.lv.state != 0 ? 1 : 0;
    },
    [] { return w.view; },
    [](int v) { w.view = v; },
    [] { w.leaves++; },
    [](int what, int, int) { w.lobbyDo.push_back(what); },
    [](const char *text, int) { w.said.push_back(text); },
    [](int, int id) {
        w.sounds.push_back(id);
        return 0;
    },
    []() -> BtlMenu * { return nullptr; },
    []() -> BtlMenu * { return nullptr; },
    [](GAddr menu, int *wd, int *ht) {
        const int n = Port_Ptr<BtlMenu>(menu)->count;
        *wd = 240;
        *ht = 40 + 28 * n;
    },
    [](GAddr) { w.draws++; },
    [](int side, char *out, int cap) {
        // The mask keeps any side number within the two names.
        snprintf(out, static_cast<size_t>(cap), "%s", w.names[side & 1].c_str());
        return 1;
    },
    [](int *winner) {
        *winner = w.winner;
        return 5;
    },
    [] {
        // A request is handed out once: reading it clears it, so it cannot open the menu again on
        // a later frame.
        const int a = w.ask;
        w.ask = 0;
        return a;
    },
};

// Reads up to the zero unit. Each unit beyond ASCII turns into one '#', so a surrogate pair shows
// as two.
std::string Utf8(const u16 *s) {
    std::string out;
    for (; *s; s++) out += *s < 0x80 ? static_cast<char>(*s) : '#';
    return out;
}

class SpecMenu : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        w = World{};
        PortSpecMenu_ResetForTest();
        PortSpecMenu_SetNeighboursForTest(&kFake);
    }
    void TearDown() override {
        PortSpecMenu_SetNeighboursForTest(nullptr);
        PortSpecMenu_ResetForTest();
    }
    // One frame with these buttons held (1 blank).
    static int Frame(u32 held = 0, int vsyncs = 1) {
        // The buttons have to be set before the frame runs, because the menu reads the pad through
        // the fake during it. The result is 1 while the menu is up and 0 when it is not.
        w.held = held;
        return PortSpecMenu_Frame(vsyncs);
    }
    // Opens with start and runs the opening animation to the end.
    static void Open() {
        // One frame with start, then six with it released, which bring the menu to its active
        // state. A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(Frame(kPadStart), 1);
        for (int i = 0; i < 6; i++) Frame();
        ASSERT_EQ(PortSpecMenu_MainForTest()->state, BTL_MENU_STATE_ACTIVE);
    }
    static BtlMenu *Main() { return PortSpecMenu_MainForTest(); }
    static std::string Item(int slot) { return Utf8(PortSpecMenu_Text(slot)); }
    static void Press(u32 button) {
        // The second, empty frame releases the button. Without it, two presses in a row would
        // count as one held button and the second would wait for the repeat delay.
        Frame(button);
        Frame();
    }
};

TEST_F(SpecMenu, ItemsFollowTheLobbyRole) {
    struct Case {
        const char *what;
        int state, owner;
        std::vector<std::string> items;
    } const cases[] = {
        {"no lobby", 0, 0, {"Your screen only: the fight goes on", "Continue", "View: Player 1", "Stop Watching"}},
        {"owner",
         2,
         1,
         {"Your screen only: the fight goes on", "Continue", "View: Player 1", "Back to the Lobby", "Close the Lobby"}},
        {"member", 2, 0, {"Your screen only: the fight goes on", "Continue", "View: Player 1", "Leave the Lobby"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The item list depends on the lobby state, so each case starts from a closed menu with a
        // fresh lobby view.
        PortSpecMenu_ResetForTest();
        w.lv = PortLobbyView{};
        w.lv.state = c.state;
        w.lv.owner = c.owner;
        Open();
        ASSERT_EQ(Main()->count, static_cast<s32>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); i++) EXPECT_EQ(Item(static_cast<int>(i)), c.items[i]);
        const BtlMenuItem *it = Port_Ptr<BtlMenuItem>(Main()->items);
        EXPECT_EQ(it[0].text[0], 0x6FFF);
        // Item 0 is only a note and is disabled, which is why the cursor starts on item 1.
        EXPECT_EQ(it[0].disabled, 1);
        EXPECT_EQ(it[1].text[0], 0x7001);
        // The last item carries the address of the confirmation box, and that link is what makes
        // cross on it ask first.
        EXPECT_EQ(it[Main()->count - 1].sub, Port_Addr(PortSpecMenu_BoxForTest()));
        EXPECT_EQ(Main()->cursor, 1);
    }
}

TEST_F(SpecMenu, TheViewItemStepsTheViewBothWaysAndTheTextFollows) {
    Open();
    Press(kPadDown);
    ASSERT_EQ(Main()->cursor, 2);
    // The three views form a ring: left from 0 goes to 2, right from 2 goes back to 0.
    Press(kPadLeft);
    EXPECT_EQ(w.view, 2);
    EXPECT_EQ(Item(2), "View: Split Screen");
    Press(kPadRight);
    EXPECT_EQ(w.view, 0);
    Press(kPadRight);
    EXPECT_EQ(w.view, 1);
    Press(kPadCross);  // cross on the view steps it forward
    EXPECT_EQ(w.view, 2);
    Press(kPadDown);
    Press(kPadLeft);  // left on another item changes nothing
    EXPECT_EQ(w.view, 2);
    Press(kPadDown);  // wraps to item 1: the note is never selected
    EXPECT_EQ(Main()->cursor, 1);
    // The ring of items skips the note as well: from item 1, up lands on item 3, the last of four.
    Press(kPadUp);
    EXPECT_EQ(Main()->cursor, 3);
}

// "Stop Watching", then yes: the menu closes in six steps and only then asks to stop spectating;
// inside a lobby the same leaves the lobby instead, and "Back to the Lobby" sends back.
TEST_F(SpecMenu, StopWatchingActsOnlyAfterTheClosingAnimation) {
    Open();
    Press(kPadUp);  // the last item
    ASSERT_EQ(Item(Main()->cursor), "Stop Watching");
    Press(kPadCross);
    // While the box is up, the menu's open field holds the index of the item it belongs to.
    ASSERT_EQ(Main()->open, Main()->count - 1);
    // The box has an opening animation of its own, and these frames let it finish before any
    // button is pressed.
    for (int i = 0; i < 6; i++) Frame();
    BtlMenu *box = PortSpecMenu_BoxForTest();
    ASSERT_EQ(box->state, BTL_MENU_STATE_ACTIVE);
    // The box starts on the harmless answer, so cross alone would not stop watching; left moves to
    // yes at index 0.
    EXPECT_EQ(box->cursor, 1) << "on no";
    Press(kPadLeft);
    EXPECT_EQ(box->cursor, 0);
    EXPECT_EQ(Frame(kPadCross), 1);  // the first of the six closing steps
    // Six closing steps in all: the frame with cross, these four, and the one below that returns 0
    // and makes the leave call.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Frame(), 1) << i;
        EXPECT_EQ(w.leaves, 0);
    }
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(w.leaves, 1);
    EXPECT_TRUE(w.lobbyDo.empty());
    EXPECT_EQ(Frame(), 0) << "a start still held does not open it again";

    w.lv.state = 2;
    w.lv.owner = 1;
    struct Case {
        int upPresses;
        bool yes;
        // The owner's menu has five items. From item 1, one up wraps to item 4, "Close the Lobby",
        // which asks first and sends LOBBY_LEAVE. Two ups reach item 3, "Back to the Lobby", which
        // sends LOBBY_BACK without a question.
        int sent;
    } const cases[] = {{1, true, LOBBY_LEAVE}, {2, false, LOBBY_BACK}};
    for (const Case &c : cases) {
        w.lobbyDo.clear();
        Open();
        for (int i = 0; i < c.upPresses; i++) Press(kPadUp);
        Press(kPadCross);
        if (c.yes) {
            for (int i = 0; i < 6; i++) Frame();
            Press(kPadLeft);
            Frame(kPadCross);
        }
        // Eight frames are more than the closing steps need, so the request has been sent by the
        // time it is checked, and the menu is closed for the next case.
        for (int i = 0; i < 8; i++) Frame();
        EXPECT_EQ(w.lobbyDo, std::vector<int>{c.sent});
    }
    // The count still stands at 1 from the first part: inside a lobby the exit goes through the
    // lobby request, not the leave call.
    EXPECT_EQ(w.leaves, 1);
}

// With the pause menu's own confirmation box its three items are taken (a heading, yes, no) as
// plain items: the yes item is the second.
BtlMenu sGameBox;
// The box and its items are globals because the replacement function has no captures and can only
// reach them that way.
BtlMenuItem sGameBoxItems[3];
TEST_F(SpecMenu, TheGamesConfirmationItemsAreTakenWhenThePauseMenuHasThem) {
    for (int i = 0; i < 3; i++) {
        sGameBoxItems[i] = BtlMenuItem{};
        sGameBoxItems[i].text[0] = sGameBoxItems[i].text[1] = static_cast<s16>(i == 0 ? -3 : 40 + i);
        // The func, sub and type values are markers. The checks below expect them replaced, so no
        // action of the pause menu's own item is carried into the spectator's box.
        sGameBoxItems[i].func = 77;
        sGameBoxItems[i].sub = 0x1234;
        sGameBoxItems[i].type = BTL_MENU_ITEM_BACK;
    }
    sGameBox = BtlMenu{};
    sGameBox.items = Port_Addr(sGameBoxItems);
    sGameBox.count = 3;
    // A copy of the usual fakes with one entry changed; the rest still records into w.
    SpecMenuNeighbours n = kFake;
    n.confirmBox = []() -> BtlMenu * { return &sGameBox; };
    PortSpecMenu_SetNeighboursForTest(&n);
    Open();
    Press(kPadUp);
    Press(kPadCross);
    for (int i = 0; i < 6; i++) Frame();
    BtlMenu *box = PortSpecMenu_BoxForTest();
    ASSERT_EQ(box->count, 3);
    const BtlMenuItem *it = Port_Ptr<BtlMenuItem>(box->items);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(it[i].text[0], sGameBoxItems[i].text[0]);
        EXPECT_EQ(it[i].func, 0u);
        EXPECT_EQ(it[i].sub, 0u);
        EXPECT_EQ(it[i].type, BTL_MENU_ITEM_RESULT);
        // The heading is disabled like the note in the main menu, so yes is item 1 and no is item
        // 2, one higher than in the menu's own box.
        EXPECT_EQ(it[i].disabled, i == 0 ? 1 : 0);
    }
    EXPECT_EQ(box->cursor, 2) << "on no";
    // Down from the last item skips the heading and wraps to yes.
    Press(kPadDown);
    EXPECT_EQ(box->cursor, 1);
    Frame(kPadCross);
    for (int i = 0; i < 6; i++) Frame();
    EXPECT_EQ(w.leaves, 1);
}

TEST_F(SpecMenu, AHeldDirectionRepeatsAfter24BlanksThenEvery6) {
    Open();
    std::vector<int> moves;
    int last = Main()->cursor;
    for (int blank = 0; blank < 40; blank++) {
        Frame(kPadDown);
        // A move is seen as a change of the cursor. With three selectable items every step lands
        // on a different one, so none is missed.
        if (Main()->cursor != last) moves.push_back(blank);
        last = Main()->cursor;
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 24, 30, 36}));
    // Two blanks a frame count the same time.
    Frame();
    moves.clear();
    last = Main()->cursor;
    for (int frame = 0; frame < 20; frame++) {
        Frame(kPadDown, 2);
        if (Main()->cursor != last) moves.push_back(frame);
        last = Main()->cursor;
    }
    // These are frame numbers at two blanks each: 12, 15 and 18 stand for blanks 24, 30 and 36,
    // the same times as above.
    EXPECT_EQ(moves, (std::vector<int>{0, 12, 15, 18}));
}

TEST_F(SpecMenu, TheNoteIsSaidOnlyFirstAndTheSameItemNotAgain) {
    Open();
    // Opening took seven frames and spoke once, with the note joined to the first item. Later
    // lines come from cursor moves and leave the note out.
    ASSERT_EQ(w.said.size(), 1u);
    EXPECT_EQ(w.said[0], "Your screen only: the fight goes on. Continue");
    Frame();
    EXPECT_EQ(w.said.size(), 1u);
    Press(kPadDown);
    Press(kPadDown);
    Press(kPadDown);  // back on Continue
    ASSERT_EQ(w.said.size(), 4u);
    EXPECT_EQ(w.said[1], "View: Player 1");
    EXPECT_EQ(w.said[2], "Stop Watching");
    EXPECT_EQ(w.said[3], "Continue");
    Press(kPadUp);
    Press(kPadCross);
    // Entering the box speaks its question together with the answer the cursor is on.
    EXPECT_EQ(w.said.back(), "Stop Watching? No");
}

TEST_F(SpecMenu, NothingOutsideSpectatingOrWithoutTheBattleMenu) {
    w.ask = 1;
    w.spectating = 0;
    EXPECT_EQ(Frame(kPadStart), 0);
    // The request is used up even though nothing opens; otherwise the menu would appear by itself
    // once spectating begins.
    EXPECT_EQ(w.ask, 0) << "the request is taken";
    w.spectating = 1;
    Open();
    w.live = 0;
    EXPECT_EQ(Frame(), 0);
    w.live = 1;
    // Losing the battle for one frame resets the menu, so its return does not bring the old menu
    // back.
    EXPECT_EQ(Frame(), 0) << "reset: closed";
    w.ask = 1;
    EXPECT_EQ(Frame(), 1) << "the overlay's request opens it like start";
    // Seven draws come from Open and one from the frame just run, so the frames that returned 0
    // drew nothing.
    EXPECT_EQ(w.draws, 8);
}

// Lines are strict UTF-8 with the text engine's brackets shown as parentheses, 95 units at most.
TEST(SpecMenuText, LinesAreStrictUtf8WithBracketsAsParentheses) {
    struct Case {
        const char *what, *in;
        std::u16string want;
    } const cases[] = {
        {"brackets", "a<b>", u"a(b)"},
        {"accents", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"astral", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong", "\xC0\xBC", u"??"},
        {"surrogate", "\xED\xA0\x80x", u"???x"},
        {"cut", "ab\xE2\x82", u"ab??"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        u16 out[96];
        const int n = PortSpecMenu_Utf16(c.in, out, 96);
        // The string is built up to the zero unit, so this also checks that the output is
        // terminated.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(out)), c.want);
        EXPECT_EQ(n, static_cast<int>(c.want.size()));
    }
    u16 out[96];
    // Of the 96 units one is kept for the terminating zero, which leaves 95.
    EXPECT_EQ(PortSpecMenu_Utf16(std::string(200, 'x').c_str(), out, 96), 95);
    // After 94 units only one is free and the pair needs two, so it is dropped whole.
    const std::string pairAtEnd = std::string(94, 'x') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(PortSpecMenu_Utf16(pairAtEnd.c_str(), out, 96), 94) << "a pair is never split";
}

// The battle menu's online ids: 0x6FFA..0x6FFC are texts 10..12, text 11 the winner's name.
TEST_F(SpecMenu, TheBattleMenusOnlineIdsGiveTheirTexts) {
    // The winner is counted from 1, so 2 picks names[1]. The brackets in that name come out as
    // parentheses like those in any other line.
    w.winner = 2;
    w.names[1] = "Bo<b>";
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FFA)), "Congratulations!");
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FFB)), "Bo(b)");
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FFC)), "Return to Tournament");
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FF9)), "Exit to Morvast Kelvoro Online");
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FFD)), "Keep Searching");
    EXPECT_EQ(Utf8(BtlMenu_GetItemText(0x6FFE)), "Back to the Lobby");
    // The winner's text is built anew on each request, so it follows the change at once.
    w.winner = 1;
    EXPECT_EQ(Utf8(PortSpecMenu_Text(11)), "Ana");
    // This compares pointers: slot 14 hands back the very text of slot 0.
    EXPECT_EQ(PortSpecMenu_Text(14), PortSpecMenu_Text(0));
}

}  // namespace
