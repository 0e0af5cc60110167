// The debris pool: node hand-out and reuse, launch, the arena clamp, water damping, and calls
// outside the pool's life.
#include <cmath>

#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "stage_fixture.h"

namespace {
// Drives the debris pool on a bound stage: create a body, launch or update it, then read its node
// back by id. BindArena comes first, since the stage supplies the radius, floor and water that the
// bodies meet. The y axis points down, so falling raises y and water at -500 lies above the floor
// at 0. The static sAt and sHits carry over between tests, so a test that depends on the start
// position sets sAt itself.
class StageRigidTest : public StageFixture {
protected:
    static inline Vec4 sAt{};
    static inline StgRigidHits sHits{};
    // A stage of radius r (inner radius r - 100) with water at waterY.
    void BindArena(float r, float waterY = -1000) {
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, b.AddMesh(StageFileBuilder::Floor(-2000, -2000, 2000, 2000, 0)), {}, {}}};
        b.radius = r;
        b.waterY = waterY;
        ASSERT_EQ(Bind(b), 1);
    }
};

TEST_F(StageRigidTest, HandsOutIds1To127ThenNoneAndReusesReleasedNodesFirst) {
    BindArena(1000);
    for (int i = 1; i <= 127; i++) ASSERT_EQ(StgRigid_Create(&sAt, Fv(1), 0), i);
    EXPECT_EQ(StgRigid_Create(&sAt, Fv(1), 0), -1) << "node 127 is never handed out";
    StgRigid_Release(40);
    StgRigid_Release(7);
    // The second release must be ignored: with 7 on the free list twice, two bodies would get the
    // same node. The count below is therefore 127 - 2 = 125.
    StgRigid_Release(7);  // not active any more: nothing
    EXPECT_EQ(StgRigidList_Count(StgRigid_GetPool()->activeHead), 125);
    EXPECT_EQ(StgRigid_Create(&sAt, Fv(1), 0), 7) << "the last released first";
    EXPECT_EQ(StgRigid_Create(&sAt, Fv(1), 0), 40);
    EXPECT_EQ(StgRigidList_Last(StgRigid_GetPool()->activeHead)->id, 40) << "appended at the end";
    EXPECT_EQ(StgRigid_GetMatrix(nullptr, 0), 0);
    EXPECT_EQ(StgRigid_GetSphere(128), nullptr);
    StgRigid_Reset();
    EXPECT_EQ(StgRigid_Create(&sAt, Fv(1), 0), 1) << "a reset pool starts over";
}

TEST_F(StageRigidTest, APushOfLength100GivesHorizontalSpeed12) {
    BindArena(1000);
    // A platform seed whose fourth draw (the x speed's) has bit 0 clear leaves the speed as clamped.
    u32 seed = 1;
    // Seeds are tried until the fourth draw is even. Launch draws in the same order, so seeding
    // again right before it repeats this sequence.
    for (;; seed++) {
        Port_Srand(seed);
        Port_Rand(), Port_Rand(), Port_Rand();
        if (!(Port_Rand() & 1)) break;
    }
    static Vec4 push;
    push = P(60, 50, 80);  // y is dropped: |(60, 0, 80)| = 100
    const int id = StgRigid_Create(&sAt, Fv(5), 0);
    Port_Srand(seed);
    StgRigid_Launch(id, &push, 0);
    const RigidBody &b = StgRigid_Find(id)->body;
    // A push longer than 12 is scaled down to 12: 60 * 12 / 100 = 7.2. The second push has length
    // 5 and keeps its x of 3.
    EXPECT_NEAR(Hv(b.vel.x), 7.2f, 1e-5);
    EXPECT_TRUE(Hv(b.vel.y) <= -5.0f && Hv(b.vel.y) >= -10.0f) << "kicked up 5 to 10: " << Hv(b.vel.y);
    // A short push stays as it is.
    push = P(3, 0, 4);
    const int id2 = StgRigid_Create(&sAt, Fv(5), 0);
    Port_Srand(seed);
    StgRigid_Launch(id2, &push, 0);
    EXPECT_NEAR(Hv(StgRigid_Find(id2)->body.vel.x), 3.0f, 1e-6);
}

TEST_F(StageRigidTest, ALaunchOfAMissingIdStillDrawsItsThreeSpins) {
    BindArena(1000);
    static Vec4 push;
    Rand_ResetForTest();
    Port_Srand(5);
    StgRigid_Launch(99, &push, 1);
    const u32 afterMissing = gPortVu0R;
    const u64 platform = gPortRandNext;
    Rand_ResetForTest();
    // The reference run makes three draws from the same reset state. Equal end states show that
    // the missing id used up just as many, so later values do not shift.
    for (int i = 0; i < 3; i++) Rand_FloatRange(kZero, kOne);
    EXPECT_EQ(afterMissing, gPortVu0R);
    Port_Srand(5);
    EXPECT_EQ(platform, gPortRandNext) << "no platform draw for a missing id";
}

TEST_F(StageRigidTest, TheArenaClampPullsABodyInsideAndHalvesItsSpin) {
    BindArena(890);  // inner radius 790
    sAt = P(900, -50, 0);
    const int id = StgRigid_Create(&sAt, Fv(10), 0);
    RigidBody &b = StgRigid_Find(id)->body;
    b.angVel = P(2, 4, 6), b.angVelBody = P(1, 3, 5);
    b.vel = P(3, 0, 0);
    StgRigid_ClampToStage(&b);
    // The position is scaled by the inner radius over the distance plus the body's radius: 790 /
    // (900 + 10).
    EXPECT_NEAR(Hv(b.pos.x), 900.0f * 790.0f / 910.0f, 1e-3);  // about 781.3
    EXPECT_EQ(Hv(b.pos.z), 0.0f);
    EXPECT_EQ(Hv(b.angVel.y), 2.0f);
    EXPECT_EQ(Hv(b.angVelBody.z), 2.5f);
    EXPECT_EQ(Hv(b.vel.x), 3.0f) << "the speed stays";
    // Distance 500 plus body radius 10 is within 790, so the spin is left alone as well; halved
    // again, it would read 1.
    b.pos = P(300, 0, 400);
    StgRigid_ClampToStage(&b);
    EXPECT_EQ(Hv(b.pos.x), 300.0f) << "inside: untouched";
    EXPECT_EQ(Hv(b.angVel.y), 2.0f);
}

TEST_F(StageRigidTest, BodiesWithoutATriangleListNeverRestNorCollideNorFeelTheWater) {
    BindArena(2000, -500);  // water 500 above the floor
    sAt = P(0, -100, 0);     // under the water surface (a larger y is lower)
    const int plain = StgRigid_Create(&sAt, Fv(5), 0);
    const int listed = StgRigid_Create(&sAt, Fv(5), Port_Addr(&sHits));
    for (int f = 0; f < 60; f++) StgRigid_Update();
    const StgRigidNode *a = StgRigid_Find(plain), *b = StgRigid_Find(listed);
    EXPECT_EQ(a->resting, 0);
    EXPECT_EQ(a->damp.bits, 0x3AC49BA5u) << "air damping";
    EXPECT_GT(Hv(a->body.pos.y), 0.0f) << "falls through the floor it does not collide with";
    EXPECT_EQ(StgRigid_GetPool()->activeCount, 2);
    EXPECT_LT(Hv(b->body.pos.y), -5.0f) << "sinks slowly in the water, above the floor";
}

TEST_F(StageRigidTest, AListedBodyUnderWaterIsDampedMore) {
    BindArena(2000, -500);
    sAt = P(0, -100, 0);
    const int id = StgRigid_Create(&sAt, Fv(5), Port_Addr(&sHits));
    StgRigid_Update();
    EXPECT_EQ(StgRigid_Find(id)->damp.bits, 0x3DE45A1Cu);
    // This is 300 above the surface, and the next update must choose the damping anew: about
    // 0.1115 in water, 0.0015 in air.
    StgRigid_Find(id)->body.pos = P(0, -800, 0);
    StgRigid_Update();
    EXPECT_EQ(StgRigid_Find(id)->damp.bits, 0x3AC49BA5u) << "above the surface";
}

TEST_F(StageRigidTest, FrozenOrWithoutAPoolNothingMoves) {
    BindArena(1000);
    sAt = P(0, -100, 0);
    const int id = StgRigid_Create(&sAt, Fv(5), 0);
    gBattleWork.flags |= 1u << 8;
    StgRigid_Update();
    EXPECT_EQ(Hv(StgRigid_Find(id)->body.pos.y), -100.0f);
    gBattleWork.flags = 0;
    StgRigid_Update();
    EXPECT_GT(Hv(StgRigid_Find(id)->body.pos.y), -100.0f);
    StgRigid_Term();
    EXPECT_EQ(StgRigid_GetPool(), nullptr);
    EXPECT_EQ(StgRigid_Create(&sAt, Fv(5), 0), -1);
    // Update, Release and Reset return nothing to check here; the test is that they cope with the
    // pool being gone.
    StgRigid_Update();
    StgRigid_Release(id);
    StgRigid_Reset();
    EXPECT_EQ(StgRigid_Find(id), nullptr);
}

TEST(StgAabb, AnEmptyBoxIsInsideOut) {
    static StgAabb box;
    StgAabb_SetEmpty(&box);
    for (int i = 0; i < 3; i++) {
        // The bounds are +1e10 and -1e10. With min above max, taking the minimum and maximum with
        // a first point gives that point for both, so it needs no special case.
        EXPECT_EQ(box.min[i].bits, 0x501502F9u);
        EXPECT_EQ(box.max[i].bits, 0xD01502F9u);
    }
}
}  // namespace
