// The vertical blank and frame pacing. Every wait of the game for the display's blank ends
// here: one blank polls the online layers, sleeps to a 59.94 Hz grid scaled by the game speed,
// drives the renderer's in-between frames and the feature hooks, ticks the network and the
// stream timers, and last runs the game's own blank handler.
#include "port/pacing/vblank.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>

#include "port/a11y/a11y_game.h"
#include "port/audio/adx_view.h"
#include "port/console/console_pad.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_entry.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/tagnet/tag_team_net.h"

// Process lifetime; the counters and the slept total only grow.
u32 gPortVBlanks;
u32 gPortLiveBlanks;
u64 gPortSleptNs;
u32 gPortPaceShiftNs;
int gPortResim;
namespace {
std::atomic<u32> sBlanksSeen;  // gPortVBlanks, for other threads
}  // namespace

u32 Port_VBlanksSeen() { return sBlanksSeen.load(std::memory_order_relaxed); }

namespace {
constexpr u64 kBlankNsTimesMilli = 16683350000ull;  // 59.94 Hz at speed 1,000
constexpr u64 kPaceWindowNs = 99999999;             // beyond this the grid is re-anchored
constexpr int kPaceWindowBlanks = 60;
constexpr int kSpeedMin = 50, kSpeedMax = 200;
constexpr int kTagRenderMilli = 1140;


u64 RealNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}
void RealSleep(u64 ns) {
    timespec req{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
    timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

constexpr PortBlankHooks kRealHooks = {
    RealNow,           RealSleep,        GsGpu_Enabled,  GsGpu_InterpPump,    Gs_RenderListWait,
    PortInput_Fresh,   Port_SessionPoll, Port_LobbyAuto, Port_NetActive,      Port_NetSession,
    Port_NetWarp,      Port_NetResim,    Port_NetSpecSkip, Port_NetSpeedMilli, Port_NetBeginTick,
    Port_SyncTest,     Port_Trace,       Port_TagCatchup, Port_TagBattleRenderActive,
    PortA11y_GameTick, PortPanels_GameTick, PortMods_GameTick,
};
PortBlankHooks sHooks = kRealHooks;

// Pacing state: lives for the process, re-anchored after a gap. The deadline is read by the
// render thread, hence atomic.
std::atomic<u64> sPaceNext{0};  // 0: no grid yet
std::atomic<u8> sPaceSlack{0};  // the last wait really slept
u64 sPacePrev;
u64 sPaceMin = ~0ull, sPaceMax;
u32 sPaceLate, sPaceReset;
int sPaceCount;
// 1 while the current session has set gPortResim, so it is cleared when the session ends.
bool sResimBySession;

// Settings read on first use, then cached (-1: not read yet).
std::atomic<int> sSpeedPercent{-1};
int sLateOn = -1;
int sLateOwed;  // 0..2 blank waits deferred to the next pad read

// The lag log: -1 not looked up yet.
std::atomic<int> sLagOn{-1};
std::atomic<u64> sLagStart{0};

PortVsyncHandler sVsyncHandler;
FILE *sPadTable;
bool sPadTableLooked;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool EnvSet(Sw sw) { return Port_GetEnv(sw) != nullptr; }

bool Pacing() { return sHooks.gpuEnabled() || EnvSet(Sw::Paced); }

void PrintWindow() {
    u64 lo = sPaceMin == ~0ull ? 0 : sPaceMin;
    fprintf(stderr,
            "pace: 60 vertical blanks: %u.%02u to %u.%02u ms apart, %u reached late (not waited for), "
            "%u new grids\n",
            static_cast<unsigned>(lo / 1000000), static_cast<unsigned>(lo / 10000 % 100),
            static_cast<unsigned>(sPaceMax / 1000000), static_cast<unsigned>(sPaceMax / 10000 % 100), sPaceLate,
            sPaceReset);
}

// Sleeps to the deadline of the grid. The deadline advances by whole periods from where it
// was, never from the wake-up, so the grid does not drift; it is re-anchored only after a
// gap of more than 100 ms either way.
void PaceWait() {
    u64 period = Port_BlankNs();
    u64 now = sHooks.now();
    u64 next = sPaceNext.load(std::memory_order_relaxed);
    if (gPortPaceShiftNs) {
        if (next) next += gPortPaceShiftNs;
        gPortPaceShiftNs = 0;
    }
    if (next && next <= now && now - next <= kPaceWindowNs) {
        next += period;
        sPaceLate++;
        sPaceSlack = 0;
    } else if (next > now && next - now <= kPaceWindowNs) {
        sHooks.sleep(next - now);
        u64 woke = sHooks.now();
        gPortSleptNs += woke - now;
        next += period;
        sPaceSlack = 1;
        now = woke;
    } else {
        next = now + period;
        sPaceReset++;
        sPaceSlack = 0;
    }
    sPaceNext.store(next, std::memory_order_relaxed);

    if (sPacePrev) {
        u64 d = now - sPacePrev;
        if (d < sPaceMin) sPaceMin = d;
        if (d > sPaceMax) sPaceMax = d;
    }
    sPacePrev = now;
    if (++sPaceCount >= kPaceWindowBlanks) {
        if (EnvSet(Sw::GsVerbose)) PrintWindow();
        sPaceMin = ~0ull;
        sPaceMax = 0;
        sPaceLate = sPaceReset = 0;
        sPaceCount = 0;
    }
}

// One full wait as a blank runs it: the in-between frames due before and after the sleep.
void PumpedWait() {
    bool gpu = sHooks.gpuEnabled();
    if (gpu) sHooks.interpPump(-1, 0);
    PaceWait();
    if (gpu) sHooks.interpPump(6, 0);
}

void PadTableBlank() {
    if (!sPadTableLooked) {
        sPadTableLooked = true;
        const char *path = Port_GetEnv(Sw::PadTable);
        if (path && path[0]) sPadTable = fopen(path, "wb");
    }
    if (!sPadTable) return;
    fwrite(Port_PadLastPackets(), 1, 2 * kPadPacketSize, sPadTable);
    fflush(sPadTable);
}

int ParseDecimal(const char *text) { return static_cast<int>(strtol(text, nullptr, 10)); }
}  // namespace

// ---- speed and late input ----

int Port_GameSpeed() {
    int s = sSpeedPercent.load(std::memory_order_relaxed);
    if (s < 0) {
        s = Clamp(Port_Setting("game_speed", 100), kSpeedMin, kSpeedMax);
        sSpeedPercent.store(s, std::memory_order_relaxed);
    }
    return s;
}

void Port_GameSpeedSet(int percent) {
    percent = Clamp(percent, kSpeedMin, kSpeedMax);
    if (percent == Port_GameSpeed()) return;
    sSpeedPercent.store(percent, std::memory_order_relaxed);
    Port_SettingSave("game_speed", percent);
}

int Port_SpeedMilli() {
    if (sHooks.tagRenderActive()) return kTagRenderMilli;
    if (sHooks.netSession() || sHooks.netActive()) return sHooks.netSpeedMilli();
    return Port_GameSpeed() * 10;
}

u64 Port_BlankNs() {
    int milli = Port_SpeedMilli();
    if (milli <= 0) milli = 1000;  // a broken session speed must not stop the clock
    return kBlankNsTimesMilli / static_cast<u64>(milli);
}

int Port_LateInput() {
    if (sLateOn < 0) {
        const char *env = Port_GetEnv(Sw::LateInput);
        int on = env ? ParseDecimal(env) : Port_Setting("late_input", 0);
        sLateOn = on ? 1 : 0;
    }
    return sLateOn;
}

void Port_LateInputSet(int on) {
    sLateOn = on ? 1 : 0;
    Port_SettingSave("late_input", sLateOn);
    Port_SettingsWrite();
}

void Port_PaceBeforePadRead() {
    if (sLateOwed > 0) {
        for (; sLateOwed > 0; sLateOwed--) PumpedWait();
        Port_LagMark('L');
        if (sHooks.gpuEnabled()) sHooks.inputFresh();
    }
    if (sPaceSlack) sHooks.renderListWait();
    Port_LagMark('R');
}

// ---- deadline queries (also read from the render thread) ----

u32 Port_VBlankUsLeft() {
    u64 next = sPaceNext.load(std::memory_order_relaxed);
    u64 now = sHooks.now();
    if (next <= now || next - now > kPaceWindowNs) return 0;
    return static_cast<u32>((next - now) / 1000);
}

u32 Port_PaceBehindUs() {
    u64 next = sPaceNext.load(std::memory_order_relaxed);
    if (!next) return 0;
    u64 now = sHooks.now();
    if (next > now || now - next > kPaceWindowNs) return 0;
    return static_cast<u32>((now - next) / 1000);
}

void Port_PaceNetworkResume(u64 waitedNs) {
    u64 next = sPaceNext.load(std::memory_order_relaxed);
    u64 now = sHooks.now();
    if (next && next <= now) {
        u64 overdue = now - next;
        sPaceNext.store(next + (waitedNs < overdue ? waitedNs : overdue), std::memory_order_relaxed);
    }
    gPortSleptNs += waitedNs;
}

// ---- lag log ----

namespace {
u32 LagMicros() {
    u64 now = sHooks.now();
    u64 start = 0;
    if (sLagStart.compare_exchange_strong(start, now)) start = now;
    return static_cast<u32>((now - start) / 1000);
}
}  // namespace

void Port_LagMark(char mark) {
    int on = sLagOn.load(std::memory_order_relaxed);
    if (on < 0) {
        on = EnvSet(Sw::LagLog) ? 1 : 0;
        sLagOn.store(on, std::memory_order_relaxed);
    }
    if (!on) return;
    fprintf(stderr, "lag %c %u %u\n", mark, LagMicros(), gGsFrame);
}

void Port_LagNote(char mark, u64 value) {
    if (!EnvSet(Sw::LagLog)) return;
    fprintf(stderr, "lag %c %u %u %llu\n", mark, LagMicros(), gGsFrame, static_cast<unsigned long long>(value));
}

// ---- stream timers ----

void Port_AdxTick() {
    for (PortAdxView &v : std::span(Port_AdxViews(), kPortAdxViews)) {
        if (v.stat != kPortAdxPlaying || v.paused) continue;
        v.played++;
        if (v.left > 0 && --v.left == 0) v.stat = kPortAdxEnded;
    }
}

// ---- the blank ----

void Port_VBlank() {
    Port_QuitIfRequested();  // a close of the window ends the game here, between frames
    Port_LagMark('W');
    sHooks.sessionPoll();
    sHooks.lobbyAuto();
    bool warp = sHooks.netWarp() != 0;

    bool skip;
    if (sHooks.netResim()) {
        skip = true;
        gPortResim = 1;
        sResimBySession = true;
    } else {
        skip = sHooks.netSpecSkip() != 0;
        if (skip || sHooks.netSession()) {
            gPortResim = warp || skip;
            sResimBySession = true;
        } else if (sResimBySession) {
            // Differs from the console port: the flag was left as the session's last blank set
            // it, so every later blank counted as a re-simulation.
            gPortResim = 0;
            sResimBySession = false;
        }
    }

    bool gpu = sHooks.gpuEnabled() != 0;
    bool wait = false, deferred = false;
    if (Pacing()) {
        if (sHooks.tagCatchup()) {
            sLateOwed = 0;
            sPaceNext.store(0, std::memory_order_relaxed);
        } else if (warp || skip || EnvSet(Sw::Uncapped)) {
        } else if (Port_LateInput() && !sHooks.netSession() && sLateOwed < 2) {
            sLateOwed++;
            deferred = true;
        } else {
            wait = true;
        }
    } else if (sHooks.tagCatchup()) {
        sLateOwed = 0;
        sPaceNext.store(0, std::memory_order_relaxed);
    }

    bool pump = gpu && !warp && !skip;
    if (pump && !deferred) sHooks.interpPump(-1, 0);
    if (wait) PaceWait();
    if (pump) sHooks.interpPump(6, 0);

    sHooks.a11yTick();
    sHooks.panelsTick();
    sHooks.modsTick();
    PadTableBlank();
    Port_LagMark('V');

    gPortVBlanks++;
    sBlanksSeen.store(gPortVBlanks, std::memory_order_relaxed);
    if (!gPortResim) gPortLiveBlanks++;
    sHooks.netBeginTick(gPortVBlanks);
    Port_AdxTick();
    sHooks.syncTest(gPortVBlanks);
    sHooks.trace(gPortVBlanks);

    if (sVsyncHandler) sVsyncHandler(0);
}

extern "C" int sceGsSyncV(int) {
    Port_VBlank();
    return 0;
}

extern "C" PortVsyncHandler sceGsSyncVCallback(PortVsyncHandler handler) {
    PortVsyncHandler old = sVsyncHandler;
    sVsyncHandler = handler;
    return old;
}

// ---- tests ----

PortBlankHooks Port_BlankRealHooks() { return kRealHooks; }

void Port_BlankSetHooksForTest(const PortBlankHooks *hooks) { sHooks = hooks ? *hooks : kRealHooks; }

void Port_VBlankResetForTest() {
    gPortVBlanks = gPortLiveBlanks = 0;
    sBlanksSeen.store(0, std::memory_order_relaxed);
    gPortSleptNs = 0;
    gPortPaceShiftNs = 0;
    gPortResim = 0;
    sPaceNext = 0;
    sPaceSlack = 0;
    sPacePrev = 0;
    sPaceMin = ~0ull;
    sPaceMax = 0;
    sPaceLate = sPaceReset = 0;
    sPaceCount = 0;
    sResimBySession = false;
    sSpeedPercent = -1;
    sLateOn = -1;
    sLateOwed = 0;
    sLagOn = -1;
    sLagStart = 0;
    sVsyncHandler = nullptr;
    if (sPadTable) fclose(sPadTable);
    sPadTable = nullptr;
    sPadTableLooked = false;
}
