#include "battle/eft_orbtail.h"

#include <vector>

#include "battle/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "port/platform_random.h"

namespace {
class OrbTail : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftOrbTailMgrClass, 0));
        EftOrbTailMgr *m = EftOrbTail_GetMgr();
        ASSERT_TRUE(m);
        prm = EftOrbTailParam{};
        for (int k = 0; k < 3; k++) {
            prm.speedBase[k] = f32::fromInt(3);
            prm.sizeBase[k] = f32::fromInt(4);
        }
        prm.turn = kHalf;
        prm.lifeBase = kOne;
        prm.tailFade = kOne;
        prm.nodeLen = f32::fromInt(5);
        prm.stiffness = kHalf;
        prm.nodesBase = 6;
        prm.streakPeriod = 1;
        prm.streakCount = 1;
        prm.texCols = 2;
        prm.texRows = 2;
        col = EftOrbTailColor{};
        for (Vec4 &c : col.color) c = Rgba(255, 200, 100, 128);
        col.alphaA = col.alphaC = kOne;
        col.alphaTurn = kHalf;
        m->param = Port_Addr(&prm);
        m->color = Port_Addr(&col);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftOrbTail_GetMgr());
        EftDrawTest::TearDown();
    }
    static EftOrbTail *W(BtlTask *t) { return Port_Ptr<EftOrbTail>(t->work); }
    std::vector<At> Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    BtlTaskList *root = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftOrbTailParam sPrm{};
    static inline EftOrbTailColor sCol{};
    EftOrbTailParam &prm = sPrm;
    EftOrbTailColor &col = sCol;
};

// Kinds 7..10 share colours 1, 2, 2, 2; others use their own; kinds past the table are refused.
TEST_F(OrbTail, ColourIndexByKind) {
    const int want[11] = {0, 1, 2, 3, 4, 5, 6, 1, 2, 2, 2};
    for (int kind = 0; kind < 11; kind++) {
        BtlTask *t = EftOrbTail_Create(0, kind);
        ASSERT_TRUE(t) << kind;
        EXPECT_EQ(W(t)->texIdx, want[kind]) << kind;
        EXPECT_EQ(W(t)->palette, Port_Addr(&EftOrbTail_GetMgr()->tex.tex[want[kind]])) << kind;
        BtlTask_Kill(t);
    }
    EXPECT_FALSE(EftOrbTail_Create(0, 11));
    EXPECT_FALSE(EftOrbTail_Create(0, -1));
}

struct GridCase {
    const char *name;
    int cols, rows;
    bool valid;
    u32 lastU0, lastV0;  // frame cols*rows-1 when valid
};
void PrintTo(const GridCase &c, std::ostream *os) { *os << c.name; }
class OrbGrid : public OrbTail, public ::testing::WithParamInterface<GridCase> {};

TEST_P(OrbGrid, FrameTable) {
    const GridCase &c = GetParam();
    prm.texCols = static_cast<u8>(c.cols);
    prm.texRows = static_cast<u8>(c.rows);
    BtlTask *t = EftOrbTail_Create(0, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ((W(t)->flags & kOrbFrames) != 0, c.valid);
    if (c.valid) {
        const f32 *uv = W(t)->uv[c.cols * c.rows - 1];
        EXPECT_EQ(uv[0].bits, c.lastU0);
        EXPECT_EQ(uv[1].bits, c.lastV0);
        EXPECT_EQ(uv[2], kOne);
        EXPECT_EQ(uv[3], kOne);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, OrbGrid,
                         ::testing::Values(GridCase{"one", 1, 1, false, 0, 0}, GridCase{"strip17", 1, 17, false, 0, 0},
                                           GridCase{"two_by_two", 2, 2, true, 0x3F000000, 0x3F000000},
                                           GridCase{"four_by_four", 4, 4, true, 0x3F400000, 0x3F400000}),
                         [](const auto &i) { return std::string(i.param.name); });

// The node count draws a random number only when its range is not empty.
TEST_F(OrbTail, NodeCountDrawsOnlyForARange) {
    struct {
        int range;
        bool draws;
    } cases[] = {{0, false}, {3, true}};
    for (const auto &c : cases) {
        prm.nodesRange = static_cast<u8>(c.range);
        Port_Srand(99);
        const u64 before = gPortRandNext;
        BtlTask *t = EftOrbTail_Create(0, 0);
        ASSERT_TRUE(t);
        EXPECT_EQ(gPortRandNext != before, c.draws) << c.range;
        if (!c.draws) EXPECT_EQ(W(t)->nodeMax, 6);
        BtlTask_Kill(t);
    }
}

// A moving orb builds its chain at once and streams streaks; after its end the last streak
// takes the tail with it and every node and streak goes back to the pools.
TEST_F(OrbTail, MovingOrbStreamsThenEnds) {
    BtlTask *t = EftOrbTail_Create(0, 3);
    ASSERT_TRUE(t);
    Fake_Weapon().speed[0] = kOne;
    int drawn = 0;
    for (int f = 0; f < 10; f++) {
        const Vec4 p = P(f * 2, 0, 200);
        EftOrbTail_SetPos(t, &p);
        drawn += static_cast<int>(Frame().size());
    }
    EXPECT_EQ(W(t)->nodeCount, 6);
    EXPECT_TRUE(W(t)->streakHead);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(EftOrbTail_End(t), 1);
    int f = 0;
    while (!(t->bits & kBtlTaskDead) && f < 200) {
        Frame();
        f++;
    }
    ASSERT_LT(f, 200);
    Frame();  // reaped
    for (const EftOrbTailNode &n : EftOrbTail_GetMgr()->node) EXPECT_EQ(n.used, 0);
    for (const EftOrbTailStreak &s : EftOrbTail_GetMgr()->streak) EXPECT_EQ(s.flags, 0);
    EXPECT_EQ(EftOrbTail_Burst(t), 0);
}
}  // namespace
