/*
 * Checks the emote motions, the drawing of a fighter in an emote pose, and the scaling of the
 * body's movement. A draw test builds a skeleton with marked matrices through Make, then passes
 * Record to BtlObjEmote_Draw as the callback. Record leaves a copy of one node's matrix in
 * file-scope variables, which the test compares with the matrices taken before and after. SetUp
 * must clear the draw count, because those variables outlive a test.
 */
#include "btl_obj_fixture.h"
#include "vu0/vu0.h"

namespace {
// What the draw callback saw: calls, and node 19's world translation x at the call.
int sDraws;
Mtx44 sSeen;
int sNode = 19;
// Copies the matrix rather than keeping a pointer, because the pose exists only during the
// callback: the node matrices are back to their old bytes once the draw returns.
void Record(BtlObj *obj) {
    sDraws++;
    sSeen = BtlObj_GetNode(obj, sNode)->world;
}

class BtlEmoteTest : public BtlObjFixture {
protected:
    BtlObj *obj = nullptr;
    void SetUp() override {
        BtlObjFixture::SetUp();
        sDraws = 0;
    }
    // A skeleton 0 > 2 > 17, 2 > 19 > 20, with node matrices set to a marker.
    void Make(u16 lastPop) {
        obj = Fighter({{0, 0, {0, 0, 0}},
                       {2, 0, {0, -20.18f, 0}},
                       {17, 1, {0, -3, 0}},
                       {19, 0, {2, 0, 0}},
                       {20, lastPop, {1, 0, 0}}});
        Mtx_StoreIdentity(&obj->xfm.mtx);
        for (int n : {0, 2, 17, 19, 20}) {
            BObjNode *node = BtlObj_GetNode(obj, n);
            // Gives these nodes different fill bytes, such as 0x33 for node 2 and 0x66 for node
            // 19, so matrices restored to the wrong node would show.
            memset(&node->world, 0x11 * (n % 7 + 1), sizeof node->world);
            memset(&node->parent, 0x22, sizeof node->parent);
        }
    }
    std::vector<u8> Matrices() {
        std::vector<u8> b;
        for (int n : {0, 2, 17, 19, 20}) {
            const u8 *p = reinterpret_cast<const u8 *>(&BtlObj_GetNode(obj, n)->world);
            // Reads two matrices starting at world, so parent is covered only while it directly
            // follows world in BObjNode.
            b.insert(b.end(), p, p + 2 * sizeof(Mtx44));
        }
        return b;
    }
};

TEST_F(BtlEmoteTest, EveryEmoteIsAWholeMotion) {
    for (int e = 1; e <= 28; e++) {
        GAddr m = BtlEmote_Motion(e);
        u32 size = BtlEmote_MotionSize(e);
        ASSERT_NE(m, 0u) << e;
        ObjBytes copy(Port_Ptr<u8>(m), Port_Ptr<u8>(m) + size);
        // The check runs on a heap copy so that a track it drops shows up as a difference from the
        // untouched bytes.
        GAddr c = Put(copy);
        ASSERT_EQ(BtlObjAnim_CheckMotion(c, size), 1) << e;
        EXPECT_EQ(memcmp(Port_Ptr(c), copy.data(), size), 0) << "emote " << e << " lost a track to the checks";
        EXPECT_NE(BtlObjAnim_Track(m, 2), 0u) << e;
    }
    EXPECT_EQ(BtlEmote_Motion(0), 0u);
    EXPECT_EQ(BtlEmote_Motion(29), 0u);
}

struct DrawCase {
    const char *name;
    int emote, frame;
    u16 lastPop;
    bool posed;  // drawn in the emote pose (else in its own)
};
const DrawCase kDraws[] = {
    {"Wave", 1, 10, 2, true},
    {"CelebrationAfterItsEnd", 28, 200, 2, true},
    {"FirstFrameFromTheOwnPose", 4, 0, 2, false},
    {"PopDeeperThanTheStack", 1, 10, 9, false},
    {"NoSuchEmote", 40, 10, 2, false},
};
class BtlEmoteDrawTest : public BtlEmoteTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(BtlEmoteDrawTest, DrawsOnceAndLeavesEveryMatrix) {
    const DrawCase &c = GetParam();
    Make(c.lastPop);
    std::vector<u8> before = Matrices();
    Mtx44 own = BtlObj_GetNode(obj, 19)->world;
    BtlObjEmote_Draw(obj, Record, c.emote, c.frame);
    EXPECT_EQ(sDraws, 1);
    EXPECT_EQ(Matrices(), before);
    bool same = memcmp(&sSeen, &own, sizeof own) == 0;
    // The frame 0 case takes neither branch: only its single draw and the restored matrices are
    // checked.
    if (c.posed) {
        EXPECT_FALSE(same) << "drawn in the emote pose";
    } else if (c.frame > 0 || c.emote > 28) {
        EXPECT_TRUE(same) << "drawn in its own pose";
    }
}
INSTANTIATE_TEST_SUITE_P(Emotes, BtlEmoteDrawTest, ::testing::ValuesIn(kDraws),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlEmoteTest, BodyBounceIsScaledByTheModelsHeight) {
    GAddr m = BtlEmote_Motion(9);
    Vec4 tall{F(1), F(-20), F(0), kOne}, plain = tall;
    Quat r;
    // Only the offset from the rest height of -20 is scaled: a plain y of -23 must become -26 at
    // scale 2, while x stays 1.
    BtlObjEmote_Sample(m, 2, F(5), F(2), &tall, &r);
    BtlObjEmote_Sample(m, 2, F(5), kOne, &plain, &r);
    EXPECT_EQ(H(tall.x), 1);
    ASSERT_LT(H(plain.y), -20) << "the hop lifts the body";
    EXPECT_FLOAT_EQ(H(tall.y) + 20, 2 * (H(plain.y) + 20));
}
}  // namespace
