// Wide-screen placement speed: one 2-D primitive (a sprite's six vertices) placed around its
// pivot, and one menu panel cut and lengthened with its mirrored strips.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_wide.h"
#include "port/core/menu_phase.h"
#include "port/pacing/aspect.h"

namespace {
void Sprite(float x0, float y0, float x1, float y1) {
    const float xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    for (int k = 0; k < 6; k++) gsList.verts[k] = Vtx{xs[k], ys[k], 0.5f, 0x80, 0x80, 0x80, 0x80, 0, 0, 1};
    gsList.vertCount = 6;
}

void BM_PlaceSprite(benchmark::State &state) {
    bool panel = state.range(0) != 0;
    static bool ready = GsDraw_Alloc() != 0;
    if (!ready) {
        state.SkipWithError("no draw lists");
        return;
    }
    Port_SetAspectMilli(1777);
    Port_MenusWideSet(1);
    gPortMenuMode = panel;
    gsList.anchor = panel ? 21 : 1;
    GsPrimInfo pi{};
    pi.sprite = pi.fst = pi.mainPage = 1;
    GsDraw d{};
    d.gs.texMode = 1;
    for (auto _ : state) {
        Sprite(panel ? 0 : 20, 10, panel ? 512 : 120, 40);
        GsWide_PlaceWith(&d, 0, 6, pi);
        benchmark::DoNotOptimize(gsList.verts[0].x);
    }
    gPortMenuMode = 0;
    state.SetLabel(panel ? "menu panel" : "HUD sprite");
    Bench_Budget(state, 1);
}
BENCHMARK(BM_PlaceSprite)->Arg(0)->Arg(1);
}  // namespace
