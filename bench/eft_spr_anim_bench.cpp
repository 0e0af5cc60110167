// Keyed sprite animation: one frame of 32 animations of 16 subdivided layers each (step, then
// draw: 512 layers, 2,048 quarter quads, 4,096 clipped triangles). Items are triangles.
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_spr_anim.h"
#include "battle/object/btl_obj.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, so the static flag keeps the region mapping to once per process, while the draw world is
// started afresh on each call.
void Setup() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    EftTest_StartDrawWorld();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) gEftSprSubdivCorner[i][j] = j;
}

// Sixteen subdivided layers, two keys each, looping for ever.
GAddr Pack() {
    // A 32-byte header, 16 layer definitions of 32 bytes and two 64-byte keys for each layer: 32 +
    // 512 + 2048 = 2592 bytes, with the keys starting at offset 544.
    const u32 size = 32 + 32 * 16 + 64 * 2 * 16;
    GAddr a = Heap_Alloc(size, 16, 0, kHeapAny);
    u8 *p = Port_Ptr<u8>(a);
    memset(p, 0, size);
    EftSprPack h{};
    h.magic = kEftSprPackMagic;
    h.layerCount = 16;
    h.keysOfs = 32 + 32 * 16;
    memcpy(p, &h, 32);
    for (int l = 0; l < 16; l++) {
        EftSprLayerDef d{};
        d.speed = 1;
        d.keyCount = 2;
        d.length = 1000;
        d.flags = kEftSprSubdiv | kEftSprLoop;
        d.loopEndKey = 1;
        d.loopCount = -1;
        memcpy(p + 32 + 32 * l, &d, 32);
        for (int k = 0; k < 2; k++) {
            EftSprKey key{};
            key.scale.x = key.scale.y = key.scale.z = kOne;
            key.rot.z = f32::fromInt(20 * l);
            key.color[0] = key.color[3] = 128;
            key.frame = 100 * k;
            // Keys are stored layer by layer, so layer 3's second key has index 2 * 3 + 1 = 7 and
            // starts at 544 + 448 = 992.
            memcpy(p + h.keysOfs + 64 * (2 * l + k), &key, 64);
        }
    }
    return a;
}

void BM_SprAnimFrame(benchmark::State &state) {
    Setup();
    EftSprAnim_InitPool();
    GAddr pack = Pack();
    GAddr tex = Heap_Alloc(sizeof(EftAeTexSet32), 16, 0, kHeapAny);
    memset(Port_Ptr<void>(tex), 0, sizeof(EftAeTexSet32));
    GAddr anims = Heap_Alloc(32 * sizeof(EftSprAnim), 16, 0, kHeapAny);
    auto *a = Port_Ptr<EftSprAnim>(anims);
    for (int i = 0; i < 32; i++) {
        EftSprAnim_Create(&a[i], pack, tex);
        Vec4 pos{};
        // Eight columns from -70 to 70 and four rows from -30 to 30: animation 13 falls in column
        // 5, row 1, at (30, -10).
        pos.x = f32::fromInt(i % 8 * 20 - 70);
        pos.y = f32::fromInt(i / 8 * 20 - 30);
        pos.z = f32::fromInt(200);
        pos.w = kOne;
        EftSprAnim_SetPos(&a[i], &pos);
        EftSprAnim_SetDrawFlags(&a[i], 1);
    }
    for (auto _ : state) {
        // Emptied before each frame so that draws do not pile up across iterations, with the clock
        // stopped to keep the reset out of the figure.
        state.PauseTiming();
        Ot_Reset();
        state.ResumeTiming();
        for (int i = 0; i < 32; i++) EftSprAnim_Step(&a[i]);
        for (int i = 0; i < 32; i++) EftSprAnim_Draw(&a[i]);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
    Bench_Budget(state, 16683);  // a blank
    EftSprAnim_TermPool();
    Ot_Term();
}
BENCHMARK(BM_SprAnimFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
