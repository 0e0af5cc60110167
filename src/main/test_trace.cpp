// The per-blank trace of test runs: starts the in-battle self-tests once the fight has run long
// enough, then ends the process with their status.
#include <cstdio>
#include <cstdlib>

#include "battle/battle.h"
#include "battle/krv_selftest.h"
#include "battle/tag_audit.h"
#include "port/env.h"
#include "port/menu_phase.h"
#include "port/net_session.h"

namespace {
constexpr int kFightState = 3;

[[noreturn]] void End(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
}  // namespace

int Port_BattleSeqState() { return Battle_IsRunning() ? BtlSeq_GetState() : -1; }

void Port_Trace(u32) {
    if (!Battle_IsRunning() || BtlSeq_GetState() != kFightState) return;
    const u32 ticks = BtlSeq_GetClock()->ticks;
    if (Port_EnvOn(Sw::TestRules) && !Port_NetActive() && !Port_NetSession() && ticks > 149)
        End(Krv_RunRulesRegression() ? 3 : 0);
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::BalanceAudit)) End(Krv_RunBalanceAudit());
    if (Port_EnvOn(Sw::TagCombatAudit) && ticks > 59) End(TagBattle_RunCombatAudit() ? 3 : 0);
}
