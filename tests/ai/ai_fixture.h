// A scripted battle for the computer opponent's tests: every neighbour the AI asks answers from
// `World`, the shared record lives on the game heap, and AI data packs are built in game memory.
#pragma once
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_nb.h"
#include "port/fpu/f32.h"
#include "support/battle_fakes/ai_data_builder.h"
#include "vu0/types.h"

namespace ai_test {

struct Actor {
    Vec4 pos{}, rot{};
    f32 height{}, radius{}, closeRange{}, speed{};
    int hp = 10000, hpMax = 10000, ki = 0, blast = 0, maxPower = 0, powered = 0;
    int cpuLevel = 0, aiType = 0, state = 0, injected = 1, frozen = 0, fusionWaiting = 0;
    u64 stateWord = 0;
    int target = -1, pair = -1, team = 0, action = 11, cut = 0;
    GAddr param = 0, moveTable = 0, skillTable = 0;
    int stun = 0, flagBE = 0, flag05 = 0, flag66 = 0, prompt = 0, oppSkill = -1, oppMove = -1;
    f32 progress = kMinusOne;
    int cac = 0, cacPaired = 0, unk1290 = 0, canTransform = 0, transformCost = 0, changing = 0;
    int canFuse = 0, canSwitch = 0, armor = 0, byte2 = 0, incoming = -1, unk106C = 0, unk1070 = 0;
    u32 paramFlags = 0, unk14 = 0, unk18 = 0;
    int bit80 = 0;
};

struct Injection {
    int obj;
    u32 buttons;
    f32 x, y;
};

struct World {
    u64 battleFlags = 0;
    int seqState = 3, stageReady = 1, tag = 0, count = 2, charCount = 2;
    int traceHit = 0, hitObj = -1;
    GAddr pack = 0;
    u32 packSize = 0;
    Actor actor[10];
    std::vector<Injection> injections;
    int setTargetCalls = 0;
};

World &W();

// Installs the scripted neighbours on a fresh heap and world; uninstalls them when done.
class AiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies a pack into game memory and lets the neighbours answer with it.
    GAddr InstallPack(const std::vector<u8> &pack);
    // A level-scaled byte pair in game memory: an AI parameter block with byte p = lo, p + 248 = hi.
    GAddr ParamBlock(std::initializer_list<std::pair<int, std::pair<int, int>>> bytes);
    GAddr Alloc(int size);
};

f32 F(float v);

}  // namespace ai_test
