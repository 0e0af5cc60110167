// One battle frame of melee for a full field of ten fighters: every fighter's action update, the
// body-hit pass and the hit pass. Five fighters swing at their opponents with proximity contact, so
// every frame runs the contact checks for all 90 ordered pairs, five hit tests that land and five
// applied hits. Budget: 0.1 ms a frame.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "battle/action/btl_act.h"
#include "battle/stage/stage.h"
#include "bench_battle_world.h"

namespace {
void BM_MeleeFrameTenFighters(benchmark::State &state) {
    BenchBattle_TenInNeutral();
    for (int i = 0; i < 10; ++i) {
        BtlChar *c = BtlChar_Get(i);
        BtlChar_SetHeldFlag(c, BtlFlag::F074);            // near check at five heights
        BtlChar_SetHeldFlag(c, BtlFlag::BodyTouchArmed);  // touch request
        c->pose.pos.z = f32::fromInt(i * 3);
        c->pose.rot.y = c->pose.yaw = (i & 1) ? F32(0x40490FDA) : kZero;
    }
    int landed = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            BtlChar *c = BtlChar_Get(i);
            BtlAct_Update(c);
            c->anim.cur = (i & 1) ? 0 : 56;  // even fighters are in a rush step
            BtlChar_SetHeldFlag(c, BtlFlag::F101);  // proximity contact stands in for volume contact
        }
        BtlBodyHit_Update();
        BtlColl_Update();
        landed += BtlChar_Get(1)->react.reaction != 1 ? 1 : 0;  // fighter 0's hit was applied
    }
    state.counters["landed"] = benchmark::Counter(landed, benchmark::Counter::kAvgIterations);
    state.counters["per_fighter"] =
        benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Bench_Budget(state, 100);
}
BENCHMARK(BM_MeleeFrameTenFighters);
}  // namespace
