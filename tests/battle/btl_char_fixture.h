// A fresh game heap and battle work for each fighter-manager test, and a duel set up from the
// battle set-up: side s plays pad s with one member of character 4 + s at full health.
#pragma once
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle/btl_char.h"
#include "battle_fixture.h"
#include "support/test_support.h"
#include "sys/heap.h"

class BtlCharTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        BtlChar_SetStageHookForTest(nullptr);
    }
    void TearDown() override {
        BtlChar_SetStageHookForTest(nullptr);
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        BattleFixture::TearDown();
    }
    // Sides 0 and 1 with `members` members each; fighter objects 0 and 1 do not exist.
    static void SetUpDuel(int members = 1) {
        BattleSetup_Clear();
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, 0, side, members, 0, 0, 0, nullptr);
            for (int i = 0; i < members; i++)
                BattleSetup_SetMember(side, i, 4 + side + 10 * i, 0, 0, 0, F32(0x42C80000), nullptr);  // 100 %
        }
    }
};
