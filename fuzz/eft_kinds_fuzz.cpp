// A fighter's character pack as the per-fighter kinds read it: the ki charge (entry 2), blast charge
// (4), rush burst (7), chara effect (9) and absorb effect (11) each bind the set at entry 1 of
// their entry, then every kind is started, played, burst or moved to its second stage, stopped and
// played out. Byte 0: bits 0-3 the frames played before the stop, bits 4-7 the chara effect's
// character (55, 152, 153 or another). The rest is the pack, from the game heap. Properties: a
// manager keeps a pack entry only inside the pack; every record, array and emitter comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_char_slot.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_chara_fx.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/effect_sets/eft_absorb.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/stage/stage.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "vu0/vec.h"

namespace {
constexpr int kKinds = 10;
BtlTaskList *sLists[kKinds];
GAddr sPack;
int sChara;

BtlTaskList *ListOf(int c, int k) { return c == 0 && k >= 0 && k < kKinds ? sLists[k] : nullptr; }
void SetListOf(int c, int k, BtlTaskList *l) {
    if (c == 0 && k >= 0 && k < kKinds) sLists[k] = l;
}
GAddr PackOf(int c) { return c == 0 ? sPack : 0; }
const EftKindNeighbours kTable = {ListOf, SetListOf, PackOf};

int Ready() { return 1; }
const StgHooks kStage = {Ready, nullptr, nullptr, nullptr};
int Chara(int) { return sChara; }
void NodeAt(int, int node, Vec4 *out) { Vec4_Set(out, f32::fromInt(node), kZero, f32::fromInt(200), kOne); }
void NodeMtx(int, int, Mtx44 *m) { Mtx_StoreIdentity(m); }

struct Kind {
    const BtlTaskCls *cls;
    s32 kind;
};
const Kind kManagers[] = {{&gEftChargeMgrClass, kEftChargeKind},       {&gEftBlastChargeMgrClass, kEftBlastChargeKind},
                          {&gEftRushBurstMgrClass, kEftRushBurstKind}, {&gEftCharaFxMgrClass, kEftCharaFxKind},
                          {&gEftAbsorbMgrClass, kEftAbsorbKind}};
s32 sArgs[5][2];  // program data: the managers read their arguments through game addresses

void Frame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_PostUpdate(root);
    BtlTaskList_Draw(root);
    EftVram_Reset();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    BtlStage_SetHooksForTest(&kStage);
    EftKinds_SetNeighboursForTest(&kTable);
    BtlCharApiHooks h{};
    h.getChara = Chara;
    h.getNodePos = NodeAt;
    h.getNodeMtx = NodeMtx;
    BtlCharApi_SetHooksForTest(&h);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const int frames = (data[0] & 15) + 1;
    static const int kCharas[4] = {55, 152, 153, 7};
    sChara = kCharas[(data[0] >> 4) & 3];
    const u32 n = static_cast<u32>(size - 1) & ~3u;  // packs and their entries are word aligned
    const u32 freeBefore = Heap_GetFreeSize();
    sPack = n ? Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny) : 0;
    if (n && !sPack) return 0;
    if (n) memcpy(Port_Ptr(sPack), data + 1, n);

    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    memset(sLists, 0, sizeof sLists);
    BtlTaskList *root = BtlTaskList_CreateRoot(8, 4);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftCharSlotMgrClass, 0);
    for (int i = 0; i < 5; i++) {
        sArgs[i][0] = 0, sArgs[i][1] = kManagers[i].kind;
        BtlTask *m = BtlTaskList_AddTail(root, kManagers[i].cls, Port_Addr(sArgs[i]));
        FUZZ_CHECK(m, "no manager %d", i);
        // The set block leads each manager's record; the pack entry follows the set.
        const GAddr rec = *Port_Ptr<GAddr>(m->work);
        if (!rec) continue;
        const GAddr entry = i == 4 ? Port_Ptr<EftAbsorbModel>(rec)->pack : Port_Ptr<EftQEmitSet>(rec)->pack;
        FUZZ_CHECK(!entry || (entry >= sPack && entry < sPack + n), "manager %d keeps entry %08x outside the pack", i,
                   entry);
    }
    BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0);

    const s32 obj = 0;
    EftCharge_Start(&obj);
    const EftBlastChargeArg blast{Vec4{kZero, kZero, kOne, kZero}, 0, 21, 0, kOne};
    EftBlastCharge_Start(&blast);
    const EftRushBurstArg rush{Vec4{kOne, kZero, kZero, kZero}, 0, 17, kOne, 0};
    EftRushBurst_Start(&rush);
    const EftCharaFxArg fx{0, kOne};
    EftCharaFx_Start(&fx);
    const EftAbsorbOwner owner{0, kOne};
    EftAbsorb_Start(&owner);
    EftAbsorb_StartHands(&owner);
    for (int f = 0; f < frames; f++) {
        if (f == 1) {
            EftCharge_Burst(0);
            EftRushBurst_Stage2(0);
        }
        Frame(root);
    }
    EftCharge_Stop(0);
    EftRushBurst_Stop(0);
    EftCharaFx_Stop(0);
    EftAbsorb_Stop(0);
    for (int f = 0; f < 4; f++) Frame(root);
    BtlTaskList_DestroyRoot();
    if (sPack) Heap_Free(sPack);
    sPack = 0;
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the kinds kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
