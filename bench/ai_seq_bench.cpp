// The computer opponent's whole per-frame chain for a full tag-team field: ten computer actors,
// each sensed, thinking over its rule lists, running its sequence (movement entries 7 for the even
// actors, a stepped sequence 9 followed by a combo entry 25 for the odd ones, which stand next
// to their targets) and handing its
// pad over. The budget is 0.5 ms per battle frame with no allocation; "allocs_per_frame" must
// stay 0. An actor whose stack runs empty gets its entries back at the end of the frame, and
// half the movers see their way blocked so they plan paths over a small navigation answer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "../tests/ai/ai_data_fixture.h"
#include "../tests/support/ai_think_world.h"
#include "../tests/support/battle_fakes/ai_data_builder.h"
#include "alloc_count.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_sense.h"
#include "battle/ai/btl_ai_seq.h"
#include "maths/rand.h"
#include "port/fpu/mathf.h"

namespace {

constexpr int kActors = 10;
constexpr int kComboState = 55;  // class 13: the combo's first option row

alignas(32) BtlAi sAi;
BtlAiNeighbours sNb;
int sFrame;
long sMoving, sCombo, sStepped;  // actor frames by the entry on top after the runner

BtlAiWork *Work(int actor) { return actor < 2 ? &sAi.work[actor] : &BtlAi_TagWork()[actor - 2]; }

// Movers chase the actor across the circle; combo actors fight the mover next to them.
int Target(int obj) { return obj & 1 ? obj - 1 : (obj + 5) % kActors; }
// Movers on a circle of 300, turning slowly; each combo actor 15 units from its target.
void Pos(int obj, Vec4 *out) {
    const int mover = obj & ~1;
    const f32 a = f32::fromInt(mover * 36 + sFrame % 360) * F32(0x3C8EFA35);  // degrees to radians
    *out = Vec4{};
    out->x = Port_sinf(a) * F32(0x43960000);
    out->z = Port_cosf(a) * F32(0x43960000);
    if (obj & 1) out->x = out->x + F32(0x41700000);
    out->w = kOne;
}
void Rot(int obj, Vec4 *out) {
    *out = Vec4{};
    out->y = f32::fromInt(obj) * F32(0x3F000000);
}
f32 Yaw(int obj) { return f32::fromInt(obj) * F32(0x3F000000); }
int StateNo(int obj) { return obj & 1 ? kComboState : 0; }
int Trace(const StgColSeg *) { return sFrame & 1; }
void FindPath(const Vec4 *from, const Vec4 *to, StgNavPath *path) {
    path->count = 4;
    for (int i = 0; i < 4; ++i) {
        path->pts[i] = StgNavPoint{};
        path->pts[i].x = (to->x + from->x) * F32(0x3F000000) + f32::fromInt(10 * i);
        path->pts[i].z = (to->z + from->z) * F32(0x3F000000);
    }
}
f32 Radius(int) { return F32(0x41200000); }
f32 Height(int) { return F32(0x41F00000); }
int Hp(int) { return 20000; }
int Injected(int) { return 1; }
void Inject(int, u32, f32, f32) {}

void Entries(BtlAiWork *w, int actor) {
    BtlAiSeq &seq = w->seq;
    seq.phase = 0;
    if (actor % 2 == 0) {
        seq.stack[0] = {7, static_cast<s8>(actor % 4 == 0 ? 21 : 12), {}};
        seq.depth = 1;
    } else {
        seq.stack[0] = {25, 0, {}};
        seq.stack[1] = {9, 30, {}};
        seq.depth = 2;
    }
}

void Setup() {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    for (int s = 0; s < kAiThStates; ++s) b.act.stateClass[s] = 0;
    b.act.stateClass[kComboState] = 13;
    // Sequence 9: two groups, a countdown holding and pulsing buttons, then a one-frame press.
    b.steps = {AiSeqStep(3, 0, -1, 0x2, 0x8), AiSeqStep(3, 0, -1, 0x4, 0x1), AiSeqStep(11, 1, -1, 0, 0, 0x10)};
    b.act.first[9] = 0, b.act.count[9] = 3, b.act.pick[9] = 2;  // argument seconds: 30 -> timer 90
    b.act.timeout[9] = 5;
    for (int l = 0; l < kAiThLists; ++l) b.lists[l].push_back(ai_test::Rule(7, {{1, 0}}, 9));
    ai_test::LoadPack(b.BuildPack(ai_test::kPackHeader));

    sNb = ai_world::Neighbours();
    sNb.target = Target;
    sNb.getPos = Pos;
    sNb.getRot = Rot;
    sNb.getYaw = Yaw;
    sNb.stateNo = StateNo;
    sNb.traceSegment = Trace;
    sNb.findPath = FindPath;
    sNb.getRadius = Radius;
    sNb.getHeight = Height;
    sNb.getHp = Hp;
    sNb.getHpMax = Hp;
    sNb.isInputInjected = Injected;
    sNb.setInjectedInput = Inject;
    BtlAi_SetNeighboursForTest(&sNb);
    ai_world::Bind(&sAi);
    for (int a = 0; a < kActors; ++a) {
        BtlAiWork *w = ai_world::ReadyActor(Work(a), a, 29);
        for (int d = 0; d < 5; ++d) w->move.dist[d] = f32::fromInt(20 * (d + 1));
        BtlAiSeq_Reset(&w->seq);
        Entries(w, a);
    }
    sFrame = 0;
    sMoving = sCombo = sStepped = 0;
    Rand_Seed(1);
}

void Frame() {
    ++sFrame;
    for (int a = 0; a < kActors; ++a) {
        BtlAiWork *w = Work(a);
        TagAi_UpdateSight(a);
        BtlAiSense_Update(w);
        AiThink_Think(w);
        BtlAi_RunSeq(w);
        BtlAi_SendInput(w);
        const int top = BtlAiSeq_TopId(w);
        sMoving += top == 7;
        sCombo += top == 25;
        sStepped += top == 9;
        if (w->seq.depth == 0) Entries(w, a);
    }
}

void BM_WholeChainTenActorsMoveAndCombo(benchmark::State &state) {
    Setup();
    RunFramesCountingAllocs(state, [] {
        Frame();
        benchmark::DoNotOptimize(sAi);
    });
    const double frames = static_cast<double>(state.iterations());
    // How the ten actors' frames were spent: movement, combo and stepped-sequence entries on top.
    state.counters["moving"] = static_cast<double>(sMoving) / frames;
    state.counters["combo"] = static_cast<double>(sCombo) / frames;
    state.counters["stepped"] = static_cast<double>(sStepped) / frames;
    ai_world::Release();
    Bench_Budget(state, 500);
}
BENCHMARK(BM_WholeChainTenActorsMoveAndCombo)->Unit(benchmark::kMicrosecond);

}  // namespace
