// A fresh battle work, replay record and save image for each test, with the neighbours' answers
// forced off and the vector unit's axis registers as start-up leaves them (vector lengths and dot
// products read vf3 for their z term).
#pragma once
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "battle/battle.h"
#include "fake_sequence.h"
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
    Battle_ClearWork();
    BattleSetup_SetRule(0, mode, 8, 3, 1, 12, 0);
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 0, side, 1, 1, 1, 0, nullptr);
        BattleSetup_SetMember(side, 0, 4 + 5 * side, side, 0, 0, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
    BtlReplay &r = *BattleReplay_Record();
    for (int side = 0; side < 2; side++) {
        r.track[side].count = frames;
        for (int f = 0; f < frames; f++) {
            r.track[side].stick[f][0] = r.track[side].stick[f][1] = 0x7F;
            r.track[side].buttons[f] = presses && f % 7 == 0 ? 0x20u : 0u;
        }
    }
    std::string file(56, '\0');
    file.append(reinterpret_cast<const char *>(&r), sizeof r);
    file.append(32, '\0');
    return file;
}
