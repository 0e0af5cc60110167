// A fresh battle work, replay record and save image for each test, with the neighbours' answers
// forced off.
#pragma once
#include <cstring>

#include <gtest/gtest.h>

#include "battle/battle.h"
#include "fake_sequence.h"
#include "support/test_support.h"
#include "sys/save.h"

class BattleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Fake_NeighboursReset();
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
