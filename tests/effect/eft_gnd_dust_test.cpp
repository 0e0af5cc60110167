// Ground dust: pieces and their pools, the template and the stage's record, light colours, the
// facing matrix and the quad packet, and the six kinds through their entry points.
#include "battle/effect_prims/eft_gnd_dust.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "port/core/platform_random.h"
#include "support/eft_dust_file.h"
#include "vu0/vec.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

// Answers handed to the dust through kN. Every object gets the same position, direction and scale,
// and a nonzero stopped makes time stand still. SetUp() resets it and places the object at depth
// 100.
struct World {
    int stopped = 0;
    Vec4 pos{};
    Vec4 dir{};
    f32 scale = kOne;
};
World sW;
// The entries are positional and must keep the member order of EftGndDustNeighbours. The last one
// answers address 0, so these tests run without a texture file.
const EftGndDustNeighbours kN = {[] { return sW.stopped; }, [](int, Vec4 *o) { *o = sW.pos; },
                                 [](int, Vec4 *o) { *o = sW.dir; }, [](int) { return sW.scale; },
                                 [](int) -> GAddr { return 0; }};

// A stage record the queries read: the dust record (list 0x68) and the light colours (list 0x78).
struct alignas(16) FakeStage {
    BtlStage rec;
    StgDataA data;
    // The sizes of this array and the next are the limits used by the copies in Stage().
    u8 dust[24];
    u8 light[12];
};
// Kept at file scope because the stage record, its lists and the file bounds all refer to it by
// game address.
FakeStage sStage;

// An emitter outside the task list, in the program image so game addresses can hold it.
EftGndDustEmit sEmit;

// Fixture that keeps a task tree with the dust manager in it. Tests of single pieces use an
// emitter from Bare() and step it by hand; tests of the kinds go through the entry points and
// Frame().
class GroundDust : public EftDrawTest {
protected:
    // The manager is created with no stage bound, so its template starts from the built-in values.
    // A test that wants a stage binds one with Stage() and then runs the template or colour code
    // again.
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        // A fixed seed makes the random parts of each spawn repeat from run to run.
        Port_Srand(31);
        sW = World{};
        sW.pos = P(0, 0, 100);
        sW.dir = P(0, 0, 1);
        EftGndDust_SetNeighboursForTest(&kN);
        EftGndDust_SetImpactHookForTest(nullptr);
        Fake_FightersReset();
        Fake_Fighters().oppNode = P(0, 0, 100);
        sStage = FakeStage{};
        BtlStage_SetRecordForTest(0);
        BtlStage_SetFileForTest(0, 0);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftGndDustMgrClass, 0));
        ASSERT_TRUE(EftGndDust_GetMgr());
    }
    // Destroying the tree must clear both the manager and its emitter list. The stage record and
    // the neighbours are released after that, when no dust task is left to use them.
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftGndDust_GetMgr());
        EXPECT_FALSE(EftGndDust_GetList());
        BtlStage_SetRecordForTest(0);
        EftGndDust_SetNeighboursForTest(nullptr);
        Fake_CountGroundDust();
        EftDrawTest::TearDown();
    }
    // Binds the fake stage with the given lists (empty: the list is missing).
    static void Stage(const std::vector<u8> &dust, const std::vector<u8> &light) {
        sStage.rec.data = Port_Addr(&sStage.data);
        // Both copies are cut to the size of their arrays, so a longer vector can't run over the
        // next field.
        memcpy(sStage.dust, dust.data(), dust.size() < 24 ? dust.size() : 24);
        memcpy(sStage.light, light.data(), light.size() < 12 ? light.size() : 12);
        // An empty vector leaves the list entry as it was. A case that needs a missing list
        // therefore has to come before one that sets it.
        if (!dust.empty()) sStage.data.list[kStgList68] = StgList{1, Port_Addr(sStage.dust)};
        if (!light.empty()) sStage.data.list[kStgList78] = StgList{1, Port_Addr(sStage.light)};
        BtlStage_SetRecordForTest(Port_Addr(&sStage.rec));
    }
    // A bare emitter on a pool's free list.
    static EftGndDustEmit *Bare(int pool) {
        // There is one shared emitter, cleared on each call. Pieces it still holds must be given
        // back with EftGndDust_ReleaseParts() first, or they would be lost to their pool.
        sEmit = EftGndDustEmit{};
        List_Init(&sEmit.parts);
        // The emitter borrows the manager's free list: spawning takes pieces from it and releasing
        // puts them back.
        sEmit.free = Port_Addr(EftGndDust_GetFreeList(pool));
        return &sEmit;
    }
    // Minimal settings for a spawn. Fields not set here are zero, speed and pool among them, so a
    // piece isn't driven anywhere and a test can follow its life and fade alone.
    static EftGndDustArg Arg(int life, int fade) {
        EftGndDustArg a{};
        a.pos = P(0, 0, 100);
        a.dir = P(0, -1, 0);
        a.life = static_cast<s16>(life);
        a.fade = static_cast<s16>(fade);
        a.size = 10;
        a.scale = kOne;
        a.drag = kOne;
        a.bright = kOne;
        return a;
    }
    // Pieces of one emitter, whereas Count() below covers the pieces of all emitters.
    static int Live(const EftGndDustEmit *e) { return List_GetCount(&e->parts); }
    static EftGndDustEmit *W(BtlTask *t) { return Port_Ptr<EftGndDustEmit>(t->work); }
    static int Count() { return EftGndDust_GetMgr()->count; }
    // Counts running emitters by walking the game addresses from the head until address 0. The
    // bare emitter is not a task and doesn't show up here.
    static int Tasks() {
        int n = 0;
        for (GAddr a = EftGndDust_GetList()->head; a; a = Port_Ptr<BtlTask>(a)->next) n++;
        return n;
    }
    // The ordering table is emptied first, so AllLinked() afterwards holds the packets of this
    // frame alone.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    // Created in SetUp() and destroyed in TearDown(); the manager and its emitter list go with it.
    BtlTaskList *root = nullptr;
};

// ---- pieces ----

struct LifeCase {
    const char *name;
    // The number of updates to run before the checks. Flags and alpha are compared only for cases
    // that still have a piece left.
    int life, fade, updates;
    int live;   // pieces left
    u32 flags;  // of the piece when left
    f32 alpha;
};

TEST_F(GroundDust, PiecesAgeThenFadeThenGoBackToTheirPool) {
    // Fading begins on the update that uses up the life. With life 3 and fade 2, alpha is 1 after
    // two updates, 1/2 after the third, and the piece leaves on the fourth. With life 1 and fade
    // 4, the first update already gives 3/4.
    const LifeCase cases[] = {
        {"life_1_fades_from_its_first_update", 1, 4, 1, 1, kDustLive | kDustFading, F32(0x3F400000)},
        {"no_fade_leaves_when_life_runs_out", 1, 0, 1, 0, 0, kZero},
        {"not_fading_before_life_ends", 3, 2, 2, 1, kDustLive, kOne},
        {"half_faded", 3, 2, 3, 1, kDustLive | kDustFading, F32(0x3F000000)},
        {"gone_on_the_last_fade_frame", 3, 2, 4, 0, 0, kZero},
    };
    for (const LifeCase &c : cases) {
        EftGndDustEmit *e = Bare(0);
        const EftGndDustArg a = Arg(c.life, c.fade);
        EftGndDustPart *p = EftGndDust_SpawnPiece(e, &a, 0, kOne, kZero);
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(Count(), 1) << c.name;
        for (int i = 0; i < c.updates; i++) EftGndDust_UpdateParts(e);
        ASSERT_EQ(Live(e), c.live) << c.name;
        EXPECT_EQ(Count(), c.live) << c.name;
        if (c.live) {
            EXPECT_EQ(static_cast<u32>(p->flags), c.flags) << c.name;
            EXPECT_EQ(p->alpha.bits, c.alpha.bits) << c.name;
        }
        // Called even when the piece has already gone, so releasing an empty emitter must be
        // harmless. The pool has to be full again afterwards, which shows that no piece was lost
        // or returned twice.
        EftGndDust_ReleaseParts(e);
        EXPECT_EQ(Count(), 0) << c.name;
        EXPECT_EQ(List_GetCount(EftGndDust_GetFreeList(0)), kEftGndDustPoolA) << c.name;
    }
}

TEST_F(GroundDust, AnEmptyPoolMakesNothingAndTheLiveCountHolds) {
    const int sizes[2] = {kEftGndDustPoolA, kEftGndDustPoolB};
    for (int pool = 0; pool < 2; pool++) {
        EftGndDustEmit *e = Bare(pool);
        const EftGndDustArg a = Arg(10, 5);
        for (int i = 0; i < sizes[pool]; i++) ASSERT_TRUE(EftGndDust_SpawnPiece(e, &a, 0, kOne, kZero)) << pool;
        EXPECT_EQ(Count(), sizes[pool]);
        // The pool has just been emptied, so both spawn functions must answer null. The count
        // checked after them shows that a failed spawn isn't counted.
        EXPECT_FALSE(EftGndDust_SpawnPiece(e, &a, 0, kOne, kZero)) << pool;
        const Vec4 at = P(0, 0, 50);
        const u8 c[4] = {};
        EXPECT_FALSE(EftGndDust_SpawnPieceEx(e, &at, &at, c, c, kOne, kOne, kZero, kZero, kZero, kOne, kZero, kZero, 5,
                                             5, 10, kOne, kZero, 0))
            << pool;
        EXPECT_EQ(Count(), sizes[pool]);
        EftGndDust_ReleaseParts(e);
    }
    // Pools 0 and 1 are the valid ones; a number on either side of them has no free list.
    EXPECT_FALSE(EftGndDust_GetFreeList(2));
    EXPECT_FALSE(EftGndDust_GetFreeList(-1));
}

TEST_F(GroundDust, ColoursBlendFromAToBOverLifeAndFollowersDetachInPlace) {
    EftGndDustEmit *e = Bare(1);
    EftGndDustArg a = Arg(4, 2);
    const u8 ca[4] = {200, 100, 0, 80}, cb[4] = {0, 100, 200, 0};
    memcpy(a.colA, ca, 4);
    memcpy(a.colB, cb, 4);
    a.speed = kZero;
    // The emitter stands at x 10 while the piece's own x is 0, so its base and its own position
    // can be told apart.
    e->pos = P(10, 0, 0);
    EftGndDustPart *p = EftGndDust_SpawnPiece(e, &a, kDustFollowPos, kOne, kZero);
    ASSERT_TRUE(p);
    EftGndDust_UpdateParts(e);
    // 3/4 of the way from B back to A.
    EXPECT_EQ(p->color.x.bits, F(150).bits);
    EXPECT_EQ(p->color.z.bits, F(50).bits);
    EXPECT_EQ(p->color.w.bits, F(60).bits);
    EXPECT_EQ(p->base.x.bits, F(10).bits);
    // The detach is asked of the emitter, with partFlags naming the kind of following to end. The
    // next update moves the base of 10 into the piece's own position and clears the base, so the
    // piece doesn't jump.
    e->flags = kDustDetachNow;
    e->partFlags = kDustFollowPos;
    EftGndDust_UpdateParts(e);
    EXPECT_FALSE(p->flags & kDustFollowPos);
    EXPECT_EQ(p->pos.x.bits, F(10).bits) << "kept where it was in the world";
    EXPECT_EQ(p->base.x.bits, kZero.bits);
    EftGndDust_ReleaseParts(e);
}

// ---- template, stage record and light colours ----

TEST_F(GroundDust, TheStageRecordShapesTheTemplateOnlyWhenEnabledAndSound) {
    // taken means that the template must adopt the record; says means that a message is expected
    // on stderr.
    struct Case {
        const char *name;
        bool hasRecord;
        EftDustStageRec rec;
        bool taken;
        bool says;
    };
    EftDustStageRec off;
    off.enabled = 0;
    EftDustStageRec nan;
    // These bits are a float that is not a number; the ones used for speedRand below are -1.
    nan.speed = F32(0x7FC00000);
    EftDustStageRec negative;
    negative.speedRand = F32(0xBF800000);
    EftDustStageRec radii;
    radii.rMin = 10, radii.rMax = 3;
    // The order matters. The not-a-number case uses up the one message for its kind of fault, so
    // the negative speed after it is refused in silence. The radii are another kind and speak
    // again.
    const Case cases[] = {
        {"no_record", false, {}, false, false},
        {"enabled_0_keeps_the_built_in", true, off, false, false},
        {"enabled", true, {}, true, false},
        {"speed_not_a_number", true, nan, false, true},
        {"negative_random_speed_said_once_per_fault", true, negative, false, false},
        {"inner_radius_past_outer", true, radii, false, true},
    };
    for (const Case &c : cases) {
        Stage(c.hasRecord ? EftDustFile_Stage(c.rec) : std::vector<u8>{}, {});
        testing::internal::CaptureStderr();
        // The template is filled from the built-in values each time. The refused cases after the
        // accepted one rely on this, since they expect size 500 again and not 300.
        EftGndDust_InitTemplate();
        const std::string err = testing::internal::GetCapturedStderr();
        const EftGndDustArg *t = EftGndDust_GetTemplate();
        ASSERT_TRUE(t);
        if (c.taken) {
            EXPECT_EQ(t->size, 300) << c.name;
            EXPECT_EQ(t->speed.bits, c.rec.speed.bits) << c.name;
            EXPECT_EQ(t->speedRand.bits, c.rec.speedRand.bits) << c.name;
            EXPECT_EQ(t->rMin, 5) << c.name;
            EXPECT_EQ(t->rMax, 9) << c.name;
            EXPECT_EQ(memcmp(t->colA, c.rec.colA, 4), 0) << c.name;
            EXPECT_EQ(memcmp(t->colB, c.rec.colB, 4), 0) << c.name;
        } else {
            EXPECT_EQ(t->size, 500) << c.name;
            EXPECT_EQ(t->speed.bits, F32(0x3F000000).bits) << c.name;
            EXPECT_EQ(t->rMin, 17) << c.name;
            EXPECT_EQ(t->rMax, 40) << c.name;
            EXPECT_EQ(t->colA[0], 80) << c.name;
        }
        // One line per kind of fault for the whole run.
        if (c.says) EXPECT_NE(err.find("qor: effect: ground dust"), std::string::npos) << c.name;
        else EXPECT_EQ(err, "") << c.name;
    }
    // A record cut off by the end of the stage file is refused.
    Stage(EftDustFile_Stage({}), {});
    // The file is made to end 20 bytes into the 24-byte record, so its last four bytes lie outside
    // and the built-in size 500 must stay.
    BtlStage_SetFileForTest(Port_Addr(&sStage), offsetof(FakeStage, dust) + 20);
    EftGndDust_InitTemplate();
    EXPECT_EQ(EftGndDust_GetTemplate()->size, 500);
    BtlStage_SetFileForTest(0, 0);
}

TEST_F(GroundDust, LightColoursGainEightAlphaWrapping) {
    u8 a[4], b[4];
    // With no stage bound both colours are grey 128, with alphas 128 and 0 before the gain of 8.
    EftGndDust_GetLightColors(a, b);
    EXPECT_EQ(std::vector<u8>(a, a + 4), (std::vector<u8>{128, 128, 128, 136}));
    EXPECT_EQ(std::vector<u8>(b, b + 4), (std::vector<u8>{128, 128, 128, 8}));
    // The alpha of 250 is picked to pass the end of a byte: 250 + 8 = 258, which is stored as 2.
    const u8 la[4] = {10, 20, 30, 250}, lb[4] = {40, 50, 60, 0};
    Stage({}, EftDustFile_Light(la, lb));
    EftGndDust_GetLightColors(a, b);
    EXPECT_EQ(std::vector<u8>(a, a + 4), (std::vector<u8>{10, 20, 30, 2}));
    EXPECT_EQ(std::vector<u8>(b, b + 4), (std::vector<u8>{40, 50, 60, 8}));
}

// ---- drawing ----

TEST_F(GroundDust, TheFacingMatrixBendsPiecesAlongTheViewAxis) {
    struct Case {
        const char *name;
        Vec4 dir;
        // A negative value marks the case where no bend is expected, so the ratio isn't compared.
        float tanBend;  // x over z of the quad's length axis
    };
    Vec4 almost;
    // One part in 10000 off the depth axis, which is close enough to the view direction to call
    // for the bend.
    Vec4 raw = P(1, 0, 10000);
    Vec3_Normalize(&almost, &raw);
    const Case cases[] = {{"almost_along_the_view", almost, 0.5f}, {"across_the_view", P(1, 0, 0), -1.0f}};
    for (const Case &c : cases) {
        Mtx44 m;
        const Vec4 at = P(3, 4, 5);
        EftGndDust_MakeFacingMtx(&m, &c.dir, &at);
        // Row 2 holds the quad's length axis and row 3 its place. Bent, x over z is 0.5; unbent,
        // the axis is the given direction itself, so x is exactly 1.
        const float zx = std::bit_cast<float>(m.m[2][0].bits), zz = std::bit_cast<float>(m.m[2][2].bits);
        if (c.tanBend > 0) EXPECT_NEAR(zx / zz, c.tanBend, 1e-3) << c.name;
        else EXPECT_EQ(m.m[2][0].bits, kOne.bits) << c.name << ": unbent";
        EXPECT_EQ(m.m[3][0].bits, F(3).bits) << c.name;
        EXPECT_EQ(m.m[3][2].bits, F(5).bits) << c.name;
    }
}

TEST_F(GroundDust, TheQuadIsOne144BytePacketAndNoneWithoutRoom) {
    Mtx44 m;
    const Vec4 across = P(0, -1, 0), zero = P(0, 0, 0), at = P(0, 0, 100);
    // Built at the origin, because EftGndDust_DrawQuad() is given the place separately.
    EftGndDust_MakeFacingMtx(&m, &across, &zero);
    const Vec4 c = Rgba(100, 50, 25, 64);
    // The cursor moves forward by what is written, so the difference is the packet size: 48 bytes
    // of head and four corners of 24 make 144.
    const GAddr before = gOtCur;
    EftGndDust_DrawQuad(&at, &c, &m, 0x1234, kOne, F(10), kZero, F(4), kZero, kZero, kOne, kOne, 2);
    EXPECT_EQ(gOtCur - before, static_cast<GAddr>(kEftGndQuadPktBytes));
    const std::vector<At> got = AllLinked();
    ASSERT_EQ(got.size(), 1u);
    const u8 *p = got[0].p;
    EXPECT_EQ(got[0].entry, 0) << "layer 2 is entry 0 of context 1";
    // At depth 100 the division gives 167772, times 4 is 671088, and shifting right by 10 leaves
    // bucket 655.
    EXPECT_EQ(got[0].bucket, (4 * (16777216 / 100)) >> 10);
    EXPECT_EQ(Rd32(p, 0), 0x20000008u);
    EXPECT_EQ(Rd32(p, 8), 0x10000000u);
    EXPECT_EQ(Rd32(p, 12), 0x50000008u);
    EXPECT_EQ(Rd64(p, 16), 0xE400000000008001ull);
    EXPECT_EQ(Rd64(p, 24), 0x0042142142142160ull);
    EXPECT_EQ(Rd64(p, 32), 0x5Cull);
    EXPECT_EQ(Rd64(p, 40), 0x1234ull);
    for (int k = 0; k < 4; k++) {
        // The low half of each corner's first word is the colour, one byte per component: 100, 50,
        // 25 and 64 are 64, 32, 19 and 40 in hex, with alpha on top.
        EXPECT_EQ(Rd64(p, 48 + 24 * k) & 0xFFFFFFFFu, 0x40193264u) << k;
        EXPECT_EQ(Rd64(p, 64 + 24 * k) >> 56, 0xFFu) << k;
    }
    // A clear alpha or no packet buffer: nothing drawn, the cursor stays.
    const Vec4 clear = Rgba(100, 50, 25, 0);
    const GAddr mid = gOtCur;
    EftGndDust_DrawQuad(&at, &clear, &m, 0x1234, kOne, F(10), kZero, F(4), kZero, kZero, kOne, kOne, 0);
    EXPECT_EQ(gOtCur, mid);
    // A cursor of 0 stands for no packet buffer. The draw must leave it at 0, and the single link
    // counted at the end covers both refused draws.
    gOtCur = 0;
    EftGndDust_DrawQuad(&at, &c, &m, 0x1234, kOne, F(10), kZero, F(4), kZero, kZero, kOne, kOne, 0);
    EXPECT_EQ(gOtCur, 0u);
    EXPECT_EQ(AllLinked().size(), 1u);
}

TEST_F(GroundDust, OnScreenMeansPositiveDepthAndBothCoordinatesInOneTo65519) {
    const struct {
        IVec4 v;
        int want;
    } cases[] = {
        {{1, 1, 1, 0}, 1},       {{65519, 65519, 5, 0}, 1}, {{0, 100, 5, 0}, 0},
        {{100, 65520, 5, 0}, 0}, {{100, 100, 0, 0}, 0},     {{100, 100, -3, 0}, 0},
    };
    // 1 and 65519 are the last accepted values, 0 and 65520 the first refused ones. The low end is
    // tried in x and the high end in y, and depth must be at least 1.
    for (const auto &c : cases) EXPECT_EQ(EftGndDust_IsOnScreen(&c.v), c.want) << c.v.x << " " << c.v.y << " " << c.v.z;
}

// ---- kinds ----

TEST_F(GroundDust, CreateTakesKindsZeroToFiveOnly) {
    const EftGndDustArg a = Arg(10, 5);
    EXPECT_FALSE(EftGndDust_Create(&a, 6));
    EXPECT_FALSE(EftGndDust_Create(&a, -1));
    EXPECT_EQ(Tasks(), 0);
    // A pool outside 0..1 gives the emitter no pieces: the puff ends on its first update.
    EftGndDustArg bad = a;
    bad.pool = 2;
    BtlTask *t = EftGndDust_Create(&bad, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(Live(W(t)), 0);
    Frame();
    EXPECT_EQ(Tasks(), 0);
}

TEST_F(GroundDust, ASlideStopWithoutAnEmitterMakesOneThatSpawnsAPieceAndIdles) {
    ASSERT_FALSE(EftGndDust_SlideOf(0));
    // A second argument of 1 asks for a stop and 0 for emitting. A stop with no emitter still
    // creates one, which spawns one piece and then waits with its tick at 0.
    EftGndDust_SetSlide(0, 1, kOne);
    BtlTask *t = EftGndDust_SlideOf(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(Live(W(t)), 1);
    EXPECT_EQ(W(t)->flags & (kDustEmitting | kDustStopAsked), kDustStopAsked);
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_EQ(Live(W(t)), 1) << "idle: nothing more spawned";
    EXPECT_EQ(W(t)->tick, 0);
    // Emitting: every fifth update a trail piece and a chip.
    EftGndDust_SetSlide(0, 0, kOne);
    EXPECT_EQ(EftGndDust_SlideOf(0), t) << "the same emitter is steered";
    for (int i = 0; i < 5; i++) Frame();
    // The idle piece is still alive, and the fifth emitting update adds two more, hence three.
    EXPECT_EQ(Live(W(t)), 3);
    // Objects 2..11 have slots of their own; ids outside 0..11 make nothing.
    EftGndDust_SetSlide(7, 0, kOne);
    EXPECT_TRUE(EftGndDust_SlideOf(7));
    // Taken after the slides of objects 0 and 7 exist, so an emitter made for one of the outside
    // ids would raise it.
    const int tasks = Tasks();
    for (int id : {12, -1, 255}) {
        EftGndDust_SetSlide(id, 0, kOne);
        EftGndDust_SetDash(id, 0, kOne);
    }
    EXPECT_EQ(Tasks(), tasks);
    // A scene reset ends them and empties the slots.
    BtlTaskList_Reset(root, 0);
    // One update follows the reset before the slots and the count are checked; the landing test
    // does the same.
    BtlTaskList_Update(root);
    EXPECT_FALSE(EftGndDust_SlideOf(0));
    EXPECT_FALSE(EftGndDust_SlideOf(7));
    EXPECT_EQ(Count(), 0);
}

TEST_F(GroundDust, BodyDustOnAShortLimbGivesOnePieceForRowsOneAndTwoAndNoneForFiveToEight) {
    // Every body node at one point: each limb is shorter than the step.
    EftGndDust_SpawnBurst(0, kOne, kOne);
    ASSERT_EQ(Tasks(), 1);
    BtlTask *t = Port_Ptr<BtlTask>(EftGndDust_GetList()->head);
    // Rows 0, 3, 4 and 9 (single nodes) and rows 1 and 2: six; rows 5 to 8 skip short limbs.
    EXPECT_EQ(Live(W(t)), 6);
    // These pieces come from pool 1, so its free list must be shorter by exactly six.
    EXPECT_EQ(List_GetCount(EftGndDust_GetFreeList(1)), kEftGndDustPoolB - 6);
    for (const ListNode *n = List_GetHead(&W(t)->parts); n; n = List_GetNext(n)) {
        // The cast relies on the list link sitting at the very start of EftGndDustPart. The
        // landing and impact tests depend on the same layout.
        const auto *p = reinterpret_cast<const EftGndDustPart *>(n);
        EXPECT_EQ(p->pos.z.bits, F(100).bits);
        // The life is partly random, so a range is checked. No update has run yet, so this is the
        // life given at the spawn.
        EXPECT_GE(p->life, 21);
        EXPECT_LE(p->life, 35);
    }
}

TEST_F(GroundDust, ALandingMakesTwelvePiecesFromPoolZeroAndDrawsThem) {
    const Vec4 at = P(0, 0, 200);
    EftGndDust_SpawnLanding(0, &at, nullptr, kOne);
    ASSERT_EQ(Tasks(), 1);
    BtlTask *t = Port_Ptr<BtlTask>(EftGndDust_GetList()->head);
    EXPECT_EQ(Live(W(t)), 12);
    int quads = 0;
    for (const ListNode *n = List_GetHead(&W(t)->parts); n; n = List_GetNext(n))
        quads += (reinterpret_cast<const EftGndDustPart *>(n)->flags & kDustQuad) != 0;
    EXPECT_EQ(quads, 3);
    EXPECT_EQ(List_GetCount(EftGndDust_GetFreeList(0)), kEftGndDustPoolA - 12);
    Frame();
    EXPECT_GE(AllLinked().size(), 12u) << "nine sprites and three quads";
    // With five free pieces the last ones are missing.
    BtlTaskList_Reset(root, 0);
    BtlTaskList_Update(root);
    // All but five pieces are taken out of the pool, so the landing can make five of its twelve.
    // The reset above must have returned the first landing's pieces, or filling up would fail.
    EftGndDustEmit *hold = Bare(0);
    const EftGndDustArg a = Arg(50, 5);
    for (int i = 0; i < kEftGndDustPoolA - 5; i++) ASSERT_TRUE(EftGndDust_SpawnPiece(hold, &a, 0, kOne, kZero));
    EftGndDust_SpawnLanding(0, &at, nullptr, kOne);
    t = Port_Ptr<BtlTask>(EftGndDust_GetList()->head);
    EXPECT_EQ(Live(W(t)), 5);
    EftGndDust_ReleaseParts(W(t));
    // The holding emitter isn't in the task list, so destroying the tree wouldn't reach its
    // pieces; they are given back by hand.
    EftGndDust_ReleaseParts(hold);
}

TEST_F(GroundDust, WhileTimeStandsStillPiecesNeitherMoveNorAge) {
    const Vec4 at = P(0, 0, 100);
    EftGndDust_SpawnImpact(1, &at, kOne);
    ASSERT_EQ(Tasks(), 1);
    BtlTask *t = Port_Ptr<BtlTask>(EftGndDust_GetList()->head);
    ASSERT_EQ(Live(W(t)), 2);
    const auto *p = reinterpret_cast<const EftGndDustPart *>(List_GetHead(&W(t)->parts));
    // Life and position are copied, since p points at the live piece.
    const s16 life = p->life;
    const Vec4 pos = p->pos;
    sW.stopped = 1;
    // The same 40 frames are run again below with time moving, and there they are enough to end
    // both pieces. Surviving them here therefore shows that the life stands still.
    for (int i = 0; i < 40; i++) Frame();
    EXPECT_EQ(p->life, life);
    EXPECT_EQ(p->pos.x.bits, pos.x.bits);
    EXPECT_FALSE(AllLinked().empty()) << "still drawn";
    sW.stopped = 0;
    for (int i = 0; i < 40; i++) Frame();
    EXPECT_EQ(Tasks(), 0) << "the impact ends once its pieces are gone";
    EXPECT_EQ(Count(), 0);
}

TEST_F(GroundDust, DebrisWritesItsPlaceIntoTheTemplateAndPuffsFourPieces) {
    const Vec4 at = P(5, 6, 70);
    EftGndDust_SpawnDebris(&at, F(2), kZero, F32(0x3F333333));
    // The spawn writes into the shared template itself, so position, scale and brightness stay
    // there after the call, while fields it doesn't set keep their built-in values.
    const EftGndDustArg *tp = EftGndDust_GetTemplate();
    EXPECT_EQ(tp->pos.z.bits, F(70).bits);
    EXPECT_EQ(tp->scale.bits, F(2).bits);
    EXPECT_EQ(tp->bright.bits, F32(0x3F333333).bits);
    EXPECT_EQ(tp->size, 500) << "the rest stays";
    ASSERT_EQ(Tasks(), 1);
    EXPECT_EQ(Live(W(Port_Ptr<BtlTask>(EftGndDust_GetList()->head))), 4);
}
}  // namespace
