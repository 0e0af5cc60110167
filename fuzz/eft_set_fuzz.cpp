// Effect sets as the effect-set player binds and plays them. Byte 0: bits 0-1 the set's entry
// number, bits 2-6 the frames played, bit 7 the owner's end at the last frame; byte 1 the phase
// mask asked for each frame. The rest is the pack: bound once from the end of a mapped window
// followed by an unmapped page (binding must not read past it), then from the game heap and
// played with a particle manager. The same bytes are then a fighter's skill and super tables and
// the pack of its five shot slots (blast shots bind their set from its entry 4): the slots are
// built from them, each is requested (time from byte 1) and the shots run a few frames. Properties: a bound set keeps within the record's limits; the texture arrays and the
// emitters all come back; a slot has a group exactly when its kind is one of the table's; the shot
// layer gives back all it took.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/action/btl_char_param.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/flow/btl_scene.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "vu0/vec.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
GAddr sSet, sState, sNodes;

void ClearRecords() {
    memset(Port_Ptr(sSet), 0, sizeof(EftEmitSet));
    memset(Port_Ptr(sState), 0, sizeof(EftEmitState));
    memset(Port_Ptr(sNodes), 0, sizeof(EftEmitNodes));
}

void CheckLimits() {
    const auto *s = Port_Ptr<EftEmitSet>(sSet);
    if (!s->hdr) return;
    int res = 0;
    for (int c = 0; c < kEftSetCats; c++) res += s->count[c];
    FUZZ_CHECK(res <= kEftSetRes, "a bound set counts %d texture sets", res);
    for (int t = 0; t < kEftSetTypes; t++) {
        const int n = EftEmit_PartCount(sSet, t);
        if (!n) continue;
        FUZZ_CHECK(s->group[t].firstPart + n <= kEftSetParts, "type %d's parts pass the record", t);
        FUZZ_CHECK(s->group[t].firstRes <= kEftSetRes, "type %d's texture sets pass the record", t);
    }
}
// Program data: the slots keep the tables' game addresses.
BtlSkillData sSkill;
BtlSuperData sSuper;
void LayerDraw(BtlTask *) {}
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, LayerDraw);
constexpr int kShotFrames = 8;

void PlayShots(const u8 *bytes, u32 n, u8 timeByte) {
    memset(&sSkill, 0, sizeof sSkill);
    memset(&sSuper, 0, sizeof sSuper);
    memcpy(&sSkill, bytes, n < sizeof sSkill ? n : sizeof sSkill);
    memcpy(&sSuper, bytes, n < sizeof sSuper ? n : sizeof sSuper);
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr pack = Heap_Alloc(static_cast<int>(n < 4 ? 4 : n), 16, 0, kHeapAny);
    FUZZ_CHECK(pack, "no room for the slots' pack");
    memset(Port_Ptr(pack), 0, n < 4 ? 4 : n);
    memcpy(Port_Ptr(pack), bytes, n);
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlScene_SetCharCount(1);
    BtlTaskList *root = BtlTaskList_CreateRoot(1, 0);
    FUZZ_CHECK(root && BtlTaskList_AddTail(root, &kShotLayer, 0), "no shot layer");
    for (int slot = 0; slot < kEftShotSlots - 1; slot++) {
        EftShot_InitSlotFrom(0, slot, pack, Port_Addr(&sSkill), Port_Addr(&sSuper));
        EftShot_CreateSlotTask(0, slot);
        const EftShotSlot *s = EftShot_GetSlot(0, slot);
        const int type = Port_Ptr<EftShotParam>(s->param)->type;
        FUZZ_CHECK((s->task != 0) == (EftShot_KindRow(type) != nullptr), "slot %d of kind %d: group %u", slot, type,
                   s->task);
    }
    for (int slot = 0; slot < kEftShotSlots; slot++) {
        const FxShotReq r{0, slot, 0, 0, f32::fromInt(timeByte) * F32(0x3C23D70A), F32(0x41200000), kZero};
        EftShot_Request(&r);
    }
    for (int f = 0; f < kShotFrames; f++) {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    BtlTaskList_DestroyRoot();
    FUZZ_CHECK(!EftShotMgr_Get() && !EftTechEvt_GetMgr(), "the shot layer outlived its task");
    Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the shot layer kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sSet = Heap_Alloc(sizeof(EftEmitSet), 16, 0, kHeapAny);
    sState = Heap_Alloc(sizeof(EftEmitState), 16, 0, kHeapAny);
    sNodes = Heap_Alloc(sizeof(EftEmitNodes), 16, 0, kHeapAny);
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const int idx = data[0] & 3;
    const int frames = ((data[0] >> 2) & 31) + 1;
    const bool ending = (data[0] & 0x80) != 0;
    const u32 mask = data[1];
    const u32 n = static_cast<u32>(size - 2) & ~3u;  // packs and their entries are word aligned
    const u32 freeBefore = Heap_GetFreeSize();

    // Binding alone, from the window's end.
    ClearRecords();
    const GAddr win = FuzzWindow_Place(kWindow, kWindowSize, data + 2, n);
    EftEmit_LoadSetSized(0, sSet, 0, win, 0, idx, n);
    CheckLimits();
    EftEmit_FreeSet(sSet);
    FuzzWindow_CheckGuard(win, "pack");
    PlayShots(data + 2, n, data[1]);
    if (n < 8) return 0;

    // Binding and playing from the game heap.
    const GAddr pack = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    if (!pack) return 0;
    memcpy(Port_Ptr(pack), data + 2, n);
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0);
    ClearRecords();
    EftEmit_LoadSet(0, sSet, 0, pack, 0, idx);
    CheckLimits();
    EftEmit_InitState(sSet, sState);
    Vec4 at, dir;
    Vec4_Set(&at, kZero, kZero, f32::fromInt(200), kOne);
    Vec4_Set(&dir, kZero, kZero, kOne, kZero);
    for (int i = 0; i < kEftEmitSlots; i++) EftEmit_SetNode(sNodes, i, -1, &at);
    const u32 types = EftEmit_PartMask(sSet);
    for (int f = 0; f < frames; f++) {
        Ot_Reset();
        EftEmit_BeginFrame(sSet);
        EftEmit_UpdateTrailWidth(sSet, sState);
        EftEmit_UpdateWidth2(sSet, sState);
        if (f == 2) EftEmit_MarkKind6(sSet, sState);
        for (int t = 0; t < 32; t++) {
            if (!(types & 1u << t)) continue;
            const int parts = EftEmit_PartCount(sSet, t);
            for (int p = 0; p < parts; p++) {
                const u32 fl =
                    EftEmit_GetFlagsFromMask(sSet, sState, 1, t, p, ending && f == frames - 1, 0, mask >> (f & 7));
                if (fl) EftEmit_Spawn(sSet, sState, sNodes, &at, &dir, 1, 0, 1, t, p, fl, kOne);
            }
        }
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        EftEmit_UpdateAlive(sSet, sState);
        EftVram_Reset();
    }
    EftEmit_KillAll(sSet, sState);
    EftEmit_FreeSet(sSet);
    BtlTaskList_DestroyRoot();
    Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the set kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
