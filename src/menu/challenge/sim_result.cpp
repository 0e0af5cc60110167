// The board game's result rules over the challenge score engine.
#include "menu/challenge/sim_result.h"

#include <algorithm>

#include "menu/challenge/sim_rules.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "sys/save.h"

namespace {
constexpr s32 kCountAll = 9999999;
}

// Scores the battle, settles whether the mode is cleared, and puts the run's points into the
// total. Prices may be null, which skips the points but not the rank. The reward item is given
// only while the save has no clear recorded.
SimResultRun SimResult_Begin(const BattleResult *battle, const UbPrices *prices, UbScore *score) {
    SimResultRun r{};
    r.outcome = UbScore_FillFrom(battle, kUbKindBoard, score, &r.pageMax);
    if (prices) UbScore_CalcPoints(prices, score);
    UbScore_CalcRank(kUbKindBoard, score);
    SimState *run = Sim_State();
    // Reaching the final week's result clears the mode whatever the battle's outcome (a defeat
    // there still counts as a clear).
    if (run && run->turn >= kSimLastTurn) {
        r.cleared = 1;
        UbSave *save = UbSave_Get();
        if (save && save->simCleared == 0) {
            save->simCleared = 1;
            r.gotItem = 1;
            Save_AddItem(UbScore_GetRewardItem(kSimRewardItemSlot));
        }
    }
    // Set last, so that the total starts from the points held before this battle.
    score->total = run ? std::clamp<s32>(run->stat[kSimStatPoints], 0, kSimPointsMax) : 0;
    return r;
}

void SimResult_CountAll(UbScore *score) {
    for (s32 i = 0; i < kUbScoreLines; i++) UbScore_CountLine(score, 0, i, kCountAll);
    for (s32 i = 0; i < score->bonusCount; i++) UbScore_CountLine(score, 1, i, kCountAll);
}

// Stores the counted total as the run's points, kept within 0 and kSimPointsMax. The returned 0 is
// the screen's result for going on.
s32 SimResult_GoOn(const UbScore *score) {
    if (SimState *run = Sim_State()) run->stat[kSimStatPoints] = std::clamp<s32>(score->total, 0, kSimPointsMax);
    return 0;
}

void SimResult_GameOver(UbScore *score) { score->total = 0; }

void SimResult_Record(UbScore *score, s32 cleared) {
    score->saved = score->total;
    const UbMember *team = Ub_Team();
    UbScore_AddRanking(score, team ? team[0].chara : 0, cleared);
}

// Shifts fighters up by one so that 0 can mean no face: fighter 0 gives 1, while -1 gives 0.
s32 Sim_RankFace(s32 chara) { return chara >= 0 && chara < kSimFaces ? chara + 1 : 0; }
