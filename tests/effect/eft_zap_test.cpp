/*
 * Runs the zap effect frame by frame through a task list and checks what it leaves behind: strands
 * and points taken from the pool, and packets linked for drawing. The fixture adds the manager
 * task first, then a test adjusts the definition, creates the effect and steps frames. Emission
 * begins in the first frame after the create, so changes to the rate or point counts go in before
 * it.
 */
#include "battle/effect/eft_zap.h"

#include <cstring>
#include <vector>

#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"

namespace {
class Zap : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        // The manager has to be in the list before an effect is made: adding it is what brings up
        // the pool, as the next check shows.
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftZapMgrClass, 0));
        ASSERT_TRUE(EftZap_GetPool());
        // The definition and keys are static and outlive a test, so without this clearing one
        // test's changes would reach the next.
        def = EftZapDef{};
        def.lifeMin = kOne;  // 30 frames
        def.fadeOut = kOne;
        def.split = kHalf;
        for (int k = 0; k < 3; k++) {
            def.widthKey[k] = f32::fromInt(4);
            def.radiusKey[k] = f32::fromInt(20);
            def.spinKey[k] = F32(0x3D4CCCCD);  // 0.05 half turns a frame
        }
        def.ptsMin = 3;
        def.interval = 3;
        def.count = 2;
        keys = EftZapKeyTbl{};
        // Every key gets the same colour, so a strand stays 200, 150, 100 throughout its life,
        // which the packet test relies on.
        for (int k = 0; k < 3; k++) keys.a[k] = keys.c[k] = Rgba(200, 150, 100, 200);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftZap_GetPool());
        EftDrawTest::TearDown();
    }
    BtlTask *Make() {
        arg = EftZapInit{};
        arg.def = Port_Addr(&def);
        arg.keys = Port_Addr(&keys);
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 0, 1);
        arg.dir.w = kZero;
        arg.size = kOne;
        arg.objId = 5;
        arg.type = 3;
        return EftZap_Create(&arg);
    }
    std::vector<At> Frame() {
        // Emptying the order table first makes the returned packets this frame's alone.
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    static int Used() {
        int n = 0;
        for (const EftZapStrand &s : EftZap_GetPool()->line) n += s.flags & 1;
        return n;
    }
    static int FreePts() {
        int n = 0;
        // A point counts as free only when its flags are all zero, so a test can take one away by
        // writing 1.
        for (const EftZapPt &p : EftZap_GetPool()->pts) n += p.flags ? 0 : 1;
        return n;
    }
    BtlTaskList *root = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftZapDef sDef{};
    static inline EftZapKeyTbl sKeys{};
    EftZapDef &def = sDef;
    EftZapKeyTbl &keys = sKeys;
    static inline EftZapInit sArg{};
    EftZapInit &arg = sArg;
};

struct EmitCase {
    const char *name;
    int interval, count;
    std::vector<int> used;  // strands in use after frames 0..7
};
void PrintTo(const EmitCase &c, std::ostream *os) { *os << c.name; }
class ZapEmit : public Zap, public ::testing::WithParamInterface<EmitCase> {};

TEST_P(ZapEmit, StrandsPerFrame) {
    const EmitCase &c = GetParam();
    def.interval = static_cast<u8>(c.interval);
    def.count = static_cast<u8>(c.count);
    ASSERT_TRUE(Make());
    std::vector<int> used;
    for (int f = 0; f < 8; f++) {
        Frame();
        used.push_back(Used());
    }
    EXPECT_EQ(used, c.used);
}

// With interval 3 and count 2, frames 0, 3 and 6 start two strands each, giving 2, 4 and 6. A life
// is 30 frames, so no strand ends within the eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZapEmit,
    ::testing::Values(EmitCase{"every3x2", 3, 2, {2, 2, 2, 4, 4, 4, 6, 6}},
                      // An interval of 0 counts as 1; three points each: 11 strands use 33 of 35 points.
                      EmitCase{"interval0", 0, 2, {2, 4, 6, 8, 10, 11, 11, 11}},
                      EmitCase{"none", 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto &i) { return std::string(i.param.name); });

// A strand starts only when all its points can be had; a failed start gives its points back.
TEST_F(Zap, StrandNeedsAllItsPoints) {
    def.ptsMin = 6;
    def.interval = 1;
    def.count = 1;
    EftZapPool *pool = EftZap_GetPool();
    // Taking 30 of the 35 points leaves 5, one short of the six a strand needs; freeing one later
    // makes exactly six.
    for (int i = 0; i < 30; i++) pool->pts[i].flags = 1;
    ASSERT_TRUE(Make());
    Frame();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(FreePts(), 5);
    pool->pts[0].flags = 0;
    Frame();
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(FreePts(), 0);
}

struct FrontCase {
    const char *name;
    int front;
};
void PrintTo(const FrontCase &c, std::ostream *os) { *os << c.name; }
class ZapQuad : public Zap, public ::testing::WithParamInterface<FrontCase> {};

// Strand quads are 144-byte textured strips; in front every corner has depth 0xFFFFFF.
TEST_P(ZapQuad, Packets) {
    def.count = 1;
    // The long interval keeps the test to one strand over its four frames.
    def.interval = 100;
    BtlTask *t = Make();
    ASSERT_TRUE(t);
    if (GetParam().front) { EXPECT_EQ(EftZap_SetFlag20000(t), 1); }
    std::vector<At> drawn;
    for (int f = 0; f < 4; f++) drawn = Frame();
    ASSERT_EQ(drawn.size(), 2u);  // three points: two segments
    for (const At &a : drawn) {
        EXPECT_EQ(Rd32(a.p, 0), 0x20000008u);
        EXPECT_EQ(Rd64(a.p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(a.p, 24), 0x42142142142160ull);
        EXPECT_EQ(Rd64(a.p, 32), 0x5Cull);
        for (int i = 0; i < 4; i++) {
            // Corners are 24 bytes apart and the depth sits in the upper half of the word at 64,
            // so the last corner ends the packet at 64 + 72 + 8 = 144.
            const u32 z = static_cast<u32>(Rd64(a.p, 64 + 24 * i) >> 32) & 0xFFFFFF;
            if (GetParam().front)
                EXPECT_EQ(z, 0xFFFFFFu) << i;
            else
                EXPECT_NE(z, 0xFFFFFFu) << i;
            EXPECT_EQ(Rd64(a.p, 48 + 24 * i) & 0xFFFFFF, 200u | 150u << 8 | 100u << 16) << i;
        }
        EXPECT_EQ(a.bucket, 655);  // from the projected depths either way: 4 x 2^24 / 100 >> 10
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, ZapQuad, ::testing::Values(FrontCase{"scene", 0}, FrontCase{"front", 1}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(Zap, ControlsAndTextureEntries) {
    BtlTask *t = Make();
    ASSERT_TRUE(t);
    static EftAeTexSet16 set{};
    EftZap_SetTex(t, &set, 9, 8);  // entry 17 is past the set
    EXPECT_EQ(Port_Ptr<EftZapWork>(t->work)->arg.tex, 0u);
    EftZap_SetTex(t, &set, 3, 3);
    EXPECT_EQ(Port_Ptr<EftZapWork>(t->work)->texIdx, 3);
    EftZap_SetTex(t, &set, 3, 4);
    // The two numbers do not simply add up: 3 with 3 gave entry 3, while 3 with 4 gives 7.
    EXPECT_EQ(Port_Ptr<EftZapWork>(t->work)->texIdx, 7);
    static BtlTask other{};
    EXPECT_EQ(EftZap_SetType(&other, 1), 0);
    EXPECT_EQ(EftZap_SetType(nullptr, 1), 0);
    EXPECT_EQ(EftZap_IsAlive(t), 1);
    EftZap_Kill(t);
    Frame();
    EXPECT_TRUE(t->bits & kBtlTaskDead);
}

// A stop without fade time or delay ends emission; strands fade out and then the effect ends.
TEST_F(Zap, StopFadesStrandsThenEnds) {
    def.interval = 1;
    def.count = 1;
    BtlTask *t = Make();
    ASSERT_TRUE(t);
    Frame();
    Frame();
    EftZap_Stop(t);
    int frames = 0;
    // The cap turns an effect that never ends into a failure instead of a hang. Two frames at one
    // strand each made two, so a third would mean emission went on.
    while (!(t->bits & kBtlTaskDead) && frames < 100) {
        Frame();
        frames++;
        if (!(t->bits & kBtlTaskDead)) { EXPECT_LE(Used(), 2); }
    }
    EXPECT_LT(frames, 100);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(FreePts(), kEftZapPts);
}

// The same game memory and random state give the same packets again.
TEST_F(Zap, ReRunGivesSamePackets) {
    def.lifeRange = kOne;
    def.radiusKeyRange[0] = f32::fromInt(10);
    def.ptsRange = 2;
    def.modeSpin = 2;
    def.modeReverse = 2;
    def.interval = 2;
    // Each run rebuilds the list and the pool and seeds both random generators, so nothing carries
    // over from the run before. TearDown destroys the last root.
    auto run = [&] {
        BtlTaskList_DestroyRoot();
        BtlTask_ResetForTest();
        root = BtlTaskList_CreateRoot(2, 0);
        BtlTaskList_AddTail(root, &gEftZapMgrClass, 0);
        Port_Srand(1234);
        Rand_SeedFloat(F32(0x3F123456));
        Make();
        std::vector<u8> bytes;
        // The comparison leaves out the first 16 bytes of each packet and covers the 128 after
        // them.
        for (int f = 0; f < 12; f++)
            for (const At &a : Frame()) bytes.insert(bytes.end(), a.p + 16, a.p + 144);
        return bytes;
    };
    const auto first = run();
    // Two runs that drew nothing would also compare equal.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}
}  // namespace
