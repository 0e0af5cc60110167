// The stage model's frame (target 0.5 ms): culling an octree of 4,096 cells whose parts hold
// 2,000 meshes against a view that sees about half of them, then drawing the seven groups; and
// one heat-haze step and draw of the full 20 x 50 grid. Packets go to the frame's buffer, which is
// emptied after each frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stg_fx.h"
#include "battle/stage/stg_model.h"
#include "gfx/dma.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kCells = 4096, kMeshes = 2000, kMats = 100;
constexpr u32 kBytes = 2u << 20;

// Copies the float's bits unchanged into the game's number type; no conversion or rounding takes
// place.
f32 F(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}

struct Mem {
    u8 *p = nullptr;
    u32 used = 0;
    // Bump allocator: the offset is rounded up to 64 before each block, so taking 16 bytes and
    // then 4 puts the second block 64 bytes after the first. Nothing is given back, and running
    // past kBytes aborts.
    GAddr Take(u32 n) {
        used = (used + 63) & ~63u;
        GAddr a = Port_Addr(p) + used;
        used += n;
        if (used > kBytes) abort();
        return a;
    }
};

// Points into Setup's block, which is never released, so it stays valid for later runs.
GAddr sView;

void Setup() {
    static bool done = false;
    // Both benchmarks call this, and the benchmark library may enter each more than once; only the
    // first call builds the stage.
    if (done) return;
    done = true;
    Port_MapFixedRegions();
    Vu0_Init();
    Heap_ResetForTest();
    Dma_InitBuffers();
    gBattleWork.flags = 0;
    Mem m{static_cast<u8 *>(Port_LowAlloc(kBytes))};
    // Later steps rely on these zeros: absent child links, part counts of cells without parts, and
    // the group the fill loop leaves out.
    memset(m.p, 0, kBytes);
    const GAddr rec = m.Take(sizeof(BtlStage));
    BtlStage *r = Port_Ptr<BtlStage>(rec);
    const GAddr ret = m.Take(16);
    // One return tag serves as the packet of all 2,000 meshes, so the meshes bring no geometry of
    // their own.
    Port_Ptr<GsQword>(ret)->d[0] = Dma_Tag(kDmaTagRet, 0, 0);
    r->vis = m.Take(kMeshes);
    r->visSize = kMeshes;
    // Materials of 20 meshes each, spread over groups 0..5.
    const GAddr meshes = m.Take(kMeshes * sizeof(StgMMesh));
    for (u32 i = 0; i < kMeshes; i++)
        Port_Ptr<StgMMesh>(meshes)[i] = StgMMesh{static_cast<u16>(i), 0, 0, 0, {}, ret, 0};
    const GAddr mats = m.Take(kMats * sizeof(StgMMat));
    // Material i owns meshes 20i to 20i + 19; material 3 has 60 to 79.
    for (u32 i = 0; i < kMats; i++)
        Port_Ptr<StgMMat>(mats)[i] = StgMMat{0, 20, static_cast<GAddr>(meshes + i * 20 * sizeof(StgMMesh)), 0, 0, 0};
    r->groups = m.Take(kStgMGroups * sizeof(StgMGroup));
    r->groupCount = kStgMGroups;
    // 100 / 6 truncates to 16, so group g starts at material 16g; group 2 holds 32 to 47.
    for (u32 g = 0; g < 6; g++)
        Port_Ptr<StgMGroup>(r->groups)[g] = StgMGroup{0, static_cast<u16>(kMats / 6),
                                                      mats + g * (kMats / 6) * static_cast<u32>(sizeof(StgMMat))};
    // Parts: one mesh each.
    const GAddr parts = m.Take(kMeshes * kStgMPartBytes);
    const GAddr meshRefs = m.Take(kMeshes * 4);
    // The octree, breadth first: cell i's children are 8i + 1 .. 8i + 8 while they exist.
    const GAddr cells = m.Take(kCells * sizeof(StgMCell));
    const GAddr partRefs = m.Take(kMeshes * 4);
    std::vector<int> depth(kCells, 0);
    std::vector<float> cx(kCells), cy(kCells), cz(kCells);
    cx[0] = 0, cy[0] = 0, cz[0] = 1200;
    const float rootR = 1000;
    for (u32 i = 0; i < kCells; i++) {
        StgMCell *c = Port_Ptr<StgMCell>(cells) + i;
        c->x = F(cx[i]), c->y = F(cy[i]), c->z = F(cz[i]), c->depth = depth[i];
        // Half the cell's half-width, which is the offset to a child's centre: 500 at the root,
        // 250 one level down.
        const float q = rootR / static_cast<float>(1 << depth[i]) / 2;
        for (u32 k = 0; k < 8; k++) {
            const u32 child = 8 * i + 1 + k;
            // Children have higher indices than their parent, so their depth and centre are set
            // before the loop reaches them. Cell 511 is the last parent: its children start at
            // 4089 and the eighth would be 4096, so it gets seven.
            if (child >= kCells) break;
            c->child[k] = cells + child * static_cast<u32>(sizeof(StgMCell));
            depth[child] = depth[i] + 1;
            cx[child] = cx[i] + (k & 1 ? q : -q);
            cy[child] = cy[i] + (k & 2 ? q : -q);
            cz[child] = cz[i] + (k & 4 ? q : -q);
        }
    }
    // The parts go to the last 2,000 cells (the leaves), at their centres.
    for (u32 i = 0; i < kMeshes; i++) {
        // Part i sits in cell 2096 + i, well past the last parent, 511. Each part names only mesh
        // i, so mesh visibility follows from that one cell.
        const u32 cell = kCells - kMeshes + i;
        StgPart *p = Port_Ptr<StgPart>(parts + i * kStgMPartBytes);
        Port_Ptr<GAddr>(meshRefs)[i] = meshes + i * static_cast<u32>(sizeof(StgMMesh));
        *p = StgPart{1, 1, meshRefs + 4 * i, 0, F(20), F(cx[cell]), F(cy[cell]), F(cz[cell])};
        Port_Ptr<GAddr>(partRefs)[i] = parts + i * kStgMPartBytes;
        StgMCell *c = Port_Ptr<StgMCell>(cells) + cell;
        c->partCount = 1;
        c->parts = partRefs + 4 * i;
    }
    r->octree = cells;
    r->octreeSize = F(rootR);
    sView = m.Take(sizeof(View));
    View *v = Port_Ptr<View>(sView);
    // With no rotation or offset, view depth equals world z. The octree spans z 200 to 2200,
    // inside the 10 to 10,000 depth range, so only the view's sides can cut cells away.
    Mtx_StoreIdentity(&v->world2view);
    v->scissor.scissorX1 = 512;
    v->pos = Vec4{kZero, kZero, kZero, kOne};
    v->screenDist = F(512), v->nearZ = F(10), v->farZ = F(10000);
    BtlStage_SetRecordForTest(rec);
    BtlStage_SetFileForTest(Port_Addr(m.p), kBytes);
    StgFx_Init();
}

void BM_StageModelCullAndDraw(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        StgModel_Cull(sView);
        StgModel_Draw(sView);
        // Inside the timed loop, so the reset counts towards the frame; without it packets would
        // pile up across iterations.
        Dma_ResetBuffers();
    }
    int shown = 0;
    // Reads what the last cull left; the view never changes, so the count fits every iteration.
    for (u32 i = 0; i < kMeshes; i++) shown += StgModel_IsVisible(i);
    state.counters["meshes_shown"] = shown;
    Bench_Budget(state, 500);
}
BENCHMARK(BM_StageModelCullAndDraw)->Unit(benchmark::kMicrosecond);

void BM_HazeStepAndDraw(benchmark::State &state) {
    Setup();
    // Fetched after Setup, which runs StgFx_Init; the same haze is then stepped on through all
    // iterations.
    StgHaze *h = StgHaze_Get(0);
    for (auto _ : state) {
        StgHaze_Step(h, 0);
        StgHaze_Draw(h, 0, 0);
        Dma_ResetBuffers();
    }
    Bench_Budget(state, 200);
}
BENCHMARK(BM_HazeStepAndDraw)->Unit(benchmark::kMicrosecond);
}  // namespace
