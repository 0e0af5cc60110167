// Task walks over 1,000 tasks (ns per task) and one full hit frame of 64 records with every clash
// pair tested.
#include <benchmark/benchmark.h>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "vu0/vu0.h"

namespace {
int gSink;
void Tick(BtlTask *t) { gSink += t->index; }
BtlTaskCls gCls;

constexpr int kTasks = 1000;

BtlTaskList *Build() {
    gCls = BtlTaskCls_Make(Tick, nullptr, nullptr, Tick, nullptr, Tick);
    BtlTaskList *l = BtlTaskList_Create(nullptr, kTasks, 16);
    for (int i = 0; i < kTasks; i++) BtlTaskList_AddTail(l, &gCls, 0);
    return l;
}

void BM_TaskUpdate(benchmark::State &state) {
    BtlTaskList *l = Build();
    for (auto _ : state) BtlTaskList_Update(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    BtlTaskList_Destroy(l);
}
void BM_TaskPostUpdate(benchmark::State &state) {
    BtlTaskList *l = Build();
    for (auto _ : state) BtlTaskList_PostUpdate(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    BtlTaskList_Destroy(l);
}
void BM_TaskDraw(benchmark::State &state) {
    BtlTaskList *l = Build();
    BtlTaskList_Update(l);
    for (auto _ : state) BtlTaskList_Draw(l);
    state.SetItemsProcessed(state.iterations() * kTasks);
    BtlTaskList_Destroy(l);
}

// Begin, 64 registrations, clamp, 2,016 clash decisions and filters, results and impacts.
BtlTask gTasks[64];
EftHitSrc gSrc[64];
EftHitDef gDef;

void BM_HitFrame(benchmark::State &state) {
    Vu0_Init();
    EftHit_Init();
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
    EftHit_Term();
}
}  // namespace

BENCHMARK(BM_TaskUpdate);
BENCHMARK(BM_TaskPostUpdate);
BENCHMARK(BM_TaskDraw);
BENCHMARK(BM_HitFrame);
