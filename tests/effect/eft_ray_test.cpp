// Single rays: the list and the handle check, setup and its random draws, life and fade, the modes,
// owner tags, and the two drawers (world fans in front of everything, screen packets).
#include "battle/effect_prims/eft_ray.h"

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
float H(f32 v) { return std::bit_cast<float>(v.bits); }

struct FakeRayWorld {
    int inTechnique = 0, camActive = 0, tagActive = 0, clashObj = -99;
    Vec4 oppNode{};
    GAddr tex = 0;
};
FakeRayWorld sFake;
const EftRayNeighbours kFakeN = {
    [](int) { return sFake.inTechnique; },
    [](int objId) { return objId ^ 1; },
    [](int, int, Vec4 *out) { *out = sFake.oppNode; },
    [](int objId) { return objId == sFake.clashObj ? 1 : 0; },
    [] { return sFake.camActive; },
    [] { return sFake.tagActive; },
    [](int idx) { return idx == kEftRayTexPack ? sFake.tex : GAddr{0}; },
};

class Rays : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        Port_Srand(7);
        FakeFamilyGates();
        sFake = FakeRayWorld{};
        const auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        sFake.tex = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(sFake.tex), file.data(), file.size());
        EftRay_SetNeighboursForTest(&kFakeN);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftRayMgrClass, 0));
        ASSERT_TRUE(EftRay_GetMgr());
        ASSERT_EQ(EftRay_GetMgr()->tex.count, 1) << "entry 10 of the common pack bound";
        arg = EftPrimFile_PlainRayBurst(1);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftRay_GetMgr());
        EftRay_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    static EftRayWork *W(BtlTask *t) { return Port_Ptr<EftRayWork>(t->work); }
    void Update() {
        Ot_Reset();
        EftVram_Reset();
        BtlTaskList_Update(root);
    }
    // One frame: the packets it linked.
    std::vector<At> Frame() {
        Update();
        BtlTaskList_Draw(root);
        return AllLinked();
    }
    static int Live() { return EftFamily_Count(EftFamilyId::Ray); }
    // The generator's next value after n draws from the state s.
    static u32 After(u64 s, int n) {
        const u64 keep = gPortRandNext;
        gPortRandNext = s;
        for (int i = 0; i < n; i++) Port_Rand();
        const u32 v = Port_Rand();
        gPortRandNext = keep;
        return v;
    }
    EftRayArg arg{};
    BtlTaskList *root = nullptr;
};

// ---- list and handles -------------------------------------------------------------------------------

TEST_F(Rays, FourBurstsAndTheHandleCheck) {
    std::vector<BtlTask *> t;
    for (int i = 0; i < kEftRayEffects; i++) t.push_back(EftRay_Create(&arg));
    for (BtlTask *x : t) ASSERT_TRUE(x);
    EXPECT_FALSE(EftRay_Create(&arg)) << "the fifth";
    EXPECT_FALSE(EftRay_Create(nullptr));
    // The check is the task's dead bit, not the flags: a faded burst still takes controls.
    W(t[0])->flags |= kRayFaded;
    EXPECT_EQ(EftRay_SetType(t[0], 0x1FF), 1);
    EXPECT_EQ(W(t[0])->type, 0xFF) << "the low byte";
    EXPECT_EQ(EftRay_SetPos(t[0], &arg.pos), 0) << "refused once faded";
    BtlTask_SetDead(t[1]);
    for (BtlTask *h : {t[1], static_cast<BtlTask *>(nullptr)}) {
        EXPECT_EQ(EftRay_IsAlive(h), 0);
        EXPECT_EQ(EftRay_Kill(h), 0);
        EXPECT_EQ(EftRay_SetType(h, 1), 0);
        EXPECT_EQ(EftRay_SetPos(h, &arg.pos), 0);
    }
    // A task of another class is refused too.
    const BtlTaskList *list = EftRay_GetList();
    BtlTask *mgr = Port_Ptr<BtlTask>(list->parent);
    EXPECT_EQ(EftRay_IsAlive(mgr), 0);
    Update();
    EXPECT_EQ(Live(), 3);
}

// ---- setup ------------------------------------------------------------------------------------------

TEST_F(Rays, SetupSpreadsTheRaysAndDrawsFiveOrSixNumbersARay) {
    struct Case {
        const char *name;
        s32 space;
        int draws;
    } cases[] = {{"world", kEftRaySpaceWorld, 5}, {"screen", kEftRaySpaceScreen, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        arg.count = 4;
        arg.space = c.space;
        arg.width = kOne / F(100);  // world widths below 0.4 come up to it
        const u64 s = gPortRandNext;
        BtlTask *t = EftRay_Create(&arg);
        ASSERT_TRUE(t);
        EXPECT_EQ(Port_Rand(), After(s, 4 * c.draws));
        const EftRayWork *w = W(t);
        for (int i = 0; i < 4; i++) {
            const float deg = H(w->ray[i].angle) * 180.0f / 3.1415925f;
            const float want = i < 2 ? 90.0f * i : 90.0f * i - 360.0f;  // wrapped into -180..180
            EXPECT_GE(deg, want - 0.01f) << i;
            EXPECT_LE(deg, want + 4.01f) << i;
            EXPECT_GE(H(w->ray[i].length), 20.0f);
            EXPECT_LT(H(w->ray[i].length), 40.0f);
            EXPECT_GT(w->ray[i].a, 255 - 16);
            if (c.space == kEftRaySpaceWorld) EXPECT_EQ(w->ray[i].width.bits, 0x3ECCCCCCu);
            else EXPECT_LT(H(w->ray[i].width), 4.02f);
        }
        EXPECT_EQ(w->alphaStep.bits, (kOne / F(4)).bits);
        EXPECT_EQ(w->type, 2);
        EftRay_Kill(t);
        W(t)->flags |= kRayDead;
        Update();
    }
}

TEST_F(Rays, StartHitBuildsTheGreyBurst) {
    const Vec4 at = P(5, -20, 300);
    BtlTask *t = EftRay_StartHit(1, at.x, at.y, at.z, kZero, 2, 6, 99, kHalf);
    ASSERT_TRUE(t);
    const EftRayWork *w = W(t);
    EXPECT_EQ(w->count, 36);
    EXPECT_EQ(w->mode, 1u);
    EXPECT_EQ(w->alphaRange, 112);
    EXPECT_EQ(w->delay, 2);
    EXPECT_EQ(w->alphaStep.bits, (kOne / F(6)).bits);
    EXPECT_EQ(w->pos.w.bits, kOne.bits) << "w forced to 1";
    EXPECT_EQ(w->flags, kRayTimed | kRayAutoKill);
    EXPECT_EQ(w->ray[35].r, 192);
    EXPECT_EQ(w->inner.bits, 0xBF999999u);
    EXPECT_EQ(t->tag & (kBtlTaskTagSide0 | kBtlTaskTagSide1), kBtlTaskTagSide1);
}

// Mended: the console tagged only objects 0 and 1; a tag battle's other fighters are tagged too.
TEST_F(Rays, EveryOwnerIsTaggedForTheResets) {
    const struct {
        s32 objId;
        u32 tag;
    } cases[] = {{0, kBtlTaskTagSide0}, {1, kBtlTaskTagSide1}, {4, kBtlTaskTagSide1}, {-1, 0}};
    for (const auto &c : cases) {
        arg.objId = c.objId;
        BtlTask *t = EftRay_Create(&arg);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->tag & (kBtlTaskTagSide0 | kBtlTaskTagSide1), c.tag) << c.objId;
        BtlTask_SetDead(t);
        Update();
    }
    // Mode 3's reset ends fighter 4's rays and keeps fighter 0's and the manager.
    arg.objId = 0;
    EftRay_Create(&arg);
    arg.objId = 4;
    EftRay_Create(&arg);
    BtlTaskList_Reset(root, kBtlTaskTagSide1);
    Update();
    EXPECT_EQ(Live(), 1);
    EXPECT_TRUE(EftRay_GetMgr());
}

// Mended: more than 48 rays are capped at 48 (one line), spread over the whole circle.
TEST_F(Rays, CountOverFortyEightIsCapped) {
    arg.count = 200;
    testing::internal::CaptureStderr();
    const u64 s = gPortRandNext;
    BtlTask *t = EftRay_Create(&arg);
    EftRay_Create(&arg);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(t);
    EXPECT_EQ(W(t)->count, kEftRayMax);
    EXPECT_EQ(After(s, 2 * 5 * kEftRayMax), Port_Rand());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("qor: effect: single rays"), 0u) << err;
    EXPECT_GT(H(W(t)->ray[47].angle), -10.0f * 3.1415925f / 180.0f) << "the last ray just short of a full turn";
}

// ---- life and fade ----------------------------------------------------------------------------------

// A burst of no rays lives, fades and ends like any other, and never draws.
TEST_F(Rays, CountZeroLivesAndFadesUnseen) {
    arg.count = 0;
    arg.life = F32(0x3D888889);  // two frames
    arg.fadeFrames = 2;
    arg.autoKill = 1;
    BtlTask *t = EftRay_Create(&arg);
    ASSERT_TRUE(t);
    std::vector<s32> flags;
    for (int f = 0; f < 6; f++) {
        EXPECT_TRUE(Frame().empty()) << f;
        flags.push_back(Live() ? W(t)->flags : -1);
    }
    EXPECT_EQ(flags, (std::vector<s32>{kRayTimed | kRayAutoKill, kRayTimed | kRayAutoKill,
                                       kRayTimed | kRayAutoKill | kRayFading, kRayTimed | kRayAutoKill | kRayFading,
                                       -1, -1}))
        << "life out in the third update; alpha 1 - 1/2 - 1/2 is not below 0, so the fifth ends it";
}

TEST_F(Rays, IsAliveOnAFadedBurstMarksItDead) {
    arg.count = 3;
    arg.fadeFrames = 1;
    BtlTask *t = EftRay_Create(&arg);
    Update();
    EXPECT_EQ(EftRay_IsAlive(t), 1);
    W(t)->flags |= kRayFading;
    Update();
    EXPECT_EQ(W(t)->flags & kRayFading, kRayFading);
    Update();
    EXPECT_EQ(W(t)->flags & kRayFaded, kRayFaded) << "faded, without auto-kill it stays";
    Update();
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(EftRay_IsAlive(t), 0);
    EXPECT_EQ(W(t)->flags & kRayDead, kRayDead);
    Update();
    EXPECT_EQ(Live(), 0);
}

// fadeFrames 0: the step is 1/0 by the console's division, so the first fading frame ends it.
TEST_F(Rays, FadeFramesZeroEndsTheFadeInItsFirstFrame) {
    arg.fadeFrames = 0;
    BtlTask *t = EftRay_Create(&arg);
    EXPECT_FALSE(Frame().empty());
    EXPECT_EQ(EftRay_Kill(t), 1);
    Update();
    EXPECT_EQ(Live(), 0) << "the kill's fade and end in one update";
    // The fighters' hit burst passes a fade of 0: it ends in the frame its half second runs out.
    const Vec4 at = P(0, 0, 100);
    BtlTask *hit = EftRay_StartHit(0, at.x, at.y, at.z, kOne, 0, 0, 1, kHalf);
    int frames = 0;
    while (Live() && frames < 40) {
        Update();
        frames++;
    }
    EXPECT_TRUE(hit);
    EXPECT_NEAR(frames, 16, 1) << "half a second of life, then one frame of fade";
}

TEST_F(Rays, DelayWaitsAndStandsStillWhileTheOwnerIsStopped) {
    arg.delay = 2;
    arg.objId = 3;
    BtlTask *t = EftRay_Create(&arg);
    EftWorld().stoppedObj = 3;
    for (int f = 0; f < 3; f++) EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(W(t)->delay, 2);
    EftWorld().stoppedObj = -99;
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(Frame().empty()) << "drawn once the delay is out, in its second update";
}

// ---- modes -----------------------------------------------------------------------------------------

TEST_F(Rays, ModesShrinkShimmerAndEndOnTheirConditions) {
    // Mode 0 thins the rays by 1 / (0.9 x life x 30) a frame, down to 0.
    arg.life = kOne;
    arg.fadeFrames = 100;
    BtlTask *t = EftRay_Create(&arg);
    Update();
    const f32 shrink = kOne / (kOne * F32(0x3F666666) * F(30));
    EXPECT_EQ(W(t)->scale.x.bits, (kOne - shrink).bits);
    for (int f = 0; f < 27; f++) Update();
    EXPECT_EQ(W(t)->scale.x.bits, 0u);
    BtlTask_SetDead(t);
    Update();

    // Mode 1: one spin draw and one alpha draw a ray each frame, alphas below the range.
    arg.mode = static_cast<s32>(EftRayMode::Shimmer);
    arg.count = 5;
    arg.color[3] = 40;
    t = EftRay_Create(&arg);
    const float before = H(W(t)->ray[0].angle) - H(W(t)->ray[1].angle);
    const u64 s = gPortRandNext;
    Update();
    EXPECT_EQ(Port_Rand(), After(s, 6));
    for (int i = 0; i < 5; i++) EXPECT_LT(W(t)->ray[i].a, 40);
    const float after = H(W(t)->ray[0].angle) - H(W(t)->ray[1].angle);
    EXPECT_NEAR(std::remainder(after - before, 2 * 3.1415925f), 0.0f, 1e-4f) << "all turn together";
    BtlTask_SetDead(t);
    Update();

    // Modes 2 and 3: their condition sets life and alpha to -1; a timed auto-kill burst is gone two
    // frames later, an untimed one stays and draws nothing.
    struct Case {
        EftRayMode mode;
        int *cond;
        f32 life;
        int liveAfter;
    } cases[] = {{EftRayMode::TechniqueEnds, &sFake.inTechnique, kOne, 0},
                 {EftRayMode::CameraEnds, &sFake.camActive, kOne, 0},
                 {EftRayMode::CameraEnds, &sFake.camActive, kZero, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        arg.mode = static_cast<s32>(c.mode);
        arg.life = c.life;
        arg.fadeFrames = 4;
        arg.autoKill = 1;
        arg.objId = 0;
        t = EftRay_Create(&arg);
        EXPECT_FALSE(Frame().empty());
        *c.cond = 1;
        EXPECT_TRUE(Frame().empty()) << "alpha -1 draws clear";
        Update();
        Update();
        EXPECT_EQ(Live(), c.liveAfter);
        *c.cond = 0;
        if (Live()) BtlTask_SetDead(t);
        Update();
    }
}

// Mended: an alpha range of 0 would divide by 0 in the shimmer; the rays stay clear instead.
TEST_F(Rays, AlphaRangeZeroShimmersClear) {
    arg.mode = static_cast<s32>(EftRayMode::Shimmer);
    arg.count = 4;
    arg.color[3] = 0;
    BtlTask *t = EftRay_Create(&arg);
    EXPECT_TRUE(Frame().empty());
    for (int i = 0; i < 4; i++) EXPECT_EQ(W(t)->ray[i].a, 0);
}

// ---- drawing ----------------------------------------------------------------------------------------

// World rays: camera-facing fans at the burst's depth in front of everything, in the ray's colour.
TEST_F(Rays, WorldRaysAreFansInFrontOfEverything) {
    arg.color[0] = 200;
    arg.color[1] = 100;
    arg.color[2] = 50;
    arg.blend = 0;
    BtlTask *t = EftRay_Create(&arg);
    const std::vector<At> got = Frame();
    ASSERT_EQ(got.size(), 2u) << "two triangles, nothing clipped";
    const u8 a = W(t)->ray[0].a;
    for (const At &x : got) {
        EXPECT_EQ(x.bucket, 65536 / 200) << "the burst's depth";
        EXPECT_EQ(x.entry, 0);
        for (int k = 0; k < 3; k++) {
            const u64 rgbaq = Rd64(x.p, 48 + 24 * k), xyz = Rd64(x.p, 64 + 24 * k);
            EXPECT_EQ(rgbaq & 0xFFFFFFFF, 200u | 100u << 8 | 50u << 16 | u64{a} << 24);
            EXPECT_EQ(xyz >> 32 & 0xFFFFFF, 0xFFFFFFu) << "never hidden by depth";
        }
    }
    // Hidden, in a clash or (in a tag battle) out of view: nothing. Out of view under the effect
    // camera outside a tag battle: drawn.
    arg.objId = 2;
    BtlTask_SetDead(t);
    Update();
    EftRay_Create(&arg);
    struct Case {
        const char *name;
        int hidden, clash, outOfView, cam, tag;
        bool drawn;
    } cases[] = {{"plain", 0, 0, 0, 0, 0, true},       {"hidden", 1, 0, 0, 0, 0, false},
                 {"clash", 0, 1, 0, 0, 0, false},      {"out of view", 0, 0, 1, 0, 0, false},
                 {"out of view, camera", 0, 0, 1, 1, 0, true}, {"tag, camera", 0, 0, 1, 1, 1, false}};
    for (const Case &c : cases) {
        EftWorld().hiddenObj = c.hidden ? 2 : -99;
        sFake.clashObj = c.clash ? 2 : -99;
        EftWorld().outOfViewObj = c.outOfView ? 2 : -99;
        sFake.camActive = c.cam;
        sFake.tagActive = c.tag;
        EXPECT_EQ(!Frame().empty(), c.drawn) << c.name;
    }
}

// Screen rays: four packets from the outer end to the inner end, in bucket 0, in pixels from the
// screen's corner, always context 1.
TEST_F(Rays, ScreenRaysAreFourPacketsDownTheRay) {
    arg.space = kEftRaySpaceScreen;
    arg.pos = Vec4{F(100), F(50), kZero, kOne};
    arg.blend = 3;
    BtlTask *t = EftRay_Create(&arg);
    Frame();
    const std::vector<const u8 *> pk = Linked(0, 1);
    ASSERT_EQ(pk.size(), 4u) << "entry blend - 2";
    EXPECT_TRUE(Linked(0, 0).empty());
    const u64 tex0 = EftRay_GetMgr()->tex.tex[0].tex0;
    for (size_t i = 0; i < pk.size(); i++) {
        const u8 *p = pk[i];
        EXPECT_EQ(Rd32(p, 0), 0x20000008u);
        EXPECT_EQ(Rd32(p, 8), 0x10000000u);
        EXPECT_EQ(Rd32(p, 12), 0x50000008u);
        EXPECT_EQ(Rd64(p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(p, 24), 0x0042142142142160ull);
        EXPECT_EQ(Rd64(p, 32), 0x5Cull);
        EXPECT_EQ(Rd64(p, 40), tex0);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(Rd64(p, 48 + 24 * k) >> 32, 0x3F800000u) << "Q 1";
            EXPECT_EQ(Rd64(p, 64 + 24 * k) >> 32, 0xFFFFFFFFu) << "Z and F all ones";
            const f32 t = F32(static_cast<u32>(Rd64(p, 56 + 24 * k) >> 32));
            EXPECT_FLOAT_EQ(H(t), 1.0f - 0.25f * static_cast<float>(i + (k >= 2))) << i << " " << k;
        }
        if (i + 1 < pk.size()) {
            for (int k = 0; k < 2; k++)
                EXPECT_EQ(Rd64(p, 64 + 24 * (k + 2)), Rd64(pk[i + 1], 64 + 24 * k)) << "strips join";
        }
    }
    // The inner end: 10 from the centre along the ray's direction (angle 0..4 degrees: down the
    // screen), in 12.4 from GS (1792, 1824).
    const u64 inner = Rd64(pk[3], 64 + 24 * 2);
    const int x = static_cast<int>(inner & 0xFFFF) - 0x7000, y = static_cast<int>(inner >> 16 & 0xFFFF) - 0x7200;
    EXPECT_NEAR(x / 16, 96, 4) << "half a width of 2 to 6 left of the centre";
    EXPECT_NEAR(y / 16, 50 - 10, 2);

    // Modes 2 and 3 centre on the opponent's node 3; behind the camera nothing is drawn and the
    // last centre is kept.
    W(t)->mode = static_cast<u32>(EftRayMode::CameraEnds);
    sFake.oppNode = P(0, 0, 100);
    Frame();
    const f32 x0 = W(t)->pos.x;
    EXPECT_NEAR(H(x0), 256.0f, 1.0f) << "the middle of the screen";
    EXPECT_NEAR(H(W(t)->pos.y), 224.0f, 1.0f);
    sFake.oppNode = P(0, 0, -100);
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(W(t)->pos.x.bits, x0.bits);
}

TEST_F(Rays, LayerRowStartsTheManager) {
    BtlTaskList_DestroyRoot();
    EXPECT_FALSE(EftRay_GetMgr());
    EXPECT_EQ(gEftLayer3Classes[27].cls, &gEftRayMgrClass);
    EXPECT_EQ(gEftLayer3Classes[27].flags & 1, 1u);
    root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftRayMgrClass, 0);
}
}  // namespace
