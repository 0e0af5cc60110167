// One frame of the effect hit passes in a ten-fighter tag battle (target 0.2 ms for arg 0): 64
// records (ki blasts, multi-hit techniques and beams) of all ten actors among fighters of 15 body
// parts, over a bound stage of one tiled zone. Arg 0: each record flies a few units at its owner's
// target; arg 1 (worst case): every record sweeps the whole line of fighters in one frame. The
// tasks are put back after every frame (a few kilobytes, inside the timing), so each frame is alike.
#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "battle/effect/eft_hit.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_pool.h"
#include "battle/stage/eft_det.h"
#include "battle/stage/stage.h"
#include "port/core/memory.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr int kActors = 10, kParts = 15, kRecords = 64;
u32 sCommon[28];
BtlObj sObjs[kActors];
BtlBodyPart sParts[kActors][kParts];
BobjWork sWork[kActors];
BtlTask sTasks[kRecords], sSavedTasks[kRecords];
EftHitSrc sSrcs[kRecords];
EftHitDef sDefs[kRecords];
EftHitAtk sAtks[kRecords];
EftHitSphere sSph[kRecords][2];
EftHitBox sCaps[kRecords][2];
long sHits;

f32 F(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}
Vec4 P(float x, float y, float z) { return Vec4{F(x), F(y), F(z), kOne}; }

GAddr PoolAlloc(int, s32 size) { return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31))); }
void PoolFree(int, GAddr p) {
    if (p) Port_LowFree(Port_Ptr<void>(p));
}
int PoolCurrent() { return 0; }
const BtlPoolHooks kPool{PoolAlloc, PoolFree, PoolCurrent};

const EftDetHooks kHooks{
    [] { return 1; },
    [] { return 1; },
    [](int a) { return (a + 1) % kActors; },
    [](int a, int b) { return (a & 1) == (b & 1) ? 1 : 0; },
    [](int, int) { return 1; },
    [](int) { return 1000; },
    [](int o) { return o >= 0 && o < kActors ? &sObjs[o] : nullptr; },
    [] { return 3; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    [] { return 0; },
    [](int, EftHitRec *) { return 0; },
    [](int, EftHitRec *) { return 0; },
    [](int, EftHitRec *) { return 0; },
    [](int, EftHitRec *) { return 0; },
    [](int, EftHitRec *) { return 0; },
    [](int, EftHitRec *) {
        ++sHits;
        return 1;
    },
};

void BindStage() {
    StageFileBuilder b;
    std::vector<StgBuildTri> tris;
    for (int i = 0; i < 20; i++)
        for (int k = 0; k < 20; k++) {
            float x = 5.0f * static_cast<float>(i), z = -50 + 5.0f * static_cast<float>(k);
            for (const StgBuildTri &t : StageFileBuilder::Floor(x, z, x + 5, z + 5, 0)) tris.push_back(t);
        }
    b.zones = {{50, 0, 50, 50, b.AddMesh(tris), {}, {}}};
    b.starts = {{{-20, 0, 10}, {20, 0, 10}}, {{20, 0, -10}, {-20, 0, -10}}};
    std::vector<u8> f = b.Build();
    GAddr file = Heap_Alloc(static_cast<int>(f.size()), 64, 0, 2);
    memcpy(Port_Ptr(file), f.data(), f.size());
    BtlLoad_Res()->stage = file;
    BtlLoad_Res()->stageSize = static_cast<s32>(f.size());
    StgModel_InitStage();
    if (!BtlStage_IsReady()) abort();
}

// Actor a stands at x = 10 + 8a, z alternating sides, its parts stacked from the floor up.
void PlaceFighters() {
    TagBattle_SetCountForSetup(kActors);
    for (int a = 0; a < kActors; a++) {
        BattleSide_SetObjId(a, a);
        const float x = 10 + 8.0f * static_cast<float>(a), z = a & 1 ? 4.0f : -4.0f;
        BtlObj &o = sObjs[a];
        o = BtlObj{};
        o.id = a;
        o.charaWork = Port_Addr(&sWork[a]);
        o.body.parts = Port_Addr(&sParts[a][0]);
        for (int k = 0; k < kParts; k++) {
            BtlBodyPart &p = sParts[a][k];
            p = BtlBodyPart{};
            p.center = P(x, -2 - 2.0f * static_cast<float>(k), z);
            p.radius = F(2);
            p.flags = k == kParts - 1 ? 1 : 0;
        }
        const float lo[3] = {x - 2, -34, z - 2}, hi[3] = {x + 2, 0, z + 2};
        for (int i = 0; i < 3; i++) o.body.centerBox[i] = F(lo[i]), o.body.centerBox[3 + i] = F(hi[i]);
    }
}

// Record i of actor i % 10: a third blasts, a third multi-hit techniques, a third beams, each
// crossing the whole line of fighters at one height.
void AddRecords(bool crossing) {
    EftHitList *l = EftHit_GetList();
    l->count = kRecords;
    for (int i = 0; i < kRecords; i++) {
        EftHitRec &r = l->rec[i];
        r = EftHitRec{};
        r.objId = i % kActors;
        r.task = Port_Addr(&sTasks[i]);
        r.shape.scale = kOne;
        sTasks[i] = BtlTask{};
        sDefs[i] = EftHitDef{};
        sSrcs[i] = EftHitSrc{};
        sSrcs[i].def = Port_Addr(&sDefs[i]);
        // On the line of the owner's opponents (the other parity stands on the other z). Crossing:
        // every record sweeps the whole field; else each flies 6 units this frame toward the
        // fighter after its owner, at its own height, and ends about at the body.
        const int target = (i % kActors + 1) % kActors;
        const float tx = 10 + 8.0f * static_cast<float>(target);
        const float y = crossing ? -4 - static_cast<float>(i % 24) : -4 - 4.0f * static_cast<float>(i / kActors);
        const float z = i & 1 ? -4.0f : 4.0f;
        const float x0 = crossing ? 2 + static_cast<float>(i % 5) : tx - 9 - static_cast<float>(i % 3);
        const float x1 = crossing ? 96 - static_cast<float>(i % 7) : x0 + 6;
        r.pos = P(x1, y, z);
        r.prevPos = P(x0, y, z);
        if (i % 3 == 2) {
            r.type = 1;
            r.src = Port_Addr(&sSrcs[i]);
            sDefs[i].cls = 1, sDefs[i].maxHits = 8, sDefs[i].hitInterval = 2;
            sTasks[i].tag = kEftTagMultiHit;
            sCaps[i][0] = EftHitBox{P(x0, y, z), P(x1, y, z), F(3), {}};
            sCaps[i][1] = sCaps[i][0];
            r.shape.type = 1;
            r.shape.a = Port_Addr(&sCaps[i][0]);
            r.shape.b = Port_Addr(&sCaps[i][1]);
            continue;
        }
        sSph[i][0] = EftHitSphere{P(x1, y, z), F(2), {}};
        sSph[i][1] = EftHitSphere{P(x0, y, z), F(2), {}};
        r.shape.type = 0;
        r.shape.a = Port_Addr(&sSph[i][0]);
        r.shape.b = Port_Addr(&sSph[i][1]);
        if (i % 3 == 0) {
            r.type = 0;
            r.atk = Port_Addr(&sAtks[i]);
        } else {
            r.type = 1;
            r.src = Port_Addr(&sSrcs[i]);
            sDefs[i].cls = 1, sDefs[i].maxHits = 5, sDefs[i].hitInterval = 3;
            sTasks[i].tag = kEftTagMultiHit;
        }
    }
    memcpy(sSavedTasks, sTasks, sizeof sTasks);
}

void Setup(bool crossing);

void BM_EftDet_TagUpdate(benchmark::State &state) {
    Setup(state.range(0) != 0);
    sHits = 0;
    for (auto _ : state) {
        EftDet_Update();
        memcpy(sTasks, sSavedTasks, sizeof sTasks);
    }
    state.counters["hits_per_frame"] = static_cast<double>(sHits) / static_cast<double>(state.iterations());
    if (state.range(0) == 0) Bench_Budget(state, 200);
}

// One pass of the busy frame alone (after the shapes are prepared): 0 clash, 1 stage, 2 fighters.
void BM_EftDet_Pass(benchmark::State &state) {
    Setup(false);
    EftDet_PrepareAll();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: EftDet_ClashPass(); break;
        case 1: EftDet_StagePass(); break;
        default: EftDet_FighterPass(); break;
        }
        memcpy(sTasks, sSavedTasks, sizeof sTasks);
    }
}

void Setup(bool crossing) {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        Vu0_Init();
        mapped = true;
    }
    EftHit_Term();
    BtlStage_Term();
    Heap_ResetForTest();
    Common_Res() = Port_Addr(sCommon);
    BindStage();
    BtlPool_SetHooksForTest(&kPool);
    EftHit_Init();
    EftDet_ResetForTest();
    EftDet_SetHooksForTest(&kHooks);
    PlaceFighters();
    AddRecords(crossing);
}
}  // namespace

BENCHMARK(BM_EftDet_TagUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EftDet_Pass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
