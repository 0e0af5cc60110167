// The board game's result rules: the weekly battle's score joins the run's points, a defeat loses
// them, a run that reaches the final week clears the mode (the reward item once), and a finished
// run enters the ranking.
#pragma once
#include "port/core/types.h"

struct BattleResult;
struct UbPrices;
struct UbScore;

enum : s32 { kSimRewardItemSlot = 0 };

struct SimResultRun {
    s32 outcome;  // kUbScoreWon, kUbScoreLost, kUbScoreAborted
    s32 cleared;  // the result follows the final week
    s32 gotItem;  // the clear reward was granted now
    s32 pageMax;
};

// The result screen's start: the score filled and priced over the battle, the clear mark and
// reward, and the run's points as the score's total (the battle's lines count into it).
SimResultRun SimResult_Begin(const BattleResult *battle, const UbPrices *prices, UbScore *score);
// Counts every line and bonus into the total at once (what confirm does while counting).
void SimResult_CountAll(UbScore *score);
// "Go on" after a won battle: the points become the total (old points plus the battle's score);
// returns the screen's answer, 0.
s32 SimResult_GoOn(const UbScore *score);
// The game-over page: the run's points are lost.
void SimResult_GameOver(UbScore *score);
// The run ends and enters the ranking (the total, the fighter, cleared).
void SimResult_Record(UbScore *score, s32 cleared);
// The face-table entry of a saved ranking fighter, 0 (no face) outside 0..164.
s32 Sim_RankFace(s32 chara);
