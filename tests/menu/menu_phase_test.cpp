// The menu-phase wrapper: stage replacements, the attract demo's matchups, the online session's
// rules with the save's unlocks held for the session, and the start overrides.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/platform_random.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
// The tests cover the stage replacement parser, the wrapper around the menu phase, the demo's
// battle setup and the 3D scene switch. For the wrapper, a test fills the shared n, calls
// __wrap_Progress_Main, and the wrapper asks the fake Session, Rules and Seed before it runs the
// fake Main. Main records the mode and the unlock words at that moment, because the wrapper may
// change the save again after Main returns. Some overrides apply once and are remembered between
// calls, so the fixture resets that state around every test.
struct ReplaceCase {
    const char *name;
    const char *text;
    int extraStages;
    std::vector<std::pair<int, int>> want;
};

// Pairs(17) gives "0=40,1=41,...,16=56,". PairList must follow the same rule, since its first 16
// pairs are the expected result for that text.
std::string Pairs(int n, int from = 0) {
    std::string s;
    for (int i = 0; i < n; i++) s += std::to_string(from + i) + "=" + std::to_string(40 + i) + ",";
    return s;
}
std::vector<std::pair<int, int>> PairList(int n) {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < n; i++) v.emplace_back(i, 40 + i);
    return v;
}

class StageReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StageReplace, KeepsOnlyPairsOfStageIds) {
    const ReplaceCase &c = GetParam();
    // The arrays hold exactly the limit passed to the parser, so a seventeenth pair must be
    // dropped and not written.
    int from[kPortStageReplaceMax], to[kPortStageReplaceMax], n = 0;
    Port_ParseStageReplace(c.text, c.extraStages, from, to, &n, kPortStageReplaceMax);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < n; i++) got.emplace_back(from[i], to[i]);
    EXPECT_EQ(got, c.want);
}

// ReplaceCase keeps only a character pointer, so this string has to outlive the cases.
const std::string k17 = Pairs(17);
// Numbers follow C prefixes: 0x29 is 41, 010 is 8 and 011 is 9. 4294967298 is 2^32 + 2 and would
// look like stage 2 if cut to 32 bits, so it must be refused before narrowing. A pair with a bad
// id is skipped and parsing goes on, but a number too large to read ends it, which loses 2=3 as
// well.
INSTANTIATE_TEST_SUITE_P(
    MenuPhase, StageReplace,
    ::testing::Values(ReplaceCase{"blanks_hex_and_a_lone_number", "5=40, 7 = 0x29 8", 0, {{5, 40}, {7, 41}}},
                      ReplaceCase{"pair_then_letter", "5=40x", 0, {{5, 40}}},
                      ReplaceCase{"equals_optional_octal", "010 011", 0, {{8, 9}}},
                      ReplaceCase{"seventeen_pairs_keep_sixteen", k17.c_str(), 0, PairList(16)},
                      ReplaceCase{"non_stage_ids_skipped", "5=36, 35=1, 37=2, 38=3, 7=8", 0, {{7, 8}}},
                      ReplaceCase{"negative_and_huge_skipped", "-1=5, 2=4294967298, 3=4", 0, {{3, 4}}},
                      ReplaceCase{"added_stage_needs_the_stage", "99=5, 100=6, 5=99", 1, {{99, 5}, {5, 99}}},
                      ReplaceCase{"out_of_range_stops", "99999999999999999999999=1, 2=3", 0, {}},
                      ReplaceCase{"empty", "", 0, {}}, ReplaceCase{"only_separators", " ,, ", 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every record game code reads lies in the memory image.
SaveData sSave;

// The answers the fake session gives, plus the mode seen at each run of Main, in call order.
struct Net {
    int session = 0, type = 0, level = 0, time = 0;
    u32 seed = 0;
    std::vector<s32> modes;
};
Net n;
u64 unlockedInMenus;  // the save's first fighter word as the dispatcher last saw it
u64 cardInMenus;      // the same word as a card save made there would write it
int Session() { return n.session; }
// Gives the same rules on every call, so applying them only once is up to the wrapper.
int Rules(int *type, int *level, int *time) {
    *type = n.type;
    *level = n.level;
    *time = n.time;
    return 1;
}
u32 Seed() { return n.seed; }
int Main(int) {
    n.modes.push_back(gProgress->mode);
    unlockedInMenus = gSaveData->charaBits[0];
    static SaveData image;
    // Works on a copy, so that putting the player's own unlocks back does not alter the save the
    // wrapper is holding.
    image = *gSaveData;
    Save_PutOwnUnlocks(&image);
    cardInMenus = image.charaBits[0];
    return 0;
}
const MenuPhaseNeighbours kFake = {Session, Rules, Seed, Main};

class MenuPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Progress_ResetForTest();
        MenuPhase_ResetForTest();
        MenuPhase_SetNeighboursForTest(&kFake);
        n = Net{};
        Progress_Init();
        gProgress->flags = 0;
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData.set(&sSave);
        sSave.money = 1234;
        // 0x5 sets only bits 0 and 2, so unlocking everything is bound to change the word, and a
        // restored save can be recognised by it.
        sSave.charaBits[0] = 0x5;
    }
    void TearDown() override {
        MenuPhase_SetNeighboursForTest(nullptr);
        MenuPhase_ResetForTest();
        Progress_ResetForTest();
        // The global must not keep pointing at this file's save after the test.
        gSaveData.addr = 0;
        Test_ClearSwitches();
    }
};

// Type 2 selects mode 40 and is stored in unk624, its level goes to unk628[2], and time 4 goes to
// rule[0]. Level 1 prints as 15 and time 4 as no limit.
TEST_F(MenuPhaseTest, OnlineRulesApplyOnceAndHoldTheSavesUnlocksForTheSession) {
    n.session = 1;
    n.type = 2;
    n.level = 1;
    n.time = 4;
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: net: rules: TP battle (15), time limit none\n"), std::string::npos) << err;
    EXPECT_EQ(n.modes, std::vector<s32>{40});
    EXPECT_EQ(gProgress->unk620, 1);
    EXPECT_EQ(gProgress->unk624, 2);
    EXPECT_EQ(gProgress->unk628[2], 1);
    EXPECT_EQ(sSave.rule[0], 4);
    EXPECT_NE(sSave.charaBits[0], 0x5u) << "everything is unlocked for the session";
    EXPECT_EQ(cardInMenus, 0x5u) << "but a card save of the session writes the player's own fields";

    // The families moved on: the next menu phase of the session keeps their mode and logs nothing.
    gProgress->mode = 41;
    // Differs from the session's 4, so a second application of the rules would show.
    gSaveData->rule[0] = 1;
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("net: rules"), std::string::npos);
    EXPECT_EQ(n.modes.back(), 41);
    EXPECT_EQ(sSave.rule[0], 1);

    // The session is over: the save's unlocks are what they were before it.
    n.session = 0;
    // Ending the session alone restores nothing; the wrapper does it when the next menu phase
    // starts.
    __wrap_Progress_Main(0);
    EXPECT_EQ(sSave.charaBits[0], 0x5u);
    EXPECT_EQ(sSave.money, 1234);
    // SetUp zeroed these fields, so anything else here would be an unlock left over from the
    // session.
    EXPECT_EQ(sSave.stageBits, 0u);
    EXPECT_EQ(sSave.item[10], 0);
}

struct RulesCase {
    int type, level, time;
    s32 mode;
    const char *line;
};
class OnlineRuleLines : public MenuPhaseTest, public ::testing::WithParamInterface<RulesCase> {};

TEST_P(OnlineRuleLines, NameTheBattleAndTheTime) {
    n.session = 1;
    n.type = GetParam().type;
    n.level = GetParam().level;
    n.time = GetParam().time;
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(GetParam().line), std::string::npos) << err;
    EXPECT_EQ(n.modes, std::vector<s32>{GetParam().mode});
}

// Type 0 selects mode 39, types 1 and 2 mode 40. Times 0 to 3 print as 60, 90, 180 and 240. The
// level appears only for type 2, where 0 gives 10 and 2 gives 20; the single battle ignores its
// level 2.
INSTANTIATE_TEST_SUITE_P(
    MenuPhase, OnlineRuleLines,
    ::testing::Values(RulesCase{0, 2, 0, 39, "qor: net: rules: single battle, time limit 60\n"},
                      RulesCase{1, 0, 1, 40, "qor: net: rules: team battle, time limit 90\n"},
                      RulesCase{2, 0, 2, 40, "qor: net: rules: TP battle (10), time limit 180\n"},
                      RulesCase{2, 2, 3, 40, "qor: net: rules: TP battle (20), time limit 240\n"}));

TEST_F(MenuPhaseTest, AnAgreedSeedSeedsTheGameGeneratorFromFourPlatformDraws) {
    n.session = 1;
    n.seed = 0xC0FFEE;
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    testing::internal::GetCapturedStderr();
    std::vector<u32> got;
    // These draws must come before the reseeding below, because both sequences use the same global
    // generator.
    for (int i = 0; i < 8; i++) got.push_back(Rand_Range(1u << 30));

    // Rebuilds the expected seeding: the agreed seed starts the platform generator, and its first
    // four draws, in order, form the key for the game generator.
    Port_Srand(0xC0FFEE);
    s32 key[4];
    for (s32 &k : key) k = static_cast<s32>(Port_Rand());
    Rand_SeedByArray(key, 4);
    std::vector<u32> want;
    for (int i = 0; i < 8; i++) want.push_back(Rand_Range(1u << 30));
    EXPECT_EQ(got, want);
}

TEST_F(MenuPhaseTest, OfflineOverridesApplyOnceAndOnlineIgnoresThem) {
    setenv("QOR_MENU_MODE", "62", 1);
    __wrap_Progress_Main(0);
    EXPECT_EQ(n.modes.back(), 62);
    gProgress->mode = 4;
    __wrap_Progress_Main(0);
    EXPECT_EQ(n.modes.back(), 4) << "the menu mode applies once";

    // Arms the one-time override again, so that only the session can be what stops it. The rules
    // then come from the zeroed n, whose type 0 means mode 39.
    MenuPhase_ResetForTest();
    Port_EnvResetForTest();
    setenv("QOR_MKO", "1", 1);
    PortScreen_Set(0);
    n.session = 1;
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(n.modes.back(), 39) << "an online session takes neither the menu mode nor the hub";
    EXPECT_EQ(PortScreen_Get(), 0);
}

// The sub-menu number ends up in unk30[1]. The unlocks last only while Main runs: the word
// recorded inside differs from 0x5, and the save reads 0x5 again once the wrapper returns.
TEST_F(MenuPhaseTest, TheTestSubMenuUnlocksForItsMenuPhaseOnly) {
    setenv("KRV_TEST_MODE", "6", 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TEST_SUBMENU", "3", 1);
    testing::internal::CaptureStderr();
    __wrap_Progress_Main(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("krv: test menu mode 6\n"), std::string::npos);
    EXPECT_EQ(gProgress->unk30[1], 3);
    EXPECT_EQ(gProgress->unk30[2], 0);
    EXPECT_NE(unlockedInMenus, 0x5u) << "the sub-menu's menus see everything unlocked";
    EXPECT_EQ(cardInMenus, 0x5u) << "a card save made there writes the player's own fields";
    EXPECT_EQ(sSave.charaBits[0], 0x5u) << "the save is back once its menu phase hands over";
    EXPECT_EQ(sSave.money, 1234);

    // The next menu phase (after the battle) keeps the save as it was: the test applies once.
    __wrap_Progress_Main(0);
    EXPECT_EQ(unlockedInMenus, 0x5u);
    EXPECT_EQ(sSave.charaBits[0], 0x5u);
}

TEST_F(MenuPhaseTest, TheDemoNeverRepeatsAMatchupInARow) {
    // Both tables are indexed by the matchup number in unk24, so a fighter paired with the wrong
    // stage fails too. The number starts at -1, which equals no matchup, so the first call may
    // pick any of the nine.
    static const int kSide0[9] = {10, 42, 25, 39, 23, 73, 0, 50, 5};
    static const int kStage[9] = {29, 6, 2, 1, 1, 16, 25, 5, 1};
    Rand_Seed(7);
    s32 last = gProgress->unk24;
    EXPECT_EQ(last, -1);
    for (int i = 0; i < 1000; i++) {
        Demo_SetupBattle();
        const s32 now = gProgress->unk24;
        ASSERT_GE(now, 0);
        ASSERT_LT(now, 9);
        ASSERT_NE(now, last) << "call " << i;
        ASSERT_EQ(BattleSide_GetMemberChara(0, 0), kSide0[now]);
        ASSERT_EQ(gBattleWork.setup.rule.stage, kStage[now]);
        ASSERT_GE(gBattleWork.setup.rule.bgm, 8);
        ASSERT_LE(gBattleWork.setup.rule.bgm, 16);
        ASSERT_EQ(gBattleWork.setup.rule.mode, 7);
        last = now;
    }
}

TEST_F(MenuPhaseTest, AMenu3DSceneTurnsTheMenuFlagOffOnlyOnChange) {
    gPortMenuMode = 1;
    Port_MenuScene3D(5);
    EXPECT_EQ(gPortMenuMode, 0);
    gPortMenuMode = 1;
    // 5 and 1 count as the same state, since both are non-zero. The flag is set back to 1
    // beforehand so that a second clearing would show. The following 0 is a change, yet switching
    // the scene off leaves the flag alone.
    Port_MenuScene3D(1);
    EXPECT_EQ(gPortMenuMode, 1) << "the same value again changes nothing";
    Port_MenuScene3D(0);
    EXPECT_EQ(gPortMenuMode, 1);
}
}  // namespace
