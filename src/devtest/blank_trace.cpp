// The per-blank traces and self-tests, at the hook table's per-blank point after the game's own
// per-blank work (menu/core/blank_work.cpp): the battle lines and dumps, the trace's fixtures and
// the self-tests that end the process.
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
#include "hook_entries.h"
#include "menu/core/blank_work.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "sys/heap.h"

namespace {
constexpr int kFightState = 3;

// Process lifetime (tests: PortTrace_ResetForTest).
int sTraceEvery = -1;  // QOR_TRACE, read once
int sLastSeq = -100;
u32 sEndAt;             // blank at which the battle sequence reached its end state (QOR_DUMP)
u32 sLastAtTick = ~0u;  // last clock tick QOR_AT looked at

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
            const int ok = DumpHeap(heap) & DumpRange(glob, reinterpret_cast<uintptr_t>(__data_start),
                                                      reinterpret_cast<uintptr_t>(_end));
            Port_Log(LogArea::Test, LogLevel::Debug, LogStream::Out, "qor: tick %u (vblank %u, seq %d): hp %d %d; %s\n",
                     tick, blanks, seq, BtlCharApi_GetHp(0), BtlCharApi_GetHp(1),
                     ok ? "heap and data written" : "dump skipped");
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
        Port_Log(LogArea::Test, LogLevel::Debug, LogStream::Out,
                 "qor: end of battle: gBtlSeq %p clock %08x %08x %08x %08x hp %d %d; heap dumped\n",
                 static_cast<const void *>(BtlSeq_GetClock()), cw[0], cw[1], cw[2], cw[3], BtlCharApi_GetHp(0),
                 BtlCharApi_GetHp(1));
        Port_ExitFlushed(ExitStatus::Ok);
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
        Port_ExitFlushed(ExitIf(Krv_RunRulesRegression() != 0, ExitStatus::TestFailed));
    // The story test takes precedence: its run is judged by its own line, not the audit's.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::BalanceAudit) && !Port_GetEnv(Sw::StoryBattleTest))
        Port_ExitFlushed(Krv_RunBalanceAudit());
    if (Port_EnvOn(Sw::TagCombatAudit) && ticks > 59)
        Port_ExitFlushed(ExitIf(TagBattle_RunCombatAudit() != 0, ExitStatus::TestFailed));
    if (Port_EnvOn(Sw::TagClashRegression) && ticks >= 150)
        Port_ExitFlushed(ExitIf(TagClash_RunRegression() != 0, ExitStatus::TestFailed));
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::ClashAnswerTest) && ticks >= 60)
        Port_ExitFlushed(ExitIf(ClashAnswers_RunRegression() != 0, ExitStatus::TestFailed));
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::TagClashSceneTest) && !Port_NetActive() && !Port_NetSession() &&
        ticks >= 180) {
        const auto r = TagClash_SceneStep(PortTrace_DecimalSwitch(Port_GetEnv(Sw::TagClashSceneTest)));
        if (r) Port_ExitFlushed(*r);
    }
    if (Port_GetEnv(Sw::StoryBattleTest) && !Port_GetEnv(Sw::StoryContinueTest) && ticks >= 60) {
        TEST_LINE(StoryPlay, Port_GetEnv(Sw::StoryBattleTest), ticks, BtlCharApi_GetChara(0), BtlCharApi_GetChara(1));
        Port_ExitFlushed(ExitStatus::Ok);
    }
}

// The overlay's notice handed over from the game thread, once, when the renderer has had the
// frame KRV_UI_NOTICE_TEST names (whole-program tests picture it a few frames later).
bool sUiNoticeSent;
void UiNoticeFixture() {
    if (sUiNoticeSent || !Port_EnvOn(Sw::RenderTest)) return;
    const int at = PortTrace_DecimalSwitch(Port_GetEnv(Sw::UiNoticeTest));
    if (at <= 0 || gGsFrame < static_cast<u32>(at)) return;
    sUiNoticeSent = true;
    Port_UiNotice("Overlay notice from the game");
}
}  // namespace

int PortTrace_DecimalSwitch(const char *v) {
    if (!v || !*v) return 0;
    errno = 0;
    char *end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // Anything but a whole decimal number in int range counts as 0.
    if (errno || end == v || *end || n < INT_MIN || n > INT_MAX) return 0;
    return static_cast<int>(n);
}

void BlankTrace_Blank(u32 blanks) {
    Traces(blanks);
    PortTrace_Fixtures(blanks);
    UiNoticeFixture();
    SelfTests();
}

void PortTrace_ResetForTest() {
    sTraceEvery = -1;
    sLastSeq = -100;
    sEndAt = 0;
    sLastAtTick = ~0u;
    sUiNoticeSent = false;
    BlankWork_ResetForTest();
    PortTraceFixtures_ResetForTest();
}
