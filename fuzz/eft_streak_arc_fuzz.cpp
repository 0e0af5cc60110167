// Streak and arc records of the common effect pack, as their families read them. Byte 0 bit 0
// picks the family (0 streaks, 1 arcs); the rest goes to that family's half.
// Streaks: byte 0 the colour argument, byte 1 the controls (bits 0-1 the draw's tag battle and
// owner in view, bit 2 a stop at frame 20, bit 3 the effect camera on), byte 2 how many bytes go
// to the definition (0: all it needs); then the definition and the colour table, each in a
// game-heap block of exactly its bytes. Properties: Start answers an effect exactly when the
// checks accept both records; the pool's streaks are those the effects list; every streak and
// every byte of game heap comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"

namespace {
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

void FuzzStreaks(const u8 *data, size_t size) {
    if (size < 3) return;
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
}

// The arcs' half lands with the arc chains.
void FuzzArcs(const u8 *, size_t) {}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    EftTest_StartDrawWorld();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftStreak_SetNeighboursForTest(&kN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    if (data[0] & 1) FuzzArcs(data + 1, size - 1);
    else FuzzStreaks(data + 1, size - 1);
    return 0;
}
