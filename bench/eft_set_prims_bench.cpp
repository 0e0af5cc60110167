// The set primitives with every pool full (the scene of tests/support/eft_prim_pools.h: quads,
// billboards, rays, light rays, node strips and particle groups, each pool kept full). One update
// walk and one draw walk a frame (budget: 0.5 ms a frame for the set-primitive families together).
#include <benchmark/benchmark.h>

#include "../tests/support/eft_prim_pools.h"
#include "bench_budget.h"
#include "eft_family_world.h"

namespace {
using eft_prim_pools::Frame;

void BM_SetPrimitivesFullPools(benchmark::State &state) {
    EftBench_StartFamilyWorld();
    BtlTaskList *root = eft_prim_pools::Build();
    for (int i = 0; i < 60; i++) Frame(root);  // fill the quad pool and let quads turn over
    for (auto _ : state) Frame(root);
    state.counters["quads"] = EftQuad_GetMgr()->used;
    state.counters["rays"] = EftFamily_Count(EftFamilyId::Ray) * kEftRayMax;
    state.counters["lightRays"] = kEftRaysPool - EftRays_FreeCount();
    int nodes = 0, ptcls = 0;
    for (const EftLinkNode &n : EftLink_GetMgr()->node) nodes += n.flags != 0;
    for (const EftPart10Ptcl &p : EftPart10_GetMgr()->ptcl) ptcls += p.flags != 0;
    state.counters["nodes"] = nodes;
    state.counters["groupParticles"] = ptcls;
    Bench_Budget(state, 500);
    eft_prim_pools::End();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_SetPrimitivesFullPools)->Unit(benchmark::kMicrosecond);
}  // namespace
