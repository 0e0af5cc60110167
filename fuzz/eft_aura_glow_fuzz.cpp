// The aura's outside data as its managers read it at their start. Byte 0 picks the part: 0 the
// glow configuration (common pack entry 7), 1 the lightning's pair table (entry 4), 2 the aura's
// tuning record (entry 1: read exactly when the check accepts it). Glow inputs: byte 1 the controls (bits 0-1 the
// fighters whose glow is requested, bit 2 a fade-out half-way, bits 3-6 the aura type), then the
// configuration, placed at the very end of a mapped window followed by an unmapped page, its size
// the pack entry's. Properties: a glow starts exactly when the check accepts the record; at most
// 70 tongue records are handed out; every tongue and every manager block comes back. Pair-table
// inputs: byte 1 the fighters switched on, then the table; bolts start only from an accepted
// table, and a live bolt holds 3 to 10 segments of the ring.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_aura.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "vu0/vec.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kUpdates = 30;
constexpr int kFighters = 2;
enum Part : u8 { kPartGlow = 0, kPartPairs = 1, kPartAura = 2 };

struct Input {
    GAddr cfg = 0;
    s32 cfgBytes = 0;
    int auraType = 0;
};
Input sIn;

void NodePos(int o, int n, Vec4 *out) {
    *out = Vec4{f32::fromInt(o * 40 + (n % 5)), f32::fromInt((n % 50) - 20), f32::fromInt(200), kOne};
}
const EftGlowNeighbours kGlowN = {
    [] { return kFighters; },
    [](int i) -> GAddr { return i == kEftGlowCfgEntry ? sIn.cfg : 0; },
    [](int i) -> s32 { return i == kEftGlowCfgEntry ? sIn.cfgBytes : 0; },
    [](int) { return 0; },
    [](int) { return sIn.auraType; },
    [](int) { return F32(0x419ACCCC); },
    [](int o) { return o == 0 ? 1 : 4; },
    NodePos,
    [](int, Vec4 *o) { *o = Vec4{kZero, kZero, kOne, kZero}; },
    [](int, Vec4 *o) { *o = Vec4{}; },
    [](int) { return kHalf; },
    [](int, Vec4 *o) { *o = Vec4{kOne, kZero, kZero, kZero}; },
    [] { return 0; },
    [](int) { return 0; },
    [](int) { return 1; },
    [](int) { return 0; },
    [](int) { return 0; },
    [] { return 0; }};

const EftBoltNeighbours kBoltN = {
    [] { return kFighters; },
    [](int i) -> GAddr { return i == kEftBoltPairEntry ? sIn.cfg : 0; },
    [](int i) -> s32 { return i == kEftBoltPairEntry ? sIn.cfgBytes : 0; },
    [](int) { return 0x8; },
    [](int) { return F32(0x419ACCCC); },
    [](int) { return 0; },
    NodePos,
    [] { return 0; },
    [](int o) { return o; },
    [](int) { return 0; },
    [](int o) { return o; },
    [](int) { return 0; },
    [](int) { return 1; },
    [](int) { return 0; }};

int PairsInput(const u8 *data, size_t size) {
    const u8 ctrl = data[0];
    const u32 n = static_cast<u32>(size - 1);
    sIn = Input{};
    sIn.cfg = FuzzWindow_Place(kWindow, kWindowSize, data + 1, n);
    sIn.cfgBytes = static_cast<s32>(n);
    const bool accepted = EftBoltPair_Check(sIn.cfg, sIn.cfgBytes) == EftBoltPairFault::None;
    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    EftFamily_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftBoltMgrClass, 0);
    FUZZ_CHECK(EftBolt_GetPool(), "no manager");
    for (int o = 0; o < kFighters; o++)
        if (ctrl & (1 << o)) FUZZ_CHECK(EftBolt_Enable(o) == 1, "no task");
    for (int f = 0; f < kUpdates; f++) {
        if (f == kUpdates / 2 && (ctrl & 4))
            for (int o = 0; o < kFighters; o++) EftBolt_Disable(o);
        Ot_Reset();
        BtlTaskList_Update(root);
        for (int o = 0; o < kFighters; o++) {
            BtlTask *t = EftBolt_GetTask(o);
            if (!t) continue;
            const EftBoltWork *w = Port_Ptr<EftBoltWork>(t->work);
            FUZZ_CHECK(accepted || w->boltCount == 0, "bolts from a refused table");
            for (const EftBolt &b : w->bolt)
                FUZZ_CHECK(!b.flags || (b.count >= 3 && b.count <= kEftBoltMaxSegs), "a bolt outside 3..10 segments");
        }
        BtlTaskList_Draw(root);
    }
    BtlTaskList_DestroyRoot();
    FUZZ_CHECK(!EftBolt_GetPool(), "the manager outlived its task");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the manager leaked game heap");
    return 0;
}

int GlowInput(const u8 *data, size_t size) {
    if (size < 1) return 0;
    const u8 ctrl = data[0];
    const u32 n = static_cast<u32>(size - 1);
    sIn = Input{};
    sIn.cfg = FuzzWindow_Place(kWindow, kWindowSize, data + 1, n);
    sIn.cfgBytes = static_cast<s32>(n);
    sIn.auraType = (ctrl >> 3) & 15;
    const bool accepted = EftGlowCfg_Check(sIn.cfg, sIn.cfgBytes) == EftGlowCfgFault::None;

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    EftFamily_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftGlowMgrClass, 0);
    FUZZ_CHECK(EftGlow_GetMgr(), "no manager");
    for (int o = 0; o < kFighters; o++) {
        if (!(ctrl & (1 << o))) continue;
        FUZZ_CHECK(EftGlow_Start(o) == (accepted ? 1 : 0), "a glow started against the check");
    }
    for (int f = 0; f < kUpdates; f++) {
        if (f == kUpdates / 2 && (ctrl & 4))
            for (int o = 0; o < kFighters; o++) EftGlow_Request(o, 1);
        Ot_Reset();
        BtlTaskList_Update(root);
        FUZZ_CHECK(EftGlow_GetMgr()->usedParts <= kEftGlowFreshParts, "more than 70 tongue records");
        FUZZ_CHECK(EftGlow_LiveCount(-1) <= kEftGlowFreshParts, "more live tongues than records");
        BtlTaskList_Draw(root);
    }
    BtlTaskList_DestroyRoot();
    FUZZ_CHECK(!EftGlow_GetMgr(), "the manager outlived its task");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the manager leaked game heap");
    return 0;
}
// The tuning record at the very end of the window, so a read past its size faults.
int AuraInput(const u8 *data, size_t size) {
    const u32 n = static_cast<u32>(size);
    const GAddr rec = FuzzWindow_Place(kWindow, kWindowSize, data, n);
    const bool accepted = EftAuraData_Check(Port_Ptr<u8>(rec), n) == EftAuraDataFault::None;
    static EftAuraData out;
    FUZZ_CHECK(EftAuraData_Read(Port_Ptr<u8>(rec), n, &out) == (accepted ? 1 : 0), "read against the check");
    return 0;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftGlow_SetNeighboursForTest(&kGlowN);
    EftBolt_SetNeighboursForTest(&kBoltN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    switch (data[0]) {
    case kPartGlow: return GlowInput(data + 1, size - 1);
    case kPartPairs: return PairsInput(data + 1, size - 1);
    case kPartAura: return AuraInput(data + 1, size - 1);
    default: return 0;
    }
}
