// The per-blank work beside the menu phase: the audio world from the fighters' positions, the
// state log, the online arrival, the overlay's unlock request, then the traces and self-tests.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/action/btl_hit.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "devtest/krv_selftest.h"
#include "devtest/tag_audit.h"
#include "menu/core/progress.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/menu_phase.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/fpu/host_float.h"
#include "port/gs/input.h"
#include "port/netplay/net_session.h"
#include "port/voice/voice_chat.h"
#include "sys/heap.h"
#include "sys/save.h"
std::atomic<int> gPortUnlockAll;
std::atomic<int> gPortUnlockDone;

namespace {
constexpr int kFightState = 3;
constexpr int kMaxActors = 10;

// Process lifetime.
u32 sNetArrivedAt;
int sTraceEvery = -1;  // QOR_TRACE, read once
int sLastSeq = -100;
u32 sEndAt;          // blank at which the battle sequence reached its end state (QOR_DUMP)
u32 sLastAtTick = ~0u;  // last clock tick QOR_AT looked at

// The audio world, rebuilt every blank (positions are 16-byte vectors as the audio side reads them).
struct AudioWorld {
    int mode, listener, second, count;
    float pos[kMaxActors * 4];
    u8 alive[kMaxActors];
};

void BuildWorld(AudioWorld *w, bool emotes) {
    std::memset(w, 0, sizeof *w);
    w->second = -1;
    if (!Battle_IsRunning() || BtlSeq_GetState() != kFightState) return;
    const bool split = Battle_IsSplitScreen() != 0;
    if (TagBattle_Active()) {
        w->mode = 2;
        w->listener = TagBattle_ViewActor();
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
    if (w->count > kMaxActors) w->count = kMaxActors;
    for (int i = 0; i < w->count; i++) {
        Vec4 p;
        BtlCharApi_GetBasePos(i, &p);
        w->pos[4 * i] = Port_HostFloat(p.x);
        w->pos[4 * i + 1] = Port_HostFloat(p.y);
        w->pos[4 * i + 2] = Port_HostFloat(p.z);
        w->alive[i] = BtlCharApi_GetHp(i) > 0;
    }
}

void StateLog(u32 blanks) {
    if (Port_EnvOn(Sw::StateHash) && MenuPhase_BattleReported() && Port_BattleSeqState() >= 2) {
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

// Writes [from, to) of the memory image to a file; 0 when it cannot be written (skipped quietly).
int DumpRange(const char *path, u64 from, u64 to) {
    if (!from || to <= from) return 0;
    FILE *f = std::fopen(path, "wb");
    if (!f) return 0;
    const size_t n = static_cast<size_t>(to - from);
    const size_t wrote = std::fwrite(reinterpret_cast<const void *>(static_cast<uintptr_t>(from)), 1, n, f);
    return std::fclose(f) == 0 && wrote == n;
}
int DumpHeap(const char *path) { return DumpRange(path, gHeapStart[0], gHeapEnd[0]); }

// QOR_AT: "t1,t2,..." (any base); 1 when `tick` is listed.
bool TickListed(u32 tick) {
    const char *s = Port_GetEnv(Sw::DumpAt);
    while (s && *s) {
        char *end;
        const unsigned long v = std::strtoul(s, &end, 0);
        if (end == s) {
            s++;
            continue;
        }
        if (v == tick) return true;
        s = end;
    }
    return false;
}

void Dumps(u32 blanks, int seq) {
    if (seq < 0) return;
    if (Port_GetEnv(Sw::DumpAt)) {
        const u32 tick = BtlSeq_GetClock()->ticks;
        if (tick != sLastAtTick && TickListed(tick)) {
            char heap[64], glob[64];
            std::snprintf(heap, sizeof heap, "port/build/heap_%u.bin", tick);
            std::snprintf(glob, sizeof glob, "port/build/glob_%u.bin", tick);
            const int ok = DumpHeap(heap) &
                           DumpRange(glob, reinterpret_cast<uintptr_t>(__data_start), reinterpret_cast<uintptr_t>(_end));
            std::printf("qor: tick %u (vblank %u, seq %d): hp %d %d; %s\n", tick, blanks, seq, BtlCharApi_GetHp(0),
                        BtlCharApi_GetHp(1), ok ? "heap and data written" : "dump skipped");
        }
        sLastAtTick = tick;
    }
    if (const char *path = Port_GetEnv(Sw::DumpEnd)) {
        if (seq != 6) return;
        if (!sEndAt) sEndAt = blanks;
        if (blanks - sEndAt < 600) return;
        DumpHeap(path);
        u32 cw[4];
        std::memcpy(cw, BtlSeq_GetClock(), sizeof cw);
        std::printf("qor: end of battle: gBtlSeq %p clock %08x %08x %08x %08x hp %d %d; heap dumped\n",
                    static_cast<const void *>(BtlSeq_GetClock()), cw[0], cw[1], cw[2], cw[3], BtlCharApi_GetHp(0),
                    BtlCharApi_GetHp(1));
        Port_ExitFlushed(0);
    }
}

void Traces(u32 blanks) {
    const int seq = Port_BattleSeqState();
    if (Port_EnvOn(Sw::TraceSeq) && seq != sLastSeq) {
        if (seq >= 0) TEST_LINE(SeqStateBegins, seq, blanks);
        sLastSeq = seq;
    }
    if (sTraceEvery < 0) {
        const char *v = Port_GetEnv(Sw::Trace);
        const long n = v ? std::strtol(v, nullptr, 0) : 0;
        sTraceEvery = n >= 1 && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
    }
    if (sTraceEvery > 0 && seq >= 2 && MenuPhase_BattleReported() && blanks % static_cast<u32>(sTraceEvery) == 0) {
        const BtlClock *c = BtlSeq_GetClock();
        u32 cw[4];
        std::memcpy(cw, c, sizeof cw);
        Vec4 p0, p1;
        BtlCharApi_GetPos(0, &p0);
        BtlCharApi_GetPos(1, &p1);
        TEST_LINE(BlankTrace, blanks, seq, cw[0], cw[1], cw[2], cw[3], BtlCharApi_GetHp(0), BtlCharApi_GetHp(1),
                  p0.x.bits, p0.y.bits, p0.z.bits, p1.x.bits, p1.y.bits, p1.z.bits);
        PortTrace_CamLines(blanks);
    }
    Dumps(blanks, seq);
}

void SelfTests() {
    if (!Battle_IsRunning() || BtlSeq_GetState() != kFightState) return;
    const u32 ticks = BtlSeq_GetClock()->ticks;
    if (Port_EnvOn(Sw::TestRules) && !Port_NetActive() && !Port_NetSession() && ticks > 149)
        Port_ExitFlushed(Krv_RunRulesRegression() ? 3 : 0);
    // The story test takes precedence: its run is judged by its own line, not the audit's.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::BalanceAudit) && !Port_GetEnv(Sw::StoryBattleTest))
        Port_ExitFlushed(Krv_RunBalanceAudit());
    if (Port_EnvOn(Sw::TagCombatAudit) && ticks > 59) Port_ExitFlushed(TagBattle_RunCombatAudit() ? 3 : 0);
    if (Port_EnvOn(Sw::TagClashRegression) && ticks >= 150) Port_ExitFlushed(TagClash_RunRegression() ? 3 : 0);
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::ClashAnswerTest) && ticks >= 60)
        Port_ExitFlushed(ClashAnswers_RunRegression() ? 3 : 0);
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::TagClashSceneTest) && !Port_NetActive() && !Port_NetSession() &&
        ticks >= 180) {
        const int r = TagClash_SceneStep(PortTrace_DecimalSwitch(Port_GetEnv(Sw::TagClashSceneTest)));
        if (r >= 0) Port_ExitFlushed(r);
    }
    if (Port_GetEnv(Sw::StoryBattleTest) && !Port_GetEnv(Sw::StoryContinueTest) && ticks >= 60) {
        TEST_LINE(StoryPlay, Port_GetEnv(Sw::StoryBattleTest), ticks, BtlCharApi_GetChara(0), BtlCharApi_GetChara(1));
        Port_ExitFlushed(0);
    }
}
}  // namespace

u32 PortTrace_NetArrivedAt() { return sNetArrivedAt; }

int PortTrace_DecimalSwitch(const char *v) {
    if (!v || !*v) return 0;
    errno = 0;
    char *end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // Anything but a whole decimal number in int range counts as 0.
    if (errno || end == v || *end || n < INT_MIN || n > INT_MAX) return 0;
    return static_cast<int>(n);
}

void Port_Trace(u32 blanks) {
    // 1. Emote wheel seats.
    const bool emotes = Port_BattleSeqState() == kFightState && BtlEmote_AudioActive();
    PortInput_EmoteWheelSeats(emotes ? BtlEmote_WheelSeats() : 0);
    // 2. Audio world.
    static AudioWorld w;
    BuildWorld(&w, emotes);
    const bool local = w.mode == 0;
    PortVoice_World(w.mode, w.listener, local ? 0 : w.count, w.pos);
    PortAudio_World(2, w.listener, w.second, w.count, w.pos, w.alive);
    // 3. Emotes.
    if (emotes) {
        int ids[kMaxActors] = {}, frames[kMaxActors];
        for (int i = 0; i < w.count; i++) {
            frames[i] = -1;
            if (!w.alive[i]) continue;
            int id = 0, frame = -1;
            BtlEmote_Pose(i, &id, &frame);
            ids[i] = id;
            frames[i] = id ? frame : -1;
        }
        PortAudio_Emotes(w.count, ids, frames, w.pos, w.listener, w.second);
    } else {
        PortAudio_Emotes(0, nullptr, nullptr, nullptr, w.listener, w.second);
    }
    // 4. State log.
    StateLog(blanks);
    // 5. Online arrival.
    if (gProgress && MenuPhase_NetEntered() && !(gProgress->flags & kProgressFirstRun)) {
        if (!sNetArrivedAt) sNetArrivedAt = blanks;
        if (Port_NetWarp()) Port_NetArrived();
    }
    // 6. Unlock request from the overlay; without a save it is dropped.
    if (gPortUnlockAll.exchange(0) && gSaveData) {
        Save_UnlockAll(gSaveData.get());
        gPortUnlockDone = 1;
        std::printf("qor: everything unlocked (Save_UnlockAll)\n");
    }
    // 7. Traces and self-tests.
    Traces(blanks);
    PortTrace_Fixtures(blanks);
    SelfTests();
}

void PortTrace_ResetForTest() {
    sNetArrivedAt = 0;
    sTraceEvery = -1;
    sLastSeq = -100;
    sEndAt = 0;
    sLastAtTick = ~0u;
    gPortUnlockAll = 0;
    gPortUnlockDone = 0;
    PortReport_ResetForTest();
    PortTraceFixtures_ResetForTest();
}
