// Two fighters whose objects read fixture-built parameter sections: every stat scale 1.0, no
// stat bonus, the standard balance rules unless a test forces the online set or its own tables.
#pragma once
#include <cstring>

#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle.h"
#include "battle/object/krv_balance.h"
#include "btl_char_fixture.h"
#include "support/battle_fakes/char_param_builder.h"

struct TechFakes {
    static inline int powered;  // the mask BtlAct_TestPoweredSkill holds for, 0 none
    static inline int actionId = -1;
    static inline f32 dash = kOne;
    static constexpr BtlTechNeighbours kTable = {
        [](BtlChar *, int mask) { return powered == mask ? 1 : 0; },
        [](int) { return actionId; },
        [](BtlChar *) { return dash; },
    };
};

class CharParamTest : public BtlCharTest {
protected:
    static inline CharParamSection sec[2];
    static inline CharParamMotion motion;
    static inline KrvBalanceRule rules[2][256];  // standard, online: for tests that bring their own
    static inline f32 savedCurve[14][3];

    void SetUp() override {
        BtlCharTest::SetUp();
        memcpy(savedCurve, gBtlStatCurve, sizeof savedCurve);
        memset(gBtlStatCurve, 0, sizeof savedCurve);
        for (int row = 4; row <= 11; ++row)
            for (f32 &v : gBtlStatCurve[row]) v = kOne;
        SetUpDuel(1);
        for (int side = 0; side < 2; side++) BattleSide_SetObjId(side, side);
        for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
        FakeWorld::withObjects = true;
        BtlChar_AllocAll(2);
        for (int i = 0; i < 2; ++i) {
            sec[i].Clear();
            sec[i].BindTo(&FakeWorld::objs[i], 4 + i);
            FakeWorld::objs[i].hit.hitIndex = -1;
        }
        memset(rules, 0, sizeof rules);
        TechFakes::powered = 0, TechFakes::actionId = -1, TechFakes::dash = kOne;
        BtlTech_SetNeighboursForTest(&TechFakes::kTable);
        KrvBalance_SetOnlineForTest(0);
    }
    void TearDown() override {
        memcpy(gBtlStatCurve, savedCurve, sizeof savedCurve);
        BtlTech_SetNeighboursForTest(nullptr);
        KrvBalance_SetOnlineForTest(-1);
        KrvBalance_SetTablesForTest(nullptr, nullptr);
        for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
        BtlCharTest::TearDown();
    }

    static BtlChar *F(int p = 0) { return BtlChar_Get(p); }
    static BtlObj &Obj(int p = 0) { return FakeWorld::objs[p]; }
    static BtlParamRec &Par(int p = 0) { return sec[p].Param(); }
    static void Chara(int c, int p = 0) { Obj(p).chara = c; }
    static void Online(int on) { KrvBalance_SetOnlineForTest(on); }
    static void OwnRules() { KrvBalance_SetTablesForTest(rules[0], rules[1]); }
    static void Ability(int n, int p = 0) {
        BtlMember *m = BtlChar_ActiveMember(F(p));
        m->ability[n / 32] |= static_cast<s32>(1u << (n % 32));
    }
    // The current attack animation declares `hits` hits.
    static void Hits(int hits, int p = 0) {
        motion.Set(hits);
        motion.PlayOn(&Obj(p));
    }
};

inline f32 Fl(float f) {
    u32 b;
    memcpy(&b, &f, 4);
    return F32(b);
}
