// The stage's ground-dust record and light colours, as the ground-dust manager reads them when it
// fills its debris template. Byte 0: bit 0 the stage has light colours (the next 8 bytes), bits
// 1-3 debris puffs to start; the rest is the dust record, placed at the very end of a mapped
// window followed by an unmapped page, with the window as the stage file. Properties: the
// template takes the record exactly when the check accepts an enabled one; the live count matches
// the emitters' pieces; every piece comes back to its pool.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/stage/stage.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "vu0/vec.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr u32 kLightBytes = 8;
constexpr int kUpdates = 40;

struct alignas(16) FakeStage {
    BtlStage rec;
    StgDataA data;
    u8 light[12];
};
FakeStage sStage;

const EftGndDustNeighbours kN = {[] { return 0; }, [](int, Vec4 *o) { Vec4_SetZeroW1(o); },
                                 [](int, Vec4 *o) { Vec4_SetZeroW1(o); }, [](int) { return kOne; },
                                 [](int) -> GAddr { return 0; }};

int LivePieces() {
    int n = 0;
    const BtlTaskList *list = EftGndDust_GetList();
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next)
        n += List_GetCount(&Port_Ptr<EftGndDustEmit>(Port_Ptr<BtlTask>(a)->work)->parts);
    return n;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftGndDust_SetNeighboursForTest(&kN);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const u8 ctrl = data[0];
    size_t left = size - 1;
    const u8 *p = data + 1;
    sStage = FakeStage{};
    sStage.rec.data = Port_Addr(&sStage.data);
    if ((ctrl & 1) && left >= kLightBytes) {
        memcpy(sStage.light, p, kLightBytes);
        sStage.data.list[kStgList78] = StgList{1, Port_Addr(sStage.light)};
        p += kLightBytes, left -= kLightBytes;
    }
    const u32 n = static_cast<u32>(left);
    const GAddr rec = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    if (n) sStage.data.list[kStgList68] = StgList{1, rec};
    BtlStage_SetRecordForTest(Port_Addr(&sStage.rec));
    BtlStage_SetFileForTest(kWindow, kWindowSize);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftGndDustMgrClass, 0);
    const EftGndDustArg *t = EftGndDust_GetTemplate();
    FUZZ_CHECK(t, "no manager");
    EftGndDustStage s{};
    if (n >= sizeof s) memcpy(&s, p, sizeof s);
    const bool taken = n && EftGndDustStage_Check(p, n) == EftGndDustStageFault::None && s.enabled;
    FUZZ_CHECK((t->size == static_cast<s16>(s.size) && t->speed.bits == s.speed.bits) || !taken,
               "an accepted record was not taken");
    FUZZ_CHECK(taken || (t->size == 500 && t->rMin == 17), "a refused record changed the template");
    const Vec4 at = {kZero, kZero, f32::fromInt(200), kOne};
    for (int i = 0; i < ((ctrl >> 1) & 7); i++) EftGndDust_SpawnDebris(&at, kOne, kZero, kOne);
    const Vec4 point = at;
    EftGndDust_SpawnLanding(0, &point, nullptr, kOne);
    for (int f = 0; f < kUpdates; f++) {
        Ot_Reset();
        BtlTaskList_Update(root);
        FUZZ_CHECK(LivePieces() == EftGndDust_GetMgr()->count, "the live count lost track of the pieces");
        BtlTaskList_Draw(root);
    }
    BtlTaskList_Reset(root, 0);
    BtlTaskList_Update(root);
    FUZZ_CHECK(EftGndDust_GetMgr()->count == 0, "pieces outlived their emitters");
    FUZZ_CHECK(List_GetCount(EftGndDust_GetFreeList(0)) == kEftGndDustPoolA &&
                   List_GetCount(EftGndDust_GetFreeList(1)) == kEftGndDustPoolB,
               "a piece did not come back to its pool");
    BtlTaskList_DestroyRoot();
    BtlStage_SetRecordForTest(0);
    BtlStage_SetFileForTest(0, 0);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the manager leaked game heap");
    return 0;
}
