// The debris pool's frame with all 127 bodies flying (target 1 ms): as the break animation makes
// them (no stage triangles, arg 0), and each with a triangle list collected from a floor of 2-unit
// tiles under it (arg 1). The pool is put back after every frame, so each one flies the same.
#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/stage/stage.h"
#include "port/core/memory.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
u32 sCommon[28];
StgRigidHits sHits[127];
std::vector<u8> sSaved;

f32 F(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}

void Setup(bool listed) {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        Vu0_Init();
        mapped = true;
    }
    BtlStage_Term();
    Heap_ResetForTest();
    Common_Res() = Port_Addr(sCommon);
    StageFileBuilder b;
    std::vector<StgBuildTri> tris;
    for (int i = 0; i < 50; i++)
        for (int k = 0; k < 50; k++) {
            float x = -50 + 2.0f * static_cast<float>(i), z = -50 + 2.0f * static_cast<float>(k);
            for (const StgBuildTri &t : StageFileBuilder::Floor(x, z, x + 2, z + 2, 0)) tris.push_back(t);
        }
    b.zones = {{0, 0, 50, 50, b.AddMesh(tris), {}, {}}};
    b.waterY = 20;
    std::vector<u8> f = b.Build();
    GAddr file = Heap_Alloc(static_cast<int>(f.size()), 64, 0, 2);
    memcpy(Port_Ptr(file), f.data(), f.size());
    BtlLoad_Res()->stage = file;
    BtlLoad_Res()->stageSize = static_cast<s32>(f.size());
    StgModel_InitStage();
    if (!BtlStage_IsReady() || !StgRigid_GetPool()) abort();
    for (int i = 0; i < 127; i++) {
        static Vec4 at, push;
        at = Vec4{F(static_cast<float>(i % 9) * 8 - 36), F(-3), F(static_cast<float>(i / 9) * 5 - 35), kOne};
        push = Vec4{F(static_cast<float>(i % 7) * 10), kZero, F(30), kOne};
        const int id = StgRigid_Create(&at, F(2), listed ? Port_Addr(&sHits[i]) : 0);
        StgRigid_Launch(id, &push, i % 3);
    }
    const u8 *pool = Port_Ptr<u8>(Port_Addr(StgRigid_GetPool()));
    sSaved.assign(pool, pool + sizeof(StgRigidPool));
}

void BM_StgRigid_Update(benchmark::State &state) {
    Setup(state.range(0) != 0);
    u8 *pool = Port_Ptr<u8>(Port_Addr(StgRigid_GetPool()));
    for (auto _ : state) {
        StgRigid_Update();
        state.PauseTiming();
        memcpy(pool, sSaved.data(), sSaved.size());
        state.ResumeTiming();
    }
    Bench_Budget(state, 1000);
}
}  // namespace

BENCHMARK(BM_StgRigid_Update)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
