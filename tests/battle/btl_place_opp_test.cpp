// Snapshots, placement, the hold and the opponent queries.
#include <bit>
#include <string>

#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_place.h"
#include "battle/stage/stage.h"
#include "btl_char_fixture.h"
#include "vu0/vu0.h"

namespace {
// Game floats are built from and compared by their raw bits, so a host float passes through
// without rounding.
f32 F(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }
Vec4 P(float x, float y, float z) { return Vec4{F(x), F(y), F(z), kOne}; }

class PlaceTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        // The duel is set up before the fighters are allocated, and the pointers are fetched only
        // after that.
        SetUpDuel();
        BtlChar_AllocAll(2);
        a = BtlChar_Get(0);
        b = BtlChar_Get(1);
    }
    BtlChar *a = nullptr, *b = nullptr;
};

TEST_F(PlaceTest, ASlotNotTakenThisFrameReadsTheCurrentPose) {
    BtlChar_ClearSnapshots(a);
    a->pose.pos = P(1, 2, 3);
    BtlChars_Snapshot(0);
    // The pose moves after the snapshot, so an x of 1 means a stored slot was read and 4 means the
    // live pose was.
    a->pose.pos = P(4, 5, 6);
    Vec4 s;
    BtlChar_GetSnapPos(a, &s, 3);
    EXPECT_EQ(H(s.x), 4.0f);
    BtlChar_GetSnapPos(a, &s, 0);
    EXPECT_EQ(H(s.x), 1.0f);
    // Slot 6 was not named in the call, yet it answers with the snapshot: BtlChars_Snapshot(0)
    // fills it along with slot 0.
    BtlChar_GetSnapPos(a, &s, 6);
    EXPECT_EQ(H(s.x), 1.0f);
    BtlChar_GetMoveSince(a, &s, 0);
    // Movement is the live position minus the snapshot: 6 - 3 = 3.
    EXPECT_EQ(H(s.z), 3.0f);
}

TEST_F(PlaceTest, SlotsOutsideTheSevenStoreNothing) {
    BtlChar_ClearSnapshots(a);
    Vec4 p = P(9, 9, 9), r{};
    // Valid slots are 0 to 6. An outside number must neither set a bit in the mask nor store a
    // position, and reading it falls back to the live pose like an untaken slot.
    for (int n : {-1, 7, 1000}) {
        BtlChar_Snapshot(a, &p, &r, n);
        EXPECT_EQ(a->snapMask, 0u) << n;
        Vec4 s;
        BtlChar_GetSnapPos(a, &s, n);
        EXPECT_EQ(s.x.bits, a->pose.pos.x.bits) << n;
    }
}

TEST_F(PlaceTest, OneSpotGivesZeroYawAndPitch) {
    a->pose.pos = b->pose.pos = P(10, -3, 7);
    // Comparing bits asks for exactly +0, so neither a negative zero nor a NaN from a zero-length
    // direction would pass.
    EXPECT_EQ(BtlOpp_GetYaw(a).bits, 0u);
    EXPECT_EQ(BtlOpp_GetPitch(a).bits, 0u);
    EXPECT_EQ(BtlOpp_GetClosingTime(a).bits, 0u);
}

struct ClosingCase {
    const char *name;
    float ownMove, oppMove;  // along +z; the opponent stands 100 ahead
    // Distance divided by closing speed: 100 / 5 = 20 and 100 / (5 + 5) = 10. When the gap is not
    // shrinking, as with 5 against 5, the answer is the large value 10000000 instead of a division
    // by zero or a negative time.
    float want;
};
void PrintTo(const ClosingCase &c, std::ostream *os) { *os << c.name; }
class Closing : public PlaceTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(Closing, FramesUntilContact) {
    const ClosingCase &cc = GetParam();
    a->pose.pos = P(0, 0, 0);
    b->pose.pos = P(0, 0, 100);
    a->pose.move = Vec4{kZero, kZero, F(cc.ownMove), kZero};
    b->pose.move = Vec4{kZero, kZero, F(cc.oppMove), kZero};
    EXPECT_FLOAT_EQ(H(BtlOpp_GetClosingTime(a)), cc.want);  // within 4 units in the last place
}

INSTANTIATE_TEST_SUITE_P(Opp, Closing,
                         ::testing::Values(ClosingCase{"moving away", -5, 0, 10000000.0f},
                                           ClosingCase{"approaching", 5, 0, 20.0f},
                                           ClosingCase{"both approaching", 5, -5, 10.0f},
                                           ClosingCase{"the opponent runs as fast", 5, 5, 10000000.0f}),
                         [](const auto &info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so the spaces of the readable names are replaced.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(PlaceTest, NoOpponentAnswersNeutral) {
    // With the tag setting on, the opponent comes from the target table, where -1 means nobody,
    // even though the other fighter still stands there.
    FakeWorld::tag = 1;
    FakeWorld::target[0] = -1;
    a->pose.pos = P(0, 0, 0);
    b->pose.pos = P(30, 0, 40);
    EXPECT_EQ(BtlOpp_GetPlayer(a), -1);
    EXPECT_EQ(BtlOpp_GetDistance(a).bits, 0u);
    EXPECT_EQ(BtlOpp_GetYaw(a).bits, 0u);
    EXPECT_EQ(BtlOpp_GetSeenAction(a), -1);
    EXPECT_EQ(BtlOpp_HasAbility(a, 93), 0);
    // Filled with ones so the test can tell that the velocity is really written as zero and not
    // just left alone.
    Vec4 v{F(1), F(1), F(1), F(1)};
    BtlOpp_GetVelocity(a, &v);
    EXPECT_EQ(v.x.bits | v.y.bits | v.z.bits, 0u);
    // A fighter targeting itself counts as having no opponent; otherwise distance and yaw would be
    // measured to its own position.
    FakeWorld::target[0] = 0;  // itself
    EXPECT_EQ(BtlOpp_GetPlayer(a), -1);
    FakeWorld::target[0] = 1;
    // The offsets 30 and 40 make a right triangle with a long side of 50.
    EXPECT_EQ(H(BtlOpp_GetDistance(a)), 50.0f);
}

TEST_F(PlaceTest, MirrorFlagsReadsTheOtherFighter) {
    BtlChar_SetHeldFlag(a, BtlFlag::Invisible);
    BtlChar_SetFlag(a, BtlFlag::F040);
    // The call fills the flags of the fighter passed in from those of its opponent, so b learns
    // here that a is invisible, while the same call on a finds nothing on b.
    BtlOpp_MirrorFlags(b);
    EXPECT_TRUE(BtlChar_TestFlag(b, BtlFlag::OppInvisible));
    EXPECT_TRUE(BtlChar_TestFlag(b, BtlFlag::CamWidePitch));
    BtlOpp_MirrorFlags(a);
    EXPECT_FALSE(BtlChar_TestFlag(a, BtlFlag::OppInvisible));
    // The call first clears flags 172 to 185 on its own fighter and then sets them again from the
    // opponent. As a has nothing to match, this one does not come back.
    BtlChar_SetHeldFlag(b, BtlFlag::F185);
    BtlOpp_MirrorFlags(b);
    EXPECT_FALSE(BtlChar_TestFlag(b, BtlFlag::F185));
    EXPECT_TRUE(BtlChar_TestFlag(b, BtlFlag::CamWidePitch));  // outside 172..185: lapses only with the frame
}

TEST_F(PlaceTest, PlaceSetsThePoseAndRaisesItsFlags) {
    Vec4 pos = P(5, -1, 6), rot{kZero, F(1.5f), kZero, kZero};
    BtlChar_Place(a, &pos, &rot, 3);
    EXPECT_EQ(H(a->pose.pos.x), 5.0f);
    EXPECT_EQ(a->pose.yaw.bits, rot.y.bits);
    // A placement also stops any fall in progress, so the fighter does not carry its old speed
    // into the new spot.
    EXPECT_EQ(a->pose.fallSpeed.bits, 0u);
    for (BtlFlag f : {BtlFlag::CamSnap, BtlFlag::NoMoveAccount, BtlFlag::F063})
        EXPECT_TRUE(BtlChar_TestFlag(a, f)) << BtlFlag_Num(f);
}

TEST_F(PlaceTest, WarpOutsideItsActionsKeepsTheRequest) {
    BtlChar_SetFlag(a, BtlFlag::WarpPos);
    BtlChar_SetFlag(a, BtlFlag::WarpRot);
    // x = 99 lies far from where the fighter stands, so a warp carried out by mistake would show.
    a->warpPos = P(99, 0, 0);
    Vec4 before = a->pose.pos;
    BtlChar_PlaceWarp(a);  // the current action is 0
    EXPECT_EQ(a->pose.pos.x.bits, before.x.bits);
    // The requests stay raised, so a later action that does allow the warp can still carry it out.
    EXPECT_TRUE(BtlChar_TestFlag(a, BtlFlag::WarpPos));
    EXPECT_TRUE(BtlChar_TestFlag(a, BtlFlag::WarpRot));
}
}  // namespace

namespace {
TEST_F(PlaceTest, SavedPlacementComesBackWithItsFlags) {
    a->pose.pos = P(7, -2, 9);
    a->pose.rot = Vec4{kZero, F(0.5f), kZero, kZero};
    BtlChar_SetHeldFlag(a, BtlFlag::OnGround);
    BtlChar_ClearFlag(a, BtlFlag::Hovering);
    BtlChar_SavePlacement(a);
    // Position and both ground flags are changed after the save, so they can match again only if
    // the restore writes them.
    a->pose.pos = P(0, 0, 0);
    BtlChar_ClearFlag(a, BtlFlag::OnGround);
    BtlChar_SetHeldFlag(a, BtlFlag::Hovering);
    // PlaceSaved does nothing unless this request is raised.
    BtlChar_SetFlag(a, BtlFlag::PlaceSaved);
    BtlChar_PlaceSaved(a);
    EXPECT_EQ(H(a->pose.pos.x), 7.0f);
    EXPECT_EQ(H(a->pose.yaw), 0.5f);
    EXPECT_TRUE(BtlChar_TestFlag(a, BtlFlag::OnGround));
    EXPECT_FALSE(BtlChar_TestFlag(a, BtlFlag::Hovering));
    EXPECT_TRUE(BtlChar_TestFlag(a, BtlFlag::F016));
}

TEST_F(PlaceTest, PlacementsRunOnlyOnTheirRequest) {
    a->pose.pos = P(3, 3, 3);
    // No request flag is set, so none of these six calls may move the fighter, even when they run
    // in a row.
    BtlChar_PlaceRestart(a);
    BtlChar_PlaceCenter(a);
    BtlChar_PlaceCenterHigh(a);
    BtlChar_PlaceSaved(a);
    BtlChar_PlaceRelative(a);
    BtlChar_PlaceOnPath(a);
    EXPECT_EQ(H(a->pose.pos.x), 3.0f);
    BtlChar_SetFlag(a, BtlFlag::PlaceCenter);
    BtlChar_PlaceCenter(a);
    Vec4 want, rot;
    BtlStage_GetPlace(&want, &rot);
    EXPECT_EQ(a->pose.pos.x.bits, want.x.bits);
}

TEST_F(PlaceTest, SpacingByMode) {
    // Neither fighter has an object, so each stands the default height of 10: 20 between them.
    BtlChar_ClearFlag(a, BtlFlag::Close);
    // Mode 0 adds 30 to the 20 of height when the fighter is not close.
    EXPECT_EQ(H(BtlChar_GetSpacing(a, 0)), 50.0f);
    EXPECT_EQ(H(BtlChar_GetSpacing(a, 2)), 50.0f);
    // Mode 3 adds no margin: the two heights alone make 20.
    EXPECT_EQ(H(BtlChar_GetSpacing(a, 3)), 20.0f);
    BtlChar_SetHeldFlag(a, BtlFlag::Close);
    // Close raises the margin of mode 0 from 30 to 40, while mode 1 still gives 50.
    EXPECT_EQ(H(BtlChar_GetSpacing(a, 0)), 60.0f);
    EXPECT_EQ(H(BtlChar_GetSpacing(a, 1)), 50.0f);
}
}  // namespace

namespace {
// Kept at file scope because the fake object stores only its address, which has to stay valid for
// as long as the object does.
static inline BObjNode gHead;

struct LookCase {
    const char *name;
    float yaw;  // the fighter's; its head faces +z, the opponent stands ahead of the head
    int wantTracking;
    float wantWeight;
};
// Without this gtest would print the parameter as raw bytes when a case fails.
void PrintTo(const LookCase &c, std::ostream *os) { *os << c.name; }
class HeadLook : public PlaceTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(HeadLook, StartsOnlyWithTheOpponentWithinAQuarterTurn) {
    const LookCase &lc = GetParam();
    FakeWorld::withObjects = true;
    // The fake objects are shared between tests, so each case starts them from empty.
    for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
    gHead = BObjNode{};
    Mtx_StoreIdentity(&gHead.world);
    // Half a turn about y, written out so it needs no sine table.
    gHead.world.row[0].x = F(-1.0f);
    gHead.world.row[2].z = F(-1.0f);
    // The head is node 46.
    FakeWorld::objs[0].nodes[46] = Port_Addr(&gHead);
    a->pose.pos = P(0, 0, 0);
    a->pose.yaw = F(lc.yaw);
    b->pose.pos = P(0, 0, 100);
    // With no snapshots taken, reads of the opponent's position fall back to its live pose, 100
    // ahead.
    BtlChar_ClearSnapshots(b);
    BtlChar_SetHeldFlag(a, BtlFlag::LockOn);
    a->look = BtlCtlLook{};
    a->look.enabled = 1;
    // Snap brings the weight to its target in a single update, so one call is enough to see 1 or 0
    // instead of a value on the way.
    a->look.snap = 1;
    BtlChar_UpdateHead(a);
    EXPECT_EQ(a->look.tracking, lc.wantTracking);
    EXPECT_EQ(H(FakeWorld::objs[0].look.weight[0]), lc.wantWeight);
}

INSTANTIATE_TEST_SUITE_P(Look, HeadLook,
                         ::testing::Values(LookCase{"opponent ahead", 0.0f, 1, 1.0f},
                                           LookCase{"opponent behind the fighter", 3.14159265f, 0, 0.0f},
                                           LookCase{"opponent just past a quarter turn", 1.6f, 0, 0.0f}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });
}  // namespace

namespace {
static inline BtlBound gBound[2];
static inline BObjNode gRoot[2], gHand;

struct HoldCase {
    const char *name;
    bool flag52;
    // Read only while flag 52 is set. It is the share of the distance from the hand that remains:
    // 10 + 40 * 0.5 = 30, a factor of 1 leaves the body at 50, and 0 would bring it to the hand.
    float blend;  // the held body's hold factor
    float wantX;
};
void PrintTo(const HoldCase &c, std::ostream *os) { *os << c.name; }
class Hold : public PlaceTest, public ::testing::WithParamInterface<HoldCase> {};

// The holder's hand (node 52) is at x = 10; the held body's hold node (its root) at x = 50.
TEST_P(Hold, TheHeldBodyGoesToTheHand) {
    const HoldCase &hc = GetParam();
    FakeWorld::withObjects = true;
    for (int i = 0; i < 2; ++i) {
        BtlObj &o = FakeWorld::objs[i];
        o = BtlObj{};
        gBound[i] = BtlBound{};
        // Marks the first bound as the last, so a walk over the list stops there.
        gBound[i].last = 1;
        gRoot[i] = BObjNode{};
        gRoot[i].rot = Vec4{kZero, kZero, kZero, kOne};
        o.bounds = Port_Addr(&gBound[i]);
        o.nodes[0] = Port_Addr(&gRoot[i]);
    }
    gHand = BObjNode{};
    Mtx_StoreIdentity(&gHand.world);
    gHand.world.row[3] = P(10, 0, 0);
    FakeWorld::objs[0].nodes[52] = Port_Addr(&gHand);
    b->pose.pos = P(50, 0, 0);
    b->scale = kOne;
    // The pose has to reach the object and the matrices have to be calculated before the hold
    // runs, because it measures from the root's world position, which would otherwise still be
    // zero.
    BtlChar_PoseToObj(b, 0);
    BtlObjPose_CalcMatrices(&FakeWorld::objs[1]);
    // The hold needs both ends flagged: a as the one carrying and b as the one carried.
    BtlChar_SetHeldFlag(a, BtlFlag::CarriesDefender);
    BtlChar_SetHeldFlag(b, BtlFlag::CarriesOpponent);
    if (hc.flag52) BtlChar_SetHeldFlag(b, BtlFlag::HitStop);
    FakeWorld::objs[1].anim.blend = F(hc.blend);
    BtlChars_UpdateHold();
    EXPECT_EQ(H(b->pose.pos.x), hc.wantX);
    EXPECT_TRUE(BtlChar_TestFlag(b, BtlFlag::F035));
}

INSTANTIATE_TEST_SUITE_P(Place, Hold,
                         ::testing::Values(HoldCase{"flag 52 with factor 1 stays", true, 1.0f, 50.0f},
                                           HoldCase{"flag 52 with factor 0.5 goes half way", true, 0.5f, 30.0f},
                                           HoldCase{"without flag 52 the factor is not read", false, 1.0f, 10.0f}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
}  // namespace
