// Effect-set playback: ten running effects of one 40-part set (ten parts of each of four types
// that the owners use themselves, so the figure is the player's own walk: spawn flags, anchors,
// size keys and widths), every part live and keyed each frame, and the liveness walk. The figure
// is the time a frame for all ten (budget: 50 us). Technique timelines: ten fighters' timelines
// reading their marks in the update and counting in the draw, a frame (budget: 20 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/support/eft_set_file.h"
#include "../tests/support/eft_view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "bench_budget.h"
#include "port/core/memory.h"

namespace {
constexpr int kEffects = 10;

GAddr Low(size_t n) {
    void *p = Port_LowAlloc((n + 31) & ~size_t{31});
    std::memset(p, 0, n);
    return Port_Addr(p);
}

// The fixed regions are mapped once per process, whichever benchmark runs first.
void MapOnce() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
}

void BM_TenSetWalks(benchmark::State &state) {
    MapOnce();
    EftSetFile f;
    f.hdr.widthTime = kOne;
    f.hdr.width2 = f32::fromInt(4);
    for (u8 kind : {1, 3, 4, 6}) {
        EftSetFileGroup g;
        g.kind = kind;
        for (int i = 0; i < 10; i++) {
            EftEmitDef d = EftSetFile::Part(static_cast<u8>(i % 2), 0, static_cast<u8>(i % 8));
            d.scaleTime = kOne;
            d.scaleSplit = F32(0x3F000000);
            d.scale2 = f32::fromInt(3);
            g.parts.push_back(d);
        }
        g.recs.assign(20, std::vector<u8>(16, 0));
        f.groups.push_back(g);
    }
    const std::vector<u8> bytes = f.Pack(1);
    const GAddr pack = Low(bytes.size());
    std::memcpy(Port_Ptr(pack), bytes.data(), bytes.size());
    const GAddr set = Low(sizeof(EftEmitSet));
    EftEmit_LoadSet(0, set, 0, pack, 0, 1);
    if (EftEmit_PartCount(set, 3) != 10) {
        state.SkipWithError("the set did not bind");
        return;
    }
    GAddr st[kEffects], nodes[kEffects];
    static Vec4 pos, dir;
    pos = P(0, 0, 100);
    dir = P(0, 0, 1);
    for (int e = 0; e < kEffects; e++) {
        st[e] = Low(sizeof(EftEmitState));
        nodes[e] = Low(sizeof(EftEmitNodes));
        EftEmit_InitState(set, st[e]);
        for (int s = 0; s < kEftEmitSlots; s++) EftEmit_SetNode(nodes[e], s, -1, &pos);
    }
    const u32 mask = EftEmit_PartMask(set);
    for (auto _ : state) {
        EftEmit_BeginFrame(set);
        for (int e = 0; e < kEffects; e++) {
            EftEmit_UpdateTrailWidth(set, st[e]);
            for (int t = 0; t < kEftSetTypes; t++) {
                if (!(mask & 1u << t)) continue;
                const int n = EftEmit_PartCount(set, t);
                for (int i = 0; i < n; i++) {
                    const u32 fl = EftEmit_GetFlagsFromMask(set, st[e], 1, t, i, 0, 0, 0x3);
                    if (fl) EftEmit_Spawn(set, st[e], nodes[e], &pos, &dir, 1, 0, 1, t, i, fl, kOne);
                }
            }
            benchmark::DoNotOptimize(EftEmit_UpdateAlive(set, st[e]));
        }
    }
    state.counters["parts"] = kEffects * 40;
    Bench_Budget(state, 50);
}
BENCHMARK(BM_TenSetWalks)->Unit(benchmark::kMicrosecond);

GAddr PoolAlloc(int, s32 size) { return Low(static_cast<size_t>(size)); }
void PoolFree(int, GAddr) {}
int PoolCurrent() { return 0; }
const BtlPoolHooks kLowPool = {PoolAlloc, PoolFree, PoolCurrent};

void BM_TenTimelines(benchmark::State &state) {
    MapOnce();
    BtlPool_SetHooksForTest(&kLowPool);
    BtlCharApiHooks h{};
    h.isInTechnique = [](int) { return 1; };
    h.objTestAttr = [](int objId, int mask) { return (mask & (0x1000 << (objId % 3))) != 0 ? 1 : 0; };
    BtlCharApi_SetHooksForTest(&h);
    BtlTask_ResetForTest();
    BtlScene_SetCharCount(kEffects);
    BtlTaskList *root = BtlTaskList_CreateRoot(1, 0);
    if (!root || !BtlTaskList_AddTail(root, &gEftTechEvtClass, 0)) {
        state.SkipWithError("no timeline manager");
        return;
    }
    // Supers in their technique: the timelines live on, and each draw counts their lead.
    const GAddr params = Low(sizeof(EftShotParam) * kEffects), owners = Low(sizeof(EftOwner) * kEffects);
    for (int i = 0; i < kEffects; i++) {
        EftShotParam *p = Port_Ptr<EftShotParam>(params) + i;
        p->kind = 1;
        EftOwner *o = Port_Ptr<EftOwner>(owners) + i;
        o->objId = i;
        o->param = params + static_cast<GAddr>(sizeof(EftShotParam) * i);
        EftTechEvt_Start(owners + static_cast<GAddr>(sizeof(EftOwner) * i), 1000000, 1000000);
    }
    for (auto _ : state) {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        benchmark::DoNotOptimize(EftTechEvt_GetEvents(kEffects - 1));
    }
    state.counters["timelines"] = kEffects;
    BtlTaskList_DestroyRoot();
    BtlCharApi_SetHooksForTest(nullptr);
    BtlPool_SetHooksForTest(nullptr);
    Bench_Budget(state, 20);
}
BENCHMARK(BM_TenTimelines)->Unit(benchmark::kMicrosecond);
}  // namespace
