// Blast model objects and blast shots: flight, delay, target, selectors, freezing, hit records by
// shape, the outcome of the hit passes, life and stop; the blast shot's phases, straight flight,
// blur, single-fighter hits, ending and a set the pack cannot give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_blast.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "shot_slot_fixture.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }
// Positions get w = 1 by default. Directions in these tests are written out with w = 0 instead, as
// sDir is.
Vec4 V(int x, int y, int z, f32 w = kOne) { return Vec4{F(x), F(y), F(z), w}; }

// Common base of the two fixtures below: it hands the blast object's manager class to
// ShotSlotTest. GroupSet reads the set out of the group task's own work, so it needs a group to
// exist, which is why BlastObj calls it after Arm.
class Blast : public ShotSlotTest {
protected:
    Blast() : ShotSlotTest(&gEftBlastObjMgrClass, 0) {}
    static GAddr GroupSet() { return Port_Addr(&Port_Ptr<EftBlastMgr>(Group()->work)->set); }
};

// ---- blast model objects ---------------------------------------------------------------------------

class BlastObj : public Blast {
protected:
    // Arms a pack of three parts that the selectors can tell apart: phase 0 at node code 5, phase
    // 1 at node code 2 and phase 5 at node code 4. The object starts at the origin and flies along
    // z at speed 2, so its z after n moves is 2n. The statics are reset here because tests edit
    // them and they outlive the fixture object.
    void SetUp() override {
        Blast::SetUp();
        slot = Arm(ShotSetOf({EftSetFile::Part(0, 0, 5), EftSetFile::Part(1, 0, 2), EftSetFile::Part(5, 0, 4)}).Pack(4),
                   [](EftShotParam &) {});
        sPos = V(0, 0, 0);
        sDir = Vec4{kZero, kZero, kOne, kZero};
        sNodes = EftEmitNodes{};
        sArg = EftBlastObjArg{};
        sArg.src = Port_Addr(slot);
        sArg.set = GroupSet();
        sArg.nodes = Port_Addr(&sNodes);
        sArg.pos = Port_Addr(&sPos);
        sArg.dir = Port_Addr(&sDir);
        sArg.evtIdx = 5;
        sArg.scale = F(3);
        sArg.speed = F(2);
    }
    static EftBlastObj &W(BtlTask *h) { return *Port_Ptr<EftBlastObj>(h->work); }
    EftShotSlot *slot = nullptr;
    // sArg holds the addresses of these rather than their values, so a test that edits sNodes
    // after SetUp changes what the next create reads.
    static inline Vec4 sPos, sDir;
    static inline EftEmitNodes sNodes;
    static inline EftBlastObjArg sArg;
};

// Counts updates from creation to death. The first update uses up the delay of 1 without moving,
// though the object already makes a record there. After that it moves 2 a frame, and after the
// stop it has one dying update before it is dead.
TEST_F(BlastObj, StandsItsFirstUpdateThenFliesAndAStopEndsItInTwoUpdatesWithoutRecords) {
    BtlTask *h = EftBlastObj_Create(&sArg);
    ASSERT_TRUE(h);
    // The fake fighter puts node n at x = n and y = 2n, so node 17 gives y = 34.
    EXPECT_EQ(W(h).pose.prev.y, F(34)) << "the first previous position is the owner's node 17";
    Frame();
    EXPECT_EQ(W(h).pose.cur.z, kZero) << "delay 1: still on its first update";
    EXPECT_EQ(Records(), 1);
    // The previous position is where the object stood one update earlier: n = 1 gives 0 to 2, n =
    // 3 gives 4 to 6.
    for (int n = 1; n <= 3; n++) {
        Frame();
        EXPECT_EQ(W(h).pose.cur.z, F(2 * n));
        EXPECT_EQ(W(h).pose.prev.z, F(2 * (n - 1)));
        EXPECT_EQ(Records(), 1);
    }
    // The stop succeeds but does not kill at once. The records end with the very next update,
    // while the handle still counts as dying for that update.
    EXPECT_EQ(EftBlastObj_Stop(h), 1);
    Frame();
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(EftBlastObj_IsDying(h), 1);
    Frame();
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(EftBlastObj_IsAlive(h), 0) << "dead on the second update after the stop";
    // The same handle is used after death on purpose: calls on a dead object must report 0 and not
    // act on it.
    EXPECT_EQ(EftBlastObj_Stop(h), 0);
    EXPECT_EQ(EftBlastObj_SetTarget(h, 1, &sPos), 0);
}

// A target overrides the flight while it is on. Turning it off must leave the object where the
// target put it, not send it back to its old path.
TEST_F(BlastObj, TargetOffKeepsTheTargetAndTheObjectFliesOn) {
    BtlTask *h = EftBlastObj_Create(&sArg);
    Frame();
    // elsewhere differs from target in each coordinate, so a switch-off that copied its argument
    // would show up in target.x.
    static Vec4 target = V(50, 60, 70), elsewhere = V(-1, -1, -1);
    ASSERT_EQ(EftBlastObj_SetTarget(h, 1, &target), 1);
    Frame();
    EXPECT_EQ(W(h).pose.cur.x, F(50)) << "sits at the target";
    EXPECT_EQ(W(h).pose.cur.z, F(70));
    ASSERT_EQ(EftBlastObj_SetTarget(h, 0, &elsewhere), 1);
    EXPECT_EQ(W(h).target.x, F(50)) << "the target is not read when turned off";
    EXPECT_FALSE(W(h).flags & kBlastObjTarget);
    // One move at speed 2 along z takes 70 to 72, and x stays at 50 because the velocity has no x
    // part.
    Frame();
    EXPECT_EQ(W(h).pose.cur.x, F(50));
    EXPECT_EQ(W(h).pose.cur.z, F(72)) << "flies on from the target with its velocity";
    EXPECT_EQ(W(h).pose.prev.z, F(70));
}

// A part plays when its phase is requested by an event and a selector matches both its phase and
// its node. The object is created with one selector and SetSel can add one more, so parts 1 and 2
// are requested here without a match.
TEST_F(BlastObj, SecondSelectorOnceAndOnlyMatchingPartsPlay) {
    BtlTask *h = EftBlastObj_Create(&sArg);
    EXPECT_EQ(W(h).selCount, 1);
    // The start, fire and sixth events request phases 0, 1 and 5.
    Frame(kEftEvtStart | kEftEvtFire | 0x40);
    // A reference into the live work, so the checks after the later Frame see the new flags.
    const EftEmitState &st = W(h).state;
    EXPECT_TRUE(st.flags[0] & kEftPartSpawned) << "phase 0 at node code 5 matches any node";
    EXPECT_FALSE(st.flags[1] & kEftPartSpawned) << "phase 1 is no selector's kind";
    EXPECT_FALSE(st.flags[2] & kEftPartSpawned);
    // Selector 1 asks for phase 5 at node 4, which is the third part of the pack. A repeated call
    // and an index past the second selector both return 1, so the return value does not tell
    // whether a selector was added; selCount does.
    ASSERT_EQ(EftBlastObj_SetSel(h, 1, 5, 4), 1);
    EXPECT_EQ(W(h).selCount, 2);
    ASSERT_EQ(EftBlastObj_SetSel(h, 1, 5, 4), 1);
    EXPECT_EQ(W(h).selCount, 2) << "a second call adds nothing";
    EXPECT_EQ(EftBlastObj_SetSel(h, 2, 9, 9), 1) << "no third selector is written";
    EXPECT_EQ(W(h).selCount, 2);
    // Phase 5 is requested again, because its first request came before the selector existed.
    Frame(0x40);
    EXPECT_TRUE(st.flags[2] & kEftPartSpawned) << "phase 5 at node 4 matches the second selector";
    EXPECT_FALSE(st.flags[1] & kEftPartSpawned);
}

// Freezing, no-hit and the outcome of the hit passes are separate controls: a frozen or placed
// object still makes its record, while no-hit drops the record and leaves the flight alone.
TEST_F(BlastObj, FrozenOrPlacedStaysPutYetHitsAndNoHitMakesNone) {
    BtlTask *h = EftBlastObj_Create(&sArg);
    Frame();
    Frame();
    ASSERT_EQ(EftBlastObj_SetFrozen(h, 1), 1);
    // A copy, not a reference: it holds the pose from before the freeze, with z = 2 after one
    // standing update and one move.
    const EftHitPose before = W(h).pose;
    for (int n = 0; n < 3; n++) {
        Frame();
        EXPECT_EQ(W(h).pose.cur.z, before.cur.z);
        EXPECT_EQ(W(h).pose.prev.z, before.prev.z);
        ASSERT_EQ(Records(), 1) << "a frozen object still hits";
        EXPECT_EQ(Rec().pos.z, before.cur.z);
    }
    EftBlastObj_SetFrozen(h, 0);
    EftBlastObj_SetNoHit(h, 1);
    Frame();
    EXPECT_EQ(Records(), 0);
    // One move after three frozen frames takes z from 2 to 4, so the frozen time is not made up
    // for.
    EXPECT_EQ(W(h).pose.cur.z, before.cur.z + F(2)) << "no hit still flies";
    EftBlastObj_SetNoHit(h, 0);

    // The passes placed it at a contact point: it moves there and no further.
    h->result = kShotResultPlaced;
    h->pos = V(7, 8, 9);
    BtlTaskList_PostUpdate(root);
    h->result = 0;
    Frame();
    Frame();
    // Two frames have passed since the placing. Had it flown on, z would be 9 + 2 * 2 = 13.
    EXPECT_EQ(W(h).pose.cur.x, F(7));
    EXPECT_EQ(W(h).pose.cur.z, F(9));
    EXPECT_EQ(Records(), 1);
    // A result that stops it: two more updates, no record.
    h->result = kShotResultStopped;
    BtlTaskList_PostUpdate(root);
    h->result = 0;
    Frame();
    EXPECT_EQ(Records(), 0);
    Frame();
    EXPECT_EQ(EftBlastObj_IsAlive(h), 0);
}

// The parameter's hitShape picks the kind of record: 0 gives a pair of spheres, 1 a capsule and 2
// no record at all. The held and last marks are carried to the record as flag bits without
// changing its shape.
TEST_F(BlastObj, RecordShapesRadiusAndBits) {
    struct Case {
        const char *name;
        s8 shape;
        bool held, last;
        int records;
        s32 type;
        s32 flags;
    };
    const Case cases[] = {
        {"spheres", 0, false, false, 1, 0, 0},
        {"capsules, held", 1, true, false, 1, 1, kBlastObjRecHeld},
        {"spheres, last", 0, false, true, 1, 0, kBlastObjRecLast},
        {"no shape", 2, true, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Param().hitShape = c.shape;
        BtlTask *h = EftBlastObj_Create(&sArg);
        ASSERT_TRUE(h);
        EftBlastObj_SetHeld(h, c.held);
        if (c.last) EftBlastObj_MarkLast(h);
        // Two frames, because the first is the standing one. The second moves from 0 to 2, which
        // gives the record two different ends to check.
        Frame();
        Frame();
        ASSERT_EQ(Records(), c.records);
        EftBlastObj_Kill(h);
        Frame();
        if (!c.records) continue;
        const EftHitRec &r = Rec();
        EXPECT_EQ(r.shape.type, c.type);
        EXPECT_EQ(r.flags & (kBlastObjRecHeld | kBlastObjRecLast), c.flags);
        EXPECT_EQ(r.objId, 0);
        EXPECT_EQ(r.type, 1) << "a shot record";
        EXPECT_EQ(r.pos.z, F(2));
        EXPECT_EQ(r.prevPos.z, kZero);
        // A sphere record holds two spheres, a at the current position and b at the previous one.
        // A capsule record holds the whole stretch in a, from the start point to the current
        // position.
        if (c.type == 0) {
            const EftHitSphere &a = *Port_Ptr<EftHitSphere>(r.shape.a);
            EXPECT_EQ(a.radius, F(6)) << "scale 3 x trail width 2";
            EXPECT_EQ(a.pos.z, F(2));
            EXPECT_EQ(Port_Ptr<EftHitSphere>(r.shape.b)->pos.z, kZero);
        } else {
            const EftHitBox &a = *Port_Ptr<EftHitBox>(r.shape.a);
            EXPECT_EQ(a.start.z, kZero) << "from the start point";
            EXPECT_EQ(a.pos.z, F(2));
            EXPECT_EQ(a.radius, F(6));
        }
    }
}

// Three ways to end or hold an object from outside: its life, the owner's standstill and the
// interrupted event. The first, standing update counts toward the life, so three frames of life
// are out on the third update and not on the fourth.
TEST_F(BlastObj, LifeEventsAndOwnerStops) {
    sArg.life = F32(0x3DCCCCCD);  // 0.1 s: 3 frames
    BtlTask *h = EftBlastObj_Create(&sArg);
    Frame();
    Frame();
    EXPECT_FALSE(W(h).flags & kBlastObjStop);
    Frame();
    EXPECT_TRUE(W(h).flags & kBlastObjStop) << "life out on its third update";

    // Zero does not mean that the life is out at once. The object below stays until the event
    // stops it.
    sArg.life = kZero;
    BtlTask *g = EftBlastObj_Create(&sArg);
    ASSERT_TRUE(g);
    ShotWorld().frozen = 1;
    Frame();
    Frame();
    // The delay still has its starting value of 1, so two frozen frames did not use up the
    // standing update either.
    EXPECT_EQ(W(g).delay, kOne) << "nothing advances while the owner stands still";
    ShotWorld().frozen = 0;
    Frame(0x400);
    EXPECT_TRUE(W(g).flags & kBlastObjStop) << "the interrupted event stops it";
}

// The sub-event index picks a node slot, and the slot is filled from the owner's node for that
// attribute. An index with no slot must leave the copied table as it was and must not write
// outside it.
TEST_F(BlastObj, NodeSlotBySubEventAndNoneOutsideTheTable) {
    ShotWorld().attrOn = 0x8;
    sArg.evtIdx = 2;  // node slot 3, attribute bit 8
    BtlTask *h = EftBlastObj_Create(&sArg);
    ASSERT_TRUE(h);
    const int node = EftShot_GetAttrKind(0, 8);
    EXPECT_EQ(W(h).nodes.n[3][0].id, node);
    // The fake fighter gives node n the x coordinate n, so this shows that the position was read
    // from the same node whose id was stored.
    EXPECT_EQ(W(h).nodes.n[3][0].pos.x, F(node));
    for (int idx : {5, 7, 100, -1}) {
        SCOPED_TRACE(idx);
        // A mark that is not zero, so the comparison below shows that the slots really were copied
        // and not just left empty.
        sNodes.n[0][0].id = 42;
        sArg.evtIdx = idx;
        BtlTask *g = EftBlastObj_Create(&sArg);
        ASSERT_TRUE(g);
        EXPECT_EQ(memcmp(&W(g).nodes, &sNodes, sizeof sNodes), 0) << "the copied slots, nothing bound";
        Frame();
        EftBlastObj_Kill(g);
        Frame();
    }
}

// The model flag only says that a model was asked for. model.obj of -1 is what shows that creation
// failed, and the step and time must then keep their starting values even with animation on and an
// event in each frame.
TEST_F(BlastObj, AModelThatCouldNotBeMadeGetsNoModelCalls) {
    static u8 model[64];
    BtlTask *h = EftBlastObj_CreateWithModel(&sArg, Port_Addr(model));
    ASSERT_TRUE(h);
    EXPECT_TRUE(W(h).flags & kBlastObjHasModel);
    EXPECT_EQ(W(h).model.obj, -1) << "no object table: creation failed";
    EftBlastObj_SetModelAnim(h, 1);
    for (int n = 0; n < 3; n++) Frame(0x4);
    EXPECT_EQ(W(h).model.step, -1) << "the step sequence never started";
    EXPECT_EQ(W(h).model.time, kZero);
    // Three updates: one standing, then two moves of 2.
    EXPECT_EQ(W(h).pose.cur.z, F(4)) << "it flies without its model";
    BtlTask_Kill(h);
}

// The list holds a fixed number of objects and a create past it gives null. The calls also have to
// tell their own tasks from others: a task of another class and a null handle are both refused.
TEST_F(BlastObj, SixtyAtOnceAndForeignHandles) {
    std::vector<BtlTask *> live;
    for (int i = 0; i < kEftBlastObjCapacity; i++) live.push_back(EftBlastObj_Create(&sArg));
    for (BtlTask *t : live) ASSERT_TRUE(t);
    EXPECT_FALSE(EftBlastObj_Create(&sArg)) << "the list is full";
    EXPECT_FALSE(EftBlastObj_Create(nullptr));
    EXPECT_EQ(EftBlastObj_Stop(Group()), 0) << "a shot group is no blast object";
    EXPECT_EQ(EftBlastObj_SetDelay(nullptr, kOne), 0);
    EXPECT_FALSE(EftBlastObj_GetPose(nullptr));
    // GetPose gives the address of the pose inside the work, not a copy, so a caller sees it
    // change with later updates.
    EXPECT_EQ(EftBlastObj_GetPose(live[0]), &W(live[0]).pose);
}

// ---- blast shots -----------------------------------------------------------------------------------

class BlastShot : public Blast {
protected:
    template <class P>
    BtlTask *Shot(P param, u8 endFrames = 3) {
        Arm(ShotSetOf({EftSetFile::Part(0, 0, 5)}, endFrames).Pack(kEftBlastSetEntry), param);
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(Group()->child), &gEftBlastClass,
                                   Port_Addr(EftShot_GetSlot(0, kSlot)));
    }
    static EftBlast &W(BtlTask *t) { return *Port_Ptr<EftBlast>(t->work); }
    // Being linked is tested first, so the bits of a task that has left its list are not read. A
    // task marked dead counts as not alive even while it is still linked.
    static bool Alive(BtlTask *t) { return BtlTask_IsLinked(t) && !(t->bits & kBtlTaskDead); }
};

// Follows the phases from waiting to fired to flying. The shot stands at the muzzle in the frame
// it fires and in the one after, and moves from the third frame on.
TEST_F(BlastShot, FiresAtTheMuzzleStaysAFrameThenFliesStraight) {
    Fake_Fighters().lockedOn = 1;
    // 3/5 and 4/5 make a direction of length 1 with both an x and a z part, so the flight can be
    // checked on two axes.
    Fake_Fighters().aim45 = Vec4{F(3) / F(5), kZero, F(4) / F(5), kZero};
    BtlTask *t = Shot([](EftShotParam &) {});
    ASSERT_TRUE(t);
    Frame();
    EXPECT_EQ(t->chr, kBlastWaiting);
    EXPECT_FALSE(W(t).flags & kBlastStarted) << "no event yet";
    Frame(kEftEvtStart | kEftEvtFire);
    EXPECT_EQ(t->chr, kBlastFired) << "start and fire together fire in that frame";
    EXPECT_TRUE(W(t).flags & kBlastHits);
    EXPECT_EQ(W(t).head.x, F(9)) << "at the muzzle (node 9)";
    EXPECT_EQ(W(t).origin.y, F(18));
    EXPECT_EQ(W(t).tail.y, F(34)) << "the tail starts at the owner's node 17";
    EXPECT_EQ(Records(), 1);
    // Copies from the fire frame. The loop below compares against them to show that neither
    // changes later.
    const Vec4 dir = W(t).dir, vel = W(t).vel;
    EXPECT_EQ(vel.x, dir.x * F(4));
    Frame();
    EXPECT_EQ(t->chr, kBlastFlying);
    EXPECT_EQ(W(t).head.x, F(9)) << "one more frame at the muzzle";
    // Carries the head from one frame to the next. The tail must land exactly on the last head, so
    // that consecutive records join without a gap.
    Vec4 head = W(t).head;
    for (int n = 0; n < 10; n++) {
        Frame();
        EXPECT_EQ(W(t).dir.x, dir.x) << "turn 0: the direction of the fire event";
        EXPECT_EQ(W(t).dir.z, dir.z);
        EXPECT_EQ(W(t).tail.x, head.x);
        EXPECT_EQ(W(t).head.x, head.x + vel.x);
        EXPECT_EQ(W(t).head.z, head.z + vel.z);
        head = W(t).head;
        ASSERT_EQ(Records(), 1);
        EXPECT_EQ(Rec().shape.type, 0);
        EXPECT_EQ(Port_Ptr<EftHitSphere>(Rec().shape.a)->radius, F(2)) << "radius 1 x trail width 2";
    }
}

TEST_F(BlastShot, BlurGrowsATenthAFrameFromItsEvent) {
    BtlTask *t = Shot([](EftShotParam &p) {
        p.flags |= kShotParamBlur;
        // An index i stands for the event bit 1 << (i + 1): index 3 is 0x10, just as phase 5 is
        // requested with 0x40.
        p.lightOnBit = 1;   // the fire event
        p.lightOffBit = 3;  // event 0x10
    });
    Frame(kEftEvtStart | kEftEvtFire);
    for (int n = 0; n < 4; n++) Frame();
    // The fire frame and the four after it make five steps. The value is the float just below 0.5,
    // so the sum is compared by its bits and not with kHalf.
    EXPECT_EQ(W(t).blur.blur.bits, 0x3EFFFFFFu) << "five lit frames";
    const StgBlur &b = *StgBlur_Get(0);
    const u32 alphas[4] = {15, 31, 63, 64};
    // The blur shows in the top byte of each colour, while the grey in the lower three bytes must
    // stay as it is.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(b.color[i] >> 24, alphas[i]) << "colour " << i;
        EXPECT_EQ(b.color[i] & 0xFFFFFF, 0x808080u);
    }
    // Fifteen steps of a tenth would come to 1.5 without the limit.
    for (int n = 0; n < 10; n++) Frame();
    EXPECT_EQ(W(t).blur.blur, kOne) << "held at 1";
    Frame(0x10);
    EXPECT_EQ(W(t).blur.blur, kZero);
    EXPECT_FALSE(W(t).flags & kBlastLit);
    EXPECT_EQ(b.color[0] >> 24, 0u);

    // An on index of 2: the stage's blur is never written.
    BtlTask *dark = Shot([](EftShotParam &p) { p.flags |= kShotParamBlur; });
    // A mark in the stage's colour: any write by the unlit shot would replace it. The events
    // raised below have the indexes 0, 1 and 3, so index 2 does not come up.
    StgBlur_Get(0)->color[0] = 0x12345678;
    for (int n = 0; n < 5; n++) Frame(kEftEvtStart | kEftEvtFire | 0x10);
    EXPECT_EQ(StgBlur_Get(0)->color[0], 0x12345678u);
    EXPECT_EQ(W(dark).blur.blur, kZero);
}

// Runs the same hit with and without the one-fighter flag. With it the records end after the hit,
// without it they go on, and the flight continues either way.
TEST_F(BlastShot, OneFighterHitStopsTheRecordsNotTheFlight) {
    for (bool single : {true, false}) {
        SCOPED_TRACE(single);
        BtlTask *t = Shot([single](EftShotParam &p) {
            if (single) p.flags |= kShotParamOneFighterHit;
        });
        Frame(kEftEvtStart | kEftEvtFire);
        Frame();
        Frame();
        EXPECT_EQ(Records(), 1);
        // Stands in for the hit passes: the tag bit reports a fighter hit, and the post-update is
        // where the shot takes note of it.
        t->tag |= kEftTagHitFighter;
        BtlTaskList_PostUpdate(root);
        const f32 z = W(t).head.z;
        Frame();
        EXPECT_EQ(Records(), single ? 0 : 1);
        EXPECT_NE(W(t).head.z, z) << "flies on";
        EXPECT_TRUE(Alive(t));
        BtlTask_Kill(t);
        // The group goes too, since the next round arms a new one.
        BtlTask_Kill(Group());
    }
}

// The order of the two events matters. Interrupted after the end event is ignored and the ending
// runs its full length, while interrupted before it finishes the shot at once.
TEST_F(BlastShot, EndEventPlaysTheEndingAndInterruptedEndsAtOnce) {
    BtlTask *t = Shot([](EftShotParam &) {}, 3);
    Frame(kEftEvtStart | kEftEvtFire);
    Frame();
    Frame();
    Frame(kEftEvtEnd);
    EXPECT_EQ(t->chr, kBlastEnded);
    EXPECT_EQ(Records(), 0) << "no record once ending";
    Frame(kEftEvtInterrupted);  // after the end event: the ending still runs its life
    // With 3 end frames, the end event's frame is the first and this is the third, which sets the
    // finished flag. The task dies one update later.
    Frame();
    EXPECT_TRUE(W(t).flags & kBlastFinished);
    EXPECT_TRUE(Alive(t));
    Frame();
    EXPECT_FALSE(Alive(t)) << "dead once the 3 end frames and one more update have run";
    BtlTask_Kill(Group());

    // 30 end frames make the difference clear: the shot is finished in the frame of the event,
    // long before such an ending could have run out.
    BtlTask *u = Shot([](EftShotParam &) {}, 30);
    Frame(kEftEvtStart | kEftEvtFire);
    Frame(kEftEvtInterrupted);
    EXPECT_TRUE(W(u).flags & kBlastFinished) << "before the end event: no waiting for life";
    Frame();
    EXPECT_FALSE(Alive(u));
}

// A placed result moves the head to the contact point and shifts the tail by the same amount, so
// the shot keeps its length and direction. A later stopped result starts the ending and clears the
// placed mark.
TEST_F(BlastShot, HitOutcomePlacesAndStops) {
    BtlTask *t = Shot([](EftShotParam &) {});
    Frame(kEftEvtStart | kEftEvtFire);
    Frame();
    Frame();
    const Vec4 head = W(t).head, tail = W(t).tail;
    t->result = kShotResultPlaced;
    t->pos = V(1, 2, 3);
    BtlTaskList_PostUpdate(root);
    EXPECT_EQ(W(t).head.z, F(3));
    EXPECT_EQ(W(t).tail.z, tail.z + (F(3) - head.z)) << "the tail moves by the same displacement";
    EXPECT_TRUE(W(t).flags & kBlastPlaced);
    t->result = kShotResultStopped;
    BtlTaskList_PostUpdate(root);
    EXPECT_TRUE(W(t).flags & kBlastEnding);
    EXPECT_FALSE(W(t).flags & kBlastPlaced);
}

// Without motion the shot stays at node 9, at x = 9 and y = 18, but still makes its record in each
// frame.
TEST_F(BlastShot, NoMotionHitsAtTheMuzzle) {
    BtlTask *t = Shot([](EftShotParam &p) { p.flags |= kShotParamNoMotion; });
    Frame(kEftEvtStart | kEftEvtFire);
    for (int n = 0; n < 4; n++) Frame();
    EXPECT_EQ(W(t).head.x, F(9));
    EXPECT_EQ(W(t).head.y, F(18));
    EXPECT_EQ(Records(), 1);
}

// Group sets are outside data: a pack whose entry 4 lies past its end, or whose table stops before
// entry 4, binds nothing; one line says so and the shot ends in its first update.
TEST_F(BlastShot, BadPackEndsTheShotWithOneLine) {
    struct Case {
        const char *name;
        Bytes pack;
    };
    Bytes past = ShotSetOf({EftSetFile::Part()}).Pack(kEftBlastSetEntry);
    const u32 far = 0x100000;
    // The pack starts with a count word followed by one offset word per entry, so entry 4's offset
    // is at byte 4 + 4 * 4 = 20. It is made to point far past the end of the pack.
    memcpy(&past[4 + 4 * kEftBlastSetEntry], &far, 4);
    // Each case has its own fault (the loader says each kind once).
    EftSetFile badKind = ShotSetOf({EftSetFile::Part()});
    // kEftSetTypes is the first value past the valid kinds.
    badKind.groups[0].kind = kEftSetTypes;
    Bytes shortTable(12, 0);
    const u32 one = 1;
    // A count of 1 in a 12-byte pack: the table ends well before entry 4, so there is no offset to
    // read for it.
    memcpy(shortTable.data(), &one, 4);
    const Case cases[] = {{"entry past the pack", past},
                          {"a group kind past the types", badKind.Pack(kEftBlastSetEntry)},
                          {"table before entry 4", shortTable}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The capture starts before Arm, so a line printed while the set is being bound is counted
        // as well.
        testing::internal::CaptureStderr();
        Arm(c.pack, [](EftShotParam &) {});
        BtlTask *t = BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(Group()->child), &gEftBlastClass,
                                         Port_Addr(EftShot_GetSlot(0, kSlot)));
        // The task itself is still created. The refused set shows in its first update, which ends
        // it.
        ASSERT_TRUE(t);
        Frame(kEftEvtStart | kEftEvtFire);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(Alive(t));
        EXPECT_EQ(Records(), 0);
        size_t lines = 0;
        // Counts the message prefix, so a fault reported twice fails the test.
        for (size_t at = err.find("qor: effect:"); at != std::string::npos; at = err.find("qor: effect:", at + 1))
            lines++;
        EXPECT_EQ(lines, 1u) << err;
        BtlTask_Kill(Group());
    }
}
}  // namespace
