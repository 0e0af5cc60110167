// Effect drawing: ns per triangle through a clipped polygon writer (whole, and cut into a fan of
// two by a side plane), per sprite, and one frame of the texture queue (2,048 new and 2,048
// reused EftVram_AddTex calls; every add scans the queue).
#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_vram.h"
#include "battle/object/btl_obj.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "gfx/tex.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
void Setup() {
    // The library calls a benchmark function again while it settles the iteration count, so the
    // regions are mapped once per process while the draw world is started anew each time.
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    EftTest_StartDrawWorld();
}

// Empties the table before its pool runs out.
void Refill(benchmark::State &state, int perCall) {
    const OtTable *t = Port_Ptr<OtTable>(gOt);
    // What is left is the pool's end minus gOtCur. The reset comes below two calls' worth: with
    // perCall 128 it runs at 255 left but not at 256. The clock is stopped meanwhile, so the
    // triangles are not charged for it.
    if (t->pool + t->poolSize - gOtCur < static_cast<u32>(perCall) * 2) {
        state.PauseTiming();
        Ot_Reset();
        state.ResumeTiming();
    }
}

void Poly(benchmark::State &state, const Vec4 (&p)[3], int fan) {
    Setup();
    RefClipVtx tri[3];
    Vec4 uv = P(0, 0, 1), col = P(128, 128, 128);
    for (int i = 0; i < 3; i++) ClipVtx_Set(&tri[i], &p[i], &uv, &col);
    for (auto _ : state) {
        Refill(state, 128 * fan);
        EftGfx_DrawPolyAvgZ(tri, 0, 0, 0, 0, 0, 0);
    }
    // Counts triangles and not calls, so the whole and the cut case compare per triangle.
    state.SetItemsProcessed(state.iterations() * fan);
    Ot_Term();
}

void BM_PolyWhole(benchmark::State &state) {
    const Vec4 p[3] = {P(0, 0, 100), P(30, 0, 200), P(0, 40, 400)};
    Poly(state, p, 1);
}
void BM_PolyCut(benchmark::State &state) {
    // The corner at x 200, z 100 is the one cut away. A triangle that loses one corner has four
    // sides, which a fan covers with two triangles, hence the 2.
    const Vec4 p[3] = {P(200, 0, 100), P(0, 0, 200), P(0, 20, 50)};
    Poly(state, p, 2);
}

void BM_Sprite(benchmark::State &state) {
    Setup();
    Vec4 pos = P(-30, 20, 100), col = P(128, 128, 128);
    for (auto _ : state) {
        Refill(state, 144);
        // As floats, 0x41F00000 is 30 and 0x3F000000 is 0.5.
        EftGfx_DrawSprite(&pos, &col, F32(0x41F00000), F32(0x41F00000), kZero, kZero, kOne, kOne, F32(0x3F000000), 0, 0,
                          0);
    }
    state.SetItemsProcessed(state.iterations());
    Ot_Term();
}

void BM_VramFrame(benchmark::State &state) {
    Setup();
    EftVram_Init();
    static TexEntry images[2048];
    static EftAeTex tex[2048];
    for (int i = 0; i < 2048; i++) {
        images[i] = TexEntry{};
        images[i].tbpStep = 1;
        tex[i] = EftAeTex{0, Port_Addr(&images[i]), 0};
    }
    u64 sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2048; i++) sum += EftVram_AddTex(&tex[i], 1, 0);
        for (int i = 0; i < 2048; i++) sum += EftVram_AddTex(&tex[i], 1, 0);
        // Without this reset the next frame's first pass would find its textures already queued,
        // and no add would be a new one.
        EftVram_Reset();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 4096);
    Bench_Budget(state, 200);
    EftVram_Term();
    Ot_Term();
}
}  // namespace

BENCHMARK(BM_PolyWhole);
BENCHMARK(BM_PolyCut);
BENCHMARK(BM_Sprite);
BENCHMARK(BM_VramFrame)->Unit(benchmark::kMicrosecond);
