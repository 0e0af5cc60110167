// Shot lines: Start's kinds and the two request slots, the five-frame schedule and time stop, the
// line step (delay, length, fade), the body table's rows (a step of 0, the end row, a full pool)
// and the camera-facing quad (its batched lane maths against the vector routines step by step).
#include "battle/effect_prims/eft_shot_fx.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

struct World {
    int stopped = 0;
    f32 height = F32(0x42C80000);  // 100: a unit of 5
};
World sW;
// Node n stands at (n, -n, 200): every node differs, all in front of the camera.
const EftShotFxNeighbours kN = {[] { return sW.stopped; },
                                [](int, int n, Vec4 *o) {
                                    *o = Vec4{F(n), F(-n), F(200), kOne};
                                },
                                [](int) { return sW.height; }, [](int) -> GAddr { return 0; }};

class ShotLines : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(7);
        sW = World{};
        memcpy(savedSegs, gEftShotFxSegs, sizeof savedSegs);
        EftShotFx_SetNeighboursForTest(&kN);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftShotFxClass, 0));
        ASSERT_TRUE(EftShotFx_GetMgr());
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftShotFx_GetMgr());
        memcpy(gEftShotFxSegs, savedSegs, sizeof savedSegs);
        EftShotFx_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        BtlTaskList_Draw(root);
    }
    static EftShotFxReq *Req(int i) { return Port_Ptr<EftShotFxReq>(EftShotFx_GetMgr()->req) + i; }
    static int Count() { return EftShotFx_GetMgr()->count; }
    static std::vector<const EftShotFxLine *> Active() {
        std::vector<const EftShotFxLine *> out;
        for (GAddr a = EftShotFx_GetMgr()->head; a; a = Port_Ptr<EftShotFxLine>(a)->next)
            out.push_back(Port_Ptr<EftShotFxLine>(a));
        return out;
    }
    // One body row of `per` lines at node 3 (a segment to node `end` when it is 0 or more).
    static void OneRow(int end, f32 step, s32 per) {
        gEftShotFxSegs[0] = {3, end, step, kOne, kOne, per};
        gEftShotFxSegs[1] = {kEftShotFxSegEnd, -1, kZero, kZero, kZero, 0};
    }
    static EftShotFxLine Line(s32 flags, s32 delay) {
        EftShotFxLine l{};
        l.flags = flags;
        l.delay = delay;
        l.life = F(3);
        l.len = F(10);
        l.growth = F(2);
        l.accel = kHalf;
        l.alpha = F(60);
        l.alphaStep = F(20);
        l.alphaEnd = F(100);
        return l;
    }
    BtlTaskList *root = nullptr;
    EftShotFxSeg savedSegs[kEftShotFxSegRows];
};

TEST_F(ShotLines, StartKindsWriteTheirRequestAndTwoRunAtOnce) {
    struct Case {
        int kind;
        s32 flags;
    };
    for (const Case c : {Case{kShotFxVanish, 0x21}, Case{kShotFxAppear, 0x12}, Case{kShotFxVanishLayered, 0xA1},
                         Case{kShotFxAppearLayered, 0x92}}) {
        EXPECT_EQ(EftShotFx_Start(5, c.kind), 1);
        EXPECT_EQ(Req(0)->flags, c.flags) << c.kind;
        EXPECT_EQ(Req(0)->objId, 5);
        Req(0)->flags = 0;
    }
    // Kind 4 on a free slot answers 1 and leaves it free; kind 5 answers 1 and writes nothing.
    EXPECT_EQ(EftShotFx_Start(6, kShotFxClear), 1);
    EXPECT_EQ(Req(0)->flags, 0);
    EXPECT_EQ(Req(0)->objId, 6);
    EXPECT_EQ(EftShotFx_Start(7, 5), 1);
    EXPECT_EQ(Req(0)->objId, 6);
    EXPECT_EQ(EftShotFx_Start(0, kShotFxVanish), 1);
    EXPECT_EQ(EftShotFx_Start(1, kShotFxAppear), 1);
    EXPECT_EQ(Req(1)->flags, 0x12);
    EXPECT_EQ(EftShotFx_Start(0, kShotFxAppear), 0) << "both slots busy: dropped";
    EXPECT_EQ(EftShotFx_FindFree(), nullptr);
    BtlTaskList_DestroyRoot();
    root = BtlTaskList_CreateRoot(2, 0);
    EXPECT_EQ(EftShotFx_Start(0, kShotFxVanish), 0) << "no manager";
}

// Each request runs five frames: what it has made by the end of each, and its end on frame 4.
TEST_F(ShotLines, RequestsFollowTheirFiveFrameSchedule) {
    OneRow(-1, kZero, 1);  // a body pass is one line
    struct Case {
        int kind;
        std::vector<int> body;  // body lines made on frames 0..4
        bool column;            // a column on frame 1 (vanish) or 0 (appear)
    };
    const Case cases[] = {
        {kShotFxVanish, {1, 1, 0, 0, 0}, true},
        {kShotFxAppear, {0, 0, 1, 1, 1}, true},
        {kShotFxVanishLayered, {4, 0, 0, 0, 0}, false},
        {kShotFxAppearLayered, {0, 0, 4, 0, 0}, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(EftShotFx_Start(0, c.kind), 1);
        for (int f = 0; f < 5; f++) {
            EftShotFx_UpdateReqs();
            int body = 0, column = 0;
            for (const EftShotFxLine *l : Active()) {
                body += (l->flags & kShotLineFadeOut) && !(l->flags & kShotLineGrow);
                column += (l->flags & (kShotLineGrow | kShotLineShrink)) != 0;
            }
            EXPECT_EQ(body, c.body[f]) << "kind " << c.kind << " frame " << f;
            const int colFrame = c.kind == kShotFxVanish ? 1 : 0;
            EXPECT_EQ(column > 0, c.column && f == colFrame) << "kind " << c.kind << " frame " << f;
            EXPECT_EQ(Req(0)->flags == 0, f == 4) << "kind " << c.kind << " frame " << f;
            // Forget this frame's lines so the next frame counts its own.
            while (EftShotFx_GetMgr()->head) {
                EftShotFxLine *l = Port_Ptr<EftShotFxLine>(EftShotFx_GetMgr()->head);
                l->flags = kShotLineDone;
                EftShotFx_UpdateLines();
            }
        }
    }
}

TEST_F(ShotLines, ARequestStartedInTimeStopWaits) {
    OneRow(-1, kZero, 1);
    sW.stopped = 1;
    ASSERT_EQ(EftShotFx_Start(0, kShotFxVanish), 1);
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_EQ(Req(0)->frameA, 0);
    EXPECT_EQ(Count(), 0);
    sW.stopped = 0;
    Frame();
    EXPECT_EQ(Req(0)->frameA, 1);
    EXPECT_GT(Count(), 0);
}

TEST_F(ShotLines, LayeredBodyLinesShowInTheirDelayedOrder) {
    OneRow(-1, kZero, 1);
    ASSERT_EQ(EftShotFx_Start(0, kShotFxVanishLayered), 1);
    EftShotFx_UpdateReqs();
    std::vector<const EftShotFxLine *> l = Active();
    ASSERT_EQ(l.size(), 4u);
    // Delays 0, 1, 2, 3: the first two show on their first step, then one a step.
    int first[4] = {};
    for (int step = 1; step <= 3; step++) {
        EftShotFx_UpdateLines();
        for (int i = 0; i < 4; i++)
            if (!first[i] && (l[i]->flags & kShotLineShown)) first[i] = step;
    }
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{1, 1, 2, 3}));
}

TEST_F(ShotLines, TheStepWaitsGrowsAndFades) {
    struct Case {
        const char *what;
        s32 flags;
        s32 delay;
        std::vector<u32> alpha, len;  // after steps 1, 2, 3
        int doneAt;                   // the step that answers 1
    };
    const Case cases[] = {
        {"no fade flags",
         kShotLineShown,
         0,
         {0x42700000, 0x42700000, 0x42700000},
         {0x41200000, 0x41200000, 0x41200000},
         3},
        {"fade in to its end", kShotLineShown | kShotLineFadeIn, 0, {0x42A00000, 0x42C80000, 0x42C80000}, {}, 3},
        {"fade out", kShotLineShown | kShotLineFadeOut, 0, {0x42200000, 0x41A00000, 0x00000000}, {}, 3},
        {"grow", kShotLineShown | kShotLineGrow, 0, {}, {0x41400000, 0x41700000, 0x419C0000}, 3},
        {"shrink", kShotLineShown | kShotLineShrink, 0, {}, {0x41000000, 0x40A00000, 0x3F000000}, 3},
        {"wait two", kShotLineWaiting, 2, {}, {}, 4},
    };
    for (const Case &c : cases) {
        EftShotFxLine l = Line(c.flags, c.delay);
        if (c.flags & kShotLineFadeOut) l.alphaEnd = kZero;
        int done = 0;
        for (int s = 1; s <= 4 && !done; s++) {
            if (EftShotFx_Step(&l)) done = s;
            if (s <= 3 && !c.alpha.empty()) {
                EXPECT_EQ(l.alpha.bits, c.alpha[s - 1]) << c.what << " step " << s;
            }
            if (s <= 3 && !c.len.empty()) {
                EXPECT_EQ(l.len.bits, c.len[s - 1]) << c.what << " step " << s;
            }
        }
        EXPECT_EQ(done, c.doneAt) << c.what;
    }
}

// Lines added with neither fade flag keep alpha 0 through their life.
TEST_F(ShotLines, ALineWithoutFadeFlagsStaysAtAlphaZero) {
    const Vec4 p = {kZero, kZero, F(200), kOne}, off = {kZero, kZero, kZero, kOne};
    EftShotFx_Add(&p, &off, kZero, F(20), kZero, kZero, F(2), F(90), kOne, 0, 0, kShotLineShown, 0);
    ASSERT_EQ(Count(), 1);
    for (int i = 0; i < 29; i++) {
        Frame();
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(Active()[0]->alpha, kZero);
    }
    Frame();
    EXPECT_EQ(Count(), 0) << "a life of 1 s is 30 steps";
    // Flags 0 would read as a free line while linked: refused.
    EftShotFx_Add(&p, &off, kZero, F(20), kZero, kZero, F(2), F(90), kOne, 0, 0, 0, 0);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ShotLines, BodyRowsMakeTheirPoints) {
    struct Case {
        const char *what;
        int end;
        u32 stepBits;
        s32 per;
        int lines;
    };
    // Nodes 3 and 13 lie 10 x sqrt 2 (14.14) apart.
    const Case cases[] = {
        {"one point", -1, 0x40000000, 3, 3},
        {"step 0: one point, not 2^31", 13, 0x00000000, 2, 2},
        {"negative step", 13, 0xC0000000, 2, 2},
        {"step 5: truncate(14.14 / 5 + 1) = 3 points", 13, 0x40A00000, 2, 6},
        {"step past the distance", 13, 0x41A00000, 2, 2},
        {"no lines per point", 13, 0x40A00000, 0, 0},
    };
    for (const Case &c : cases) {
        OneRow(c.end, f32::fromBits(c.stepBits), c.per);
        EftShotFx_SpawnBodyLines(0, kOne, 0);
        EXPECT_EQ(Count(), c.lines) << c.what;
        for (const EftShotFxLine *l : Active()) EXPECT_EQ(l->flags, kShotLineWaiting | kShotLineFadeOut);
        BtlTaskList_DestroyRoot();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftShotFxClass, 0));
    }
    gEftShotFxSegs[0].node = kEftShotFxSegEnd;
    EftShotFx_SpawnBodyLines(0, kOne, 0);
    EXPECT_EQ(Count(), 0) << "a first row on node 4 ends the table";
}

TEST_F(ShotLines, AFullPoolStopsTheSpawnAndKeepsTheListWhole) {
    // A tiny step asks for far more points than the pool holds.
    OneRow(13, F32(0x3A83126F), 4);  // 0.001: 14,143 points
    EftShotFx_SpawnBodyLines(0, kOne, 0);
    EXPECT_EQ(Count(), kEftShotFxLines);
    EXPECT_EQ(static_cast<int>(Active().size()), kEftShotFxLines);
    EftShotFx_SpawnVanishColumn(0, kOne);
    EXPECT_EQ(Count(), kEftShotFxLines);
    EXPECT_EQ(EftShotFx_Alloc(), nullptr);
}

TEST_F(ShotLines, ColumnsRunDownTheBodyAxis) {
    EftShotFx_SpawnVanishColumn(0, F32(0x3DF5C28F));
    const std::vector<const EftShotFxLine *> v = Active();
    ASSERT_FALSE(v.empty());
    // Node 3 at y -3, body height 100: the column runs from y -28 (its top) to 22.
    for (const EftShotFxLine *l : v) {
        EXPECT_EQ(l->flags, kShotLineShown | kShotLineFadeOut | kShotLineGrow);
        EXPECT_GE(l->pos.y, F(-28));
        EXPECT_LE(l->pos.y, F(22));
        EXPECT_EQ(l->pos.x, F(3));
        EXPECT_EQ(l->growth, sW.height * F32(0x3D4CCCCC) * F(7)) << "7 twentieths of the height";
        EXPECT_EQ(l->accel, kOne / F(-10));
    }
    const size_t vanish = v.size();
    EftShotFx_SpawnAppearColumn(0, F32(0x3DCCCCCC));
    const std::vector<const EftShotFxLine *> a = Active();
    ASSERT_EQ(a.size(), 2 * vanish) << "the same rows";
    EXPECT_EQ(a[vanish]->flags, kShotLineShown | kShotLineFadeIn | kShotLineShrink);
    EXPECT_EQ(a[vanish]->alpha, kZero);
}

TEST_F(ShotLines, OnScreenWindowsByMargin) {
    struct Case {
        int margin, x, y, z, on;
    };
    const Case cases[] = {
        {0, 28673, 29185, 1, 1}, {0, 28672, 30000, 1, 0}, {0, 36863, 36351, 1, 1}, {0, 36864, 30000, 1, 0},
        {1, 27649, 28289, 1, 1}, {2, 26625, 38143, 1, 1}, {3, 40959, 25601, 1, 1}, {3, 40960, 30000, 1, 0},
        {7, 1, 65519, 1, 1},     {7, 0, 100, 1, 0},       {0, 32768, 32768, 0, 0},
    };
    for (const Case &c : cases) {
        const IVec4 v = {c.x, c.y, c.z, 0};
        EXPECT_EQ(EftShotFx_IsOnScreen(&v, c.margin), c.on) << c.margin << " " << c.x << " " << c.y << " " << c.z;
    }
}

// A shown line in front of the camera: one quad facing it, black at the line's alpha, in the
// bucket of its depth; a line behind the camera draws nothing.
TEST_F(ShotLines, ShownLinesDrawCameraFacingQuads) {
    const Vec4 p = {kZero, kZero, F(200), kOne}, off = {kZero, kZero, kZero, kOne};
    EftShotFx_Add(&p, &off, kZero, F(40), kZero, kZero, F(4), F(90), kOne, 0, 0, kShotLineShown | kShotLineFadeOut, 0);
    const Vec4 behind = {kZero, kZero, F(-200), kOne};
    EftShotFx_Add(&behind, &off, kZero, F(40), kZero, kZero, F(4), F(90), kOne, 0, 0, kShotLineShown | kShotLineFadeOut,
                  0);
    EftShotFx_Add(&p, &off, kZero, F(40), kZero, kZero, F(4), F(90), kOne, 0, 0, kShotLineWaiting, 5);
    EftShotFx_Draw(nullptr);
    const std::vector<At> all = AllLinked();
    ASSERT_EQ(all.size(), 1u);
    const u8 *q = all[0].p;
    EXPECT_EQ(Rd64(q, 32), 0x5Cu);
    // Four corners at depth 200: 4 x 2^24 / 200 >> 10 = 327, give or take the corners' spread.
    EXPECT_NEAR(all[0].bucket, 327, 2);
    const u64 rgbaq = Rd64(q, 48);
    EXPECT_EQ(rgbaq & 0xFFFFFF, 0u);
    EXPECT_EQ((rgbaq >> 24) & 0xFF, 90u);
    // Corners 0 and 1 at the upper end, 2 and 3 at the lower one (40 apart); 0 and 2 on one side.
    auto xy = [&](int k) {
        const u64 v = Rd64(q, 64 + 24 * k);
        return std::pair<int, int>{static_cast<int>(v & 0xFFFF), static_cast<int>((v >> 16) & 0xFFFF)};
    };
    EXPECT_NEAR(std::abs(xy(0).second - xy(2).second), 40 * 16 * 433 / 200, 32);
    EXPECT_EQ(xy(0).second, xy(1).second);
    EXPECT_EQ(xy(0).first, xy(2).first);
    EXPECT_NE(xy(0).first, xy(1).first);
}
// The quad as the vector routines build it, one step after another.
void QuadByRoutines(const EftShotFxMgr *m, const EftShotFxLine *l, const Vec4 &eye, Vec4 c[4]) {
    Vec4 up, to, m0, turned;
    Vec4_Set(&up, kZero, kMinusOne, kZero, kZero);
    Vec3_Sub(&to, &eye, &l->pos);
    Vec3_Normalize(&to, &to);
    Vec3_ScaleAdd(&m0, &to, &l->pos, l->toward);
    Mtx_MulVec4(&turned, &m->camRot, &l->off);
    Vec3_Add(&m0, &m0, &turned);
    Vec4 half, ends[2];
    Vec3_Scale(&half, &up, l->len * kHalf);
    Vec3_Add(&ends[0], &m0, &half);
    Vec3_Sub(&ends[1], &m0, &half);
    for (int e = 0; e < 2; e++) {
        Vec4 look, side;
        Vec3_Sub(&look, &eye, &ends[e]);
        Vec3_Normalize(&look, &look);
        Vec3_Cross(&side, &up, &look);
        Vec3_Normalize(&side, &side);
        Vec3_Scale(&side, &side, l->width * kHalf);
        Vec3_Add(&c[2 * e], &ends[e], &side);
        Vec3_Sub(&c[2 * e + 1], &ends[e], &side);
        c[2 * e].w = c[2 * e + 1].w = kOne;
    }
}

// Mostly ordinary values, with zeros of both signs, denormals, the top exponent and near
// neighbours of the same value mixed in, so lanes cancel, flush and saturate.
f32 AnyValue(u32 r) {
    const u32 sign = (r & 1u) << 31, mant = (r >> 4) & 0x7FFFFF;
    switch ((r >> 1) & 7) {
    case 0: return F32(sign);
    case 1: return F32(sign | (mant & 0xFF));
    case 2: return F32(sign | 0x7F800000u | mant);
    case 3: return F32(sign | 0x3F800000u);
    default: return F32(sign | (120u + (r >> 27)) << 23 | mant);
    }
}

TEST_F(ShotLines, TheBatchedQuadMatchesTheVectorRoutinesBitForBit) {
    const RefVu0State saved = gRefVu0;
    EftShotFxMgr m{};
    EftShotFxLine l{};
    u32 seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    auto vec = [&](Vec4 *v) {
        for (int i = 0; i < 4; i++) (*v)[i] = AnyValue(next());
    };
    for (int round = 0; round < 20000; round++) {
        // The routines read vf0 (x and w) and vf3.x: the usual values, then anything.
        const bool plain = round % 4 != 3;
        gRefVu0.vf[vf0].f[0] = plain ? kZero : AnyValue(next());
        gRefVu0.vf[vf0].f[3] = plain ? kOne : AnyValue(next());
        gRefVu0.vf[vf3].f[0] = plain ? kOne : AnyValue(next());
        for (auto &row : m.camRot.row) vec(&row);
        Vec4 eye;
        vec(&eye);
        vec(&l.pos);
        vec(&l.off);
        l.toward = AnyValue(next());
        l.len = AnyValue(next());
        l.width = AnyValue(next());
        if (round % 2) l.pos = eye;  // a line at the eye: a zero length to normalise
        Vec4 want[4], got[4];
        const RefVu0State before = gRefVu0;
        QuadByRoutines(&m, &l, eye, want);
        const RefVu0State afterRoutines = gRefVu0;
        gRefVu0 = before;
        EftShotFx_BuildQuad(&m, &l, &eye, got);
        ASSERT_EQ(memcmp(want, got, sizeof want), 0) << "round " << round;
        ASSERT_EQ(memcmp(&afterRoutines, &gRefVu0, sizeof gRefVu0), 0) << "round " << round;
    }
    gRefVu0 = saved;
}
}  // namespace
