// A battle frame's camera work: every fighter camera's input step and update (lock-on framing,
// smoothing, shake, stage trace), then both battle views rebuilt and the shown one chosen, for a
// duel and for a full tag-team field. Budget: 0.5 ms for ten fighters. The projection is built only
// when the display aspect changes (the builds counter stays 0 in the timed loop).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_budget.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
void Setup(int n) {
    BenchBattle_MapOnce();
    BtlCam_Term();
    BenchBattle_ResetFighters();
    Vu0_Init();
    std::memset(Port_Ptr<void>(0x10008000), 0, 0x7000);
    std::memset(Port_Ptr<void>(0x1000E000), 0, 0x100);
    Dma_ResetForTest();
    Dma_InitBuffers();
    BtlChar_AllocAll(n);
    BtlCam_Init();
    for (int i = 0; i < n; ++i) {
        BtlChar *c = BtlChar_Get(i);
        c->pose.pos = Vec4{{{f32::fromInt(40 * i - 200), kZero, f32::fromInt(30 * (i & 1)), kOne}}};
        c->cam.camShakeOn = 1;
        CamShake_Add(&c->cam.shake, kHalf, kOne);
    }
}

void BM_CameraFrame(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Setup(n);
    const GAddr packets = gDmaCur;
    const u32 builds = View_BuildCount();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            BtlChar *c = BtlChar_Get(i);
            ChrCam_UpdateInput(c);
            ChrCam_Update(c);
            if (c->cam.shake.strength[0] == kZero) CamShake_Add(&c->cam.shake, kHalf, kOne);
        }
        for (int side = 0; side < 2; ++side) {
            BtlCam_SelectView(side);
            BtlCam_UpdateView(side);
        }
        benchmark::DoNotOptimize(BtlCam_UpdateOverride());
        gDmaCur = packets;  // the frame's scissor packets
    }
    state.counters["fighters"] = n;
    state.counters["builds"] = View_BuildCount() - builds;
    Bench_Budget(state, 50.0 * n);
}
BENCHMARK(BM_CameraFrame)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond);
}  // namespace
