// Light rays: the pool of 20 on its free chain, the list of 3, the handle check, delays, stop, hold
// and fade, life, keys, flicker and pulse, the record checks, and the drawing.
#include "battle/effect_chara/eft_rays.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "support/eft_prim_files.h"
#include "sys/heap.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }
// Reinterprets the bits of an f32 as a host float, with no arithmetic, so the gtest float
// comparisons see exactly the value the effect code stored.
float H(f32 v) { return std::bit_cast<float>(v.bits); }

// Fixture with a live ray manager under a task root, a texture set of one entry and a plain
// definition of 2 rays. Tests edit def or arg first and then call Start, since a fan takes its ray
// count and settings from them when it is made.
class LightRays : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        // A fixed seed makes the flicker lengths the same on every run.
        Port_Srand(9);
        FakeFamilyGates();
        // The first lambda gives each pixel index 1, and the second makes colour 1 the only
        // nonzero one.
        const auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        const GAddr at = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), file.data(), file.size());
        // The set and the definition are static and outlive a test, so both are filled anew here;
        // otherwise one test's edits would reach the next.
        set = EftAeTexSet4{};
        EftTexSet_Load4(&set, at);
        ASSERT_EQ(set.count, 1);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRaysMgrClass, 0));
        ASSERT_TRUE(EftRays_GetMgr());
        // Taken before any fan exists, so the whole pool must be on the free chain. The later free
        // counts are worked out from this.
        ASSERT_EQ(EftRays_FreeCount(), kEftRaysPool);
        def = EftPrimFile_PlainRays(2);
        arg = EftRaysArg{};
        arg.chr = 1;
        arg.def = Port_Addr(&def);
        arg.res = Port_Addr(&set);
    }
    // Destroying the root must also end the manager, which the check confirms before the base
    // fixture is taken down.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftRays_GetMgr());
        EftDrawTest::TearDown();
    }
    static EftRays *W(BtlTask *t) { return Port_Ptr<EftRays>(t->work); }
    // Follows n links from the fan's head through the manager's ray array. A negative index ends
    // the chain, so an n past the last ray gives null, which is what stops the loop in Indices.
    static EftRaysRay *Ray(BtlTask *t, int n) {
        s16 i = W(t)->head;
        for (int k = 0; k < n && i >= 0; k++) i = EftRays_GetMgr()->ray[i].next;
        return i >= 0 ? &EftRays_GetMgr()->ray[i] : nullptr;
    }
    static std::vector<int> Indices(BtlTask *t) {
        std::vector<int> out;
        for (int n = 0; EftRaysRay *r = Ray(t, n); n++) out.push_back(r->idx);
        return out;
    }
    // Gives null when the creation is refused; the position is set only on a fan that was made.
    BtlTask *Start() {
        BtlTask *t = EftRays_Create(&arg);
        if (t) EftRays_SetPos(t, &at);
        return t;
    }
    // Clears the ordering table and the texture memory state before the tasks run, so each frame
    // starts empty and Frame collects only its own packets.
    void Update() {
        Ot_Reset();
        EftVram_Reset();
        BtlTaskList_Update(root);
    }
    std::vector<At> Frame() {
        Update();
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    static int Live() { return EftFamily_Count(EftFamilyId::Rays); }
    // Static storage because arg holds these two as game addresses made by Port_Addr, while arg
    // itself is passed by plain pointer.
    static inline EftRaysDef sDef{};
    static inline EftAeTexSet4 sSet{};
    EftRaysDef &def = sDef;
    EftAeTexSet4 &set = sSet;
    EftRaysArg arg{};
    const Vec4 at = P(0, 0, 200);
    BtlTaskList *root = nullptr;
};

// ---- pool, list and handles -------------------------------------------------------------------------

// A fan takes what is free: with 4 rays left a definition of 10 makes rays 0 to 3; its end gives
// them back.
TEST_F(LightRays, FansShareTheFreeListOfTwenty) {
    def.count = 8;
    BtlTask *a = Start(), *b = Start();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(EftRays_FreeCount(), 4);
    def.count = 10;
    BtlTask *c = Start();
    ASSERT_TRUE(c);
    EXPECT_EQ(Indices(c), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(EftRays_FreeCount(), 0);
    EXPECT_FALSE(Start()) << "three fans at once";
    // A kill takes effect in the next update. Only after it does the live count drop to 2 and do
    // the 8 rays of this fan return to the chain.
    EftRays_Kill(a);
    Update();
    EXPECT_EQ(Live(), 2);
    EXPECT_EQ(EftRays_FreeCount(), 8);
    BtlTask *d = Start();
    ASSERT_TRUE(d);
    EXPECT_EQ(Indices(d).size(), 8u) << "a fan with no rays free gets the 8 given back";
    EXPECT_EQ(EftRays_FreeCount(), 0);
    // With none free a fan still lives, without rays.
    EftRays_Kill(b);
    Update();
    BtlTask *e = Start();
    ASSERT_TRUE(e);
    EXPECT_EQ(Indices(e).size(), 8u);
    EftRays_Kill(c);
    EftRays_Kill(d);
    Update();
    // Fans c and d gave back 4 + 8 = 12 rays, of which this one takes 10. The end of e then adds 8
    // to the 2 left, so 10 are free at the end.
    BtlTask *f = Start();
    EftRays_Kill(e);
    Update();
    (void)f;
    EXPECT_EQ(EftRays_FreeCount(), kEftRaysPool - 10);
}

TEST_F(LightRays, TheCheckIsTheTasksDeadBit) {
    BtlTask *t = Start();
    EXPECT_EQ(EftRays_IsTask(t), 1);
    EXPECT_EQ(EftRays_IsAlive(t), 1);
    BtlTask_SetDead(t);
    EXPECT_EQ(EftRays_IsTask(t), 0);
    EXPECT_EQ(EftRays_IsAlive(t), 0);
    EftRays_SetSize(t, F(3));
    EXPECT_EQ(W(t)->size.bits, kOne.bits) << "a dead task is not steered";
    EXPECT_EQ(EftRays_IsTask(nullptr), 0);
    // The manager's own task is live, so a refusal here shows that the check compares the class as
    // well as the dead bit.
    BtlTask *mgr = Port_Ptr<BtlTask>(EftRays_GetList()->parent);
    EXPECT_EQ(EftRays_IsTask(mgr), 0) << "another class";
    // Every control answers 0, whatever it did.
    BtlTask *u = Start();
    // The return value tells nothing about success, so the stored size has to be read to see that
    // the call worked.
    EXPECT_EQ(EftRays_SetSize(u, F(2)), 0);
    EXPECT_EQ(W(u)->size.bits, F(2).bits);
}

// ---- delays, stop, hold and fade -------------------------------------------------------------------

// A ray of delay D starts on the fan's step max(D, 1).
TEST_F(LightRays, ARayOfDelayDStartsOnStepMaxD1) {
    const u16 delays[] = {0, 1, 2, 5};
    def.count = 4;
    for (int i = 0; i < 4; i++) def.ray[i].delay = delays[i];
    BtlTask *t = Start();
    // -1 marks a ray not yet seen started; once a step is recorded, later steps leave it alone.
    std::vector<int> startedOn(4, -1);
    for (int step = 1; step <= 6; step++) {
        Update();
        for (int i = 0; i < 4; i++)
            if (startedOn[i] < 0 && (Ray(t, i)->flags & kRaysRayStarted)) startedOn[i] = step;
    }
    EXPECT_EQ(startedOn, (std::vector<int>{1, 1, 2, 5}));
    // The fan's own delay holds every ray back; the rays' count from the fan's first step.
    EftRays_Kill(t);
    Update();
    def.ray[0].delay = 2;
    BtlTask *u = Start();
    EftRays_SetDelay(u, F(3));
    // Three updates use up the fan's delay and the fourth is the ray's step 1 of 2, so the ray
    // starts on the fifth.
    for (int f = 0; f < 4; f++) Update();
    EXPECT_FALSE(Ray(u, 0)->flags & kRaysRayStarted);
    Update();
    EXPECT_TRUE(Ray(u, 0)->flags & kRaysRayStarted) << "3 frames of the fan's delay, then 2 steps";
}

// SetFade(0): the first stopping frame after the hold ends the fan with alpha 0.
TEST_F(LightRays, FadeZeroEndsOnTheFirstFrameAfterTheHold) {
    BtlTask *t = Start();
    EftRays_SetHold(t, F(2));
    EftRays_SetFade(t, kZero);
    Update();
    EftRays_Stop(t);
    Update();
    Update();
    EXPECT_EQ(Live(), 1) << "two frames of hold";
    EXPECT_EQ(W(t)->alpha.bits, kOne.bits);
    Update();
    EXPECT_EQ(Live(), 0);
    // The work is still read after the frame that ended the fan, with no further update in
    // between.
    EXPECT_EQ(W(t)->alpha.bits, 0u);
    EXPECT_EQ(W(t)->flags & kRaysAlive, 0);
}

// A fade of 4: alpha 4/4, 3/4, 2/4, then the end at 0; a stop during the delay still holds and fades.
TEST_F(LightRays, FadeStepsDownAndRunsDuringTheDelay) {
    BtlTask *t = Start();
    EftRays_SetDelay(t, F(20));
    EftRays_SetHold(t, kOne);
    EftRays_SetFade(t, F(4));
    EftRays_Stop(t);
    // This update is the one frame of hold, so the loop below starts with the fade at full alpha.
    Update();
    std::vector<float> alpha;
    while (Live()) {
        Update();
        // Read after the update and before Live is tested again, so the final 0 of the ending
        // frame is recorded too. The value 1/4 never shows, because the fourth fading frame ends
        // the fan.
        alpha.push_back(H(W(t)->alpha));
    }
    EXPECT_EQ(alpha, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.0f})) << "the frame whose fade runs out ends it";
    // Five updates have run in all, far fewer than the 20 frames of delay.
    EXPECT_GT(H(W(t)->delay), 10.0f) << "ended while still waiting";
}

TEST_F(LightRays, LifeStartsTheStopAndKillEndsEvenWhileStopped) {
    arg.life = kHalf;  // 15 frames
    BtlTask *t = Start();
    EXPECT_EQ(W(t)->flags, kRaysAlive | kRaysTimed);
    // Life is in seconds at 30 frames each: 0.5 gives 15 frames, so after 14 updates the stop has
    // not begun.
    for (int f = 0; f < 14; f++) Update();
    EXPECT_FALSE(W(t)->flags & kRaysStopping);
    Update();
    EXPECT_EQ(Live(), 0) << "the life out starts the stop, which without hold or fade ends it";

    arg.life = kZero;
    BtlTask *u = Start();
    // The number matches arg.chr, which makes this fan's owner the stopped one. Without it the
    // stop would end the fan on the first update, as there is no hold or fade.
    EftWorld().stoppedObj = 1;
    EftRays_Stop(u);
    for (int f = 0; f < 3; f++) Update();
    EXPECT_EQ(Live(), 1) << "a stopped owner's fan stands still";
    EftRays_Kill(u);
    Update();
    EXPECT_EQ(Live(), 0) << "a kill ends it all the same";
}

// ---- keys, flicker, pulse --------------------------------------------------------------------------

TEST_F(LightRays, KeysMoveTheBytesByTruncatedSteps) {
    def.flags = kRaysDefKeyed;
    def.count = 2;
    // The two rays run in opposite directions so that both a rising and a falling step are
    // truncated.
    for (int i = 0; i < 2; i++) {
        EftRaysRayDef &r = def.ray[i];
        r.keyTime = F(1);
        r.keySplit = kOne / F(3);  // 10 frames to key 1
        r.key[0].color[0] = i == 0 ? 0 : 255;
        r.key[1].color[0] = i == 0 ? 255 : 0;
        r.key[0].color[3] = 77;
        r.key[0].width = F(2);
        r.key[1].width = F(12);
        r.key[2].height = F(80);
    }
    BtlTask *t = Start();
    EXPECT_EQ(Ray(t, 0)->rect.ref.bits, F(80).bits) << "the reference is key 2's height";
    Update();
    // The step is 255 / 10 = 25.5, cut to 25 before it is applied. The falling ray therefore reads
    // 255 - 25 = 230; cutting the result 229.5 instead would give 229.
    EXPECT_EQ(Ray(t, 0)->rect.color[0], 25);
    EXPECT_EQ(Ray(t, 1)->rect.color[0], 230);
    EXPECT_EQ(Ray(t, 0)->rect.color[3], 77) << "alpha stays at key 0's";
    EXPECT_EQ(Ray(t, 0)->rect.width.bits, F(3).bits);
    for (int f = 0; f < 9; f++) Update();
    EXPECT_EQ(Ray(t, 0)->rect.color[0], 255) << "key 1 at the split";
    // 40 updates in all, past the 30 frames of the key time, so this also covers the holding of
    // key 2.
    for (int f = 0; f < 30; f++) Update();
    EXPECT_EQ(Ray(t, 0)->rect.height.bits, F(80).bits) << "key 2 at the end, and held";
}

// At each end of its period the flicker draws two new lengths and turns; len is lenA or lenB there.
TEST_F(LightRays, FlickerTurnsWithNewLengths) {
    def.flags = kRaysDefFlicker;
    def.count = 1;
    EftRaysRayDef &r = def.ray[0];
    r.flickTime = F32(0x3DCCCCCD);  // 3 frames
    r.len[0] = F(1);
    r.len[1] = F(1);
    r.len[2] = F(3);
    r.len[3] = F(1);
    BtlTask *t = Start();
    const EftRaysRay *ray = Ray(t, 0);
    // Taken after the creation, so any draws made there do not count.
    const u64 s0 = gPortRandNext;
    for (int f = 0; f < 2; f++) Update();
    EXPECT_EQ(gPortRandNext, s0) << "no draws between the ends";
    EXPECT_EQ(ray->flickDir, 0);
    // Copied now because the turn on the next update replaces both lengths.
    const f32 a = ray->lenA, b = ray->lenB;
    // Two of three frames have passed, so len is two thirds of the way from lenA to lenB. The
    // comparison is on bits, so the order of operations here matters.
    EXPECT_EQ(ray->len.bits, (a + (F(2) / ray->flickTime) * (b - a)).bits);
    Update();
    EXPECT_EQ(ray->flickDir, 1) << "turned at the top";
    EXPECT_NE(gPortRandNext, s0) << "two new lengths";
    EXPECT_EQ(ray->len.bits, ray->lenB.bits);
    // With len[0] = 1 and len[1] = 1 the new lenA falls from 1 up to but not including 2: the
    // first is the least length, the second the spread.
    EXPECT_GE(H(ray->lenA), 1.0f);
    EXPECT_LT(H(ray->lenA), 2.0f);
    for (int f = 0; f < 3; f++) Update();
    EXPECT_EQ(ray->flickDir, 0) << "and back at the bottom";
    EXPECT_EQ(ray->len.bits, ray->lenA.bits);
}

TEST_F(LightRays, PulseMovesTheColourFactors) {
    def.flags = kRaysDefPulse;
    def.count = 1;
    EftRaysRayDef &r = def.ray[0];
    r.colA[0] = kZero;
    r.colB[0] = F(2);
    r.colB[3] = F32(0x3DCCCCCD);  // 3 frames
    BtlTask *t = Start();
    std::vector<float> red;
    for (int f = 0; f < 7; f++) {
        Update();
        red.push_back(H(Ray(t, 0)->col[0]));
    }
    const float third = H(F(2) * (kOne / F(3)));
    (void)third;
    // Index 2 is the third update, the top of the pulse, and index 5 the sixth, back at the
    // bottom.
    EXPECT_FLOAT_EQ(red[2], 2.0f);
    EXPECT_FLOAT_EQ(red[5], 0.0f);
    EXPECT_LT(red[0], red[1]);
    EXPECT_GT(red[3], red[4]);
}

// ---- records ----------------------------------------------------------------------------------------

TEST_F(LightRays, RecordFaults) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(EftRays_CreateSized(&arg, sizeof(EftRaysDef) - 4)) << "short";
    EXPECT_FALSE(EftRays_CreateSized(&arg, 0));
    arg.def = 0;
    EXPECT_FALSE(EftRays_Create(&arg)) << "missing";
    arg.def = Port_Addr(&def);
    // Mended: a count over 10 makes the 10 the record holds.
    def.count = 1000;
    BtlTask *t = Start();
    ASSERT_TRUE(t);
    EXPECT_EQ(Indices(t).size(), 10u);
    BtlTask *t2 = Start();
    // Mended: an entry past the 4 of the set draws nothing.
    arg.tex = 4;
    def.count = 1;
    // The two fans hold 10 rays each, the whole pool. Both must go first, or the next fan would
    // have no ray and draw nothing for that reason instead of its texture entry.
    EftRays_Kill(t);
    EftRays_Kill(t2);
    Update();
    BtlTask *u = Start();
    const std::string err = testing::internal::GetCapturedStderr();
    (void)u;
    EXPECT_TRUE(Frame().empty());
    // The first drawn frame falls between the two captures, so this one covers the second frame
    // alone, which must print nothing.
    testing::internal::CaptureStderr();
    Frame();
    const std::string again = testing::internal::GetCapturedStderr();
    // The faults outnumber the two lines, so not every fault prints one of its own.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(err.find("qor: effect: light rays"), 0u) << err;
    EXPECT_TRUE(again.empty()) << again;
}

// ---- drawing ----------------------------------------------------------------------------------------

TEST_F(LightRays, StartedRaysDrawTwoTrianglesInTheirColour) {
    def.count = 2;
    def.ray[1].delay = 3;
    // The colour expected below is key 2's, seen already on the first frame.
    def.ray[0].key[2].color[0] = 100;
    def.ray[0].key[2].color[3] = 200;
    BtlTask *t = Start();
    EftRays_SetFade(t, F(4));
    std::vector<At> got = Frame();
    ASSERT_EQ(got.size(), 2u) << "only the started ray";
    for (const At &x : got) {
        EXPECT_EQ(x.entry, 1) << "the ray's blend";
        for (int k = 0; k < 3; k++) {
            // The colour words of the three corners lie 24 bytes apart, at 48, 72 and 96. Red is
            // the lowest byte and alpha is bits 24 to 31.
            const u64 rgbaq = Rd64(x.p, 48 + 24 * k);
            EXPECT_EQ(rgbaq & 0xFF, 100u);
            EXPECT_EQ(rgbaq >> 24 & 0xFF, 200u);
        }
    }
    Frame();
    Frame();
    EXPECT_EQ(Frame().size(), 4u) << "both rays";
    // Fading at alpha 2/4: half the key's alpha.
    EftRays_Stop(t);
    Frame();
    Frame();
    // Third frame after the stop: the fade of 4 stands at 2/4, so the key's alpha of 200 becomes
    // 100.
    got = Frame();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(Rd64(got[0].p, 48) >> 24 & 0xFF, 100u);
    // Hidden: nothing.
    EftWorld().hiddenObj = 1;
    // The longer fade keeps the fan from ending on this frame, so the empty result comes from the
    // hidden owner.
    EftRays_SetFade(t, F(10));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(LightRays, LayerRow) {
    // Pins the manager to row 17 of the layer table; a row inserted ahead of it fails here.
    EXPECT_EQ(gEftLayer3Classes[17].cls, &gEftRaysMgrClass);
    EXPECT_EQ(gEftLayer3Classes[17].flags & 1, 1u);
}
}  // namespace
