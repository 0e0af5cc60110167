// The customisation family: the loop and the top menu's lines, plates, explanation, idle remark
// and save on leaving; the shop's stock rule, percentage, refusals, purchase, guide change and
// list drawing; the fighter customisation's equip rule, payment, amount, removals and slot moves.
// Clip, sound and voice calls are recorded; the records run over clips that were never loaded.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/fade.h"
#include "menu/collection/evo.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/save_on_leave.h"
#include "menu/collection/shop.h"
#include "menu_tables_fixture.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Drives the top menu, shop and fighter customisation code directly, with their clip, sound,
// voice, save and sub-screen calls replaced by fakes that write into the shared `rec`. The
// fixtures install the fakes, clear pad 0 and let a test build item and fighter tables before the
// screen reads them. A test then sets fields, money or pad bits, calls an input, draw or step
// function, and compares the resulting state with the recorded calls. Pad bits and `rec` both
// outlast a call, so a press counts again on the next call until Press replaces it, and records
// must be cleared between phases.
struct Rec {
    std::vector<std::string> calls;  // "se m id", "goto name label", "tex parent name slot", ...
    // Line numbers in the order they were spoken. Tests that use back() rely on at least one line
    // having been given.
    std::vector<int> lines;
    int voiceStat = 0;
    int music = 0, topRuns = 0, shopRuns = 0, customRuns = 0;
    // One return value per run of the top menu, taken in order by FTop. It must hold as many
    // entries as the loop is expected to make runs.
    std::vector<int> topResults;
    // A save counts as finished by default; a test sets saveDone to 0 to hold the leaving screen
    // in its wait.
    int saveStarts = 0, saveDone = 1;
    int shopResult = 0;
    bool Has(const std::string &c) const {
        for (const std::string &s : calls)
            if (s == c) return true;
        return false;
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. "se 1 1" would
    // therefore also count "se 1 10"; pass enough of the text to tell ids apart.
    int Count(const std::string &prefix) const {
        int n = 0;
        for (const std::string &s : calls) n += s.rfind(prefix, 0) == 0;
        return n;
    }
};
Rec rec;

// A null clip name is written as "-", because building a string from null is undefined. "goto -
// fl_cancel" thus means a label played with no name given.
std::string N(const char *s) { return s ? s : "-"; }
void FSe(int m, int id) { rec.calls.push_back("se " + std::to_string(m) + " " + std::to_string(id)); }
void FVoice(GAddr, int, int line) { rec.lines.push_back(line); }
int FStat(int) { return rec.voiceStat; }
void FGoto(Flash *, const char *, const char *name, const char *label) {
    rec.calls.push_back("goto " + N(name) + " " + label);
}
void FProps(Flash *, const char *p, const char *name, u32 props, int on) {
    rec.calls.push_back("props " + N(p) + " " + N(name) + " " + std::to_string(props) + " " + std::to_string(on));
}
// The colour factor is recorded as the decimal value of its bits, so expectations compare it
// exactly and must be built from `.bits` as well.
void FColor(Flash *, const char *p, const char *name, f32 c) {
    rec.calls.push_back("color " + N(p) + " " + N(name) + " " + std::to_string(c.bits));
}
// Alpha, UV, scale and offset calls leave no trace. A test that expects `rec.calls` to be empty
// says nothing about them.
void FAlpha(Flash *, const char *, const char *, f32) {}
void FTex(Flash *, const char *p, const char *name, s32 slot) {
    rec.calls.push_back("tex " + N(p) + " " + N(name) + " " + std::to_string(slot));
}
void FUv(Flash *, const char *, const char *, s32, s32, s32, s32) {}
void FText(Flash *, const char *p, const char *name, int line, TextBox *) {
    rec.calls.push_back("text " + N(p) + " " + N(name) + " " + std::to_string(line));
}
void FScale(Flash *, const char *, const char *, f32, f32) {}
void FOffset(Flash *, const char *, const char *, int, int) {}
void FMusic(int) { rec.music++; }
void FNop() {}
// at() throws once the planned results run out, so a family loop that fails to end stops the test
// instead of spinning for ever.
int FTop(int) {
    const int r = rec.topResults.at(static_cast<size_t>(rec.topRuns));
    rec.topRuns++;
    return r;
}
int FShop(int) { return rec.shopRuns++, rec.shopResult; }
int FCustom(int) { return rec.customRuns++, 0; }
void FSaveStart() { rec.saveStarts++; }
int FSaveDone() { return rec.saveDone; }
int FSaveState() { return 0; }

// Filled by position, so the order must follow the members of EvoCalls. FTop, FShop, FCustom and
// FStat share one signature, as do FSaveDone and FSaveState; swapping two of these still compiles
// and only shows as odd test results.
const EvoCalls kFake = {FSe,   FVoice,  FStat,        FGoto,   FProps,     FColor,    FAlpha,    FTex,
                        FUv,   FText,   FScale,       FOffset, FMusic,     FNop,      FNop,      FTop,
                        FShop, FCustom, [](GAddr) {}, FNop,    FSaveStart, FSaveDone, FSaveState};

constexpr u32 kCross = kGameCross, kTriangle = kGameTriangle;

class Evo : public MenuTablesTest {
protected:
    // `rec` and the pad are globals shared by the tests, so they are cleared here before any code
    // under test runs. The base class goes first, and derived fixtures build their own state after
    // this one.
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        rec = Rec{};
        Evo_SetCallsForTest(&kFake);
        memset(&gPad[0], 0, sizeof gPad[0]);
        Fade_ResetForTest();
    }
    // Takes the fake table out again and clears the pad, so that a held button does not reach the
    // next test. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        Evo_SetCallsForTest(nullptr);
        Shop_ResetForTest();
        memset(&gPad[0], 0, sizeof gPad[0]);
        MenuTablesTest::TearDown();
    }
    // Replaces both pad words. A fresh press also counts as a repeat, while Press(0, kGameDown)
    // gives the repeat alone, as for a held direction. Press(0) releases everything.
    static void Press(u32 pressed, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat | pressed;
    }
    // Tables under construction. Entries changed after an Install take effect through another
    // Install(b), which is why several tests call it again.
    ChrTblFileBuilder b;
};

// ---- family loop and top menu -----------------------------------------------------------------

TEST_F(Evo, LoopStartsTheMusicOnceAVisitAndEndsOnTheMainMenu) {
    // A live block, so that the zero checked after the loop shows the handle was really cleared on
    // the way out.
    gMenuArc7 = Heap_Alloc(64, 16, 0, kHeapAny);
    progress.mode = kEvoModeTop;
    // Four runs of the top menu: shop, customisation, the unknown result 7, then back. The 7
    // starts neither screen and simply shows the top menu again, hence four top runs but one run
    // of each screen.
    rec.topResults = {kEvoToShop, kEvoToCustom, 7, kEvoBack};
    EXPECT_EQ(EvoMode_Main(), 0);
    EXPECT_EQ(rec.music, 1) << "the music plays on across the family's screens";
    EXPECT_EQ(rec.topRuns, 4);
    EXPECT_EQ(rec.shopRuns, 1);
    EXPECT_EQ(rec.customRuns, 1);
    EXPECT_EQ(progress.mode, kEvoModeMainMenu);
    EXPECT_EQ(gMenuArc7, 0u);
    EXPECT_EQ(progress.unk7D0, -1) << "the top menu's cursor is forgotten on entry";
    // A shop that could not be made goes back to the main menu, not to the top menu.
    rec = Rec{};
    // The fresh record has no planned top results, so entering the top menu here would throw as
    // well as break the count below.
    gMenuArc7 = Heap_Alloc(64, 16, 0, kHeapAny);
    progress.mode = kEvoModeShop;
    rec.shopResult = kEvoScreenFailed;
    EvoMode_Main();
    EXPECT_EQ(rec.topRuns, 0);
    EXPECT_EQ(progress.mode, kEvoModeMainMenu);
    EXPECT_EQ(gMenuArc7, 0u);
}

class EvoTopTest : public Evo {
protected:
    EvoTop t{};
    void SetUp() override {
        Evo::SetUp();
        memset(&t, 0, sizeof t);
        // -1 stands for no line spoken yet, and a cursor of -1 for no earlier visit; EvoTop_Draw
        // turns the latter into plate 0 with the greeting.
        t.voiceLine = -1;
        t.cursor = -1;
        t.flags = kEvoTopOpened;
        // The clip's flag that lets EvoTop_Input read the pad. Without it presses are ignored, as
        // the last test of this group checks.
        t.flash.flags = kFlashInput;
    }
};

TEST_F(EvoTopTest, FirstVisitGreetsOnPlateZeroAndReturnsKeepThePlate) {
    struct Case {
        s32 cursor;
        int line, plate;
    };
    for (const Case c : {Case{-1, kEvoLineGreeting, 0}, Case{1, 2, 1}, Case{2, 3, 2}}) {
        rec = Rec{};
        t.cursor = c.cursor;
        // Set anew for each case, because a draw gives its line once per opening; the extra draw
        // after the loop leaves the flags alone and must stay silent.
        t.flags = kEvoTopOpened;
        EvoTop_Draw(&t);
        EXPECT_EQ(t.cursor, c.plate) << c.cursor;
        EXPECT_EQ(rec.lines, std::vector<int>{c.line}) << c.cursor;
        // Clip names count from 1 and plates from 0, so plate 2 is "mc_menu_plate_3".
        EXPECT_TRUE(rec.Has("goto mc_menu_plate_" + std::to_string(c.plate + 1) + " fl_on_start")) << c.cursor;
    }
    rec = Rec{};
    EvoTop_Draw(&t);
    EXPECT_TRUE(rec.lines.empty()) << "given once";
}

TEST_F(EvoTopTest, UpAndDownWrapOverTheThreePlates) {
    t.cursor = 0;
    t.voiceLine = 1;
    Press(0, kGameUp);
    EvoTop_Input(&t);
    EXPECT_EQ(t.cursor, 2);
    EXPECT_EQ(rec.lines.back(), 3);
    Press(0, kGameDown);
    EvoTop_Input(&t);
    EXPECT_EQ(t.cursor, 0);
    EXPECT_EQ(rec.Count("se 1 0"), 2);
}

TEST_F(EvoTopTest, ExplanationRunsFourToSixteenThenBackToThree) {
    t.cursor = 2;
    t.voiceLine = 3;
    Press(kCross);
    EvoTop_Input(&t);
    ASSERT_TRUE(t.flags & kEvoTopExplain);
    EXPECT_EQ(t.voiceLine, kEvoLineExplainFirst);
    // Odd lines are reached by Cross, even ones by the voice ending with no button down. The comma
    // keeps both statements inside the else branch.
    for (int line = 5; line <= 16; line++) {
        if (line % 2) Press(kCross);
        else Press(0), rec.voiceStat = kEvoVoiceEnded;  // a line's end also moves on
        EvoTop_Input(&t);
        // Put back before the next pass, so that an odd line is advanced by the press alone and
        // not by a voice that still reads as ended.
        rec.voiceStat = 0;
        ASSERT_EQ(t.voiceLine, line);
    }
    Press(kCross);
    EvoTop_Input(&t);
    EXPECT_EQ(t.voiceLine, 3);
    EXPECT_FALSE(t.flags & kEvoTopExplain);
    EXPECT_TRUE(rec.Has("goto - fl_evo_z_ets_out"));
    // Triangle leaves the explanation at once.
    Press(kCross);
    // Cross has closed the explanation and the cursor is still on its plate, so a second Cross
    // opens it again for the Triangle check.
    EvoTop_Input(&t);
    Press(kTriangle);
    EvoTop_Input(&t);
    EXPECT_EQ(t.voiceLine, 3);
    EXPECT_FALSE(t.flags & kEvoTopExplain);
    // Triangle inside the explanation only closes it; it must not count as a choice that leaves
    // the top menu.
    EXPECT_FALSE(t.flags & kEvoTopChosen);
}

TEST_F(EvoTopTest, IdleRemarkAfterAMinuteOnceThenTheCountRestarts) {
    t.cursor = 0;
    t.voiceLine = 1;
    Press(0);
    // The 200 frames beyond the limit show that the remark is not repeated while its voice has not
    // ended.
    for (int f = 0; f < kEvoIdleFrames + 200; f++) EvoTop_Input(&t);
    EXPECT_EQ(rec.lines, std::vector<int>{kEvoLineIdle});
    rec.voiceStat = kEvoVoiceEnded;
    // One call that sees the voice ended puts the timer back to 0, from where the next idle minute
    // is counted.
    EvoTop_Input(&t);
    EXPECT_EQ(t.timer, 0);
}

TEST_F(EvoTopTest, TriangleWithUnsavedProgressSavesAndTheFadeWaits) {
    t.cursor = 1;
    t.voiceLine = 2;
    progress.flags |= kProgressUnsaved;
    // With the save unfinished, EvoTop_Leave must keep returning 0 and must not start the fade,
    // however long it is called.
    rec.saveDone = 0;
    Press(kTriangle);
    EvoTop_Input(&t);
    EXPECT_EQ(rec.saveStarts, 1);
    EXPECT_EQ(t.result, kEvoBack);
    for (int f = 0; f < 50; f++) ASSERT_EQ(EvoTop_Leave(&t), 0);
    EXPECT_FALSE(t.flags & kEvoTopFading);
    rec.saveDone = 1;
    // Counts the calls that returned 0. The call that reports the end is not counted, so a leave
    // of kEvoLeaveFrames calls gives one less; the limit of 100 only stops a hang.
    int frames = 0;
    while (!EvoTop_Leave(&t) && frames < 100) frames++;
    EXPECT_EQ(frames, kEvoLeaveFrames - 1);
    EXPECT_TRUE(rec.Has("goto - fl_cancel"));
    EXPECT_EQ(progress.unk7D0, 1) << "the cursor is kept for the next visit";
}

TEST_F(EvoTopTest, NoInputWhileHeldOrBeforeTheClipAllowsIt) {
    t.cursor = 0;
    Press(0, kGameDown);
    // The two locks are tried one at a time: first the hold bit with the clip ready, then no hold
    // bit with the clip not ready. Either one alone must block the move.
    progress.flags = kEvoHoldBit;
    EvoTop_Input(&t);
    progress.flags = 0;
    t.flash.flags = 0;
    EvoTop_Input(&t);
    EXPECT_EQ(t.cursor, 0);
    EXPECT_TRUE(rec.calls.empty());
}

// ---- item shop --------------------------------------------------------------------------------

class ShopTest : public Evo {
protected:
    // A collection item on sale at stock level `stock`.
    ItemTblEntry &Sold(int id, int type = 0, s32 price = 100, u32 stock = 0, s32 flags = kItemSold) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(type);
        e.slots = 1;
        // The collected flag is part of each entry made here, so passing 0 for `flags` gives an
        // item that belongs to the collection but is not on sale.
        e.flags = kItemCollected | flags;
        // The price lies at the start of `unk4` and the stock level at which the item goes on sale
        // at `unk4 + 4`.
        memcpy(e.unk4, &price, sizeof price);
        memcpy(e.unk4 + 4, &stock, sizeof stock);
        return e;
    }
    // Item ids count from 1 and the save's array from 0, so id 3 is item[2]. Only the owned bit is
    // set, not the mark for a new item.
    void Own(int id) { save.item[id - 1] |= kSaveItemOwned; }
    // Initialising the shop works out the stock, lists and percentage, so the items and what is
    // owned must be set up before this call. The input and plate flags are set by hand, since no
    // clip runs to provide them.
    void Open() {
        Install(b);
        Shop_InitForTest();
        gShop->flash[0].flags = kFlashInput;
        gShop->flags |= kShopPlateSet;
    }
};

TEST_F(ShopTest, NearlySoldOutRaisesTheStockOnceAndNeverAboveFive) {
    struct Case {
        int owned;
        s32 stock, shopFlags;
        s32 wantStock, wantFlags;
    };
    // Three items count, so owning 2 leaves exactly one missing and raises the stock. At level 5
    // the flags are set but the level stays; once the raised flag is set nothing changes. If item
    // 4 counted, owning 2 would leave two missing and the first case would fail.
    const Case cases[] = {
        {2, 0, 0, 1, kShopNewStock | kShopStockRaised},
        {2, 5, 0, 5, kShopNewStock | kShopStockRaised},
        {2, 1, kShopStockRaised, 1, kShopStockRaised},
        {1, 0, 0, 0, 0},
        {3, 0, 0, 0, 0},
    };
    for (int id = 1; id <= 3; id++) Sold(id);
    Sold(4, 0, 100, 0, kItemSold | kItemUncounted);  // not counted by the rule
    Install(b);
    for (const Case &c : cases) {
        // Ownership is rebuilt from nothing for each case, otherwise the items of the previous
        // case would still count.
        memset(save.item, 0, sizeof save.item);
        for (int id = 1; id <= c.owned; id++) Own(id);
        save.unk100C = c.stock;
        save.unk1008 = c.shopFlags;
        Shop_InitForTest();
        EXPECT_EQ(save.unk100C, c.wantStock) << c.owned << " " << c.stock;
        EXPECT_EQ(save.unk1008, c.wantFlags) << c.owned << " " << c.stock;
    }
}

TEST_F(ShopTest, ListsFollowStockAndPercentNeverDividesByZero) {
    Sold(1, 0);
    Sold(2, 2, 50, 3);     // on sale from stock level 3
    Sold(3, 1, 10, 0, 0);  // collected, not sold
    Sold(4, 3);            // type 3: never listed
    Own(3);
    Open();
    // Item 1 is the only one for sale at stock 0. The collection's tab 0 holds items 1 to 3,
    // whether sold or not.
    EXPECT_EQ(gShop->list[0].count[0], 1);
    EXPECT_EQ(gShop->list[1].count[0], 3);
    EXPECT_EQ(gShop->list[1].count[3], 1) << "type 2 goes to tab 3";
    // One owned of three. Had the type 3 item been part of the total, the result would be 25.
    EXPECT_EQ(gShop->percent, 33);
    struct P {
        int owned, total, want;
    };
    // The share goes through the console float: 29 / 100 x 100 truncates to 28.
    for (const P p : {P{0, 0, 0}, P{5, 0, 0}, P{1, 300, 1}, P{0, 300, 0}, P{1, 2, 50}, P{29, 100, 28}, P{3, 3, 100}})
        EXPECT_EQ(Shop_Percent(p.owned, p.total), p.want) << p.owned << "/" << p.total;
}

TEST_F(ShopTest, BuyRefusedWithLineTenWhenAllStockOwnedAndTwelveAtFullCollection) {
    Sold(1);
    Sold(2, 0, 100, 0, 0);
    Own(1);
    Open();
    Press(kCross);
    Shop_Input(nullptr);
    // Each guide has a block of kShopGuideLines voice lines, so the same remark is found at the
    // guide's number times the block size plus its offset.
    EXPECT_EQ(rec.lines.back(), kShopGuideLines * gShop->guide + kShopLineNothingNew);
    EXPECT_TRUE(rec.Has("se 1 7"));
    EXPECT_EQ(gShop->level, kShopLevelMenu);
    // Item 2 is still missing; forcing the figure alone changes the answer, so the refusal looks
    // at `percent` before it looks for stock to sell.
    gShop->percent = 100;
    Shop_Input(nullptr);
    EXPECT_EQ(rec.lines.back(), kShopGuideLines * gShop->guide + kShopLineAllCollected);
}

TEST_F(ShopTest, PurchaseWithExactMoneyLeavesZeroAndMarksUnsaved) {
    Sold(1, 0, 250);
    Sold(2, 0, 250);
    save.money = 250;
    Open();
    Press(kCross);
    Shop_Input(nullptr);
    ASSERT_EQ(gShop->level, kShopLevelBuy);
    // The sequence is cut short here instead of being played through Shop_UpdateSeq, so that the
    // same Cross can pick the first item.
    gShop->seq = 0;
    Shop_Input(nullptr);
    ASSERT_EQ(gShop->level, kShopLevelConfirm);
    // Choice 0 of the question confirms the purchase.
    gShop->cursor[4] = 0;
    Shop_Input(nullptr);
    EXPECT_EQ(gShop->level, kShopLevelBought);
    EXPECT_EQ(save.money, 0);
    EXPECT_EQ(save.item[0] & (kSaveItemOwned | kSaveItemNew), kSaveItemOwned | kSaveItemNew);
    EXPECT_TRUE(progress.flags & kProgressUnsaved);
    // One of two items owned: the purchase itself recalculates the share.
    EXPECT_EQ(gShop->percent, 50);
    // The next one costs more than is left.
    Shop_Input(nullptr);
    // The call before this one saw Cross still down and closed the thanks. Down then moves to item
    // 2, one Cross asks and the next confirms, with 0 money against a price of 250.
    Press(0, kGameDown);
    Shop_Input(nullptr);
    Press(kCross);
    Shop_Input(nullptr);
    gShop->cursor[4] = 0;
    Shop_Input(nullptr);
    EXPECT_EQ(rec.lines.back(), kShopGuideLines * gShop->guide + kShopLineNoMoney);
    EXPECT_EQ(save.item[1], 0);
}

TEST_F(ShopTest, AMinuteIdleChangesTheGuidesWithTheirSound) {
    Sold(1);
    Open();
    const s32 guide = gShop->guide;
    Press(0);
    for (int f = 0; f < kEvoIdleFrames; f++) Shop_Input(nullptr);
    ASSERT_EQ(gShop->seq, kShopSeqGuides);
    // Supplies both things a step may wait for, the clip's trigger and the end of the voice, on
    // each pass. The limit of 20 turns a stuck sequence into a failure.
    for (int f = 0; f < 20 && gShop->seq; f++) {
        gShop->flash[3].trig = 1;
        rec.voiceStat = kEvoVoiceEnded;
        Shop_UpdateSeq();
    }
    EXPECT_EQ(gShop->seq, 0);
    EXPECT_NE(gShop->guide, guide);
    EXPECT_TRUE(rec.Has("se 2 35"));
    // `guide` is read after the change, so this is the greeting of the guide who has just arrived.
    EXPECT_EQ(rec.lines.back(), kShopGuideLines * gShop->guide + kShopLineGreeting);
}

TEST_F(ShopTest, ShortTabShowsEmptyPlatesAndNoDownArrowOwnedRowsDimmed) {
    Sold(1);
    Sold(2);
    Own(2);
    Open();
    gShop->flags |= kShopBuyShown;
    Shop_Draw();
    // Two items fill plates 1 and 2, which leaves 3 and 4 to show the empty picture. The final 0
    // in the arrow's record is `on`, so the arrow is switched off.
    EXPECT_TRUE(rec.Has("tex mc_list_plate_3 mc_list_plate_off 7"));
    EXPECT_TRUE(rec.Has("tex mc_list_plate_4 mc_list_plate_off 7"));
    EXPECT_TRUE(rec.Has("props mc_menu_yajirusi mc_menu_yajirusi_down 2 0"));
    EXPECT_TRUE(rec.Has("color - mc_list_plate_1 " + std::to_string(kOne.bits)));
    EXPECT_TRUE(rec.Has("color - mc_list_plate_2 " + std::to_string(F32(0x3ECCCCCD).bits)));
    rec = Rec{};
    // Assigned, not added, so the buy list is no longer shown and the draw covers the collection
    // alone.
    gShop->flags = kShopCollectionShown;
    memset(save.item, 0, sizeof save.item);
    Shop_Draw();
    EXPECT_TRUE(rec.Has("text mc_list_plate_1 mc_dammy_text 350")) << "not owned: the name is hidden";
}

TEST_F(ShopTest, TheLastItemOfTheCollectionBringsTheBannerAfterTheThanks) {
    Sold(1, 0, 100);
    save.money = 100;
    Open();
    // Jumps straight to the question with "yes" under the cursor; the cursors start on the only
    // item.
    gShop->level = kShopLevelConfirm;
    gShop->cursor[4] = 0;
    Press(kCross);
    Shop_Input(nullptr);
    ASSERT_EQ(gShop->percent, 100);
    // Cross is still down and closes the thanks. As the share is now 100, the banner sequence
    // starts instead of a plain return to the list.
    Shop_Input(nullptr);
    EXPECT_EQ(gShop->seq, kShopSeqComplete);
    EXPECT_EQ(gShop->level, kShopLevelBuy);
    Press(0);
    // The triggers are set again on each pass in case a step used them up. Step 104 waits for
    // Cross, which is released straight after so that it cannot act on a later step.
    for (int f = 0; f < 10; f++) {
        gShop->flash[1].trig = 1;
        gShop->flash[5].trig = 2;
        if (gShop->seq == 104) Press(kCross);
        Shop_UpdateSeq();
        Press(0);
    }
    EXPECT_EQ(gShop->seq, 0);
    EXPECT_EQ(gShop->level, kShopLevelMenu);
    EXPECT_TRUE(rec.Has("goto - fl_font_complete_in"));
    EXPECT_EQ(rec.lines.back(), kShopGuideLines * gShop->guide + kShopLineComplete);
    // An empty collection never reaches 100 %: no banner.
    EXPECT_EQ(Shop_Percent(0, 0), 0);
}

// ---- fighter customisation --------------------------------------------------------------------

class FtrTest : public Evo {
protected:
    FtrCust c{};
    void SetUp() override {
        Evo::SetUp();
        memset(&c, 0, sizeof c);
        ChrTblEntry &f = b.Chara(5);
        f.baseLevel = 3;
        // Experience needed for levels 1, 2 and 3. Capacity is the base level plus the level
        // reached, so this fighter starts with 3 slots.
        f.exp[0] = 100, f.exp[1] = 150, f.exp[2] = 400;
        // Items 1-4 cost one slot each, type 0 in their own groups; 5 shares item 1's group;
        // 6 costs three; 7 is never equipped.
        for (int id = 1; id <= 7; id++) {
            ItemTblEntry &e = b.Item(id);
            e.slots = id == 6 ? 3 : 1;
            e.group = static_cast<u8>(id == 5 ? 1 : id);
            e.flags = id == 7 ? 0x1 : 0x18;
            save.item[id - 1] = kSaveItemOwned;
        }
        Install(b);
        // `cell` picks the saved record, here custom[2], and `chara` the fighter's table entry.
        // Set() and the level checks below use the same record.
        c.chara = 5;
        c.cell = 2;
    }
    u16 *Set() { return save.custom[2].item[0]; }
    // Writes only the rows it is given and leaves later rows as they were, then refreshes the
    // figures that depend on the set, such as capacity and usable rows.
    void Fill(std::initializer_list<u16> ids) {
        int k = 0;
        for (u16 id : ids) Set()[k++] = id;
        FtrCust_RefreshStatus(&c);
    }
};

TEST_F(FtrTest, EquipRule) {
    Fill({1, 2});
    struct Case {
        const char *what;
        int row, item;
        s32 owned;
        int want;
    };
    // `item` is a table row, one less than the id kept in the set. Items 1 and 2 use 2 of 3 slots:
    // row 2 (id 3) brings that to 3 and fits, row 5 (id 6) would make 5. Row 4 (id 5) shares item
    // 1's group and is allowed only in item 1's place.
    const Case cases[] = {
        {"a free item", 2, 2, 1, 1},
        {"not owned", 2, 3, 0, 0},
        {"never equipped", 2, 6, 1, 0},
        {"over capacity", 2, 5, 1, 0},
        {"type and group of row 0", 2, 4, 1, 0},
        {"replacing row 0 by its own type and group", 0, 4, 1, 1},
        {"row 7 is never compared", 7, 2, 1, 1},
    };
    for (const Case &k : cases) {
        c.cur[3] = k.row;
        // The item being replaced has to match the cursor row, since the rule must leave it out of
        // the comparison; 0 means an empty row.
        c.curItem = Set()[k.row];
        save.item[k.item] = static_cast<u8>(k.owned);
        EXPECT_EQ(FtrCust_CanEquip(&c, k.item), k.want) << k.what;
        save.item[k.item] = kSaveItemOwned;
    }
    Set()[kFtrSpecialRow] = 3;  // item row 2 in the special slot
    c.cur[3] = 2;
    c.curItem = 0;
    EXPECT_EQ(FtrCust_CanEquip(&c, 2), 1) << "row 7's item does not exclude";
}

TEST_F(FtrTest, PayingAHundredTakesFourFrames) {
    save.money = 1000;
    // Refreshed after the money is set and before paying, so that the level, the next threshold
    // and the money agree.
    FtrCust_RefreshStatus(&c);
    c.state = kFtrStatePaying;
    c.flags |= kFtrPaying;
    c.zp = 100;
    std::vector<int> moved;
    for (int f = 0; f < 10 && (c.flags & kFtrPaying); f++) {
        const s32 before = save.money;
        FtrCust_PayStep(&c);
        moved.push_back(before - save.money);
    }
    // 33 a frame leaves 1 for the fourth frame: 33 + 33 + 33 + 1 = 100.
    EXPECT_EQ(moved, (std::vector<int>{33, 33, 33, 1}));
    EXPECT_EQ(c.state, kFtrStateLimitUp) << "100 reaches the first threshold";
    EXPECT_EQ(save.custom[2].level, 1);
    EXPECT_EQ(c.nextExp, 150);
    // Base level 3 plus level 1.
    EXPECT_EQ(c.capacity, 4);
    // Below the next threshold the payment ends on the amount.
    c.flags |= kFtrPaying;
    // 20 is less than one frame's share, so a single step pays it all: 100 + 20 = 120, still below
    // 150.
    c.zp = 20;
    FtrCust_PayStep(&c);
    EXPECT_EQ(c.state, kFtrStateAmount);
    EXPECT_EQ(c.exp, 120);
}

TEST_F(FtrTest, CrossWhilePayingMovesTheRestAcrossSeveralLevels) {
    save.money = 1000;
    FtrCust_RefreshStatus(&c);
    c.flags |= kFtrPaying;
    // 390 passes the thresholds 100 and 150 but not 400, so two levels are gained in one call and
    // 1000 - 390 = 610 is left.
    c.zp = 390;
    FtrCust_PayRest(&c);
    EXPECT_EQ(save.money, 610);
    EXPECT_EQ(save.custom[2].level, 2);
    EXPECT_EQ(c.nextExp, 400);
    EXPECT_EQ(c.state, kFtrStateLimitUp);
    EXPECT_FALSE(c.flags & kFtrPaying);
}

TEST_F(FtrTest, AmountStopsAtMoneyAndAtTheExperienceLeft) {
    struct Case {
        s32 money, exp;
        int digit, presses, want;
    };
    // `digit` chooses the step. Hundreds stop at the 250 owned; one press of thousands is already
    // cut to the 400 the fighter can still take; with 395 gained only 5 are left, and with 400
    // none.
    for (const Case k :
         {Case{250, 0, 2, 5, 250}, Case{100000, 0, 3, 5, 400}, Case{5000, 395, 0, 9, 5}, Case{5000, 400, 0, 3, 0}}) {
        save.money = k.money;
        save.custom[2].unk30 = k.exp;
        FtrCust_RefreshStatus(&c);
        c.zp = 0;
        c.cur[5] = k.digit;
        for (int p = 0; p < k.presses; p++) FtrCust_AmountUp(&c);
        EXPECT_EQ(c.zp, k.want) << k.money << " " << k.exp;
    }
    c.zp = 3;
    // Taking ten from 3 stops at 0 and does not go negative.
    c.cur[5] = 1;
    FtrCust_AmountDown(&c);
    EXPECT_EQ(c.zp, 0);
}

TEST_F(FtrTest, RemovalsAndTheirRefusal) {
    // Seven slots are needed for this set: four items of one slot and item 6 with three.
    b.Chara(5).baseLevel = 7;
    Install(b);
    Fill({1, 2, 3, 4, 6});
    Set()[kFtrSpecialRow] = 5;
    c.cur[3] = 2;
    FtrCust_RemoveItem(&c);
    // Removing row 2 closes the gap in the normal rows, while the special row keeps its place and
    // its item.
    EXPECT_EQ(std::vector<u16>(Set(), Set() + 8), (std::vector<u16>{1, 2, 4, 6, 0, 0, 0, 5}));
    c.cur[3] = kFtrSpecialRow;
    FtrCust_RemoveItem(&c);
    EXPECT_EQ(Set()[kFtrSpecialRow], 0);
    EXPECT_EQ(Set()[3], 6);
    FtrCust_RemoveAllItems(&c);
    FtrCust_RefreshStatus(&c);
    EXPECT_EQ(FtrCust_CanRemoveAll(&c), 0) << "nothing fits and row 7 is empty";
    // No refresh follows, so the check must read the special row from the set itself.
    Set()[kFtrSpecialRow] = 5;
    EXPECT_EQ(FtrCust_CanRemoveAll(&c), 1);
}

TEST_F(FtrTest, SlotMovesAroundTheSpecialRow) {
    Fill({1, 2});  // capacity 3: rows 0-1 filled, row 2 usable
    ASSERT_EQ(c.rowsUsed, 3);
    c.cur[3] = kFtrSpecialRow;
    FtrCust_SlotUp(&c);
    EXPECT_EQ(c.cur[3], 2) << "the first empty usable row";
    FtrCust_SlotDown(&c);
    EXPECT_EQ(c.cur[3], kFtrSpecialRow) << "from an empty row";
    FtrCust_SlotDown(&c);
    EXPECT_EQ(c.cur[3], 0);
    FtrCust_SlotUp(&c);
    EXPECT_EQ(c.cur[3], kFtrSpecialRow);
    Fill({1, 2, 3});
    FtrCust_SlotUp(&c);
    EXPECT_EQ(c.cur[3], 2) << "all usable rows filled: the last one";
    // The first index beyond the saved records. The refusal is checked, and the removal after it
    // only has to return without an edit.
    c.cell = kSaveCustomCount;  // a grid cell past the saved records edits nothing
    FtrCust_RefreshStatus(&c);
    EXPECT_EQ(FtrCust_CanEquip(&c, 1), 0);
    FtrCust_RemoveAllItems(&c);
}

TEST_F(FtrTest, PaymentPlateRefusedAtTheHighestLevelAndSingleRowGridKeepsStill) {
    // Three thresholds exist, so level 3 has no next one and nextExp becomes 0, which is what
    // refuses the payment plate.
    save.custom[2].level = 3;  // past the last threshold
    FtrCust_RefreshStatus(&c);
    ASSERT_EQ(c.nextExp, 0);
    c.flash[0].flags = kFlashInput;
    c.flags = kFtrGridLit;
    c.state = kFtrStateMenu;
    c.cur[1] = 2;
    Press(kCross);
    int result = 1;
    FtrCust_Input(&c, &result);
    EXPECT_EQ(c.state, kFtrStateMenu);
    // The whole record is compared, so a clip started besides the refusal sound would also fail.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"se 1 7"});
    rec = Rec{};
    c.state = kFtrStateGrid;
    c.rows = 1;
    for (u32 dir : {kGameUp, kGameDown}) {
        Press(0, dir);
        FtrCust_Input(&c, &result);
    }
    EXPECT_TRUE(rec.calls.empty()) << "one row: Up and Down do nothing";
}

TEST_F(FtrTest, FaceFadesInOverFourteenFramesAndListRowsDimForbiddenItems) {
    c.side.flags = kFtrFaceReady;
    for (int f = 0; f < 13; f++) FtrCust_Refresh(&c);
    // Comparing the bits as integers keeps the order of the values, as these floats are not
    // negative.
    EXPECT_LT(c.faceAlpha.bits, kOne.bits);
    FtrCust_Refresh(&c);
    EXPECT_EQ(c.faceAlpha.bits, kOne.bits);
    c.side.flags = 0;
    FtrCust_Refresh(&c);
    EXPECT_EQ(c.faceAlpha.bits, kZero.bits) << "gone at once when another face is wanted";

    // Tab 0 lists item rows 0 (owned), 2 (not owned) and 6 (owned, for the other class of fighters).
    b.Item(1).flags |= 0x40;
    b.Item(7).flags = 0x48;
    // Replaces the flags instead of adding to them, so the item is listed by 0x40 but still
    // refused by the equip rule.
    b.Item(3).flags |= 0x40;
    Install(b);
    save.item[2] = 0;
    // Taken after Install, so that the lists are built from the rows now in use.
    c.items = Port_Addr(ItemTbl_Rows());
    FtrCust_BuildLists(&c);
    FtrCust_RefreshStatus(&c);
    ASSERT_EQ(c.list.count[0], 3);
    c.listSide = 1;
    rec = Rec{};
    FtrCust_Refresh(&c);
    const std::string dim = std::to_string(F32(0x3ECCCCCD).bits), full = std::to_string(kOne.bits);
    // List rows start at plate 2 here, so item rows 0, 2 and 6 stand on plates 2, 3 and 4.
    EXPECT_TRUE(rec.Has("color - mc_list_plate_2 " + full));
    EXPECT_TRUE(rec.Has("color - mc_list_plate_3 " + full)) << "not owned";
    EXPECT_TRUE(rec.Has("text mc_list_plate_3 mc_dammy_text 350"));
    EXPECT_TRUE(rec.Has("color - mc_list_plate_4 " + dim)) << "owned but forbidden";
    EXPECT_TRUE(rec.Has("color - mc_tab_btn_0 " + full));
    c.list.tab = 3;
    rec = Rec{};
    FtrCust_Refresh(&c);
    for (int k = 0; k < 3; k++) EXPECT_TRUE(rec.Has("color - mc_tab_btn_" + std::to_string(k) + " " + dim)) << k;
    EXPECT_TRUE(rec.Has("color - mc_tab_btn_3 " + full));
    EXPECT_TRUE(rec.Has("color - mc_scroll_bar_point " + dim)) << "an empty tab: no division by its count";
}

TEST_F(FtrTest, SlotActionsChooseLookRemoveAndRemoveAll) {
    // Items 1-4 listed in tab 0 (rows 0-3); the set holds 1 and 2.
    for (int id = 1; id <= 4; id++) b.Item(id).flags |= 0x40;
    Install(b);
    c.items = Port_Addr(ItemTbl_Rows());
    Fill({1, 2});
    FtrCust_BuildLists(&c);
    c.flash[0].flags = kFlashInput;
    c.flags = kFtrGridLit;
    c.state = kFtrStateSlots;
    int result = 1;
    // One press followed by one input frame. The release is implied, because the next step
    // overwrites the pad.
    const auto step = [&](u32 press, u32 rep = 0) {
        Press(press, rep);
        FtrCust_Input(&c, &result);
    };
    struct Refusal {
        int action, row;
    };
    // Looking at or removing an empty row is refused.
    for (const Refusal r : {Refusal{1, 2}, Refusal{2, 2}}) {
        rec = Rec{};
        c.cur[8] = r.action;
        c.cur[3] = r.row;
        step(kCross);
        EXPECT_EQ(rec.calls.back(), "se 1 7") << r.action;
        EXPECT_EQ(c.state, kFtrStateSlots);
    }
    // Choose on row 2: the item list of the last normal tab; the switch waits for the clip.
    c.cur[8] = 0;
    // The cursor is still on row 2 from the refusals, and that is where the chosen item will go.
    step(kCross);
    EXPECT_EQ(c.state, kFtrStateItems);
    EXPECT_TRUE(c.flags & kFtrListSwitch);
    // Called directly in place of the clip that would trigger the switch; listSide turns from 0 to
    // 1.
    FtrCust_ToggleList(&c);
    EXPECT_EQ(c.listSide, 1);
    // Down twice to item row 2, Cross opens its help, Cross again equips it into row 2.
    step(0, kGameDown);
    step(0, kGameDown);
    step(kCross);
    ASSERT_EQ(c.state, kFtrStateHelp);
    EXPECT_EQ(c.helpItem, 2);
    step(kCross);
    EXPECT_EQ(c.state, kFtrStateSlots);
    // Help and list speak of table rows, the set of ids: row 2 is stored as 3.
    EXPECT_EQ(Set()[2], 3);
    EXPECT_TRUE(progress.flags & kProgressUnsaved);
    // Remove row 0: the rest move up.
    c.cur[8] = 2;
    c.cur[3] = 0;
    step(kCross);
    EXPECT_EQ(std::vector<u16>(Set(), Set() + 3), (std::vector<u16>{2, 3, 0}));
    // Remove all starts its dialog.
    c.cur[8] = 3;
    step(kCross);
    EXPECT_EQ(c.dialog.state, 1);
}

}  // namespace
