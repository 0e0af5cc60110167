// The end of a GS frame: the list goes to the back end, a new internal scale takes effect, and
// the frame-skip decision for the next frame is made; the held picture while the game waits
// for the network. The in-between pictures and their entry points are gs_interp_show.cpp's.
#include <SDL3/SDL.h>

#include <cstdio>

#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_passes.h"
#include "gs/interp/gs_interp.h"
#include "gs_start.h"
#include "gs_window.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/video.h"
#include "port/overlay/overlay.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"

namespace {
// Process lifetime: frame-skip state.
struct Skip {
    int frame;  // the current frame is skipped
    int run;    // consecutive skipped frames
    u32 count;  // skipped frames since the last log
};
Skip sSkip;

// Process lifetime: the held picture.
u64 sLastHoldNs;
int (*sOverlayOpen)() = Port_OverlayOpen;

constexpr int kSkipRunMax = 4;
constexpr u64 kHoldGapNs = 32999999;

void SkipDecide() {
    u32 behind = Port_PaceBehindUs();
    bool overlay = sOverlayOpen() != 0;
    bool skip = false;
    if (GsDraw_FrameSkip() && !Port_GetEnv(Sw::Uncapped))
        skip = !Port_GetEnv(Sw::Shot) && !overlay && behind > Port_BlankNs() / 1000 && sSkip.run < kSkipRunMax;
    if (Port_TagBattleRenderActive() && Port_TagCatchup() && !overlay) skip = sSkip.run < kSkipRunMax;
    if (Port_GetEnv(Sw::SkipForce)) skip = !sSkip.frame;
    sSkip.run = skip ? sSkip.run + 1 : 0;
    if (skip) sSkip.count++;
    sSkip.frame = skip ? 1 : 0;
    if (Port_GetEnv(Sw::GsVerbose) && gGsFrame % 120 == 0 && sSkip.count) {
        fprintf(stderr,
                "skip: %u ticks were not shown in the last 120 pictures (the game was %u.%u ms behind just now)\n",
                sSkip.count, behind / 1000, behind / 100 % 10);
        sSkip.count = 0;
    }
}
}  // namespace

int GsDraw_SkipFrame() { return sSkip.frame; }

void GsGpu_FrameEnd() {
    u64 t0 = SDL_GetTicksNS();
    const GsBackend *b = GsDraw_Backend();
    if (gGsResim) return;  // a re-simulated frame is never shown and decides no skip
    if (sSkip.frame) {
        if (GsInterp_Pending()) GsGpu_InterpPump(0, 1);
        GsInterp_Forget();
        GsDraw_FrameDone();
    } else {
        GsPass_ListEnd();
        if (b && b->frameEnd) {
            GsInterp_FrameEnd();  // presents (or shows the first in-between picture), applies the scale
        } else {
            GsDraw_FrameDone();
            GsGpu_ScaleApply();
        }
        GsPass_FrameShown();
    }
    GsDraw_Stats().endNs += SDL_GetTicksNS() - t0;
    SkipDecide();
}

void Gs_HoldFrame() {
    const GsBackend *b = GsDraw_Backend();
    if (!b || !b->frameEnd) return;
    u64 now = SDL_GetTicksNS();
    if (sLastHoldNs && now - sLastHoldNs <= kHoldGapNs) return;
    if (Gs_RenderThreaded() && !Gs_OnRenderThread() && GsGpu_BackendIsGl()) return;  // the context is not ours
    sLastHoldNs = now;
    Gs_RenderIdle();
    u32 draws = gsList.drawCount, verts = gsList.vertCount, uni = gsList.vuUniCount, vuVerts = gsList.vuVertCount,
        vuIdx = gsList.vuIdxCount;
    u32 skipped = gsList.skipped, native = gsList.native;
    int anchor = gsList.anchor;
    u32 targetDraws[kGsTargetMax];
    for (int i = 0; i < kGsTargetMax; i++) targetDraws[i] = gsTargets[i].draws;
    gsList.drawCount = gsList.vertCount = gsList.vuUniCount = gsList.vuVertCount = gsList.vuIdxCount = 0;
    b->frameEnd(gsList);
    gsList.drawCount = draws;
    gsList.vertCount = verts;
    gsList.vuUniCount = uni;
    gsList.vuVertCount = vuVerts;
    gsList.vuIdxCount = vuIdx;
    gsList.skipped = skipped;
    gsList.native = native;
    gsList.anchor = anchor;
    for (int i = 0; i < kGsTargetMax; i++) gsTargets[i].draws = targetDraws[i];
}

void GsGpu_HoldFrame() { Gs_HoldFrame(); }

void GsGpu_InputPump() {
    if (GsDraw_Window()) GsDraw_PollEvents();
}

void GsGpu_FrameEndResetForTest() {
    sSkip = Skip{};
    sLastHoldNs = 0;
}

void GsGpu_SetOverlayQueryForTest(int (*open)()) { sOverlayOpen = open ? open : Port_OverlayOpen; }
