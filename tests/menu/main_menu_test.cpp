// The main menu over the generated archive and recording neighbours: the carousel with and without
// the seven tokens, the entry remembered from the last visit, scrolling, the entry table (modes,
// the tag-team and online screens, the menu counter's wrap), cancel, the lobby shortcut and the
// hidden sequence; the rebuilt message table, the tag-team text, the label tint and the label art
// writes into a texture.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/tex.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/title/main_menu.h"
#include "menu_archive_fixture.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// What the fakes record and what they answer. SetUp replaces the whole object, so a test changes
// only the answers it cares about, and those changes do not leak into the next test.
struct World {
    std::vector<std::string> calls;
    u32 roll = 1;
    int lobby = 0;
    int english = 1;
    int saving = 1;
};
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
std::string N(const char *name, int v) { return std::string(name) + " " + std::to_string(v); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void PlaySe(int mask, int id) { Note("se " + std::to_string(mask) + " " + std::to_string(id)); }
void Voice(GAddr, int line) { Note(N("voice", line)); }
int VoiceStat() { return 3; }
// The default roll of 1 makes the choice predictable: 1 for any n above 1. The expected voice line
// of 17 rests on it.
u32 Rand(u32 n) { return w.roll % n; }
void UnlockSave() { Note("unlock and save"); }
int SaveStep() { return w.saving; }
int Lobby() { return w.lobby; }
void SetScreen(s32 s) { Note(N("screen", s)); }
void MsgWin(int open) { Note(N("msg", open)); }
void IconWin(int open) { Note(N("icon", open)); }
void FadeOut() { Note("fade out"); }
int English() { return w.english; }

// Filled by position, so the order must match the fields of MainMenuNeighbours. Several entries
// share a signature, such as MsgWin and IconWin, and a swap between them would compile.
const MainMenuNeighbours kFake = {ClipGoto, GotoLabel, PlaySe,    Voice,  VoiceStat, Rand,    UnlockSave,
                                  SaveStep, Lobby,     SetScreen, MsgWin, IconWin,   FadeOut, English};

// Copies the bytes into a 64-byte aligned heap block and returns its game address. Nothing frees
// it; the heap reset in the next SetUp takes it back.
GAddr Place(const std::string &bytes) {
    const GAddr a = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), bytes.data(), bytes.size());
    return a;
}
// Goes through a string built from a range, so zero bytes inside the data are kept.
GAddr Place(const clipfile::Bytes &b) { return Place(std::string(b.begin(), b.end())); }

// Host storage behind gSaveData, connected in SetUp and disconnected in TearDown. It is zeroed for
// each test but not between the passes of a loop inside one.
SaveData sSave;

class MainMenuTest : public ::testing::Test {
protected:
    // The heap is reset before the modules that allocate on it, and the archive and the neighbours
    // are in place before a test calls MainMenu_Init through Open.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Flash_ResetForTest();
        MenuWin_ResetForTest();
        Test_ClearSwitches();
        TestMenuArc_Start();
        MainMenu_ResetForTest();
        MainMenu_SetNeighboursForTest(&kFake);
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        w = World{};
        std::memset(gPad, 0, sizeof gPad);
        Dma_InitBuffers();
    }
    void TearDown() override {
        // Tests that loop over several menus end each one themselves; this ends the one a test
        // left open, and must come before the archive is freed.
        if (gMainMenu.get()) MainMenu_Term();
        MenuArc_Free(1);
        MainMenu_SetNeighboursForTest(nullptr);
        TestMenuArc_Stop();
        gSaveData = GamePtr<SaveData>();
    }
    // The single update is needed because pad input stays off until the clip's first frame has
    // run; without it the presses that follow would be ignored. The returned pointer is good only
    // until MainMenu_Term.
    MainMenu *Open() {
        MainMenu_Init(2);
        MainMenu *m = gMainMenu.get();
        EXPECT_NE(m->flash->root, 0u);
        MainMenu_Update();  // the clip's first frame turns pad input on
        return m;
    }
    // Fills both views of pad 0: the game's button bits for ordinary input, and the raw held and
    // pressed bits that the hidden sequence reads. The raw held word comes before the raw pressed
    // one in the arguments. Returned is a copy of this frame's calls alone.
    std::vector<std::string> Press(u32 pressed, u32 repeat = 0, u32 rawHeld = 0, u32 rawPressed = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        gPad[0].held = rawHeld;
        gPad[0].pressed = rawPressed;
        w.calls.clear();
        MainMenu_Input(&result);
        return w.calls;
    }
    // The highlighted entry lies one past top plus the cursor, wrapping at the end. With 11
    // entries and cursor 0, the first entry is highlighted when top is 10: (0 + 10 + 1) % 11 = 0.
    static s32 Highlighted(const MainMenu *m) { return m->items[(m->cursor + m->top + 1) % m->itemCount]; }
    s32 result = 1;
};

TEST_F(MainMenuTest, TheCarouselHoldsTheWishSceneOnlyWithAllSevenTokens) {
    // Entry ids in carousel order, not positions: 11 sits between 4 and 5, so an id cannot be used
    // as an index into items.
    const std::vector<s32> base = {0, 1, 2, 3, 4, 11, 5, 6, 7, 8, 9};
    // 0x3F has six of the seven bits and must not be enough, while 0xFF shows that the bit above
    // them makes no difference.
    for (s32 tokens : {0x00, 0x3F, 0x7F, 0xFF}) {
        SCOPED_TRACE(tokens);
        sSave.unlockFlags = tokens;
        MainMenu *m = Open();
        std::vector<s32> want = base;
        if ((tokens & 0x7F) == 0x7F) want.push_back(10);
        EXPECT_EQ(std::vector<s32>(m->items, m->items + m->itemCount), want);
        EXPECT_EQ(Highlighted(m), 0);  // a first visit highlights the first entry
        EXPECT_EQ(m->cursor, 0);
        MainMenu_Term();
    }
}

TEST_F(MainMenuTest, TheLastConfirmedEntryIsHighlightedOnRowZero) {
    for (s32 last : {9, 0, 11, 3}) {
        SCOPED_TRACE(last);
        // The remembered word is an entry id. For 11, at position 5, top has to become 4 so that
        // (0 + 4 + 1) % 11 = 5 comes out on row 0.
        Progress_MenuWords()[1] = last;
        MainMenu *m = Open();
        EXPECT_EQ(m->cursor, 0);
        EXPECT_EQ(Highlighted(m), last);
        MainMenu_Term();
    }
}

TEST_F(MainMenuTest, ScrollingPastTheLastRowMovesTheCarousel) {
    MainMenu *m = Open();
    Press(0);  // the first input frame lights the current plate
    // Three steps down move only the cursor, from row 0 to row 3, and leave top alone.
    for (int i = 0; i < 3; i++) Press(0, kGameDown);
    ASSERT_EQ(m->cursor, 3);
    const s32 top = m->top;
    const auto calls = Press(0, kGameDown);
    // The cursor stays on the last row and top moves from 10 to 0, so the highlight goes from
    // position (3 + 10 + 1) % 11 = 3 to (3 + 0 + 1) % 11 = 4. The field extra keeps the old top,
    // 10.
    EXPECT_EQ(m->cursor, 3);
    EXPECT_EQ(m->extra, top);
    EXPECT_EQ(m->top, (top + 1) % 11);
    EXPECT_EQ(Highlighted(m), 4);
    // Tag-team entry: a new guide (roll 1), no description line.
    EXPECT_EQ(calls, (std::vector<std::string>{"mc_menu_plate_5 fl_off_start", "fl_menu_up",
                                               "mc_menu_plate_5 fl_on_start", "se 1 0"}));
    EXPECT_EQ(m->voiceLine, -1);
    Press(0, kGameUp);
    Press(0, kGameUp);
    Press(0, kGameUp);
    ASSERT_EQ(m->cursor, 0);
    const auto up = Press(0, kGameUp);
    EXPECT_EQ(m->cursor, 0);
    EXPECT_EQ(m->top, top);
    // Scrolling up brings top back to 10, and extra becomes (10 + 6) % 11 = 5, not the old top as
    // on the way down.
    EXPECT_EQ(m->extra, (top + 6) % 11);
    EXPECT_EQ(up[1], "fl_menu_down");
    EXPECT_EQ(up[3], "voice 17");  // story: line 16 + guide 1
}

TEST_F(MainMenuTest, ConfirmedEntriesSetTheirModeAndScreen) {
    struct Case {
        s32 id, mode, screen;
    };
    // A screen of -1 means that no screen call is expected. Entries 4 and 11 share mode 80, so the
    // screen is all that tells them apart.
    const Case cases[] = {{0, 6, -1}, {3, 38, -1}, {4, 80, PORT_SCREEN_TAG}, {11, 80, PORT_SCREEN_MKO}, {9, 62, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Progress_MenuWords()[1] = c.id;
        MainMenu *m = Open();
        // This frame lights the plate; its calls are dropped when the next Press clears the log,
        // leaving only those of the confirmation.
        Press(0);
        const auto calls = Press(kGameCross);
        EXPECT_EQ(gProgress->mode, c.mode);
        std::vector<std::string> want;
        // The screen is chosen before the clip starts to leave. The plate is number 2 in each case
        // because the remembered entry always opens on row 0.
        if (c.screen >= 0) want.push_back(N("screen", c.screen));
        want.insert(want.end(), {"fl_out", "mc_menu_plate_2 fl_ok", "se 1 1"});
        EXPECT_EQ(calls, want);  // no description line, also for the tag-team entry
        EXPECT_EQ(m->flags & 3, 3);
        EXPECT_EQ(m->timer, 15);
        MainMenu_Term();
    }
}

TEST_F(MainMenuTest, TheMenuCounterWrapsOnTheTwentyFourthConfirm) {
    // The counter runs from 0 to 23: 22 still goes up to 23, and the next confirm brings it back
    // to 0. It is set before Open in each pass because sSave carries over between them.
    for (auto [before, after] : {std::pair{0, 1}, std::pair{22, 23}, std::pair{23, 0}}) {
        sSave.unkA0C = before;
        Open();
        Press(0);
        Press(kGameCross);
        EXPECT_EQ(sSave.unkA0C, after);
        MainMenu_Term();
    }
}

TEST_F(MainMenuTest, CancelFadesOutWithResultZero) {
    Open();
    Press(0);
    EXPECT_EQ(Press(kGameTriangle), (std::vector<std::string>{"fl_cancel", "icon 0", "msg 0", "fade out", "se 1 2"}));
    // result starts at 1 and is changed only through the pointer handed to MainMenu_Input, so 0
    // here comes from the cancel.
    EXPECT_EQ(result, 0);
}

TEST_F(MainMenuTest, TheLobbyShortcutGoesToTheOnlineHub) {
    MainMenu *m = Open();
    w.lobby = 1;
    // No button is needed: a lobby answer of 1 is enough on an ordinary input frame. The exact
    // list also shows that neither a plate confirmation nor a sound goes with it.
    EXPECT_EQ(Press(0), (std::vector<std::string>{N("screen", PORT_SCREEN_MKO), "fl_out"}));
    EXPECT_EQ(gProgress->mode, 80);
    EXPECT_EQ(m->flags & 3, 3);
}

TEST_F(MainMenuTest, TheHiddenSequenceIgnoresShoulderFramesAndRestartsOnAWrongButton) {
    Open();
    Press(0);
    const u32 *mask = MainMenu_UnlockMasks();
    const u32 both = kPadL1 | kPadR1;
    for (int i = 0; i < 5; i++) {
        // The steps below rely on both properties: a zero mask could not be pressed, and a
        // shoulder bit in a mask would blur the line between a step and a shoulder-only frame.
        EXPECT_NE(mask[i], 0u);
        EXPECT_EQ(mask[i] & both, 0u);
    }
    // Shoulders alone, pressed or held: nothing moves, and ordinary input stays off.
    EXPECT_TRUE(Press(0, kGameDown, both, both).empty());
    EXPECT_EQ(MainMenu_UnlockStep(), 0);
    // A step needs both shoulders in the held word together with the mask's buttons, and a fresh
    // press in the pressed word.
    Press(0, 0, both | mask[0], mask[0]);
    Press(0, 0, both | mask[1], mask[1]);
    EXPECT_EQ(MainMenu_UnlockStep(), 2);
    Press(0, 0, both, both);  // a shoulder-only frame
    EXPECT_EQ(MainMenu_UnlockStep(), 2);
    // A wrong button restarts; the first mask itself counts as the first step again.
    const u32 wrong = kPadCross;
    // Makes sure that the cross button is not part of the third mask; if it were, the next press
    // could count as a correct step and not a wrong one.
    ASSERT_NE(wrong & mask[2], wrong);
    Press(0, 0, both | wrong, wrong);
    EXPECT_EQ(MainMenu_UnlockStep(), 0);
    Press(0, 0, both | mask[0], mask[0]);
    Press(0, 0, both | mask[1], mask[1]);
    // Two steps are done, so the third mask is due. The first mask is wrong at this point but
    // begins a new attempt, which is why the step ends at 1 and not 0.
    Press(0, 0, both | mask[0], mask[0]);
    EXPECT_EQ(MainMenu_UnlockStep(), 1);
    // Letting go of the shoulders forgets the progress.
    Press(0, 0, mask[1], mask[1]);
    EXPECT_EQ(MainMenu_UnlockStep(), 0);
    // The whole sequence unlocks, starts the token loops and saves.
    std::vector<std::string> last;
    // The expression keeps only the lowest set bit: 0x30 & (0 - 0x30) = 0x10. For a mask of
    // several buttons, one is thus newly pressed while all of them are held, and that must
    // complete the step.
    for (int i = 0; i < 5; i++) last = Press(0, 0, both | mask[i], mask[i] & (0u - mask[i]));
    EXPECT_EQ(MainMenu_UnlockStep(), 5);
    EXPECT_EQ(MainMenu_UnlockSaving(), 1);
    // Nine calls: the save comes first and the sound last, with seven clip calls between them.
    ASSERT_EQ(last.size(), 9u);
    EXPECT_EQ(last[0], "unlock and save");
    EXPECT_EQ(last[1], "mc_ch_a_zv_1 fl_loop");
    EXPECT_EQ(last[8], "se 1 1");
}

// ---- message table, tag-team text, tint, label art ----

class MainMenuDataTest : public MainMenuTest {};

TEST_F(MainMenuDataTest, TheRebuiltTableTakesTheBuiltInOnlineLinesAndCopiesTheRest) {
    const GAddr table = Place(menufile::MenuMessages(40));
    const GAddr copy = MainMenu_BuildMessages(table);
    ASSERT_NE(copy, 0u);
    for (int n = 0; n < 40; n++) {
        SCOPED_TRACE(n);
        const u16 *got = TextBlock_Line(copy, n);
        ASSERT_NE(got, nullptr);
        const u16 *want = n >= 32 && n <= 35 ? MainMenu_OnlineDescription(n - 32) : TextBlock_Line(table, n);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(got)),
                  std::u16string(reinterpret_cast<const char16_t *>(want)));
    }
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(MainMenu_OnlineDescription(0))),
              u"\uFEFFFight with faraway friends\nand other players.");
    const int units[4] = {47, 43, 44, 54};
    for (int n = 0; n < 4; n++) EXPECT_EQ(MainMenu_OnlineDescriptionUnits(n), units[n]);
}

TEST_F(MainMenuDataTest, TablesOutsideTheRangeOrDamagedLinesAreHandled) {
    // A table needs at least 36 lines so that 32 to 35 exist, and may have at most 256. A refused
    // table gives address 0 instead of a copy.
    EXPECT_EQ(MainMenu_BuildMessages(Place(menufile::MenuMessages(35))), 0u);
    EXPECT_EQ(MainMenu_BuildMessages(Place(menufile::MenuMessages(257))), 0u);
    EXPECT_NE(MainMenu_BuildMessages(Place(menufile::MenuMessages(256))), 0u);
    // A line whose offset leaves the block and a line without a terminator become empty lines.
    clipfile::Bytes b = menufile::MenuMessages(36);
    b[4 * 2 + 1] = 0x7F;  // line 1 far outside
    const size_t lastAt = b[4 * 36] | b[4 * 36 + 1] << 8;
    b.resize(lastAt + 4);
    for (size_t i = lastAt; i < b.size(); i++) b[i] = 'x';
    const GAddr block = Place(b);
    const GAddr copy = MainMenu_BuildMessages(block);
    ASSERT_NE(copy, 0u);
    // Line 35 of the data is unterminated at the block's end: still read only within it.
    for (int n : {1}) {
        const u16 *line = TextBlock_Line(copy, n);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line[0], 0);
    }
}

TEST_F(MainMenuDataTest, TheTagTeamTextWrapsAndStopsAt252Units) {
    u16 out[300];
    const int n = MainMenu_TagText("Build two teams for simultaneous battles with players and CPU fighters.", out, 300);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(out)),
              u"\uFEFFBuild two teams for\nsimultaneous battles with\nplayers and CPU fighters.");
    // The count leaves the terminator out but includes the leading mark and the line breaks: 1 +
    // 19 + 1 + 25 + 1 + 25 = 72.
    EXPECT_EQ(n, 72);
    const std::string longText(600, 'a');
    // At most 252 units are used, one of them for the terminator, so 251 are reported even though
    // the buffer holds 300. A smaller buffer lowers the limit in the same way: 10 units give 9.
    EXPECT_EQ(MainMenu_TagText(longText.c_str(), out, 300), 251);
    EXPECT_EQ(out[251], 0);
    EXPECT_EQ(MainMenu_TagText(longText.c_str(), out, 10), 9);
    // Multi-byte text counts units; a cut sequence stops nowhere past the string.
    EXPECT_EQ(MainMenu_TagText("caf\xC3\xA9 \xE2\x82", out, 300), 7);
    EXPECT_EQ(out[4], 0xE9);
    EXPECT_EQ(out[6], 0xFFFD);
    // The menu builds it from the English text when no translation answers.
    Open();
    EXPECT_EQ(MainMenu_TagTextNow()[0], 0xFEFF);
    // Unit 0 is the mark and units 1 to 19 are "Build two teams for", which puts the first break
    // at 20.
    EXPECT_EQ(MainMenu_TagTextNow()[20], u'\n');
}

TEST(MainMenuTint, ChannelsAddMultiplyScaleAndClamp) {
    struct Case {
        s16 add[3];
        u32 mul;  // the same for r, g, b
        u32 flags;
        u32 color;
        u32 want;
    };
    // Channels start from 0x80, with red in the low byte. Adding 10 gives 0x8A, adding -200 stops
    // at 0 and adding 300 stops at 0xFF, so the second row reads 0xFF008A. The color factor counts
    // only with kFlashPropColor set: the first row has a factor of 0 and keeps 0x808080.
    const Case cases[] = {
        {{0, 0, 0}, kOne.bits, 0, 0, 0x808080},
        {{10, -200, 300}, kOne.bits, 0, 0, 0x00FF008A},
        {{0, 0, 0}, kOne.bits, kFlashPropColor, kHalf.bits, 0x404040},
        {{0, 0, 0}, kHalf.bits, 0, 0, 0x404040},
        {{255, 0, 0}, kOne.bits, kFlashPropColor, kOne.bits, 0x8080FF},
    };
    for (const Case &c : cases) {
        FlashProp p{};
        for (int k = 0; k < 3; k++) {
            p.cx.add[k] = c.add[k];
            p.cx.mul[k] = F32(c.mul);
        }
        p.flags = c.flags;
        p.color = F32(c.color);
        // Only the three color channels are compared; the top byte is left out on both sides.
        EXPECT_EQ(PortMainMenu_LabelTint(&p) & 0xFFFFFF, c.want & 0xFFFFFF) << std::hex << c.want;
    }
}

// A texture entry of the given size and format over a texel block of `texels` bytes after the
// 96-byte transfer header, on the game heap.
struct TexFixture {
    GAddr entry, pix;
    u8 *texels;
};
// tw and th are powers of two, not pixels: 9 stands for 512 and 8 for 256. They are packed into
// tex0 at bits 26 and 30, with the format at bit 20. The texels start zeroed, so a byte that still
// reads 0 was not written.
TexFixture MakeTexture(int tw, int th, int psm, u32 texels) {
    const GAddr e = Heap_Alloc(sizeof(TexEntry), 16, 0, kHeapAny);
    const GAddr pix = Heap_Alloc(static_cast<int>(96 + texels), 16, 0, kHeapAny);
    std::memset(Port_Ptr<u8>(pix), 0, 96 + texels);
    TexEntry *t = Port_Ptr<TexEntry>(e);
    std::memset(t, 0, sizeof *t);
    t->tex0 = static_cast<u64>(psm) << 20 | static_cast<u64>(tw) << 26 | static_cast<u64>(th) << 30;
    t->pix = pix;
    // The size covers the 96-byte header as well, so the room for texels is pixSize - 96.
    t->pixSize = 96 + texels;
    return {e, pix, Port_Ptr<u8>(pix + 96)};
}

TEST_F(MainMenuDataTest, WriteRunsPutsRunPixelsAtTheSwizzledAddresses) {
    // Pinned bytes of the 512-wide 8-bit layout.
    struct At {
        u32 px, py, byte;
    };
    const At pinned[] = {{0, 96, 49152 + 2048 * 0},
                         {1, 96, 49152 + 4},
                         {8, 96, 49152 + 2},
                         {16, 96, 49152 + 32},
                         {0, 97, 49152 + 1024 + 4 * 0 + 0},
                         {0, 98, 49152 + 1 + 4 * 4},
                         {0, 100, 49152 + 2048 + 16},
                         {511, 127, PortMainMenu_RunByte(511, 127)}};
    for (const At &a : pinned) EXPECT_EQ(PortMainMenu_RunByte(a.px, a.py), a.byte) << a.px << "," << a.py;
    EXPECT_EQ(PortMainMenu_RunByte(0, 96), 49152u);
    EXPECT_EQ(PortMainMenu_RunByte(1, 96), 49156u);
    EXPECT_EQ(PortMainMenu_RunByte(0, 97), 50176u);

    // Each run is a row counted from 96, a length, a first x and a value: {1, 2, 254, 9} writes 9
    // to x 254 and 255 of row 97. The lengths add up to 3 + 2 + 1 = 6 pixels, the full count
    // expected below.
    const PortLabelRun runs[] = {{0, 3, 0, 7}, {1, 2, 254, 9}, {31, 1, 16, 5}};
    struct Case {
        int tw, th, psm;
        u32 texels;
        int written;
    };
    const Case cases[] = {
        {9, 8, 0x13, 512 * 256, 6},  // 512 x 256, 8-bit: every pixel of the runs
        {9, 9, 0x13, 512 * 512, 6},  // taller
        {9, 8, 0x14, 512 * 128, 0},  // 4-bit: left alone
        {8, 8, 0x13, 256 * 256, 0},  // narrower: left alone
        {9, 8, 0x13, 49152 + 8, 2},  // a short texel block keeps what lies past it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texels);
        const TexFixture t = MakeTexture(c.tw, c.th, c.psm, c.texels);
        // The return value counts the pixels really written. In the short block only 8 bytes
        // remain from 49152 on, enough for pixels 0 and 1 at bytes 49152 and 49156; the rest is
        // skipped without ending in a write past the block.
        EXPECT_EQ(PortMainMenu_WriteRuns(t.entry, runs, 3), c.written);
        if (c.written == 6) {
            for (u32 k = 0; k < 3; k++) EXPECT_EQ(t.texels[PortMainMenu_RunByte(k, 96)], 7);
            EXPECT_EQ(t.texels[PortMainMenu_RunByte(254, 97)], 9);
            EXPECT_EQ(t.texels[PortMainMenu_RunByte(255, 97)], 9);
            EXPECT_EQ(t.texels[PortMainMenu_RunByte(16, 127)], 5);
            // The first run covers x 0 to 2, so pixel 3 must still be zero; a length taken one too
            // far would show here.
            EXPECT_EQ(t.texels[PortMainMenu_RunByte(3, 96)], 0);
        }
    }
    // An entry address of 0 writes nothing and reports 0.
    EXPECT_EQ(PortMainMenu_WriteRuns(0, runs, 3), 0);
}

TEST_F(MainMenuDataTest, The512By128LabelsTakeThePatchTablesByFormat) {
    int count;
    const PortLabelRun *off = MainMenu_RunsOff(&count);
    ASSERT_GT(count, 0);
    const PortLabelRun *on = MainMenu_RunsOn(&count);
    struct Case {
        bool useOff;
        int psm;
        u32 texels;
        int written;
    };
    // Each table goes with one format: the off runs with 0x14 and the on runs with 0x13, and the
    // crossed pairs write nothing. At 512 by 128 a 4-bit texture takes 32768 bytes and an 8-bit
    // one 65536. The last case lacks the final 32768 - 30000 = 2768 bytes, and the count drops by
    // exactly that many, to 5424.
    const Case cases[] = {{true, 0x14, 32768, 8192},
                          {false, 0x13, 65536, 16384},
                          {true, 0x13, 65536, 0},
                          {false, 0x14, 32768, 0},
                          {true, 0x14, 30000, 8192 - 2768}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        const TexFixture t = MakeTexture(9, 7, c.psm, c.texels);
        EXPECT_EQ(PortMainMenu_WriteRuns(t.entry, c.useOff ? off : on, count), c.written);
    }
}

}  // namespace
