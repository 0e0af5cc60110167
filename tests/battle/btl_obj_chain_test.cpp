// Push, sway, decay, the chaos generator, angle wrap and the chain builds.
#include "btl_obj_fixture.h"

#include <array>
#include <cmath>

namespace {

// Chain-parameter builder: node numbers of chain A's and chain B's slots.
ObjBytes ChainParam(const std::vector<u8> &a, const std::vector<u8> &b) {
    // A node's index in its list is its slot number. Chain A's node bytes start the block and
    // chain B's start at nodeB; all other parameters stay zero. A list longer than its array would
    // spill into the fields after it.
    ObjBytes p(sizeof(BObjChainParam), 0);
    for (size_t i = 0; i < a.size(); i++) p[i] = a[i];
    for (size_t i = 0; i < b.size(); i++) p[offsetof(BObjChainParam, nodeB) + i] = b[i];
    return p;
}

// Gives the tests one fighter with a small skeleton holding nodes for both chains. The tests
// choose the chain parameters themselves and then build the links.
class BtlChainTest : public BtlObjFixture {
protected:
    BtlObj *obj = nullptr;
    void SetUp() override {
        BtlObjFixture::SetUp();
        // Root 0, then two hair strands of depth 2 (71 -> 72, 73 -> 74), then cloth 80 off node 3.
        obj = Fighter({{0, 0, {0, 0, 0}},
                       {71, 0, {0, 1, 0}},
                       {72, 2, {0, 1, 0}},
                       {73, 0, {0, 1, 0}},
                       {74, 2, {0, 1, 0}},
                       {3, 0, {0, 1, 0}},
                       {80, 1, {0, 1, 0}}});
    }
    // Length computed in host floats over x, y and z; w is left out.
    float PushLen() {
        const Vec4 &p = obj->chains.push;
        return std::sqrt(H(p.x) * H(p.x) + H(p.y) * H(p.y) + H(p.z) * H(p.z));
    }
};

TEST_F(BtlChainTest, WithoutParametersThereAreNoLinksAndOnlyDecay) {
    obj->tbl.chain = 0;
    BtlObj_InitChains(obj);
    EXPECT_EQ(obj->chains.countA, 0);
    EXPECT_EQ(obj->chains.countB, 0);
    EXPECT_EQ(H(obj->chains.chaos), 0.5f);
    // Slot -1 marks an unused link, so the build has to reset the array even when there are no
    // parameters.
    for (const BObjLink &l : obj->chains.linksA) EXPECT_EQ(l.slot, -1);
    obj->chains.push = Vec4{F(2), kZero, kZero, kZero};
    obj->chains.sway = F(1);
    BtlObj_UpdateChains(obj);
    // The decay factor is just under 0.85. Bits are compared because the result must match the f32
    // product exactly. Sway starts at 1, so one decay leaves the factor itself.
    EXPECT_EQ(obj->chains.push.x.bits, (F(2) * F32(0x3F599999)).bits);
    EXPECT_EQ(obj->chains.sway.bits, F32(0x3F599999).bits);
}

TEST_F(BtlChainTest, BuildsFollowTheHierarchy) {
    // Slots 0 and 1 are given in the reverse of skeleton order, to tell a link's index apart from
    // its slot.
    obj->tbl.chain = Put(ChainParam({72, 71, 73, 74}, {80, 3}));
    BtlObj_InitChains(obj);
    const BtlObjChains &c = obj->chains;
    ASSERT_EQ(c.countA, 4);
    struct Want {
        int node, slot, depth, parent;  // parent: link index or -1
    };
    // Links are stored in skeleton order, which puts a parent before its child. Node 71 becomes
    // link 0 though it sits in slot 1, and 72 becomes link 1 with slot 0, depth 1 and link 0 as
    // parent.
    const Want want[] = {{71, 1, 0, -1}, {72, 0, 1, 0}, {73, 2, 0, -1}, {74, 3, 1, 2}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c.linksA[i].node, want[i].node) << i;
        EXPECT_EQ(c.linksA[i].slot, want[i].slot) << i;
        EXPECT_EQ(c.linksA[i].depthA, want[i].depth) << i;
        // The parent is kept as the address of a link in the same array, and 0 marks a root.
        EXPECT_EQ(c.linksA[i].parent, want[i].parent < 0 ? 0u : Port_Addr(&c.linksA[want[i].parent])) << i;
    }
    ASSERT_EQ(c.countB, 1) << "node 3 is no chain node (70 or below)";
    EXPECT_EQ(c.linksB[0].node, 80);
    // In a chain B link this field holds a node number: 80 hangs from node 3. In chain A it counts
    // levels, 0 or 1 here.
    EXPECT_EQ(c.linksB[0].depthA, 3) << "the node one level above";
}

TEST_F(BtlChainTest, BuildStopsAtTheRoomForLinksWithoutALastMark) {
    // 40 chain records, none marked last: the walk ends at the links' room and the chain's end.
    std::vector<ObjBone> bones;
    // Numbers 71 to 86 come round twice, then 71 to 78 once more. So all 40 records match a slot
    // of chain A and 24 match chain B, and the count ends where the link arrays are full.
    for (int i = 0; i < 40; i++) bones.push_back({static_cast<u16>(71 + (i % 16)), 0, {0, 1, 0}});
    ObjBytes chain = ObjBoundChain(bones);
    // Clears the 16-bit field at byte 6 in every record, which removes the mark of the last one.
    for (size_t at = 0; at + sizeof(BtlBound) <= chain.size(); at += sizeof(BtlBound)) ObjPut16(chain, at + 6, 0);
    obj->bounds = Put(chain);
    std::vector<u8> nodes;
    for (int i = 0; i < 16; i++) nodes.push_back(static_cast<u8>(71 + i));
    obj->tbl.chain = Put(ChainParam(nodes, {71, 72, 73, 74, 75, 76, 77, 78}));
    BtlObj_InitChains(obj);
    EXPECT_EQ(obj->chains.countA, kBObjChainALinks);
    EXPECT_EQ(obj->chains.countB, kBObjChainBLinks);
}

TEST_F(BtlChainTest, PushAndSwayAreBoundedAndMarkTheFrame) {
    // One row serves both push and sway. Push points along x, so its length is the plain number in
    // the row.
    struct Case {
        const char *name;
        float start, add, max;
        float want;
        int pushed;
    };
    // A sum above max is cut: 1 + 4 with max 3 gives 3. A value already above max is neither
    // raised nor cut, so 5 stays 5, but the frame still counts as pushed. Max 0 changes nothing
    // and sets no mark.
    const Case cases[] = {
        {"MaxZeroDoesNothing", 1, 1, 0, 1, 0},
        {"AddedBelowMax", 1, 1, 3, 2, 1},
        {"CutToMax", 1, 4, 3, 3, 1},
        {"AtOrOverMaxKeptYetPushed", 5, 1, 3, 5, 1},
    };
    for (const Case &c : cases) {
        obj->chains.push = Vec4{F(c.start), kZero, kZero, kZero};
        // Reset before both calls, so that a mark left by an earlier one cannot count.
        obj->chains.pushed = 0;
        Vec4 v{F(c.add), kZero, kZero, kZero};
        BtlObj_AddPush(obj, &v, F(c.max));
        EXPECT_NEAR(PushLen(), c.want, 1e-5) << c.name;
        EXPECT_EQ(obj->chains.pushed, c.pushed) << c.name;
        obj->chains.sway = F(c.start);
        obj->chains.pushed = 0;
        BtlObj_AddSway(obj, F(c.add), F(c.max));
        EXPECT_NEAR(H(obj->chains.sway), c.want, 1e-5) << c.name;
        EXPECT_EQ(obj->chains.pushed, c.pushed) << c.name;
    }
    // A pushed frame does not decay; the next one does.
    obj->chains.push = Vec4{F(5), kZero, kZero, kZero};
    Vec4 v{F(1), kZero, kZero, kZero};
    BtlObj_AddPush(obj, &v, F(3));
    // This call uses up the pushed mark and leaves the value at 5; the second call finds no mark
    // and multiplies.
    BtlObj_DecayPush(obj);
    EXPECT_EQ(H(obj->chains.push.x), 5.0f);
    BtlObj_DecayPush(obj);
    EXPECT_EQ(obj->chains.push.x.bits, (F(5) * F32(0x3F599999)).bits);
}

TEST_F(BtlChainTest, ChaosWrapAndVelocityCutOff) {
    // The generator maps x to x * r * (1 - x) with r just under 4, so zero would stay zero for
    // good. The call starts from one half instead, giving about 0.99998.
    obj->chains.chaos = kZero;
    f32 x = BtlObj_ChaosRand(obj);
    EXPECT_EQ(x.bits, (kHalf * F32(0x407FFE5C) * kHalf).bits);
    // The result is also the next state, so the second draw is computed from x. The order of the
    // factors matters, as the bits must match.
    EXPECT_EQ(BtlObj_ChaosRand(obj).bits, (x * F32(0x407FFE5C) * (kOne - x)).bits);

    struct Wrap {
        float in, out;
    };
    // At most one full turn is taken off or added: 7 - 2 pi is 0.7168, while 13 becomes 6.7168 and
    // is still more than a turn.
    for (Wrap w : {Wrap{7.0f, 0.7168147f}, Wrap{-7.0f, -0.7168147f}, Wrap{1.0f, 1.0f}, Wrap{13.0f, 6.716815f}}) {
        EXPECT_NEAR(H(BObjChainA_WrapAngle(F(w.in))), w.out, 1e-5) << w.in;
        EXPECT_NEAR(H(BObjChainB_WrapAngle(F(w.in))), w.out, 1e-5) << w.in;
    }

    struct Cut {
        float len;
        int doubleStep;
        bool kept;
    };
    // A movement that is too long in one frame gives zero velocity, not a shortened one. The limit
    // lies between 40 and 47, and for a double step between 23 and 24, about half.
    for (Cut c : {Cut{47, 0, false}, Cut{40, 0, true}, Cut{23, 1, true}, Cut{24, 1, false}}) {
        obj->chains.move = Vec4{kZero, kZero, F(c.len), kZero};
        Vec4 v;
        BObjChain_Velocity(obj, 0, nullptr, kOne, c.doubleStep, &v);
        EXPECT_EQ(H(v.z), c.kept ? c.len : 0.0f) << c.len << " " << c.doubleStep;
    }
}

}  // namespace

namespace {

// Host-side rotation of v by the unit quaternion q.
double D(f32 v) {
    float r;
    // Copies the bit pattern, so the value reaches the double arithmetic unchanged.
    memcpy(&r, &v.bits, 4);
    return r;
}
// Expects a unit quaternion. For a quarter turn about z (z = w = 0.7071) and v = (1, 0, 0), t is
// (0, 1.414, 0) and the result is (0, 1, 0).
std::array<double, 3> Rotate(const Quat &q, std::array<double, 3> v) {
    double x = D(q.x), y = D(q.y), z = D(q.z), w = D(q.w);
    // t = 2 q.xyz x v; v' = v + w t + q.xyz x t
    double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]), tz = 2 * (x * v[1] - y * v[0]);
    return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx)};
}

// Parameters of one chain-A slot; angles in degrees as the data holds them.
struct SlotA {
    float axis[3];
    // Gravity and rest are weights of two pulls, so equal weights settle halfway between them.
    // Follow is the fraction of the resulting turn that the link takes.
    float gravity, rest, follow;
    // Largest turn away from the rest axis, in whole degrees; 180 leaves the link free.
    u8 limit;
    u8 stiff;
};

// Parameters of one chain-B slot.
struct SlotB {
    // Whole degrees. In the cases below yawMax takes the negative angle and yawMin the positive
    // one.
    s8 yaw, yawMax, yawMin;
    float gravity;
};

class BtlChainStepTest : public BtlChainTest {
protected:
    // The object's table keeps the address of this block, so it has to outlive the set-up, and
    // later changes reach the links without a new bind. Being static it also survives from test to
    // test, which is why SetUp resets it.
    static inline BObjChainParam sParam{};
    void SetUp() override {
        BtlChainTest::SetUp();
        sParam = BObjChainParam{};
        const u8 a[] = {71, 72, 73, 74};
        for (int i = 0; i < 4; i++) {
            sParam.nodeA[i] = a[i];
            sParam.axisY[i] = F(-1);
            sParam.rest[i] = F(1);
            sParam.follow[i] = F(1);
            sParam.limit[i] = 180;
        }
        sParam.nodeB[0] = 80;
        obj->tbl.chain = Port_Addr(&sParam);
    }
    // Builds the links, then runs the transform and matrix passes once so that the first Frame
    // starts from valid matrices.
    void Init() {
        BtlObj_InitChains(obj);
        BtlObjXf_Update(obj);
        BtlObjPose_CalcMatrices(obj);
    }
    // One frame as the object pass runs it: chains between two matrix passes.
    void Frame() {
        BtlObj_UpdateChains(obj);
        BtlObjPose_CalcMatrices(obj);
    }
    // Angle in degrees from axis `from` toward axis `to`: (0, 1, 0) measured from 0 to 1 gives 90.
    static double Angle(const std::array<double, 3> &v, int from, int to) {
        return std::atan2(v[to], v[from]) * 180.0 / 3.14159265358979;
    }
};

struct ChainACase {
    const char *name;
    SlotA slot;
    // Where the rest axis settles (parent space), as an angle from the axis toward +y in degrees.
    double angle;
};
class BtlChainATest : public BtlChainStepTest, public testing::WithParamInterface<ChainACase> {};

TEST_P(BtlChainATest, LinkSettlesWhereItsForcesAndLimitsPutIt) {
    const SlotA &s = GetParam().slot;
    sParam.axisX[0] = F(s.axis[0]);
    sParam.axisY[0] = F(s.axis[1]);
    sParam.axisZ[0] = F(s.axis[2]);
    sParam.gravity[0] = F(s.gravity);
    sParam.rest[0] = F(s.rest);
    sParam.follow[0] = F(s.follow);
    sParam.limit[0] = s.limit;
    sParam.stiff[0] = s.stiff;
    Init();
    // 120 frames let the link come to rest before it is measured, including the case with
    // stiffness 100.
    for (int f = 0; f < 120; f++) Frame();
    // Slot 0 is node 71, a root link whose parent is the skeleton's root.
    const BObjLink &l = obj->chains.linksA[0];
    ASSERT_EQ(l.node, 71);
    // The parameter's y and z have the opposite sign to the link's space: the default axisY of -1
    // means +y, the way the bones are offset.
    std::array<double, 3> a = {s.axis[0], -s.axis[1], -s.axis[2]};
    auto d = Rotate(l.rot, a);
    EXPECT_NEAR(Angle(d, 0, 1), GetParam().angle, 0.5) << d[0] << " " << d[1] << " " << d[2];
    EXPECT_NEAR(d[2], 0.0, 1e-3);
    // The skeleton node carries the link's rotation.
    EXPECT_EQ(BtlObj_GetNode(obj, 71)->rot.z.bits, l.rot.z.bits);
    EXPECT_EQ(BtlObj_GetNode(obj, 71)->rot.w.bits, l.rot.w.bits);
}

// Gravity alone turns the x axis to +y, 90 degrees. An equal rest weight gives (1, 0) + (0, 1),
// hence 45. Follow 0.5 takes half of 90, and limit 30 stops the same turn at 30.
INSTANTIATE_TEST_SUITE_P(Slots, BtlChainATest,
                         testing::Values(ChainACase{"RestAloneKeepsTheAxis", {{1, 0, 0}, 0, 1, 1, 180, 0}, 0},
                                         ChainACase{"GravityTurnsItDown", {{1, 0, 0}, 1, 0, 1, 180, 0}, 90},
                                         ChainACase{"RestPullsBackHalfWay", {{1, 0, 0}, 1, 1, 1, 180, 0}, 45},
                                         ChainACase{"FollowTakesAFraction", {{1, 0, 0}, 1, 0, 0.5f, 180, 0}, 45},
                                         ChainACase{"LimitCapsTheTurn", {{1, 0, 0}, 1, 0, 1, 30, 0}, 30},
                                         ChainACase{"StiffLinkGetsThereToo", {{1, 0, 0}, 1, 0, 1, 180, 100}, 90}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BtlChainStepTest, PhasesAndChaosDrawsFollowTheLinkOrder) {
    for (int dbl = 0; dbl < 2; dbl++) {
        // Flag 24 selects the double step, in which the roots' phase advance is halved.
        obj->state.flags = dbl ? obj->state.flags | 1u << 24 : obj->state.flags & ~(1u << 24);
        Init();
        Frame();
        const BtlObjChains &c = obj->chains;
        // Two roots of chain A (71, 73) and one link of chain B draw three values each.
        f32 x = kHalf;
        // Three draws for each of three links make nine. Comparing the final state bit for bit
        // shows up a single draw too many or too few, such as one made by a child link.
        for (int i = 0; i < 9; i++) x = x * F32(0x407FFE5C) * (kOne - x);
        EXPECT_EQ(c.chaos.bits, x.bits) << dbl;
        // Roots advance their gust phase by r x 0.1; children lag their parent by 0.9 and pi/2.
        EXPECT_EQ(c.linksA[0].idle[0].bits, ((dbl ? kHalf : kOne) * (kZero + F32(0x3DCCCCCC))).bits) << dbl;
        // The child reads its parent's phase of the same frame, so the parent must be updated
        // first. With a single step the parent is at 0.1 and the child at -0.8.
        EXPECT_EQ(c.linksA[1].idle[0].bits, BObjChainA_WrapAngle(c.linksA[0].idle[0] + F32(0xBF666666)).bits);
        EXPECT_EQ(c.linksA[1].swing[2].bits, BObjChainA_WrapAngle(c.linksA[0].swing[2] - F32(0x3FC90FDA)).bits);
    }
}

TEST_F(BtlChainStepTest, LinkWithoutItsNodeIsLeftAlone) {
    Init();
    obj->nodes[72] = 0;
    // Slot 1 belongs to node 72, whose pointer was just cleared. These values would turn a link
    // that has its node, so an unchanged identity rotation shows that it was skipped.
    sParam.gravity[1] = F(1);
    sParam.axisX[1] = F(1);
    sParam.axisY[1] = kZero;
    for (int f = 0; f < 5; f++) Frame();
    EXPECT_EQ(obj->chains.linksA[1].rot.w, kOne);
    EXPECT_EQ(obj->chains.linksA[1].rot.z, kZero);
}

// minYaw is there because a link that did not move at all would satisfy both upper bounds.
struct ChainBCase {
    const char *name;
    SlotB slot;
    float push[3];
    double maxYaw;  // bound of |yaw| of the settled link, degrees
    double minYaw;  // it swings at least this far
    double maxX;    // bound of |x| of its direction (cut to sin 0.1, then normalised)
};
class BtlChainBTest : public BtlChainStepTest, public testing::WithParamInterface<ChainBCase> {};

TEST_P(BtlChainBTest, LinkSwingsWithinItsYawLimits) {
    const ChainBCase &c = GetParam();
    sParam.yaw[0] = c.slot.yaw;
    sParam.yawMax[0] = c.slot.yawMax;
    sParam.yawMin[0] = c.slot.yawMin;
    sParam.gravityB[0] = F(c.slot.gravity);
    Init();
    double most = 0;
    std::array<double, 3> d{};
    for (int f = 0; f < 60; f++) {
        // Push is written afresh and marked before every frame, so decay does not weaken it over
        // the 60 frames.
        obj->chains.push = Vec4{F(c.push[0]), F(c.push[1]), F(c.push[2]), kZero};
        obj->chains.pushed = 1;
        Frame();
        d = Rotate(obj->chains.linksB[0].rot, {0, 1, 0});
        // The unturned link points along +y, so yaw is measured from +y toward +z. The largest
        // value of the whole run is kept, which holds the limit to frames on the way as well.
        double yaw = std::fabs(Angle(d, 1, 2));
        if (yaw > most) most = yaw;
        EXPECT_LE(std::fabs(d[0]), c.maxX + 1e-4) << f;
    }
    EXPECT_LE(most, c.maxYaw + 0.01);
    EXPECT_GE(most, c.minYaw);
}

// A push along z must carry the free link past 20 degrees, and the narrow one to at least 9 but
// not over 10. A push along x must stay within 0.2, since the cut to about 0.1 may grow a little
// when normalised. A maxX of 1 sets no bound on a unit vector.
INSTANTIATE_TEST_SUITE_P(Slots, BtlChainBTest,
                         testing::Values(ChainBCase{"FreeSwingsFar", {0, -90, 90, 0}, {0, 0, 5}, 90, 20, 1},
                                         ChainBCase{"HeldInsideTenDegrees", {0, -10, 10, 0}, {0, 0, 5}, 10, 9, 1},
                                         ChainBCase{"SidewaysIsCutToATenth", {0, -90, 90, 0}, {5, 0, 0}, 90, 0, 0.2}),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
