// Volleys: the aim kinds, the spread patterns, the aim scripts (their ops and the faults of a
// script from outside data), the steering, the projectiles fired per event and phase, the
// two-hand volley's cap and the ending.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/effect_sets/eft_volley.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stg_fx.h"
#include "fake_fighters.h"
#include "support/eft_set_file.h"
#include "support/test_support.h"
#include "maths/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using Bytes = std::vector<u8>;
f32 F(int v) { return f32::fromInt(v); }
float H(f32 v) {  // for messages
    float f;
    memcpy(&f, &v.bits, sizeof f);
    return f;
}
// w is 1 unless given; the tests pass kZero for it where the vector is a direction or a movement.
Vec4 V(int x, int y, int z, f32 w = kOne) { return Vec4{F(x), F(y), F(z), w}; }
// Close enough for directions built through rotations.
bool Near(f32 a, f32 b) {
    const f32 d = a - b;
    return d < F32(0x3A83126F) && -d < F32(0x3A83126F);  // 0.001
}

// The node number is encoded in the position: node 45 sits at (45, 90, 100). A test can therefore
// tell from a projectile's x alone which node it left.
void NodeAt(int, int node, Vec4 *out) { *out = V(node, 2 * node, 100); }
// Puts every node of every fighter at the fake opponent's position, so a test moves the aim target
// by setting oppNode.
void OppNode(int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; }

// The events of the coming frame. Frame sets it before the tasks update, and ClearThenWriteEvents
// copies it into entry 0 during that update.
u32 gEvents;
// The real update runs first and entry 0's events are overwritten afterwards, so the tasks that
// update later in the frame read gEvents and not what the real update left there. The manager or
// its entries may be absent, in which case nothing is written.
void ClearThenWriteEvents(BtlTask *task) {
    EftTechEvt_Update(task);
    EftTechEvt *m = EftTechEvt_GetMgr();
    if (m && m->entries) Port_Ptr<EftTechEvtEntry>(m->entries)[0].events = static_cast<s32>(gEvents);
}
void Nothing(BtlTask *) {}
// Only the update differs from the real functions. Init and term stay real because SetUp puts this
// class on a task that already exists, and that task must still be torn down normally.
const BtlTaskCls kEventsMgr =
    BtlTaskCls_Make(ClearThenWriteEvents, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls kShotLayer =
    BtlTaskCls_Make(EftShotMgr_Update, EftShotMgr_Init, EftShotMgr_Term, nullptr, nullptr, Nothing);

// A set of one group of type 3 whose parts are given, its aim kind and the phases its volleys fire.
EftSetFile SetOf(std::vector<EftEmitDef> parts, u8 aimKind, u8 phaseMask, u8 endFrames = 3) {
    EftSetFile f;
    f.hdr.width0 = f.hdr.width1 = f.hdr.width2 = F(2);
    f.hdr.endFrames = endFrames;
    f.hdr.aimKind = aimKind;
    f.hdr.phaseMask = phaseMask;
    EftSetFileGroup g;
    g.kind = 3;
    g.parts = std::move(parts);
    // Two zeroed 16-byte records per part. The size comes from g.parts because parts has already
    // been moved from.
    g.recs.assign(2 * g.parts.size(), Bytes(16, 0));
    f.groups.push_back(g);
    return f;
}
constexpr u8 kFirePhases = 0x2 | 0x1;  // the start event (phase 0) and the fire event (phase 1)

// Drives volleys through a real task tree: a shot layer and a blast object manager under one root,
// with only the events faked. A test calls Arm to set up fighter 0's slot and get a volley task,
// then Frame once per game frame with the events to deliver, and reads the result through W, Live
// and Alive.
class Volley : public ::testing::Test {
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
        // The script table is global and holds heap addresses, so entries left from before the
        // heap reset would point at memory that is handed out again.
        std::memset(gEftVolleyAimScripts, 0, sizeof gEftVolleyAimScripts);
        BtlCharApiHooks h{};
        h.getNodePos = NodeAt;
        BtlCharApi_SetHooksForTest(&h);
        BtlScene_SetCharCount(2);
        StgBlur_Init();
        EftHit_Init();
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &kShotLayer, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBlastObjMgrClass, 0));
        // The shot layer's list exists only once its task has been added above. The first task in
        // it is the events manager, and changing its class here makes each later update go through
        // ClearThenWriteEvents.
        const BtlTaskList *shots = Port_Ptr<BtlTaskList>(EftShotMgr_Get()->list);
        Port_Ptr<BtlTask>(shots->head)->cls = Port_Addr(&kEventsMgr);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftHit_Term();
        StgBlur_Term();
        std::memset(gEftVolleyAimScripts, 0, sizeof gEftVolleyAimScripts);
        BtlCharApiHooks none{};
        // Hooks are global and outlast the fixture: what stays installed answers node queries with
        // the fake opponent's position.
        none.getNodePos = OppNode;
        BtlCharApi_SetHooksForTest(&none);
    }
    // Copies the bytes into a 16-byte aligned heap block and returns its game address. Nothing
    // frees the block; the heap reset in the next SetUp reclaims it.
    static GAddr Put(const Bytes &b) {
        const GAddr a = Heap_Alloc(static_cast<int>(b.size()), 16, 0, kHeapAny);
        memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    // Steps are copied raw and no end step is added. Each caller supplies its own, which is what
    // lets the "no end" case build a script without one.
    static GAddr Script(const std::vector<EftVolleyAimStep> &steps) {
        Bytes b(steps.size() * sizeof(EftVolleyAimStep));
        memcpy(b.data(), steps.data(), b.size());
        return Put(b);
    }
    // Fighter 0's slot 2 armed as a volley with the set, its parameter record shaped by `param`,
    // and one volley task of its group.
    template <class P>
    BtlTask *Arm(const EftSetFile &set, P param) {
        // Static storage, since the slot keeps this record's address after Arm returns; it is
        // cleared so that nothing carries over from an earlier Arm.
        sSuper = BtlSuperData{};
        EftShot_InitSlotFrom(0, kSlot, Put(set.Pack(kEftVolleySetEntry)), 0, Port_Addr(&sSuper));
        EftShotParam &p = *Port_Ptr<EftShotParam>(EftShot_GetSlot(0, kSlot)->param);
        p.type = 1;
        p.flags = kShotParamHits | 0x4;
        p.nodes[0] = 3;
        p.nodes[1] = 9;
        p.speed = F(4);
        p.scale = kOne;
        p.turn = kZero;
        p.shots = 3;
        p.volley = 1;
        p.life = 300;
        // Runs after the defaults and before the slot's task is created, so a test names only the
        // fields it changes and the task starts with the final values.
        param(p);
        EftShot_CreateSlotTask(0, kSlot);
        BtlTask *group = Port_Ptr<BtlTask>(EftShot_GetSlot(0, kSlot)->task);
        // The volley is added by hand to the child list of the group task that
        // EftShot_CreateSlotTask made, and that slot is its argument.
        return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(group->child), &gEftVolleyClass,
                                   Port_Addr(EftShot_GetSlot(0, kSlot)));
    }
    // Events last one frame: a call without an argument writes 0 over the previous ones. gEvents
    // must be set before the update, which is where it is read.
    void Frame(u32 events = 0) {
        gEvents = events;
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static EftVolley &W(BtlTask *t) { return *Port_Ptr<EftVolley>(t->work); }
    // Counts the records that hold a projectile; a handle of 0 marks a free record.
    static int Live(BtlTask *t) {
        int n = 0;
        for (const EftVolleyShot &s : W(t).shot) n += s.handle != 0;
        return n;
    }
    // The link test comes first so that the bits are read only from a task still in a list. A task
    // can be linked and already marked dead, which counts as gone.
    static bool Alive(BtlTask *t) { return BtlTask_IsLinked(t) && !(t->bits & kBtlTaskDead); }

    BtlTaskList *root = nullptr;
    static inline BtlSuperData sSuper{};
};

// ---- aim kinds and spread patterns ------------------------------------------------------------------

TEST_F(Volley, AimKindSevenFiresStraightUpAndEightAddsFortyFiveDegreesOfPitch) {
    Fake_Fighters().lockedOn = 0;
    Fake_Fighters().rot = Vec4{};  // facing +z
    for (int kind : {7, 8}) {
        SCOPED_TRACE(kind);
        // The set is rebuilt for each kind because the aim kind sits in its header. The empty
        // lambda keeps all of Arm's defaults.
        BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, static_cast<u8>(kind), kFirePhases), [](EftShotParam &) {});
        ASSERT_TRUE(t);
        const Vec4 from = V(0, 0, 0);
        EftVolley_Aim(0, t, &from, 0);
        const Vec4 aim = W(t).aim, d = W(t).dir;
        if (kind == 7) {
            EXPECT_EQ(d.x, kZero);
            EXPECT_EQ(d.y, kMinusOne);
            EXPECT_EQ(d.z, kZero);
        } else {
            // The aim turned 45 degrees upward about its own side axis.
            const f32 up = Mathf_Asin(-d.y), was = Mathf_Asin(-aim.y);
            // Pitch is the arcsine of -y because up is -y. The expected difference is a quarter of
            // pi, about 0.785.
            EXPECT_TRUE(Near(up - was, F32(0x3F490FDA))) << H(up - was);
            EXPECT_TRUE(d.y < kZero) << "up is -y";
            EXPECT_TRUE(Near(Vec3_Length(&d), kOne));
        }
        // The projectiles of both kinds take the same pitch from their spread and the set's script.
        Vec4 dir = aim;
        const int script = EftVolleyAim_Spread(0, &dir, kind, 0, 0, 0, 3);
        // Kinds 7 and 8 return the index of the aim script their projectiles follow, 0 and 1; the
        // patterns in the next test return -1 for none.
        EXPECT_EQ(script, kind - 7);
        if (kind == 7) EXPECT_TRUE(Near(dir.y, kMinusOne)) << "straight up whatever the yaw jitter";
        else EXPECT_TRUE(Near(dir.y, -F32(0x3F3504F3))) << "45 degrees up from the horizontal";
        // The second kind needs a fresh heap, slot and task tree. After the loop the usual
        // TearDown destroys the root that the last SetUp made.
        BtlTaskList_DestroyRoot();
        SetUp();
    }
}

TEST_F(Volley, PatternsTurnTheDirectionAndZeroDivisorsStayFinite) {
    // Count 0 for rows (count), count -2 for the arc (count + 2) and count 1 for the half arcs
    // (count - 1) would divide by zero: the divisor is at least 1.
    struct Case {
        int kind, count;
    };
    // Kinds 7 and 8 are missing because they choose a script, and 9 because it leaves the
    // direction alone; it is checked after the loop.
    const Case cases[] = {{0, 3}, {1, 0}, {2, 9}, {3, 3}, {4, -2}, {5, 1}, {6, 1}, {10, 3}, {11, 0}, {12, 5}, {13, 3}};
    for (const Case &c : cases) {
        for (int index = 0; index < 6; index++) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << index);
            Vec4 dir = V(0, 0, 1);
            EXPECT_EQ(EftVolleyAim_Spread(0, &dir, c.kind, 0, index & 1, index, c.count), -1);
            const f32 len = Vec3_Length(&dir);
            EXPECT_TRUE(Near(len, kOne)) << "a unit direction, no NaN: " << H(len);
            EXPECT_TRUE(dir.z > kZero) << "still ahead";
        }
    }
    // Length 5 on purpose: pattern 9 must not even normalise the direction.
    Vec4 dir = V(3, 0, 4);
    EXPECT_EQ(EftVolleyAim_Spread(0, &dir, 9, 0, 0, 0, 3), -1);
    EXPECT_EQ(dir.x, F(3)) << "pattern 9 keeps the direction";
    // Pattern 10: the pair at +-0.27 degrees of yaw, by index.
    Vec4 a = V(0, 0, 1), b = V(0, 0, 1);
    EftVolleyAim_Spread(0, &a, 10, 0, 0, 0, 2);
    EftVolleyAim_Spread(0, &b, 10, 0, 0, 1, 2);
    // 0.27 degrees is about 0.0047 in x, well above Near's tolerance of 0.001, so the mirror check
    // can tell the two apart. Index 0 goes to +x and index 1 to -x.
    EXPECT_TRUE(a.x > kZero && b.x < kZero);
    EXPECT_TRUE(Near(a.x, -b.x));
}

// ---- aim scripts ------------------------------------------------------------------------------------

TEST_F(Volley, TurnStepLerpsFromItsFirstFrame) {
    // The step runs from frame 10 to 20 with values 10 and 20. The limit is base x value x 0.1, so
    // with base 2 it is 4 on frame 10, drops to 2.2 on frame 11 and climbs back to 4 on frame 20.
    gEftVolleyAimScripts[0] = Script({{kAimOpTurn, 10, 20, 10, 20}, {kAimOpEnd, 0, 0, 0, 0}});
    EftVolleyShot s{};
    s.script = 0;
    s.speed = kOne;
    s.dir = V(0, 0, 1, kZero);
    Vec4 off{};
    const f32 base = F(2);
    ASSERT_EQ(EftVolleyAim_Update(0, &s, &off, 0, F(10), kOne, base), 1);
    // 0.1 with its last bit rounded down. The comparisons below are exact, so this constant and
    // the order of the multiplications both matter.
    const f32 tenth = F32(0x3DCCCCCC);
    EXPECT_EQ(s.maxTurn, base * F(20) * tenth) << "frame t0: all of v1";
    for (int f = 11; f <= 20; f++) {
        EftVolleyAim_Update(0, &s, &off, 0, F(f), kOne, base);
        const f32 r = F(f - 10) / F(10);
        const f32 a = base * F(10) * tenth, b = base * F(20) * tenth;
        EXPECT_EQ(s.maxTurn, a + (b - a) * r) << f;
    }
    // A marker value no step would produce here: if it survives frame 21, the finished step no
    // longer writes the limit.
    s.maxTurn = F(7);
    EftVolleyAim_Update(0, &s, &off, 0, F(21), kOne, base);
    EXPECT_EQ(s.maxTurn, F(7)) << "past the step";
}

TEST_F(Volley, LastAimedProjectileTakesTheScatterStepsExactBranch) {
    // v0 100: the exact branch scatters within 4 units of the opponent's node; the others reach 100.
    gEftVolleyAimScripts[1] = Script({{kAimOpScatter, 0, 255, 100, 255}, {kAimOpEnd, 0, 0, 0, 0}});
    Fake_Fighters().oppNode = V(0, 0, 1000);
    for (int n = 0; n < 20; n++) {
        EftVolleyShot s{};
        s.script = 1;
        s.speed = kOne;
        s.dir = V(0, 0, 1, kZero);
        // Starts outside the allowed 4 units on each axis, so an update that left the offset alone
        // would fail the checks below.
        Vec4 off = V(50, 50, 50);
        // The fourth argument, 1 here and 0 in the other direct calls, selects the exact branch.
        ASSERT_EQ(EftVolleyAim_Update(0, &s, &off, 1, F(n), kOne, kZero), 1);
        EXPECT_EQ(off.y, kZero);
        EXPECT_TRUE(off.x <= F(4) && -off.x <= F(4) && off.z <= F(4) && -off.z <= F(4)) << H(off.x) << " " << H(off.z);
    }

    // In a volley: the fire event's projectiles are marked last (no fighter answers the query) and
    // aimed; with pattern 8's script every step is the exact one.
    BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, 8, kFirePhases), [](EftShotParam &p) { p.volley = 3; });
    Frame(kEftEvtStart);
    Frame(kEftEvtFire);
    ASSERT_EQ(Live(t), 4) << "one at the start event, three at the fire event";
    for (int f = 0; f < 5; f++) Frame();
    int aimed = 0;
    for (const EftVolleyShot &s : W(t).shot) {
        // Skips free records and the start event's projectile, which is not aimed; that leaves
        // three of the four live ones.
        if (!s.handle || !(s.flags & kVolleyShotAimed)) continue;
        aimed++;
        EXPECT_TRUE(s.flags & kVolleyShotLast);
        EXPECT_EQ(s.script, 1);
        EXPECT_TRUE(s.offset.x <= F(4) && -s.offset.x <= F(4) && s.offset.z <= F(4) && -s.offset.z <= F(4));
    }
    EXPECT_EQ(aimed, 3);
}

TEST_F(Volley, BehindStepsAndFrontOnly) {
    BtlCharApiHooks h{};
    h.getNodePos = OppNode;
    BtlCharApi_SetHooksForTest(&h);
    // Both steps cover frames 0 to 5, so they act together on the single update below. A step of
    // op 0 ends the script.
    gEftVolleyAimScripts[0] = Script({{kAimOpBehind, 0, 5, 0, 0}, {kAimOpFrontOnly, 0, 5, 1, 0}, {0, 0, 0, 0, 0}});
    gEftVolleyAimScripts[1] = Script({{kAimOpBehindAbove, 0, 5, 0, 0}, {0, 0, 0, 0, 0}});
    Fake_Fighters().oppNode = V(0, 0, -100);  // behind the shot
    EftVolleyShot s{};
    s.script = 0;
    s.speed = F(2);
    // A quarter turn per update is allowed, so the turn limit cannot be what keeps the shot
    // straight; only the front-only step can.
    s.maxTurn = F32(0x3FC90FDA);
    s.dir = V(0, 0, 1, kZero);
    Vec4 off{};
    EftVolleyAim_Update(0, &s, &off, 0, kZero, F(2), s.maxTurn);
    EXPECT_EQ(s.dir.z, kOne) << "front only: a target behind does not turn it";
    EXPECT_EQ(s.pos.z, F(2));
    EXPECT_EQ(s.pos.w, kOne);
    // No fighters: the base positions coincide, so "behind" has no direction; op 5 adds the climb.
    EftVolleyShot u{};
    u.script = 1;
    u.speed = kOne;
    u.pos = V(3, 0, 4, kZero);
    Vec4 off2{};
    EftVolleyAim_Update(0, &u, &off2, 0, kZero, kOne, kZero);
    EXPECT_EQ(off2.y, F(-1000));
    EXPECT_TRUE(Near(off2.x, F(-240)));
}

TEST_F(Volley, BadScriptsEndTheVolleyWithOneLine) {
    struct Case {
        const char *name;
        std::vector<EftVolleyAimStep> steps;
        bool inHeap;
    };
    const Case cases[] = {
        {"unknown op", {{9, 0, 5, 0, 0}, {0, 0, 0, 0, 0}}, true},
        {"negative op", {{-1, 0, 5, 0, 0}, {0, 0, 0, 0, 0}}, true},
        {"ends before it starts", {{kAimOpTurn, 9, 2, 0, 0}, {0, 0, 0, 0, 0}}, true},
        {"no end", {{kAimOpTurn, 0, 2, 0, 0}}, true},
        {"outside the heap", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, 8, kFirePhases), [](EftShotParam &p) { p.volley = 2; });
        // Aim kind 8 takes script 1, so the bad script goes there. The last case skips the copy
        // and uses 0x100, an address outside the heap.
        gEftVolleyAimScripts[1] = c.inHeap ? Script(c.steps) : 0x100;
        testing::internal::CaptureStderr();
        Frame(kEftEvtStart);
        Frame(kEftEvtFire);
        Frame();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("qor: effect: volley: aim script 1"), std::string::npos) << err;
        // First and last match being the same means one report, although three projectiles were
        // requested with this script: one at the start event and two at the fire event.
        EXPECT_EQ(err.find("qor:"), err.rfind("qor:")) << "one line: " << err;
        EXPECT_TRUE(W(t).flags & kVolleyEnding);
        EXPECT_TRUE(W(t).flags & kVolleyKill);
        for (int f = 0; f < 6; f++) Frame();
        EXPECT_FALSE(Alive(t)) << "the volley and its projectiles are gone";
        BtlTaskList_DestroyRoot();
        SetUp();
    }
}

// ---- steering ---------------------------------------------------------------------------------------

TEST_F(Volley, SteerTurnsAtMostMaxTurnAndLeadsTheTarget) {
    BtlCharApiHooks h{};
    h.getNodePos = OppNode;
    BtlCharApi_SetHooksForTest(&h);
    // The target is 90 degrees to the side and the limit 15, so a single call must stop at the
    // limit.
    Fake_Fighters().oppNode = V(100, 0, 0);
    EftVolleyShot s{};
    s.speed = F(10);
    s.maxTurn = F32(0x3E860A92);  // 15 degrees
    s.dir = V(0, 0, 1, kZero);
    EftVolleyAim_Steer(&s, 0, nullptr, 0);
    EXPECT_TRUE(Near(s.dir.x, F32(0x3E8483EE))) << "sin 15: " << H(s.dir.x);
    EXPECT_TRUE(Near(s.dir.z, F32(0x3F7746EA)));
    // The move uses the direction after the turn: speed 10 along sin 15 gives x of about 2.59.
    EXPECT_EQ(s.pos.x, s.dir.x * F(10));
    // A moving target: the aim point leads by half the frames to reach it, at most 15.
    Fake_Fighters().oppNode = V(0, 0, 1000);
    Fake_Fighters().oppMove = V(2, 0, 0, kZero);
    EftVolleyShot u{};
    u.speed = F(10);
    u.maxTurn = F32(0x3FC90FDA);
    u.dir = V(0, 0, 1, kZero);
    EftVolleyAim_Steer(&u, 0, nullptr, 0);
    // At distance 1000 and speed 10 the flight takes 100 frames, cut to 15. Half of that times 2
    // units per frame puts the aim point 15 units to the side, a slope of 0.015; without the cut
    // it would be 0.1.
    EXPECT_TRUE(Near(u.dir.x / u.dir.z, F(15) / F(1000))) << "15 frames x 0.5 x 2 units ahead";
}

// ---- the volley -------------------------------------------------------------------------------------

TEST_F(Volley, FiresOnePerStartEventAndTheVolleyCountPerFireEvent) {
    BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, 0, kFirePhases), [](EftShotParam &p) {
        p.volley = 5;
        p.shots = 5;
    });
    Frame(kEftEvtStart);
    EXPECT_EQ(W(t).fired, 1);
    EXPECT_EQ(W(t).volleys, 0) << "the start event's projectile does not count toward the shots";
    ASSERT_TRUE(W(t).shot[kEftVolleyRecords - 1].handle) << "the highest free record first";
    BtlTask *frozen = Port_Ptr<BtlTask>(W(t).shot[kEftVolleyRecords - 1].handle);
    // The start event's projectile is held and cannot hit.
    EXPECT_TRUE(Port_Ptr<EftBlastObj>(frozen->work)->flags & kBlastObjFrozen);
    EXPECT_TRUE(Port_Ptr<EftBlastObj>(frozen->work)->flags & kBlastObjNoHit);
    Frame(kEftEvtFire);
    // One from the start event plus five from the fire event; only the five count as volleys.
    EXPECT_EQ(W(t).fired, 6);
    EXPECT_EQ(W(t).volleys, 5);
    EXPECT_EQ(Live(t), 6);
    EXPECT_EQ(t->chr, 1) << "fired";
    EXPECT_TRUE(W(t).flags & kVolleyFired);
    Frame(kEftEvtEnd);
    Frame(kEftEvtEnd);
    EXPECT_TRUE(W(t).flags & kVolleyEndEvent);
    EXPECT_FALSE(W(t).flags & kVolleyKill) << "ended by its event: the parts play out";
    // Alive is tested before each frame, so the loop stops as soon as the volley has gone; ten
    // frames is the upper limit.
    for (int f = 0; f < 10 && Alive(t); f++) Frame();
    EXPECT_FALSE(Alive(t)) << "ending stops the projectiles; the volley dies after them";
}

TEST_F(Volley, TwoHandVolleyFiresAtMostTwoFromTheHands) {
    BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, 0, kFirePhases), [](EftShotParam &p) {
        // With this id the volley becomes a two-hand one. Six projectiles are then asked for so
        // that the cap of two shows.
        p.id = 454;
        p.volley = 6;
    });
    Frame(kEftEvtStart);
    Frame(kEftEvtFire);
    EXPECT_TRUE(W(t).flags & kVolleyTwoHand);
    EXPECT_EQ(W(t).volleys, 2) << "capped at the two node blocks";
    EXPECT_EQ(Live(t), 3) << "and the start event's one";
    EXPECT_EQ(W(t).shotPose[0].n[1][0].id, 31);
    EXPECT_EQ(W(t).shotPose[1].n[1][0].id, 45);
    // NodeAt returns the node number as x, so 45 proves that the pose was read from node 45.
    EXPECT_EQ(W(t).shotPose[1].n[1][0].pos.x, F(45));
    int hands = 0;
    for (const EftVolleyShot &s : W(t).shot) {
        if (!s.handle) continue;
        EXPECT_TRUE(s.flags & kVolleyShotLast);
        EXPECT_FALSE(s.flags & kVolleyShotAimed) << "two-hand shots are not aimed";
        // Adds 1 when the shot's x is that of node 31 or 45, the two hands.
        hands += s.pos.x == F(31) || s.pos.x == F(45);
    }
    EXPECT_EQ(hands, 3) << "every two-hand shot leaves a hand";
}

TEST_F(Volley, InterruptedBeforeItsEndKillsAtOnceAndAllRecordsBusyFiresNothing) {
    BtlTask *t = Arm(SetOf({EftSetFile::Part(2, 0, 5)}, 0, kFirePhases), [](EftShotParam &p) {
        p.volley = 30;
        // Far above the 30 fired, so the second fire event is stopped by the lack of free records
        // and not by the shot count.
        p.shots = 99;
    });
    Frame(kEftEvtFire);
    EXPECT_EQ(Live(t), 30);
    Frame(kEftEvtFire);  // a later fire event with every record busy
    EXPECT_EQ(W(t).fired, 30);
    Frame(kEftEvtInterrupted);
    // Unlike the end event, which lets the parts play out, an interruption before it sets the kill
    // flag at once.
    EXPECT_TRUE(W(t).flags & kVolleyKill);
    for (int f = 0; f < 6 && Alive(t); f++) Frame();
    EXPECT_FALSE(Alive(t));
}
}  // namespace
