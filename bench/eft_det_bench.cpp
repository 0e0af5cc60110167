// One frame of the effect hit passes in a ten-fighter tag battle (target 0.2 ms): 64 records
// (ki blasts, multi-hit techniques and beams) of all ten actors fly across a field where the five
// opponents of each stand with 15 body parts, over a bound stage of one tiled zone. The tasks are
// put back after every frame (a few kilobytes, inside the timing), so every frame tests the same.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "battle/battle.h"
#include "battle/battle_work.h"
#include "battle/btl_load.h"
#include "battle/btl_pool.h"
#include "battle/eft_det.h"
#include "battle/eft_hit.h"
#include "battle/stage.h"
#include "port/memory.h"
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
    [](int, EftHitRec *) { return 1; },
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
void AddRecords() {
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
        const float y = -4 - static_cast<float>(i % 24), z = i & 1 ? 4.0f : -4.0f;
        const float x0 = 2 + static_cast<float>(i % 5), x1 = 96 - static_cast<float>(i % 7);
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

void BM_EftDet_TagUpdate(benchmark::State &state) {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        Vu0_Init();
        mapped = true;
    }
    BtlStage_Term();
    Heap_ResetForTest();
    Common_Res() = Port_Addr(sCommon);
    BindStage();
    BtlPool_SetHooksForTest(&kPool);
    EftHit_Init();
    EftDet_ResetForTest();
    EftDet_SetHooksForTest(&kHooks);
    PlaceFighters();
    AddRecords();
    for (auto _ : state) {
        EftDet_Update();
        memcpy(sTasks, sSavedTasks, sizeof sTasks);
    }
    EftDet_SetHooksForTest(nullptr);
    EftHit_Term();
    BtlPool_SetHooksForTest(nullptr);
}
}  // namespace

BENCHMARK(BM_EftDet_TagUpdate)->Unit(benchmark::kMicrosecond);
