// Streak and arc definition records of the common effect pack, as their families read them.
// Byte 0 bit 0 picks the family (0 streaks, 1 arc chains); the rest goes to that family's half.
//
// Streaks: byte 0 the colour argument, byte 1 the controls (bits 0-1 the draw's tag battle and
// owner in view, bit 2 a stop at frame 20, bit 3 the effect camera on), byte 2 how many bytes go
// to the definition (0: all it needs); then the definition and the colour table, each in a
// game-heap block of exactly its bytes. Properties: Start answers an effect exactly when the
// checks accept both records; the pool's streaks are those the effects list; every streak and
// every byte of game heap comes back.
//
// Arc chains: byte 0 bit 0 a second effect, bit 1 stop, bit 2 kill, bit 3 warp, bit 4 view-only,
// bit 5 a life of one second, bit 6 an end wait; byte 1 the texture entry (signed); byte 2 the
// frames; byte 3 how many words go to the definition (0: all it needs); byte 4 the node count the
// effect-set player asks (0: the definition's). Then the definition, at the very end of a mapped
// window followed by an unmapped page, and the colour keys the same in a second window.
// Properties: a refused record makes no effect; the nodes in use are exactly the strands' nodes;
// every battle-pool byte comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"

namespace {
constexpr u32 kWindowA = 0x00200000, kWindowB = 0x30000000, kWindowSize = 0x00100000;
constexpr size_t kArcHeader = 5;
GAddr sArcSet;

// Nodes linked from live strands; more than the pool means a loop.
int ListedNodes() {
    int n = 0;
    const BtlTaskList *list = EftChain_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftChainWork>(Port_Ptr<BtlTask>(a)->work);
        for (const EftArcChain &ch : w->chain)
            for (GAddr q = ch.head; q && n <= kEftChainNodes; q = Port_Ptr<EftArcNode>(q)->next) n++;
    }
    return n;
}

int UsedNodes(const EftChainMgr *m) {
    int n = 0;
    for (const EftArcNode &nd : m->pool) n += nd.flags ? 1 : 0;
    return n;
}

BtlTask *CreateArc(GAddr param, u32 nParam, GAddr keys, u32 nKeys, u8 ctrl, s8 tex, u8 nodes) {
    EftChainArg a{};
    a.pos.z = f32::fromInt(200);
    a.pos.w = kOne;
    a.dir.x = kOne;
    a.texIdx = tex;
    a.life = (ctrl & 32) ? kOne : kZero;
    a.scale = kOne;
    a.texSet = sArcSet;
    a.param = param;
    a.keys = keys;
    BtlTask *t = EftChain_CreateSized(&a, nParam, nKeys);
    if (!t) return t;
    if (nodes) EftChain_SetParam3(t, f32::fromInt(nodes));
    if (ctrl & 16) EftChain_SetViewOnly(t, 1);
    if (ctrl & 64) EftChain_SetParam6(t, f32::fromInt(nodes & 7));
    EftChain_SetParam5(t, f32::fromInt(tex & 3));
    return t;
}

void SteerArc(BtlTask *t, int f, u8 ctrl) {
    if (f == 3 && (ctrl & 2)) EftChain_Stop(t);
    if (f == 5 && (ctrl & 4)) EftChain_Kill(t);
    if (f == 4 && (ctrl & 8)) {
        Vec4 to{};
        to.x = f32::fromInt(30);
        to.z = f32::fromInt(150);
        EftChain_Warp(t, &to);
        EftChain_SetDir(t, &to);
    }
}

int FuzzArcs(const u8 *data, size_t size) {
    if (size < kArcHeader) return 0;
    const u8 ctrl = data[0];
    const int frames = (data[2] & 63) + 1;
    size_t left = size - kArcHeader;
    const u8 *p = data + kArcHeader;
    size_t defLen = data[3] ? data[3] * 4u : sizeof(EftArcParam);
    if (defLen > left) defLen = left;
    const u32 nParam = static_cast<u32>(defLen) & ~3u;  // pack entries are word aligned
    const u32 nKeys = static_cast<u32>(left - defLen) & ~3u;
    const GAddr param = FuzzWindow_Place(kWindowA, kWindowSize, p, nParam);
    const GAddr keys = FuzzWindow_Place(kWindowB, kWindowSize, p + defLen, nKeys);
    const s8 tex = static_cast<s8>(data[1]);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftChainMgrClass, 0);
    const bool accepted = EftArcParam_Check(param, nParam) == EftArcFault::None &&
                          EftArcKeys_Check(keys, nKeys) == EftArcFault::None && tex >= 0 &&
                          tex < kEftChainTexEntries;
    BtlTask *a = CreateArc(param, nParam, keys, nKeys, ctrl, tex, data[4]);
    FUZZ_CHECK((a != nullptr) == accepted, "a record %s made %s effect", accepted ? "accepted" : "refused",
               a ? "an" : "no");
    BtlTask *b = (ctrl & 1) ? CreateArc(param, nParam, keys, nKeys, ctrl ^ 16, tex, data[4] >> 1) : nullptr;
    for (int f = 0; f < frames; f++) {
        if (a && EftChain_IsAlive(a)) SteerArc(a, f, ctrl);
        if (b && EftChain_IsAlive(b)) SteerArc(b, f, ctrl ^ 2);
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        Port_Ptr<EftAeTexSet16>(sArcSet)->kept = 0;
        EftVram_Reset();
        if (const EftChainMgr *m = EftChain_GetMgr())
            FUZZ_CHECK(UsedNodes(m) == ListedNodes(), "%d nodes in use, %d in strands", UsedNodes(m), ListedNodes());
    }
    BtlTaskList_DestroyRoot();
    FuzzWindow_CheckGuard(param, "definition");
    FuzzWindow_CheckGuard(keys, "colour keys");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the effects kept %d bytes of the battle pool",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}

constexpr int kUpdates = 40;
constexpr int kStopAt = 20;

struct Ctl {
    int tag = 0, inView = 1, cam = 0;
    GAddr def = 0, colours = 0;
};
Ctl sCtl;
const EftStreakNeighbours kN = {
    [] { return sCtl.tag; },
    [](int) { return sCtl.inView; },
    [] { return sCtl.cam; },
    [](int) { return 0; },
    [](int) { return 1; },
    [](int, int, Vec4 *o) {
        *o = Vec4{kZero, kZero, f32::fromInt(200), kOne};
    },
    [](int) { return f32::fromInt(100); },
    [](int i) -> GAddr {
        if (i == kEftStreakColourEntry) return sCtl.colours;
        return i >= kEftStreakDefEntry && i < kEftStreakDefEntry + kEftStreakKinds ? sCtl.def : 0;
    }};

GAddr Block(const u8 *p, size_t n) {
    if (!n) return 0;
    const GAddr a = Heap_Alloc(static_cast<int>(n), 4, 0, kHeapAny);
    if (a) memcpy(Port_Ptr(a), p, n);
    return a;
}

int Listed() {
    int n = 0;
    const BtlTaskList *list = EftStreak_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) {
        const auto *w = Port_Ptr<EftStreakWork>(Port_Ptr<BtlTask>(a)->work);
        int seen = 0;
        for (GAddr s = w->head; s && seen <= kEftStreakPool; s = Port_Ptr<EftStreak>(s)->next) seen++;
        FUZZ_CHECK(seen == w->spawned, "an effect lists %d streaks and made %d", seen, w->spawned);
        n += seen;
    }
    return n;
}

int InUse() {
    int n = 0;
    for (const EftStreak &s : EftStreak_GetMgr()->pool) n += s.flags != 0;
    return n;
}

int FuzzStreaks(const u8 *data, size_t size) {
    if (size < 3) return 0;
    const int colour = data[0];
    const u8 ctl = data[1];
    size_t defBytes = data[2] ? data[2] : sizeof(EftStreakDef);
    data += 3, size -= 3;
    if (defBytes > size) defBytes = size;
    const u32 freeBefore = Heap_GetFreeSize();
    sCtl = Ctl{};
    sCtl.tag = ctl & 1;
    sCtl.inView = (ctl >> 1) & 1;
    sCtl.cam = (ctl >> 3) & 1;
    sCtl.def = Block(data, defBytes);
    sCtl.colours = Block(data + defBytes, size - defBytes);
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftStreakMgrClass, 0);
    FUZZ_CHECK(EftStreak_GetMgr(), "no manager");
    const EftStreakMgr *m = EftStreak_GetMgr();
    const int c = EftStreak_ColourIndex(colour);
    const bool ok = EftStreakDef_Check(m->def[0], m->defBytes[0]) == EftStreakFault::None &&
                    EftStreakColours_Check(m->colors, m->colorBytes, c) == EftStreakFault::None;
    BtlTask *t[3];
    for (int k = 0; k < 3; k++) {
        t[k] = EftStreak_Start(k, k, colour, f32::fromInt(k));
        FUZZ_CHECK((t[k] != nullptr) == ok, "Start answered against the records' checks");
    }
    for (int f = 0; f < kUpdates; f++) {
        if (f == kStopAt && (ctl & 4))
            for (BtlTask *h : t) EftStreak_Stop(h);
        Ot_Reset();
        BtlTaskList_Update(root);
        FUZZ_CHECK(Listed() == InUse(), "the pool lost track of the streaks");
        BtlTaskList_Draw(root);
    }
    BtlTaskList_Reset(root, 0);
    BtlTaskList_Update(root);
    FUZZ_CHECK(InUse() == 0, "streaks outlived their effects");
    BtlTaskList_DestroyRoot();
    Heap_Free(sCtl.def);
    Heap_Free(sCtl.colours);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the family leaked game heap");
    return 0;
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindowA, kWindowSize);
    FuzzMem_Map(kWindowB, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sArcSet = Heap_Alloc(sizeof(EftAeTexSet16), 16, 0, kHeapAny);
    memset(Port_Ptr(sArcSet), 0, sizeof(EftAeTexSet16));
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftStreak_SetNeighboursForTest(&kN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    return (data[0] & 1) ? FuzzArcs(data + 1, size - 1) : FuzzStreaks(data + 1, size - 1);
}
