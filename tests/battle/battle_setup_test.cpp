// The battle setup record: clearing, the rule's test overrides, the fix-ups per mode, finishing
// (bonus limits, next unlock, the replay head) and sides without a record.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "port/core/platform_random.h"
#include "support/test_support.h"

namespace {

// Checks the clear against a dirty record, byte by byte, so a field added to the setup but missed
// by the clear fails here.
TEST_F(BattleFixture, ClearedSetupHoldsOnlyMagicAndVersion) {
    // A record that was already zero would pass even if the clear did nothing; 0xAB makes each
    // byte it leaves alone show.
    std::memset(&gBattleWork.setup, 0xAB, sizeof(BattleSetup));
    BattleSetup_Clear();
    const u8 *b = reinterpret_cast<const u8 *>(&gBattleWork.setup);
    // Four letters of magic, then the number 7 as a little-endian 32-bit word; the loop below
    // takes over at byte 8.
    EXPECT_EQ(std::memcmp(b, "btls\x07\0\0\0", 8), 0);
    for (size_t i = 8; i < sizeof(BattleSetup); i++) ASSERT_EQ(b[i], 0) << "byte " << i;
}

TEST_F(BattleFixture, RandomMusicIsReplacedEvenWhenOverridden) {
    struct Case {
        const char *overrideBgm;  // nullptr: switch unset
        int given;
    };
    // 24 is the request for random music. The first row passes it as the argument; the second
    // passes 3 and lets the switch turn that into 24, so the random pick has to come after the
    // override.
    const Case cases[] = {{nullptr, 24}, {"24", 3}};
    for (const Case &c : cases) {
        // The pick is random, so one seed could land in range by luck; 39 seeds for each row make
        // a result outside 0 to 23 likely to show.
        for (u32 seed = 1; seed < 40; seed++) {
            // The switch lives in the process environment and outlasts a pass, so it is cleared
            // before each one.
            Test_ClearSwitches();
            if (c.overrideBgm) setenv("QOR_TEST_BGM", c.overrideBgm, 1);
            Port_Srand(seed * 7919);
            BattleSetup_Clear();
            BattleSetup_SetRule(0, 0, c.given, 0, 0, 5, 0);
            const int bgm = Battle_GetBgm();
            ASSERT_GE(bgm, 0);
            ASSERT_LT(bgm, 24);
            EXPECT_EQ(Battle_GetStage(), 5);
        }
    }
    Test_ClearSwitches();
}

TEST_F(BattleFixture, FinishClampsBonusesBySideAndWidth) {
    struct Case {
        int mode, control, wide, bonus, expected;
    };
    // The upper limit is 60 when wide is set or when a computer side (control 2) fights in mode 1
    // or 2; the other rows stop at 20. So 45 stays 45 in mode 2 but becomes 20 in modes 0 and 5.
    // The lower limit is -20 in both negative rows, whatever the upper one is.
    const Case cases[] = {
        {0, 0, 0, 45, 20},  {0, 0, 1, 45, 45},  {2, 2, 0, 45, 45},  {2, 2, 1, 45, 45},  {0, 0, 0, -30, -20},
        {2, 2, 0, -30, -20}, {0, 2, 0, 45, 20}, {5, 2, 0, 45, 20},  {1, 2, 0, 75, 60},  {0, 0, 1, 61, 60},
    };
    for (const Case &c : cases) {
        BattleSetup_Clear();
        BattleSetup_SetRule(0, c.mode, 1, 0, 0, 0, 0);
        BattleSetup_SetSide(0, c.control, 0, 1, 0, 0, 0, nullptr);
        BattleSetup_SetSide(1, 2, 1, 1, 0, 0, 0, nullptr);
        BattleSetup_SetMember(0, 0, 10, 0, 0, 0, kOne, nullptr);
        // Each slot gets the same value, so a clamp that skipped one would show.
        for (s32 &b : gBattleWork.setup.sides[0].members[0].bonus) b = c.bonus;
        BattleSetup_FinishEx(c.wide);
        for (s32 b : gBattleWork.setup.sides[0].members[0].bonus)
            EXPECT_EQ(b, c.expected) << "mode " << c.mode << " control " << c.control << " wide " << c.wide;
    }
}

TEST_F(BattleFixture, ScriptedBattleFindsTheNextUnlock) {
    struct Case {
        int mode;
        s32 unlockFlags;
        int expected;
    };
    // The answer is the one-based place of the lowest clear bit among the low seven: 0x7B lacks
    // bit 2 and gives 3, 0x3F lacks bit 6 and gives 7. 0x7F gives 0 although its higher bits are
    // clear, so those don't count. Mode 0 gives 0 even with no flag set.
    const Case cases[] = {{1, 0x7F, 0}, {1, 0x7E, 1}, {1, 0x7FFFFFFE, 1}, {1, 0x7B, 3}, {1, 0x3F, 7}, {0, 0, 0}};
    for (const Case &c : cases) {
        save.unlockFlags = c.unlockFlags;
        BattleSetup_Clear();
        // No row expects 9, so a leftover value can't pass for a result, above all in the rows
        // that expect 0.
        gBattleWork.setup.rule.nextUnlock = 9;
        BattleSetup_SetRule(0, c.mode, 1, 0, 0, 0, 0);
        BattleSetup_SetSide(0, 0, 0, 1, 0, 0, 0, nullptr);
        BattleSetup_SetSide(1, 2, 1, 1, 0, 0, 0, nullptr);
        BattleSetup_Finish();
        EXPECT_EQ(gBattleWork.setup.rule.nextUnlock, c.expected) << std::hex << c.unlockFlags;
    }
}

TEST_F(BattleFixture, FixForModeForcesSidesAndRules) {
    BattleSetup_Clear();
    // Mode 9 goes in with split screen on; finishing must turn it into mode 6 and drop the split
    // screen.
    BattleSetup_SetRule(1, 9, 1, 3, 0, 0, 0);
    BattleSetup_SetSide(0, 0, 0, 3, 0, 0, 0, nullptr);
    BattleSetup_SetSide(1, 0, 1, 2, 0, 0, 0, nullptr);
    // This marks the slots past each side's member count too, as the checks below expect the
    // forced values in the whole array.
    for (BattleSide &s : gBattleWork.setup.sides)
        for (BattleMember &m : s.members) m.aiType = 4;
    BattleSetup_Finish();
    // A reference to the live record, not a copy, so the table further down reads each row's new
    // values through it.
    const BattleSetup &st = gBattleWork.setup;
    EXPECT_EQ(st.rule.mode, 6);
    EXPECT_EQ(st.rule.timeLimit, 0);
    EXPECT_EQ(st.rule.screenMode, 0);
    for (const BattleSide &s : st.sides) {
        EXPECT_EQ(s.control, 2);
        for (const BattleMember &m : s.members) {
            EXPECT_EQ(m.cpuLevel, 29);
            EXPECT_EQ(m.aiType, 0);
        }
    }
    // Split screen stays only in modes 0 and 4; mode 6 forces one member each and a computer side 1.
    struct Case {
        int mode, screenIn, screenOut, count0, count1, control1, level1;
    };
    // Mode 4 keeps the split screen but still cuts three members to one. Mode 5 loses the split
    // screen and keeps its members and level 5. In mode 6 the level given to side 1 becomes -1.
    const Case cases[] = {{0, 1, 1, 3, 3, 0, 5}, {4, 1, 1, 1, 1, 0, 5}, {6, 1, 0, 1, 1, 2, -1}, {5, 1, 0, 3, 3, 0, 5}};
    for (const Case &c : cases) {
        BattleSetup_Clear();
        BattleSetup_SetRule(c.screenIn, c.mode, 1, 0, 0, 0, 0);
        BattleSetup_SetSide(0, 0, 0, 3, 0, 0, 0, nullptr);
        BattleSetup_SetSide(1, 0, 1, 3, 0, 0, 0, nullptr);
        gBattleWork.setup.sides[1].members[0].cpuLevel = 5;
        // Called on its own, so that nothing else finishing does can affect these results.
        BattleSetup_FixForMode();
        EXPECT_EQ(st.rule.screenMode, c.screenOut) << c.mode;
        EXPECT_EQ(st.sides[0].memberCount, c.count0) << c.mode;
        EXPECT_EQ(st.sides[1].memberCount, c.count1) << c.mode;
        EXPECT_EQ(st.sides[1].control, c.control1) << c.mode;
        EXPECT_EQ(st.sides[1].members[0].cpuLevel, c.level1) << c.mode;
    }
}

TEST_F(BattleFixture, FinishPutsTheSetupAtTheHeadOfAnEmptyReplay) {
    // The record starts dirty, so the zeros expected after the setup must have been written by
    // finishing.
    std::memset(BattleReplay_Record(), 0x5A, sizeof(BtlReplay));
    BattleSetup_Clear();
    BattleSetup_SetRule(0, 3, 1, 2, 0, 4, 0);
    BattleSetup_SetSide(0, 0, 0, 1, 0, 0, 0, nullptr);
    // Side 1 starts with control 0; the 2 checked below comes from the mode's fix-up.
    BattleSetup_SetSide(1, 0, 1, 1, 0, 0, 0, nullptr);
    BattleSetup_SetPoolMember(2, 0, 77, 2, 0, 9, kOne, nullptr);
    gBattleWork.pool.members[0].bonus[3] = 90;
    BattleSetup_Finish();
    const BattleSetup &st = gBattleWork.setup;
    // Mode 3: the pool's first member (its bonus clamped to 60) fights for computer side 1.
    EXPECT_EQ(st.sides[1].members[0].chara, 77);
    EXPECT_EQ(st.sides[1].members[0].bonus[3], 60);
    EXPECT_EQ(st.sides[1].control, 2);
    EXPECT_EQ(st.sides[1].startForm.chara, 77);
    EXPECT_EQ(st.finished, 1);
    const u8 *rec = reinterpret_cast<const u8 *>(BattleReplay_Record());
    // The copy must be taken last: it has to hold the pool member, the clamped bonus and the
    // finished mark.
    EXPECT_EQ(std::memcmp(rec, &st, sizeof st), 0);
    for (size_t i = sizeof st; i < sizeof(BtlReplay); i++) ASSERT_EQ(rec[i], 0) << "byte " << i;
}

TEST_F(BattleFixture, SidesWithoutARecordGiveNeutralAnswers) {
    BattleSetup_Clear();
    // Below the range, just past the two sides, and far beyond.
    for (int side : {-1, 2, 9, 10, 1000}) {
        EXPECT_EQ(BattleSide_Get(side), nullptr) << side;
        EXPECT_EQ(BattleSide_GetMember(side, 0), nullptr) << side;
        EXPECT_EQ(BattleSide_GetControl(side), 0) << side;
        EXPECT_EQ(BattleSide_IsCpu(side), 0) << side;
        EXPECT_EQ(BattleSide_GetMemberChara(side, 0), 0) << side;
        EXPECT_EQ(BattleSide_IsCharaUsable(side, 3), 0) << side;
        // These setters return nothing to compare; they only have to come back from a side without
        // a record.
        BattleSide_SetObjId(side, 4);
        BattleSetup_SetSide(side, 2, 1, 1, 0, 0, 0, nullptr);
        BattleSetup_SetMember(side, 0, 1, 0, 0, 0, kOne, nullptr);
    }
    EXPECT_EQ(BattleSide_GetMember(0, 5), nullptr);
    EXPECT_EQ(BattleSide_GetMember(0, -1), nullptr);
    // A tag battle gives actors 2..count-1 their own records.
    TagBattle_SetCountForSetup(6);
    // With a count of 6, actor 5 is the last with a record and 6 is the first without.
    EXPECT_NE(BattleSide_Get(5), nullptr);
    EXPECT_EQ(BattleSide_Get(6), nullptr);
    BattleSetup_SetSide(5, 2, 1, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(BattleSide_IsCpu(5), 1);
    EXPECT_EQ(BattleSide_IsCharaUsable(5, 200), 1);
    // A count of 5 is not kept: the count reads 2 afterwards, which also takes the six-actor
    // setting away.
    TagBattle_SetCountForSetup(5);
    EXPECT_EQ(TagBattle_Count(), 2);
}

TEST_F(BattleFixture, UnnamedCharacterSetComesFromTheSave) {
    save.charaBits[0] = 0x11;
    save.charaBits[1] = 0x22;
    save.charaBits[2] = 0x33;
    BattleSetup_Clear();
    // With every bit set beforehand, character 5 would count as usable and words 3 to 7 would be
    // stale unless the whole set is replaced.
    std::memset(&gBattleWork.setup.sides[0].charaBits, 0xFF, sizeof(BattleCharaBits));
    // The null last argument names no character set, so the save's three words are used.
    BattleSetup_SetSide(0, 0, 0, 1, 0, 0, 0, nullptr);
    const BattleCharaBits &b = gBattleWork.setup.sides[0].charaBits;
    const u64 expected[8] = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.bits, expected, sizeof expected), 0);
    // 0x11 has bits 0 and 4 set, so character 4 is usable and 5 is not.
    EXPECT_EQ(BattleSide_IsCharaUsable(0, 4), 1);
    EXPECT_EQ(BattleSide_IsCharaUsable(0, 5), 0);
    // Bit 200 would lie in word 3, which is zero, yet the answer is 1: the set does not decide for
    // this number.
    EXPECT_EQ(BattleSide_IsCharaUsable(0, 200), 1);
}

}  // namespace
