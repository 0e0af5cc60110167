// A duel of two real fighter records in the fight (flag 3) whose action code asks scripted
// neighbours (battle_fakes): predicates, parameters, an animation flag table and attack records.
#pragma once
#include "battle/btl_act.h"
#include "battle/btl_member.h"
#include "battle_fakes/fighter_fakes.h"
#include "btl_char_fixture.h"

#include <vector>

class ActTest : public BtlCharTest {
protected:
    using F = FighterFakes;
    void SetUp() override {
        BtlCharTest::SetUp();
        BtlAct_ResetForTest();
        F::Reset();
        F::Install();
        FakeCurves::Flatten();
        F::MakeFighters(2, 2);
    }
    void TearDown() override {
        F::Uninstall();
        FakeCurves::Restore();
        BtlAct_ResetForTest();
        BtlCharTest::TearDown();
    }
    static BtlChar *C(int i = 0) { return BtlChar_Get(i); }
    static std::vector<int> Queued(BtlChar *c) {
        std::vector<int> q;
        for (int id : c->act.queue)
            if (id != -1) q.push_back(id);
        return q;
    }
};
