// The shot kind tests' shared fixture (see shot_slot_fixture.h).
#include "shot_slot_fixture.h"

#include <cstring>

#include "battle/effect_sets/eft_shot_scheme.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

// Node n of any object sits at (n, 2n, 100).
void NodeAt(int, int node, Vec4 *out) { *out = Vec4{F(node), F(2 * node), F(100), kOne}; }
// TearDown installs this one, so after a shot test node positions come from the fake fighters
// again.
void OppNode(int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; }
int IsFrozen(int) { return ShotWorld().frozen; }
// Only object 0 can test true, and one shared bit between the mask and attrOn is enough: attrOn 6
// answers true for mask 2.
int TestAttr(int objId, int mask) { return objId == 0 && (ShotWorld().attrOn & mask) != 0; }
u32 AttrValue(int, int mask) { return static_cast<u32>(mask) * 3; }  // a distinct node per event

// The events the owner's timeline would publish this frame: the timelines' manager clears the
// words, then writes them.
void ClearThenWriteEvents(BtlTask *task) {
    // The write has to follow the update, which clears the words and would wipe events written
    // earlier. Only entry 0 receives them.
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries) Port_Ptr<EftTechEvtEntry>(m->entries)[0].events = static_cast<s32>(ShotWorld().events);
}
void Nothing(BtlTask *) {}
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);
}  // namespace

ShotSlotWorld &ShotWorld() {
    static ShotSlotWorld w;
    return w;
}

EftSetFile ShotSetOf(std::vector<EftEmitDef> parts, u8 endFrames) {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(2);
    f.hdr.endFrames = endFrames;
    EftSetFileGroup g;
    g.kind = 3;
    g.parts = std::move(parts);
    // Two zeroed 16-byte records per part, so two parts get four. The count comes from g.parts
    // because `parts` has already been moved from.
    g.recs.assign(2 * g.parts.size(), std::vector<u8>(16, 0));
    f.groups.push_back(g);
    return f;
}

void ShotSlotTest::SetUp() {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    Vu0_Init();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    Fake_FightersReset();
    ShotWorld() = ShotSlotWorld{};
    BtlCharApiHooks h{};
    h.getNodePos = NodeAt;
    h.isFrozen = IsFrozen;
    h.objTestAttr = TestAttr;
    h.objGetAttrValue = AttrValue;
    BtlCharApi_SetHooksForTest(&h);
    BtlScene_SetCharCount(2);
    StgBlur_Init();
    EftHit_Init();
    ASSERT_TRUE(EftHit_GetList());
    root = BtlTaskList_CreateRoot(3, 0);
    ASSERT_TRUE(root);
    ASSERT_TRUE(BtlTaskList_AddTail(root, &kShotLayer, 0));
    ASSERT_TRUE(BtlTaskList_AddTail(root, objMgr_, 0));
    // The shot manager's list exists only once the shot layer has been added. Its first task was
    // created with its own class; swapping the class here makes later updates run
    // ClearThenWriteEvents.
    const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
    Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);
}

void ShotSlotTest::TearDown() {
    // The task tree goes first, while the hit list and blur state its tasks may use still exist;
    // the rest is taken down in the reverse of SetUp's order.
    BtlTaskList_DestroyRoot();
    EftHit_Term();
    StgBlur_Term();
    BtlCharApiHooks none{};
    none.getNodePos = OppNode;
    none.isFrozen = [](int) { return 0; };
    none.objTestAttr = [](int, int) { return 0; };
    none.objGetAttrValue = [](int, int) { return 0u; };
    BtlCharApi_SetHooksForTest(&none);
}

// Copies the bytes to a 16-byte aligned heap block, giving them a game address. The block is not
// freed here; SetUp resets the heap for the next test.
GAddr ShotSlotTest::Put(const Bytes &b) {
    const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
    memcpy(Port_Ptr(a), b.data(), b.size());
    return a;
}

EftShotParam &ShotSlotTest::ArmRecord(const Bytes &pack) {
    sSuper = BtlSuperData{};
    // Has to run before Param(), which follows the slot's parameter address. Arm then lets the
    // test change these defaults before the group task is created.
    EftShot_InitSlotFrom(0, kSlot, Put(pack), 0, Port_Addr(&sSuper));
    EftShotParam &p = Param();
    p.type = type_;
    p.flags = kShotParamHits | 0x4;  // hit records; node slots from the record's nodes
    p.nodes[0] = 3;                  // the hand
    p.nodes[1] = 9;                  // the muzzle
    p.speed = F(4);
    p.scale = kOne;
    p.turn = kZero;
    p.lightOnBit = 2;
    return p;
}

void ShotSlotTest::Frame(u32 events) {
    // Set before the tree updates, because the events manager reads it during that walk. A call
    // without an argument publishes 0, so events do not carry over.
    ShotWorld().events = events;
    EftHit_BeginFrame();
    BtlTaskList_Update(root);
    BtlTaskList_PostUpdate(root);
}
