// The hub's keypads and typed text entry: the cursor over keys and buttons on every keypad (blank
// keys skipped, button rows wrapping), presses, and what each text takes from typed, pasted and
// keypad keys, with its bounds and sounds.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Sound ids in the order they are played. It stands outside the fixture because the hook lambda
// captures nothing and can only reach a global.
std::vector<s32> gSounds;

// Gives each test a freshly opened hub screen and an idle pad. The hook goes in after the screen
// is opened, so only sounds from the test body are recorded, and a null screen ends the test in
// SetUp before the body can use `m`.
class KeypadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        memset(gPad, 0, sizeof gPad);
        PortMko_ResetForTest();
        m = PortMko_OpenForTest();
        ASSERT_NE(m, nullptr);
        gSounds.clear();
        Mk_SetSoundForTest([](s32 id) { gSounds.push_back(id); });
    }
    void TearDown() override {
        // The hook comes off before the reset, so nothing the reset plays can reach gSounds.
        Mk_SetSoundForTest(nullptr);
        PortMko_ResetForTest();
    }
    // One frame on `pad` with `repeat` directions and `pressed` buttons.
    s32 Step(const MkKeypad &pad, u32 repeat, u32 pressed = 0) {
        // Both fields are overwritten on every step, so input from one call never carries into the
        // next.
        gPad[0].gameRepeat = repeat;
        gPad[0].gamePressed = pressed;
        return Mk_PadUpdateOn(pad);
    }
    // The live record: tests place the cursor by writing keyRow and keyCol, then read the result
    // back from the same fields.
    MkoScreen *m = nullptr;
};

TEST_F(KeypadTest, TheCursorSkipsBlanksAndWrapsOverKeysAndButtons) {
    struct Row {
        const char *what;
        MkKeypad pad;
        s32 row, col;
        u32 move;
        s32 wantRow, wantCol;
    };
    // A button spans several columns and the cursor rests on its first. On the name keypad SPACE
    // covers columns 2 to 4, so down from (4,4) ends at (5,2), and right from there skips to 5.
    // Short key rows pull the column in: down from w at (3,8) ends on z at (4,2).
    const Row rows[] = {
        {"name: down from ? lands on SPACE", Mk_NameKeypad(0), 4, 4, kGameDown, 5, 2},
        {"name: right over the buttons", Mk_NameKeypad(0), 5, 2, kGameRight, 5, 5},
        {"name: right from DONE wraps to Aa", Mk_NameKeypad(1), 5, 7, kGameRightAlt, 5, 0},
        {"name: left from Aa wraps to DONE", Mk_NameKeypad(0), 5, 0, kGameLeft, 5, 7},
        {"name: up from SPACE to row 4", Mk_NameKeypad(0), 5, 2, kGameUp, 4, 2},
        {"address: right from z wraps to x", Mk_AddrKeypad(), 4, 2, kGameRight, 4, 0},
        {"address: down from w lands on z", Mk_AddrKeypad(), 3, 8, kGameDown, 4, 2},
        {"address: up from row 0 to the buttons", Mk_AddrKeypad(), 0, 7, kGameUpAlt, 5, 6},
        {"address: left from 1 wraps to 9", Mk_AddrKeypad(), 0, 0, kGameLeft, 0, 8},
        {"code: down from JOIN to BY ADDRESS", Mk_CodeKeypad(0), 4, 6, kGameDown, 5, 0},
        {"code: down from BY ADDRESS wraps to row 0", Mk_CodeKeypad(0), 5, 0, kGameDown, 0, 0},
        {"code: BY ADDRESS is alone on its row", Mk_CodeKeypad(0), 5, 0, kGameRight, 5, 0},
        {"code: up from row 0 to BY ADDRESS", Mk_CodeKeypad(0), 0, 4, kGameUp, 5, 0},
        {"tag code: down from the buttons wraps to row 0", Mk_CodeKeypad(1), 4, 3, kGameDown, 0, 3},
        {"tag code: up from row 0 to the buttons", Mk_CodeKeypad(1), 0, 8, kGameUp, 4, 6},
        {"a cursor outside the keypad starts inside", Mk_AddrKeypad(), 9, 12, 0, 0, 0},
    };
    for (const Row &r : rows) {
        // The cursor is placed anew for each row, so no case depends on where the one before it
        // ended.
        m->keyRow = r.row;
        m->keyCol = r.col;
        gSounds.clear();
        EXPECT_EQ(Step(r.pad, r.move), 0) << r.what;
        EXPECT_EQ(m->keyRow, r.wantRow) << r.what;
        EXPECT_EQ(m->keyCol, r.wantCol) << r.what;
        // One sound 0 per direction, even when the cursor has nowhere to go, as with right on BY
        // ADDRESS. The last case has no direction, so its cursor is corrected silently.
        EXPECT_EQ(gSounds, r.move ? std::vector<s32>{0} : std::vector<s32>{}) << r.what;
    }
}

TEST_F(KeypadTest, CrossReportsTheKeyOrMinusTheButtonsAction) {
    struct Row {
        MkKeypad pad;
        s32 row, col;
        s32 want;
    };
    // Characters come back positive and button actions negated, so 0 is left to mean no press. The
    // button cases use columns inside a span, such as (5,3) for SPACE, to show that the whole
    // width answers.
    const Row rows[] = {
        {Mk_CodeKeypad(0), 2, 7, 'Z'},
        {Mk_CodeKeypad(0), 4, 4, -MK_KEY_PASTE},
        {Mk_CodeKeypad(0), 5, 0, -MK_KEY_BY_ADDRESS},
        {Mk_AddrKeypad(), 1, 2, ':'},
        {Mk_NameKeypad(1), 0, 0, 'a'},
        {Mk_NameKeypad(0), 4, 5, '#'},
        {Mk_NameKeypad(0), 5, 1, -MK_KEY_CASE},
        {Mk_NameKeypad(0), 5, 3, -MK_KEY_SPACE},
        {Mk_NameKeypad(0), 5, 6, -MK_KEY_DELETE},
        {Mk_NameKeypad(0), 5, 8, -MK_KEY_CONFIRM},
    };
    for (const Row &r : rows) {
        m->keyRow = r.row;
        m->keyCol = r.col;
        EXPECT_EQ(Step(r.pad, 0, kGameCross), r.want) << r.row << "," << r.col;
        // A frame without cross reports nothing, even though the cursor is still on the key.
        EXPECT_EQ(Step(r.pad, 0, 0), 0);
    }
}

// Typed keys, pasted text and keypad keys through one filter per text.
std::string Feed(MkText text, const std::string &keys, char *buf, s32 *len) {
    // Taken as unsigned char so that bytes from 0x80 up arrive as 128 to 255 and not as negative
    // keys.
    for (unsigned char c : keys) Mk_TextAdd(text, buf, len, c);
    return std::string(buf, static_cast<size_t>(*len));
}

TEST_F(KeypadTest, EachTextTakesOnlyItsOwnCharactersUpToItsMost) {
    struct Row {
        MkText text;
        std::string keys;
        std::string want;
    };
    // The limits are 6 for a code, 47 for an address, 19 for a name, 60 for chat and 150 for tag
    // chat. Refused characters use up no room: "ab-12" drops the dash and still gives four
    // characters.
    const Row rows[] = {
        {MK_TEXT_CODE, "ab-12", "AB12"},
        {MK_TEXT_CODE, "abcdefgh", "ABCDEF"},
        {MK_TEXT_CODE, "\xC3\xA9z 9\n\x7F", "Z9"},
        {MK_TEXT_ADDR, "Host:7000", "host:7000"},
        {MK_TEXT_ADDR, "[::1]:70_00 x", "::1:7000x"},
        {MK_TEXT_ADDR, std::string(60, 'a'), std::string(47, 'a')},
        {MK_TEXT_NAME, "a#b@c", "a#bc"},
        {MK_TEXT_NAME, "Zed Q!\xE2\x82\xAC", "Zed Q!"},
        {MK_TEXT_NAME, std::string(25, 'x'), std::string(19, 'x')},
        {MK_TEXT_CHAT, "hi <b>all</b>%s\t", "hi ball/b%s"},
        {MK_TEXT_CHAT, std::string(70, 'c'), std::string(60, 'c')},
        {MK_TEXT_TAG_CHAT, "<gg>\x01\xFF", "<gg>"},
        {MK_TEXT_TAG_CHAT, std::string(200, 't'), std::string(150, 't')},
    };
    for (const Row &r : rows) {
        char buf[160];
        // Filled with a non-zero byte so that the terminator check below passes only if Mk_TextAdd
        // wrote the zero itself.
        memset(buf, 'q', sizeof buf);
        s32 len = 0;
        EXPECT_EQ(Feed(r.text, r.keys, buf, &len), r.want) << r.keys;
        EXPECT_EQ(buf[len], 0);
    }
    // Keys outside the byte range are no characters.
    for (MkText t : {MK_TEXT_CODE, MK_TEXT_ADDR, MK_TEXT_NAME, MK_TEXT_CHAT, MK_TEXT_TAG_CHAT})
        for (s32 key : {-1, -65, 0, 8, 13, 27, 256, 321, 0x7FFFFFFF}) EXPECT_EQ(Mk_TextChar(t, key), 0) << key;
    // A length that does not fit its buffer is read again from the buffer.
    char buf[20] = "abc";
    // 400 cannot fit a 20-byte buffer, so the length is taken from "abc" as 3; 'd' then goes to
    // index 3 and the length becomes 4.
    s32 len = 400;
    EXPECT_EQ(Mk_TextAdd(MK_TEXT_NAME, buf, &len, 'd'), 1);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(len, 4);
}

TEST_F(KeypadTest, TheRecordsTextsSoundAndTheCodeWaitsOnJoin) {
    // Six of these are accepted, which fills the code and leaves the cursor at row 4, column 6,
    // the JOIN button.
    for (char c : std::string("ab-12cd")) Mk_CodeAdd(c);
    EXPECT_STREQ(m->code, "AB12CD");
    EXPECT_EQ(m->keyCol, 6);
    EXPECT_EQ(m->keyRow, 4);
    EXPECT_EQ(gSounds, (std::vector<s32>{0, 0, 0, 0, 0, 0}));  // the '-' and the seventh are silent
    gSounds.clear();
    Mk_CodeBack();
    EXPECT_STREQ(m->code, "AB12C");
    EXPECT_EQ(gSounds, std::vector<s32>{2});

    // At 19 characters SPACE adds nothing.
    for (int i = 0; i < 19; i++) Mk_NameAdd('N');
    gSounds.clear();
    EXPECT_EQ(Mk_NameAdd(' '), 0);
    EXPECT_EQ(m->typedLen, 19);
    EXPECT_TRUE(gSounds.empty());
    // The name is still full here, so Mk_NameKey judges the character alone and not the room left.
    EXPECT_EQ(Mk_NameKey('#'), 1);
    EXPECT_EQ(Mk_NameKey('@'), 0);
    EXPECT_EQ(Mk_NameKey(' '), 1);
    // Six more than the 19 characters held, so the last calls meet an empty name and must leave
    // the length at 0.
    for (int i = 0; i < 25; i++) Mk_NameBack();
    EXPECT_EQ(m->typedLen, 0);
    EXPECT_STREQ(m->typed, "");

    Mk_AddrAdd('X');
    // Chat refuses '<' while tag chat keeps it, so the same key gives different results in the two
    // texts.
    Mk_ChatAdd('<');
    Mk_ChatAdd('y');
    Mk_TagChatAdd('<');
    EXPECT_STREQ(m->addr, "x");
    EXPECT_STREQ(m->chat, "y");
    EXPECT_STREQ(m->tagChat, "<");
    Mk_TagChatBack();
    Mk_ChatBack();
    Mk_AddrBack();
    EXPECT_EQ(m->tagChatLen + m->chatLen + m->addrLen, 0);
}

}  // namespace
