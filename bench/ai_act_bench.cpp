// The computer opponent's acting half for a full tag-team field: ten actors each running one
// frame of movement along a 16-point navigation path (every way blocked, so the path checks
// trace) or of a combo (option rows rolled at every start), pad built and frame ended. The
// neighbours answer from memory, so this is the AI's own cost; "allocs_per_frame" must stay 0.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_budget.h"
#include "alloc_count.h"
#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_move.h"
#include "battle/ai/btl_ai_nb.h"
#include "battle/ai/btl_ai_pad.h"
#include "maths/rand.h"

namespace {

constexpr int kActors = 10;

alignas(32) BtlAi sAi;
alignas(16) BtlAiWork sExtra[kActors - 2];
alignas(16) AiThData sData;
alignas(16) AiThActTable sTable;
alignas(16) s8 sParam[kAiParamBytes];
BtlAiNeighbours sNb;
int sFrame;

// The battle's own block holds actors 0 and 1; the other eight live in sExtra, so actor 2 is
// sExtra[0] and actor 9 is sExtra[7].
BtlAiWork *Work(int actor) { return actor < 2 ? &sAi.work[actor] : &sExtra[actor - 2]; }

f32 I(int v) { return f32::fromInt(v); }
void Pos(int obj, Vec4 *out) {
    *out = Vec4{};
    // Actor 0 moves from x -200 to -193 and jumps back every eight frames, so positions change
    // without drifting away over a long run.
    out->x = I(obj * 40 - 200 + (sFrame & 7));
    out->z = I((obj & 1) ? 100 : -100);
}
// Both end points are ignored: the path always runs from (0, 300) in steps of 30 in x and -20 in
// z.
void Path(const Vec4 *, const Vec4 *, StgNavPath *path) {
    path->count = kStgNavPathPoints;
    for (int i = 0; i < kStgNavPathPoints; ++i) path->pts[i] = {I(i * 30), kZero, I(300 - i * 20), kZero};
}

void Setup() {
    // Starts from the real table, so an entry not replaced below keeps its real function.
    sNb = BtlAi_RealNeighbours();
    // Pairs the actors both ways: 0 with 1, 2 with 3, up to 8 with 9. Each mover thus faces a
    // combo actor.
    sNb.target = [](int a) { return a ^ 1; };
    sNb.stage4Or27 = [] { return 0; };
    sNb.traceSegment = [](const StgColSeg *) { return 1; };
    sNb.hitObj = [] { return -1; };
    sNb.getPos = Pos;
    sNb.getVelocity = Pos;
    sNb.getRadius = [](int) { return I(10); };
    sNb.getHeight = [](int) { return I(20); };
    sNb.getSpeed = [](int) { return I(2); };
    sNb.getYaw = [](int o) { return I(o) * F32(0x3DCCCCCD); };
    sNb.getGroundY = [](int) { return kZero; };
    sNb.chargeRate = [](int) { return kHalf; };
    // Odd actors switch between states 55 and 56 every nine frames, both given class 13 in the
    // table below; even actors stay in state 0.
    sNb.stateNo = [](int o) { return (o & 1) ? 55 + (sFrame / 9 & 1) : 0; };
    sNb.stateWord = [](int) { return u64{0}; };
    sNb.currentAction = [](int) { return 11; };
    sNb.isClose = [](int) { return 0; };
    sNb.testFlag0F = [](int) { return 0; };
    sNb.paramByte84 = [](int, int) { return 1; };
    sNb.stageTop = [] { return I(-1000); };
    sNb.stageRadius = [] { return I(1000); };
    sNb.stageInnerRadius = [] { return I(900); };
    sNb.findPath = Path;
    sNb.oppSkillKind = [](int) { return -1; };
    sNb.isInClashA = [](int) { return 0; };
    BtlAi_SetNeighboursForTest(&sNb);
    std::memset(&sTable, 0, sizeof sTable);
    for (int s = 55; s <= 58; ++s) sTable.stateClass[s] = 13;
    // Fills the low and the high half of the parameters alike, so a read from either half gives 9.
    for (int p = 0; p < kAiParamHiOffset; ++p) sParam[p] = sParam[p + kAiParamHiOffset] = 9;
    sData.act = Port_Addr(&sTable);
    // Has to come before the fields below are set, as it wipes the whole block, including the work
    // of actors 0 and 1.
    std::memset(&sAi, 0, sizeof sAi);
    sAi.data = Port_Addr(&sData);
    sAi.distance = I(200);
    gBtlAi.set(&sAi);
    for (int a = 0; a < kActors; ++a) {
        BtlAiWork *w = Work(a);
        // The extra actors lie outside sAi, so its clearing doesn't reach them; without this they
        // would keep state from an earlier run of the benchmark.
        std::memset(w, 0, sizeof *w);
        w->objId = a;
        w->level = 29;
        w->param = Port_Addr(sParam);
        w->status.flags = BtlAiBit(4);
        for (int i = 0; i < 5; ++i) w->move.dist[i] = I(20 + 40 * i);
    }
    // The same seed and frame number at every setup make the rolls and positions repeat from run
    // to run.
    Rand_Seed(1);
    sFrame = 0;
}

void Frame() {
    ++sFrame;
    for (int a = 0; a < kActors; ++a) {
        BtlAiWork *w = Work(a);
        const bool combo = a & 1;
        // An actor whose sequence has ended is given its entry again before it acts, so it does
        // work in this same frame. It also keeps the index depth - 1 below from reaching under the
        // stack.
        if (w->seq.depth == 0) {
            w->seq.stack[0].id = combo ? kSeqIdCombo : kSeqIdMove;
            w->seq.stack[0].arg = 23;
            w->seq.depth = 1;
            w->seq.phase = 0;
        }
        BtlAiPad_Clear(&w->pad, 1);
        // The top entry is read from the stack, not taken from the actor's parity, since a
        // dispatch may have changed it. Any other id empties the stack: that actor does no
        // sequence work this frame and gets its usual entry back in the next.
        if (w->seq.stack[w->seq.depth - 1].id == kSeqIdMove) BtlAiMove_Dispatch(w);
        else if (w->seq.stack[w->seq.depth - 1].id == kSeqIdCombo) BtlAiCombo_Dispatch(w);
        else w->seq.depth = 0;
        BtlAiPad_EndFrame(&w->pad);
    }
}

void BM_MoveAndComboTenActors(benchmark::State &state) {
    Setup();
    RunFramesCountingAllocs(state, [] {
        Frame();
        benchmark::DoNotOptimize(sAi);
    });
    // The neighbour table and the battle pointer are global, so both are taken back before another
    // benchmark could run on this one's data.
    BtlAi_SetNeighboursForTest(nullptr);
    gBtlAi.addr = 0;
    // The budget is in microseconds for the whole frame, so about 20 for each of the ten actors.
    Bench_Budget(state, 200);
}
BENCHMARK(BM_MoveAndComboTenActors)->Unit(benchmark::kMicrosecond);

}  // namespace
