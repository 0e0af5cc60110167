// The session's ranked and outcome hooks: every player tick hands the battle's state to the duel
// and rock observers (live ticks only) and, in a ranked match, to the ranked observer (re-runs
// included, which it ignores), and shows the rating once the report was applied. Outside netplay
// the tick shows a settlement of a ranked match that ended by a quit or disconnect.
#include "netplay/net_session_internal.h"
#include "port/core/menu_phase.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/online/match_observe.h"
#include "port/online/ranked.h"
#include "port/online/ranked_battle.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay_input.h"

namespace {
int (*sAbortPad)() = Port_RankedPauseAbortPad;
bool sResultShown = false;  // the applied result's notice went up (until a new report)
}  // namespace

void NetSession_RankedHooks(u32 tick, u32 confirmed, int resim) {
    const NetPlay &p = NetPlay_State();
    if (p.mode == NetMode::Spectator) return;
    int winner = 0;
    const int outcome = Port_BattleOutcome(&winner);
    if (!resim) {
        Port_OnlineDuelObserve(outcome, winner, tick, confirmed, 0, p.seed, p.name[0], p.name[1]);
        Port_RankedObserveRock(outcome, static_cast<u32>(Port_RankedRockEvent()), tick, confirmed);
    }
    if (!Port_RankedActive()) return;
    int concession = -1;
    if (winner & 8) {
        const int pad = sAbortPad();
        if (pad >= 0) concession = pad == Port_NetMe() ? 1 : 0;
    }
    Port_RankedObserve(outcome, winner, tick, confirmed, resim, concession);
    if (resim) return;
    int rating = 0, delta = 0;
    const int result = Port_RankedResult(&rating, &delta);
    if (result == 2 && !sResultShown) {
        Port_UiRankedSettlement(rating, delta);
        sResultShown = true;
    } else if (result != 2 && result != 3) {
        sResultShown = false;
    }
}

void NetSession_RankedIdle() {
    int rating = 0, delta = 0;
    if (Port_RankedTakeSettlement(&rating, &delta) == 1) Port_UiRankedSettlement(rating, delta);
}

void NetSession_SetAbortPadForTest(int (*pad)()) { sAbortPad = pad ? pad : Port_RankedPauseAbortPad; }
