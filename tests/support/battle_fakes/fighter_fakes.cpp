/*
 * Scripts the answers a fighter's action code gets from its neighbours, so a test sets plain
 * arrays and scalars and the code under test reads them through a table of function pointers.
 * Install hands that table over, and Reset gives the shared static state its defaults without
 * touching the installed table or the stat curves. MakeFighters builds real fighter records on top
 * and binds the animation and attack tables to them. FakeCurves separately flattens the stat
 * curves and supplies one balance rule for every lookup.
 */
#include "battle_fakes/fighter_fakes.h"

#include <cstring>
#include <initializer_list>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "port/core/types.h"

namespace {
using F = FighterFakes;
bool In(int f) { return f >= 0 && f < kBtlMaxChars; }

// An unknown player or an id outside 0..127 reads as not held, so a stray query never indexes past
// the array.
int Predicate(BtlChar *c, BtlPred p) {
    const int id = BtlPred_Num(p);
    return In(c->player) && id >= 0 && id < 128 ? F::pred[c->player][id] : 0;
}
int Param(BtlChar *c, ActParam w, int i) {
    const int k = static_cast<int>(w);
    if (!In(c->player) || k < 0 || k >= static_cast<int>(ActParam::Count) || i < 0 || i >= 16) return 0;
    return F::param[c->player][k][i];
}
f32 SwitchTime(BtlChar *) { return F::switchSeconds; }
f32 MoveSpeed(BtlChar *, int) { return F::moveSpeed; }
int Assist(int a) { return In(a) ? F::assist[a] : -1; }
int Relay(int a) { return In(a) ? F::relay[a] : -1; }
// Counts the call even when the scripted answer is 0, so a test can tell a refused attempt from
// none at all.
int Vanish(int, int) {
    ++F::vanishCalls;
    return F::vanishBegins;
}
int FusionLocal() { return F::fusionLocal; }
int FusionRequest(int, int) {
    ++F::fusionRequests;
    return F::fusionAnswer;
}
int Allows(int) { return F::allowsTransform; }
int Moon() { return F::moon; }
f32 Top() { return F::stageTop; }
f32 Bottom() { return F::stageBottom; }
f32 Height(int) { return F::height; }
int CounterRule() { return F::counterRule; }
void Capture(BtlChar *) { ++F::counterCaptures; }

// Filled by position: Assist and Relay, or Top and Bottom, share a signature, so swapping them
// would still compile and give wrong answers.
constexpr BtlActNeighbours kFakes = {Predicate, Param,       SwitchTime,    MoveSpeed, Assist, Relay,
                                     Vanish,    FusionLocal, FusionRequest, Allows,    Moon,   Top,
                                     Bottom,    Height,      CounterRule,   Capture};

const KrvBalanceRule *Rule(int, int) { return &FakeCurves::rule; }
}  // namespace

void FighterFakes::Reset() {
    std::memset(pred, 0, sizeof pred);
    std::memset(param, 0, sizeof param);
    for (int f = 0; f < kBtlMaxChars; ++f) {
        for (int i = 0; i < 16; ++i) {
            for (ActParam w : {ActParam::SlotId, ActParam::UnkB4, ActParam::UnkBA})
                param[f][static_cast<int>(w)][i] = 255;
        }
        param[f][static_cast<int>(ActParam::UnkAC)][0] = -1;
        param[f][static_cast<int>(ActParam::ExtraTarget)][0] = -1;
        for (int i = 0; i < 4; ++i) param[f][static_cast<int>(ActParam::ExtraTarget)][i] = -1;
        assist[f] = relay[f] = -1;
    }
    // F32 is given IEEE-754 bits: 0x41200000 has exponent 130, so 2^3 x 1.25 = 10.
    switchSeconds = F32(0x41200000);  // 10 s
    moveSpeed = kOne;
    stageTop = F32(0xC47A0000);  // -1000: y points down
    stageBottom = kZero;
    height = F32(0x41200000);  // 10
    vanishBegins = fusionLocal = fusionAnswer = moon = counterRule = 0;
    allowsTransform = 1;
    vanishCalls = counterCaptures = fusionRequests = 0;
    std::memset(animFlags, 0, sizeof animFlags);
    std::memset(attacks, 0, sizeof attacks);
    // Must follow the memset, which would otherwise leave 0 in these fields.
    for (BtlActAttackRec &r : attacks)
        r.cutAlt = -1, r.needSkill = -1, r.follow[0] = r.follow[1] = -1, r.followAlt[0] = r.followAlt[1] = -1,
        r.parts = 1;
}

void FighterFakes::Install() { BtlAct_SetNeighboursForTest(&kFakes); }
void FighterFakes::Uninstall() {
    BtlAct_SetNeighboursForTest(nullptr);
    BtlAct_SetAttackTable(0);
}

void FighterFakes::BindTables() {
    // Without a header only the attack table is bound.
    if (BtlChars *h = BtlChar_Header()) h->animFlags = Port_Addr(animFlags);
    BtlAct_SetAttackTable(Port_Addr(attacks));
}

void FakeCurves::Flatten() {
    for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
    rule = KrvBalanceRule{};
    BtlMember_SetRulesForTest(Rule);
}
void FakeCurves::Restore() {
    for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
    BtlMember_SetRulesForTest(nullptr);
}

void FighterFakes::MakeFighters(int n, int members) {
    BattleSetup_Clear();
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 0, side, members, 0, 0, 0, nullptr);
        // Side 1, member 2 gets character 4 + 1 + 20 = 25.
        for (int i = 0; i < members; i++)
            BattleSetup_SetMember(side, i, 4 + side + 10 * i, 0, 0, 0, F32(0x42C80000), nullptr);  // 100 %
    }
    if (n > 2) TagBattle_SetCountForSetup(n);
    BtlChar_AllocAll(n);
    // Has to come after the allocation, since the animation table pointer lives in the fighters'
    // header.
    BindTables();
    for (int i = 0; i < n; ++i) {
        BtlChar *c = BtlChar_Get(i);
        if (!c) continue;
        BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
        BtlChar_ClearFlag(c, BtlFlag::LockOn);
        c->act.request = -1;
        BtlAct_ClearQueue(c);
    }
}
