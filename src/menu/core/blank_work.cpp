// The game's per-blank work beside the menu phase: the emote wheel's seats, the sound world from
// the fighters' positions, the state log, the online arrival and the overlay's unlock request.
// Traces and self-tests follow at the hook table's per-blank point.
#include "menu/core/blank_work.h"

#include <cstdio>
#include <cstring>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "menu/core/progress.h"
#include "port/audio/fighter_world.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/menu_phase.h"
#include "port/core/platform_random.h"
#include "port/gs/input.h"
#include "port/netplay/net_session.h"
#include "sys/dev_hooks.h"
#include "sys/save.h"

// Port_Trace does one blank's work in a fixed order, ending with the traces and self-tests, which
// therefore run after the sound world and the arrival are up to date. The sound world is rebuilt
// from zero each time, so nothing carries over from the blank before. The two atomics carry the
// unlock request: gPortUnlockAll is taken and cleared here, and gPortUnlockDone is raised once the
// unlock has run. The remembered arrival blank is kept for PortTrace_NetArrivedAt to report.
std::atomic<int> gPortUnlockAll;
std::atomic<int> gPortUnlockDone;

namespace {
constexpr int kFightState = 3;

// Process lifetime (tests: BlankWork_ResetForTest).
u32 sNetArrivedAt;
// Rebuilt every blank.
PortFighterWorld sWorld;

// Picks the listener by the first case that applies: tag battle, online battle, then emotes. If
// none does, or the fight state isn't running, the count stays 0 and the world holds no fighters.
void BuildWorld(PortFighterWorld *w, bool emotes) {
    std::memset(w, 0, sizeof *w);
    // 0 is a real fighter index, so "no second listener" needs -1, which the memset doesn't give.
    w->second = -1;
    if (!Battle_IsRunning() || BtlSeq_GetState() != kFightState) return;
    const bool split = Battle_IsSplitScreen() != 0;
    if (TagBattle_Active()) {
        w->mode = 2;
        w->listener = TagBattle_ViewActor();
        // Two listeners are used only when both views are local; a networked tag battle keeps the
        // single view actor.
        if (split && !TagBattle_Network()) {
            w->listener = TagBattle_SplitViewActor(0);
            w->second = TagBattle_SplitViewActor(1);
        }
        w->count = TagBattle_Count();
    } else if (Port_NetActive()) {
        w->mode = 1;
        w->listener = Port_NetView();
        w->count = 2;
    } else if (emotes) {
        w->listener = 0;
        w->second = split ? 1 : -1;
        w->count = 2;
    }
    if (w->count < 0) w->count = 0;
    // Both loops that fill the per-fighter arrays run to this count, so it must not pass their
    // size.
    if (w->count > kPortWorldActors) w->count = kPortWorldActors;
    for (int i = 0; i < w->count; i++) {
        Vec4 p;
        BtlCharApi_GetBasePos(i, &p);
        // Four floats per fighter; the fourth keeps the zero from the memset.
        w->pos[4 * i] = p.x;
        w->pos[4 * i + 1] = p.y;
        w->pos[4 * i + 2] = p.z;
        w->alive[i] = BtlCharApi_GetHp(i) > 0;
    }
}

// Needs BuildWorld to have run first, as it relies on count and alive. Frame -1 means no emote,
// for a fighter without health or with id 0.
void EmotePoses(PortFighterWorld *w) {
    w->emotes = 1;
    for (int i = 0; i < w->count; i++) {
        w->emoteFrames[i] = -1;
        if (!w->alive[i]) continue;
        int id = 0, frame = -1;
        BtlEmote_Pose(i, &id, &frame);
        w->emoteIds[i] = id;
        w->emoteFrames[i] = id ? frame : -1;
    }
}

void StateLog(u32 blanks) {
    if (Port_EnvOn(Sw::StateHash) && MenuPhase_BattleReported() && Port_BattleSeqState() >= 2) {
        // Layout: two health words at 0, positions at 8 and 20, ticks at 32, the random state at
        // 40. Bytes 36 to 39 stay zero.
        u8 rec[48] = {};
        const s32 hp[2] = {BtlCharApi_GetHp(0), BtlCharApi_GetHp(1)};
        std::memcpy(rec, hp, 8);
        for (int f = 0; f < 2; f++) {
            Vec4 p;
            BtlCharApi_GetPos(f, &p);
            const u32 bits[3] = {p.x.bits, p.y.bits, p.z.bits};
            std::memcpy(rec + 8 + 12 * f, bits, 12);
        }
        const u32 ticks = BtlSeq_GetClock()->ticks;
        std::memcpy(rec + 32, &ticks, 4);
        std::memcpy(rec + 40, &gPortRandNext, 8);
        Port_StateLog(blanks, rec, 48);
    } else {
        Port_StateLog(blanks, nullptr, 0);
    }
}
}  // namespace

u32 PortTrace_NetArrivedAt() { return sNetArrivedAt; }

void Port_Trace(u32 blanks) {
    // 1. Emote wheel seats.
    const bool emotes = Port_BattleSeqState() == kFightState && BtlEmote_AudioActive();
    PortInput_EmoteWheelSeats(emotes ? BtlEmote_WheelSeats() : 0);
    // 2. Sound world and emotes.
    BuildWorld(&sWorld, emotes);
    if (emotes) EmotePoses(&sWorld);
    PortAudio_FighterWorld(&sWorld);
    // 3. State log.
    StateLog(blanks);
    // 4. Online arrival.
    if (gProgress && MenuPhase_NetEntered() && !(gProgress->flags & kProgressFirstRun)) {
        // 0 means "not arrived yet", so only the first arrival is kept, while Port_NetArrived
        // below may be called on many blanks.
        if (!sNetArrivedAt) sNetArrivedAt = blanks;
        if (Port_NetWarp()) Port_NetArrived();
    }
    // 5. Unlock request from the overlay; without a save it is dropped.
    if (gPortUnlockAll.exchange(0) && gSaveData) {
        Save_UnlockAll(gSaveData.get());
        // Raised only after Save_UnlockAll returns, so a reader that sees 1 knows the call has
        // finished.
        gPortUnlockDone = 1;
        Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Out, "qor: everything unlocked (Save_UnlockAll)\n");
    }
    // 6. Traces and self-tests.
    DevHook_Blank(blanks);
}

void BlankWork_ResetForTest() {
    sNetArrivedAt = 0;
    gPortUnlockAll = 0;
    gPortUnlockDone = 0;
    PortReport_ResetForTest();
}
