// In-between pictures: the timing side. At a frame end the frame is recorded and the first in-between picture is
// shown at once; the others, and the real frame last, are shown by the pump at even spacing over the frame's
// blanks, each started one picture-time early and never eating into the last 0.7 ms before a pacing deadline.
// A frame that cannot be blended is shown at frame end and shown again in the in-between slot.
#include <SDL3/SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"

namespace {
constexpr u64 kTookMaxNs = 4000000;   // the first picture's time is the estimate for the rest
constexpr u64 kReserveNs = 700000;    // kept free before every pacing deadline
constexpr u64 kRunSleepNs = 1000000;  // the render thread's wait steps, with input pumped between
constexpr u32 kStatsPeriod = 300;

u64 RealNow() { return SDL_GetTicksNS(); }
void RealSleepUntil(u64 ns) {
    u64 now = SDL_GetTicksNS();
    if (ns > now) SDL_DelayPrecise(ns - now);
}
constexpr GsInterpClock kRealClock = {RealNow, RealSleepUntil, Port_VBlankUsLeft};
GsInterpClock sClock = kRealClock;

// One tick's pictures; lives from a frame end to the real frame's presentation.
struct Tick {
    int next;    // picture to show next, 0 none
    int repeat;  // the frame was not blended: its pictures repeat the real frame
    int steps;
    u64 clockStarted, blendShown, blendTook;
    u32 lastBlank;
};
Tick sT;
// Written by the game thread while the render thread shows pictures: a new frame waits.
std::atomic<int> sHurry;
int sDropWarned;

FILE *sPresentLog;
int sPresentLogTried;

bool Unlimited() { return gsInterp >= 4; }
u64 CapTook(u64 ns) { return !Unlimited() && ns > kTookMaxNs ? kTookMaxNs : ns; }

void ZeroCounts() {
    gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = gsList.drawCount = 0;
}

int ListHoldsAnything() {
    return gsList.vertCount || gsList.vuVertCount || gsList.vuIdxCount || gsList.vuUniCount || gsList.drawCount;
}

void PresentLog(char kind) {
    if (!sPresentLog) {
        if (sPresentLogTried) return;
        sPresentLogTried = 1;
        const char *path = Port_GetEnv(Sw::PresentLog);
        if (!path || !*path) return;
        sPresentLog = fopen(path, "w");
        if (!sPresentLog) {
            fprintf(stderr, "qor: smooth motion: cannot write the presentation log %s\n", path);
            return;
        }
        setvbuf(sPresentLog, nullptr, _IOLBF, 0);
    }
    fprintf(sPresentLog, "%llu %c %u\n", static_cast<unsigned long long>(sClock.now() / 1000), kind, gPortVBlanks);
}

// One presentation through the back end; its time feeds the cost budget.
void Present() {
    const GsBackend *b = GsDraw_Backend();
    u64 t0 = sClock.now();
    if (b && b->frameEnd) b->frameEnd(gsList);
    else GsDraw_FrameDone();
    interp_cost(sClock.now() - t0);
}

// After a real frame: a new internal scale takes effect, the menu texts take their step.
int AfterReal() {
    int scaled = GsGpu_ScaleApply();
    if (!Port_NetSession()) MenuText_Poll();
    return scaled;
}

// The real frame at frame end; with repeat the pump shows it again in the in-between slot.
void PresentRealNow(int repeat) {
    sT.clockStarted = sClock.now();
    Present();
    u64 took = sClock.now() - sT.clockStarted;
    PresentLog('S');
    int scaled = AfterReal();
    if (repeat && !scaled) {
        sT.blendShown = sClock.now();
        sT.blendTook = CapTook(took);
        sT.repeat = 1;
        sT.next = 2;
    }
}

int WindowHidden() {
    SDL_Window *w = GsDraw_Window();
    return w && (SDL_GetWindowFlags(w) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) ? 1 : 0;
}

void Stats() {
    if (gInterpTicks++ % kStatsPeriod != kStatsPeriod - 1) return;
    fprintf(stderr, "interp: %u in-between pictures shown, %u ticks without; blocks: %u blended, %u not\n",
            gInterpShown, gInterpSkipped, gInterpPaired, gInterpUnpaired);
    fprintf(stderr, "interp:   of those without a partner, %u moved with the camera\n", gInterpCamera);
    fprintf(stderr,
            "interp:   effects and 2D: %u triangles, %u moved, %u still; not paired: %u new kind, %u too far, %u other "
            "texture piece, %u none free\n",
            gInterpTris, gInterpTrisBlended, gInterpWhy[3], gInterpWhy[0], gInterpWhy[1], gInterpWhy[2], gInterpWhy[4]);
    fprintf(stderr, "interp:   pieces moved by the camera's change: %u, of them of kinds that stand still: %u\n",
            gInterpTrisCamera, gInterpStatic);
    fprintf(stderr, "interp:   ticks where the camera's way went through the scenery: %u; cuts: %u\n", gInterpThrough,
            gInterpCuts);
    gInterpStatic = gInterpTrisCamera = gInterpTrisBlended = gInterpTris = 0;
    for (u32 &w : gInterpWhy) w = 0;
    gInterpCamera = gInterpUnpaired = gInterpPaired = 0;
}

// Time of in-between picture `step`.
double PictureT(int step) {
    double fixed;
    if (interp_forced_t(&fixed)) return fixed;
    if (Unlimited()) {
        u64 tick = GsInterp_TickNs(), now = sClock.now();
        if (tick == 0) return 1.0;
        if (now < sT.clockStarted) return 0.0;
        double t = static_cast<double>(now - sT.clockStarted) / static_cast<double>(tick);
        return t > 1.0 ? 1.0 : t;
    }
    return static_cast<double>(step) / sT.steps;
}

// When the pending picture is due: spread evenly over the tick, started one picture-time early.
u64 DueNs() {
    u64 slot = GsInterp_TickNs() / static_cast<u64>(sT.steps > 0 ? sT.steps : 1);
    u64 due = sT.blendShown + static_cast<u64>(sT.next - 1) * slot;
    return due > sT.blendTook ? due - sT.blendTook : 0;
}

// Mode 4 keeps showing in-between pictures while one more fits before the tick's end.
int UnlimitedRoom(u64 now) {
    u64 tick = GsInterp_TickNs();
    return sT.blendTook < tick && now - sT.clockStarted < tick - sT.blendTook;
}
}  // namespace

void GsInterp_FrameEnd() {
    if (sT.next && ListHoldsAnything()) sT.next = 0;  // pictures of the last tick never shown: dropped
    interp_mode_read();
    if (gsInterp == 0) {
        if (GsInterp_PrevCount() || sT.next) interp_forget();
        PresentRealNow(0);
        return;
    }
    if (!interp_alloc()) {
        PresentRealNow(0);
        return;
    }
    u32 blank = gPortVBlanks;
    sT.steps = interp_frame_steps(blank - sT.lastBlank, WindowHidden());
    sT.lastBlank = blank;
    interp_signatures();
    interp_prims();
    if (sT.steps < 2) {
        interp_remember();
        ++gInterpSkipped;
        PresentRealNow(0);
        return;
    }
    double t = 1.0 / sT.steps;
    interp_forced_t(&t);
    if (interp_build(t, 1)) {
        interp_counts_save();
        sT.clockStarted = sClock.now();
        sT.repeat = 0;
        interp_show(1);
        sT.blendShown = sClock.now();
        sT.blendTook = CapTook(sT.blendShown - sT.clockStarted);
        sT.next = 2;
        if (Port_GetEnv(Sw::InterpLog)) Stats();
        return;  // the real frame is the pump's last picture
    }
    interp_remember();
    ++gInterpSkipped;
    if (!gsList.drawCount || Port_GetEnv(Sw::InterpRealOnly) || Port_GetEnv(Sw::InterpNoRepeat)) {
        PresentRealNow(0);
        return;
    }
    interp_counts_save();
    PresentRealNow(1);
}

void interp_show(int step) {
    if (sT.repeat) {
        Present();
        PresentLog(step < sT.steps ? 'D' : 'R');
        if (step >= sT.steps) sT.repeat = 0;
        return;
    }
    if (step < sT.steps) {
        Vtx *ownVerts = gsList.verts;
        Vu0Uniform *ownBlocks = gsList.vuUni;
        double t = PictureT(step);
        if (step > 1) interp_build(t, 0);
        if (Port_GetEnv(Sw::InterpStepLog))
            fprintf(stderr, "step %d of %d, t %.3f, frame %u\n", step, sT.steps, t, gGsFrame);
        if (!Port_GetEnv(Sw::Interp3d)) {
            interp_build_verts(t);
            if (Vtx *verts = GsInterp_BlendVerts()) {
                std::lock_guard<std::mutex> lk(GsDraw_WallLock());
                interp_wall_into_locked(verts, Port_GetEnv(Sw::InterpWallTest) != nullptr, t);
                gsList.verts = verts;
            }
        }
        gsList.vuUni = const_cast<Vu0Uniform *>(GsInterp_Blend());  // the back end only reads the blocks
        if (Port_GetEnv(Sw::InterpRealOnly)) GsDraw_FrameDone();
        else Present();
        interp_wall_restore();
        gsList.verts = ownVerts;
        gsList.vuUni = ownBlocks;
        PresentLog('B');
        ++gInterpShown;
        return;
    }
    interp_remember();
    if (!Port_GetEnv(Sw::InterpWallGame)) {
        std::lock_guard<std::mutex> lk(GsDraw_WallLock());
        interp_wall_into_locked(gsList.verts, 1, 1.0);
    }
    Present();
    interp_wall_restore();
    PresentLog('R');
    AfterReal();
}

int interp_show_next() {
    int step = sT.next;
    if (step <= 0) return 0;
    if (step >= sT.steps && Port_GetEnv(Sw::InterpOnly)) {
        sT.next = 0;
        sT.repeat = 0;
        interp_counts_restore();
        interp_remember();
        ZeroCounts();
        return 0;
    }
    interp_counts_restore();
    sT.next = step >= sT.steps ? 0 : step + 1;
    interp_show(step);
    return 1;
}

void interp_pump(int ahead_ms, int all) {
    if (!sT.next) return;
    if (ListHoldsAnything()) {
        if (!sDropWarned) {
            sDropWarned = 1;
            fprintf(stderr, "qor: interp: draws recorded before the tick's pictures were shown; they are dropped\n");
        }
        sT.next = 0;
        return;
    }
    const bool uncapped = Port_GetEnv(Sw::Uncapped) != nullptr;
    while (sT.next) {
        u64 now = sClock.now();
        u64 due = DueNs();
        if (Unlimited()) {
            if (all) {
                sT.next = sT.steps;
            } else {
                if (ahead_ms < 0 && static_cast<u64>(sClock.usLeft()) * 1000 < 2 * sT.blendTook + kReserveNs) return;
                if (!UnlimitedRoom(now)) {
                    sT.next = sT.steps;
                    all = 1;
                }
            }
        } else if (all) {
            sT.next = sT.steps;
        } else if (!uncapped) {
            if (ahead_ms < 0) {
                u64 need = (due > now ? due - now : 0) + sT.blendTook + kReserveNs;
                if (static_cast<u64>(sClock.usLeft()) * 1000 < need) return;
            } else if (due > now + static_cast<u64>(ahead_ms) * 1000000) {
                return;
            }
            if (due > now) sClock.sleepUntil(due);
        }
        u64 t0 = sClock.now();
        if (!interp_show_next()) return;
        if (Unlimited()) {
            sT.blendTook = sClock.now() - t0;
            if (ahead_ms >= 0 && !all) return;
        }
    }
}

int GsInterp_Pending() { return sT.next != 0; }
int GsInterp_Steps() { return sT.steps; }
int GsInterp_Next() { return sT.next; }

void interp_show_forget() {
    sT.next = 0;
    sT.repeat = 0;
}

void GsGpu_InterpPump(int msAhead, int all) {
    if (!sT.next || !GsDraw_Backend() || (Gs_RenderThreaded() && !Gs_OnRenderThread())) return;
    interp_pump(msAhead, all);
}

void GsGpu_InterpHurry(int urgent) { sHurry.store(urgent != 0, std::memory_order_relaxed); }

void GsGpu_InterpPreempt() {
    if (Gs_RenderThreaded()) {
        if (Unlimited()) sHurry.store(1, std::memory_order_relaxed);
        return;
    }
    GsGpu_InterpPump(0, 1);
}

// The render thread waits for each picture's due time itself, pumping input between short sleeps; a waiting
// frame hurries it to the real frame.
void GsGpu_InterpRun() {
    const bool uncapped = Port_GetEnv(Sw::Uncapped) != nullptr;
    while (sT.next && GsDraw_Backend()) {
        if (!Unlimited() && !uncapped) {
            u64 due = DueNs();
            for (u64 now = sClock.now(); now < due && !sHurry.load(std::memory_order_relaxed); now = sClock.now()) {
                sClock.sleepUntil(due - now > kRunSleepNs ? now + kRunSleepNs : due);
                PortInput_Pump();
            }
        }
        u64 now = sClock.now();
        if (sHurry.load(std::memory_order_relaxed) || (Unlimited() && !UnlimitedRoom(now))) sT.next = sT.steps;
        u64 t0 = sClock.now();
        if (!interp_show_next()) break;
        if (Unlimited()) sT.blendTook = sClock.now() - t0;
    }
    sHurry.store(0, std::memory_order_relaxed);
}

void GsInterp_SetClockForTest(const GsInterpClock *clock) { sClock = clock ? *clock : kRealClock; }

void GsInterp_ShowResetForTest() {
    sT = Tick{};
    sHurry.store(0);
    sDropWarned = 0;
    if (sPresentLog) fclose(sPresentLog);
    sPresentLog = nullptr;
    sPresentLogTried = 0;
    gInterpShown = gInterpSkipped = gInterpTicks = 0;
    sClock = kRealClock;
}
