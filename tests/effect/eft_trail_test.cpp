// Trails: the starts (history, counts in a split screen, the owned defaults), the handle checks,
// speed and turn growth, life, the ending width, the table's once-a-frame upload, the stop gate,
// and the ribbon with its joint sprites.
#include "battle/effect_chara/eft_trail.h"

#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "gfx/ot.h"
#include "support/eft_files.h"

namespace {
float Hf(f32 v) { return std::bit_cast<float>(v.bits); }
f32 F(int v) { return f32::fromInt(v); }

int sSplit;
const EftTrailNeighbours kN = {[] { return sSplit; }};

class Trails : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        sSplit = 0;
        EftTrail_SetNeighboursForTest(&kN);
        root = BtlTaskList_CreateRoot(1, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftTrailMgrClass, 0));
        ASSERT_TRUE(EftTrail_GetMgr());
        // The manager's table: four textures from one file.
        const auto file = EftTexFile(
            4, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        s32 count = 0;
        ASSERT_EQ(EftTexSet_LoadSized(Tbl()->tex, &count, 4, EftHeapBytes(file), static_cast<u32>(file.size())), 4);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftTrail_GetMgr());
        EftTrail_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftTrailTexTbl *Tbl() { return &EftTrail_GetMgr()->tbl; }
    static EftTrail *W(BtlTask *t) { return Port_Ptr<EftTrail>(t->work); }
    BtlTask *Owned(const Vec4 &at, f32 width = F(2)) {
        static const Vec4 kWhite{F(255), F(255), F(255), F(128)};
        return EftTrail_StartOwned(0, 1, &at, &kWhite, Port_Addr(Tbl()), width);
    }
    void Update() {
        Ot_Reset();
        EftVram_Reset();
        BtlTaskList_Update(root);
    }
    static bool Dead(BtlTask *t) { return t->bits & kBtlTaskDead; }
    BtlTaskList *root = nullptr;
    static inline Vec4 sTarget{};
};

// Start: the whole history at the head, the direction normalised, 20 points (15 in a split screen);
// StartOwned: 20 points (8 in a split screen), the owned defaults and the table's first textures.
TEST_F(Trails, StartsFillTheHistoryAndCountThePoints) {
    const struct {
        int split, started, owned;
    } cases[] = {{0, 20, 20}, {1, 15, 8}};
    for (const auto &c : cases) {
        sSplit = c.split;
        const Vec4 at = P(1, 2, 200), dir{kZero, F(3), kZero, kZero};
        BtlTask *s = EftTrail_Start(&at, &dir, 5, &sTarget, kOne, kHalf, kHalf, kZero);
        BtlTask *o = Owned(at);
        ASSERT_TRUE(s && o);
        EXPECT_EQ(W(s)->count, c.started);
        EXPECT_EQ(W(o)->count, c.owned);
        for (const Vec4 &p : W(s)->pts) EXPECT_EQ(p.y, F(2));
        EXPECT_NEAR(Hf(W(s)->dir.y), 1.0f, 1e-6f);
        EXPECT_EQ(W(s)->width, kZero) << "a started trail waits for its owner's width";
        EXPECT_EQ(W(s)->tbl, Port_Addr(Tbl()));
        EXPECT_EQ(W(o)->life, -1);
        EXPECT_EQ(W(o)->turn, F32(0x3E4CCCCC));
        EXPECT_EQ(W(o)->turnAccel, F32(0x3C23D70A));
        EXPECT_EQ(W(o)->width0, F(2));
        EXPECT_EQ(W(o)->objId, 1);
        EXPECT_EQ(W(o)->tex[3].image, Tbl()->tex[3].image);
        EftTrail_End(s, 0);
        EftTrail_End(o, 0);
        Update();
    }
    EXPECT_EQ(EftFamily_Count(EftFamilyId::Trail), 0);
    // The list holds 15.
    const Vec4 at = P(0, 0, 200);
    for (int i = 0; i < kEftTrails; i++) ASSERT_TRUE(Owned(at)) << i;
    EXPECT_FALSE(Owned(at));
}

// `speed` grows by `accel` each unstopped update and stops at 100.0; `turn` grows by `turnAccel`;
// nothing grows while the owner's effects stand still.
TEST_F(Trails, SpeedGrowsByAccelAndStopsAtOneHundred) {
    const Vec4 at = P(0, 0, 200), dir{kOne, kZero, kZero, kZero};
    BtlTask *t = EftTrail_Start(&at, &dir, -1, &sTarget, F(90), F(4), kZero, kHalf);
    ASSERT_TRUE(t);
    const int want[] = {94, 98, 100, 100};
    for (int s : want) {
        Update();
        EXPECT_EQ(W(t)->speed, F(s));
    }
    EXPECT_EQ(W(t)->turn, F(2));
    EftWorld().stoppedObj = 0;
    Update();
    EXPECT_EQ(W(t)->turn, F(2)) << "stopped";
    EXPECT_FALSE(Dead(t)) << "life -1 never runs out";
    EXPECT_EQ(W(t)->pos.x, kZero) << "the head moves only when set";
}

// The history moves one point a frame from the head; the direction turns toward the target by
// `turn`; life 1 ends on the first unstopped update.
TEST_F(Trails, HistoryFollowsTheHeadAndTheDirectionTurns) {
    const Vec4 at = P(0, 0, 200), dir{kOne, kZero, kZero, kZero};
    sTarget = P(0, 0, 400);
    BtlTask *t = EftTrail_Start(&at, &dir, -1, &sTarget, kZero, kZero, kOne, kZero);
    ASSERT_TRUE(t);
    for (int f = 1; f <= 3; f++) {
        const Vec4 p = P(f * 10, 0, 200);
        EXPECT_EQ(EftTrail_SetPos(t, &p), 1);
        Update();
        EXPECT_EQ(W(t)->pts[0].x, F(f * 10));
        EXPECT_EQ(W(t)->pts[f].x, kZero);
    }
    Vec4 got{};
    EXPECT_EQ(EftTrail_GetPos(t, &got), 1);
    EXPECT_EQ(got.x, F(30));
    EXPECT_GT(Hf(W(t)->dir.z), 0.5f) << "turned toward the target";
    EXPECT_NEAR(Hf(W(t)->dir.x) * Hf(W(t)->dir.x) + Hf(W(t)->dir.z) * Hf(W(t)->dir.z), 1.0f, 1e-5f);
    sTarget = Vec4{};

    BtlTask *once = EftTrail_Start(&at, &dir, 1, nullptr, kZero, kZero, kZero, kZero);
    ASSERT_TRUE(once);
    EftWorld().stoppedObj = 0;
    Update();
    EXPECT_FALSE(Dead(once)) << "a stopped update does not count";
    EftWorld().stoppedObj = -99;
    Update();
    EXPECT_EQ(EftFamily_Count(EftFamilyId::Trail), 1) << "life 1 ends on its first unstopped update";
}

// An ending trail of width 2.0 over 10 frames loses 0.2 a frame and ends on its tenth ending
// update; an ending over 0 frames (or fewer) ends at once. Handles: null, foreign and dead ones do
// nothing.
TEST_F(Trails, EndingWidthAndHandles) {
    const Vec4 at = P(0, 0, 200);
    BtlTask *t = Owned(at, F(2));
    ASSERT_TRUE(t);
    EXPECT_EQ(EftTrail_End(t, 10), 1);
    for (int f = 1; f <= 9; f++) {
        Update();
        ASSERT_FALSE(Dead(t)) << f;
        EXPECT_NEAR(Hf(W(t)->width), 2.0f - 0.2f * f, 1e-5f);
    }
    Update();
    EXPECT_EQ(EftFamily_Count(EftFamilyId::Trail), 0) << "the tenth";

    for (int frames : {0, -3}) {
        BtlTask *e = Owned(at, kZero);
        ASSERT_TRUE(e);
        EftTrail_End(e, frames);
        Update();
        EXPECT_EQ(EftFamily_Count(EftFamilyId::Trail), 0) << frames;
    }
    const Vec4 red{F(255), kZero, kZero, F(255)};
    EXPECT_EQ(EftTrail_End(nullptr, 1), 0);
    EXPECT_EQ(EftTrail_SetColor(nullptr, &red), 0);
    BtlTask *mgr = Port_Ptr<BtlTask>(root->head);
    EXPECT_EQ(EftTrail_SetWidth(mgr, kOne), 0) << "a foreign task";
    BtlTask *w = Owned(at);
    ASSERT_TRUE(w);
    EXPECT_EQ(EftTrail_SetColor(w, &red), 1);
    EXPECT_EQ(W(w)->color.y, kZero);
    EXPECT_EQ(EftTrail_SetWidth(w, F(3)), 1);
    EXPECT_EQ(W(w)->width0, F(3));
    BtlTask_SetDead(w);
    EXPECT_EQ(EftTrail_SetWidth(w, F(5)), 0) << "a dead task";
}

// Only the first trail to update in a frame places the table's textures; the others take its
// words, even one whose own textures differ (they are not placed). The manager clears the
// table's bit each frame.
TEST_F(Trails, OnlyTheFirstTrailOfAFrameUploadsTheTable) {
    const auto other = EftTexFile(
        4, [](u32, u32 x, u32) { return x & 1u; }, [](u32, u32 i) { return i == 1 ? 0x8000FF00u : 0u; });
    static EftAeTex sOther[4];
    s32 count = 0;
    ASSERT_EQ(EftTexSet_LoadSized(sOther, &count, 4, EftHeapBytes(other), static_cast<u32>(other.size())), 4);
    const Vec4 at = P(0, 0, 200);
    BtlTask *a = Owned(at), *b = Owned(at), *c = Owned(at);
    ASSERT_TRUE(a && b && c);
    EftTrail_SetTextures(W(b), sOther);
    for (int f = 0; f < 2; f++) {
        Update();
        EXPECT_EQ(EftVram_GetUsed(), 4) << "one trail's four images, frame " << f;
        EXPECT_EQ(Tbl()->loaded, 1u);
        for (BtlTask *t : {a, b, c})
            for (int i = 0; i < 4; i++) {
                EXPECT_NE(W(t)->tex0[i], 0u);
                EXPECT_EQ(W(t)->tex0[i], Tbl()->tex[i].tex0);
            }
    }
}

// The ribbon: each segment two triangles in slot 1; where it bends sharply, three joint sprites
// (128-byte strip packets) at the ends and middle of the segment.
TEST_F(Trails, RibbonSegmentsAndJointSprites) {
    const Vec4 at = P(0, 0, 200);
    BtlTask *t = Owned(at, F(2));
    ASSERT_TRUE(t);
    // A straight run along x: one quad (two triangles) a segment, no joints.
    for (int f = 1; f <= kEftTrailPoints; f++) {
        const Vec4 p = P(f * 4, 0, 200);
        EftTrail_SetPos(t, &p);
        Update();
    }
    BtlTaskList_Draw(root);
    const auto straight = AllLinked();
    EXPECT_EQ(straight.size(), static_cast<size_t>(2 * (kEftTrailPoints - 1)));
    for (const At &a : straight) EXPECT_EQ(a.entry, 1);

    // A right-angle turn: the segment after the corner gets three sprites.
    for (int f = 1; f <= 2; f++) {
        const Vec4 p = P(kEftTrailPoints * 4, f * 8, 200);
        EftTrail_SetPos(t, &p);
        Update();
    }
    BtlTaskList_Draw(root);
    int sprites = 0;
    for (const At &a : AllLinked()) {
        if (Rd64(a.p, 24) != 0xF42424242160ull) continue;
        sprites++;
        EXPECT_EQ(Rd32(a.p, 0), 0x20000007u);
        EXPECT_EQ(Rd64(a.p, 16), 0xC400000000008001ull);
        EXPECT_EQ(Rd64(a.p, 32), 0x54u);
        EXPECT_EQ(Rd64(a.p, 40), W(t)->tex0[3]);
        EXPECT_EQ(Rd32(a.p, 48), 0x66F8F8F8u) << "colour - 7, alpha x 0.8";
        EXPECT_EQ(Rd32(a.p, 68) >> 24, 0xFFu) << "depth's top byte";
    }
    EXPECT_EQ(sprites, 3);
}
}  // namespace
