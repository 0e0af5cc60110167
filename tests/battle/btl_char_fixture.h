// A fresh game heap and battle work for each fighter-manager test, and a duel set up from the
// battle set-up: side s plays pad s with one member of character 4 + s at full health.
#pragma once
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle_fixture.h"
#include "support/test_support.h"
#include "sys/heap.h"

// What the sequence, the tag layer, the actions and the ranked queue answer the fighter stages:
// a duel in the intro with no attack, form bonus or ranked match until a test says otherwise.
struct FakeWorld {
    static inline int seq, tag, attackId, formBonus, ranked, blocked;
    static inline bool withObjects;  // fighter i shows objs[i]; otherwise fighters have no object
    static inline BtlObj objs[kBtlMaxChars];
    static inline int preparing[kBtlMaxChars], target[kBtlMaxChars], pair[kBtlMaxChars], pairAttacker[kBtlMaxChars];
    static int At(const int *v, int i, int none) { return i >= 0 && i < kBtlMaxChars ? v[i] : none; }
    static void Reset() {
        seq = tag = formBonus = ranked = blocked = 0;
        withObjects = false;
        attackId = -1;
        for (int i = 0; i < kBtlMaxChars; ++i) preparing[i] = 0, target[i] = i ^ 1, pair[i] = pairAttacker[i] = -1;
    }
    static constexpr BtlCharNeighbours kTable = {
        [] { return seq; },
        [] { return tag; },
        [](int a) { return At(preparing, a, 0); },
        [](int a) { return At(target, a, -1); },
        [](int a) { return At(pair, a, -1); },
        [](int a) { return At(pairAttacker, a, -1); },
        [](int objId, Vec4 *out) {
            BtlChar *c = BtlChar_FindByObjId(objId);
            *out = c ? c->pose.pos : Vec4{};
        },
        [](BtlChar *) { return attackId; },
        [](BtlChar *) { return formBonus; },
        [] { return ranked; },
        [](const Vec4 *, const Vec4 *) { return blocked; },
        [](BtlChar *c) {
            return withObjects && c->player >= 0 && c->player < kBtlMaxChars ? &objs[c->player] : nullptr;
        },
    };
    // The same, but fighter 0 shows its created battle object (BtlObj_Get of its object id).
    static constexpr BtlCharNeighbours kFighter0ShowsItsObject = [] {
        BtlCharNeighbours t = kTable;
        t.object = [](BtlChar *c) { return c->player == 0 ? BtlObj_Get(c->objId) : nullptr; };
        return t;
    }();
    // A stage hook: a motion started this frame begins at frame 0 when the run phase opens, as a
    // loaded one would.
    static void RestartNewMotions(int player, int stage) {
        BtlChar *c = BtlChar_Get(player);
        if (stage == 5 && c && BtlChar_TestFlag(c, BtlFlag::AnimStarted)) objs[player].anim.frame = kZero;
    }
};

// Every character: ten bars of health, no starting ki, one blast stock.
struct FakeCharaTable {
    static inline s32 rows[256 * 4];
    static void Fill(int health, int ki, int stocks) {
        for (int c = 0; c < 256; ++c) rows[c * 4] = health, rows[c * 4 + 1] = ki, rows[c * 4 + 3] = stocks;
    }
};

class BtlCharTest : public BattleFixture {
protected:
    void SetUp() override {
        FakeCharaTable::Fill(100000, 0, 1);
        BtlMember_SetCharaTableForTest(FakeCharaTable::rows);
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        BtlChar_SetStageHookForTest(nullptr);
        FakeWorld::Reset();
        BtlChar_SetNeighboursForTest(&FakeWorld::kTable);
    }
    void TearDown() override {
        BtlChar_SetStageHookForTest(nullptr);
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        BtlChar_SetNeighboursForTest(nullptr);
        BtlMember_SetCharaTableForTest(nullptr);
        BtlMember_SetRulesForTest(nullptr);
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

// A case label as a test-name suffix: everything but letters and digits becomes '_'.
inline std::string Name(const char *s) {
    std::string n = s;
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}
