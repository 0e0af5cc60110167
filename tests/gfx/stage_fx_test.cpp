// The stage's screen effects: colour curves and tables, the depth blur's markers, the heat haze's
// steps and strips, the crossfade's passes, the warp slots, the tints and the radial blur, read
// back through the packet decoder.
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stg_fx.h"
#include "gfx/gfx.h"
#include "port/overlay/gs_marker.h"
#include "post_fixture.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// World flag under which the crossfade keeps its alpha and tint slots 0 to 2 stand still; slot 3
// goes on.
constexpr u64 kFreeze = 0x100;

// Entry i lies at GfxPost_ClutPos(i), not plainly at i. The alpha is the top byte of the entry's
// word.
int ClutAlpha(const GfxClutWork *w, int i) {
    return static_cast<int>(Port_Ptr<u32>(w->clut)[GfxPost_ClutPos(i)] >> 24);
}

// Starts the effects afresh for each test. The tests look at the effects' work data or at the
// packets still pending; nothing is drawn.
class StgFxTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        Vu0_Init();
        StgFx_Init();
    }
    void TearDown() override {
        StgFx_Term();
        PostTest::TearDown();
    }
    // Drops what has been written so far, so that Pending() and Used() tell only of the calls that
    // follow.
    void Restart() { Dma_ResetBuffers(); }
    static int Count(const PktFrame &f, u32 reg, u64 value) {
        int n = 0;
        for (const PktWrite &w : f.Writes()) n += w.reg == reg && w.value == value;
        return n;
    }
};

// ---- colour curves and the depth blur ----

TEST_F(StgFxTest, DefaultDepthBlurTable) {
    // Address 0 means no parameter block, which selects the default curve.
    StgFog_SetParams(0);
    const StgFog *f = StgFog_Get();
    ASSERT_TRUE(f);
    EXPECT_EQ(ClutAlpha(&f->tex, 0), 0);
    EXPECT_EQ(ClutAlpha(&f->tex, 222), 11);
    EXPECT_EQ(ClutAlpha(&f->tex, 223), 11);
    EXPECT_EQ(Port_Ptr<u32>(f->tex.clut)[255], 0u) << "the farthest depth is never blurred";
    EXPECT_GT(ClutAlpha(&f->tex, 254), 100);
}

// The keys are three pairs of table index and level. Levels of 0 to 255 become alphas of 0 to 128,
// so a key level of 128 gives 64 and 255 gives 128.
struct CurveCase {
    const char *name;
    u8 keys[6];
    int zerosBefore;  // entries left 0 before the first key
    int firstLevel;   // table alpha at the first key
};
class CurveTest : public StgFxTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(CurveTest, LeadingZerosOnlyBeforeTheFirstKey) {
    const CurveCase &c = GetParam();
    // Static, so the block is still there when TearDown ends the effects, after the test body has
    // returned.
    alignas(16) static StgFogParams params;
    params = StgFogParams{0, {c.keys[0], c.keys[1], c.keys[2], c.keys[3], c.keys[4], c.keys[5]}, {0, 0}};
    StgFog_SetParams(Port_Addr(&params));
    const StgFog *f = StgFog_Get();
    for (int i = 0; i < c.zerosBefore; i++) EXPECT_EQ(ClutAlpha(&f->tex, i), 0) << i;
    EXPECT_EQ(ClutAlpha(&f->tex, c.zerosBefore), c.firstLevel);
    EXPECT_NE(Port_Ptr<u32>(f->tex.clut)[255], 0u) << "flags bit 1 clear keeps the last entry";
}
// The last case puts all three keys at index 50, so the segments between them have no width; the
// first key's level must still be the one found there.
INSTANTIATE_TEST_SUITE_P(Keys, CurveTest,
                         ::testing::Values(CurveCase{"FirstKeyAtZero", {0, 128, 100, 128, 255, 255}, 0, 64},
                                           CurveCase{"FirstKeyAtTen", {10, 255, 100, 255, 255, 255}, 10, 128},
                                           CurveCase{"KeysTogether", {50, 128, 50, 128, 50, 255}, 50, 64}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(StgCurve, SegmentOfNoWidthWritesOnePointAtItsStart) {
    StgCurve c{};
    f32 out[256];
    // Filling with a NaN pattern shows which entries were written. They are compared as bits,
    // since a NaN is not equal to itself.
    for (f32 &v : out) v = F32(0x7FC00000);
    const StgCurveKey k0{Vec4{F32(0x42480000), kZero, F32(0x437F0000), kOne}};  // (50, 255)
    const StgCurveKey k1{Vec4{F32(0x42480000), kZero, kZero, kOne}};
    const Vec4 none{};
    StgCurve_AddSegment(&c, out, &k0, &k1, 0, &none, &none);
    // The point goes to the next free entry, out[0], not to out[50]. Its value is the first key's
    // 255 scaled to 1; the second key's 0 is not written.
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(out[0].bits, kOne.bits);
    EXPECT_EQ(out[1].bits, 0x7FC00000u);
    StgCurve_AddSegment(&c, out, &k0, &k1, -1, &none, &none);
    EXPECT_EQ(c.count, 1) << "a negative step count writes nothing";
}

TEST_F(StgFxTest, DepthBlurIsBracketedByItsMarkers) {
    StgFog_Draw();
    const std::vector<u64> marks = Pending().WritesTo(kGsMarkerReg);
    EXPECT_EQ(marks, (std::vector<u64>{32, 33}));
    const PktFrame f = Pending();
    // ALPHA 0x54 blends by the destination's alpha: (Cs - Cd) x Ad + Cd. The frame mask 0xFF000000
    // in the next check keeps the pass from overwriting the alpha it is reading.
    EXPECT_EQ(Count(f, kGsAlpha_1, 0x8000000054ull), 1);
    EXPECT_EQ(Count(f, kGsFrame_1, Gfx_DrawFrameReg() | 0xFF000000ull << 32), 1) << "colour only";
}

// ---- heat haze ----

TEST_F(StgFxTest, HazeTargetsEveryPeriodAndFollowsATenth) {
    StgHaze *h = StgHaze_Get(0);
    // Sets a period of 4 steps and leaves the follow rate as it was.
    StgHaze_SetSpeed(0, 4, h->follow);
    std::vector<int> drawn;
    std::vector<s8> last(std::begin(h->targetX[0]), std::end(h->targetX[0]));
    for (int frame = 0; frame < 9; frame++) {
        StgHaze_Step(h, 0);
        std::vector<s8> now(std::begin(h->targetX[0]), std::end(h->targetX[0]));
        // A draw of new targets is noticed by a change in row 0, so the frames listed are those on
        // which the targets were replaced.
        if (now != last) drawn.push_back(frame);
        last = now;
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 4, 8}));
    struct Move {
        s8 target, cur, next;
    };
    // follow 0.099999994: 100 moves 9, small gaps stop.
    const Move moves[] = {{100, 0, 9}, {-100, 0, -9}, {5, 0, 0}, {100, 9, 18}, {-128, 127, 102}};
    for (const Move &m : moves) {
        // Frame 1 lies between two draws of a period of 4, so the target set by hand is not
        // replaced during the step.
        h->frame = 1;
        h->targetX[3][2] = m.target;
        h->curX[3][2] = m.cur;
        StgHaze_Step(h, 0);
        EXPECT_EQ(h->curX[3][2], m.next) << int(m.target) << " from " << int(m.cur);
    }
}

TEST_F(StgFxTest, HazeDataIsHeldToItsGrid) {
    alignas(16) static StgHazeParam p;
    // 200 columns, 255 rows and a period of 0 are all out of range. Both views must take the
    // limits, 20 by 50, and the lowest period, 1.
    p = StgHazeParam{0, 0x80404040u, {0, 0, 128, 128, 255, 255}, 200, 255, 3, 3, 0, 0, F32(0x3F000000)};
    StgHaze_SetParams(Port_Addr(&p));
    for (int v = 0; v < 2; v++) {
        const StgHaze *h = StgHaze_Get(v);
        EXPECT_EQ(h->cols, 20);
        EXPECT_EQ(h->rows, 50);
        EXPECT_EQ(h->period, 1) << "a period of 0 would divide by zero";
        EXPECT_EQ(h->color, 0x80404040u);
    }
    StgHaze *h = StgHaze_Get(0);
    for (int i = 0; i < 3; i++) StgHaze_Step(h, 1);
    EXPECT_EQ(h->frame, 3);
    StgHaze_Draw(h, 0, 0);
    const PktFrame f = Pending();
    // 50 rows make 49 strips, one between each pair of neighbouring rows. Every strip sends the
    // colour once, with Q at 1.0 in the upper half of the word.
    EXPECT_EQ(Count(f, kGsPrim, 0x154), 49);
    EXPECT_EQ(Count(f, kGsRgbaq, 0x80404040u | 0x3F80000000000000ull), 49);
}

// A split screen halves the columns of a view, so 2 columns become 1 and leave nothing to span.
// Otherwise the strip count is rows - 1.
struct HazeGridCase {
    const char *name;
    int cols, rows, split;
    int strips;
};
class HazeGridTest : public StgFxTest, public ::testing::WithParamInterface<HazeGridCase> {};

TEST_P(HazeGridTest, StripsOnlyWhereColumnsAndRowsSpanOne) {
    const HazeGridCase &c = GetParam();
    StgHaze_SetGrid(0, c.cols, c.rows);
    StgHaze *h = StgHaze_Get(0);
    // With the offsets at zero the vertices stand on the regular grid, which makes their positions
    // predictable.
    memset(h->curX, 0, sizeof h->curX);
    memset(h->curY, 0, sizeof h->curY);
    StgHaze_Draw(h, c.split, 0);
    const PktFrame f = Pending();
    EXPECT_EQ(Count(f, kGsPrim, 0x154), c.strips);
    if (!c.strips) {
        EXPECT_EQ(Used(), 0u) << "nothing at all is drawn";
        return;
    }
    // The last column of each strip sits at the view's right edge.
    const int cols = c.split ? c.cols / 2 : c.cols, w = c.split ? 256 : 512;  // view 0
    const std::vector<u64> xyz = f.WritesTo(kGsXyz2);
    ASSERT_GE(xyz.size(), static_cast<size_t>(2 * cols));
    // A strip has two vertices per column, top before bottom, so the last 2 * cols vertices are
    // the bottom strip and the last but one is its top right corner.
    const u64 lastTop = xyz[xyz.size() - 2], firstTop = xyz[xyz.size() - 2 * cols];
    EXPECT_EQ(lastTop & 0xFFFF, 0x7000u + static_cast<u32>(w) * 16);
    EXPECT_EQ(firstTop & 0xFFFF, 0x7000u);
    // The top of the last strip is row rows - 2, with the division cut to whole pixels: for 50
    // rows 48 * 448 / 49 = 438, for 10 rows 8 * 448 / 9 = 398.
    EXPECT_EQ(lastTop >> 16 & 0xFFFF, 0x7200u + static_cast<u32>((c.rows - 2) * 448 / (c.rows - 1)) * 16);
}
INSTANTIATE_TEST_SUITE_P(Grids, HazeGridTest,
                         ::testing::Values(HazeGridCase{"Full", 20, 50, 0, 49}, HazeGridCase{"Small", 3, 2, 0, 1},
                                           HazeGridCase{"OneColumn", 1, 50, 0, 0},
                                           HazeGridCase{"TwoColumnsSplit", 2, 50, 1, 0},
                                           HazeGridCase{"OneRow", 20, 1, 0, 0},
                                           HazeGridCase{"SplitHalves", 20, 10, 1, 9}),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- crossfade ----

TEST_F(StgFxTest, CrossfadeDrawsTwentyNinePassesThenFrees) {
    ScrXfade_RequestCapture();
    ScrXfade_Start(1, kOne);
    std::vector<int> alphas;
    // Taken after the start but before the first PostDraw, which allocates the buffers, so the
    // final comparison shows that they were given back.
    const u32 heapBefore = Heap_GetUsedSize();
    bool allocated = false;
    for (int pass = 0; pass < 31; pass++) {
        Restart();
        ScrXfade_PostDraw();
        allocated = allocated || ScrXfade_Get()->buf[0];
        ScrXfade_Update();
        const PktFrame f = Pending();
        // The update that ends the fade draws nothing, so the loop leaves before recording an
        // alpha.
        if (!ScrXfade_IsActive()) {
            EXPECT_EQ(f.WritesTo(kGsRgbaq).size(), 0u) << pass;
            break;
        }
        alphas.push_back(ScrXfade_Get()->alpha);
        const std::vector<u64> rgba = f.WritesTo(kGsRgbaq);
        ASSERT_EQ(rgba.size(), 1u) << pass;
        EXPECT_EQ(static_cast<int>((rgba[0] >> 24) & 0xFF), alphas.back());
        // The two stored halves are uploaded first: 21504 image quadwords each.
        u32 images = 0;
        for (const PktGif &g : f.packets) images += g.imageQwc;
        // Both halves together are 43008 quadwords, which is 512 x 448 pixels at 3 bytes each.
        EXPECT_EQ(images, 2u * 21504u) << pass;
    }
    EXPECT_TRUE(allocated);
    // One second is 30 frames and the alpha falls from 128 in thirtieths: 128 x 29 / 30 is cut to
    // 123 and 128 / 30 to 4. The thirtieth step ends the fade, leaving 29 drawn passes.
    ASSERT_EQ(alphas.size(), 29u);
    EXPECT_EQ(alphas.front(), 123);
    EXPECT_EQ(alphas.back(), 4);
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
    EXPECT_EQ(ScrXfade_Get()->buf[0], 0u);
    EXPECT_EQ(Heap_GetUsedSize(), heapBefore);
}

TEST_F(StgFxTest, FrozenCrossfadeHoldsAndDraws) {
    ScrXfade_Start(1, kOne);
    ScrXfade_PostDraw();
    ScrXfade_Update();
    ScrXfade_Update();
    const int held = ScrXfade_Get()->alpha;
    PostWorld().flags = kFreeze;
    // 40 updates are more than the whole fade of 30 frames, so a fade that still advanced would
    // have ended within the loop.
    for (int i = 0; i < 40; i++) {
        Restart();
        ScrXfade_Update();
        EXPECT_EQ(ScrXfade_Get()->alpha, held);
        EXPECT_EQ(Pending().WritesTo(kGsRgbaq).size(), 1u);
    }
}

TEST_F(StgFxTest, CrossfadeWithoutBuffersDrawsNothing) {
    // Take the whole heap so that the capture buffers cannot be had.
    std::vector<GAddr> taken;
    // Whatever is left over is smaller than 64 KiB, while one stored half needs 21504 x 16 =
    // 344064 bytes.
    for (GAddr a; (a = Heap_Alloc(1 << 16, 16, 0, 0));) taken.push_back(a);
    ScrXfade_Start(1, kOne);
    ScrXfade_PostDraw();
    ScrXfade_Update();
    EXPECT_EQ(Pending().WritesTo(kGsRgbaq).size(), 0u);
    // The request is dropped when the buffers cannot be had, so it isn't left standing for later
    // frames.
    EXPECT_EQ(ScrXfade_Get()->request, 0);
    for (GAddr a : taken) Heap_Free(a);
}

// ---- warp ----

class WarpTest : public StgFxTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because it initialises the VU0 state into which the matrix is
        // then loaded.
        StgFxTest::SetUp();
        // A screen matrix that puts the world origin at pixel (256, 224), in front.
        Mtx44 m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
        // The translation is in row 3. 2048 is the GS coordinate of the screen's centre, and w
        // stays 1, so there is no perspective and world units are pixels.
        m.m[3][0] = F32(0x45000000);  // 2048
        m.m[3][1] = F32(0x45000000);
        m.m[3][2] = F32(0x42C80000);  // 100
        Vu0Screen_LoadMtx(&m);
    }
    static int Spawn(f32 seconds) {
        static const Vec4 kAt{kZero, kZero, kZero, kOne};
        return ScrWarp_TrySpawn(0, &kAt, seconds, F32(0x41200000), F32(0x41A00000), F32(0x40000000), kZero);
    }
};

TEST_F(WarpTest, TenSlotsAndNoZeroLife) {
    // A refused spawn must not use up a slot: the ten that follow still all fit.
    EXPECT_EQ(Spawn(kZero), 0) << "a warp living no frame";
    EXPECT_EQ(Spawn(F32(0xBF800000)), 0);
    for (int i = 0; i < 10; i++) EXPECT_EQ(Spawn(kOne), 1) << i;
    EXPECT_EQ(Spawn(kOne), 0);
    EXPECT_EQ(ScrWarp_Get()->count[0], 10);
}

TEST_F(WarpTest, OneSecondLivesThirtyUpdatesFadingInTheLastSix) {
    ASSERT_EQ(Spawn(kOne), 1);
    const ScrWarpObj *o = &ScrWarp_Get()->objs[0];
    std::vector<u32> alpha;
    int updates = 0;
    while (o->flags && updates < 40) {
        Restart();
        ScrWarp_Update();
        updates++;
        // The thirtieth update clears the flags and records nothing, hence 29 values for 30
        // updates.
        if (o->flags) alpha.push_back(o->alpha.bits);
    }
    EXPECT_EQ(updates, 30);
    ASSERT_EQ(alpha.size(), 29u);
    // Full opacity until six frames are left.
    for (size_t i = 0; i < 23; i++) EXPECT_EQ(alpha[i], 0x3F008080u) << i;
    // Positive floats sort in the same order as their bits, so comparing the words is enough.
    // Index 23 is the state after 24 updates, with six frames left.
    for (size_t i = 23; i < alpha.size(); i++) EXPECT_LT(alpha[i], alpha[i - 1]) << i;
    EXPECT_EQ(ScrWarp_Get()->count[0], 0);
}

TEST_F(WarpTest, UndistortedRingDrawsTwoClosedStrips) {
    ASSERT_EQ(Spawn(kOne), 1);
    ScrWarp_Update();
    const ScrWarpObj *o = &ScrWarp_Get()->objs[0];
    ASSERT_EQ(o->flags, 3);
    // With no jitter the middle ring is halfway, so positions and texture radii agree: the
    // texture is the picture at half size.
    const f32 two = F32(0x40000000);
    // Six floats per spoke are an x and y for each of three rings. Doubling is exact in binary
    // floating point, so the bits can be compared.
    for (int i = 0; i < kScrWarpSpokes; i++)
        for (int k = 0; k < 6; k++) EXPECT_EQ((o->uv[i][k] * two).bits, o->xy[i][k].bits) << i << " " << k;
    const PktFrame f = Pending();
    EXPECT_EQ(Count(f, kGsPrim, 0x15C), 2);
    int strips = 0;
    // Strips are REGLIST packets of 42 vertices, 21 pairs, with the registers NOP, RGBAQ, UV, XYZ2
    // read from the low nibble up.
    for (const PktGif &g : f.packets)
        if (g.flg == 1 && g.nloop == 42 && g.regs == 0x531F) strips++;
    EXPECT_EQ(strips, 2);
}

TEST_F(WarpTest, OffScreenWarpIsDroppedOnItsFirstUpdate) {
    const Vec4 far{F32(0x44FA0000), kZero, kZero, kOne};  // 2000 to the right
    // The spawn is accepted, because visibility is judged only by the update: x becomes 2048 +
    // 2000 = 4048, far past the right edge at 2304.
    ASSERT_EQ(ScrWarp_TrySpawn(0, &far, kOne, kOne, kOne, kOne, kZero), 1);
    ScrWarp_Update();
    EXPECT_EQ(ScrWarp_Get()->objs[0].flags, 0);
    EXPECT_EQ(ScrWarp_Get()->count[0], 0);
}

// ---- tint ----

const int kQuarter = static_cast<int>(F32(0x3E800000).bits);  // 0.25 s

TEST_F(StgFxTest, TintStartsAndDirections) {
    struct Step {
        int slot, dir, flags;  // flags of slot 0 after the start
    };
    // The rows run in order on the same slot, each starting from the state the one before left: 3
    // while fading in, 5 while fading out. Repeating a direction keeps the flags.
    const Step steps[] = {{0, 1, 0},  // out on an idle slot: nothing
                          {0, 0, 3}, {0, 0, 3}, {0, 1, 5}, {0, 1, 5},
                          {9, 0, 3},   // any other slot number is slot 0
                          {0, 2, 5}};  // any non-zero direction fades out
    for (const Step &s : steps) {
        StgTint_Start(s.slot, s.dir, kQuarter);
        EXPECT_EQ(StgTint_Work()->slot[0].flags, s.flags) << s.slot << " " << s.dir;
    }
    EXPECT_EQ(StgTint_Work()->slot[0].to.w.bits, kZero.bits) << "out goes to the off colour";
}

TEST_F(StgFxTest, FrozenBattleFadesOnlyTheFrontSlot) {
    for (int s = 0; s < 4; s++) StgTint_Start(s, 0, kQuarter);
    PostWorld().flags = kFreeze;
    for (int i = 0; i < 3; i++) StgTint_Update();
    for (int s = 0; s < 3; s++) EXPECT_EQ(StgTint_Work()->slot[s].ramp.value.bits, 0u) << s;
    EXPECT_GT(StgTint_Work()->slot[3].ramp.value, kZero);
    // Slot 3 fades in from black: drawn with falling alpha.
    StgTint_DrawFront();
    // The alpha is 128 - ramp x 128, so a ramp at 0.25 gives 96. The expression keeps this form
    // because the bits are compared and another order of operations could round differently.
    EXPECT_EQ(StgTint_Work()->slot[3].color.w.bits, (F32(0x43000000) - StgTint_Work()->slot[3].ramp.value *
                                                                            F32(0x43000000)).bits);
}

TEST_F(StgFxTest, FadeOutEndsAndReleases) {
    StgTint_Start(3, 0, kQuarter);
    // Eight updates are the first whole number past 7.5 frames, so the fade in is complete before
    // the fade out begins.
    for (int i = 0; i < 8; i++) StgTint_Update();
    StgTint_Start(3, 1, kQuarter);
    for (int i = 0; i < 8; i++) StgTint_Update();
    // 13 is the 5 of a fade out with 8 added once it has ended.
    EXPECT_EQ(StgTint_Work()->slot[3].flags, 13);
    StgTint_DrawFront();
    // The release frees the slot but does not lift the black: the next DrawFront still sends one
    // colour.
    StgTint_Release();
    EXPECT_EQ(StgTint_Work()->slot[3].flags, 0);
    Restart();
    StgTint_DrawFront();
    EXPECT_EQ(Pending().WritesTo(kGsRgbaq).size(), 1u) << "a finished fade to black stays drawn";
}

// ---- radial blur ----

TEST_F(StgFxTest, BlurWithClearColoursWritesNothing) {
    // Colour 3 has an alpha of 255, yet on its own it causes no draw. An alpha of just 1 in colour
    // 1, set below, is enough.
    StgBlur_SetColor3(0, 0xFF808080u);
    StgBlur_Draw(0, 0, &PostWorld().w2v[0]);
    EXPECT_EQ(Used(), 0u);
    StgBlur_SetColor1Rgba(0, 128, 128, 128, 1);
    StgBlur_Draw(0, 0, &PostWorld().w2v[0]);
    EXPECT_GT(Used(), 0u);
}

TEST_F(StgFxTest, BlurPassesPingPongAndCompositeFromTheLast) {
    struct Case {
        int passes;
        u32 lastBlock;
    };
    // The passes alternate between two buffers, so an odd count ends in the one at 11648 and an
    // even count in the one at 10752; 0 gives the same block as 2. They lie 896 blocks apart, the
    // size of 256 x 224 pixels of 32 bits.
    for (const Case &c : {Case{3, 11648}, Case{2, 10752}, Case{0, 10752}}) {
        Restart();
        StgBlur_Reset();
        StgBlur_SetPasses(0, c.passes);
        StgBlur_SetColor0Rgba(0, 128, 128, 128, 64);
        StgBlur_Draw(0, 0, &PostWorld().w2v[0]);
        const PktFrame f = Pending();
        const std::vector<u64> tex0 = f.WritesTo(kGsTex0_1);
        ASSERT_FALSE(tex0.empty());
        // The last TEX0 belongs to the composite, and its low 14 bits are the block it reads from.
        EXPECT_EQ(tex0.back() & 0x3FFF, c.lastBlock) << c.passes;
        EXPECT_EQ(Count(f, kGsPrim, 0x15C), 2) << c.passes;
        // The centre straight ahead: the strip's first vertex at the middle of the screen.
        const std::vector<u64> xyz = f.WritesTo(kGsXyz2);
        ASSERT_GE(xyz.size(), 20u);
        // The last 20 vertices are the final strip. Masking to 32 bits drops the depth; the centre
        // (256, 224) is 0x8000 in both axes.
        EXPECT_EQ(xyz[xyz.size() - 20] & 0xFFFFFFFF, (0x7000u + 256 * 16) | (0x7200u + 224 * 16) << 16);
    }
}

// ---- the passes ----

TEST_F(StgFxTest, DisabledPassesDrawNothingButTheOverlayStaysQuiet) {
    // A started front tint gives the overlay something to draw, so the empty buffer below is due
    // to the disable flag alone.
    StgTint_Start(3, 0, kQuarter);
    StgFx_SetDisabled(1);
    StgFx_DrawPre();
    StgFx_DrawOverlay();
    EXPECT_EQ(Used(), 0u);
    StgFx_SetDisabled(0);
    StgFx_DrawOverlay();
    EXPECT_GT(Used(), 0u);
}
}  // namespace
