// Particle emitters with the pool full: 60 emitters (sprites, squares, axis quads) share the 500
// particles, every one bursting each frame, so particles die and are spawned as they step. One
// update walk and one draw walk a frame; the figure is the time per particle (budget: 0.3 ms a
// frame for all 500).
#include <benchmark/benchmark.h>

#include "../tests/support/eft_ptcl_file.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "bench_budget.h"
#include "eft_family_world.h"
#include "gfx/ot.h"

namespace {
// Program data: below 4 GB, as game addresses need.
EftPtclDef sDef[3];
EftUPtclDef2 sCol;
EftAeTexSet16 sSet;
EftPtclArg sArg;

void Frame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    sSet.kept = 0;
    EftVram_Reset();
}

BtlTaskList *Setup() {
    EftBench_StartFamilyWorld();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0);
    const u8 shapes[3] = {kPtclShapeSprite, kPtclShapeSquare, kPtclShapeAxis};
    for (int s = 0; s < 3; s++) {
        EftPtclDef &d = sDef[s];
        d = EftPtclFile_PlainDef();
        d.shape = shapes[s];
        d.flags = kPtclDefRandomSpin | kPtclDefSizePulse;
        d.originKind = 0;
        d.accelKind = 0;
        for (int k = 0; k < 3; k++) {
            d.interval[k] = F32(0x3D088889);  // every frame
            d.count[k] = 2;
            d.life[k] = kOne;
            d.lifeRange[k] = kOne;
            d.radius[k] = f32::fromInt(20);
            d.drift[k] = F32(0x3DCCCCCD);
            d.coneA[k] = F32(0x3F000000);
            d.spin[k] = F32(0x3C23D70A);
            d.fadeIn[k] = d.fadeOut[k] = F32(0x3E000000);
            d.widthPulseLo[k] = d.heightPulseLo[k] = F32(0x3F000000);
            d.widthPulseHi[k] = d.heightPulseHi[k] = kOne;
            d.widthPulseTime[k] = d.heightPulseTime[k] = F32(0x3F000000);
            for (int j = 0; j < 3; j++) {
                d.speed[k][j] = F32(0x3E4CCCCD);
                d.width[k][j] = d.height[k][j] = f32::fromInt(2);
            }
        }
    }
    sCol = EftPtclFile_WhiteColours();
    for (int i = 0; i < kEftPtclEmitters; i++) {
        sArg = EftPtclArg{};
        sArg.pos = P(i % 10 * 8 - 40, i / 10 * 8 - 24, 200);
        sArg.dir = P(0, -1, 0);
        sArg.dir.w = kZero;
        sArg.size = kOne;
        sArg.res = Port_Addr(&sSet);
        sArg.def = Port_Addr(&sDef[i % 3]);
        sArg.def2 = Port_Addr(&sCol);
        EftPtcl_Create(&sArg);
    }
    return root;
}

void BM_ParticlesFullPool(benchmark::State &state) {
    BtlTaskList *root = Setup();
    for (int i = 0; i < 90; i++) Frame(root);  // fill the pool and let particles turn over
    for (auto _ : state) Frame(root);
    const int used = EftPtcl_GetMgr()->used;
    state.counters["particles"] = used;
    state.counters["per_particle"] =
        benchmark::Counter(used, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Bench_Budget(state, 300);
    BtlTaskList_DestroyRoot();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_ParticlesFullPool)->Unit(benchmark::kMicrosecond);
}  // namespace
