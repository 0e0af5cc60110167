// Animation requests over a fighter object's player, and the movement primitives.
#include <bit>
#include <string>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_place.h"
#include "battle/stage/stage.h"
#include "btl_char_fixture.h"

namespace {
// Copies the bit pattern rather than converting the value, so a case's float and the game's f32
// hold the same 32 bits. H is the way back, which lets the tests compare results exactly.
f32 F(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

// Gives its tests a two-fighter duel, with fighter 0 in c and object 0, whose animation player is
// being driven, in obj.
class AnimTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        FakeWorld::withObjects = true;
        // The fake objects are static and outlive a test, so frames, events or blends left by an
        // earlier one are wiped before the fighters are allocated.
        for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
        SetUpDuel();
        BtlChar_AllocAll(2);
        c = BtlChar_Get(0);
        obj = &FakeWorld::objs[0];
        // A length of 10 frames and a step of 1 are the base for the numbers below: from frame 9,
        // one advance reaches the end.
        obj->anim.layer[0].length = F(10.0f);
        obj->anim.step = kOne;
    }
    BtlChar *c = nullptr;
    BtlObj *obj = nullptr;
};

// One advance from a given frame and step. The return value is compared just as zero or non-zero,
// so want says whether the end was reached and not which number comes back.
struct AdvanceCase {
    const char *name;
    float frame, step;
    bool loop;
    int want;
    float wantFrame;
    bool wantEndFlag;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. A failure then prints the case's name instead of its raw bytes.
void PrintTo(const AdvanceCase &a, std::ostream *os) { *os << a.name; }
class Advance : public AnimTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(Advance, StepsTheMainAnimation) {
    const AdvanceCase &ac = GetParam();
    obj->anim.frame = F(ac.frame);
    obj->anim.step = F(ac.step);
    int r = ac.loop ? BtlAnim_AdvanceLoop(c, 0) : BtlAnim_Advance(c, 0);
    EXPECT_EQ(r != 0, ac.want != 0);
    EXPECT_EQ(H(obj->anim.frame), ac.wantFrame);
    // The previous frame must be the one the step started from, even when the loop wraps: 9.5 goes
    // to 0 and leaves 9.5 here. The crossing queries depend on that pair.
    EXPECT_EQ(H(obj->anim.prevFrame), ac.frame);
    // A loop that wraps returns non-zero but leaves AnimEnded down; the flag goes up for the plain
    // advance that reaches its end.
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::AnimEnded) != 0, ac.wantEndFlag);
}

// The end has some slack: 8.85 + 1.05 is 9.9, short of 10, yet the animation ends and the frame is
// set to exactly 10. The loop case shows that the overshoot is dropped: 9.5 + 1 is 10.5 and
// becomes 0, not 0.5. googletest allows no spaces in test names, hence the pass through Name.
INSTANTIATE_TEST_SUITE_P(Anim, Advance,
                         ::testing::Values(AdvanceCase{"from 8 not yet", 8.0f, 1.0f, false, 0, 9.0f, false},
                                           AdvanceCase{"from 9 reaches the end", 9.0f, 1.0f, false, 1, 10.0f, true},
                                           AdvanceCase{"within the slack ends", 8.85f, 1.05f, false, 1, 10.0f, true},
                                           AdvanceCase{"loop wraps to 0", 9.5f, 1.0f, true, 1, 0.0f, false},
                                           AdvanceCase{"a standing loop has not moved", 4.0f, 0.0f, true, 0, 4.0f,
                                                       false}),
                         [](const auto &info) { return Name(info.param.name); });

// An event stays visible through the first advance that does not move the frame and is hidden by
// the second, so an animation held still does not go on reporting it. Moving again brings it back.
TEST_F(AnimTest, TwoStalledAdvancesHideEventsOneDoesNot) {
    obj->hit.eventCount = 1;
    // One event carries the attribute bit 0x8000, the same bit the queries below ask for.
    obj->hit.event[0] = 0x8000;
    obj->anim.step = kZero;
    BtlAnim_Advance(c, 0);
    EXPECT_EQ(BtlAnim_TestAttr(c, 0x8000), 1);
    BtlAnim_Advance(c, 0);
    EXPECT_EQ(BtlAnim_TestAttr(c, 0x8000), 0);
    obj->anim.step = kOne;
    BtlAnim_Advance(c, 0);
    BtlAnim_Advance(c, 0);
    EXPECT_EQ(BtlAnim_TestAttr(c, 0x8000), 1);
}

TEST_F(AnimTest, ShortDurationFinishesInOneAdvance) {
    // 0.02 seconds is shorter than one thirtieth of a second, the time one advance stands for, so
    // the first advance must already report the end.
    BtlAnim_SetDuration(c, F(0.02f));
    EXPECT_EQ(BtlAnim_Advance(c, 0), 1);
    BtlAnim_SetDuration(c, F(1.0f));
    // Durations are in seconds at 30 advances a second: 10 frames in 1 second make a step of 10 /
    // 30.
    EXPECT_EQ(H(obj->anim.step), 10.0f / 30.0f);
}

// One step from prev to frame, asked two questions: whether it passed x, and whether it touched
// the range lo to hi.
struct CrossCase {
    const char *name;
    float prev, frame, x;
    int passed;
    float lo, hi;
    int inRange;
};
void PrintTo(const CrossCase &a, std::ostream *os) { *os << a.name; }
class Crossing : public AnimTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(Crossing, PassedAndRangeTests) {
    const CrossCase &cc = GetParam();
    // Both frames are written directly instead of through an advance, so a step from 29 to 1 can
    // be tested although the fixture's animation is 10 frames long. A frame below the previous one
    // stands for a wrap.
    obj->anim.prevFrame = F(cc.prev);
    obj->anim.frame = F(cc.frame);
    EXPECT_EQ(BtlAnim_PassedFrame(c, F(cc.x)), cc.passed);
    EXPECT_EQ(BtlAnim_InFrameRange(c, F(cc.lo), F(cc.hi)), cc.inRange);
}

// Passing counts the start of a step but not its end: 3 to 5 passes 3 and not 5, which falls to
// the next step, so consecutive steps do not count a frame twice. Ranges count both ends, so 0 to
// 3 and 5 to 8 are both touched by that step. For the wrap from 29 to 1, frames from 29 up and
// from 0 below 1 are covered: 0 is passed and 30 to 31 is touched, while 10 and 2 to 3 are not.
INSTANTIATE_TEST_SUITE_P(Anim, Crossing,
                         ::testing::Values(CrossCase{"a wrap from 29 to 1 passes 0", 29, 1, 0, 1, 2, 3, 0},
                                           CrossCase{"a wrap does not pass what it skipped", 29, 1, 10, 0, 30, 31, 1},
                                           CrossCase{"forward passes its start", 3, 5, 3, 1, 5, 8, 1},
                                           CrossCase{"forward does not pass its end", 3, 5, 5, 0, 6, 8, 0},
                                           CrossCase{"range touching the step", 3, 5, 9, 0, 0, 3, 1}),
                         [](const auto &info) { return Name(info.param.name); });

// The header refers to this table by address, so it needs static storage rather than a place on
// the test's stack.
static inline u32 gAnimFlags[kBtlAnimFlagRows];

TEST_F(AnimTest, FlagTableRefusesIdsOutsideIt) {
    gAnimFlags[0] = 0x800;
    gAnimFlags[kBtlAnimFlagRows - 1] = 0x1234;
    BtlChar_Header()->animFlags = Port_Addr(gAnimFlags);
    EXPECT_EQ(BtlAnim_GetFlags(0), 0x800u);
    EXPECT_EQ(BtlAnim_GetFlags(kBtlAnimFlagRows - 1), 0x1234u);
    // Valid ids run from 0 to kBtlAnimFlagRows - 1. The first id past the end and negative ones
    // answer 0, so the lookup has to check both bounds before it forms an address.
    EXPECT_EQ(BtlAnim_GetFlags(kBtlAnimFlagRows), 0u);
    EXPECT_EQ(BtlAnim_GetFlags(-1), 0u);
    EXPECT_EQ(BtlAnim_GetFlags(-1000000), 0u);
    // Detaches the test's table, so that nothing reads these rows through the header afterwards.
    BtlChar_Header()->animFlags = 0;
}

TEST_F(AnimTest, PlayAndRequests) {
    BtlAnim_Play(c, 5, kZero);
    EXPECT_EQ(c->anim.cur, 5);
    EXPECT_TRUE(BtlAnim_IsNew(c));
    // A blend time of zero means no blend at all: neither the pending flag nor a time may remain.
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::BlendPending));
    EXPECT_EQ(c->blendTime.bits, 0u);
    BtlAnim_Request(c, 7, F(0.25f));
    // A request just notes the animation in next. The flush plays it, sets next back to -1 and
    // takes the request flag down, so a second flush would have nothing to play.
    EXPECT_EQ(c->anim.next, 7);
    BtlAnim_FlushRequest(c);
    EXPECT_EQ(c->anim.cur, 7);
    EXPECT_EQ(c->anim.next, -1);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));
    // With -1 there is no sub animation to promote, so the request and its flush must leave
    // animation 7 on the main layer.
    c->anim.sub = -1;
    BtlAnim_RequestSubToMain(c);
    BtlAnim_FlushSubToMain(c);
    EXPECT_EQ(c->anim.cur, 7);
    BtlAnim_Play(c, 414, kZero);  // past the table: plays without reading it
    EXPECT_EQ(c->anim.cur, 414);
}

// ---- movement ----

class MoveTest : public BtlCharTest {
protected:
    // Needs the fighter records alone, so unlike the animation fixture it prepares no object.
    void SetUp() override {
        BtlCharTest::SetUp();
        SetUpDuel();
        BtlChar_AllocAll(2);
        c = BtlChar_Get(0);
    }
    BtlChar *c = nullptr;
};

// Height zero still gives a speed, and a negative one. In the stage cases below y grows downwards,
// so negative means upwards.
TEST_F(MoveTest, JumpSpeedOfZeroHeight) {
    // The bit check is the strict one, since a change in the order of the float operations could
    // already move the last bit. The next check says the same in decimal.
    EXPECT_EQ(BtlMove_CalcJumpSpeed(kZero).bits, 0xBF31C71Bu);  // about -0.6944444
    EXPECT_NEAR(H(BtlMove_CalcJumpSpeed(kZero)), -0.6944444f, 1e-6f);
}

TEST_F(MoveTest, SpeedsOfAnInfiniteHeightStillReturn) {
    const f32 inf = F32(0x7F800000);
    EXPECT_LE(H(BtlMove_CalcVerticalSpeed(inf, kZero)), 7.4074063f);
    // No result is expected of these two calls. Coming back at all from an infinite height and
    // from a NaN is what is tested.
    BtlMove_CalcJumpSpeed(inf);
    BtlMove_CalcJumpSpeed(F32(0x7FC00000));  // NaN
}

TEST_F(MoveTest, VerticalSpeedStaysWithinItsLimit) {
    // The heights cover both signs, zero and values far too large, so the limit is tried in both
    // directions.
    for (float h : {-5000.0f, -20.0f, 0.0f, 20.0f, 5000.0f}) {
        float v = H(BtlMove_CalcVerticalSpeed(F(h), kZero));
        EXPECT_LE(v, 7.4074063f) << h;
        EXPECT_GE(v, -7.4074063f) << h;
    }
}

TEST_F(MoveTest, FallsNeverPassTheLimit) {
    for (int i = 0; i < 200; ++i) BtlMove_Fall(c);
    // Compared by bits: after 200 falls the speed must be the limit itself, not a value hovering
    // near it.
    EXPECT_EQ(c->pose.fallSpeed.bits, kBtlFallLimit.bits);
}

// An impulse of 0.5 is smaller than what one application takes off. The first call must still move
// the fighter by the full 0.5, and the remainder is then set to zero instead of turning negative
// and pulling the fighter back.
TEST_F(MoveTest, ImpulseBelowTheDecayMovesOnceThenClears) {
    c->pose.pos = Vec4{kZero, kZero, kZero, kOne};
    Vec4 v{kHalf, kZero, kZero, kZero};
    BtlMove_SetImpulse(c, &v);
    BtlMove_ApplyImpulse(c);
    EXPECT_EQ(H(c->pose.pos.x), 0.5f);
    BtlMove_ApplyImpulse(c);
    EXPECT_EQ(H(c->pose.pos.x), 0.5f);
    // Zero bits mean a positive zero, which rules out both a tiny remainder and a negative zero.
    EXPECT_EQ(c->pose.impulse.x.bits, 0u);
}

// x and z are multiples of the stage's inner radius and y is an offset from standing height, so
// the cases do not depend on the stage's size or the fighter's height. Positive y is below the
// floor.
struct ClampCase {
    const char *name;
    float x, y, z;
    float wantX, wantY, wantZ;
    BtlFlag flag;
    int want;
};
void PrintTo(const ClampCase &a, std::ostream *os) { *os << a.name; }
class StageClamp : public MoveTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(StageClamp, HoldsTheFighterInsideTheStage) {
    const ClampCase &cc = GetParam();
    const float r = H(BtlStage_GetInnerRadius());
    // The fighter's centre stands half its height above the stage floor.
    const float floor = H(BtlStage_GetBottom()) + H(BtlCharApi_GetHeight(c->objId)) * 0.5f;
    c->pose.pos = Vec4{F(cc.x * r), F(floor + cc.y), F(cc.z * r), kOne};
    BtlMove_ClampToStage(c);
    EXPECT_EQ(H(c->pose.pos.x), cc.wantX * r);
    EXPECT_EQ(H(c->pose.pos.y), floor + cc.wantY);
    EXPECT_EQ(H(c->pose.pos.z), cc.wantZ * r);
    EXPECT_EQ(BtlChar_TestFlag(c, cc.flag), cc.want);
}

// In the first case (1.2, 1.6) has length 2, so both parts are halved to (0.6, 0.8), of length 1:
// the fighter is pulled in along its own direction and its height of -5 stays. An offset of 30 is
// below the floor and is lifted to 0.
INSTANTIATE_TEST_SUITE_P(
    Move, StageClamp,
    ::testing::Values(
        ClampCase{"twice the limit halves x and z", 1.2f, -5.0f, 1.6f, 0.6f, -5.0f, 0.8f, BtlFlag::StageContact0, 1},
        ClampCase{"inside stays", 0.3f, -5.0f, 0.4f, 0.3f, -5.0f, 0.4f, BtlFlag::StageContact0, 0},
        ClampCase{"below the floor stands on it", 0.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, BtlFlag::StageContact2, 1},
        ClampCase{"above the floor is not on it", 0.0f, -30.0f, 0.0f, 0.0f, -30.0f, 0.0f, BtlFlag::StageContact2, 0}),
    [](const auto &info) { return Name(info.param.name); });

TEST_F(MoveTest, TurnModelYawSnapsASmallDifference) {
    c->pose.rot.y = kZero;
    c->pose.yaw = F(0.01f);
    BtlMove_TurnModelYaw(c, kOne, kHalf);
    // A difference of 0.01 is closed in one call, and the yaw takes the target's exact bits, so
    // the model does not creep towards it for ever.
    EXPECT_EQ(c->pose.rot.y.bits, c->pose.yaw.bits);
    c->pose.rot.y = kZero;
    c->pose.yaw = F(1.0f);
    BtlMove_TurnModelYaw(c, F(0.2f), kHalf);
    // With a difference of 1 the yaw moves by just the 0.2 passed in, and the rest is left to
    // later calls.
    EXPECT_EQ(H(c->pose.rot.y), 0.2f);
}

// At the same x and z there is no horizontal direction to push along, even though the heights are
// 10 apart. The call must give up without moving anyone and without raising its flag.
TEST_F(MoveTest, PushOutAtOneHorizontalPlaceDoesNothing) {
    BtlChar *o = BtlChar_Get(1);
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    c->pose.pos = o->pose.pos = Vec4{F(3.0f), kZero, F(4.0f), kOne};
    o->pose.pos.y = F(-10.0f);
    // Taken after both fighters are placed, so that the snapshots agree with the poses.
    BtlChars_Snapshot(0);
    BtlChars_Snapshot(1);
    Vec4 before = c->pose.pos;
    EXPECT_EQ(BtlMove_PushOut(c), 0);
    EXPECT_EQ(c->pose.pos.x.bits, before.x.bits);
    EXPECT_EQ(c->pose.pos.z.bits, before.z.bits);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::F094));
}

TEST_F(MoveTest, ClipToRadiusFindsTheCrossing) {
    Vec4 out{}, from{kZero, kZero, kZero, kOne}, to{F(200.0f), F(5.0f), kZero, kOne};
    EXPECT_EQ(BtlMove_ClipToRadius(&out, &from, &to, F(100.0f)), 1);
    // The radius is measured horizontally: 100 is half of the 200 along x, so the crossing lies at
    // half the path and y is 2.5. Had the height counted in the distance, x would fall slightly
    // short of 100.
    EXPECT_EQ(H(out.x), 100.0f);
    EXPECT_EQ(H(out.y), 2.5f);
    EXPECT_EQ(BtlMove_ClipToRadius(&out, &from, &to, F(300.0f)), 0);
    // A path of no length has no direction to clip along and must answer 0 like one that ends
    // inside the radius.
    EXPECT_EQ(BtlMove_ClipToRadius(&out, &from, &from, F(300.0f)), 0);
}
}  // namespace

namespace {
TEST_F(AnimTest, SubLayerPromotionAndKeepingPlays) {
    BtlAnim_Play(c, 3, kZero);
    // A non-zero count, so that a play that keeps it can be told from one that starts it afresh.
    c->stall = 4;
    BtlAnim_PlayKeep(c, 6, kZero);
    EXPECT_EQ(c->anim.cur, 6);
    EXPECT_EQ(c->stall, 4) << "playing keeping leaves the stall count";
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::AnimStartedKeeping));
    BtlAnim_PlaySub(c, 9);
    // The sub layer takes animation 9 while the main layer still plays 6. The request and flush
    // below then move 9 to the main layer as an ordinary play, which is why the stall count drops
    // to 0.
    EXPECT_EQ(c->anim.sub, 9);
    EXPECT_EQ(c->anim.cur, 6);
    BtlAnim_RequestSubToMain(c);
    BtlAnim_FlushSubToMain(c);
    EXPECT_EQ(c->anim.cur, 9);
    EXPECT_EQ(c->stall, 0);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPromoteRequest));
}

TEST_F(AnimTest, SuppressedBlendsStartAtOnce) {
    BtlAnim_SetBlend(c, F(0.5f));
    // The flag goes up after the blend was asked for, so it is ApplyBlend that has to drop the
    // blend, clearing the pending flag, the time and the object's own value.
    BtlChar_SetHeldFlag(c, BtlFlag::NoBlend);
    BtlAnim_ApplyBlend(c);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::BlendPending));
    EXPECT_EQ(c->blendTime.bits, 0u);
    EXPECT_EQ(obj->anim.blend.bits, 0u);
    BtlChar_ClearFlag(c, BtlFlag::NoBlend);
    // The first request was used up by the suppressed apply, so the blend has to be asked for
    // again.
    BtlAnim_SetBlend(c, F(0.5f));
    BtlAnim_ApplyBlend(c);
    EXPECT_GT(H(obj->anim.blend), 0.0f);
    EXPECT_LT(H(obj->anim.blend), 1.0f) << "lowered once by its step";
}

// The warp is a plain function pointer, which a lambda without captures converts to. The yaw is in
// radians.
struct WarpCase {
    const char *name;
    void (*warp)(BtlChar *);
    float oppYaw;
    float wantX, wantZ;
};
void PrintTo(const WarpCase &w, std::ostream *os) { *os << w.name; }
class Warps : public MoveTest, public ::testing::WithParamInterface<WarpCase> {};

TEST_P(Warps, BesideTheOpponent) {
    const WarpCase &wc = GetParam();
    BtlChar *o = BtlChar_Get(1);
    // Without the lock the warps do nothing, as WarpsNeedALockedOpponent shows.
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    o->pose.pos = Vec4{F(100.0f), kZero, F(50.0f), kOne};
    o->pose.rot = Vec4{kZero, F(wc.oppYaw), kZero, kZero};
    o->pose.vel = Vec4{};
    // The opponent's pose was written by hand, so older snapshots are cleared to keep an earlier
    // place from being used instead.
    BtlChar_ClearSnapshots(o);
    wc.warp(c);
    EXPECT_NEAR(H(c->pose.pos.x), wc.wantX, 1e-3f);
    EXPECT_NEAR(H(c->pose.pos.z), wc.wantZ, 1e-3f);
}

// The opponent stands at (100, 50) and the distance is 20. Yaw 0 faces +z, so behind is 50 - 20 =
// 30 and in front is 70. Yaw 1.5707964, a quarter turn, faces +x, so behind is x 100 - 20 = 80
// with z still 50.
INSTANTIATE_TEST_SUITE_P(
    Move, Warps,
    ::testing::Values(WarpCase{"behind one facing +z", [](BtlChar *c) { BtlMove_WarpBehindOpponent(c, F(20.0f)); },
                               0.0f, 100.0f, 30.0f},
                      WarpCase{"in front of one facing +z",
                               [](BtlChar *c) { BtlMove_WarpInFrontOfOpponent(c, F(20.0f)); }, 0.0f, 100.0f, 70.0f},
                      WarpCase{"behind one facing +x", [](BtlChar *c) { BtlMove_WarpBehindOpponent(c, F(20.0f)); },
                               1.5707964f, 80.0f, 50.0f}),
    [](const auto &info) { return Name(info.param.name); });

TEST_F(MoveTest, WarpsNeedALockedOpponent) {
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    // An x of 1 marks the place: neither call may change it while the lock is off.
    c->pose.pos = Vec4{F(1.0f), kZero, kZero, kOne};
    BtlMove_WarpBehindOpponent(c, kZero);
    BtlMove_SnapToOpponent(c);
    EXPECT_EQ(H(c->pose.pos.x), 1.0f);
}
}  // namespace

namespace {
// wantCut is the function's return value: 1 when the step was shortened because it would have gone
// past the goal.
struct CircleCase {
    const char *name;
    float speed;
    int wantCut;
    float wantZ;
};
void PrintTo(const CircleCase &c, std::ostream *os) { *os << c.name; }
class Circle : public MoveTest, public ::testing::WithParamInterface<CircleCase> {};

// Straight at the opponent 100 ahead (base yaw 0): the step stops at the goal point.
TEST_P(Circle, StepIsCutShortAtTheGoal) {
    const CircleCase &cc = GetParam();
    BtlChar *o = BtlChar_Get(1);
    c->pose.pos = Vec4{kZero, kZero, kZero, kOne};
    c->pose.yaw = c->pose.pitch = kZero;
    o->pose.pos = Vec4{kZero, kZero, F(100.0f), kOne};
    BtlChar_ClearSnapshots(o);
    EXPECT_EQ(BtlMove_CircleOpponent(c, 0, 0, kZero, F(cc.speed)), cc.wantCut);
    EXPECT_EQ(H(c->pose.pos.z), cc.wantZ);
    // Moving the position must leave w at exactly 1, since the vector is a point.
    EXPECT_EQ(c->pose.pos.w.bits, kOne.bits);
}

// A step of 10 is well short of the goal and is taken whole. A step of 150 would overshoot by 50,
// so it ends at 100 and reports the cut.
INSTANTIATE_TEST_SUITE_P(Move, Circle,
                         ::testing::Values(CircleCase{"short step", 10.0f, 0, 10.0f},
                                           CircleCase{"long step stops at the goal", 150.0f, 1, 100.0f}),
                         [](const auto &info) { return Name(info.param.name); });
}  // namespace
