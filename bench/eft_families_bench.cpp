// Effect families with every pool full: one update walk plus one draw walk, per frame, of two
// weapon trails (full rings), 40 ribbons sharing the 500 nodes, five lightning effects over the
// 20 strands and 35 points, and two orb tails over the 128 nodes and 200 streaks.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/eft_draw_world.h"
#include "battle/effect/eft_blade.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_orbtail.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_zap.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Fighters that always swing: character 62 with its weapon out, tall enough for scale 1.
static int BtlCharApi_GetCharaFake(int) { return 62; }
static int BtlCharApi_HasWeaponOutFake(int) { return 1; }
// The bits are about 19.35 as a float, given for every object id.
static f32 BtlCharApi_GetHeightFake(int) { return F32(0x419AD1EC); }
static f32 BtlCharApi_GetSpeedFake(int) { return kOne; }
// The stage is loaded, so effect time runs.
static int FakeStageReady() { return 1; }
static const StgHooks kStageHooks = {FakeStageReady, nullptr, nullptr, nullptr};
// The comma expression installs the hooks during static initialization, before any benchmark runs;
// the 0 it leaves has no use.
[[maybe_unused]] static const int sStageHooksInstalled = (BtlStage_SetHooksForTest(&kStageHooks), 0);
namespace {
// Frames run so far. It moves both the fighters' nodes and the orbs, and Setup does not reset it,
// so a repeated run carries on from the last position.
int sFrame;
}
// Swaps the node's y and z axes and ignores which node is asked for. The x position moves three
// units a frame so that the trail has motion to record: for object 0 it goes from -20 up to 19 at
// frame 13, then wraps to -18 at frame 14 (42 % 40 - 20).
static void BtlCharApi_GetNodeMtxFake(int objId, int, Mtx44 *out) {
    Mtx_StoreIdentity(out);
    out->m[1][1] = kZero;
    out->m[1][2] = kOne;
    out->m[2][1] = kOne;
    out->m[2][2] = kZero;
    out->m[3][0] = f32::fromInt((sFrame * 3) % 40 - 20 + objId);
    out->m[3][2] = f32::fromInt(150);
}

// The fighters above answer in place of the real queries.
namespace {
// Installed during static initialization like the stage hooks; the value exists only to make the
// lambda run. Queries not named here stay null in h.
const bool kHooked = [] {
    BtlCharApiHooks h{};
    h.getChara = BtlCharApi_GetCharaFake;
    h.hasWeaponOut = BtlCharApi_HasWeaponOutFake;
    h.getHeight = BtlCharApi_GetHeightFake;
    h.getSpeed = BtlCharApi_GetSpeedFake;
    h.getNodeMtx = BtlCharApi_GetNodeMtxFake;
    BtlCharApi_SetHooksForTest(&h);
    return true;
}();
}  // namespace

namespace {
// Sizes are rounded up to a multiple of 32, so 33 becomes 64. The block must come from low memory
// because Port_Addr has to express it as a game address.
GAddr Alloc(int, s32 size) { return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31))); }
void Free(int, GAddr p) {
    if (p) Port_LowFree(Port_Ptr<void>(p));
}
int Current() { return 0; }
const BtlPoolHooks kPool = {Alloc, Free, Current};

// P takes only three components, so the alpha is written over w afterwards.
Vec4 C(int r, int g, int b, int a) {
    Vec4 v = P(r, g, b);
    v.w = f32::fromInt(a);
    return v;
}

// These are globals because they are handed out as game addresses, and the orb tail manager still
// points at two of them after Setup returns.
EftRibbonPrm sRbn;
EftRbnAnim sRbnAnim;
EftRibbonArg sRbnArg;
EftZapDef sZap;
EftZapKeyTbl sZapKeys;
EftZapInit sZapArg;
EftOrbTailParam sOrb;
EftOrbTailColor sOrbCol;

// The order matters: the pool hooks go in before the task list is made, and the managers join the
// list before any effect is created. No weapon trail is created here, unlike the ribbons,
// lightning and orb tails.
void Setup(BtlTaskList **root, BtlTask *orbs[2]) {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    EftTest_StartDrawWorld();
    BattleWork_ResetForTest();
    BtlPool_SetHooksForTest(&kPool);

    BtlTask_ResetForTest();
    *root = BtlTaskList_CreateRoot(4, 0);
    BtlTaskList_AddTail(*root, &gEftBladeMgrClass, 0);
    BtlTaskList_AddTail(*root, &gEftRibbonMgrClass, 0);
    BtlTaskList_AddTail(*root, &gEftZapMgrClass, 0);
    BtlTaskList_AddTail(*root, &gEftOrbTailMgrClass, 0);

    sRbn = EftRibbonPrm{};
    sRbnAnim = EftRbnAnim{};
    for (int k = 0; k < 3; k++) {
        sRbn.width[k] = f32::fromInt(3);
        sRbnAnim.color[k] = C(200, 100, 50, 128);
    }
    for (int i = 0; i < kEftRibbonTasks; i++) {
        sRbn.kind = static_cast<u8>(i % 3);
        sRbnArg = EftRibbonArg{};
        sRbnArg.pos = P(-100 + i * 5, -40, 200);
        sRbnArg.type = 3;
        sRbnArg.size = kOne;
        sRbnArg.prm = Port_Addr(&sRbn);
        sRbnArg.anim = Port_Addr(&sRbnAnim);
        BtlTask *t = EftRibbon_Create(&sRbnArg);
        // Each ribbon spans y -40 to 40 at z 200, and neighbours stand five units apart, so forty
        // of them reach from x -100 to 95.
        const Vec4 end = P(-100 + i * 5, 40, 200);
        EftRibbon_SetEnd(t, &end, 0);
    }

    sZap = EftZapDef{};
    sZap.lifeMin = F32(0x41200000);  // 10 s: strands stay
    sZap.fadeOut = kOne;
    sZap.split = kHalf;
    for (int k = 0; k < 3; k++) {
        sZap.widthKey[k] = f32::fromInt(4);
        sZap.radiusKey[k] = f32::fromInt(20);
        // The bits are 0.05 as a float. All three keys of each curve are equal, so the values stay
        // constant over a strand's life.
        sZap.spinKey[k] = F32(0x3D4CCCCD);
    }
    sZap.ptsMin = 2;
    sZap.interval = 1;
    // Five effects with a count of 4 come to 20, the size of the strand pool.
    sZap.count = 4;
    sZapKeys = EftZapKeyTbl{};
    for (int k = 0; k < 3; k++) sZapKeys.a[k] = sZapKeys.c[k] = C(200, 150, 100, 200);
    for (int i = 0; i < kEftZapTasks; i++) {
        sZapArg = EftZapInit{};
        sZapArg.def = Port_Addr(&sZap);
        sZapArg.keys = Port_Addr(&sZapKeys);
        sZapArg.pos = P(i * 10 - 20, 0, 150);
        sZapArg.dir = P(0, 0, 1);
        sZapArg.size = kOne;
        sZapArg.type = 3;
        EftZap_Create(&sZapArg);
    }

    sOrb = EftOrbTailParam{};
    for (int k = 0; k < 3; k++) {
        sOrb.speedBase[k] = kOne;
        sOrb.sizeBase[k] = f32::fromInt(4);
    }
    sOrb.turn = kHalf;
    sOrb.lifeBase = F32(0x41200000);
    sOrb.tailFade = kOne;
    sOrb.nodeLen = f32::fromInt(2);
    sOrb.stiffness = kHalf;
    // Two tails of 64 nodes take up the whole pool of 128.
    sOrb.nodesBase = 64;
    sOrb.streakPeriod = 1;
    sOrb.streakCount = 4;
    sOrb.texCols = sOrb.texRows = 2;
    sOrbCol = EftOrbTailColor{};
    for (Vec4 &c : sOrbCol.color) c = C(255, 200, 100, 128);
    sOrbCol.alphaA = sOrbCol.alphaC = kOne;
    sOrbCol.alphaTurn = kHalf;
    // The parameters reach the tails through the manager and not as arguments, so both pointers
    // are set before the first create.
    EftOrbTail_GetMgr()->param = Port_Addr(&sOrb);
    EftOrbTail_GetMgr()->color = Port_Addr(&sOrbCol);
    orbs[0] = EftOrbTail_Create(0, 1);
    orbs[1] = EftOrbTail_Create(1, 8);
}

// Positions are set before the update so that the tails follow this frame's point, and sFrame
// advances last so that the update and the draw see one frame number. The table is emptied first,
// inside the timing, so it holds one frame's packets. The orbs run from x -30 to 29 and jump back
// every 60 frames.
void Frame(BtlTaskList *root, BtlTask *orbs[2]) {
    for (int i = 0; i < 2; i++) {
        const Vec4 p = P((sFrame % 60) - 30, i * 20 - 10, 200);
        EftOrbTail_SetPos(orbs[i], &p);
    }
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    sFrame++;
}

void BM_EffectFamiliesFullPools(benchmark::State &state) {
    BtlTaskList *root;
    BtlTask *orbs[2];
    Setup(&root, orbs);
    for (int i = 0; i < 120; i++) Frame(root, orbs);  // fill rings and pools
    for (auto _ : state) Frame(root, orbs);
    // How full the pools were at the end, so a regression that empties them shows.
    int nodes = 0, strands = 0, streaks = 0;
    // Bit 0 of the flags marks an entry in use, here and in the two counts below.
    for (int i = 0; i < kEftRibbonNodes; i++) nodes += Port_Ptr<EftRibbonNode>(EftRibbon_GetMgr()->nodes)[i].flags & 1;
    for (const EftZapStrand &z : EftZap_GetPool()->line) strands += z.flags & 1;
    for (const EftOrbTailStreak &o : EftOrbTail_GetMgr()->streak) streaks += o.flags & 1;
    state.counters["ribbonNodes"] = nodes;
    state.counters["strands"] = strands;
    state.counters["streaks"] = streaks;
    // The tasks go while kPool is still installed, since their memory came from it and has to
    // return through its Free. The fighter and stage hooks stay, because they are installed only
    // once and a repeated run needs them.
    BtlTaskList_DestroyRoot();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
    // The budget is in microseconds, so this is 1 ms a frame, whatever unit the report uses.
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_EffectFamiliesFullPools)->Unit(benchmark::kMillisecond);
}  // namespace
