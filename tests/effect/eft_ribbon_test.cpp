#include "battle/effect/eft_ribbon.h"

#include <bit>
#include <cmath>

#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"

namespace {
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class Ribbon : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRibbonMgrClass, 0));
        ASSERT_TRUE(EftRibbon_GetMgr());
        prm = EftRibbonPrm{};
        anim = EftRbnAnim{};
        for (int k = 0; k < 3; k++) {
            prm.width[k] = f32::fromInt(2);
            anim.color[k] = Rgba(200, 100, 50, 128);
        }
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftRibbon_GetMgr());
        EftDrawTest::TearDown();
    }
    BtlTask *Make(int kind, const Vec4 &pos) {
        prm.kind = static_cast<u8>(kind);
        arg = EftRibbonArg{};
        arg.pos = pos;
        arg.type = 3;
        arg.chr = 5;
        arg.size = kOne;
        arg.prm = Port_Addr(&prm);
        arg.anim = Port_Addr(&anim);
        return EftRibbon_Create(&arg);
    }
    static EftRibbon *R(BtlTask *t) { return Port_Ptr<EftRibbon>(t->work); }
    // Packets of one frame: triangles (7 quadwords) and sprites (8).
    struct Drawn {
        int tris = 0, sprites = 0;
    };
    Drawn Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        Drawn d;
        for (const At &a : AllLinked()) {
            const u32 qwc = Rd32(a.p, 0) & 0xFFFF;
            if (qwc == 7) d.tris++;
            if (qwc == 8) d.sprites++;
        }
        return d;
    }
    BtlTaskList *root = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftRibbonPrm sPrm{};
    static inline EftRbnAnim sAnim{};
    EftRibbonPrm &prm = sPrm;
    EftRbnAnim &anim = sAnim;
    static inline EftRibbonArg sArg{};
    EftRibbonArg &arg = sArg;
};

struct StripCase {
    const char *name;
    int length;
    int depth;
    int nodes;
};
void PrintTo(const StripCase &c, std::ostream *os) { *os << c.name; }
class RibbonStrip : public Ribbon, public ::testing::WithParamInterface<StripCase> {};

// A strip wants length / 60 + 4 nodes; all but the last lie a step of length / count apart from
// the start, the last at the end point, so the last segment is two steps long.
TEST_P(RibbonStrip, NodesAlongTheStrip) {
    const StripCase &c = GetParam();
    BtlTask *t = Make(0, P(-c.length / 2, 0, c.depth));
    ASSERT_TRUE(t);
    const Vec4 end = P(c.length - c.length / 2, 0, c.depth);
    ASSERT_EQ(EftRibbon_SetEnd(t, &end, 0), 1);
    const Drawn d = Frame();
    EftRibbon *r = R(t);
    ASSERT_EQ(r->numNodes, c.nodes);
    const float step = static_cast<float>(c.length) / static_cast<float>(c.nodes);
    int i = 0;
    for (GAddr a = r->head; a; a = Port_Ptr<EftRibbonNode>(a)->next, i++) {
        const EftRibbonNode *n = Port_Ptr<EftRibbonNode>(a);
        const float want = i < c.nodes - 1 ? i * step : static_cast<float>(c.length);
        EXPECT_NEAR(H(n->pos.x) + c.length / 2, want, 0.01f) << "node " << i;
        EXPECT_EQ(n->tex, i == 0 ? 0 : i < c.nodes - 2 ? 1 : 2) << "node " << i;
    }
    EXPECT_EQ(i, c.nodes);
    EXPECT_EQ(d.tris, 2 * (c.nodes - 1));
    EXPECT_EQ(d.sprites, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RibbonStrip,
                         ::testing::Values(StripCase{"long300", 300, 200, 9}, StripCase{"short30", 30, 200, 4},
                                           StripCase{"capped2000", 2000, 3000, 32}),
                         [](const auto &i) { return std::string(i.param.name); });

// Kind 2 follows the moving point; at a right-angle bend the segment becomes three joint sprites.
TEST_F(Ribbon, JointedBendDrawsThreeSpritesAndNoQuad) {
    BtlTask *t = Make(2, P(0, 20, 100));
    ASSERT_TRUE(t);
    const Vec4 ends[3] = {P(0, 20, 100), P(0, 0, 100), P(20, 0, 100)};
    Drawn d;
    for (const Vec4 &e : ends) {
        ASSERT_EQ(EftRibbon_SetEnd(t, &e, 0), 1);
        d = Frame();
    }
    EXPECT_EQ(R(t)->numNodes, 3);
    EXPECT_EQ(d.tris, 2);  // the straight first segment
    EXPECT_EQ(d.sprites, 3);

}

TEST_F(Ribbon, ControlOperationsCheckTheirTask) {
    BtlTask *t = Make(0, P(0, 0, 100));
    ASSERT_TRUE(t);
    const int max = R(t)->maxNodes;
    EXPECT_EQ(EftRibbon_SetMaxNodes(t, 2), 0);
    EXPECT_EQ(R(t)->maxNodes, max);
    EXPECT_EQ(EftRibbon_SetMaxNodes(t, 3), 1);
    EXPECT_EQ(R(t)->maxNodes, 3);
    static BtlTask other{};
    struct {
        BtlTask *task;
        int want;
    } cases[] = {{t, 1}, {nullptr, 0}, {&other, 0}};
    for (const auto &c : cases) {
        const Vec4 p = P(1, 2, 3);
        EXPECT_EQ(EftRibbon_SetPos(c.task, &p), c.want);
        EXPECT_EQ(EftRibbon_SetSize(c.task, kOne), c.want);
        EXPECT_EQ(EftRibbon_SetType(c.task, 3), c.want);
        EXPECT_EQ(EftRibbon_IsAlive(c.task), c.want);
    }
    // Texture slots and entries outside their tables are refused.
    static EftAeTexSet16 set{};
    EXPECT_EQ(EftRibbon_SetTexFrame(t, 4, &set, 0, 0), 0);
    EXPECT_EQ(EftRibbon_SetTexFrame(t, 0, &set, 16, 0), 0);
    EXPECT_EQ(EftRibbon_SetTexFrame(t, 0, &set, 0, 14), 0);
    EXPECT_EQ(EftRibbon_SetTexFrame(t, 0, &set, 1, 2), 1);
    EXPECT_EQ(R(t)->arg.texBase, 2);
}

// Without fade-out the ribbon vanishes the first frame after its fade delay.
TEST_F(Ribbon, StopWithoutFadeOutEndsAfterFadeDelay) {
    BtlTask *t = Make(1, P(0, 0, 100));
    ASSERT_TRUE(t);
    Frame();
    EftRibbon_SetFadeDelay(t, f32::fromInt(2));
    ASSERT_EQ(EftRibbon_Stop(t), 1);
    std::vector<int> dead;
    for (int k = 0; k < 3; k++) {
        Frame();
        dead.push_back(t->bits & kBtlTaskDead);
    }
    EXPECT_EQ(dead, (std::vector<int>{0, 0, 1}));
}

// Texture entries past the set's end are refused at creation; a full task list gives null; an
// exhausted node pool leaves later ribbons without nodes, which then draw nothing.
TEST_F(Ribbon, LimitsOfSetsTasksAndNodes) {
    BtlTask *first = Make(0, P(0, 0, 100));
    ASSERT_TRUE(first);
    arg.texBase = 13;  // four slots from 13 leave the 16 entries
    EXPECT_FALSE(EftRibbon_Create(&arg));
    arg.texBase = 12;
    BtlTask *second = EftRibbon_Create(&arg);
    ASSERT_TRUE(second);
    EftRibbon_Kill(first);
    EftRibbon_Kill(second);
    Frame();  // marked dead
    Frame();  // reaped

    std::vector<BtlTask *> all;
    for (int i = 0; i < kEftRibbonTasks; i++) {
        BtlTask *t = Make(0, P(-1000, 0, 100));
        ASSERT_TRUE(t) << i;
        const Vec4 end = P(1000, 0, 100);
        EftRibbon_SetEnd(t, &end, 0);
        EftRibbon_SetSize(t, kZero);  // zero width: nothing but the node use matters
        all.push_back(t);
    }
    EXPECT_FALSE(Make(0, P(0, 0, 100)));
    const Drawn d = Frame();
    // 32 nodes each: 15 full ribbons, the 16th gets the last 20, the rest none.
    EXPECT_EQ(R(all[14])->numNodes, 32);
    EXPECT_EQ(R(all[15])->numNodes, 20);
    EXPECT_EQ(R(all[16])->numNodes, 0);
    EXPECT_EQ(R(all[16])->head, 0u);
    (void)d;
    // Ending a ribbon gives its nodes back to the ones still waiting, in walk order.
    EftRibbon_Kill(all[0]);
    Frame();
    Frame();
    EXPECT_EQ(R(all[15])->numNodes, 32);
    EXPECT_EQ(R(all[16])->numNodes, 20);
    EXPECT_NE(R(all[16])->head, 0u);
}
}  // namespace
