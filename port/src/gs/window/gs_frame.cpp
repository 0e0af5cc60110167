// The end of a GS frame: the list goes to the back end, a new internal scale takes effect, and
// the frame-skip decision for the next frame is made; the held picture while the game waits
// for the network. The in-between pictures and their entry points are gs_interp_show.cpp's.
#include <SDL3/SDL.h>

#include <cstdio>

#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "gs/texture/gs_art.h"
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

// Portrait sprites of this frame: each side's group fades from its inner edge over 12 % of its
// width, in target pixels.
void PlacePortraits() {
    if (GsDraw_PortraitFrame() != gGsFrame) return;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    auto sideOf = [](const GsDraw &d) {
        return d.portrait[1] < 0 || (d.portrait[1] == 0 && d.portrait[0] > 0) ? 1 : 0;
    };
    for (u32 i = 0; i < gsDrawCount; i++) {
        const GsDraw &d = gsDraws[i];
        if (d.vu || d.native || (d.portrait[0] == 0 && d.portrait[1] == 0)) continue;
        int s = sideOf(d);
        for (u32 v = d.first; v < d.first + d.count && v < gsVertCount; v++) {
            if (gsVerts[v].x < lo[s]) lo[s] = gsVerts[v].x;
            if (gsVerts[v].x > hi[s]) hi[s] = gsVerts[v].x;
        }
    }
    for (u32 i = 0; i < gsDrawCount; i++) {
        GsDraw &d = gsDraws[i];
        if (d.vu || d.native || (d.portrait[0] == 0 && d.portrait[1] == 0)) continue;
        int s = sideOf(d);
        float fade = (hi[s] - lo[s]) * 0.12f * gsScale;
        d.portrait[0] = gsScale * (s ? hi[s] : lo[s]);
        d.portrait[1] = s ? -fade : fade;
    }
}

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
        PlacePortraits();
        if (b && b->frameEnd) {
            GsInterp_FrameEnd();  // presents (or shows the first in-between picture), applies the scale
        } else {
            GsDraw_FrameDone();
            GsGpu_ScaleApply();
        }
        GsArt_FrameEnd();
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
    u32 draws = gsDrawCount, verts = gsVertCount, uni = gsVuUniCount, vuVerts = gsVuVertCount, vuIdx = gsVuIdxCount;
    u32 skipped = gsSkipped, native = gsNative;
    int anchor = gsAnchor;
    u32 targetDraws[kGsTargetMax];
    for (int i = 0; i < kGsTargetMax; i++) targetDraws[i] = gsTargets[i].draws;
    gsDrawCount = gsVertCount = gsVuUniCount = gsVuVertCount = gsVuIdxCount = 0;
    b->frameEnd();
    gsDrawCount = draws;
    gsVertCount = verts;
    gsVuUniCount = uni;
    gsVuVertCount = vuVerts;
    gsVuIdxCount = vuIdx;
    gsSkipped = skipped;
    gsNative = native;
    gsAnchor = anchor;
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
