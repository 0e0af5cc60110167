// Linked node strips and particle groups: the record checks and lists, placing along the segment,
// the shared node pool, stop, kill and delays, keys, ring emission and the slot count, the sheet
// step, texture entries past the set, warping, and the writers the two families share.
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_prim_files.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using namespace eft_prim_files;

float H(f32 v) { return std::bit_cast<float>(v.bits); }
f32 Fr(float v) { return f32{std::bit_cast<u32>(v)}; }

class LinkTest : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(97);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftLinkMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPart10MgrClass, 0));
        ASSERT_TRUE(EftLink_GetMgr());
        ASSERT_TRUE(EftPart10_GetMgr());
        def = EftPrimFile_PlainLink();
        col = EftPrimFile_WhiteLinkColours();
        gdef = EftPrimFile_PlainGroup();
        set = EftLinkTexSet{};
        set.count = kEftLinkTexEntries;
        arg = EftLinkArg{};
        arg.def = Port_Addr(&def);
        arg.def2 = Port_Addr(&col);
        arg.tex = Port_Addr(&set);
        arg.pos = P(0, 0, 100);
        arg.pos2 = P(45, 0, 100);
        arg.size = kOne;
        arg.objId = 1;
        garg = EftPart10Arg{};
        garg.def = Port_Addr(&gdef);
        garg.def2 = Port_Addr(&col);
        garg.tex = Port_Addr(&set);
        garg.pos = P(0, 0, 100);
        garg.dir = P(0, 0, 1);
        garg.size = kOne;
        garg.objId = 1;
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftLink_GetMgr());
        EXPECT_FALSE(EftPart10_GetMgr());
        EftFamily_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftLinkWork *W(BtlTask *t) { return Port_Ptr<EftLinkWork>(t->work); }
    static EftPart10 *G(BtlTask *t) { return Port_Ptr<EftPart10>(t->work); }
    static std::vector<EftLinkNode *> Nodes(BtlTask *t) {
        std::vector<EftLinkNode *> v;
        for (GAddr a = W(t)->head; a; a = Port_Ptr<EftLinkNode>(a)->next) v.push_back(Port_Ptr<EftLinkNode>(a));
        return v;
    }
    static std::vector<EftPart10Ptcl *> Ptcls(BtlTask *t) {
        std::vector<EftPart10Ptcl *> v;
        for (GAddr g = G(t)->groupHead; g; g = Port_Ptr<EftPart10Grp>(g)->next)
            for (GAddr a = Port_Ptr<EftPart10Grp>(g)->head; a; a = Port_Ptr<EftPart10Ptcl>(a)->next)
                v.push_back(Port_Ptr<EftPart10Ptcl>(a));
        return v;
    }
    static int UsedNodes() {
        int n = 0;
        for (const EftLinkNode &x : EftLink_GetMgr()->node) n += x.flags != 0;
        return n;
    }
    static int UsedPtcls() {
        int n = 0;
        for (const EftPart10Ptcl &x : EftPart10_GetMgr()->ptcl) n += x.flags != 0;
        return n;
    }
    static int UsedGroups() {
        int n = 0;
        for (const EftPart10Grp &x : EftPart10_GetMgr()->grp) n += x.flags != 0;
        return n;
    }
    void Update() {
        Ot_Reset();
        BtlTaskList_Update(root);
    }
    void Frame() {
        Update();
        BtlTaskList_Draw(root);
        set.kept = 0;
    }
    void Updates(int n) {
        for (int i = 0; i < n; i++) Update();
    }
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftLinkDef sDef{};
    static inline EftLinkDef2 sCol{};
    static inline EftPart10Def sGdef{};
    static inline EftLinkTexSet sSet{};
    static inline EftLinkArg sArg{};
    static inline EftPart10Arg sGarg{};
    EftLinkDef &def = sDef;
    EftLinkDef2 &col = sCol;
    EftPart10Def &gdef = sGdef;
    EftLinkTexSet &set = sSet;
    EftLinkArg &arg = sArg;
    EftPart10Arg &garg = sGarg;
    BtlTaskList *root = nullptr;
};

// ---- records and lists --------------------------------------------------------------------------------

// A refused record makes no effect and says so at most once per family and fault.
TEST_F(LinkTest, RefusedRecordsMakeNoEffect) {
    struct Case {
        const char *name;
        u32 defBytes, colBytes;
        u8 layer;
        bool ok;
    } strips[] = {{"plain", 420, 304, 0, true},
                  {"layer 3 is the last", 420, 304, 3, true},
                  {"layer 4", 420, 304, 4, false},
                  {"definition one byte short", 419, 304, 0, false},
                  {"colours one byte short", 420, 303, 0, false}},
      groups[] = {{"plain", 528, 304, 0, true},
                  {"layer 4", 528, 304, 4, false},
                  {"definition one byte short", 527, 304, 0, false},
                  {"colours one byte short", 528, 303, 0, false}};
    for (const Case &c : strips) {
        def.layer = c.layer;
        testing::internal::CaptureStderr();
        BtlTask *a = EftLink_CreateSized(&arg, c.defBytes, c.colBytes);
        BtlTask *b = EftLink_CreateSized(&arg, c.defBytes, c.colBytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a != nullptr, c.ok) << c.name;
        EXPECT_EQ(b != nullptr, c.ok) << c.name;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << c.name << err;
        // One line per kind of fault: a second short record says nothing more.
        if (!err.empty()) {
            EXPECT_EQ(err.find("qor: effect: strip"), 0u) << c.name << err;
        }
        EftLink_Kill(a);
        EftLink_Kill(b);
        Update();
    }
    for (const Case &c : groups) {
        gdef.layer = c.layer;
        testing::internal::CaptureStderr();
        BtlTask *a = EftPart10_CreateSized(&garg, c.defBytes, c.colBytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(a != nullptr, c.ok) << c.name;
        if (!err.empty()) {
            EXPECT_EQ(err.find("qor: effect: particle group"), 0u) << c.name << err;
        }
        EftPart10_Kill(a);
        Update();
    }
    EXPECT_FALSE(EftLink_Create(nullptr));
    EXPECT_FALSE(EftPart10_Create(nullptr));
}

// Six strips and twelve groups fill their lists; a handle of the other family, or of the manager,
// is refused by every control operation.
TEST_F(LinkTest, ListsFillAndForeignHandlesAreRefused) {
    std::vector<BtlTask *> s, g;
    for (int i = 0; i < kEftLinkEffects; i++) s.push_back(EftLink_Create(&arg));
    for (int i = 0; i < kEftPart10Effects; i++) g.push_back(EftPart10_Create(&garg));
    for (BtlTask *x : s) ASSERT_TRUE(x);
    for (BtlTask *x : g) ASSERT_TRUE(x);
    EXPECT_FALSE(EftLink_Create(&arg)) << "the 7th strip";
    EXPECT_FALSE(EftPart10_Create(&garg)) << "the 13th group";
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    for (BtlTask *foreign : {g[0], mgr}) {
        EXPECT_EQ(EftLink_IsAlive(foreign), 0);
        EXPECT_EQ(EftLink_Stop(foreign), 0);
        EXPECT_EQ(EftLink_SetType(foreign, 3), 0);
    }
    for (BtlTask *foreign : {s[0], mgr}) {
        EXPECT_EQ(EftPart10_IsAlive(foreign), 0);
        EXPECT_EQ(EftPart10_Kill(foreign), 0);
        EXPECT_EQ(EftPart10_SetKind(foreign, 3), 0);
    }
    EXPECT_EQ(G(g[0])->flags & kPart10Killed, 0);
    // SetType answers 1 for a strip that is no longer alive, and writes nothing.
    W(s[1])->flags &= ~kLinkAlive;
    EXPECT_EQ(EftLink_SetType(s[1], 4), 1);
    EXPECT_EQ(W(s[1])->type, 0);
    EXPECT_EQ(EftLink_SetType(s[2], 4), 1);
    EXPECT_EQ(W(s[2])->type, 4);
}

// ---- strips -------------------------------------------------------------------------------------------

// A segment of 45 at spacing 10 holds 4 nodes at 0, 10, 20, 30 along it; when they die they are
// laid again in their places, so the chain keeps its length.
TEST_F(LinkTest, NodesAreLaidOnePerSpacingAndRespawnInPlace) {
    BtlTask *t = EftLink_Create(&arg);
    Update();
    std::vector<EftLinkNode *> n = Nodes(t);
    ASSERT_EQ(n.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(H(n[i]->origin.x), 10.0f * i, 1e-4f) << i;
        EXPECT_EQ(H(n[i]->origin.z), 100.0f) << i;
        EXPECT_TRUE(n[i]->flags & kLinkNodeVisible) << i;
    }
    Updates(40);
    EXPECT_EQ(Nodes(t), n) << "the same pool nodes, in the same order";
    EXPECT_EQ(UsedNodes(), 4);
}

// Equal ends place nothing: living nodes age out and are freed, and the strip runs on. Moving an
// end does not move living nodes.
TEST_F(LinkTest, EqualEndsLetNodesAgeOut) {
    BtlTask *t = EftLink_Create(&arg);
    Update();
    const Vec4 at = P(0, 0, 100);
    const Vec4 far = P(0, 50, 100);
    EftLink_SetPos2(t, &far);
    Update();
    EXPECT_NEAR(H(Nodes(t)[1]->origin.x), 10.0f, 1e-4f) << "a living node keeps its place";
    EftLink_SetPos2(t, &at);
    Updates(31);
    EXPECT_TRUE(Nodes(t).empty());
    EXPECT_EQ(UsedNodes(), 0);
    EXPECT_EQ(EftLink_IsAlive(t), 1);
}

// Four strips of 50 positions take the pool of 200; a fifth finds none and takes none from the
// others; when one ends, the next placing takes its nodes.
TEST_F(LinkTest, NodePoolIsSharedWithoutEviction) {
    arg.pos2 = P(500, 0, 100);
    std::vector<BtlTask *> s;
    for (int i = 0; i < 5; i++) s.push_back(EftLink_Create(&arg));
    Update();
    std::vector<size_t> sizes;
    for (BtlTask *x : s) sizes.push_back(Nodes(x).size());
    EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 50, 50, 0}));
    EftLink_Kill(s[0]);
    Update();
    Update();
    EXPECT_EQ(Nodes(s[4]).size(), 50u);
    EXPECT_EQ(UsedNodes(), kEftLinkNodes);
}

// SetDelay takes frames over 30: a request of 30 frames waits one update.
TEST_F(LinkTest, SetDelayThirtyWaitsOneFrame) {
    BtlTask *t = EftLink_Create(&arg);
    EftLink_SetDelay(t, f32::fromInt(30));
    Update();
    EXPECT_TRUE(Nodes(t).empty());
    Update();
    EXPECT_EQ(Nodes(t).size(), 4u);
}

// Stop once: the second Stop does nothing, in both families. Without a stop delay or fade a strip
// ends once its last node has gone; a kill ends it at the next update with every node freed.
TEST_F(LinkTest, SecondStopDoesNothing) {
    BtlTask *s = EftLink_Create(&arg);
    BtlTask *g = EftPart10_Create(&garg);
    EftLink_SetFade(s, f32::fromInt(10));
    EftPart10_SetFade(g, f32::fromInt(10));
    EXPECT_EQ(EftLink_Stop(s), 1);
    EXPECT_EQ(EftPart10_Stop(g), 1);
    const s32 sf = W(s)->flags, gf = G(g)->flags;
    EXPECT_EQ(sf & (kLinkFading | kLinkStopAsked | kLinkEnding), kLinkFading | kLinkStopAsked);
    EXPECT_EQ(gf & (kPart10Fading | kPart10StopAsked | kPart10Ending), kPart10Fading | kPart10StopAsked);
    // Were they heard, these would now end at once, or hold first.
    EftLink_SetFade(s, kZero);
    EftPart10_SetHold(g, f32::fromInt(5));
    EXPECT_EQ(EftLink_Stop(s), 1);
    EXPECT_EQ(EftPart10_Stop(g), 1);
    EXPECT_EQ(W(s)->flags, sf);
    EXPECT_EQ(G(g)->flags, gf);
    EftPart10_SetFade(g, f32::fromInt(3));
    EXPECT_EQ(H(G(g)->fadeTime), 10.0f) << "a group's fade is fixed once it stopped";

    BtlTask *e = EftLink_Create(&arg);
    Update();
    EftLink_Stop(e);
    Updates(28);
    EXPECT_EQ(EftLink_IsAlive(e), 1) << "its nodes live a second";
    Update();
    EXPECT_EQ(EftLink_IsAlive(e), 0);
    BtlTask *k = EftLink_Create(&arg);
    Update();
    EftLink_Kill(k);
    EXPECT_EQ(EftLink_IsAlive(k), 1) << "alive until its next update";
    const int before = UsedNodes();
    Update();
    EXPECT_EQ(EftLink_IsAlive(k), 0);
    EXPECT_EQ(UsedNodes(), before - 4);
}

// With key animation and a split of 0, keys start in segment 2 (key 1 towards key 2) in both
// families; a split of one half starts in segment 1.
TEST_F(LinkTest, KeySplitZeroStartsInSegmentTwo) {
    def.flags |= kLinkDefKeyed;
    gdef.flags |= kPart10DefKeyed;
    for (int k = 0; k < 3; k++) {
        def.ofsX[k] = f32::fromInt(10 * (k + 1));
        gdef.scaleX[k] = f32::fromInt(10 * (k + 1));
    }
    struct Case {
        f32 split;
        bool second;
        float delta;
    } cases[] = {{kZero, true, 10.0f}, {kHalf, false, 10.0f}};
    for (const Case &c : cases) {
        def.keySplit = c.split;
        gdef.keyMid = c.split;
        BtlTask *s = EftLink_Create(&arg);
        BtlTask *g = EftPart10_Create(&garg);
        EXPECT_EQ((W(s)->flags & kLinkSecondKeys) != 0, c.second);
        EXPECT_EQ((G(g)->flags & kPart10SecondKeys) != 0, c.second);
        EXPECT_EQ(H(W(s)->delta.ofsX), c.delta);
        EXPECT_EQ(H(G(g)->delta.scaleX), c.delta);
        Update();
        EXPECT_EQ(H(W(s)->cur.ofsX), c.second ? 20.0f : 10.0f) << "the segment's first key at time 0";
        EftLink_Kill(s);
        EftPart10_Kill(g);
        Update();
    }
}

// A sheet of 2 x 2 steps its frame every texStep frames; a texStep of 0 leaves it on its frame
// instead of dividing by 0, in both families.
TEST_F(LinkTest, TexStepZeroHoldsTheSheet) {
    def.cols = def.rows = 2;
    gdef.texCols = gdef.texRows = 2;
    for (int step : {1, 0}) {
        def.texStep = static_cast<u8>(step);
        gdef.texStep = static_cast<u8>(step);
        BtlTask *s = EftLink_Create(&arg);
        BtlTask *g = EftPart10_Create(&garg);
        Updates(3);
        const float want = step ? 3.0f : 0.0f;
        EXPECT_EQ(H(Nodes(s)[0]->texFrame), want) << step;
        EXPECT_EQ(H(Ptcls(g)[0]->texFrame), want) << step;
        EXPECT_EQ(H(Nodes(s)[0]->uv1.y), step ? 1.0f : 0.5f) << "frame 2 lies in the second row";
        EftLink_Kill(s);
        EftPart10_Kill(g);
        Update();
    }
}

// Image and palette entries that add up past the set of 16 build and draw nothing, with one line
// per family; entries inside it draw.
TEST_F(LinkTest, EntriesPastTheSetDrawNothing) {
    struct Case {
        int a, b;
        bool drawn;
    } cases[] = {{10, 9, false}, {16, 0, false}, {7, 7, true}, {7, 8, true}};
    arg.pos2 = P(0, 0, 115);  // along the view: the nodes face the camera
    testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        arg.frame = c.a;
        arg.clutFrame = c.b;
        garg.texIdxA = c.a == c.b ? c.a : c.a + c.b;
        BtlTask *s = EftLink_Create(&arg);
        BtlTask *g = EftPart10_Create(&garg);
        gdef.drawMode = kPart10DrawSprite;
        set.kept = 0;
        Frame();
        EXPECT_EQ(!AllLinked().empty(), c.drawn) << c.a << "+" << c.b;
        EftLink_Kill(s);
        EftPart10_Kill(g);
        Update();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("qor: effect: strip texture"), std::string::npos) << err;
    EXPECT_NE(err.find("qor: effect: particle group texture"), std::string::npos) << err;
}

// ---- particle groups ----------------------------------------------------------------------------------

// Rings from..to of `count` slots: every ring from the first to the last, both included; ringTo
// 1.0 emits rings 0 to count (ring count on ring 0's elevation); rings on the equator have no z.
TEST_F(LinkTest, RingsFromFirstToLastBothIncluded) {
    struct Case {
        const char *name;
        float count, from, to;
        int groups;
    } cases[] = {
        {"equator only", 4, 0, 0, 4},
        {"ringTo 1.0", 4, 0, 1, 20},
        {"a count of 4.9 truncates", 4.9f, 0, 1, 20},
        {"one middle ring", 4, 0.5f, 0.5f, 4},
        {"from past to", 4, 0.75f, 0.5f, 0},
    };
    for (const Case &c : cases) {
        Keys(gdef.count, Fr(c.count));
        gdef.ringFrom = Fr(c.from);
        gdef.ringTo = Fr(c.to);
        BtlTask *g = EftPart10_Create(&garg);
        Update();
        EXPECT_EQ(EftPart10_GroupCount(G(g)), c.groups) << c.name;
        EXPECT_EQ(EftPart10_PtclCount(G(g)), c.groups) << c.name;
        if (c.to == 0.0f) {
            for (EftPart10Ptcl *p : Ptcls(g)) EXPECT_EQ(H(p->dir.z), 0.0f) << c.name;
        }
        if (c.groups == 20 && c.count == 4) {
            const std::vector<EftPart10Ptcl *> p = Ptcls(g);
            EXPECT_NEAR(H(p[16]->dir.z), H(p[0]->dir.z), 1e-5f) << "ring 4 lies on ring 0";
        }
        EftPart10_Kill(g);
        Update();
        EXPECT_EQ(UsedGroups(), 0) << c.name;
        EXPECT_EQ(UsedPtcls(), 0) << c.name;
    }
}

// A count that truncates to 0 or less emits nothing; when the count falls so, the groups empty out
// and are freed, and a stopped effect then finishes.
TEST_F(LinkTest, CountTruncatingToZeroEmitsNothing) {
    for (float count : {0.9f, 0.0f, -3.0f}) {
        Keys(gdef.count, Fr(count));
        BtlTask *g = EftPart10_Create(&garg);
        Updates(2);
        EXPECT_EQ(EftPart10_GroupCount(G(g)), 0) << count;
        EXPECT_EQ(UsedPtcls(), 0) << count;
        EftPart10_Kill(g);
        Update();
    }
    Keys(gdef.count, f32::fromInt(4));
    BtlTask *g = EftPart10_Create(&garg);
    Update();
    ASSERT_EQ(UsedGroups(), 4);
    G(g)->count = Fr(0.5f);
    Updates(30);
    EXPECT_EQ(UsedGroups(), 0);
    EXPECT_EQ(UsedPtcls(), 0);
    EXPECT_EQ(EftPart10_IsAlive(g), 1) << "emitting nothing, not stopped";
    EftPart10_Stop(g);
    Update();
    EXPECT_EQ(EftPart10_IsAlive(g), 0);
}

// A growing count adds slots at the end of the walk; the turning machinery takes the middle values
// at spinMid.
TEST_F(LinkTest, CountGrowsOverTheSpinTime) {
    gdef.flags |= kPart10DefSpin;
    gdef.count[0] = f32::fromInt(2);
    gdef.count[1] = gdef.count[2] = Fr(9.5f);  // 0.5 a frame over the first 15 frames
    gdef.spinTime = kOne;
    gdef.spinMid = kHalf;
    BtlTask *g = EftPart10_Create(&garg);
    Update();
    EXPECT_EQ(EftPart10_GroupCount(G(g)), 2) << "count 2.5 in the first update";
    Updates(2);
    EXPECT_EQ(EftPart10_GroupCount(G(g)), 3) << "count 3.5";
    Updates(12);
    EXPECT_EQ(H(G(g)->count), 9.5f);
    EXPECT_EQ(EftPart10_GroupCount(G(g)), 9);
    Updates(5);
    EXPECT_EQ(H(G(g)->count), 9.5f) << "the end value is the middle one";
}

// Warp moves every stored corner by the change of position (not by the new position itself).
TEST_F(LinkTest, WarpShiftsCornersByTheChange) {
    BtlTask *g = EftPart10_Create(&garg);
    Update();
    std::vector<Vec4> before;
    for (EftPart10Ptcl *p : Ptcls(g))
        for (const Vec4 &c : p->corner) before.push_back(c);
    ASSERT_EQ(before.size(), 16u);
    const Vec4 to = P(10, -5, 100);
    EXPECT_EQ(EftPart10_Warp(g, &to), 1);
    size_t i = 0;
    for (EftPart10Ptcl *p : Ptcls(g))
        for (const Vec4 &c : p->corner) {
            EXPECT_NEAR(H(c.x), H(before[i].x) + 10, 1e-3f);
            EXPECT_NEAR(H(c.y), H(before[i].y) - 5, 1e-3f);
            EXPECT_EQ(H(c.z), H(before[i].z));
            i++;
        }
    EXPECT_EQ(H(G(g)->arg.pos.x), 10.0f);
}

// Particles fly out from the centre and are drawn as quads or sprites by drawMode; a kill frees
// every particle and group in the next update.
TEST_F(LinkTest, ParticlesFlyOutAndDrawByMode) {
    Keys(gdef.drift, kOne);
    BtlTask *g = EftPart10_Create(&garg);
    Update();
    Update();
    const EftPart10Ptcl *p = Ptcls(g)[0];
    EXPECT_NEAR(H(Vec3_Length(&p->pos)), 22.0f, 1e-4f) << "20 plus two frames of drift";
    struct Case {
        u8 mode;
        int flags;
        u32 tag;
    } cases[] = {{0, 0, 0x20000008u}, {kPart10DrawSprite, 0, 0x20000007u}};
    for (const Case &c : cases) {
        gdef.drawMode = c.mode;
        gdef.flags = c.flags;
        Frame();
        const std::vector<At> all = AllLinked();
        ASSERT_FALSE(all.empty()) << int(c.mode);
        for (const At &a : all) EXPECT_EQ(Rd32(a.p, 0), c.tag) << int(c.mode);
    }
    EftPart10_Kill(g);
    Update();
    EXPECT_EQ(UsedPtcls(), 0);
    EXPECT_EQ(UsedGroups(), 0);
    EXPECT_EQ(EftFamily_Count(EftFamilyId::Part10), 0);
}

// ---- the writers ----------------------------------------------------------------------------------

// The sprite writer: a 128-byte packet, flat strip, context by layer, depth with its low byte
// cleared (0xFFFF00 without depth); under two pixels across it writes nothing. The quad writer: a
// 144-byte Gouraud strip in the bucket of its depths.
TEST_F(LinkTest, SpriteAndQuadPackets) {
    const View *view = EftGfx_Neighbours()->view();
    ASSERT_TRUE(view);
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    const Vec4 at = P(0, 0, 100), white = Rgba(255, 255, 255, 128);
    Mtx44 id;
    Mtx_StoreIdentity(&id);
    struct Case {
        int layer, noDepth;
        u64 regs, prim;
        u32 z;
    } cases[] = {{0, 0, 0xF42424242160ull, 0x54, 0x28F00u}, {2, 1, 0xF42424242170ull, 0x254, 0xFFFF00u}};
    for (const Case &c : cases) {
        Ot_Reset();
        EftLink_DrawBillboard(&at, f32::fromInt(64), f32::fromInt(64), &white, 0, 0, kZero, kZero, kOne, kOne, kZero,
                              c.layer, c.noDepth, 0xABC, &id);
        const std::vector<At> all = AllLinked();
        ASSERT_EQ(all.size(), 1u);
        const u8 *q = all[0].p;
        EXPECT_EQ(Rd32(q, 0), 0x20000007u);
        EXPECT_EQ(Rd32(q, 12), 0x50000007u);
        EXPECT_EQ(Rd64(q, 16), 0xC400000000008001ull);
        EXPECT_EQ(Rd64(q, 24), c.regs);
        EXPECT_EQ(Rd64(q, 32), c.prim);
        EXPECT_EQ(Rd64(q, 40), 0xABCu);
        EXPECT_EQ(static_cast<u32>(Rd64(q, 64) >> 32) & 0xFFFFFFu, c.z) << c.layer;
        EXPECT_EQ(all[0].bucket, 0x28F5C >> 8) << "the bucket always from the depth";
    }
    Ot_Reset();
    const Vec4 far = P(0, 0, 1000);
    EftLink_DrawBillboard(&far, f32::fromInt(3), f32::fromInt(3), &white, 0, 0, kZero, kZero, kOne, kOne, kZero, 0, 0,
                          0, &id);
    EXPECT_TRUE(AllLinked().empty()) << "a sprite under two pixels";
    Vec4 c[4] = {P(-2, -2, 100), P(-2, 2, 100), P(2, -2, 100), P(2, 2, 100)};
    Vec4 uv0, uv1;
    EftLink_StartUv(&uv0, &uv1, false);
    EftLink_DrawQuad(c, &uv0, &uv1, &white, 1, 0xABC, 0);
    const std::vector<At> all = AllLinked();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(Rd32(all[0].p, 0), 0x20000008u);
    EXPECT_EQ(Rd64(all[0].p, 24), 0x42142142142160ull);
    EXPECT_EQ(all[0].bucket, (4 * 0x28F5C) >> 10);
    Vu0Cur_Pop();
}
}  // namespace
