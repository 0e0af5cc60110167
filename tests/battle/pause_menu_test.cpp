// The pause and result menus over injected tables: choices and their result reasons, the
// presentation copy's HUD switch and training entry, the HUD switch leaving the pause, an unplugged
// pad, and the render test's descriptor lines.
#include <cstdlib>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "fake_sequence.h"
#include "menu_fixture.h"
#include "port/core/env.h"
#include "port/overlay/overlay_hud.h"
#include "sys/pad.h"

namespace {

// Each test writes its own items into the global `gPauseMenus`, calls `PauseMenu_Init`, then steps
// the menus with `PauseMenu_Update` or reads the built menu through `PauseMenu_GetMenu`. The
// tables have to be filled before the init, and a test that loops over cases calls
// `PauseMenu_Term` before it refills them. Battle flags, pad input, the HUD switch and the pad
// watch are globals too, so `SetUp` and `TearDown` bracket every test with a save and a restore.
class PauseMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        InitMenus();
        BtlMenu_Term();
        savedTables = gPauseMenus;
        gPauseMenus = PauseMenuTables{};
        PauseMenu_ResetForTest();
        gBattleWork.setup.rule.mode = 0;
    }
    void TearDown() override {
        PauseMenu_Term();
        gPauseMenus = savedTables;
        PauseMenu_ResetForTest();
        // The toggle only flips the state, so it is called just when a test has left the HUD
        // hidden, as the HUD switch test does.
        if (PortHud_Hidden()) PortHud_Toggle();
        gPadWatch = savedWatch;
        MenuTest::TearDown();
    }
    // A table of `count` items with ids from `ids` (text = id); skill list and confirmation box
    // are usable sub-menus.
    static void Fill(int t, std::initializer_list<int> ids, int type = BTL_MENU_ITEM_VALUE) {
        // Nothing here checks the table's capacity, so the caller must pass no more ids than the
        // array of table `t` holds.
        BtlMenu *m = PauseMenu_Table(t);
        m->count = static_cast<int>(ids.size());
        m->scale = kOne;
        m->padX = 14;
        m->padY = 12;
        m->open = -1;
        BtlMenuItem *it = ItemsOf(t);
        int i = 0;
        for (int id : ids) {
            it[i].id = id;
            it[i].text[0] = it[i].text[1] = static_cast<s16>(id);
            it[i].type = type;
            i++;
        }
    }
    static BtlMenuItem *ItemsOf(int t) {
        // The order must match the table constants, since `t` indexes it directly. The array is
        // built once and stays valid because resetting `gPauseMenus` overwrites the same object in
        // place.
        static BtlMenuItem *const arrays[kPauseMenuTables] = {
            gPauseMenus.versus,     gPauseMenus.resultVersus,     gPauseMenus.replayRec,   gPauseMenus.resultReplayRec,
            gPauseMenus.replayPlay, gPauseMenus.resultReplayPlay, gPauseMenus.resultMode1, gPauseMenus.mode1,
            gPauseMenus.mode2,      gPauseMenus.mode3,            gPauseMenus.mode4,       gPauseMenus.mode5,
            gPauseMenus.mode6,      gPauseMenus.mode7,
        };
        return arrays[t];
    }
    static void Shared(bool skillList) {
        gPauseMenus.skills.count = 1;
        // With a plain value item the shared sub-menu no longer counts as a skill list, which
        // makes the HUD switch fall back to its place by item count.
        gPauseMenus.skillItems[0].type = skillList ? BTL_MENU_ITEM_SKILLS : BTL_MENU_ITEM_VALUE;
        gPauseMenus.confirm.count = 3;
        gPauseMenus.confirmItems[0].text[0] = -1;
        gPauseMenus.confirmItems[1].type = BTL_MENU_ITEM_RESULT;
        gPauseMenus.confirmItems[2].type = BTL_MENU_ITEM_BACK;
    }
    static std::vector<int> Ids(const BtlMenu *m) {
        int n;
        const BtlMenuItem *it = BtlMenu_Items(m, &n);
        std::vector<int> ids;
        for (int i = 0; i < n; i++) ids.push_back(it[i].id);
        return ids;
    }
    PauseMenuTables savedTables;
    // Taken when the fixture is constructed, so it holds the watch from before `SetUp` and the
    // test body.
    GamePtr<PadWatch> savedWatch = gPadWatch;
};

TEST_F(PauseMenuTest, ResultChoicesEndTheBattleWithTheirReasons) {
    struct Case {
        int id, pad, reason;  // -1: no result
    };
    // Id 20 is the one listed for both pads: pad 0 gives 0x20 and pad 1 gives 0x40. The rows with
    // -1 still expect the update to return 1, but with no result flags set.
    const Case cases[] = {
        {12, 0, 0x8000}, {13, 0, 0x10},    {14, 0, 0x80},     {15, 0, 0x8},      {16, 0, 0x100},
        {17, 0, 0x400},  {18, 0, 0x200},   {19, 0, 0x8000},   {20, 0, 0x20},     {20, 1, 0x40},
        {21, 0, 0x20},   {22, 0, -1},      {23, 0, 0x1000},   {24, 0, 0x10000},  {25, 1, 0x10000},
        {26, 1, 0x20},   {27, 0, -1},      {28, 0, -1},       {29, 0, -1},
    };
    for (const Case &c : cases) {
        gPauseMenus = PauseMenuTables{};
        Shared(true);
        PauseMenu_ResetForTest();
        Fill(kPauseResultVersus, {c.id}, BTL_MENU_ITEM_RESULT);
        PauseMenu_Init();
        BattleWork_ResetForTest();
        BattleReplay_SetActive(0);
        gBattleWork.setup.rule.mode = 0;
        // Marking the item as picked stands in for pad input, so a single update is enough to act
        // on it.
        ItemsOf(kPauseResultVersus)[0].picked = 1;
        EXPECT_EQ(PauseMenu_Update(c.pad, 1), 1) << c.id;
        if (c.reason < 0) {
            EXPECT_EQ(BattleResult_GetFlags(), 0) << c.id;
        } else {
            EXPECT_EQ(BattleResult_GetFlags(), 8) << c.id;
            EXPECT_EQ(BattleResult_GetReason(), c.reason) << c.id << " pad " << c.pad;
        }
        PauseMenu_Term();
    }
}

TEST_F(PauseMenuTest, TheHudSwitchFollowsTheSkillListElseItemOneOfTwoOrTwoOfFive) {
    struct Case {
        int mode;
        bool skillList;
        std::vector<int> base, want;
    };
    // The switch goes in behind a zero-based index: 2 where the skill list is found, otherwise 1
    // of two items, 2 of five, or 0 of a single one. In mode 6 the training entry 0x7250 comes
    // directly after it.
    const Case cases[] = {
        {0, true, {1, 2, 3, 4, 5}, {1, 2, 3, 0x7100, 4, 5}},
        {2, false, {1, 2}, {1, 2, 0x7100}},
        {4, false, {1, 2, 3, 4, 5}, {1, 2, 3, 0x7100, 4, 5}},
        {7, false, {1}, {1, 0x7100}},
        {6, true, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 0x7100, 0x7250, 4, 5, 6, 7}},
    };
    for (const Case &c : cases) {
        gPauseMenus = PauseMenuTables{};
        PauseMenu_ResetForTest();
        Shared(c.skillList);
        // Modes 1 to 7 map onto consecutive table constants, so mode 4 gives `kPauseMode1` + 3,
        // which is `kPauseMode4`.
        const int t = c.mode == 0 ? kPauseVersus : kPauseMode1 + c.mode - 1;
        BtlMenu *m = PauseMenu_Table(t);
        m->count = static_cast<int>(c.base.size());
        for (size_t i = 0; i < c.base.size(); i++) ItemsOf(t)[i].id = c.base[i];
        gBattleWork.setup.rule.mode = c.mode;
        PauseMenu_Init();
        EXPECT_EQ(Ids(PauseMenu_GetMenu(0)), c.want) << c.mode;
        if (c.mode == 6) {
            const BtlMenuItem *tr = BtlMenu_FindItem(PauseMenu_GetMenu(0), 0x7250);
            ASSERT_NE(tr, nullptr);
            EXPECT_EQ(BtlMenu_Sub(tr), Training_Menu());
            const u16 *text = BtlMenu_GetItemText(0x7250);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(text)), u"Training Settings");
        }
        PauseMenu_Term();
    }
}

TEST_F(PauseMenuTest, TheHudSwitchTogglesTheHudAndResumesTheSameFrame) {
    Shared(true);
    Fill(kPauseVersus, {1, 2, 3, 4, 5});
    PauseMenu_Init();
    // The pause is set by hand, so the later check that `kBwPaused` is clear proves the switch
    // itself ended it.
    gBattleWork.flags |= kBwPaused | kBwPauseMenu;
    for (int i = 0; i < 6; i++) ASSERT_EQ(PauseMenu_Update(0, 0), 1);
    BtlMenu *m = PauseMenu_GetMenu(0);
    // Five items were filled in, and the switch sits behind the first three, at index 3 of the
    // built menu.
    m->cursor = 3;
    ASSERT_EQ(Port_Ptr<BtlMenuItem>(m->items)[3].id, 0x7100);
    EXPECT_EQ(PortHud_Hidden(), 0);
    gPad[0].gamePressed = kGameCross;
    EXPECT_EQ(PauseMenu_Update(0, 0), 0);
    EXPECT_EQ(PortHud_Hidden(), 1);
    EXPECT_EQ(gBattleWork.flags & kBwPaused, 0u);
    EXPECT_EQ(BtlMenu_IsActive(), 0);
    EXPECT_EQ(m->state, BTL_MENU_STATE_OPEN) << "the menu starts over at the next pause";
    EXPECT_EQ(BattleResult_GetFlags(), 0);
}

TEST_F(PauseMenuTest, AnUnpluggedPadOfflineOpensThePauseOnItsPort) {
    // Static because `gPadWatch` still points at it after the test body returns, until `TearDown`
    // puts the old watch back.
    static PadWatch watch;
    watch = PadWatch{};
    watch.watched[0] = watch.watched[1] = 1;
    watch.message = 0;  // port 0 not settled: missing
    gPadWatch.set(&watch);
    BtlPause_Init(2);
    struct Case {
        int net;
        u64 flags;
        int pad;
    };
    for (const Case &c : {Case{0, kBwPaused | kBwPauseMenu, 0}, Case{1, 0, 1}}) {
        gBattleWork.flags = 0;
        // Starting from pad 1 makes the move visible: offline the missing port 0 takes the pause
        // over, while in a net game the pad stays 1 and no flag is set.
        BtlPause_SetPad(1);
        Fake_Net().active = c.net;
        // The return value is 0 even when the missing pad has just set the pause flags; the press
        // of Start below returns 1.
        EXPECT_EQ(BtlPause_CheckOpen(), 0);
        EXPECT_EQ(gBattleWork.flags & (kBwPaused | kBwPauseMenu), c.flags) << c.net;
        EXPECT_EQ(BtlPause_GetPad(), c.pad) << c.net;
    }
    Fake_Net().active = 0;
    // Start on a pad below the count opens it there.
    gBattleWork.flags = 0;
    // Port 0 still counts as missing here, so this also shows that Start on pad 1 is served ahead
    // of it.
    gPad[1].gamePressed = kGameStart;
    EXPECT_EQ(BtlPause_CheckOpen(), 1);
    EXPECT_EQ(BtlPause_GetPad(), 1);
}

TEST_F(PauseMenuTest, RenderTestPrintsTheTenDescriptorsAndRefusesThirtyOneItems) {
    // The position in this list is the variant number printed, so the order matters; the result
    // tables are left out.
    const int tables[10] = {kPauseVersus, kPauseReplayRec, kPauseReplayPlay, kPauseMode1, kPauseMode2,
                            kPauseMode3,  kPauseMode4,     kPauseMode5,      kPauseMode6, kPauseMode7};
    Shared(true);
    for (int t : tables) {
        PauseMenu_Table(t)->count = 1;
        if (PauseMenu_TableCapacity(t) > 2) PauseMenu_Table(t)->count = 3;
    }
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_HUD_MENU_MATRIX", "1", 1);
    Port_EnvResetForTest();
    std::string want;
    for (int v = 0; v < 10; v++) {
        const int n = PauseMenu_Table(tables[v])->count;
        // A table with three items reports its skill list at index 2, except the two replay
        // tables, which report -1 as the one-item tables do.
        want += "HUD menu descriptor: variant=" + std::to_string(v) + " count=" + std::to_string(n) +
                " skill=" + (n == 3 && tables[v] != kPauseReplayRec && tables[v] != kPauseReplayPlay ? "2" : "-1") +
                "\n";
    }
    testing::internal::CaptureStderr();
    PauseMenu_Init();
    const std::string got = testing::internal::GetCapturedStderr();
    // The ten lines are searched for as one string, so they must come in order with nothing
    // printed between them.
    EXPECT_NE(got.find(want), std::string::npos) << got;
    PauseMenu_Term();
    PauseMenu_ResetForTest();
    PauseMenu_Table(kPauseMode4)->count = 31;
    // `kPauseMode4` is variant 6, so the text matched is the line of variant 5, the last one
    // printed before the exit with code 4. The exit happens in a child process, and the test goes
    // on.
    EXPECT_EXIT(PauseMenu_Init(), testing::ExitedWithCode(4), "variant=5 count=3 skill=2");
    Test_ClearSwitches();
}

}  // namespace
