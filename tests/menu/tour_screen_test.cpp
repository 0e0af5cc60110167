// Tournament screens: what the frame loops add to the rules (the menu's opening and leaving, the
// entry select's turns, closing and portrait loader, the bracket's panning, animation gates and
// hand-over), and damaged data leaving for the main menu with the save untouched.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "gfx/fade.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "support/test_support.h"
#include "support/tour_files.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Runs the tournament's menu, entry select and bracket with their neighbours swapped for small
// hooks, then checks what they leave in the session, the save, the fade and the mode. The fixture
// installs the hook tables before each test and takes them out afterwards. The hooks answer from,
// and record into, one shared World, so a test steers a screen by setting a field there and reads
// back the lines, clips and file requests it caused. A screen is opened by its UseForTest call,
// driven by pad words or single update calls, and closed by its Term before the next opens. The
// session outlives a screen and carries choices from one to the next.
SaveData sSave;

// The test sets lineEnded and idle as answers for the screens; the hooks fill in the other fields.
// SetUp replaces the whole struct, so nothing recorded by one test reaches the next.
struct World {
    std::vector<s32> lines;
    std::vector<std::pair<int, int>> se;
    std::vector<std::string> clips;
    std::vector<s32> requests;
    int lineEnded = 0;
    int idle = 1;
    int unpacks = 0;
};
World w;

// Menu script neighbours.
void MLine(s32 l) { w.lines.push_back(l); }
// All three hook tables use this answer, so setting w.lineEnded to 1 makes every spoken line count
// as finished, whichever screen asks.
int MEnded() { return w.lineEnded; }
void MStop() {}
void MSe(int b, int n) { w.se.push_back({b, n}); }
void MClip(int clip, int plate, const char *label) {
    w.clips.push_back(std::to_string(clip) + ":" + std::to_string(plate) + ":" + label);
}
int MTrigger(int) { return 1; }
const TourMenuHooks kMenuHooks = {MLine, MEnded, MStop, MSe, MClip, MTrigger};

// Entry select neighbours.
void EClip(Flash *, const char *part, const char *label) {
    w.clips.push_back(std::string(part ? part : "-") + ":" + label);
}
int ERequest(s32 chara) {
    w.requests.push_back(chara);
    return 1;
}
// Stands for the file queue in both the entry select and the bracket: 0 holds a requested portrait
// as still loading, 1 lets it complete.
int EIdle() { return w.idle; }
void EUnpack() { w.unpacks++; }
int EItems() { return 0; }
const ESelNeighbours kEntryHooks = {MLine, MEnded, MSe, EClip, ERequest, EIdle, EUnpack, EItems};

// Bracket neighbours.
void BClip(int clip, const char *label) { w.clips.push_back(std::to_string(clip) + ":" + (label ? label : "play")); }
int BYes(int) { return 1; }
void BWin(int) {}
void BGet(int, s32, s32) {}
int BAnimating() { return 1; }
void BSave() {}
// A fixed draw, so what the bracket takes from this hook is the same on every run.
u32 BRand() { return 0; }
const BracketSeqHooks kBracketHooks = {MLine, MEnded, MStop, MSe, BClip, BYes, BYes, BWin, BGet, BAnimating, BSave, BRand};
// Ignores the side and records into the same list as the entry select's requests, so a test counts
// both portraits of a match together.
int FRequest(int, s32 chara) {
    w.requests.push_back(chara);
    return 1;
}
void FUnpack(int) { w.unpacks++; }
const BracketFiles kFiles = {FRequest, EIdle, FUnpack};

// Cells are value-initialised and only the id is set; every other field stays zero.
std::vector<ChrGridCell> Grid(std::vector<s32> ids) {
    std::vector<ChrGridCell> g;
    for (s32 id : ids) {
        ChrGridCell c{};
        c.id = id;
        g.push_back(c);
    }
    return g;
}

class TourScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's memory regions are mapped before the heap is reset and before Progress_Init,
        // which come next.
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Progress_ResetForTest();
        Progress_Init();
        std::memset(&sSave, 0, sizeof sSave);
        // The screens reach the save through this pointer, so it is aimed at the zeroed static
        // here and cleared again in TearDown.
        gSaveData = GamePtr<SaveData>::of(&sSave);
        std::memset(&gColorFade, 0, sizeof gColorFade);
        std::memset(gPad, 0, sizeof gPad);
        TourMenu_SetHooksForTest(&kMenuHooks);
        EntrySel_SetNeighboursForTest(&kEntryHooks);
        Bracket_SetSeqHooksForTest(&kBracketHooks);
        Bracket_SetFilesForTest(&kFiles);
        Bracket_SetCostForTest([](int) { return 0; });
        w = World{};
        Rand_Seed(77);
        // The result is dropped on purpose: a fault noted by an earlier test must not count
        // against this one.
        Tour_TakeDataFault();
    }
    void TearDown() override {
        TourMenu_SetHooksForTest(nullptr);
        EntrySel_SetNeighboursForTest(nullptr);
        Bracket_SetSeqHooksForTest(nullptr);
        Bracket_SetFilesForTest(nullptr);
        Bracket_SetCostForTest(nullptr);
        Tour_SetScreensForTest(nullptr);
        MenuArc_Handle(4) = 0;
        gSaveData = GamePtr<SaveData>();
    }
};

// ---- damaged data ----

std::string sArchive;
// Loads only when slot 4 is empty, so a second call hands back the same block. The reference makes
// the assignment land in the slot itself. sArchive must be filled before the first call.
GAddr LoadTestArchive() {
    GAddr &h = MenuArc_Handle(4);
    if (!h) {
        h = Heap_Alloc(static_cast<int>(sArchive.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(h), sArchive.data(), sArchive.size());
    }
    return h;
}
// Zeroing the handle makes a second call do nothing and lets the next LoadTestArchive copy the new
// sArchive instead of reusing the old block.
void FreeTestArchive() {
    GAddr &h = MenuArc_Handle(4);
    if (h) Heap_Free(h);
    h = 0;
}
void NoStop() {}
void NoBgm(int) {}
void NoSync() {}
// Takes the place of the bracket screen and reports the fault itself, so the bracket case tests
// how Tour_Main reacts without needing a damaged bracket archive.
int BracketFault() {
    Tour_DataFault("bracket", 455);
    return 0;
}
// Fails the test if it is entered; it fills the menu's slot in the cases that start at a later
// screen.
int NeverRuns(int) {
    ADD_FAILURE() << "a screen after the damaged one ran";
    return 0;
}

TEST_F(TourScreenTest, DamagedDataGoesToTheMainMenuAndLeavesTheSaveAlone) {
    using tourfile::Bytes;
    // Only a starting value; the block below replaces it with the cut section. The same goes for
    // badGrid.
    Bytes noInfo = tourfile::MenuSection();
    // A menu section whose prize table is cut short; an entry section whose grid count is 0.
    {
        // Slots that are not assigned stay empty. Slot 10 gets just 40 zero bytes, which is the
        // shortened table.
        std::vector<Bytes> e(11);
        e[1] = tourfile::MenuClip();
        e[4] = tourfile::InviteClip();
        e[8] = menufile::MenuMessages(8);
        e[10] = Bytes(40, 0);
        noInfo = menupack::Pack(e);
    }
    Bytes badGrid = tourfile::EntrySection({4, 9});
    {
        std::vector<Bytes> e(22);
        e[1] = tourfile::EntryPanelClip();
        e[16] = menufile::MenuMessages(8);
        Bytes t = tourfile::Tables({4, 9});
        // The grid count lies behind 16 bytes, the kTourCpuRows CPU rows and the kTourKinds prize
        // rows. Only that word is changed, so the rest of the tables stays well formed and the
        // count alone must be refused.
        tourfile::Put32(t, 16 + sizeof(LTourCpu) * kTourCpuRows + sizeof(LTourPrize) * kTourKinds, 0);
        e[21] = t;
        badGrid = menupack::Pack(e);
    }
    // mode is where Tour_Main starts, and line is the text standard error must begin with.
    struct Case {
        const char *name;
        s32 mode;
        Bytes menu, entry;
        bool bracketFault;
        const char *line;
    } const cases[] = {
        {"menu", kTourModeMenu, noInfo, tourfile::EntrySection({4}), false, "qor: the tournament menu's data (section 1)"},
        {"entry", kTourModeEntry, tourfile::MenuSection(), badGrid, false,
         "qor: the tournament entry select's data (section 2)"},
        {"bracket", kTourModeBracket, tourfile::MenuSection(), tourfile::EntrySection({4}), true,
         "qor: the tournament bracket's data (section 455)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sArchive = tourfile::Archive(c.menu, c.entry);
        // Both fields are given non-zero values before the snapshot, so a change to the hour or to
        // the intro bits would show in the byte comparison.
        sSave.unkA0C = 9;
        sSave.unkA08 = kTourIntroHeard | 0x1;
        const SaveData before = sSave;
        TourScreens s = {TourMenu_Run, EntrySel_Run, Bracket_Run, NoStop, NoBgm, LoadTestArchive, FreeTestArchive,
                         NoSync};
        // The menu case needs the real menu, since that is the screen under test. The other two
        // start past it and must leave for the main menu without passing through it.
        if (c.mode != kTourModeMenu) s.menu = NeverRuns;
        if (c.bracketFault) s.bracket = BracketFault;
        Tour_SetScreensForTest(&s);
        Tour_Mode() = c.mode;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Tour_Main(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Tour_Mode(), kTourModeMainMenu);
        EXPECT_EQ(err.find(c.line), 0u) << err;
        // The search starts at index 1 because the expected line's own "qor:" sits at index 0; any
        // further hit would be a second report.
        EXPECT_EQ(err.find("qor:", 1), std::string::npos) << err;  // one line
        EXPECT_EQ(std::memcmp(&before, &sSave, sizeof sSave), 0);  // no hour advance, nothing written
        EXPECT_EQ(MenuArc_Handle(4), 0u);
        EXPECT_EQ(Tour_TakeDataFault(), 0);
    }
}

// ---- menu ----

TEST_F(TourScreenTest, TheMenuOpensOnItsScriptAndWritesTheChoiceWhenItLeaves) {
    struct Case {
        s32 a08;   // save bits before opening
        s32 hour;
        s32 seq;   // script the first ready frame starts (0: the greeting)
    } const cases[] = {
        {0, 15, 1},                                    // a new save: the introduction at hour 7
        {kTourIntroHeard | kTourInviteHeard, 14, 51},  // a new band: its invitation
        {kTourIntroHeard | kTourInviteHeard | 0x2, 14, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seq);
        sSave.unkA08 = c.a08;
        sSave.unkA0C = c.hour;
        // Cleared for each case, so the greeting check sees only the lines of this opening.
        w = World{};
        TourMenu_UseForTest();
        TourMenuScreen *m = TourMenu_Get();
        EXPECT_EQ(TourMenu_Step(0, 0), 0);
        EXPECT_EQ(m->st.seq, c.seq);
        if (c.seq == 0) {
            EXPECT_EQ(w.lines, std::vector<s32>{3});
        }
        TourMenu_Term();
    }
    // The free way, kind 2, difficulty 1, eight entrants: the script's last state decides; the
    // choice is written on the frame the 15-frame timer is found at 0.
    TourMenu_UseForTest();
    TourMenuScreen *m = TourMenu_Get();
    TourMenu_Step(0, 0);
    // The script is put into its idle state and the cursors are set by hand, which skips walking
    // through every question. Cursor 0 is the way, 1 the kind, 3 the difficulty and 4 the entrants
    // counted from 0, so 7 means eight.
    m->st.seq = 0;
    m->st.cursor[0] = kTourFree;
    m->st.cursor[1] = 2;
    m->st.cursor[3] = 1;
    m->st.cursor[4] = 7;
    m->st.level = 4;
    TourMenu_Step(0, kTourPadConfirm);
    EXPECT_EQ(m->st.seq, 451);
    w.lineEnded = 1;
    // With lines reported as ended, three updates carry the script from 451 back to 0, the state
    // in which the closing timer runs.
    for (int i = 0; i < 3; i++) TourMenu_UpdateSeq(&m->st, &sSave, 0, 0);
    EXPECT_EQ(m->st.seq, 0);
    TourSession *t = Tour_Session();
    // Preset to a different number, so the 8 checked below can only come from the menu writing its
    // choice.
    t->entryNum = 1;
    int frames = 0;
    // The limit of 40 keeps a fade that never starts from hanging the test; the count check then
    // fails instead.
    while (!ColorFade_IsFadingOut() && frames < 40) {
        TourMenu_Step(0, 0);
        ColorFade_Update();
        frames++;
    }
    // Fifteen steps bring the timer from 15 to 0, and the sixteenth finds it at 0, writes the
    // choice and starts the fade.
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(t->entry, kTourFree);
    EXPECT_EQ(t->tour, 2);
    EXPECT_EQ(t->level, 1);
    EXPECT_EQ(t->entryNum, 8);
    EXPECT_EQ(m->st.result, 1);
    TourMenu_Term();

    // Cancel on the first step fades out and leaves with 0.
    std::memset(&gColorFade, 0, sizeof gColorFade);
    TourMenu_UseForTest();
    m = TourMenu_Get();
    TourMenu_Step(0, 0);
    m->st.seq = 0;
    TourMenu_Step(0, kTourPadCancel);
    EXPECT_TRUE(ColorFade_IsFadingOut());
    EXPECT_EQ(m->st.result, 0);
    int leave = 0;
    for (int i = 0; i < 40 && !leave; i++) {
        ColorFade_Update();
        leave = TourMenu_Step(0, 0);
    }
    EXPECT_EQ(leave, 1);
    TourMenu_Term();
}

// ---- entry select ----

// Grid 0: fighters 4, 9, 11; row 1: 20 and the random cell.
std::vector<ChrGridCell> EntryGrid() { return Grid({4, 9, 11, 164, 164, 164, 164, 20, 161, 164, 164, 164, 164, 164}); }

// The press is put in the pad as well as passed as an argument, then cleared so that a later step
// does not see it again.
void Press(u32 repeat, u32 pressed) {
    gPad[0].gamePressed = pressed;
    EntrySel_Input(&EntrySel_Get()->result, repeat, pressed);
    gPad[0].gamePressed = 0;
}
// Grid confirm, custom set confirm, colour confirm.
void PickHere() {
    for (int i = 0; i < 3; i++) Press(0, kTourPadConfirm);
}

TEST_F(TourScreenTest, EntrantsChooseInTurnAndTheBracketGetsThem) {
    TourSession *t = Tour_Session();
    t->tour = 0;
    t->entryNum = 2;
    const auto grid = EntryGrid();
    EntrySel_UseForTest(grid.data(), static_cast<int>(grid.size()));
    ESelScreen *e = EntrySel_Get();
    Press(kTourPadRight, 0);
    EXPECT_EQ(e->state.entry[0].col, 1);
    EXPECT_EQ(e->state.image, 9);
    PickHere();
    EXPECT_EQ(e->state.cur, 1);
    EXPECT_EQ(e->state.entry[0].chara, 9);
    // The second entrant backs out: the first is reopened at its old cursor.
    Press(kTourPadDown, 0);
    EXPECT_EQ(e->state.entry[1].row, 1);
    Press(0, kTourPadCancel);
    EXPECT_EQ(e->state.cur, 0);
    EXPECT_EQ(e->state.entry[0].col, 1);
    EXPECT_EQ(e->state.rowChara[1], 9);
    PickHere();
    EXPECT_EQ(e->state.entry[1].row, 1);  // its earlier cursor stayed
    Press(kTourPadRight, 0);               // the random cell
    EXPECT_EQ(e->state.entry[1].col, 1);
    PickHere();
    // The turn index has reached entryNum, 2, so nobody is left to choose and the closing begins.
    EXPECT_EQ(e->state.cur, 2);
    EXPECT_EQ(e->endStep, 1);
    // Closing: kind 0's line 35, then decided; 15 frames later the entrants are written.
    w.lineEnded = 1;
    for (int i = 0; i < 3; i++) EntrySel_UpdateEnd();
    EXPECT_EQ(w.lines.back(), 35);
    EXPECT_EQ(e->flags & kESelDecided, kESelDecided);
    for (int i = 0; i < 17 && !ColorFade_IsFadingOut(); i++) EntrySel_Step(0, 0);
    EXPECT_TRUE(ColorFade_IsFadingOut());
    EXPECT_EQ(t->entrant[0].chara, 9);
    EXPECT_EQ(t->entrant[0].flags & kEntHuman, kEntHuman);
    EXPECT_EQ(t->entrant[1].player, 1);
    // The random cell became a fighter of the grid.
    const s32 drawn = t->entrant[1].chara;
    // The random cell's own id, 161, must not reach the bracket; the four ids here are all the
    // real fighters in the grid.
    EXPECT_TRUE(drawn == 4 || drawn == 9 || drawn == 11 || drawn == 20) << drawn;
    EntrySel_Term();
}

TEST_F(TourScreenTest, KindOneKeepsEveryCursorAndKindFourStartsOnRandomFighters) {
    TourSession *t = Tour_Session();
    const auto grid = EntryGrid();
    t->tour = 1;
    t->entryNum = 1;
    // Kind 1 opens on the last entry's cursor. Column 2 of row 0 is fighter 11, which the pick
    // below must return although all four directions were pressed.
    Tour_LastEntry()->col = 2;
    EntrySel_UseForTest(grid.data(), static_cast<int>(grid.size()));
    ESelScreen *e = EntrySel_Get();
    for (u32 dir : {kTourPadLeft, kTourPadRight, kTourPadUp, kTourPadDown}) Press(dir, 0);
    EXPECT_EQ(e->state.entry[0].col, 2);
    EXPECT_EQ(e->state.entry[0].row, 0);
    // A cursor that does not move must not ask for a new portrait either.
    EXPECT_TRUE(w.requests.empty());
    PickHere();
    EXPECT_EQ(e->state.entry[0].chara, 11);
    EntrySel_Term();

    t->tour = 4;
    t->entryNum = 8;
    EntrySel_UseForTest(grid.data(), static_cast<int>(grid.size()));
    e = EntrySel_Get();
    std::vector<s32> ids;
    for (const ESelEntry &x : e->state.entry) {
        const ChrGridCell &c = grid[static_cast<size_t>(x.col + 7 * x.row)];
        // Rules out the random cell and the 164 cells, so each starting cursor is on a real
        // fighter.
        EXPECT_LE(c.id, 160);
        EXPECT_GE(x.custom, 0);
        EXPECT_LT(x.custom, 4);
        ids.push_back(c.id);
    }
    // Seeded draws: not every entrant on the same fighter.
    EXPECT_NE(std::count(ids.begin(), ids.end(), ids[0]), 8);
    EntrySel_Term();
}

TEST_F(TourScreenTest, APortraitMoveWhileLoadingRestartsTheLoadAndTheScreenWaitsForIt) {
    TourSession *t = Tour_Session();
    t->tour = 0;
    t->entryNum = 1;
    const auto grid = EntryGrid();
    EntrySel_UseForTest(grid.data(), static_cast<int>(grid.size()));
    ESelScreen *e = EntrySel_Get();
    // The queue is made busy before the first move, so neither portrait can finish until the test
    // allows it.
    w.idle = 0;
    Press(kTourPadRight, 0);  // to fighter 9
    for (int i = 0; i < 3; i++) EntrySel_UpdateImage();
    // Three updates give one request: a pending load is waited for, not asked for again each
    // frame.
    EXPECT_EQ(w.requests, std::vector<s32>{9});
    Press(kTourPadRight, 0);  // to 11 while 9 is still loading
    for (int i = 0; i < 3; i++) EntrySel_UpdateImage();
    EXPECT_EQ(w.requests, (std::vector<s32>{9, 11}));
    EXPECT_EQ(e->state.flags & kESelImageShown, 0);
    // The fade-out has ended but the load is pending: the screen waits.
    e->fading = 1;
    EXPECT_EQ(EntrySel_Step(0, 0), 0);
    w.idle = 1;
    for (int i = 0; i < 2; i++) EntrySel_UpdateImage();
    EXPECT_NE(e->state.flags & kESelImageShown, 0);
    // Fighter 9's load was abandoned, so only the portrait for 11 is unpacked.
    EXPECT_EQ(w.unpacks, 1);
    EXPECT_EQ(EntrySel_Step(0, 0), 1);
    EntrySel_Term();
}

// ---- bracket ----

// A new tournament of one human (fighter 4) over a grid of twenty fighters.
BracketScreen *OpenBracket(std::vector<u8> &tables) {
    TourSession *t = Tour_Session();
    // A session left by an earlier test could hold entrants or a bracket in progress; zeroing it
    // makes this a new tournament.
    std::memset(t, 0, sizeof *t);
    t->tour = 0;
    t->entryNum = 1;
    t->entrant[0].flags = kEntHuman;
    t->entrant[0].chara = 4;
    std::vector<s32> ids;
    for (int id = 20; id < 40; id++) ids.push_back(id);
    tables = tourfile::Tables(ids);
    BracketTables tbl{};
    EXPECT_EQ(Bracket_ReadTables(tables.data(), static_cast<u32>(tables.size()), &tbl), 1);
    for (u64 &bits : sSave.charaBits) bits = ~u64{0};  // every fighter unlocked
    Bracket_UseForTest(&tbl);
    BracketScreen *s = Bracket_Get();
    s->model.flags &= ~kBrkJingle;
    return s;
}

TEST_F(TourScreenTest, BracketPansToItsEndsAndConfirmStartsTheVersus) {
    std::vector<u8> tables;
    BracketScreen *s = OpenBracket(tables);
    BracketModel &b = s->model;
    // No input before clip 0 has played to its end.
    Bracket_Input(0x2, 0);
    EXPECT_EQ(b.scroll.bits, F32(0).bits);
    s->flash[0].flags = kFlashPlaying | kFlashEnd;
    Bracket_UpdateGates();
    ASSERT_TRUE(b.flags & kBrkInput);
    // Far more steps than the pan needs, so the check is on the stop at the end and not on the
    // speed. 0xC4000000 is -512 as a float.
    for (int i = 0; i < 200; i++) Bracket_Input(0x2, 0);
    EXPECT_EQ(b.scroll.bits, F32(0xC4000000).bits);
    for (int i = 0; i < 200; i++) Bracket_Input(0x1, 0);
    EXPECT_EQ(b.scroll.bits, F32(0).bits);
    Bracket_Input(0, kTourPadConfirm);
    EXPECT_FALSE(b.flags & kBrkInput);
    EXPECT_TRUE(b.flags & kBrkVsAnim);
    EXPECT_EQ(s->loadState, 1);
    const TourMatch &m = b.matches[b.match];
    // Confirm drops the panned position and puts the view on the coming match: the scroll is the
    // negative of that match's view x.
    EXPECT_EQ(b.scroll.toInt(), -Bracket_GetViewX(m.view));
    for (int slot = 0; slot < 2; slot++) EXPECT_TRUE(b.ents[m.ent[slot]].flags & kEntInAnim);
    EXPECT_TRUE(b.ents[m.ent[0]].flags & kEntHuman);  // the human holds the first slot
    Bracket_Term();
}

TEST_F(TourScreenTest, TheVersusLeadsToTheTalkWhichHandsOverOnlyWithBothPortraits) {
    std::vector<u8> tables;
    BracketScreen *s = OpenBracket(tables);
    BracketModel &b = s->model;
    s->flash[0].flags = kFlashPlaying | kFlashEnd;
    Bracket_UpdateGates();
    // The end bit is dropped so that the next UpdateGates call sees only the versus clip's end,
    // not clip 0's a second time.
    s->flash[0].flags = kFlashPlaying;
    w.idle = 0;
    Bracket_Input(0, kTourPadConfirm);
    s->flash[1].flags = kFlashPlaying | kFlashEnd;
    Bracket_UpdateGates();
    EXPECT_EQ(b.seq, 1);
    EXPECT_TRUE(b.flags & kBrkSlideOut);
    // The slide covers the distance to 512 in 30 steps with whole-number division: from scroll 0
    // the speed is 17, from -512 it is 1024 / 30 = 34.
    EXPECT_EQ(b.scrollSpeed, (512 - b.scroll.toInt()) / 30);
    s32 *flags = Progress_FlagWord();
    // The portraits are requested but the queue is busy: confirm does not hand over.
    for (int i = 0; i < 4; i++) {
        Bracket_UpdateImages();
        Bracket_UpdateSeq(&b, flags, 1, &sSave);
    }
    EXPECT_EQ(w.requests.size(), 2u);
    EXPECT_FALSE(b.flags & kBrkDecided);
    w.idle = 1;
    for (int i = 0; i < 2; i++) Bracket_UpdateImages();
    EXPECT_TRUE(b.flags & kBrkPortraits);
    // The confirm is taken on this update and the decision shows after the next one, which gets no
    // press.
    Bracket_UpdateSeq(&b, flags, 1, &sSave);
    Bracket_UpdateSeq(&b, flags, 0, &sSave);
    EXPECT_TRUE(b.flags & kBrkDecided);
    EXPECT_EQ(b.result, 1);
    // Decided: 12 frames, then the fade; the session keeps the bracket for the battle.
    int frames = 0;
    while (!ColorFade_IsFadingOut() && frames < 30) {
        Bracket_Step(0, 0);
        ColorFade_Update();
        frames++;
    }
    // Twelve frames count down, and the thirteenth finds the timer at 0 and starts the fade.
    EXPECT_EQ(frames, 13);
    Bracket_End(&b, Tour_Session(), flags);
    EXPECT_TRUE(*flags & kProgressTourOpen);
    EXPECT_EQ(Tour_Session()->match, b.match);
    Bracket_Term();
}

TEST_F(TourScreenTest, AfterABattleTheWinAnimationSettlesTheMatch) {
    std::vector<u8> tables;
    BracketScreen *s = OpenBracket(tables);
    const s32 first = s->model.match;
    // End stores the bracket in the session and marks the tournament open, as when leaving for a
    // battle; Term then closes the screen. The next opening must rebuild everything from that
    // stored state.
    Bracket_End(&s->model, Tour_Session(), Progress_FlagWord());  // handed over
    Bracket_Term();
    BattleResult *r = BattleResult_GetPtr();
    // The winner is counted from 1 here and from 0 in winSide, so 1 becomes side 0.
    r->winner = 1;  // side 0: the human
    r->health[0] = F32(0x42480000);  // 50
    BracketTables tbl{};
    Bracket_ReadTables(tables.data(), static_cast<u32>(tables.size()), &tbl);
    // Opened directly and not through OpenBracket, which would wipe the session and start a new
    // tournament.
    Bracket_UseForTest(&tbl);
    s = Bracket_Get();
    BracketModel &b = s->model;
    EXPECT_EQ(b.match, first);
    EXPECT_EQ(b.winSide, 0);
    // Clip 0's end starts the win animation (not input); its end settles the match.
    s->flash[0].flags = kFlashPlaying | kFlashEnd;
    Bracket_UpdateGates();
    EXPECT_TRUE(b.flags & kBrkWinAnim);
    EXPECT_FALSE(b.flags & kBrkInput);
    // Clip 0's end is cleared before clip 2's is raised, so the second update reacts to the win
    // animation alone.
    s->flash[0].flags = kFlashPlaying;
    s->flash[2].flags = kFlashPlaying | kFlashEnd;
    Bracket_UpdateGates();
    EXPECT_FALSE(b.flags & kBrkWinAnim);
    EXPECT_TRUE(b.flags & kBrkInput);
    const TourMatch &done = b.matches[first];
    // The loser is marked out and the winner moves to the match's position, which is what settling
    // a match leaves behind.
    EXPECT_TRUE(b.ents[done.ent[1]].flags & kEntOut);
    EXPECT_EQ(b.ents[done.ent[0]].pos, done.pos);
    // The bracket does not stop at the following match: those without the human are decided on the
    // way, so round 0 is complete and the round talk comes next.
    EXPECT_GT(b.match, first);  // the human's next match
    EXPECT_TRUE(Bracket_HasHuman(&b, b.match));
    EXPECT_EQ(b.round, 1);       // round 0 decided
    EXPECT_EQ(b.seq, kBrkSeqRoundTalk);
    Bracket_Term();
}

}  // namespace
