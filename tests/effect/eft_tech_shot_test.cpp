// Technique, object-technique and rush shots: the moving point (switch off, from-target growth),
// camera, streaks and sub-shots of a connected technique; modes by id, the guarded and clean hits
// and the launch of an object technique; the rush's one-time connection, its tint, hits, streaks
// and camera; camera lists outside their pack.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/effect_sets/eft_obj_tech.h"
#include "battle/effect_sets/eft_rush_shot.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/effect_sets/eft_tech_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_capi_rush.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "support/eft_set_file.h"
#include "support/eft_streak_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }
Vec4 V(int x, int y, int z) { return Vec4{F(x), F(y), F(z), kOne}; }

// Node n of the owner (object 0) sits at (n, 2n, 100); the opponent's at (n + 200, 2n, 300).
void NodeAt(int objId, int node, Vec4 *out) {
    *out = objId == 0 ? V(node, 2 * node, 100) : V(node + 200, 2 * node, 300);
}

u32 gEvents[2];
int gConnected;
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries)
        for (int i = 0; i < 2; i++) Port_Ptr<EftTechEvtEntry>(m->entries)[i].events = static_cast<s32>(gEvents[i]);
}
void Nothing(BtlTask *) {}
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

// The streak family's world: every kind a plain definition, the built-in colours.
EftStreakDef sDef[kEftStreakKinds];
Vec4 sColours[kEftStreakColours];
const EftStreakNeighbours kStreakWorld = {[] { return 0; },
                                          [](int) { return 1; },
                                          [] { return 0; },
                                          [](int) { return 0; },
                                          [](int o) { return o ^ 1; },
                                          [](int, int, Vec4 *o) { *o = Vec4{}; },
                                          [](int) { return F(100); },
                                          [](int i) -> GAddr {
                                              if (i == kEftStreakColourEntry) return Port_Addr(&sColours[0]);
                                              if (i >= kEftStreakDefEntry && i < kEftStreakDefEntry + kEftStreakKinds)
                                                  return Port_Addr(&sDef[i - kEftStreakDefEntry]);
                                              return 0;
                                          }};

constexpr u32 kOpp10 = 0x10, kEvt20 = 0x20, kEvt40 = 0x40, kEvt80 = 0x80, kEvt100 = 0x100;

class TechShots : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        Fake_DemoCam() = FakeDemoCam{};
        gEvents[0] = gEvents[1] = 0;
        gConnected = 0;
        BtlCharApiHooks h{};
        h.getNodePos = NodeAt;
        h.getOpponentObjId = [](int objId) { return objId ^ 1; };
        h.isLockedOn = [](int) { return 1; };
        h.calcAimDir45 = [](int, const Vec4 *, Vec4 *out) { *out = Vec4{kZero, kZero, kOne, kZero}; };
        BtlCharApi_SetHooksForTest(&h);
        BtlCharApi_SetRushConnectedForTest([](int objId) { return objId == 0 ? gConnected : 0; });
        BtlScene_SetCharCount(2);
        StgBlur_Init();
        StgTint_Init();
        EftHit_Init();
        EftCam_Init();
        EftCam_Clear();
        for (EftStreakDef &d : sDef) d = EftStreakFile_PlainDef();
        const Bytes colours = EftStreakFile_Colours();
        memcpy(sColours, colours.data(), colours.size());
        EftStreak_SetNeighboursForTest(&kStreakWorld);
        root = BtlTaskList_CreateRoot(4, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &kShotLayer, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftStreakMgrClass, 0));
        const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
        Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftStreak_SetNeighboursForTest(nullptr);
        EftCam_Term();
        EftHit_Term();
        StgBlur_Term();
        BtlCharApiHooks none{};
        none.getNodePos = [](int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; };
        none.getOpponentObjId = [](int objId) { return objId ^ 1; };
        BtlCharApi_SetHooksForTest(&none);
        BtlCharApi_SetRushConnectedForTest(nullptr);
    }
    static GAddr Put(const Bytes &b) {
        const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
        memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    // A set of one part at node code 5; the header bytes the technique shot reads.
    static Bytes Pack(u8 moveFlags = 0, u8 moveMode = 0, u8 dirMode = 0, u8 options = 0, f32 dist = kZero) {
        EftSetFile f;
        f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(2);
        f.hdr.endFrames = 3;
        f.hdr.flags = moveFlags;
        f.hdr.head22 = moveMode;
        f.hdr.head25 = dirMode;
        f.hdr.head26 = options;
        f.hdr.phaseMask = 0x2;
        f.hdr.head28 = dist;
        EftSetFileGroup g;
        g.kind = 3;
        g.parts = {EftSetFile::Part(0, 0, 5)};
        g.recs.assign(2, Bytes(16, 0));
        f.groups.push_back(g);
        return f.Pack(kEftShotSetEntry);
    }
    // Fighter 0's slot armed with the kind `type`, its group and one shot.
    template <class P>
    BtlTask *Shot(int slot, s8 type, s16 id, P param, const Bytes &pack = Pack()) {
        sSuper = BtlSuperData{};
        EftShot_InitSlotFrom(0, slot, Put(pack), 0, Port_Addr(&sSuper));
        EftShotSlot *s = EftShot_GetSlot(0, slot);
        EftShotParam &p = *Port_Ptr<EftShotParam>(s->param);
        p.type = type;
        p.id = id;
        p.kind = 1;
        p.flags = kShotParamHits;
        p.nodes[0] = 3;
        p.nodes[1] = 9;
        p.speed = p.shotSpeed = F(10);
        p.scale = kOne;
        p.shots = 1;
        p.volley = 1;
        p.life = 60;
        p.f44 = F(30);
        for (s8 &k : p.b88) k = -1;
        param(p);
        s->arg.objId = 0;
        s->arg.slot = slot;
        EftShot_CreateSlotTask(0, slot);
        group = Port_Ptr<BtlTask>(s->task);
        const BtlTaskCls *cls = EftShot_KindRow(type)->shot;
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), cls, Port_Addr(s));
    }
    void Frame(u32 own = 0, u32 opp = 0) {
        gEvents[0] = own;
        gEvents[1] = opp;
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static bool Gone(BtlTask *t) { return !BtlTask_IsLinked(t) || (t->bits & kBtlTaskDead); }
    static EftShotTech &T(BtlTask *t) { return *Port_Ptr<EftShotTech>(t->work); }
    static EftObjTech &O(BtlTask *t) { return *Port_Ptr<EftObjTech>(t->work); }
    static EftRushShot &R(BtlTask *t) { return *Port_Ptr<EftRushShot>(t->work); }
    static int Records() { return EftHit_GetList()->count; }
    static u8 Tint() { return StgTint_Work()->slot[0].flags; }

    BtlTaskList *root = nullptr;
    BtlTask *group = nullptr;
    static inline BtlSuperData sSuper{};
};

// ---- technique shots ----

// With the movement switch off the point stays where the fire event put it; with it on, the
// straight mode moves it a `speed` step a frame toward the opponent until the opponent's 0x40.
TEST_F(TechShots, StraightPointMovesOnlyWithTheSwitch) {
    for (u8 sw : {0, 1}) {
        SCOPED_TRACE(sw);
        BtlTask *t = Shot(2, 2, 600, [](EftShotParam &) {}, Pack(sw, kTechMoveStraight));
        ASSERT_TRUE(t);
        EftShotTech &w = T(t);
        Frame(kEftEvtFire);
        ASSERT_EQ(t->chr, kTechMoving) << "a first fire event starts straight in phase 2";
        const Vec4 start = w.start;
        EXPECT_EQ(start.z, F(100)) << "the start is the owner's node";
        const Vec4 after1 = w.pos;
        for (int i = 0; i < 4; i++) Frame();
        if (!sw) {
            EXPECT_TRUE(w.pos.x == start.x && w.pos.y == start.y && w.pos.z == start.z) << "stays at start";
        } else {
            EXPECT_GT(w.pos.z, after1.z) << "moves toward the opponent";
            const Vec4 stopAt = (Frame(0, kEvt40), w.pos);
            Frame();
            EXPECT_EQ(w.pos.z, stopAt.z) << "the opponent's 0x40 stops it";
        }
        Frame(kEftEvtEnd);
        Frame();
        EXPECT_TRUE(Gone(t)) << "finishes one update after the end event";
        BtlTask_Kill(group);
    }
}

// From the target: the point sits `distance` from the opponent's middle toward the owner; the
// owner's 0x20 starts growth of 0.049999997 a frame, capped at 2.
TEST_F(TechShots, FromTargetGrowthCapsAtTwo) {
    BtlTask *t = Shot(2, 2, 600, [](EftShotParam &) {}, Pack(1, kTechMoveFromTarget, 0, 0, F(50)));
    ASSERT_TRUE(t);
    EftShotTech &w = T(t);
    Frame(kEftEvtFire);
    EXPECT_EQ(w.phase, 1);
    // The opponent's node 17 is (217, 34, 300), the owner's (17, 34, 100): the point is 50 along.
    const Vec4 opp = V(217, 34, 300), own = V(17, 34, 100);
    Vec4 d{};
    Vec3_Sub(&d, &own, &opp);
    Vec3_Normalize(&d, &d);
    EXPECT_EQ(w.pos.x, opp.x + d.x * F(50));
    EXPECT_EQ(w.pos.z, opp.z + d.z * F(50));
    EXPECT_EQ(w.scale, kOne);
    Frame(kEvt20);
    EXPECT_EQ(w.scale, kOne + F32(0x3D4CCCCC));
    f32 want = w.scale;
    for (int i = 0; i < 30; i++) {
        Frame();
        want = want + F32(0x3D4CCCCC);
        if (want > F(2)) want = F(2);
        ASSERT_EQ(w.scale, want) << i;
    }
    EXPECT_EQ(w.scale, F(2));
    Frame(0, kEvt40);
    EXPECT_EQ(w.phase, 2) << "the opponent's 0x40 leaves the point where it is";
}

// A connected technique starts its camera once (supers have packs), takes streaks on the
// opponent's 0x80 and 0x100, and stops the camera when it finishes; its term stops what runs.
// Slot 0 has no camera; a rush that never connects shows none of it.
TEST_F(TechShots, ConnectedCameraAndStreaks) {
    const struct {
        const char *name;
        int slot, connect, starts;
    } cases[] = {{"super, connected", 2, 1, 1}, {"skill slot, connected", 0, 1, 0}, {"super, never", 3, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fake_DemoCam() = FakeDemoCam{};
        BtlTask *t = Shot(c.slot, 2, 600, [](EftShotParam &p) {
            p.b88[0] = 0;
            p.b88[1] = -1;
            p.b88[2] = 0;
        });
        ASSERT_TRUE(t);
        EftShotTechMgr &m = *Port_Ptr<EftShotTechMgr>(group->work);
        for (GAddr &pk : m.packs) pk = 30;  // camera records are their lengths in the fake camera
        EftShotTech &w = T(t);
        w.camPack = EftShotScheme_CamPackOf(m.packs, c.slot);
        gConnected = c.connect;
        Frame(kEftEvtFire);
        Frame();
        EXPECT_EQ(Fake_DemoCam().starts, c.starts);
        Frame(0, kEvt80);  // kind 0
        Frame(0, kEvt80);  // none
        Frame(0, kEvt80);  // kind 0
        const int started = (w.streaks.h[0] != 0) + (w.streaks.h[2] != 0);
        EXPECT_EQ(started, c.connect ? 2 : 0);
        EXPECT_EQ(w.streaks.count, c.connect ? 3 : 0);
        const GAddr last = w.streaks.h[2], first = w.streaks.h[0];
        Frame(0, kEvt100);
        if (c.connect) {
            EXPECT_EQ(w.streaks.h[2], 0u) << "the stop takes the last started";
            EXPECT_TRUE(Port_Ptr<EftStreakWork>(Port_Ptr<BtlTask>(last)->work)->flags & kStreakStopping);
        }
        for (int i = 0; i < 6; i++) Frame(0, kEvt80);
        EXPECT_EQ(w.streaks.count, c.connect ? 8 : 0) << "eight at most";
        Frame(kEftEvtInterrupted);
        EXPECT_EQ(Fake_DemoCam().stops, c.starts) << "the camera stops as the shot finishes";
        Frame();
        EXPECT_TRUE(Gone(t));
        if (c.connect) {
            EXPECT_TRUE(Port_Ptr<EftStreakWork>(Port_Ptr<BtlTask>(first)->work)->flags & kStreakStopping)
                << "the term stops streaks still running";
        }
        BtlTask_Kill(group);
    }
}

// Sub-shots: one per phase-mask event, hitless; the fire event with 0x40 fires a larger, slower
// one; all of them stop when the shot ends and the shot stays until they have gone.
TEST_F(TechShots, SubShotsAreHitlessAndOutliveTheShot) {
    BtlTask *t = Shot(2, 2, 600, [](EftShotParam &p) { p.volley = 3; }, Pack(0, 0, 0, kTechOptSubShots));
    ASSERT_TRUE(t);
    EftShotTech &w = T(t);
    Frame(kEftEvtFire | kEvt40);
    EXPECT_EQ(w.shotCount, 3) << "the fire event fires the volley";
    for (int i = 0; i < 3; i++) {
        BtlTask *h = Port_Ptr<BtlTask>(w.shots[i].handle);
        ASSERT_TRUE(EftBlastObj_IsAlive(h));
        const EftBlastObj &b = *Port_Ptr<EftBlastObj>(h->work);
        EXPECT_TRUE(b.flags & kBlastObjNoHit);
        EXPECT_EQ(b.scaleArg, kOne * F32(0x3F999999));
    }
    Frame(kEftEvtEnd);
    Frame();
    EXPECT_TRUE(w.flags & kTechFinished);
    int frames = 0;
    while (!Gone(t) && frames < 100) Frame(), frames++;
    EXPECT_TRUE(Gone(t));
    EXPECT_GT(frames, 0) << "the task waited for its sub-shots";
}

// ---- object techniques ----

TEST_F(TechShots, ObjectTechniqueModesById) {
    const struct {
        s16 id;
        int mode, rings;
    } cases[] = {{499, 0, 0}, {642, 0, 0}, {680, 1, 0}, {354, 2, 0}, {359, 3, 1}, {360, 3, 3}, {1, 0, 0}};
    for (const auto &c : cases) {
        int rings = -1;
        EXPECT_EQ(EftObjTech_ModeOf(c.id, &rings), c.mode) << c.id;
        EXPECT_EQ(rings, c.rings) << c.id;
    }
}

// A guarded hit ends the shot; a clean one holds the victim: hits off, the timeline stopped.
TEST_F(TechShots, GuardedHitEndsCleanHitHolds) {
    const struct {
        const char *name;
        u32 tag;
        bool holds;
    } cases[] = {{"guarded", kEftTagHitFighter | 0x2, false}, {"clean", kEftTagHitFighter, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BtlTask *t = Shot(2, 8, 680, [](EftShotParam &) {});
        ASSERT_TRUE(t);
        EftObjTech &w = O(t);
        Frame(kEftEvtFire);
        Frame();
        Frame();
        EXPECT_TRUE(w.flags & kObjTechHits);
        EXPECT_GT(Records(), 0);
        t->tag |= c.tag;
        BtlTaskList_PostUpdate(root);
        EXPECT_FALSE(w.flags & kObjTechHits);
        EXPECT_EQ((w.flags & kObjTechHolding) != 0, c.holds);
        const EftTechEvtEntry &e = Port_Ptr<EftTechEvtEntry>(EftTechEvt_GetMgr()->entries)[0];
        EXPECT_EQ((e.requests & kTechReqStop) != 0, c.holds);
        t->tag &= ~c.tag;
        for (int i = 0; i < 6; i++) Frame();
        EXPECT_EQ(Gone(t), !c.holds) << "a guarded hit ends within the set's end frames";
        if (c.holds) {
            EXPECT_TRUE(w.flags & kObjTechHoldWalked);
            EXPECT_TRUE(w.held.cur.x == F(203) && w.held.cur.z == F(300)) << "mode 1 holds on the opponent's node 3";
        }
        Port_Ptr<EftTechEvtEntry>(EftTechEvt_GetMgr()->entries)[0].requests = 0;
        BtlTask_Kill(group);
    }
}

// Mode 0: event 0x10 takes the held point to node slot 3's node, event 0x20 launches it and forgets
// the last hit outcome, so the launch can hit again.
TEST_F(TechShots, ModeZeroLaunchClearsTheOldOutcome) {
    BtlTask *t = Shot(2, 8, 499, [](EftShotParam &p) { p.nodes[3] = 12; });
    ASSERT_TRUE(t);
    EftObjTech &w = O(t);
    Frame(kEftEvtFire);
    Frame(kOpp10);
    EXPECT_TRUE(w.flags & kObjTechFollowsNode);
    EXPECT_EQ(w.held.cur.x, F(12));
    t->tag |= 0x1 | 0x2 | 0x4 | 0x200;  // a guarded outcome and the impact mark from before
    w.flags &= ~kObjTechHits;
    Frame(kEvt20);
    EXPECT_EQ(t->tag & (0x1 | 0x4 | 0x200), 0u) << "cleared at launch";
    EXPECT_TRUE(w.flags & kObjTechLaunched);
    const Vec4 at = w.held.cur;
    Frame();
    EXPECT_EQ(w.held.cur.z, at.z + F(10)) << "the launched point flies at `speed`";
}

// ---- rush shots ----

// A clean fighter hit only turns hits off; a guarded one also ends the shot.
TEST_F(TechShots, RushCleanHitOnlyTurnsHitsOff) {
    for (u32 tag : {u32{kEftTagHitFighter}, u32{kEftTagHitFighter} | 0x2u}) {
        SCOPED_TRACE(tag);
        BtlTask *t = Shot(2, 9, 600, [](EftShotParam &) {});
        ASSERT_TRUE(t);
        EftRushShot &w = R(t);
        Frame(kEftEvtFire);
        Frame();
        EXPECT_TRUE(w.flags & kRushHits);
        t->tag |= tag;
        BtlTaskList_PostUpdate(root);
        t->tag &= ~tag;
        EXPECT_FALSE(w.flags & kRushHits);
        EXPECT_EQ((w.flags & kRushFinishing) != 0, tag != u32{kEftTagHitFighter});
        for (int i = 0; i < 6; i++) Frame();
        EXPECT_EQ(Gone(t), tag != u32{kEftTagHitFighter});
        BtlTask_Kill(group);
    }
}

// The connection is handled once: hits off, the timeline's stop, the tint in, the camera of a
// super (none for slot 0: no pack, no camera). The term releases the tint only after it.
TEST_F(TechShots, RushConnectionTintAndCamera) {
    const struct {
        const char *name;
        int slot, connect, cams;
    } cases[] = {{"super", 2, 1, 1}, {"slot 0", 0, 1, 0}, {"never connected", 3, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StgTint_Init();
        Fake_DemoCam() = FakeDemoCam{};
        BtlTask *t = Shot(c.slot, 9, 600, [](EftShotParam &p) { p.b88[0] = 0; });
        ASSERT_TRUE(t);
        EftRushShotMgr &m = *Port_Ptr<EftRushShotMgr>(group->work);
        for (GAddr &pk : m.packs) pk = 30;
        R(t).camPack = EftShotScheme_CamPackOf(m.packs, c.slot);
        Frame(kEftEvtFire);
        gConnected = c.connect;
        Frame();
        Frame(0, kEvt80);
        EftRushShot &w = R(t);
        EXPECT_EQ((w.flags & kRushHandled) != 0, c.connect != 0);
        EXPECT_EQ(Tint() & 0x2, c.connect ? 0x2 : 0) << "tinted in";
        EXPECT_EQ(Fake_DemoCam().starts, c.cams);
        const GAddr streak = w.streaks.h[0];
        EXPECT_EQ(streak != 0, c.connect != 0);
        Frame(kEftEvtInterrupted);
        EXPECT_EQ(Fake_DemoCam().stops, c.cams);
        Frame();
        EXPECT_TRUE(Gone(t));
        EXPECT_EQ(Tint() & 0x4, c.connect ? 0x4 : 0) << "released at term only after the connection";
        if (streak) {
            EXPECT_TRUE(Port_Ptr<EftStreakWork>(Port_Ptr<BtlTask>(streak)->work)->flags & kStreakStopping)
                << "the term stops a streak no event stopped";
        }
        gConnected = 0;
        BtlTask_Kill(group);
    }
}

// Technique 413 with a debris model: seven objects scattered round node slot 0 at the start event,
// sinking `sink` a frame; at the fire event objects 0 and 4 are flung at once (their centres move
// with the shot), the others after their delays.
TEST_F(TechShots, RushDebrisScatterSinkAndFling) {
    BtlTask *t = Shot(2, 9, 413, [](EftShotParam &p) { p.flags |= kShotParamModel; });
    ASSERT_TRUE(t);
    EftRushShot &w = R(t);
    ASSERT_EQ(w.subCount, kEftRushDebris) << "a model entry in the pack gives seven objects";
    EXPECT_EQ(w.type, 1);
    Frame(kEftEvtStart);
    ASSERT_TRUE(w.flags & kRushDebrisOn);
    std::vector<f32> y;
    for (const EftRushDebris &d : w.debris) {
        EXPECT_TRUE(d.flags & kRushDebrisScattered);
        EXPECT_EQ(d.center.x, F(17)) << "round node slot 0 (node 17 here)";
        y.push_back(d.offset.y);
    }
    for (int i = 0; i < kEftRushDebris; i++) EXPECT_EQ(w.debris[i].delay == kZero, i % 4 == 0) << i;
    Frame();
    for (int i = 0; i < kEftRushDebris; i++) EXPECT_EQ(w.debris[i].offset.y, y[i] - w.debris[i].sink) << i;
    const Vec4 c0 = w.debris[0].center, c1 = w.debris[1].center;
    Frame(kEftEvtFire);
    ASSERT_TRUE(w.flags & kRushFlung);
    EXPECT_TRUE(w.debris[0].flags & kRushDebrisFlung);
    EXPECT_FALSE(w.debris[1].flags & kRushDebrisFlung) << "a delayed one waits";
    Frame();
    EXPECT_EQ(w.debris[0].center.z, c0.z + w.pose.vel.z + w.pose.vel.z);
    EXPECT_EQ(w.debris[1].center.z, c1.z);
}

// ---- bad data ----

// A character's camera list whose offsets leave its pack gives no camera and one line; a model
// entry outside the slot's pack gives no model.
TEST_F(TechShots, PackEntriesOutsideTheirPackGiveNothing) {
    Bytes bad = EftSetFile::PackOf({Bytes(16, 0), Bytes(16, 0), Bytes(16, 0)});
    const u32 far = 0x100000;
    memcpy(&bad[4 + 4 * 2], &far, 4);  // entry 2 far past the end (entry 1 runs up to it)
    const GAddr at = Put(bad);
    testing::internal::CaptureStderr();
    EXPECT_EQ(EftShotScheme_PackEntry(at, 2, "technique camera", 0), 0u);
    EXPECT_EQ(EftShotScheme_PackEntry(at, 5, "technique camera", 0), 0u) << "past the count: no line";
    EXPECT_NE(EftShotScheme_PackEntry(at, 0, "technique camera", 0), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t p = err.find("qor: effect:"); p != std::string::npos; p = err.find("qor: effect:", p + 1)) lines++;
    EXPECT_EQ(lines, 1u) << err;
    const GAddr packs[kEftShotCams] = {7, 8, 9};
    for (int slot : {0, 1, 5, -1}) EXPECT_EQ(EftShotScheme_CamPackOf(packs, slot), 0u) << slot;
    EXPECT_EQ(EftShotScheme_CamPackOf(packs, 3), 8u);
    EXPECT_EQ(EftShotScheme_StartCam(0, 0, 600), 0) << "no pack, no camera";
    EXPECT_EQ(Fake_DemoCam().starts, 0);
}
}  // namespace
