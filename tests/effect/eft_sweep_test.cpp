// Sweep and follow shots: the sweep's arc and radius, its stage marks (cut tip, countdown, burst,
// all marks busy), hit records by shape; the follow's steps, hit records, ending, contacts and
// stage blur light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_sets/eft_follow.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_sweep.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "support/battle_fakes/stage_file_builder.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }
// Copies the raw bits into a host float, so tests can use host math and tolerances. Checks that
// need exact results compare f32 values or their bits and don't go through here.
float H(f32 v) {
    float r;
    std::memcpy(&r, &v.bits, 4);
    return r;
}

// Object 0's nodes: node n at (n, 2n, 100), or all at (0, -20, 0) on the walled stage. The
// opponent (object 1) stands gOppDist further along x.
int gOppDist;
// Picks NodeAt's layout. SetUp clears it and WalledStage sets it, so a test that skips WalledStage
// gets the open layout with spread nodes.
bool gOnStage;
// Only object 1 is shifted, so the same node of the two fighters is gOppDist apart in either
// layout. With gOppDist 300 off the stage, node 3 is at x = 3 for object 0 and x = 303 for object
// 1.
void NodeAt(int objId, int node, Vec4 *out) {
    const int dx = objId == 1 ? gOppDist : 0;
    *out = gOnStage ? Vec4{F(dx), F(-20), kZero, kOne} : Vec4{F(node + dx), F(2 * node), F(100), kOne};
}

// The event word the next update hands to fighter 0's shots. Frame sets it on each call, so an
// event lasts one frame unless the test passes it again.
u32 gEvents;
// The real update runs first and its result for entry 0 is then overwritten, so shots see exactly
// gEvents and not what the timelines made of the frame. Swapping the two steps would let the
// update touch the test's word. Nothing is written while the manager or its entries are missing.
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries) Port_Ptr<EftTechEvtEntry>(m->entries)[0].events = static_cast<s32>(gEvents);
}
void Nothing(BtlTask *) {}
// Keeps EftTechEvt's own init and term around the wrapped update, because SetUp puts this class on
// a manager that is already running and its teardown must still go through EftTechEvt_Term.
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

// One group of type 3 (no family: the player keeps only its state); trail widths 2.
EftSetFile SetOf(u8 endFrames) {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(2);
    f.hdr.endFrames = endFrames;
    EftSetFileGroup g;
    g.kind = 3;
    g.parts = {EftSetFile::Part(0, 0, 5)};
    g.recs.assign(2, Bytes(16, 0));
    f.groups.push_back(g);
    return f;
}

// Shared fixture for single shots. SetUp builds a task tree with the shot layer in it, Shot adds
// one shot of a chosen class under slot 2's group, and Frame steps the tree with a chosen event
// word. Tests then read the shot's work, the frame's hit records and the fake impacts.
class ShotKit : public ::testing::Test {
protected:
    static constexpr int kSlot = 2;
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        Fake_Impacts().clear();
        gEvents = 0;
        gOppDist = 200;
        gOnStage = false;
        // sCommon is static and outlives a test, so it is cleared by hand before its address is
        // published.
        std::memset(sCommon, 0, sizeof sCommon);
        Common_Res() = Port_Addr(sCommon);
        BtlStage_ResetForTest();
        StgCol_ResetForTest();
        ColWalk_ResetForTest();
        BtlCharApiHooks h{};
        h.getNodePos = NodeAt;
        // Flipping the low bit pairs object 0 with 1 and 1 with 0, which matches the character
        // count of 2 set below.
        h.getOpponentObjId = [](int o) { return o ^ 1; };
        h.isFrozen = [](int) { return 0; };
        h.objTestAttr = [](int, int) { return 0; };
        h.objGetAttrValue = [](int, int) { return 0u; };
        BtlCharApi_SetHooksForTest(&h);
        BtlScene_SetCharCount(2);
        StgBlur_Init();
        EftHit_Init();
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &kShotLayer, 0));
        // The events manager is the first task in the shot layer's list, and exists once the layer
        // has been added. Replacing its class pointer here leaves its state alone and sends its
        // later updates through ClearThenWriteEvents. If another task came to head the list, this
        // would replace the wrong class.
        const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
        Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);
    }
    // The task tree goes first, so shots end while the hit list, stage blur and stage are still
    // up. The hooks are global, so they are replaced last by plain ones that no longer depend on
    // gOppDist or gOnStage.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftHit_Term();
        StgBlur_Term();
        BtlStage_Term();
        Common_Res() = 0;
        BtlCharApiHooks none{};
        none.getNodePos = [](int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; };
        none.isFrozen = [](int) { return 0; };
        none.objTestAttr = [](int, int) { return 0; };
        none.objGetAttrValue = [](int, int) { return 0u; };
        BtlCharApi_SetHooksForTest(&none);
    }
    // Fighter 0's slot 2 with a shot of kind `type`, its record shaped by `param`, then one shot
    // added under the slot's group.
    template <class P>
    BtlTask *Shot(s8 type, const BtlTaskCls *cls, P param, u8 endFrames = 3) {
        // endFrames is stored in the set file's header, so the length of the ending is fixed when
        // the pack is built and can't be changed through `param`.
        const Bytes pack = SetOf(endFrames).Pack(kEftShotSetEntry);
        const GAddr a = Heap_Alloc(static_cast<int>(pack.size()), 16, 0, kHeapAny);
        std::memcpy(Port_Ptr(a), pack.data(), pack.size());
        sSuper = BtlSuperData{};
        EftShot_InitSlotFrom(0, kSlot, a, 0, Port_Addr(&sSuper));
        // The record is edited in place after the slot is set up and before the slot's task is
        // created, so the group and the shot both start with the final values.
        EftShotParam &p = *Port_Ptr<EftShotParam>(EftShot_GetSlot(0, kSlot)->param);
        p.type = type;
        p.flags = kShotParamHits | 0x4;  // hit records; node slots from the record's nodes
        p.nodes[0] = 3;
        p.nodes[1] = 9;
        p.speed = F(4);
        p.scale = F(3);
        p.lightOnBit = 2;
        p.markEffect = -1;
        // Runs after the defaults, so a test can override any of them, flags included. A test that
        // assigns flags outright must put 0x4 back to keep the node slots.
        param(p);
        EftShot_CreateSlotTask(0, kSlot);
        // Kept so that tests running several cases can kill the group along with its shot before
        // they set up the same slot again.
        group = Port_Ptr<BtlTask>(EftShot_GetSlot(0, kSlot)->task);
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), cls, Port_Addr(EftShot_GetSlot(0, kSlot)));
    }
    // One frame without a draw. The hit list is begun anew before the update, so Records counts
    // this frame's records only, and the post update comes last because that is where shots take
    // in the contact bits of their tag.
    void Frame(u32 events = 0) {
        gEvents = events;
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    // A wall across +x at x = 200 (facing the fighters), in one zone around both.
    void WalledStage() {
        // Set before any shot starts, so that the fighters' nodes lie inside the zone at y = -20,
        // level with the wall.
        gOnStage = true;
        StageFileBuilder b;
        const int m = b.AddMesh(StageFileBuilder::WallX(200, -600, 600, -300, 100, false));
        b.zones.push_back(StgBuildZone{200, 0, 600, 600, m, {}, {}});
        b.starts = {{{-20, 0, 10}, {20, 0, 10}}, {{20, 0, -10}, {-20, 0, -10}}};
        const Bytes bytes = b.Build();
        const GAddr file = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, 2);
        std::memcpy(Port_Ptr(file), bytes.data(), bytes.size());
        BtlLoad_Res()->stage = file;
        BtlLoad_Res()->stageSize = static_cast<s32>(bytes.size());
        StgModel_InitStage();
        // A failed ASSERT leaves only this function, so the calling test would still run on
        // without a stage.
        ASSERT_EQ(BtlStage_IsReady(), 1);
    }
    static int Records() { return EftHit_GetList()->count; }
    static const EftHitRec &Rec(int i = 0) { return EftHit_GetList()->rec[i]; }
    // A killed task can be marked dead before it is unlinked, so both conditions are needed.
    static bool Alive(BtlTask *t) { return BtlTask_IsLinked(t) && !(t->bits & kBtlTaskDead); }

    BtlTaskList *root = nullptr;
    BtlTask *group = nullptr;
    // Static because shots reach it through a game address, as they do sCommon. Shot resets it
    // each time.
    static inline BtlSuperData sSuper{};
    static inline u32 sCommon[28];
};

// ---- sweeps ----------------------------------------------------------------------------------------

class Sweep : public ShotKit {
protected:
    template <class P>
    BtlTask *Start(P param, u8 endFrames = 3) {
        return Shot(3, &gEftSweepClass, param, endFrames);
    }
    BtlTask *Start() {
        return Start([](EftShotParam &) {});
    }
    static EftSweep &W(BtlTask *t) { return *Port_Ptr<EftSweep>(t->work); }
    static int ActiveMarks(BtlTask *t) {
        int n = 0;
        // Counting by sum relies on active being 0 or 1.
        for (const EftSweepMark &m : W(t).mark) n += m.active;
        return n;
    }
};

// The radius is the distance plus 50, capped at 800. 750 lands exactly on the cap, 900 would give
// 950 and is cut, and 0 shows that 50 is left when the fighters overlap.
TEST_F(Sweep, TheRadiusIsTheFightersDistanceAndFiftyAtMost800) {
    const struct {
        int dist;
        int radius;
    } cases[] = {{900, 800}, {100, 150}, {750, 800}, {0, 50}};
    for (const auto &c : cases) {
        gOppDist = c.dist;
        BtlTask *t = Start();
        ASSERT_TRUE(t);
        EXPECT_EQ(W(t).radius, F(c.radius)) << c.dist;
        // The start angle is compared bit for bit. It is about -0.2073 radians, or -11.88 degrees,
        // and does not depend on the distance.
        EXPECT_EQ(W(t).angle.bits, 0xBE545245u);
        BtlTask_Kill(t);
        BtlTask_Kill(group);
    }
}

TEST_F(Sweep, TheTipStartsTwiceTheArcAngleOffTheAimAndSweepsTwiceTheStep) {
    gOppDist = 300;
    BtlTask *t = Start();
    EftSweep &w = W(t);
    // The aim and base are set by hand and Move is called directly, so the expected arc follows
    // from simple numbers and no event or node matters.
    w.dir = Vec4{kZero, kZero, kOne, kZero};
    w.pos = Vec4{F(10), F(-20), F(5), kOne};
    const double deg = 3.14159265358979 / 180.0;
    for (int n = 0; n < 3; n++) {
        const Vec4 prevBefore = w.pose.prev;
        EftSweep_Move(t);
        const double dx = H(w.pose.cur.x) - 10.0, dz = H(w.pose.cur.z) - 5.0;
        EXPECT_NEAR(std::hypot(dx, dz), 350.0, 1e-2) << "radius 300 + 50";
        // The tip is placed at twice the stored angle: 2 x 11.88 = 23.76 degrees on the first
        // move, which uses the angle before stepping it. Each later move is 2.16 degrees closer to
        // the aim, so the stored angle steps by 1.08. The absolute value leaves the side of the
        // aim unchecked.
        EXPECT_NEAR(std::fabs(std::atan2(dx, dz)), (23.76 - 2.16 * n) * deg, 1e-4) << n;
        EXPECT_EQ(w.pose.cur.y, F(-20)) << "a level aim keeps the arc level";
        if (n == 0) EXPECT_EQ(w.pose.prev.x, w.pose.cur.x) << "the first tip is also the previous one";
        else EXPECT_EQ(w.pose.prev.x, prevBefore.x) << "Move leaves the previous tip to the update";
    }
    // Past half a turn the angle wraps to the negative side.
    w.angle = F32(0x40490000);
    // The angle is set to 3.140625, just under pi. One step of about 0.0189 takes it to about
    // 3.1595, and taking off a full turn leaves about -3.124.
    EftSweep_Move(t);
    EXPECT_LT(H(w.angle), -3.1f);

    // A pitched aim tilts the arc with it: the tip of a straight-up aim at angle 0 is straight up.
    w.angle = kZero;
    w.dir = Vec4{kZero, F(-1), kZero, kZero};
    EftSweep_Move(t);
    // Up is negative y here, so a tip 350 above the base at -20 is at -370.
    EXPECT_NEAR(H(w.pose.cur.y), -20.0 - 350.0, 1e-2);
    EXPECT_NEAR(H(w.pose.cur.x), 10.0, 1e-2);
}

TEST_F(Sweep, MarksCutTheTipCountTenAndBurstIntoImpactsAndAFullSetLaysNone) {
    BtlTask *t = Start([](EftShotParam &p) {
        p.markEffect = 77;
        p.markSize = F(2);
    });
    EftSweep &w = W(t);
    w.pos = Vec4{kZero, kZero, kZero, kOne};
    w.pose.cur = Vec4{F(500), kZero, kZero, kOne};
    // Half the beam's width, worked out from the same state the sweep uses, so the expected cut
    // stays right if the set's trail widths change.
    const f32 off = w.width * EftEmit_GetTrailWidth(Port_Addr(&w.state)) * kHalf;
    StgColHit hit{};
    hit.obj = -1;
    // No countdown runs while the marks are laid, so all of them start level and later burst in
    // the same update. The spacing of 1 in x makes each one recognisable.
    for (int i = 0; i < kEftSweepMarks; i++) {
        hit.pos = Vec4{F(100 + i), kZero, kZero, kOne};
        ASSERT_EQ(EftSweep_AddMark(t, &hit), 1) << i;
        EXPECT_EQ(w.pose.cur.x, F(100 + i) - off) << "cut back to the mark, half a beam toward the base";
        EXPECT_EQ(w.mark[i].pos.x, w.pose.cur.x);
        EXPECT_EQ(w.mark[i].pos.w, kOne);
    }
    // The tip is moved away again, since the last mark cut it. Otherwise the refused mark could
    // not be told from one that cut the tip.
    w.pose.cur = Vec4{F(500), kZero, kZero, kOne};
    hit.pos = Vec4{F(50), kZero, kZero, kOne};
    EXPECT_EQ(EftSweep_AddMark(t, &hit), 0) << "all 15 marks busy";
    EXPECT_EQ(w.pose.cur.x, F(500)) << "the tip is kept";
    EXPECT_EQ(ActiveMarks(t), kEftSweepMarks);

    // The return value says whether marks are still active, which is how a sweep knows it has to
    // stay alive for them.
    for (int n = 0; n < 10; n++) ASSERT_EQ(EftSweep_UpdateMarks(t), 1) << n;
    EXPECT_TRUE(Fake_Impacts().empty());
    EXPECT_EQ(EftSweep_UpdateMarks(t), 0) << "the 11th countdown bursts them";
    ASSERT_EQ(Fake_Impacts().size(), 15u);
    EXPECT_EQ(Fake_Impacts()[3].id, 77);
    // Bursts come in the order of the marks, so impact 3 is the mark laid at x = 103, pulled back
    // by the same half beam.
    EXPECT_EQ(Fake_Impacts()[3].x, F(103) - off);
    EXPECT_EQ(ActiveMarks(t), 0);
}

TEST_F(Sweep, OnTheStageEveryShapeMarksTheWallAndOnlyShapesZeroAndOneRecord) {
    WalledStage();
    gOppDist = 300;
    // For shape 2 the type of -1 is a filler: with no record expected, the type check is skipped.
    const struct {
        s8 shape;
        int records;
        int type;
    } cases[] = {{kShotHitSpheres, 1, 0}, {kShotHitCapsules, 1, 1}, {2, 0, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        Fake_Impacts().clear();
        BtlTask *t = Start([&c](EftShotParam &p) {
            p.hitShape = c.shape;
            p.markEffect = 5;
        });
        Frame(kEftEvtStart);
        EXPECT_TRUE(W(t).flags & kSweepStarted);
        Frame(kEftEvtFire);
        EXPECT_EQ(t->chr, kSweepFired);
        EXPECT_TRUE(W(t).flags & kSweepBeam);
        // The aim is overwritten only after the fire frame has set it, and from then on the sweep
        // keeps it. With a radius of 300 + 50 the beam would reach well past the wall at x = 200.
        W(t).dir = Vec4{kOne, kZero, kZero, kZero};  // aim along +x, at the wall
        EXPECT_EQ(Records(), c.records) << "the fire frame records at the base";
        Frame();
        EXPECT_EQ(t->chr, kSweepSweeping);
        EXPECT_EQ(ActiveMarks(t), 0) << "one frame at the base";
        Frame();
        EXPECT_EQ(ActiveMarks(t), 1);
        EXPECT_LT(H(W(t).pose.cur.x), 200.0f) << "cut back before the wall";
        EXPECT_GT(H(W(t).pose.cur.x), 190.0f);
        ASSERT_EQ(Records(), c.records);
        if (c.records) {
            EXPECT_EQ(Rec().shape.type, c.type);
            EXPECT_TRUE(Rec().flags & kEftRecFilter40);
            EXPECT_EQ(Rec().pos.x, W(t).pose.cur.x);
        }
        // One mark is laid per frame, so nine more frames make ten. None has burst yet, because
        // the update in the frame that laid the first mark already counted as its first.
        for (int n = 0; n < 9; n++) Frame();
        EXPECT_EQ(ActiveMarks(t), 10);
        EXPECT_TRUE(Fake_Impacts().empty());
        Frame();
        EXPECT_EQ(Fake_Impacts().size(), 1u) << "the first mark bursts on its 11th update";
        EXPECT_EQ(Fake_Impacts()[0].id, 5);
        // Interrupted: the parts end at once and the beam marks no more, yet the marks laid burst
        // before the sweep dies.
        Frame(kEftEvtInterrupted);
        EXPECT_TRUE(W(t).flags & kSweepKill);
        // Still ten: the interruption frame lays a twelfth mark while the second one bursts. After
        // that one bursts per frame, so nine frames leave one mark and the tenth ends the sweep,
        // for 1 + 1 + 10 = 12 impacts.
        EXPECT_EQ(ActiveMarks(t), 10);
        for (int n = 0; n < 9; n++) {
            Frame();
            EXPECT_TRUE(Alive(t)) << n;
        }
        Frame();
        EXPECT_FALSE(Alive(t));
        EXPECT_EQ(ActiveMarks(t), 0);
        EXPECT_EQ(Fake_Impacts().size(), 12u) << "every mark laid has burst";
        BtlTask_Kill(group);
    }
}

TEST_F(Sweep, FullMarksOnTheStageLayNoneAndKeepTheTip) {
    WalledStage();
    gOppDist = 300;
    BtlTask *t = Start();
    Frame(kEftEvtStart | kEftEvtFire);
    W(t).dir = Vec4{kOne, kZero, kZero, kZero};
    Frame();
    // The marks are filled in by hand with enough time left that none can burst and free a place
    // in the next frame.
    for (EftSweepMark &m : W(t).mark) {
        m.active = 1;
        m.timer = F(10);
    }
    Frame();
    // Uncut, the tip is 350 from the base and at most 23.76 degrees off the aim, so its x is at
    // least about 320. The record follows the uncut tip as well.
    EXPECT_GT(H(W(t).pose.cur.x), 300.0f) << "the tip runs through the wall uncut";
    EXPECT_EQ(Records(), 1);
    EXPECT_GT(H(Rec().pos.x), 300.0f);
}

TEST_F(Sweep, AContactStopsTheRecordsAndTheEndEventPlaysTheEnding) {
    BtlTask *t = Start([](EftShotParam &) {}, 2);
    Frame(kEftEvtStart | kEftEvtFire);
    Frame();
    Frame();
    EXPECT_EQ(Records(), 1);
    // Stands in for the hit system reporting a guard. The extra post update makes the sweep take
    // the bit in before the next frame records.
    t->tag |= kEftTagGuarded;
    BtlTaskList_PostUpdate(root);
    Frame();
    EXPECT_EQ(Records(), 0) << "no more records after a contact";
    Frame(kEftEvtEnd);
    EXPECT_EQ(t->chr, kSweepEnded);
    EXPECT_TRUE(W(t).flags & kSweepEndEvent);
    // With 2 end frames, the end event's frame is the first and this one the second, so the sweep
    // is done here and gone a frame later.
    Frame(kEftEvtInterrupted);
    EXPECT_FALSE(W(t).flags & kSweepKill) << "interrupted after the end: the ending plays out";
    EXPECT_TRUE(W(t).flags & kSweepDone);
    Frame();
    EXPECT_FALSE(Alive(t));
}

// ---- follows ---------------------------------------------------------------------------------------

class Follow : public ShotKit {
protected:
    template <class P>
    BtlTask *Start(P param, u8 endFrames = 3) {
        return Shot(7, &gEftFollowClass, param, endFrames);
    }
    static EftFollow &W(BtlTask *t) { return *Port_Ptr<EftFollow>(t->work); }
};

TEST_F(Follow, RidesNodeThreeHitsFromTheFireEventAndTakesTheEndOnlyInStepTwo) {
    BtlTask *t = Start([](EftShotParam &p) { p.flags = 0x4; }, 2);  // no hit flag: a follow hits anyway
    Frame();
    EXPECT_FALSE(W(t).flags & kFollowStarted);
    Frame(kEftEvtStart);
    EXPECT_TRUE(W(t).flags & kFollowStarted);
    EXPECT_EQ(Records(), 0);
    Frame(kEftEvtFire);
    EXPECT_EQ(t->chr, kFollowFired);
    EXPECT_EQ(W(t).pose.start.x, F(3));
    EXPECT_EQ(W(t).pose.start.y, F(6));
    // Pointed from node 46 (46, 92) to node 3 (3, 6).
    EXPECT_NEAR(H(W(t).dir.x), -43.0 / std::hypot(43.0, 86.0), 1e-6);
    EXPECT_NEAR(H(W(t).dir.y), -86.0 / std::hypot(43.0, 86.0), 1e-6);
    EXPECT_EQ(W(t).dir.w, kOne);
    ASSERT_EQ(Records(), 1);
    EXPECT_EQ(Rec().shape.type, kShotHitSpheres);
    EXPECT_TRUE(Rec().flags & kEftRecFilter40);
    EXPECT_EQ(Rec().pos.z, F(100));
    // The early end is dropped, not kept for later: the next plain frame still records, and only a
    // second end event, raised in step 2, ends the follow.
    Frame(kEftEvtEnd);
    EXPECT_EQ(t->chr, kFollowHitting) << "an end in step 1 is not taken";
    EXPECT_FALSE(W(t).flags & kFollowEnding);
    EXPECT_EQ(Records(), 1);
    Frame();
    EXPECT_EQ(Records(), 1);
    Frame(kEftEvtEnd);
    EXPECT_EQ(t->chr, kFollowEnded);
    EXPECT_TRUE(W(t).flags & kFollowEnding);
    // The records stop in the frame that takes the end, although the follow still plays its end
    // frames.
    EXPECT_EQ(Records(), 0);
    EXPECT_FALSE(W(t).flags & kFollowDone);
    Frame();
    EXPECT_TRUE(W(t).flags & kFollowDone) << "after 2 end frames";
    Frame();
    EXPECT_FALSE(Alive(t));
}

TEST_F(Follow, AnInterruptionAfterTheEndSetsNoKillBeforeItKills) {
    for (bool afterEnd : {true, false}) {
        SCOPED_TRACE(afterEnd);
        // 30 end frames keep the ending far from over, so a follow that is done straight after the
        // interruption can only have been killed.
        BtlTask *t = Start([](EftShotParam &) {}, 30);
        Frame(kEftEvtFire);
        Frame();
        if (afterEnd) Frame(kEftEvtEnd);
        Frame(kEftEvtInterrupted);
        EXPECT_TRUE(W(t).flags & kFollowEnding);
        EXPECT_EQ((W(t).flags & kFollowKill) != 0, !afterEnd);
        EXPECT_EQ((W(t).flags & kFollowDone) != 0, !afterEnd) << "a kill is done at once, else 30 frames";
        Frame();
        EXPECT_EQ(Alive(t), afterEnd);
        BtlTask_Kill(t);
        BtlTask_Kill(group);
    }
}

TEST_F(Follow, ContactsStopTheRecordsForGood) {
    for (u32 bit : {kEftTagHitFighter, kEftTagGuarded}) {
        SCOPED_TRACE(bit);
        BtlTask *t = Start([](EftShotParam &) {});
        Frame(kEftEvtFire);
        EXPECT_EQ(Records(), 1);
        t->tag |= bit;
        BtlTaskList_PostUpdate(root);
        // Clearing the tag shows that the follow remembers the contact itself. If it read the tag
        // each frame, the records would come back here.
        t->tag = 0;
        for (int n = 0; n < 3; n++) {
            Frame();
            EXPECT_EQ(Records(), 0);
        }
        EXPECT_TRUE(Alive(t)) << "still plays";
        BtlTask_Kill(t);
        BtlTask_Kill(group);
    }
}

TEST_F(Follow, TheLightAddsATenthAFrameReaching1OnTheEleventhLitFrame) {
    BtlTask *t = Start([](EftShotParam &p) {
        p.flags |= kShotParamBlur;
        p.lightOnBit = 1;   // the fire event
        p.lightOffBit = 3;  // event 0x10
    });
    Frame(kEftEvtStart);
    EXPECT_EQ(W(t).blur.blur, kZero);
    EXPECT_EQ(StgBlur_Get(0)->color[0] >> 24, 0u) << "written unlit too";
    Frame(kEftEvtFire);
    EXPECT_EQ(W(t).blur.blur.bits, 0x3DCCCCCCu) << "0.1 on the on-event's frame";
    EXPECT_TRUE(W(t).flags & kFollowLit);
    // The fire event's frame was the first lit one, so these eight bring the count to nine and the
    // call after the loop makes ten.
    for (int n = 2; n <= 9; n++) Frame();
    Frame();
    // The console's float adds truncate, so ten steps of just under 0.1 stop a little short of 1.
    // The next step passes 1 and is held there, which is why full light takes eleven frames.
    EXPECT_EQ(W(t).blur.blur.bits, 0x3F7FFFFDu) << "the tenth lit frame, by the console's adds";
    // The top byte is the blur times 128, rounded down, so just under 1 gives 127 and exactly 1
    // gives 128.
    EXPECT_EQ(StgBlur_Get(0)->color[2] >> 24, 127u);
    Frame();
    EXPECT_EQ(W(t).blur.blur, kOne) << "the eleventh";
    Frame();
    EXPECT_EQ(W(t).blur.blur, kOne) << "held";
    EXPECT_EQ(StgBlur_Get(0)->color[2] >> 24, 128u);
    // The off event drops the light to zero in its own frame, with no fade.
    Frame(0x10);
    EXPECT_EQ(W(t).blur.blur, kZero);
    EXPECT_FALSE(W(t).flags & kFollowLit);
    BtlTask_Kill(t);
    BtlTask_Kill(group);

    // An on index of 2: the stage's blur is never written.
    BtlTask *dark = Start([](EftShotParam &p) { p.flags |= kShotParamBlur; });
    // A marker value: any write to the blur, even an unlit one, would replace it. The shot keeps
    // Shot's default on index of 2, and raising all three events each frame shows that none of
    // them lights it.
    StgBlur_Get(0)->color[0] = 0x12345678;
    for (int n = 0; n < 5; n++) Frame(kEftEvtStart | kEftEvtFire | 0x10);
    EXPECT_EQ(StgBlur_Get(0)->color[0], 0x12345678u);
    EXPECT_EQ(W(dark).blur.blur, kZero);
}
}  // namespace
