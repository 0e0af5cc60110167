// A rush blow from a replayed pad, end to end at close range: the replay's button tap reaches the
// neutral handler as predicate 52, the rush plays its first blow, the blow's window opens from the
// motion's events, the window's attack sphere on the striking hand meets the defender's torso box in
// the body-hit pass, the hit pass deals the attack record's damage and the defender staggers at its
// next update; the HUD's combo feed counts one hit for the attacker's side. Two runs match.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/stage/body_hit.h"
#include "battle/stage/col.h"
#include "hit_fixture.h"
#include "support/btl_obj_files.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {

// The first rush blow's motion: one sphere window on the striking hand (code 1) from frame 3 to
// frame 6, the sphere's radius in the window's shape; no tracks.
struct BlowMotion {
    static constexpr int kShapeAt = kBtlMotionHeader + 16 * 2;
    alignas(16) u8 bytes[kShapeAt + 4 * 7];
    static constexpr int kOpens = 3, kCloses = 6;
    void Build(float radius) {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = 2;
        u8 *open = bytes + kBtlMotionHeader, *close = open + 16;
        open[0] = 1, open[4] = 1;  // opens, a sphere
        open[8] = kOpens;
        open[10] = kShapeAt / 4;
        open[12] = 1u << 1;
        close[0] = 2, close[8] = kCloses;
        std::memcpy(bytes + kShapeAt + 16, &radius, 4);
    }
};

// Where the pose puts the nodes the volumes hang on, above and ahead of the fighter's feet.
constexpr int kRoot = 0, kTorso = 3, kHand = 7;
constexpr float kTorsoUp = 10, kHandAhead = 18;
constexpr float kTorsoHalf[3] = {4, 8, 4};
// Thirty apart, the torso box's near face is 26 ahead of the attacker: a sphere of 9 on the hand
// reaches it, one of 6 stops short.
constexpr float kReaches = 9, kFallsShort = 6;

struct FrameSeen {
    int act0, motion0, window0, act1, hp1, combo0;
    bool landed;   // the attacker's flag 91
    bool touched;  // the body-hit pass found fighter 0's attack volumes on side 1's body
    bool operator==(const FrameSeen &) const = default;
};

class MeleeEndToEnd : public HitTest {
protected:
    static inline BlowMotion blow;
    static inline BObjNode nodes[2][3];
    static constexpr int kTapFrames = 2;  // the rush button is held two frames, then let go

    // The fighters' objects are battle objects of their own (ids 0 and 1, the sides' object ids),
    // so the body-hit pass finds them.
    static BtlObj &Obj(int p) { return *BtlObj_Get(p); }
    static constexpr BtlCharNeighbours kOwnObjects = [] {
        BtlCharNeighbours t = FakeWorld::kTable;
        t.object = [](BtlChar *c) { return BtlObj_Get(c->player); };
        return t;
    }();
    static void RestartNewMotions(int player, int stage) {
        BtlChar *c = BtlChar_Get(player);
        if (stage == 5 && c && BtlChar_TestFlag(c, BtlFlag::AnimStarted)) Obj(player).anim.frame = kZero;
    }
    static GAddr Put(const ObjBytes &b) {
        GAddr a = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
        std::memset(Port_Ptr(a), 0, b.size() + 16);
        std::memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    // A skeleton of root, torso and hand, and a body of one part: the torso box.
    static void GiveBody(BtlObj *o, int p) {
        const std::vector<ObjBone> bones = {
            {kRoot, 0, {0, 0, 0}}, {kTorso, 0, {0, kTorsoUp, 0}}, {kHand, 0, {0, kTorsoUp, kHandAhead}}};
        o->bounds = Put(ObjBoundChain(bones));
        for (int k = 0; k < 3; ++k) {
            std::memset(&nodes[p][k], 0, sizeof nodes[p][k]);
            nodes[p][k].id = bones[k].node;
            o->nodes[bones[k].node] = Port_Addr(&nodes[p][k]);
        }
        ObjBytes d(16 + sizeof(BtlBodyPart), 0);
        ObjPutF(d, 4, 1.0f);
        o->tbl.body = Put(d);
        BtlBodyPart *part = Port_Ptr<BtlBodyPart>(o->tbl.body + 16);
        part->flags = 1;
        part->node = kTorso;
        const Vec4 at{kZero, kZero, kZero, kOne};
        ColObb_Init(reinterpret_cast<ColObb *>(&part->box), &at, Fl(kTorsoHalf[0]), Fl(kTorsoHalf[1]),
                    Fl(kTorsoHalf[2]));
        BtlObjBody_Init(o);
    }
    // The pose stage's node matrices: upright, the hand ahead along the fighter's facing. The
    // object's root follows, as the next frame's start reads the fighter's place back from it.
    static void Pose(int p) {
        BtlChar *c = F(p);
        float x, y, z, yaw;
        std::memcpy(&x, &c->pose.pos.x.bits, 4), std::memcpy(&y, &c->pose.pos.y.bits, 4);
        std::memcpy(&z, &c->pose.pos.z.bits, 4), std::memcpy(&yaw, &c->pose.rot.y.bits, 4);
        const float ahead[3] = {0, 0, kHandAhead}, up[3] = {0, kTorsoUp, kTorsoUp};
        for (int k = 0; k < 3; ++k) {
            Mtx44 &m = nodes[p][k].world;
            m.row[0] = Vec4{kOne, kZero, kZero, kZero};
            m.row[1] = Vec4{kZero, kOne, kZero, kZero};
            m.row[2] = Vec4{kZero, kZero, kOne, kZero};
            m.row[3] = Vec4{Fl(x + ahead[k] * std::sin(yaw)), Fl(y + up[k]), Fl(z + ahead[k] * std::cos(yaw)), kOne};
        }
        Obj(p).xfm.rootPos = c->pose.pos;
        Obj(p).xfm.rot = c->pose.rot;
    }

    void SetUpWith(float blowRadius) {
        HitTest::SetUp();
        Vu0_Init();
        BtlObj_Init(1);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(BtlObj_Create(0, 0, 1), i);
            BtlObj &o = Obj(i);
            sec[i].BindTo(&o, 4 + i);
            o.charaWork = Port_Addr(&work[i]);
            o.hit.hitIndex = -1;
            GiveBody(&o, i);
        }
        BtlChar_SetNeighboursForTest(&kOwnObjects);
        // The action code reads the fighters' real predicates; everything else stays scripted.
        UseRealInput();
        blow.Build(blowRadius);
        Rec(0, 0).damage = 1234;
        Rec(0, 0).react = 5;
        for (int i = 0; i < 2; ++i) {
            Obj(i).anim.layer[0].length = F32(0x41200000);  // 10
            Obj(i).anim.step = kOne;
            Obj(i).hit.scale = kOne;
            F(i)->pose.unkAC = kOne;
            F(i)->act.current = F(i)->act.prev = ACT_NEUTRAL;
            BtlChar_SetHeldFlag(F(i), BtlFlag::OnGround);  // on the ground
        }
        for (int i = 0; i < 2; ++i) Pose(i);
        // In the fight, thirty apart (the fixture's duel): close enough that fighter 0 locks on.
        FakeWorld::seq = 3;
        BtlChar_SetStageHookForTest(RestartNewMotions);
        // Fighter 0's replay track: the rush button tapped, then nothing; fighter 1's is empty.
        ReplayFighter0(40, kTapFrames, 1u << 3);
    }
    void SetUp() override { SetUpWith(kReaches); }
    void TearDown() override {
        BattleReplay_SetActive(0);
        BtlChar_SetNeighboursForTest(&FakeWorld::kTable);
        BtlObj_Term();
        HitTest::TearDown();
    }

    // One frame in the fighter stages' order: input, each fighter's action and motion events (the
    // first rush blow's motion carries the window), its pose and this frame's attack volumes, then
    // the body-hit pass and the hit pass.
    static void Frame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        for (int i = 0; i < 2; ++i) {
            BtlMove_UpdateAction(F(i));
            Obj(i).anim.layer[0].data = F(i)->anim.cur == 55 ? Port_Addr(blow.bytes) : 0;
            BtlObjAnim_UpdateEvents(&Obj(i));
            Pose(i);
            BtlObjHit_BuildVolumes(&Obj(i));
        }
        BtlBodyHit_Update();
        BtlColl_Update();
    }
    static std::vector<FrameSeen> Run(int frames) {
        std::vector<FrameSeen> seen;
        for (int f = 0; f < frames; ++f) {
            Frame();
            seen.push_back({F(0)->act.current, F(0)->anim.cur, Obj(0).hit.hitIndex, F(1)->act.current, BtlSide_GetHp(1),
                            BtlSide_GetComboHits(0), Has(0, BtlFlag::AttackLanded), (work[0].contact & 1u << 25) != 0});
        }
        return seen;
    }
};

TEST_F(MeleeEndToEnd, ReplayedRushLandsItsRecordDamageAndTheDefenderStaggers) {
    const int hp = BtlSide_GetHp(1);
    const std::vector<FrameSeen> seen = Run(20);
    int rush = -1, open = -1;
    for (int f = 0; f < static_cast<int>(seen.size()); ++f) {
        if (rush < 0 && seen[f].act0 == ACT_RUSH) rush = f;
        if (open < 0 && seen[f].window0 == 0) open = f;
    }
    ASSERT_EQ(rush, kTapFrames) << "the rush starts the frame the tap is let go";
    EXPECT_EQ(seen[rush].motion0, 55) << "the first blow";
    ASSERT_GT(open, rush) << "the blow's window opens";
    for (int f = 0; f < open; ++f) {
        EXPECT_EQ(seen[f].hp1, hp) << "frame " << f << ": nothing dealt before the window";
        EXPECT_EQ(seen[f].combo0, 0) << f;
    }
    EXPECT_EQ(hp - seen[open].hp1, 1240) << "1,234 rounded up to the next ten";
    EXPECT_EQ(seen[open].combo0, 1);
    ASSERT_LT(open + 1, static_cast<int>(seen.size()));
    EXPECT_EQ(seen[open + 1].act1, 0x0C2) << "the defender staggers at its next update";
    EXPECT_EQ(seen[open + 1].hp1, seen[open].hp1) << "the window connects once";
    EXPECT_TRUE(seen[open].landed) << "the attacker landed";
    EXPECT_TRUE(seen[open].touched) << "the hand's sphere met the torso box";

    TearDown();
    SetUp();
    EXPECT_EQ(Run(20), seen) << "a second run from the same replay plays the same";
}

TEST_F(MeleeEndToEnd, ABlowWhoseSphereStopsShortOfTheTorsoDealsNothing) {
    TearDown();
    SetUpWith(kFallsShort);
    const int hp = BtlSide_GetHp(1);
    const std::vector<FrameSeen> seen = Run(20);
    bool opened = false;
    for (int f = 0; f < static_cast<int>(seen.size()); ++f) {
        opened = opened || seen[f].window0 == 0;
        EXPECT_EQ(seen[f].hp1, hp) << "frame " << f;
        EXPECT_EQ(seen[f].combo0, 0) << f;
        EXPECT_NE(seen[f].act1, 0x0C2) << f;
        EXPECT_FALSE(seen[f].landed) << f;
        EXPECT_FALSE(seen[f].touched) << f;
    }
    EXPECT_TRUE(opened) << "the window opened and swung at the air";
}
}  // namespace
