// A fresh battle work, replay record and save image for each test, with the neighbours' answers
// forced off and the vector unit's axis registers as start-up leaves them (vector lengths and dot
// products read vf3 for their z term); after each test the fighter API's hooks are the battle fakes.
#pragma once
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "fake_sequence.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "sys/save.h"
#include "vu0/vu0.h"

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Fake_NeighboursReset();
        Vu0_InitAxisRegs();
        savedSave = gSaveData;
        std::memset(&save, 0, sizeof save);
        gSaveData.set(&save);
        BattleWork_ResetForTest();
        BattleReplay_ResetForTest();
        BtlMember_SetStatsSourceForTest(nullptr);
        BtlMember_SetRestrictedForTest(0);
        BattleReplay_SetOnlineForTest(0, 0);
    }
    void TearDown() override {
        Fake_NeighboursReset();
        gSaveData = savedSave;
        BtlMember_SetStatsSourceForTest(nullptr);
        BtlMember_SetRestrictedForTest(-1);
        BattleReplay_SetOnlineForTest(-1, -1);
        BattleWork_ResetForTest();
        BattleReplay_ResetForTest();
        Fake_InstallCharHooks();  // a test that replaced the fighter API's hooks leaves the fakes behind it
    }
    static inline SaveData save;
    GamePtr<SaveData> savedSave;
};

// A recorded pad file for QOR_PAD_PLAY that taps Start (two frames held, two released) for
// 16,000 frames: with no fighter files no entrance pose is ever reached, so the opening lines of
// a headless battle end only through that skip.
inline std::string StartTapsPadFile() {
    std::string pad;
    const std::string held("\xF7\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    const std::string released("\xFF\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    for (int i = 0; i < 4000; i++) pad += held + held + released + released;
    return pad;
}

// A replay file of a two-fighter duel as the game program reads it (56 bytes, the blob, 32 bytes):
// both tracks hold `frames` frames of a centred stick, with button 0x20 every seventh frame when
// `presses` is set.
inline std::string DuelReplayFile(int mode, int frames, bool presses) {
    return Test_DuelReplayFile(0, 0, frames, mode, presses);
}
