// Push, sway, decay, the chaos generator, angle wrap and the chain builds.
#include "btl_obj_fixture.h"

#include <cmath>

namespace {

// Chain-parameter builder: node numbers of chain A's and chain B's slots.
ObjBytes ChainParam(const std::vector<u8> &a, const std::vector<u8> &b) {
    ObjBytes p(sizeof(BObjChainParam), 0);
    for (size_t i = 0; i < a.size(); i++) p[i] = a[i];
    for (size_t i = 0; i < b.size(); i++) p[offsetof(BObjChainParam, nodeB) + i] = b[i];
    return p;
}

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
    for (const BObjLink &l : obj->chains.linksA) EXPECT_EQ(l.slot, -1);
    obj->chains.push = Vec4{F(2), kZero, kZero, kZero};
    obj->chains.sway = F(1);
    BtlObj_UpdateChains(obj);
    EXPECT_EQ(obj->chains.push.x.bits, (F(2) * F32(0x3F599999)).bits);
    EXPECT_EQ(obj->chains.sway.bits, F32(0x3F599999).bits);
}

TEST_F(BtlChainTest, BuildsFollowTheHierarchy) {
    obj->tbl.chain = Put(ChainParam({72, 71, 73, 74}, {80, 3}));
    BtlObj_InitChains(obj);
    const BtlObjChains &c = obj->chains;
    ASSERT_EQ(c.countA, 4);
    struct Want {
        int node, slot, depth, parent;  // parent: link index or -1
    };
    const Want want[] = {{71, 1, 0, -1}, {72, 0, 1, 0}, {73, 2, 0, -1}, {74, 3, 1, 2}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c.linksA[i].node, want[i].node) << i;
        EXPECT_EQ(c.linksA[i].slot, want[i].slot) << i;
        EXPECT_EQ(c.linksA[i].depthA, want[i].depth) << i;
        EXPECT_EQ(c.linksA[i].parent, want[i].parent < 0 ? 0u : Port_Addr(&c.linksA[want[i].parent])) << i;
    }
    ASSERT_EQ(c.countB, 1) << "node 3 is no chain node (70 or below)";
    EXPECT_EQ(c.linksB[0].node, 80);
    EXPECT_EQ(c.linksB[0].depthA, 3) << "the node one level above";
}

TEST_F(BtlChainTest, BuildStopsAtTheRoomForLinksWithoutALastMark) {
    // 40 chain records, none marked last: the walk ends at the links' room and the chain's end.
    std::vector<ObjBone> bones;
    for (int i = 0; i < 40; i++) bones.push_back({static_cast<u16>(71 + (i % 16)), 0, {0, 1, 0}});
    ObjBytes chain = ObjBoundChain(bones);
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
    struct Case {
        const char *name;
        float start, add, max;
        float want;
        int pushed;
    };
    const Case cases[] = {
        {"MaxZeroDoesNothing", 1, 1, 0, 1, 0},
        {"AddedBelowMax", 1, 1, 3, 2, 1},
        {"CutToMax", 1, 4, 3, 3, 1},
        {"AtOrOverMaxKeptYetPushed", 5, 1, 3, 5, 1},
    };
    for (const Case &c : cases) {
        obj->chains.push = Vec4{F(c.start), kZero, kZero, kZero};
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
    BtlObj_DecayPush(obj);
    EXPECT_EQ(H(obj->chains.push.x), 5.0f);
    BtlObj_DecayPush(obj);
    EXPECT_EQ(obj->chains.push.x.bits, (F(5) * F32(0x3F599999)).bits);
}

TEST_F(BtlChainTest, ChaosWrapAndVelocityCutOff) {
    obj->chains.chaos = kZero;
    f32 x = BtlObj_ChaosRand(obj);
    EXPECT_EQ(x.bits, (kHalf * F32(0x407FFE5C) * kHalf).bits);
    EXPECT_EQ(BtlObj_ChaosRand(obj).bits, (x * F32(0x407FFE5C) * (kOne - x)).bits);

    struct Wrap {
        float in, out;
    };
    for (Wrap w : {Wrap{7.0f, 0.7168147f}, Wrap{-7.0f, -0.7168147f}, Wrap{1.0f, 1.0f}, Wrap{13.0f, 6.716815f}}) {
        EXPECT_NEAR(H(BObjChainA_WrapAngle(F(w.in))), w.out, 1e-5) << w.in;
        EXPECT_NEAR(H(BObjChainB_WrapAngle(F(w.in))), w.out, 1e-5) << w.in;
    }

    struct Cut {
        float len;
        int doubleStep;
        bool kept;
    };
    for (Cut c : {Cut{47, 0, false}, Cut{40, 0, true}, Cut{23, 1, true}, Cut{24, 1, false}}) {
        obj->chains.move = Vec4{kZero, kZero, F(c.len), kZero};
        Vec4 v;
        BObjChain_Velocity(obj, 0, nullptr, kOne, c.doubleStep, &v);
        EXPECT_EQ(H(v.z), c.kept ? c.len : 0.0f) << c.len << " " << c.doubleStep;
    }
}

}  // namespace
