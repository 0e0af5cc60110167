// Blast model objects: a full list of 60 objects playing one four-part set (parts of two types
// without a primitive family, so the figure is the objects' own work: node refresh, flight, the
// selector walk with the player's spawn flags, widths and one two-sphere hit record each), with the
// hit list opened each frame as the battle does. The figure is one frame's update and post-update
// (budget: 200 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/support/eft_set_file.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "bench_budget.h"
#include "port/core/memory.h"

namespace {
GAddr Low(size_t n) {
    void *p = Port_LowAlloc((n + 31) & ~size_t{31});
    std::memset(p, 0, n);
    return Port_Addr(p);
}
void MapOnce() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
}
GAddr PoolAlloc(int, s32 size) { return Low(static_cast<size_t>(size)); }
void PoolFree(int, GAddr) {}
int PoolCurrent() { return 0; }
const BtlPoolHooks kLowPool = {PoolAlloc, PoolFree, PoolCurrent};
// The stage is ready: battle time runs and the hit list takes records.
const StgHooks kReadyStage = {[] { return 1; }, nullptr, nullptr, nullptr};

void BM_SixtyBlastObjects(benchmark::State &state) {
    MapOnce();
    BtlPool_SetHooksForTest(&kLowPool);
    BtlCharApiHooks h{};
    h.getNodePos = [](int, int node, Vec4 *out) { *out = Vec4{f32::fromInt(node), kZero, kZero, kOne}; };
    BtlCharApi_SetHooksForTest(&h);
    BattleWork_ResetForTest();
    BtlStage_SetHooksForTest(&kReadyStage);
    BtlTask_ResetForTest();
    BtlScene_SetCharCount(2);
    EftHit_Init();

    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = f32::fromInt(2);
    f.hdr.widthTime = kOne;
    for (u8 kind : {3, 4}) {
        EftSetFileGroup g;
        g.kind = kind;
        g.parts = {EftSetFile::Part(0, 0, 5), EftSetFile::Part(0, 0, 1)};
        g.recs.assign(4, std::vector<u8>(16, 0));
        f.groups.push_back(g);
    }
    const std::vector<u8> bytes = f.Pack(4);
    const GAddr pack = Low(bytes.size());
    std::memcpy(Port_Ptr(pack), bytes.data(), bytes.size());
    const GAddr param = Low(sizeof(EftShotParam)), slot = Low(sizeof(EftShotSlot)), set = Low(sizeof(EftEmitSet));
    Port_Ptr<EftShotParam>(param)->flags = 0x1;
    Port_Ptr<EftShotSlot>(slot)->param = param;
    Port_Ptr<EftShotSlot>(slot)->pack = pack;
    EftEmit_LoadSet(slot, set, 0, pack, 0, 4);

    BtlTaskList *root = BtlTaskList_CreateRoot(1, 0);
    if (EftEmit_PartCount(set, 3) != 2 || !root || !BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0)) {
        state.SkipWithError("no set or no manager");
        return;
    }
    static Vec4 pos, dir;
    static EftEmitNodes nodes;
    pos = Vec4{kZero, kZero, kZero, kOne};
    dir = Vec4{kZero, kZero, kOne, kZero};
    EftBlastObjArg a{};
    a.src = slot;
    a.set = set;
    a.nodes = Port_Addr(&nodes);
    a.pos = Port_Addr(&pos);
    a.dir = Port_Addr(&dir);
    a.evtIdx = 1;
    a.scale = kOne;
    a.speed = F32(0x3C23D70A);  // slow: they stay in flight for the whole run
    int made = 0;
    for (int i = 0; i < kEftBlastObjCapacity; i++) made += EftBlastObj_Create(&a) != nullptr;
    if (made != kEftBlastObjCapacity) {
        state.SkipWithError("the list did not take 60 objects");
        return;
    }
    int records = 0;
    for (auto _ : state) {
        EftHit_BeginFrame();
        EftEmit_BeginFrame(set);
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        records = EftHit_GetList()->count;
        benchmark::DoNotOptimize(records);
    }
    state.counters["objects"] = made;
    state.counters["records"] = records;  // the list wraps at 64: 60 a frame fit
    BtlTaskList_DestroyRoot();
    EftEmit_FreeSet(set);
    EftHit_Term();
    BtlCharApi_SetHooksForTest(nullptr);
    BtlStage_SetHooksForTest(nullptr);
    BtlPool_SetHooksForTest(nullptr);
    Bench_Budget(state, 200);
}
BENCHMARK(BM_SixtyBlastObjects)->Unit(benchmark::kMicrosecond);
}  // namespace
