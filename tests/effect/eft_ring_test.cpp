// Ring shots: types by technique id; the ring placed, slid, bobbed, released and launched; full
// records and an empty outer ring; the curved path and the spray; the fixed point; a pack without
// the set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_ring.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }
Vec4 V(int x, int y, int z) { return Vec4{F(x), F(y), F(z), kOne}; }
double D(f32 v) {
    float h;
    memcpy(&h, &v.bits, 4);
    return h;
}

// Node n of the owner (object 0) sits at (n, 2n, 100); the opponent's at (n + 200, 2n, 300).
void NodeAt(int objId, int node, Vec4 *out) {
    *out = objId == 0 ? V(node, 2 * node, 100) : V(node + 200, 2 * node, 300);
}
constexpr u32 kEvtSpray = 0x10, kEvtLaunch = 0x40;

u32 gEvents;
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries) Port_Ptr<EftTechEvtEntry>(m->entries)[0].events = static_cast<s32>(gEvents);
}
void Nothing(BtlTask *) {}
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

class Ring : public ::testing::Test {
protected:
    static constexpr int kSlot = 2;
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        gEvents = 0;
        BtlCharApiHooks h{};
        h.getNodePos = NodeAt;
        h.getOpponentObjId = [](int objId) { return objId ^ 1; };
        BtlCharApi_SetHooksForTest(&h);
        BtlScene_SetCharCount(2);
        StgBlur_Init();
        EftHit_Init();
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &kShotLayer, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0));
        const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
        Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftHit_Term();
        StgBlur_Term();
        BtlCharApiHooks none{};
        none.getNodePos = [](int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; };
        none.getOpponentObjId = [](int objId) { return objId ^ 1; };
        BtlCharApi_SetHooksForTest(&none);
    }
    static GAddr Put(const Bytes &b) {
        const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
        memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    static Bytes Pack() {
        EftSetFile f;
        f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(2);
        f.hdr.endFrames = 3;
        f.hdr.phaseMask = 0x2;  // the ring fires a sub-shot on each fire event
        EftSetFileGroup g;
        g.kind = 3;
        g.parts = {EftSetFile::Part(0, 0, 5)};
        g.recs.assign(2, Bytes(16, 0));
        f.groups.push_back(g);
        return f.Pack(kEftRingSetEntry);
    }
    // Fighter 0's slot 2 armed as a ring shot of the given id, its group and one shot.
    template <class P>
    BtlTask *Shot(s16 id, P param, const Bytes &pack = Pack()) {
        sSuper = BtlSuperData{};
        EftShot_InitSlotFrom(0, kSlot, Put(pack), 0, Port_Addr(&sSuper));
        EftShotParam &p = *Port_Ptr<EftShotParam>(EftShot_GetSlot(0, kSlot)->param);
        p.type = 4;
        p.id = id;
        p.flags = kShotParamHits | 0x4;
        p.nodes[0] = 3;
        p.nodes[1] = 9;
        p.speed = F(10);
        p.scale = kOne;
        p.shots = 4;
        p.volley = 1;
        p.life = 60;
        param(p);
        EftShot_CreateSlotTask(0, kSlot);
        const BtlTask *group = Port_Ptr<BtlTask>(EftShot_GetSlot(0, kSlot)->task);
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), &gEftRingShotClass,
                                   Port_Addr(EftShot_GetSlot(0, kSlot)));
    }
    void Frame(u32 events = 0) {
        gEvents = events;
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static EftRingShot &W(BtlTask *t) { return *Port_Ptr<EftRingShot>(t->work); }
    static BtlTask *Obj(const EftRingShotOne &o) { return o.shot ? Port_Ptr<BtlTask>(o.shot) : nullptr; }
    static EftBlastObj &O(const EftRingShotOne &o) { return *Port_Ptr<EftBlastObj>(Obj(o)->work); }
    static int Live(const EftRingShot &w) {
        int n = 0;
        for (const EftRingShotOne &o : w.one) n += o.shot && EftBlastObj_IsAlive(Obj(o));
        return n;
    }
    static int Records() { return EftHit_GetList()->count; }

    BtlTaskList *root = nullptr;
    static inline BtlSuperData sSuper{};
};

TEST_F(Ring, TypesByTechniqueId) {
    const struct {
        s16 id;
        int type;
    } cases[] = {{342, 2}, {476, 2}, {748, 2}, {397, 1}, {407, 3}, {408, 3},
                 {512, 3}, {676, 3}, {621, 0}, {0, 0},  {398, 0}};
    for (const auto &c : cases) EXPECT_EQ(EftRingShot_TypeOf(c.id), c.type) << c.id;
    for (s16 id : {397, 407}) {
        BtlTask *t = Shot(id, [](EftShotParam &) {});
        ASSERT_TRUE(t);
        EXPECT_EQ(W(t).type, id == 397 ? kRingAroundOwner : kRingFixed);
        EXPECT_EQ(W(t).total, 4);
        BtlTask_Kill(t);
    }
}

// A ring of four around the opponent: one sub-shot a fire event, each slides from the owner's
// middle to its bobbing place, the ring is released once all have arrived, and event 0x40 then
// (and only then) launches them with delays by their firing order.
TEST_F(Ring, PlacedSlidBobbedReleasedAndLaunched) {
    BtlTask *t = Shot(621, [](EftShotParam &) {});
    ASSERT_TRUE(t);
    EftRingShot &w = W(t);
    for (int n = 0; n < 4; n++) Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_EQ(w.fired, 4);
    ASSERT_EQ(Live(w), 4);
    EXPECT_EQ(w.start.x, F(17)) << "the ring starts at the owner's node 17";
    EXPECT_TRUE(w.one[0].flags & kRingOneLast) << "the first of the technique is marked last";
    EXPECT_FALSE(w.one[1].flags & kRingOneLast);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.one[i].index, i);
        EXPECT_TRUE(O(w.one[i]).flags & kBlastObjHeld);
        EXPECT_GE(w.one[i].slideTime, F(10));
        // The home lies on its ring around the opponent's middle (217, 34, 300), scale 1.
        const Vec4 c = V(217, 34, 300);
        const f32 dx = w.one[i].home.x - c.x, dz = w.one[i].home.z - c.z;
        const bool inner = i == 0 || i == 2;  // h 2, inner 1: 0 upper inner, 2 lower inner
        const f32 r = inner ? F(35) : F(70);
        EXPECT_NEAR(D(dx * dx + dz * dz), D(r * r), 0.05);
        const f32 outerH = F(35) * F32(0x3F333333);  // 35 x 0.69999999
        EXPECT_EQ(w.one[i].home.y, c.y + (i == 0 ? F(-70) : i == 2 ? F(70) : i == 1 ? -outerH : outerH));
    }
    // Sliding: the target runs from the start to the bobbed home.
    Frame(kEvtLaunch);
    EXPECT_FALSE(w.flags & kRingReleased);
    EXPECT_FALSE(w.flags & kRingLaunched) << "event 0x40 while sliding launches nothing";
    EXPECT_TRUE(O(w.one[0]).flags & kBlastObjTarget);
    int frames = 0;
    while (!(w.flags & kRingReleased) && frames < 200) {
        Frame();
        frames++;
    }
    ASSERT_TRUE(w.flags & kRingReleased);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(w.one[i].flags & kRingOneArrived);
        EXPECT_FALSE(O(w.one[i]).flags & kBlastObjHeld) << "released";
    }
    // Bobbing: the target moves up and down around home.
    const f32 y0 = O(w.one[1]).target.y;
    Frame();
    EXPECT_NE(O(w.one[1]).target.y, y0);
    EXPECT_EQ(O(w.one[1]).target.x, w.one[1].home.x);

    Frame(kEvtLaunch);
    ASSERT_TRUE(w.flags & kRingLaunched);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const EftBlastObj &o = O(w.one[i]);
        EXPECT_FALSE(o.flags & kBlastObjTarget);
        EXPECT_EQ(o.delay, F(20 - i) * F32(0x3F400000) - kOne) << "(20 - index) x 0.75, one update run";
        Vec4 d{}, to = V(217, 34, 300);
        Vec3_Sub(&to, &to, &w.one[i].home);
        Vec3_Normalize(&d, &to);
        EXPECT_EQ(o.dir.x, d.x);
        EXPECT_EQ(o.dir.z, d.z);
    }
    const Vec4 before = O(w.one[3]).target;
    Frame();
    EXPECT_EQ(O(w.one[3]).target.y, before.y) << "launched: no more bobbing";
}

// Faults: with every record busy a skipped sub-shot still counts, so the ring reaches its total
// and is released; a ring of 3 has an empty outer ring, whose sub-shot sits at fraction 0.
TEST_F(Ring, FullRecordsStillReleaseAndAnEmptyOuterRingPlacesAtZero) {
    BtlTask *t = Shot(621, [](EftShotParam &p) {
        p.shots = 11;
        p.volley = 2;  // two a fire event, 22 in all
    });
    EftRingShot &w = W(t);
    for (int n = 0; n < 11; n++) Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_EQ(w.fired, 22) << "the two skipped sub-shots count";
    EXPECT_EQ(Live(w), kEftRingSubShots);
    for (int n = 0; n < 200 && !(w.flags & kRingReleased); n++) Frame();
    EXPECT_TRUE(w.flags & kRingReleased);
    BtlTask_Kill(t);

    BtlTask *u = Shot(621, [](EftShotParam &p) { p.shots = 3; });
    EftRingShot &x = W(u);
    for (int n = 0; n < 3; n++) Frame(kEftEvtStart | kEftEvtFire);
    ASSERT_EQ(x.fired, 3);
    // h 1, inner 1: sub-shot 0 upper inner at 0, sub-shot 2 outer lower with no room: fraction 0,
    // the same bearing as sub-shot 0 at twice its radius.
    const Vec4 c = V(217, 34, 300);
    const f32 ax = x.one[0].home.x - c.x, az = x.one[0].home.z - c.z;
    const f32 bx = x.one[2].home.x - c.x, bz = x.one[2].home.z - c.z;
    EXPECT_NEAR(D(bx), D(ax + ax), 1e-3);
    EXPECT_NEAR(D(bz), D(az + az), 1e-3);
    EXPECT_EQ(x.one[2].home.y, c.y + F(35) * F32(0x3F333333));
    EXPECT_TRUE(x.one[2].slideTime >= F(10));
}

TEST_F(Ring, OwnerRingOfOneSitsLowerInnerAtAFullTurn) {
    BtlTask *t = Shot(397, [](EftShotParam &p) { p.shots = 1; });
    EftRingShot &w = W(t);
    Frame(kEftEvtStart | kEftEvtFire);
    ASSERT_EQ(w.fired, 1);
    // Around the owner (17, 34, 100): the inner radius is 0 when m < 2, the height -15 x -2.
    EXPECT_EQ(w.one[0].home.x, F(17));
    EXPECT_EQ(w.one[0].home.z, F(100));
    EXPECT_EQ(w.one[0].home.y, F(34 + 30));
}

// Type 2: the point flies the curved path, publishing its marked record until the path ends at
// frame 20; event 0x10 sprays the volley: 0, 3, 6 and the last straight at the opponent.
TEST_F(Ring, PathThenSprayWithStraightEveryThirdAndTheLast) {
    BtlTask *t = Shot(476, [](EftShotParam &p) {
        p.volley = 8;
        p.life = 45;
    });
    EftRingShot &w = W(t);
    Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_EQ(w.start.x, F(9)) << "the path starts at node slot 1 (node 9)";
    EXPECT_TRUE(w.flags & kRingPathRuns);
    EXPECT_EQ(w.path[1].y, (F(18) + F(34)) * kHalf - F(50)) << "the middle raised by 10k + 40, k = 1";
    EXPECT_EQ(w.path[2].y, F(34 - 170));
    ASSERT_EQ(Records(), 1);
    EXPECT_TRUE(EftHit_GetList()->rec[0].flags & 0x80) << "the point's record is marked";
    int frames = 1;
    while (!(w.flags & kRingReleased) && frames < 40) {
        Frame();
        frames++;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(w.pos.x, w.path[2].x) << "at the path's end";
    EXPECT_EQ(w.pos.y, w.path[2].y);
    Frame();
    EXPECT_EQ(Records(), 0) << "no point record once the path is done";
    EXPECT_EQ(w.fired, 0);
    Frame(kEvtSpray);
    ASSERT_EQ(w.fired, 8);
    Vec4 straight{}, to = V(217, 34, 300);
    Vec3_Sub(&to, &to, &w.pos);
    Vec3_Normalize(&straight, &to);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const bool isStraight = i % 3 == 0 || i == 7;
        EXPECT_EQ(w.one[i].dir.x == straight.x && w.one[i].dir.y == straight.y, isStraight);
        EXPECT_EQ(O(w.one[i]).life, F(45) / F(30));
        EXPECT_EQ(w.one[i].flags & kRingOneLast ? 1 : 0, i == 7);
        EXPECT_EQ(O(w.one[i]).delay, i ? F(3 * i - 1) : kZero) << "i x 3, one update run";
    }
    Frame(kEvtSpray);
    EXPECT_EQ(w.fired, 8) << "sprays once";
}

TEST_F(Ring, FixedPointSitsOnTheOpponentAndHits) {
    BtlTask *t = Shot(407, [](EftShotParam &) {});
    EftRingShot &w = W(t);
    Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_EQ(Records(), 1);
    EXPECT_FALSE(w.flags & kRingReleased);
    Frame(kEvtSpray);
    EXPECT_TRUE(w.flags & kRingReleased);
    EXPECT_EQ(w.pos.x, F(203)) << "the opponent's node 3";
    EXPECT_EQ(w.prev.z, F(300));
    ASSERT_EQ(Records(), 1);
    EXPECT_EQ(EftHit_GetList()->rec[0].pos.x, F(203));
    EXPECT_FALSE(EftHit_GetList()->rec[0].flags & 0x80);
    EXPECT_EQ(w.fired, 0) << "a fixed point fires no sub-shots";
    Frame(kEftEvtEnd);
    EXPECT_TRUE(w.flags & kRingEnding);
    EXPECT_EQ(Records(), 0);
}

TEST_F(Ring, PackWithoutTheSetEndsTheShotWithOneLine) {
    Bytes shortTable(12, 0);
    const u32 one = 1;
    memcpy(shortTable.data(), &one, 4);
    testing::internal::CaptureStderr();
    BtlTask *t = Shot(621, [](EftShotParam &) {}, shortTable);
    ASSERT_TRUE(t);
    Frame(kEftEvtStart | kEftEvtFire);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead));
    EXPECT_EQ(Records(), 0);
    size_t lines = 0;
    for (size_t at = err.find("qor: effect:"); at != std::string::npos; at = err.find("qor: effect:", at + 1)) lines++;
    EXPECT_EQ(lines, 1u) << err;
}
}  // namespace
