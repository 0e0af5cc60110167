// Tag-team gauges: which fighters draw, the per-fighter instances and their lifetime, what the
// `small` form and a dead fighter show, the whole-gauge flip, the markers around the tree and the
// trace line.
#include <cstdlib>

#include "fake_sequence.h"
#include "hud_fixture.h"
#include "port/core/env.h"

namespace {

class HudTagTest : public HudTest {
protected:
    // Records are allocated for two fighters, which leaves fighter 5 without one. Health is filled
    // last and for every slot, 50000 of 50000, so a test sets just the value it studies; TearDown
    // zeroes it again because the fakes are shared between tests.
    void SetUp() override {
        HudTest::SetUp();
        HudGauge_TagResetForTest();
        SetUpDuel();
        BtlChar_AllocAll(2);
        InitHud();
        ASSERT_NE(gHudGauge, 0u);
        Hud_Reset();
        // The battle fakes answer the health queries from the tag fake.
        for (int f = 0; f < kBtlMaxChars; f++) Fake_Tag().hp[f] = Fake_Tag().hpMax[f] = 50000;
    }
    void TearDown() override {
        for (int f = 0; f < kBtlMaxChars; f++) Fake_Tag().hp[f] = Fake_Tag().hpMax[f] = 0;
        FakeWorld::withObjects = false;
        HudTest::TearDown();
    }
    // Returns the packet position from before the call: if gDmaCur still equals it afterwards,
    // nothing was written. `x` is passed as raw float bits, and both scales stay at 1.
    static GAddr Draw(int fighter, int small = 0, int mirror = 0, f32 x = kZero) {
        const GAddr from = gDmaCur;
        HudGauge_TagDraw(fighter, x, kZero, kOne, kOne, small, mirror);
        return from;
    }
    // Looked up on every call because Hud_Reset frees the instances. INode and ISpr read through
    // the address, so the fighter must have been drawn since the last reset.
    static HudBWork *Inst(int f) { return Port_Ptr<HudBWork>(HudGauge_TagInstance(f)); }
    static HudNode *INode(int f, int i) { return Port_Ptr<HudNode>(Inst(f)->grp) + i; }
    static HudSprite *ISpr(int f, int i) { return Port_Ptr<HudSprite>(Inst(f)->spr) + i; }
    // First vertex x (GS units) of the gauge's tree (after marker 114; the alpha clear before it
    // covers the screen).
    static s64 FirstX(GAddr from) {
        bool inTree = false;
        for (auto &[r, v] : RegsFrom(from)) {
            if (r == kGsMarker && v == 114) inTree = true;
            if (inTree && r == kGsXyz2) return static_cast<s64>(v & 0xFFFF);
        }
        // Vertex x lies within 0..65535, so -1 cannot be mistaken for one; it means no vertex came
        // after marker 114.
        return -1;
    }
};

struct RefusedCase {
    const char *name;
    int fighter;
};

TEST_F(HudTagTest, FightersOutsideTheTableDrawNothing) {
    const std::vector<RefusedCase> cases = {
        {"fighter 10", 10},
        {"a negative fighter", -1},
        {"no fighter record", 5},
    };
    for (const RefusedCase &c : cases) {
        const GAddr from = Draw(c.fighter);
        EXPECT_EQ(gDmaCur, from) << c.name;
        EXPECT_EQ(HudGauge_TagInstance(c.fighter), 0u) << c.name;
    }
}

TEST_F(HudTagTest, EachFighterGetsItsOwnInstanceUntilTheReset) {
    const u32 before = Heap_GetUsedSize();
    const GAddr ordinary = gHudGauge;
    Draw(0);
    Draw(1);
    const GAddr a = HudGauge_TagInstance(0), b = HudGauge_TagInstance(1);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, ordinary);
    EXPECT_EQ(gHudGauge, ordinary) << "the ordinary instance is current again";
    // -1 and 0 are the idle values. The draw makes its own instance current while it runs and has
    // to restore gHudGauge, actor and mirror before it returns, or the ordinary gauge would work
    // on the tag instance.
    EXPECT_EQ(HudGauge_TagActor(), -1);
    EXPECT_EQ(HudGauge_TagMirror(), 0);
    EXPECT_EQ(INode(0, 10)->spriteCount, 0u) << "no aura";
    EXPECT_EQ(INode(0, 10)->draw, kHudCbNone);
    Draw(0);
    EXPECT_EQ(HudGauge_TagInstance(0), a) << "kept for the next draw";
    Hud_Reset();
    EXPECT_EQ(HudGauge_TagInstance(0), 0u);
    EXPECT_EQ(HudGauge_TagInstance(1), 0u);
    EXPECT_EQ(Heap_GetUsedSize(), before) << "freed";
}

TEST_F(HudTagTest, NoMemoryForAnInstanceDrawsNothing) {
    const GAddr ordinary = gHudGauge;
    std::vector<GAddr> fill;
    // Each size is taken until the heap refuses, from 1 MB down to 64 bytes, so the gaps left by
    // the larger blocks are used up by the smaller ones.
    for (int size : {1 << 20, 1 << 16, 1 << 12, 1 << 8, 64})
        while (GAddr a = Heap_Alloc(size, 32, 0, kHeapAny)) fill.push_back(a);
    const u32 used = Heap_GetUsedSize();
    const GAddr from = Draw(0);
    EXPECT_EQ(gDmaCur, from);
    EXPECT_EQ(HudGauge_TagInstance(0), 0u);
    EXPECT_EQ(gHudGauge, ordinary);
    EXPECT_EQ(HudGauge_TagActor(), -1);
    EXPECT_EQ(Heap_GetUsedSize(), used) << "what was made is freed";
    for (GAddr a : fill) Heap_Free(a);
    Draw(0);
    EXPECT_NE(HudGauge_TagInstance(0), 0u) << "made once there is room";
}

struct TagFormCase {
    const char *name;
    int hp, hpMax, small;
    bool pips, blastAndStatus;
};

// The limit is on maximum health and is inclusive: 70000 keeps the pips, 70001 drops them. The
// ordinary gauge's kiReserve and statMask are carried into the instance, while the small form
// takes 0 for both.
TEST_F(HudTagTest, SmallFormAndHugeHealthLeaveNodesOut) {
    const std::vector<TagFormCase> cases = {
        {"ordinary", 50000, 70000, 0, true, true},
        {"70,001 health: no pips", 50000, 70001, 0, false, true},
        {"small: no blast or status", 50000, 70000, 1, true, false},
    };
    for (const TagFormCase &c : cases) {
        // Dropping the old instance makes each case build a new one. Without this, hpShown would
        // carry on from the previous case instead of starting at the current health.
        Hud_Reset();
        Gauge()->kiReserve[0] = 3000;
        Gauge()->statMask[0] = 5;
        Fake_Tag().hp[0] = c.hp;
        Fake_Tag().hpMax[0] = c.hpMax;
        Draw(0, c.small);
        ASSERT_NE(HudGauge_TagInstance(0), 0u) << c.name;
        EXPECT_EQ(Shown(INode(0, 2)), c.pips) << c.name;
        EXPECT_EQ(Shown(INode(0, 8)), c.blastAndStatus) << c.name;
        EXPECT_EQ(Shown(INode(0, 9)), c.blastAndStatus) << c.name;
        EXPECT_EQ(Inst(0)->kiReserve[0], c.small ? 0 : 3000) << c.name;
        EXPECT_EQ(Inst(0)->statMask[0], c.small ? 0u : 5u) << c.name;
        EXPECT_EQ(Inst(0)->hpShown[0], c.hp) << c.name << ": a new instance does not drain";
        EXPECT_EQ(Inst(0)->hp[0], c.hp) << c.name;
    }
}

TEST_F(HudTagTest, DeadFighterShowsEmptyBarsAndADarkFace) {
    static BtlObj *objs = FakeWorld::objs;
    FakeWorld::withObjects = true;
    objs[0].mdl.faceTexFile = Port_Ptr<Hud>(gHud)->res[0];
    Draw(0);
    EXPECT_TRUE(Shown(INode(0, 11))) << "the face shows when the object has one";
    EXPECT_EQ(Inst(0)->hpShown[0], 50000);
    Fake_Tag().hp[0] = -20;
    // There is no reset in between, so this is the same instance, and the shown value falls from
    // 50000 to 0 in a single draw.
    Draw(0);
    EXPECT_EQ(Inst(0)->hp[0], 0) << "health below 0 reads as 0";
    EXPECT_EQ(Inst(0)->hpShown[0], 0) << "no drain";
    EXPECT_EQ(Inst(0)->kiShown[0], 0);
    EXPECT_EQ(Inst(0)->ki[0], 0);
    const HudSprite *face = ISpr(0, 64);
    EXPECT_EQ((std::vector<int>{face->r, face->g, face->b, face->a}), (std::vector<int>{53, 53, 53, 101}));

    objs[0].mdl.faceTexFile = 0;
    Draw(0);
    EXPECT_FALSE(Shown(INode(0, 11))) << "no face resource, no face node";
}

TEST_F(HudTagTest, MarkersWrapTheTreeAndMirrorFlipsTheWhole) {
    GAddr from = Draw(0);
    const std::vector<u64> m = Markers(from);
    ASSERT_GE(m.size(), 5u);
    EXPECT_EQ((std::vector<u64>(m.begin(), m.begin() + 3)), (std::vector<u64>{25, 114, 25}))
        << "side selection, then 114 and 25 before the tree";
    EXPECT_EQ((std::vector<u64>(m.end() - 2, m.end())), (std::vector<u64>{115, 19}));
    for (u64 v : m) EXPECT_TRUE(v != 16 && v != 17) << "no side markers of the ordinary gauges";

    const s64 x0 = FirstX(Draw(0, 0, 0, kZero));
    const s64 m0 = FirstX(Draw(0, 0, 1, kZero));
    // 0x43960000 is 300.0 and a pixel is 16 units, hence a shift of 4800 for both forms.
    const s64 x300 = FirstX(Draw(0, 0, 0, F32(0x43960000)));
    const s64 m300 = FirstX(Draw(0, 0, 1, F32(0x43960000)));
    EXPECT_FALSE(INode(0, 0)->flags & kHudNodeMirror) << "flipped by the scale, not the node bit";
    EXPECT_EQ(x300 - x0, 300 * 16) << "translated";
    EXPECT_EQ(m300 - m0, 300 * 16);
    EXPECT_NE(m0, x0) << "mirrored about the gauge's origin";
    // The midpoint of an edge and its mirror image is the axis of the flip. With the shift taken
    // off it must be the same, so the axis travels with x.
    EXPECT_EQ((x0 + m0) / 2, (x300 + m300) / 2 - 300 * 16);
}

TEST_F(HudTagTest, TraceWritesTheFirstAndHundredthDraw) {
    setenv("KRV_TAG_ASSIST_TEST", "1", 1);
    Port_EnvResetForTest();
    Fake_Tag().hp[1] = 42000;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 120; i++) Draw(1);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("KRV_TAG_ASSIST_TEST");
    Port_EnvResetForTest();
    // The first line comes before the first bar layout, so only the palette may differ.
    const std::string head = "tag gauge state: actor=1 hp=42000 shown=42000 tex=8 sub=";
    // find gives npos when there is no newline, and npos + 1 wraps to 0, which the next line
    // catches. The comparison from `second` runs to the end of the text, so a third line from
    // draws 101 to 120 would fail it.
    const size_t second = err.find('\n') + 1;
    ASSERT_NE(second, 0u);
    EXPECT_EQ(err.substr(0, head.size()), head);
    EXPECT_EQ(err.substr(second), head + std::to_string(ISpr(1, 8)->texSub) + "\n") << "the hundredth draw, nothing after";

    testing::internal::CaptureStderr();
    Draw(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "only while the switch is set";
}

}  // namespace
