// Task walks over 1,000 tasks (ns per task) and one full hit frame of 64 records with every clash
// pair tested (budget 0.2 ms). Lists and the hit list come from the battle pool, as in a battle.
#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
int gSink;
void Tick(BtlTask *t) { gSink += t->index; }
BtlTaskCls gCls;

constexpr int kTasks = 1000;

// A fresh battle pool on an empty game heap.
void StartPool() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    Heap_ResetForTest();
    TagBattle_SetCountForSetup(2);
    BtlPool_Init(0);
    BtlPool_SetCurrent(1);  // the large effect slot: slot 0 holds fewer than 1,000 tasks
}

// A list of kTasks linked tasks; a failed set-up ends the benchmark with an error instead of
// timing walks over an empty list.
BtlTaskList *Build(benchmark::State &state) {
    StartPool();
    gCls = BtlTaskCls_Make(Tick, nullptr, nullptr, Tick, nullptr, Tick);
    BtlTaskList *l = BtlTaskList_Create(nullptr, kTasks, 16);
    int linked = 0;
    for (int i = 0; l && i < kTasks; i++) linked += BtlTaskList_AddTail(l, &gCls, 0) != nullptr;
    if (linked != kTasks) state.SkipWithError("the task list could not be built");
    return l;
}

void Finish(BtlTaskList *l) {
    BtlTaskList_Destroy(l);
    BtlPool_Term();
}

void BM_TaskUpdate(benchmark::State &state) {
    BtlTaskList *l = Build(state);
    for (auto _ : state) BtlTaskList_Update(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    Finish(l);
}
void BM_TaskPostUpdate(benchmark::State &state) {
    BtlTaskList *l = Build(state);
    for (auto _ : state) BtlTaskList_PostUpdate(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    Finish(l);
}
void BM_TaskDraw(benchmark::State &state) {
    BtlTaskList *l = Build(state);
    BtlTaskList_Update(l);
    for (auto _ : state) BtlTaskList_Draw(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    Finish(l);
}

// Begin, 64 registrations, clamp, 2,016 clash decisions and filters, results and impacts.
BtlTask gTasks[64];
EftHitSrc gSrc[64];
EftHitDef gDef;

void BM_HitFrame(benchmark::State &state) {
    StartPool();
    Vu0_Init();
    EftHit_Init();
    if (!EftHit_GetList()) {
        state.SkipWithError("no hit list");
        BtlPool_Term();
        return;
    }
    gDef.cls = 1;
    gDef.level = 3;
    gDef.scale = F32(0x3F800000);
    gDef.impactFx = -1;
    gDef.groundFx = -1;
    for (int i = 0; i < 64; i++) {
        gSrc[i].def = Port_Addr(&gDef);
        gSrc[i].objId = i & 1;
    }
    for (auto _ : state) {
        EftHit_BeginFrame();
        for (int i = 0; i < 64; i++) {
            EftHitRec *r = EftHit_GetNew();
            r->task = Port_Addr(&gTasks[i]);
            r->src = Port_Addr(&gSrc[i]);
            r->pos.x = f32::fromInt(i * 10);
            r->pos.z = f32::fromInt(i & 1 ? 100 : -100);
            r->prevPos.x = f32::fromInt(i * 10);
            r->prevPos.z = f32::fromInt(i & 1 ? 101 : -101);
            EftHit_SetShapeBoxes(r, EftHitArena_AllocBox(), EftHitArena_AllocBox());
            EftHit_Add(r);
        }
        EftHit_ClampToStage();
        EftHitList *list = EftHit_GetList();
        int n = 0;
        for (int a = 0; a < 64; a++)
            for (int b = a + 1; b < 64; b++)
                if (EftHit_CanHit(&list->rec[a], 2) && EftHit_CanHit(&list->rec[b], 2))
                    n += EftHit_Clash(&list->rec[a], &list->rec[b]);
        benchmark::DoNotOptimize(n);
        EftHit_UpdateResults();
        EftHit_SpawnImpacts();
    }
    Bench_Budget(state, 200);
    EftHit_Term();
    BtlPool_Term();
}
}  // namespace

BENCHMARK(BM_TaskUpdate);
BENCHMARK(BM_TaskPostUpdate);
BENCHMARK(BM_TaskDraw);
BENCHMARK(BM_HitFrame);
