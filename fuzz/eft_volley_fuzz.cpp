// Volleys with aim scripts from outside data: fighter 0's slot 2 fires volleys from the pack's set
// while its projectiles run the two aim scripts. Byte 0: bits 0-4 the parameter `volley`, bit 5
// the two-hand technique, bit 6 the fan technique, bit 7 script 1 at an address outside the game
// heap. Byte 1: frames between fire events (bits 0-3) and fire events (bits 4-7). Bytes 2 and 3:
// the lengths of scripts 0 and 1 in bytes, which follow; the rest is the slot's pack. Properties:
// a script that cannot be read ends its volley; every volley, projectile and block comes back.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/action/btl_char_param.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/effect_sets/eft_volley.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr int kSlot = 2;
constexpr u32 kOutsideHeap = 0x100;
constexpr int kPlayOut = 64;  // frames after the interrupt by which everything has gone

u32 sEvents;
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries) Port_Ptr<EftTechEvtEntry>(m->entries)[0].events = static_cast<s32>(sEvents);
}
void Nothing(BtlTask *) {}
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

// Fighter 1 stands 400 ahead of fighter 0; node n sits n above its owner.
void NodeAt(int objId, int node, Vec4 *out) {
    *out = Vec4{kZero, -f32::fromInt(node), f32::fromInt(objId == 1 ? 400 : 0), kOne};
}
int Opponent(int objId) { return objId ^ 1; }
void Move(int, Vec4 *out) { *out = Vec4{kOne, kZero, kZero, kZero}; }

GAddr Put(const u8 *data, u32 n) {
    if (!n) return 0;
    const GAddr a = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    if (a) memcpy(Port_Ptr(a), data, n);
    return a;
}

void Frame(BtlTaskList *root, u32 events) {
    sEvents = events;
    EftHit_BeginFrame();
    BtlTaskList_Update(root);
    BtlTaskList_PostUpdate(root);
}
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
    h.getFrameMove = Move;
    BtlCharApi_SetHooksForTest(&h);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const int gap = (data[1] & 15) + 1, fires = (data[1] >> 4) + 1;
    u32 at = 4;
    const u32 len0 = data[2] < size - at ? data[2] : static_cast<u32>(size - at);
    const u32 len1 = data[3] < size - at - len0 ? data[3] : static_cast<u32>(size - at - len0);
    const u32 packLen = static_cast<u32>(size - at - len0 - len1) & ~3u;  // packs are word aligned

    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlScene_SetCharCount(2);
    const u32 freeBefore = Heap_GetFreeSize();
    EftHit_Init();
    gEftVolleyAimScripts[0] = Put(data + at, len0);
    at += len0;
    gEftVolleyAimScripts[1] = (ctrl & 0x80) ? kOutsideHeap : Put(data + at, len1);
    at += len1;
    const GAddr pack = Put(data + at, packLen);
    if (!pack) {
        for (GAddr &a : gEftVolleyAimScripts) {
            if (a && a != kOutsideHeap) Heap_Free(a);
            a = 0;
        }
        EftHit_Term();
        return 0;
    }

    BtlTaskList *root = BtlTaskList_CreateRoot(3, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &kShotLayer, 0);
    BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0);
    const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
    Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);

    sSuper = BtlSuperData{};
    EftShot_InitSlotFrom(0, kSlot, pack, 0, Port_Addr(&sSuper));
    EftShotParam &p = *Port_Ptr<EftShotParam>(EftShot_GetSlot(0, kSlot)->param);
    p.type = 1;
    p.flags = kShotParamHits | 0x4;
    p.nodes[0] = 3;
    p.nodes[1] = 9;
    p.speed = f32::fromInt(6);
    p.scale = kOne;
    p.turn = F32(0x3E0EFA35);  // about 8 degrees a frame
    p.shots = 40;              // never enough: the volley ends by its events
    p.volley = ctrl & 31;
    p.life = 600;
    p.id = (ctrl & 0x20) ? 454 : (ctrl & 0x40) ? 623 : 0;
    EftShot_CreateSlotTask(0, kSlot);
    BtlTask *group = Port_Ptr<BtlTask>(EftShot_GetSlot(0, kSlot)->task);
    FUZZ_CHECK(group && group->child, "no volley group");
    BtlTask *t = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), &gEftVolleyClass,
                                     Port_Addr(EftShot_GetSlot(0, kSlot)));
    FUZZ_CHECK(t, "no volley");

    Frame(root, kEftEvtStart);
    bool badSeen = false;
    for (int f = 0; f < fires * gap; f++) {
        Frame(root, f % gap == 0 ? u32{kEftEvtFire} : 0u);
        if (!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead)) break;
        const EftVolley &w = *Port_Ptr<EftVolley>(t->work);
        if (w.flags & kVolleyBadScript) {
            FUZZ_CHECK((w.flags & kVolleyEnding) && (w.flags & kVolleyKill), "a bad script left its volley running");
            badSeen = true;
        }
        for (const EftVolleyShot &s : w.shot) {
            if (!s.handle || !(s.flags & kVolleyShotAimed)) continue;
            FUZZ_CHECK(s.script >= -1 && s.script < kEftVolleyAimScripts, "script %d", s.script);
        }
    }
    Frame(root, kEftEvtInterrupted);
    for (int f = 0; f < kPlayOut && BtlTask_IsLinked(t) && !(t->bits & kBtlTaskDead); f++) Frame(root, 0);
    FUZZ_CHECK(!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead), "the volley outlived its interrupt%s",
               badSeen ? " after a bad script" : "");
    BtlTaskList_DestroyRoot();
    EftHit_Term();
    Heap_Free(pack);
    if (gEftVolleyAimScripts[0]) Heap_Free(gEftVolleyAimScripts[0]);
    if (gEftVolleyAimScripts[1] && gEftVolleyAimScripts[1] != kOutsideHeap) Heap_Free(gEftVolleyAimScripts[1]);
    gEftVolleyAimScripts[0] = gEftVolleyAimScripts[1] = 0;
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the volley kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
