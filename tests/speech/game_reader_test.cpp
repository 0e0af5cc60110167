// The game-state reader over fake game records in the memory image: the frame's dialog, message
// window and shown-text readers, the conventions, and the top-level menus.
#include <algorithm>

#include "battle/hud/btl_menu.h"
#include "game_reader_fixture.h"
#include "port/core/memory.h"

namespace {

// ---- dialog ----

TEST_F(GameReader, DialogIsReadOnceSteadyAndAgainAfterItClosed) {
    // A text has to be the same on two blanks in a row before it is read. "Flicker" is there for
    // one blank only, so it is dropped, and "Save the game?" is read on its second blank. One
    // blank without the dialog forgets the text, so reopening it reads the same words again.
    InMode(2);
    sDialog.flags = kDialogOpen;
    sDialog.msgTbl = Table({u"Save the game?", u"Flicker"});
    sDialog.msgIdx = 1;
    gDialog = GamePtr<Dialog>::of(&sDialog);
    Tick();
    sDialog.msgIdx = 0;  // the first text was there for one blank only
    Tick();
    EXPECT_EQ(Said(), Lines{});
    Tick();
    EXPECT_EQ(Said(), Lines{"Save the game?"});
    Tick(3);
    EXPECT_EQ(Said().size(), 1u);
    gDialog = {};
    Tick();
    gDialog = GamePtr<Dialog>::of(&sDialog);
    Tick(2);
    EXPECT_EQ(Said(), (Lines{"Save the game?", "Save the game?"}));
}

TEST_F(GameReader, DialogTitleAndChoices) {
    InMode(2);
    sDialog.flags = kDialogOpen;
    sDialog.layout = 1;
    // In this layout both title and message come from this one table; msgTbl stays null. Entries 0
    // and 2 are separate entries with the same words, so leaving the message out depends on the
    // text and not on the index.
    sDialog.titleTbl = Table({u"Memory card", u"Overwrite the data?", u"Memory card"});
    sDialog.titleIdx = 0;
    sDialog.msgIdx = 1;
    // The value 1 gives a two-way choice, with cursor 0 for "Yes" and 1 for "No".
    sDialog.choices = 1;
    sDialog.cursor = 1;
    sDialog.flash.flags = kFlashInput;
    gDialog = GamePtr<Dialog>::of(&sDialog);
    Tick(2);
    // A cursor move is read on the very next blank and interrupts; only the text waits to be
    // steady.
    sDialog.cursor = 0;
    Tick();
    sDialog.msgIdx = 2;  // a message equal to the title is left out
    Tick(2);
    // A new text forgets the choice: it is said again behind the text.
    EXPECT_EQ(Said(), (Lines{"Memory card. Overwrite the data?", "+ No, 2 of 2", "Yes, 1 of 2", "Memory card",
                             "+ Yes, 1 of 2"}));
}

// ---- message window ----

struct MsgWinCase {
    const char *name;
    int voiceAt;  // blanks between a voice's start and the line's first blank; -1 none
    bool said;
};
// A voice that began up to 10 blanks before the line is taken to be speaking it; at 11 blanks it
// no longer counts and the line is read.
const MsgWinCase kMsgWinCases[] = {
    {"no_voice", -1, true},
    {"voice_10_blanks_before", 10, false},
    {"voice_just_before", 1, false},
    {"voice_11_blanks_before", 11, true},
};
class GameReaderMsgWin : public GameReader, public ::testing::WithParamInterface<MsgWinCase> {};

TEST_P(GameReaderMsgWin, LineIsSaidUnlessAVoiceSaysIt) {
    const MsgWinCase &c = GetParam();
    InMode(2);
    Tick(15);
    if (c.voiceAt >= 0) {
        // These ticks put the line's first blank at the 30th whatever the case. For voiceAt 10, 15
        // + 5 blanks pass, the voice starts, 9 more pass, and the next blank, the first with the
        // line, is 10 after the start.
        Tick(15 - c.voiceAt);
        PortA11y_StreamStart("/data/zidazo2/12.bin");
        Tick(c.voiceAt - 1);
    }
    sMsgWin.text = 1;
    sMsgWin.box.draw.str = Text(0, u"\uFEFFPick a fighter.");
    gMsgWin = GamePtr<MsgWin>::of(&sMsgWin);
    // The line is held back for 20 blanks and decided on the 21st, so silence up to here is
    // expected even without a voice.
    Tick(20);
    EXPECT_EQ(Said(), Lines{});
    Tick();
    EXPECT_EQ(Said(), c.said ? Lines{"+ Pick a fighter."} : Lines{});
    // A suppressed line leaves a note, which tells a deliberate silence from a line that was
    // missed.
    EXPECT_EQ(Noted("message window: a voice says it"), !c.said);
    // Keeping the window open longer must neither repeat the line nor bring out one that was held
    // back.
    Tick(30);
    EXPECT_EQ(Said().size(), c.said ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Voices, GameReaderMsgWin, ::testing::ValuesIn(kMsgWinCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- shown texts ----

TEST_F(GameReader, TextsDrawnTogetherAreJoinedInDrawOrder) {
    GAddr a = Text(0, u"Round one"), b = Text(1, u"Ready?"), c = Text(2, u"Fight"),
          icons = Text(3, u"\uE001 123 \uE002");
    // A text counts as shown only while it is drawn, so each blank draws everything again before
    // its tick. After 21 such blanks the two readable texts come out as one sentence, joined by a
    // full stop.
    for (int i = 0; i < 21; i++) {
        PortA11y_FontText(0, static_cast<int>(a), 0);
        PortA11y_FontText(0, static_cast<int>(icons), 0);  // no letter: never read
        PortA11y_FontText(0, static_cast<int>(b), 0);
        PortA11y_FontText(1, static_cast<int>(c), 0);  // only kind 0 counts
        Tick();
    }
    EXPECT_EQ(Said(), Lines{"Round one. Ready?"});
}

struct ReturnCase {
    const char *name;
    int away;  // blanks the text is gone
    bool again;
};
// The two cases lie either side of the limit: after 29 blanks away the text still counts as the
// one already read, after 31 it is new.
const ReturnCase kReturns[] = {{"gone_31_blanks", 31, true}, {"gone_29_blanks", 29, false}};
class GameReaderReturn : public GameReader, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(GameReaderReturn, TextThatReturnsLateIsSaidAgain) {
    const ReturnCase &c = GetParam();
    GAddr a = Text(0, u"Press start\nsecond line");
    // Draws the text anew before every tick. 21 blanks are enough for it to be read, as the check
    // after the first call shows, and only the part before the line break is spoken.
    auto show = [&](int blanks) {
        for (int i = 0; i < blanks; i++) {
            PortA11y_FontText(0, static_cast<int>(a), 1);
            Tick();
        }
    };
    show(21);
    ASSERT_EQ(Said(), Lines{"Press start"});
    // Ticking without drawing is what makes the text disappear.
    Tick(c.away);
    show(21);
    EXPECT_EQ(Said().size(), c.again ? 2u : 1u);
}
INSTANTIATE_TEST_SUITE_P(Returns, GameReaderReturn, ::testing::ValuesIn(kReturns),
                         [](const auto &info) { return std::string(info.param.name); });

// Both loops run for 25 blanks, longer than the 21 a shown text needs, so the silence is not just
// the usual wait. The main menu has no record and the dialog no text tables, so neither adds a
// line of its own.
TEST_F(GameReader, TextsAreNotReadUnderADialogOrOnScreensWithReaders) {
    GAddr a = Text(0, u"Hidden words");
    InMode(4);  // the main menu speaks for itself
    for (int i = 0; i < 25; i++) {
        PortA11y_FontText(0, static_cast<int>(a), 0);
        Tick();
    }
    InMode(2);
    sDialog.flags = kDialogOpen;
    gDialog = GamePtr<Dialog>::of(&sDialog);
    GAddr b = Text(1, u"Other words");
    for (int i = 0; i < 25; i++) {
        PortA11y_FontText(0, static_cast<int>(b), 0);
        Tick();
    }
    EXPECT_EQ(Said(), Lines{});
}

// ---- long texts ----

struct LongCase {
    const char *name;
    int dotAt, spaceAt;  // -1 none
    // Length of the first part, counting the character it is cut after: a dot at 700 gives 701.
    size_t firstLen;
};
// A sentence end in the second half wins even over a later space, as 700 does over 900. A dot at
// 400 would make the first part too short, so the last space is used instead. With neither, the
// first part is filled to 1023 characters.
const LongCase kLongs[] = {
    {"sentence_end_in_the_second_half", 700, 900, 701},
    {"dot_before_513_is_no_cut", 400, 900, 901},
    {"no_dot_last_space", -1, 900, 901},
    {"neither", -1, -1, 1023},
};
class GameReaderLong : public GameReader, public ::testing::WithParamInterface<LongCase> {};

TEST_P(GameReaderLong, LongTextIsCutOnce) {
    const LongCase &c = GetParam();
    std::string text(1500, 'a');
    if (c.dotAt >= 0) text[static_cast<size_t>(c.dotAt)] = '.';
    if (c.spaceAt >= 0) text[static_cast<size_t>(c.spaceAt)] = ' ';
    A11y_SayLong(text.c_str(), kA11yInterrupt);
    // The function is called directly and no blank passes, so the raw list holds just the two
    // parts. Put together they are the whole text: nothing is lost at the cut, and the second part
    // is queued so that it does not interrupt the first.
    ASSERT_EQ(sSaid.size(), 2u);
    EXPECT_EQ(sSaid[0], text.substr(0, c.firstLen));
    EXPECT_EQ(sSaid[1], "+ " + text.substr(c.firstLen));
}
INSTANTIATE_TEST_SUITE_P(Cuts, GameReaderLong, ::testing::ValuesIn(kLongs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- modes ----

TEST_F(GameReader, ModeNamesOutsideResultScreens) {
    // The modes on either side of the result screen are named. Mode 8 itself only leaves a note,
    // which shows that the change was noticed.
    InMode(7);
    Tick();
    InMode(8);  // a result screen: not named
    Tick();
    InMode(62);
    Tick();
    EXPECT_EQ(Said(), (Lines{"Episode list", "Options"}));
    EXPECT_TRUE(Noted("mode 8"));
}

// ---- main menu ----

struct WheelCase {
    const char *name;
    int count, top, cursor;
    std::string item;
};
// The highlighted plate is one past top + cursor, wrapped at the count: (5 + 8 + 1) % 12 = 2 is
// spoken as 3 of 12, and (10 + 0 + 1) % 11 = 0 as 1 of 11. Both cases wrap, at different counts.
const WheelCase kWheels[] = {
    {"twelve_top_5_cursor_8", 12, 5, 8, "+ Sorvel World Tour, 3 of 12"},
    {"eleven_top_10_cursor_0", 11, 10, 0, "+ Sorvel History, 1 of 11"},
};
class GameReaderWheel : public GameReader, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(GameReaderWheel, ReadsTheHighlightedPlate) {
    const WheelCase &c = GetParam();
    InMode(4);
    // Item n on plate n, so the name that is read shows directly which plate was picked.
    for (int i = 0; i < 12; i++) sMainMenu.items[i] = i;
    sMainMenu.itemCount = c.count;
    sMainMenu.top = c.top;
    sMainMenu.cursor = c.cursor;
    gMainMenu = GamePtr<MainMenu>::of(&sMainMenu);
    Tick(2);
    EXPECT_EQ(Said(), (Lines{"Main Menu", c.item}));
}
INSTANTIATE_TEST_SUITE_P(Wheels, GameReaderWheel, ::testing::ValuesIn(kWheels),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadAddressCase {
    const char *name;
    GAddr menu;
};
// The last address lies inside the heap but leaves just 16 bytes, so the start is valid and the
// end of the record is not.
const BadAddressCase kBadAddresses[] = {
    {"unmapped", 0x0FFFFF00u},
    {"misaligned", 1},  // one byte past the record's start
    {"past_the_heap", kPortHeapBase + kPortHeapSize - 16},
};
class GameReaderBadAddress : public GameReader, public ::testing::WithParamInterface<BadAddressCase> {};

TEST_P(GameReaderBadAddress, RecordsOutsideTheImageOrMisalignedAreNotRead) {
    const BadAddressCase &c = GetParam();
    TestMem_MapGameRegions();  // the heap's end is read as a table: it must be there
    InMode(4);
    sMainMenu.itemCount = 11;
    // The value 1 is a marker and not an address: the real one is known only at run time. The
    // record behind it is filled in, so only the alignment can be the reason for not reading it.
    GAddr at = c.menu == 1 ? Port_Addr(&sMainMenu) + 1 : c.menu;
    gMainMenu = GamePtr<MainMenu>{at};
    sDialog.flags = kDialogOpen;
    // The same address also serves as a text table of a valid dialog, so the check covers tables
    // as well as records. Three blanks are more than a steady dialog text needs.
    sDialog.msgTbl = at;
    gDialog = GamePtr<Dialog>::of(&sDialog);
    Tick(3);
    EXPECT_EQ(Said(), Lines{});
}
INSTANTIATE_TEST_SUITE_P(Addresses, GameReaderBadAddress, ::testing::ValuesIn(kBadAddresses),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- duel ----

TEST_F(GameReader, DuelSettingsHeadingOnlyFromTheTop) {
    // Going from the plates to level 3 says the heading and queues the row. Coming back from the
    // value list at level 4 reads the row alone, interrupting, and still says 90 because the save
    // was not changed.
    InMode(38);
    sSave.rule[0] = 1;  // 90
    gSaveData = GamePtr<SaveData>::of(&sSave);
    sDuel.flags = kDuelPlateOn;
    sDuel.sel[0] = 3;
    DuelMenu_UseForTest(&sDuel);
    Tick();
    sDuel.level = 3;
    Tick();
    sDuel.level = 4;
    sDuel.sel[4] = 0;
    sDuel.valueCount = 5;
    // Index 2 in the list of five, read as "180, 3 of 5".
    sDuel.value[0] = 2;
    Tick();
    sDuel.level = 3;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Duel", "+ Battle Settings, 4 of 4", "Battle Settings", "+ Duel Time: 90, 1 of 6",
                             "180, 3 of 5", "Duel Time: 90, 1 of 6"}));
}

// ---- options ----

TEST_F(GameReader, VolumeLeftWithoutKeepingSaysTheChangeWasDropped) {
    // The save holds the volume being tried out and the option record the one last kept. Here the
    // save goes to 6 while the record stays at 5, so leaving the page reports the change as
    // dropped.
    InMode(62);
    sSave.bgmVolume = 5;
    sSave.seVolume = 7;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    sOption.state = kOptSoundPage;
    sOption.cursor = 13;
    sOption.bgmVolume = 5;
    sOption.seVolume = 7;
    gOption = GamePtr<Option>::of(&sOption);
    Tick();
    sOption.state = kOptVolume;
    Tick();
    sSave.bgmVolume = 6;
    Tick();
    sOption.state = kOptSoundPage;
    Tick();
    // The mode's name, then the screen's heading, the sub-page and its row.
    EXPECT_EQ(Said(),
              (Lines{"Options", "Options", "Sound", "+ Volume, 2 of 5",
                     "Volume. Left and right change it, X keeps it, triangle leaves and undoes what was not kept",
                     "+ Music, 5 of 9", "Music, 6 of 9", "Volume change dropped, it was not kept with X",
                     "+ Volume, 2 of 5"}));
}

TEST_F(GameReader, VolumeKeptWithXSaysKept) {
    InMode(62);
    sSave.bgmVolume = 5;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    sOption.state = kOptVolume;
    sOption.bgmVolume = 5;
    gOption = GamePtr<Option>::of(&sOption);
    Tick();
    sSave.bgmVolume = 6;
    // Record and save now agree, which is how the reader sees that the change was kept. This is
    // the step missing from the test above.
    sOption.bgmVolume = 6;
    Tick();
    sOption.state = kOptSoundPage;
    sOption.cursor = 13;
    Tick();
    Lines said = Said();
    EXPECT_NE(std::find(said.begin(), said.end(), "Kept"), said.end());
    EXPECT_EQ(std::find(said.begin(), said.end(), "Volume change dropped, it was not kept with X"), said.end());
}

// ---- battles ----

struct FakeFight {
    static inline int fighting, hp, hpMax, ki, blast, blastMax, powered, alive, frame, identity, finisher;
    static inline int fightOver, pauseOpen, menuPad, netActive, netMe;
    static void Reset() {
        // The starting point is a running fight at full health with one fighter up and nothing
        // open, so a test changes only what it is about.
        fighting = 1;
        hp = hpMax = 10000;
        ki = blast = blastMax = powered = finisher = 0;
        alive = 1;
        frame = 0;
        identity = 5;
        fightOver = pauseOpen = menuPad = netActive = netMe = 0;
    }
    // The entries are matched by position, so their order must follow the members of
    // A11yFightSource. Most ignore the side, so both players show the same gauges; the Finisher
    // Blast exists only for side 0, so a cue can only be player 1's.
    static constexpr A11yFightSource kSource = {
        [] { return fighting; },      [](int) { return hp; },
        [](int) { return hpMax; },    [](int) { return ki; },
        [](int) { return blast; },    [](int) { return blastMax; },
        [](int) { return powered; },  [](int) { return alive; },
        [](int) { return 1; },        [] { return frame; },
        [](int) { return identity; }, [](int side, int kind) { return side == 0 && kind == 1 ? finisher : 0; },
        [] { return fightOver; },     [] { return pauseOpen; },
        [] { return menuPad; },       [] { return netActive; },
        [] { return netMe; },
    };
};

alignas(16) BtlMenuWork sMenuWork;
alignas(16) BtlMenu sMenu;
alignas(16) BtlMenuItem sItems[3];

class GameReaderFight : public GameReader {
protected:
    GAddr keptMenu = 0;
    void SetUp() override {
        GameReader::SetUp();
        keptMenu = gBtlMenu;
        gBtlMenu = 0;
        FakeFight::Reset();
        A11y_SetFightSourceForTest(&FakeFight::kSource);
    }
    void TearDown() override {
        // The fake source comes off before the base teardown resets the reader.
        A11y_SetFightSourceForTest(nullptr);
        gBtlMenu = keptMenu;
        GameReader::TearDown();
    }
    // A pause menu of three items, the middle one disabled, the cursor on `cursor`.
    static void OpenMenu(int cursor) {
        memset(&sMenuWork, 0, sizeof sMenuWork);
        memset(&sMenu, 0, sizeof sMenu);
        memset(sItems, 0, sizeof sItems);
        sItems[1].disabled = 1;
        // The reader gets here by a chain of addresses, gBtlMenu to the work record, its top menu,
        // then the items. All three records are cleared first, so nothing is left from an earlier
        // menu.
        sMenu.items = Port_Addr(sItems);
        sMenu.count = 3;
        sMenu.open = -1;
        sMenu.cursor = cursor;
        sMenu.state = BTL_MENU_STATE_ACTIVE;
        sMenuWork.active = 1;
        sMenuWork.top = Port_Addr(&sMenu);
        gBtlMenu = Port_Addr(&sMenuWork);
    }
};

struct GaugeCase {
    const char *name;
    int hp, hpMax, ki, blast, blastMax, powered, alive;
    std::string said;
};
// Health counts 10000 to a bar, ki 20000 and blast 100000. Tenths are cut, not rounded: 9999 is
// 0.9 and 13000 ki is 0.65, read as 0.6. Anything above zero reads as at least 0.1, so 1 ki or 500
// health is not called empty. Whole values lose the decimal, and the number of fighters is added
// for the team of three but not for one.
const GaugeCase kGauges[] = {
    {"one_left", 9999, 30000, 13000, 200000, 300000, 0, 1, "Player 1: health 0.9 of 3 bars, ki 0.6 of 5, blast 2 of 3"},
    {"tenths", 12345, 45000, 1, 0, 300000, 0, 1, "Player 1: health 1.2 of 4.5 bars, ki 0.1 of 5, blast 0 of 3"},
    {"small_health_is_a_tenth", 500, 20000, 0, 0, 0, 0, 1, "Player 1: health 0.1 of 2 bars, ki 0 of 5, blast 0 of 0"},
    {"max_power_and_team", 20000, 20000, 100000, 0, 0, 1, 3,
     "Player 1: health 2 of 2 bars, ki 5 of 5, blast 0 of 0, max power, 3 fighters still up"},
};
class GameReaderGauges : public GameReaderFight, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GameReaderGauges, ReadsTheAskedPlayersGauges) {
    const GaugeCase &c = GetParam();
    FakeFight::hp = c.hp;
    FakeFight::hpMax = c.hpMax;
    FakeFight::ki = c.ki;
    FakeFight::blast = c.blast;
    FakeFight::blastMax = c.blastMax;
    FakeFight::powered = c.powered;
    FakeFight::alive = c.alive;
    setenv("QOR_A11Y_ASK", "2", 1);  // every second speech frame: players 1 and 2 by turns
    Port_EnvResetForTest();
    Tick(3);
    ASSERT_FALSE(Said().empty());
    bool found = false;
    // The turns also give lines for the other player, so the expected line is looked for anywhere
    // in the list.
    for (const std::string &s : Said()) found = found || s == c.said;
    EXPECT_TRUE(found) << c.said;
    unsetenv("QOR_A11Y_ASK");
}
INSTANTIATE_TEST_SUITE_P(Gauges, GameReaderGauges, ::testing::ValuesIn(kGauges),
                         [](const auto &info) { return std::string(info.param.name); });

// The request is still answered with a note, so the log shows that it arrived although nothing is
// spoken.
TEST_F(GameReaderFight, GaugesAskedOutsideAFightAreOnlyNoted) {
    FakeFight::fighting = 0;
    setenv("QOR_A11Y_ASK", "1", 1);
    Port_EnvResetForTest();
    Tick(2);
    EXPECT_EQ(Said(), Lines{});
    EXPECT_TRUE(Noted("gauges asked for outside a fight"));
    unsetenv("QOR_A11Y_ASK");
}

struct CueCase {
    const char *name;
    int held;  // blanks the Finisher Blast stays usable
    int cues;
};
// The move has to stay usable for 15 blanks in a row; 14 are not enough.
const CueCase kCues[] = {{"held_15_blanks", 15, 1}, {"held_14_blanks", 14, 0}, {"held_10_blanks", 10, 0}};
class GameReaderCue : public GameReaderFight, public ::testing::WithParamInterface<CueCase> {};

TEST_P(GameReaderCue, FinisherBlastIsCuedOnceItHolds) {
    const CueCase &c = GetParam();
    // The reader first sees the move as unavailable, so the hold is counted from a real change.
    Tick(2);
    FakeFight::finisher = 1;
    Tick(c.held);
    FakeFight::finisher = 0;
    // These blanks give a late cue the chance to show up, and would also reveal a repeated one.
    Tick(20);
    int notes = 0;
    // The cue is recorded as a note and not as speech, so it is counted in the raw list and Said()
    // stays empty.
    for (const std::string &s : sSaid) notes += s == "# cue: player 1 can fire the Finisher Blast";
    EXPECT_EQ(notes, c.cues);
    EXPECT_EQ(Said(), Lines{});
}
INSTANTIATE_TEST_SUITE_P(Cues, GameReaderCue, ::testing::ValuesIn(kCues),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GameReaderFight, AnotherMemberIsWatchedAfresh) {
    FakeFight::finisher = 1;
    Tick(16);
    // The move stays usable all along, so only the new identity can restart the count. The first
    // 16 blanks give one cue, the next 16 another; without the restart there would be one.
    FakeFight::identity = 65536 + 5;  // the team switched to member 1
    Tick(16);
    int notes = 0;
    for (const std::string &s : sSaid) notes += s == "# cue: player 1 can fire the Finisher Blast";
    EXPECT_EQ(notes, 2);
}

// The number in the name follows the item's place in the menu and the position counts enabled
// items only: index 2 is "Item 3" but "2 of 2". The extra blank at the end shows that an unchanged
// cursor is not read again.
TEST_F(GameReaderFight, PauseMenuCountsOnlyEnabledItems) {
    OpenMenu(0);
    Tick();
    sMenu.cursor = 2;
    Tick();
    Tick();
    EXPECT_EQ(Said(), (Lines{"Pause", "+ Item 1, 1 of 2", "Item 3, 2 of 2"}));
}

struct OnlineMenuCase {
    const char *name;
    int menuPad, fightOver;
    bool read;
};
// This machine is player 0. A menu opened by pad 1 belongs to the other one and stays silent,
// unless the fight is over, when the menu is read whoever's pad it follows.
const OnlineMenuCase kOnlineMenus[] = {
    {"own_pause_menu", 0, 0, true},
    {"other_machines_pause_menu", 1, 0, false},
    {"fight_over_menu_is_shared", 1, 1, true},
};
class GameReaderOnlineMenu : public GameReaderFight, public ::testing::WithParamInterface<OnlineMenuCase> {};

TEST_P(GameReaderOnlineMenu, OnlyThisMachinesPauseMenuIsRead) {
    const OnlineMenuCase &c = GetParam();
    FakeFight::netActive = 1;
    FakeFight::netMe = 0;
    FakeFight::pauseOpen = 1;
    FakeFight::menuPad = c.menuPad;
    FakeFight::fightOver = c.fightOver;
    OpenMenu(0);
    Tick(2);
    EXPECT_EQ(!Said().empty(), c.read);
}
INSTANTIATE_TEST_SUITE_P(Online, GameReaderOnlineMenu, ::testing::ValuesIn(kOnlineMenus),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
