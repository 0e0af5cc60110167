// The rule evaluation tests' fixture: synthetic AI data bound through a scripted common pack, a
// two-fighter world answered through the AI's neighbour table (actor 0 thinks, actor 1 is its
// target), condition codes mapped to the ids under test, and the game generator seeded to give
// chosen rolls, with a standard MT19937 as the reference for how many numbers were drawn.
#pragma once
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ai_data_fixture.h"
#include "battle/ai/btl_ai_rules.h"
#include "maths/rand.h"

namespace ai_test {

// Condition codes of these tests and the ids they map to.
constexpr int kCodeFalse = 1, kCodeTrue = 2, kCodeSetSub = 3, kCodePercent = 4;
constexpr int kCodeBasic30 = 36, kCodeBasic70 = 37;  // basic column codes 1 and 2
constexpr int kCodeActRate = 60;                     // act column code 20
constexpr int kCodeBadId = 41, kCodeNegativeId = 42;
constexpr int kSeqAction = 9;  // a sequence entry id as a rule's action

// The scripted fighters: actor 0 and its target, actor 1.
struct World {
    u64 stateWord = 0;
    int hp = 20000;
    int ki = 0;
    int blast = 0;
    int powered = 0;
    int prompt = 0;
    int state[2] = {0, 0};
    int stun[2] = {0, 0};
    GAddr moves = 0, skills[2] = {0, 0};
};
inline World gWorld;

namespace fake {
inline int Target(int obj) { return obj == 0 ? 1 : 0; }
inline int StateNo(int obj) { return obj == 0 || obj == 1 ? gWorld.state[obj] : 0; }
inline u64 StateWord(int) { return gWorld.stateWord; }
inline int Hp(int) { return gWorld.hp; }
inline int Ki(int) { return gWorld.ki; }
inline int Blast(int) { return gWorld.blast; }
inline int Powered(int) { return gWorld.powered; }
inline int Prompt(int) { return gWorld.prompt; }
inline int Stun(int obj) { return obj == 0 || obj == 1 ? gWorld.stun[obj] : 0; }
inline GAddr Moves(int obj) { return obj == 0 ? gWorld.moves : 0; }
inline GAddr Skills(int obj) { return obj == 0 || obj == 1 ? gWorld.skills[obj] : 0; }
inline int Zero(int) { return 0; }
inline int ZeroArgs() { return 0; }
inline int SeqFight() { return 3; }
}  // namespace fake

alignas(32) inline BtlAi gTestAi;

// The first draws of the game generator after Rand_Seed(seed), from the standard engine.
inline std::vector<u32> Reference(u32 seed, int n) {
    std::mt19937 mt(seed);
    std::vector<u32> out(n);
    for (u32 &v : out) v = static_cast<u32>(mt());
    return out;
}
// A seed whose first draw of Rand_Range(100) is `roll`.
inline u32 SeedForRoll(int roll) {
    for (u32 seed = 1;; ++seed)
        if (static_cast<int>(Reference(seed, 1)[0] % 100) == roll) return seed;
}
// How many numbers the generator gave since Rand_Seed(seed): the next draw names it.
inline int DrawsSince(u32 seed) {
    const u32 next = Rand_Next();
    const std::vector<u32> ref = Reference(seed, 64);
    for (int i = 0; i < 64; ++i)
        if (ref[i] == next) return i;
    return -1;
}

class AiRulesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(savedMap_, D_002EDA70, sizeof savedMap_);
        std::memcpy(savedBasic_, D_002EDC70, sizeof savedBasic_);
        std::memcpy(savedA_, D_002EDCE0, sizeof savedA_);
        std::memcpy(savedAct_, D_002EDDC0, sizeof savedAct_);
        std::memset(D_002EDA70, 0, sizeof savedMap_);
        std::memset(D_002EDC70, 0, sizeof savedBasic_);
        std::memset(D_002EDCE0, 0, sizeof savedA_);
        std::memset(D_002EDDC0, 0, sizeof savedAct_);
        D_002EDA70[kCodeFalse] = 0;
        D_002EDA70[kCodeTrue] = 1;
        D_002EDA70[kCodeSetSub] = 17;
        D_002EDA70[kCodePercent] = 2;
        D_002EDA70[kCodeBasic30] = 35;
        D_002EDA70[kCodeBasic70] = 36;
        D_002EDA70[kCodeActRate] = 56;  // state-word bit 7
        D_002EDA70[kCodeBadId] = kAiCondIds;
        D_002EDA70[kCodeNegativeId] = -1;
        // Class 0 (group 7): basic codes 1 and 2 in columns 2 and 5.
        D_002EDC70[0][2] = kCodeBasic30 - 35;
        D_002EDC70[0][5] = kCodeBasic70 - 35;
        D_002EDDC0[3] = kCodeActRate - 40;
        gWorld = World{};
        nb_ = ai_world::Neighbours();
        nb_.target = fake::Target;
        nb_.stateNo = fake::StateNo;
        nb_.stateWord = fake::StateWord;
        nb_.getHp = fake::Hp;
        nb_.getKi = fake::Ki;
        nb_.getBlast = fake::Blast;
        nb_.poweredUp = fake::Powered;
        nb_.promptButtons = fake::Prompt;
        nb_.stunTimer = fake::Stun;
        nb_.moveTable = fake::Moves;
        nb_.skillTable = fake::Skills;
        nb_.unkE40 = fake::Zero;
        nb_.testFlag05 = fake::Zero;
        nb_.isMoveFlag100 = [](int, int) { return 0; };
        nb_.isMoveSlotActive = [](int, int) { return 0; };
        nb_.stage4Or27 = fake::ZeroArgs;
        nb_.seqState = fake::SeqFight;
        BtlAi_SetNeighboursForTest(&nb_);
        std::memset(&gTestAi, 0, sizeof gTestAi);
        gBtlAi.set(&gTestAi);
        Rand_ResetForTest();
    }
    void TearDown() override {
        ai_world::Release();
        std::memcpy(D_002EDA70, savedMap_, sizeof savedMap_);
        std::memcpy(D_002EDC70, savedBasic_, sizeof savedBasic_);
        std::memcpy(D_002EDCE0, savedA_, sizeof savedA_);
        std::memcpy(D_002EDDC0, savedAct_, sizeof savedAct_);
        Rand_ResetForTest();
    }
    // Writes the described AI data, binds it and readies actor 0 at `level` with profile 0.
    BtlAiWork *Bind(const AiDataSpec &spec, int level = 29) {
        const GAddr block = WritePack(spec);
        AiThink_BindData(0);
        EXPECT_EQ(gTestAi.data, block);
        BtlAiWork *w = ai_world::ReadyActor(&gTestAi.work[0], 0, level);
        w->plan.next = 5;
        w->plan.cls = kBtlAiNoClass;
        w->seq.firedRule = -1;
        return w;
    }
    // Basic rates of class 0: column 2 and column 5, the same at every level.
    static void BasicRates(AiDataSpec &spec, int first, int second) {
        for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) {
            t->basic[0][2] = static_cast<s8>(first);
            t->basic[0][5] = static_cast<s8>(second);
        }
    }

    BtlAiNeighbours nb_{};
    s32 savedMap_[128];
    u8 savedBasic_[14][8];
    u8 savedA_[14][8];
    u8 savedAct_[24];
};

}  // namespace ai_test
