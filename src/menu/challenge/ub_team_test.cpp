// The missions' stand-in for test runs: a team mission under cost limit 10, set up without a
// screen, so a run reaches the team pick, its battle and the result road.
#include <cstdlib>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"

namespace {

constexpr s32 kRuleLimitTen = 1;
// A challenge battle's mode (as ranking battles): it ends on its own result with a fade. The versus
// mode's result menu would answer every choice with a quit, so the score would always read aborted.
constexpr s32 kBattleModeChallenge = 2;
constexpr int kOpponents = 3;
constexpr s32 kOpponent[kOpponents] = {4, 11, 9};  // fighters the synthetic data can field
constexpr int kStage = 12, kMusic = 8, kTimeLimit = 3, kAnnouncer = 1, kCpuLevel = 29;
constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0

bool sOpened;

}  // namespace

int UbTeamTest_Run(int) {
    UbProgress *u = Ub_Progress();
    if (!u || sOpened) {
        sOpened = false;
        return 0;
    }
    sOpened = true;
    const char *n = Port_GetEnv(Sw::ChallengeTeamTest);
    const int size = n ? std::atoi(n) : 0;
    u->teamSize = size < 2 ? 2 : (size > kUbTeamMax ? kUbTeamMax : size);
    u->dpRule = kRuleLimitTen;
    Battle_ClearWork();
    BattleSetup_SetRule(0, kBattleModeChallenge, kMusic, kTimeLimit, kAnnouncer, kStage, 0);
    BattleSetup_SetSide(1, 2, 1, kOpponents, 1, 1, 0, nullptr);
    for (int i = 0; i < kOpponents; i++) BattleSetup_SetMember(1, i, kOpponent[i], 0, 0, kCpuLevel, kFullHealth, nullptr);
    TEST_LINE(ChallengeTeamTestMission, static_cast<int>(u->teamSize), kOpponents);
    return 1;
}

int UbTeamTestResult_Run(int) {
    UbScore score{};
    s32 pages = 0;
    const s32 outcome = UbScore_Fill(kUbKindMission, &score, &pages);
    TEST_LINE(ChallengeTeamTestResult, static_cast<int>(outcome), static_cast<int>(score.lineCount),
              static_cast<int>(score.bonusCount));
    return 1;
}
