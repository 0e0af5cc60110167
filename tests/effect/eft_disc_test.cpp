// Cutting discs: levels and palettes, growth at the hand and the self-throw, life and fade of
// node-fired and thrown discs, the held lists (throw order, own node at term, owners out of range,
// tag-team lists), dropping a held disc, homing, hit records and the readers of outside data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "port/fpu/mathf.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// Copies the raw bits into a host float, which widens to double exactly, so that EXPECT_NEAR and
// the ordering checks can work on it.
double D(f32 v) {
    float f;
    memcpy(&f, &v.bits, 4);
    return f;
}
f32 F(int v) { return f32::fromInt(v); }
Vec4 V(int x, int y, int z) { return Vec4{F(x), F(y), F(z), kOne}; }

// Settings behind the fakes in kFakes. They are captureless lambdas, as plain function pointers
// need, so what they answer has to live in a global. The defaults let a held disc live on, since
// its owner is charging, and leave homing off.
struct FakeWorld {
    int tag = 0;
    int charging = 1;
    int stopped = 0;
    int lockedOn = 0;
    int changing = 0;
    Vec4 oppBody = V(0, 0, 1000);
    Vec4 oppMove{};
};
FakeWorld gW;

// Object o's node n at (n, 2n, 10 o); the opponent's middle and chest where the test puts them.
void NodeAt(int o, int node, Vec4 *out) {
    // Object 0's opponent is object 1 (o ^ 1 below), so a disc owned by 0 that asks for either of
    // these nodes gets the target the test chose.
    if (o == 1 && (node == 17 || node == 3)) *out = gW.oppBody;
    else *out = V(node, 2 * node, 10 * o);
}
// Filled by position, so the order must match the fields of EftDiscNeighbours. Several entries
// share a signature, and swapping two of those would still compile.
const EftDiscNeighbours kFakes = {
    [] { return GAddr{0}; },
    [] { return gW.tag; },
    [](int) { return gW.charging; },
    [](int, int) { return gW.stopped; },
    [](int node) { return node == 20 ? 1 : 0; },
    NodeAt,
    [](int) { return F32(0x419ACCCC); },  // one size unit
    [](int) { return gW.lockedOn; },
    [](int o) { return o ^ 1; },
    [](int, Vec4 *out) { *out = gW.oppMove; },
    [](int) { return gW.changing; },
};

class EftDiscTest : public ::testing::Test {
protected:
    BtlTaskList *root = nullptr;
    // Memory, heap and task state are renewed before anything is allocated, and gW returns to its
    // defaults so that no setting leaks from the previous test. The fakes and the hit lists are
    // ready before the disc manager is added.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        gW = FakeWorld{};
        EftDisc_SetNeighboursForTest(&kFakes);
        EftHit_Init();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftDiscMgrClass, 0));
        ASSERT_TRUE(EftDisc_GetMgr());
    }
    // The root goes first, while the hit lists and fakes its tasks may use are still there. The
    // check then shows that the manager cleared its global as it ended.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(gEftDisc, 0u);
        EftHit_Term();
        EftDisc_SetNeighboursForTest(nullptr);
    }
    // One game frame. The hit list is begun before the update, so what a test reads afterwards is
    // what the discs recorded in this very frame.
    void Frame() {
        EftHit_BeginFrame();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static EftDisc *W(BtlTask *t) { return Port_Ptr<EftDisc>(t->work); }
    // Either sign is enough: the task is marked dead, or the disc no longer counts itself as
    // alive.
    static bool Dead(BtlTask *t) { return (t->bits & kBtlTaskDead) || !EftDisc_IsAlive(t); }
    // Walks the manager's task list from its head. Tests take back() straight after a spawn, which
    // relies on new tasks joining at the tail.
    static std::vector<BtlTask *> Discs() {
        std::vector<BtlTask *> out;
        const BtlTaskList *l = Port_Ptr<BtlTaskList>(EftDisc_GetMgr()->list);
        for (GAddr a = l->head; a; a = Port_Ptr<BtlTask>(a)->next) out.push_back(Port_Ptr<BtlTask>(a));
        return out;
    }
    static FxHitArg Held(int objId, int level, int node = 20) { return FxHitArg{V(0, 0, 1), objId, node, level, kOne}; }
    // An attack record with a speed of 2 and a turn rate of about 0.1. The level travels in byte3
    // and the life, in frames, in frames. The same record serves throws from the hand and discs
    // fired from a node.
    static FxHitArg2 Atk(int objId, int level, int life, int node = 20) {
        FxHitArg2 a{};
        a.dir = Vec4{kZero, kZero, kOne, kZero};
        a.objId = a.objId2 = static_cast<u16>(objId);
        a.node = static_cast<u16>(node);
        a.byte3 = static_cast<u8>(level);
        a.frames = static_cast<s16>(life);
        a.speed = F(2);
        a.turnRate = F32(0x3DCCCCCD);
        a.kindF0 = kOne;
        return a;
    }
    // Asks for index 0, 1, 2 and so on until the manager answers null. The result is in throw
    // order, oldest first.
    static std::vector<GAddr> HeldTasks(int o) {
        std::vector<GAddr> out;
        for (int i = 0; EftDiscNode *n = EftDiscMgr_HeldAt(o, i); i++) out.push_back(n->task);
        return out;
    }
    // Updates until the disc dies: the alpha it had after each.
    std::vector<u32> LifeAlphas(BtlTask *t, int limit = 400) {
        std::vector<u32> out;
        // The limit ends the loop for a disc that never dies. The alpha is taken after the update,
        // so the last entry belongs to the frame in which the disc ended.
        while (!Dead(t) && int(out.size()) < limit) {
            Frame();
            out.push_back(W(t)->color.w.toUint());
        }
        return out;
    }
};

TEST_F(EftDiscTest, LevelsTakeTheirPalettesAndBadLevelsStartNothing) {
    struct Case {
        int level, palette;
    };
    // Only levels 2, 4 and 6 have a palette of their own (1, 2 and 3). The other valid levels
    // share palette 0.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 2}, {5, 0}, {6, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(EftDisc_LevelPalette(c.level), c.palette);
        const FxHitArg h = Held(0, c.level);
        ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
        BtlTask *t = Discs().back();
        EXPECT_EQ(W(t)->arg.texB, c.palette);
        // The thrown disc's hit records carry the level: 2 x palette, 1 without one.
        FxHitArg2 a = Atk(0, c.level, 30);
        // Launches the disc just held instead of making another, which is why exactly one hit
        // record is expected after the frame.
        ASSERT_EQ(EftDisc_TryThrow(&a), 1);
        Frame();
        const EftHitList *hits = EftHit_GetList();
        ASSERT_EQ(hits->count, 1);
        // Level 4 has palette 2 and so gives 4, while level 3 has palette 0 and gives 1.
        EXPECT_EQ(hits->rec[0].attr, c.palette ? 2 * c.palette : 1);
        // The disc is ended before the next level, or it would still fly and add a second hit
        // record there.
        EftDisc_Kill(t);
        Frame();
    }
    for (int bad : {7, 9, 255}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(EftDisc_LevelPalette(bad), -1);
        // Counted before the refused starts, so the last check proves that none of them left a
        // task behind.
        const size_t before = Discs().size();
        testing::internal::CaptureStderr();
        const FxHitArg h = Held(0, bad);
        EXPECT_EQ(EftDisc_TrySpawnHeld(&h), 0);
        const FxHitArg2 a = Atk(0, bad, 30);
        EXPECT_EQ(EftDisc_TryThrow(&a), 0);
        EXPECT_EQ(EftDisc_TrySpawnFromNode(&a), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        // A position of 0 means the output begins with this message. The newline count then shows
        // that each of the three starts reported exactly once.
        EXPECT_EQ(err.find("qor: effect: cutting disc: power level out of range"), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << "one line a refused start";
        EXPECT_EQ(Discs().size(), before);
    }
}

// Follows one disc through both stages: nine updates growing in the hand, then flight from the
// tenth without any throw call.
TEST_F(EftDiscTest, AKind1DiscGrowsAtTheHandThenFliesItself) {
    EftDiscArg a{};
    a.dir = Vec4{kZero, kZero, kOne, kZero};
    a.scale = kOne;
    a.speed = F(2);
    a.life = kOne;
    a.grow = F32(0x3E99999A);  // 0.3 s: 9 frames
    a.fade = F32(0x3F333333);
    a.kind = kDiscSelfThrow;
    a.hand = 1;
    BtlTask *t = EftDisc_Create(&a);
    ASSERT_TRUE(t);
    // The time given in seconds is kept in frames, 0.3 x 30 = 9. Comparing bits demands exactly 9,
    // as a value slightly off could move the launch by a frame.
    EXPECT_EQ(W(t)->growTime.bits, F(9).bits);
    std::vector<u32> alphas;
    for (int i = 0; i < 9; i++) {
        Frame();
        EXPECT_TRUE(W(t)->flags & kDiscIsHeld) << i;
        EXPECT_FALSE(W(t)->flags & kDiscFlying) << i;
        // Alpha climbs as 127 x n / 9, cut to a whole number, with n starting at 0: n = 4 gives 56
        // and n = 8 gives 112.
        alphas.push_back(W(t)->color.w.toUint());
    }
    // At the right hand: ahead of node 21 along 20 -> 21, 1.5 size units x 3 away, bobbing.
    EXPECT_EQ((std::vector<u32>{0, 14, 28, 42, 56, 70, 84, 98, 112}), alphas);
    EXPECT_EQ(EftHit_GetList()->count, 0) << "a held disc hits nothing";
    Frame();
    EXPECT_TRUE(W(t)->flags & kDiscFlying);
    EXPECT_FALSE(W(t)->flags & kDiscIsHeld);
    EXPECT_EQ(W(t)->color.w.toUint(), 127u);
    EXPECT_EQ(EftHit_GetList()->count, 1);
    EXPECT_EQ(HeldTasks(0).size(), 1u) << "its node stays until it ends";
    LifeAlphas(t);
    // The disc is already dead here. One more frame is run before its node is expected to be off
    // the held list.
    Frame();
    EXPECT_TRUE(HeldTasks(0).empty());

    // From the fighters: no growth time, so it leaves on its first update.
    FxHitArg2 k = Atk(0, 2, 30);
    ASSERT_EQ(EftDisc_SpawnThrown(&k), 1);
    BtlTask *s = Discs().back();
    Frame();
    EXPECT_TRUE(W(s)->flags & kDiscFlying);
}

// Runs a thrown and a node-fired disc of equal life side by side and compares their alphas frame
// by frame.
TEST_F(EftDiscTest, NodeFiredAndThrownDiscsOfLifeLBothLiveLFramesFadingAtTheEnd) {
    for (int life : {30, 40, 45, 7}) {
        SCOPED_TRACE(life);
        FxHitArg2 a = Atk(0, 0, life);
        const FxHitArg h = Held(0, 0);
        ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
        BtlTask *held = Discs().back();
        for (int i = 0; i < 12; i++) Frame();  // grown at the hand
        ASSERT_EQ(EftDisc_TryThrow(&a), 1);
        ASSERT_EQ(EftDisc_TrySpawnFromNode(&a), 1);
        BtlTask *node = Discs().back();
        std::vector<u32> thrown, fired;
        // Runs until both have ended, with 400 frames as a stop. Neither disc may end in a frame
        // where the other lives on.
        while ((!Dead(held) || !Dead(node)) && thrown.size() < 400) {
            Frame();
            thrown.push_back(W(held)->color.w.toUint());
            fired.push_back(W(node)->color.w.toUint());
            if (Dead(held) != Dead(node)) ADD_FAILURE() << "one ended before the other";
        }
        EXPECT_EQ(int(thrown.size()), life);
        ASSERT_FALSE(thrown.empty());
        // The last (1 - 0.7) of the life fades: 127 x left / fade frames, down to 0.
        const int fadeFrames = int((F(life) * (kOne - F32(0x3F333333))).toUint());
        // Life 30 gives 30 x 0.3 = 9 fade frames, so entries 0 to 19 must be at full alpha. The
        // entry where the fade begins, 20, is left unchecked.
        for (int i = 0; i < life - fadeFrames - 1; i++) EXPECT_EQ(thrown[i], 127u) << i;
        // For life 30 the last alpha must be below 127 / 9 + 1 = 15, that is, at most one fade
        // step above zero.
        EXPECT_LT(thrown.back(), 127u / u32(fadeFrames) + 1);
        // From here each alpha must be strictly lower than the one before it. For life 30 this
        // compares entries 21 to 29.
        for (size_t i = life - fadeFrames; i + 1 < thrown.size(); i++) EXPECT_GT(thrown[i], thrown[i + 1]) << i;
        // The node-fired disc grows in over its first 1.5 frames, then the same.
        for (size_t i = 2; i < thrown.size(); i++) EXPECT_EQ(fired[i], thrown[i]) << i;
        Frame();
    }
}

TEST_F(EftDiscTest, ThrowsLaunchTheOldestHeldDiscThenSpawnNewOnes) {
    const FxHitArg h = Held(0, 0);
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
    BtlTask *first = Discs().back();
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
    BtlTask *second = Discs().back();
    // The list keeps the order of spawning, and throws follow that order.
    EXPECT_EQ(HeldTasks(0), (std::vector<GAddr>{Port_Addr(first), Port_Addr(second)}));
    Frame();
    FxHitArg2 a = Atk(0, 0, 30);
    ASSERT_EQ(EftDisc_TryThrow(&a), 1);
    // The throw sets the flag at once, with no update in between.
    EXPECT_TRUE(W(first)->flags & kDiscFlying);
    EXPECT_FALSE(W(second)->flags & kDiscFlying);
    ASSERT_EQ(EftDisc_TryThrow(&a), 1);
    EXPECT_TRUE(W(second)->flags & kDiscFlying);
    // Both held discs are flying by now. They are still on the list but can't be launched again,
    // so this throw has to make a new disc.
    ASSERT_EQ(EftDisc_TryThrow(&a), 1);
    BtlTask *third = Discs().back();
    EXPECT_EQ(W(third)->arg.kind, kDiscSelfThrow);
    // The two launched discs and the new one: launching doesn't take a node off the list, only the
    // end of the disc does.
    EXPECT_EQ(HeldTasks(0).size(), 3u);
    EXPECT_TRUE(HeldTasks(1).empty());
}

// Covers taking out a middle node and the tail node, the two cases where a link or the tail
// pointer must be mended.
TEST_F(EftDiscTest, AnEndingDiscTakesItsOwnNodeOffTheList) {
    const FxHitArg h = Held(1, 0);
    BtlTask *t[3];
    // A reference to the array element, so the assignment below fills t itself.
    for (BtlTask *&x : t) {
        ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
        x = Discs().back();
    }
    EftDisc_Kill(t[1]);  // the middle one ends first
    Frame();
    Frame();
    EXPECT_EQ(HeldTasks(1), (std::vector<GAddr>{Port_Addr(t[0]), Port_Addr(t[2])}));
    EftDisc_Kill(t[2]);  // then the last: the tail moves back
    Frame();
    Frame();
    EXPECT_EQ(HeldTasks(1), (std::vector<GAddr>{Port_Addr(t[0])}));
    // If the tail still pointed at the node just removed, the new one would be hung behind it and
    // the walk from the head would miss it.
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
    EXPECT_EQ(HeldTasks(1).size(), 2u) << "appended after the tail";
}

TEST_F(EftDiscTest, OwnersOutsideTheListsAreRefused) {
    // Two owners without tag-team play: a third owner's held disc finds no list and ends.
    const FxHitArg h2 = Held(2, 0);
    // The spawn itself succeeds for owner 2. It is the first update that ends the disc, because no
    // held list has it.
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h2), 1);
    BtlTask *t = Discs().back();
    Frame();
    EXPECT_TRUE(t->bits & kBtlTaskDead);
    EXPECT_EQ(EftDiscMgr_PushHeld(t, 2, 0), 0);
    // Tag-team play: ten owners, and nothing past them.
    gW.tag = 1;
    const FxHitArg h9 = Held(9, 0);
    // Owner 9 is the last one allowed in tag-team play, and 10 the first one refused. A pop for
    // owner -1 is refused as well.
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h9), 1);
    EXPECT_EQ(HeldTasks(9).size(), 1u);
    EXPECT_EQ(EftDiscMgr_PushHeld(Discs().back(), 10, 0), 0);
    EXPECT_EQ(EftDiscMgr_PopHeld(-1), 0);
    testing::internal::CaptureStderr();
    const FxHitArg h10 = Held(10, 0);
    EXPECT_EQ(EftDisc_TrySpawnHeld(&h10), 0);
    FxHitArg2 a = Atk(12, 0, 30);
    EXPECT_EQ(EftDisc_TryThrow(&a), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Searched for anywhere in the text, since the refused throw for owner 12 may write to the
    // same output.
    EXPECT_NE(err.find("qor: effect: cutting disc: owner out of range (owner 10, level 0)"), std::string::npos) << err;
    // Empties the tag-team lists although the disc of owner 9 was never ended.
    TagDisc_Reset();
    EXPECT_TRUE(HeldTasks(9).empty());
}

TEST_F(EftDiscTest, AHeldDiscWhoseOwnerStopsChargingEndsAndTheThrowMakesANewOne) {
    const FxHitArg h = Held(0, 0);
    ASSERT_EQ(EftDisc_TrySpawnHeld(&h), 1);
    BtlTask *t = Discs().back();
    Frame();
    gW.charging = 0;
    // A single update after charging stops is enough both to end the disc and to take its node off
    // the list.
    Frame();
    EXPECT_TRUE(Dead(t));
    EXPECT_TRUE(HeldTasks(0).empty());
    FxHitArg2 a = Atk(0, 0, 30);
    ASSERT_EQ(EftDisc_TryThrow(&a), 1);
    // With nothing left in the hand, the throw falls back to a disc that launches itself.
    EXPECT_EQ(W(Discs().back())->arg.kind, kDiscSelfThrow);
}

TEST_F(EftDiscTest, HomingTurnsTowardTheLockedOnOpponent) {
    const Vec4 fwd{kZero, kZero, kOne, kZero};
    const f32 tenth = F32(0x3DCCCCCD);
    struct Case {
        const char *name;
        int locked;
        Vec4 target;
        f32 speed, turn, bank;
        bool turned;
        f32 wantAngle;  // from +z, about 0 when not turned
    };
    // Each target has y = 0, so the heading can be measured in the x-z plane alone. The target (1,
    // 0, 1) lies 45 degrees, about 0.785, off the course, and the cap cuts that to 0.1. The target
    // (1, 0, 10) needs about 0.0997, which is under its cap of 1.
    const Case cases[] = {
        {"not locked on: straight", 0, V(100, 0, 100), F(2), tenth, kZero, false, kZero},
        {"target behind: straight", 1, V(10, 0, -100), F(2), tenth, kZero, false, kZero},
        {"closer than two frames: the whole angle, capped", 1, V(1, 0, 1), F(2), tenth, kZero, true, tenth},
        {"closer than two frames, under the cap", 1, V(1, 0, 10), F(100), kOne, kZero, true,
         Port_atan2f(kOne, F(10))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The homing code reads the lock and the target through the fakes, so both must be set
        // before the call.
        gW.lockedOn = c.locked;
        gW.oppBody = c.target;
        Vec4 out;
        const Vec4 pos = V(0, 0, 0);
        EftDisc_Home(&out, &pos, &fwd, 0, c.speed, c.turn, c.bank);
        const f32 angle = Port_atan2f(out.x, out.z);
        // Compared bit for bit: a disc that doesn't home must keep its course exactly.
        if (!c.turned) EXPECT_EQ(angle.bits, kZero.bits);
        else EXPECT_NEAR(D(angle), D(c.wantAngle), 1e-5);
    }
    // Vertical turns are damped by the bank factor; bank 0 leaves them whole.
    gW.lockedOn = 1;
    // Straight ahead but 1 higher at a distance of 10, so the turn is purely vertical. Undamped it
    // gives y of about 0.0995, just above the 0.09 asked for below. A factor of 5 must bring y
    // under 60 percent of that.
    gW.oppBody = V(0, 1, 10);
    const Vec4 pos = V(0, 0, 0);
    Vec4 free, damped;
    EftDisc_Home(&free, &pos, &fwd, 0, F(100), kOne, kZero);
    EftDisc_Home(&damped, &pos, &fwd, 0, F(100), kOne, F(5));
    EXPECT_GT(D(free.y), 0.09);
    EXPECT_LT(D(damped.y), D(free.y) * 0.6);
}

TEST_F(EftDiscTest, AFlyingDiscLeavesTwoSpheresAFrameAndEndsOnContact) {
    FxHitArg2 a = Atk(0, 4, 60);
    a.kindF0 = F(2);
    ASSERT_EQ(EftDisc_TrySpawnFromNode(&a), 1);
    BtlTask *t = Discs().back();
    Frame();
    const EftHitList *hits = EftHit_GetList();
    ASSERT_EQ(hits->count, 1);
    const EftHitRec &r = hits->rec[0];
    EXPECT_EQ(r.task, Port_Addr(t));
    EXPECT_EQ(r.type, 0);
    // The level is 4, which would give 4 on a disc thrown from the hand. Here the record holds the
    // plain value 1.
    EXPECT_EQ(r.attr, 1) << "a node-fired disc has no palette";
    // Nodes of object 0 lie at z = 0 and the speed is 2, so the record shows the disc after its
    // first step.
    EXPECT_EQ(r.pos.z.bits, (F(20) * F(0) + F(2)).bits);
    ASSERT_NE(r.shape.a, 0u);
    EXPECT_EQ(Port_Ptr<EftHitSphere>(r.shape.a)->radius.bits, F(9).bits);
    // The test sets the contact bit itself, as no hit pass runs here. The next update flags the
    // disc as ending and the one after that finishes it.
    t->tag |= 0x1;  // a hit pass saw contact
    Frame();
    EXPECT_TRUE(W(t)->flags & kDiscEnd);
    Frame();
    EXPECT_TRUE(Dead(t));
    // A stop request fades it, then it ends once invisible.
    ASSERT_EQ(EftDisc_TrySpawnFromNode(&a), 1);
    BtlTask *s = Discs().back();
    Frame();
    EftDisc_RequestEnd(s);
    const std::vector<u32> fade = LifeAlphas(s);
    // The disc had 60 frames to live, so ending in fewer than 20 shows that the request cut its
    // life short.
    EXPECT_LT(fade.size(), 20u);
    EXPECT_EQ(fade.back(), 0u);
}

TEST_F(EftDiscTest, ReadersRefuseBadRecordsAndPacks) {
    FxHitArg2 a = Atk(0, 6, 30), out{};
    const u8 *b = reinterpret_cast<const u8 *>(&a);
    // Null means the record was accepted and copied to out. Otherwise the result is the text of
    // the reason.
    EXPECT_EQ(EftDisc_ReadAtk(b, sizeof a, &out), nullptr);
    EXPECT_EQ(out.byte3, 6);
    EXPECT_STREQ(EftDisc_ReadAtk(b, sizeof a - 1, &out), "attack record too short");
    EXPECT_STREQ(EftDisc_ReadAtk(nullptr, 80, &out), "attack record too short");
    // b points at a, so changing the level here changes the bytes the next read sees.
    a.byte3 = 7;
    EXPECT_STREQ(EftDisc_ReadAtk(b, sizeof a, &out), "power level out of range");
    FxHitArg h = Held(3, 2), ho{};
    EXPECT_EQ(EftDisc_ReadHeld(reinterpret_cast<const u8 *>(&h), sizeof h, &ho), nullptr);
    h.objId = -1;
    EXPECT_STREQ(EftDisc_ReadHeld(reinterpret_cast<const u8 *>(&h), sizeof h, &ho), "owner out of range");

    // A pack of 572 entries, each 16 bytes after the table; then broken copies.
    const u32 n = 572, table = 4 + 4 * n;
    // One word for the count, 572 offsets and four words for each entry: 2,861 words, or 11,444
    // bytes.
    std::vector<u32> words(1 + n + 4 * n, 0);
    words[0] = n;
    // Offsets count from the start of the pack. The last entry begins at 2,292 + 16 x 571 = 11,428
    // and ends exactly at the end of the pack.
    for (u32 i = 0; i < n; i++) words[1 + i] = table + 16 * i;
    // The reader takes a game address, so each variant is copied to a heap block of its own.
    auto put = [](const std::vector<u32> &w) {
        const GAddr at = Heap_Alloc(static_cast<int>(w.size() * 4), 16, 0, kHeapAny);
        memcpy(Port_Ptr(at), w.data(), w.size() * 4);
        return at;
    };
    u32 at[4], size[4];
    const u32 bytes = u32(words.size() * 4);
    EXPECT_EQ(EftDisc_ReadPackEntries(put(words), bytes, at, size), nullptr);
    // The reader hands back the last four entries, 568 to 571, as offsets within the pack.
    EXPECT_EQ(at[0], table + 16 * 568);
    EXPECT_EQ(at[3], table + 16 * 571);
    EXPECT_NE(EftDisc_ReadPackEntries(put(words), 100, at, size), nullptr) << "the table passes the pack";
    std::vector<u32> shortPack = words;
    // With 569 entries only number 568 exists, and the other three would be read from past the
    // table.
    shortPack[0] = 569;
    EXPECT_NE(EftDisc_ReadPackEntries(put(shortPack), bytes, at, size), nullptr);
    std::vector<u32> wild = words;
    // Far outside the pack, and so near 2^32 that adding an entry's 16 bytes in 32 bits gives 0.
    // An end check that wraps round would let it pass.
    wild[1 + 570] = 0xFFFFFFF0u;
    EXPECT_NE(EftDisc_ReadPackEntries(put(wild), bytes, at, size), nullptr);
    EXPECT_NE(EftDisc_ReadPackEntries(0, bytes, at, size), nullptr);
}
}  // namespace
