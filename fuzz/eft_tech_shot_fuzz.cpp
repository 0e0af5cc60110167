// Technique, object-technique and rush shots from outside packs: fighter 0's slot fires a shot of
// one of the three kinds from the pack's set (and its model, ring and camera entries) through a run
// of technique events for both fighters. Byte 0: bits 0-1 the kind (technique, object technique,
// rush), bits 2-4 the slot, bit 5 the rush connects, bit 6 a model, bit 7 rings. Byte 1: the
// technique id by index. Bytes 2-3: the events of each frame are read from the next 16 bytes,
// starting at byte 2 (owner low byte, opponent high bits). The rest is the slot's pack, also read as
// a fighter's camera list, the discs' common entries, a prop pack and disc attack records. Properties: entries taken lie inside the pack; every shot ends after the
// interrupt; the heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/action/btl_char_param.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_sets/eft_prop_shot.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_capi_rush.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr int kHeader = 18;  // control bytes and the event table
constexpr int kFrames = 48;
constexpr int kPlayOut = 64;  // frames after the interrupt by which every shot has gone
constexpr s8 kKinds[4] = {2, 8, 9, 2};
constexpr s16 kIds[] = {600, 499, 642, 680, 354, 359, 360, 413, 692, 636};

u32 sEvents[2];
int sConnected;
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries)
        for (int i = 0; i < 2; i++) Port_Ptr<EftTechEvtEntry>(m->entries)[i].events = static_cast<s32>(sEvents[i]);
}
void Nothing(BtlTask *) {}
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

void NodeAt(int objId, int node, Vec4 *out) {
    *out = Vec4{f32::fromInt(node), -f32::fromInt(node), f32::fromInt(objId == 1 ? 400 : 0), kOne};
}
int Opponent(int objId) { return objId ^ 1; }
int Connected(int objId) { return objId == 0 ? sConnected : 0; }

void Frame(BtlTaskList *root, u32 own, u32 opp) {
    sEvents[0] = own;
    sEvents[1] = opp;
    EftHit_BeginFrame();
    BtlTaskList_Update(root);
    BtlTaskList_PostUpdate(root);
}
bool Gone(BtlTask *t) { return !BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead); }
BtlSuperData sSuper;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    EftTest_StartDrawWorld();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    Vu0_Init();
    BtlCharApiHooks h{};
    h.getNodePos = NodeAt;
    h.getOpponentObjId = Opponent;
    BtlCharApi_SetHooksForTest(&h);
    BtlCharApi_SetRushConnectedForTest(Connected);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHeader + 8 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const s8 type = kKinds[ctrl & 3];
    const int slot = ((ctrl >> 2) & 7) % 5;
    const s16 id = kIds[data[1] % std::size(kIds)];
    const u32 packLen = static_cast<u32>(size - kHeader) & ~3u;  // packs are word aligned

    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlScene_SetCharCount(2);
    const u32 freeBefore = Heap_GetFreeSize();
    EftHit_Init();
    const GAddr pack = Heap_Alloc(static_cast<int>(packLen), 16, 0, kHeapAny);
    if (!pack) {
        EftHit_Term();
        return 0;
    }
    memcpy(Port_Ptr(pack), data + kHeader, packLen);

    // The pack read as a camera list: an entry is nothing or lies inside it.
    for (int e = 0; e < 6; e++) {
        const GAddr at = EftShotScheme_PackEntry(pack, e, "technique camera", 0);
        FUZZ_CHECK(!at || (at >= pack && at < pack + packLen), "entry %d outside its pack", e);
    }
    // The same bytes as the discs' common entries, a prop pack and the fighters' disc records.
    u32 at[4], len[4];
    if (!EftDisc_ReadPackEntries(pack, packLen, at, len))
        for (int e = 0; e < 4; e++) FUZZ_CHECK(at[e] <= packLen && len[e] <= packLen - at[e], "disc entry %d outside", e);
    GAddr model = 0;
    if (!EftPropShot_ReadModel(pack, packLen, id, data[1] & 7, &model))
        FUZZ_CHECK(model >= pack && model < pack + packLen, "prop model outside its pack");
    FxHitArg2 atk;
    FxHitArg held;
    if (!EftDisc_ReadAtk(data + kHeader, packLen, &atk)) FUZZ_CHECK(EftDisc_LevelPalette(atk.byte3) >= 0, "a level past 6");
    EftDisc_ReadHeld(data + kHeader, packLen, &held);

    BtlTaskList *root = BtlTaskList_CreateRoot(3, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &kShotLayer, 0);
    BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0);
    const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
    Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);

    sSuper = BtlSuperData{};
    EftShot_InitSlotFrom(0, slot, pack, 0, Port_Addr(&sSuper));
    EftShotSlot *s = EftShot_GetSlot(0, slot);
    EftShotParam &p = *Port_Ptr<EftShotParam>(s->param);
    p.type = type;
    p.id = id;
    p.kind = 1;
    p.flags = kShotParamHits | kShotParamBlur | kShotParamTargetBurst | ((ctrl & 0x40) ? kShotParamModel : 0) |
              ((ctrl & 0x80) ? kShotParamRings : 0);
    p.nodes[0] = 3;
    p.nodes[1] = 9;
    p.nodes[3] = 12;
    p.speed = p.shotSpeed = f32::fromInt(6);
    p.scale = kOne;
    p.shots = 3;
    p.volley = 3;
    p.life = 600;
    p.f44 = f32::fromInt(20);
    for (int i = 0; i < 8; i++) p.b88[i] = static_cast<s8>(i % 3 - 1);
    s->arg.objId = 0;
    s->arg.slot = slot;
    EftShot_CreateSlotTask(0, slot);
    BtlTask *group = s->task ? Port_Ptr<BtlTask>(s->task) : nullptr;
    FUZZ_CHECK(group && group->child, "no group");
    BtlTask *t = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), EftShot_KindRow(type)->shot,
                                     Port_Addr(s));
    FUZZ_CHECK(t, "no shot");

    sConnected = 0;
    for (int f = 0; f < kFrames && !Gone(t); f++) {
        if ((ctrl & 0x20) && f == kFrames / 3) sConnected = 1;
        const u8 e = data[2 + f % 16];
        // The owner never ends here on its own (the interrupt below does).
        Frame(root, (static_cast<u32>(e) << 1) & ~u32{kEftEvtEnd | kEftEvtInterrupted}, static_cast<u32>(e) << 3);
    }
    Frame(root, kEftEvtInterrupted, 0);
    for (int f = 0; f < kPlayOut && !Gone(t); f++) Frame(root, 0, 0);
    FUZZ_CHECK(Gone(t), "the shot outlived its interrupt");
    sConnected = 0;
    BtlTaskList_DestroyRoot();
    EftHit_Term();
    Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the shot kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
