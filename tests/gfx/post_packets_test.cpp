// Post effects' packets: the shared passes, the glow chain, the glare level, the pan blur's
// strength, the palettes and the water grid, read back through the packet decoder.
#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/depth_tint.h"
#include "gfx/gfx.h"
#include "gfx/gfx_glow.h"
#include "gfx/gfx_lens.h"
#include "gfx/gfx_water.h"
#include "gfx/obj_outline.h"
#include "gfx/stg_pan_blur.h"
#include "gs/draw/gs_draw.h"
#include "port/overlay/gs_marker.h"
#include "post_fixture.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// XYZ2 keeps x and y in its low 32 bits, in sixteenths of a pixel, and z in the high 32.
u32 Z(u64 xyz) { return static_cast<u32>(xyz >> 32); }

// ---- Colour-table pass ------------------------------------------------------------------------

struct DepthClutCase {
    const char *name;
    int mode;
    u64 test;
    u32 z;
};
class DepthClutTest : public PostTest, public ::testing::WithParamInterface<DepthClutCase> {};

// The pass sends two packets: eight environment writes, then 16 sprites, each 32 pixels wide. A
// sprite writes UV and XYZ2 for two corners, so 16 x 4 gives 64 writes and sprite n starts at
// write 4n.
TEST_P(DepthClutTest, TestAndDepthFollowTheMode) {
    const DepthClutCase &c = GetParam();
    GfxPost_DrawDepthClut(c.mode, 0x1C00, 0x3E94, 0x44);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.packets.size(), 2u);
    const PktGif &env = f.packets[0];
    ASSERT_EQ(env.writes.size(), 8u);
    EXPECT_EQ(env.writes[0], (PktWrite{kGsTest_1, c.test}));
    // The format bits select an 8-bit index taken from the top byte of each 32-bit word, and the
    // palette address goes in at bit 37.
    EXPECT_EQ(env.writes[5], (PktWrite{kGsTex0_1, 0x1C00 | 0x25B20000ull | 0x3E94ull << 37 | 0x2000000E40000000ull}));
    const PktGif &strips = f.packets[1];
    EXPECT_EQ(strips.flg, 1u);
    EXPECT_EQ(strips.nloop, 16u);
    ASSERT_EQ(strips.writes.size(), 64u);
    for (size_t i = 0; i < 64; i += 2) {
        EXPECT_EQ(strips.writes[i].reg, kGsUv);
        EXPECT_EQ(strips.writes[i + 1].reg, kGsXyz2);
        EXPECT_EQ(Z(strips.writes[i + 1].value), c.z) << i;
        EXPECT_EQ(strips.writes[i].value & 0xF, 8u) << "texel centres";
    }
    // Strip 3 covers x 96..128 and the picture's rows.
    EXPECT_EQ(strips.writes[13].value & 0xFFFFFFFF, (0x7000u + 96 * 16) | (0x7200u << 16));
    // 0x7000 is 1792 x 16 and 0x7200 is 1824 x 16, the picture's left and top edges; 0x8E00 lies
    // 448 x 16 below that top.
    EXPECT_EQ(strips.writes[15].value & 0xFFFFFFFF, (0x7000u + 128 * 16) | (0x8E00u << 16));
}
const DepthClutCase kDepthClut[] = {
    {"DepthGreaterAtFFA8", 1, 0x70000, 0xFFA8},
    {"AlwaysAtZero", 0, 0x30000, 0},
};
INSTANTIATE_TEST_SUITE_P(Modes, DepthClutTest, ::testing::ValuesIn(kDepthClut),
                         [](const auto &i) { return std::string(i.param.name); });

// 40 is 101000 in binary, and exchanging bits 3 and 4 gives 110000, which is 48. Indices whose two
// bits are equal, such as 7, 24 and 0xE7, stay where they are.
TEST(PostClut, IndexBitsThreeAndFourAreExchanged) {
    const int kCases[][2] = {{0, 0}, {7, 7}, {8, 16}, {16, 8}, {24, 24}, {31, 31}, {40, 48}, {0xE7, 0xE7}, {255, 255}};
    for (const auto &c : kCases) EXPECT_EQ(GfxPost_ClutPos(c[0]), c[1]) << c[0];
    u32 clut[256] = {};
    // ClutSet goes through the same exchange, so the colour for index 8 lands at position 16 and
    // the one for 16 at position 8.
    GfxPost_ClutSet(clut, 8, 0x11);
    GfxPost_ClutSet(clut, 16, 0x22);
    EXPECT_EQ(clut[16], 0x11u);
    EXPECT_EQ(clut[8], 0x22u);
}

TEST_F(PostTest, AlphaCopyWritesOnlyTheMarksAndRestoresTheFrame) {
    gGfx.frame = 2;  // page 0x70 draws
    GfxPost_CopyAlphaToDepth();
    PktFrame f = Pending();
    std::vector<u64> frames = f.WritesTo(kGsFrame_1);
    ASSERT_EQ(frames.size(), 2u);
    // The mask 0x00FFFFFF protects the low 24 bits, so drawing into page 0xE0 changes only the top
    // byte of each word. The second write returns to page 0x70 with no mask.
    EXPECT_EQ(frames[0], 0x00FFFFFF000800E0ull);
    EXPECT_EQ(frames[1], 0x80070ull);
    EXPECT_EQ(f.WritesTo(kGsTex0_1), std::vector<u64>{0xE00 | 0xE64020000ull});
    // The depth buffer is the same page 0xE0 that is being drawn into, so bit 32 turns depth
    // writes off; otherwise they could change the bits the frame mask protects.
    EXPECT_EQ(f.WritesTo(kGsZbuf_1), std::vector<u64>{0x1310000E0ull});
}

TEST_F(PostTest, DepthShuffleUsesItsRowsAndRestoresTheScissor) {
    // 896 rows are twice the picture's 448, so the scissor has to reach row 895 for this pass and
    // go back to 447 afterwards.
    GfxPost_ShiftHighWord(0x70, 0x1C00, 896);
    PktFrame f = Pending();
    std::vector<u64> sc = f.WritesTo(kGsScissor_1);
    ASSERT_EQ(sc.size(), 2u);
    EXPECT_EQ(sc[0], 511ull << 16 | 895ull << 48);
    EXPECT_EQ(sc[1], 511ull << 16 | 447ull << 48);
    std::vector<u64> xy = f.WritesTo(kGsXyz2);
    // 32 sprites with two corners each; they are 8 columns wide and step by 16 across the 512
    // columns.
    ASSERT_EQ(xy.size(), 64u);
    // Sprite 1: texel columns 16..24 to screen columns 24..32.
    std::vector<u64> uv = f.WritesTo(kGsUv);
    EXPECT_EQ(uv[2] & 0xFFFF, 16u * 16);
    EXPECT_EQ(xy[2] & 0xFFFF, 0x7000u + 24 * 16);
    EXPECT_EQ(xy[3] & 0xFFFF, 0x7000u + 32 * 16);
    EXPECT_EQ((xy[3] >> 16) & 0xFFFF, 0x7200u + 896 * 16);
}

TEST_F(PostTest, TextureRectangleFullHeightMapsTheWholePicture) {
    u64 tex0 = 8ull << 26 | 7ull << 30;  // 256 x 128
    for (int full : {0, 1}) {
        Dma_ResetBuffers();
        GfxPost_DrawTexRect(tex0, 0, 0, 512, 448, full);
        std::vector<u64> uv = Pending().WritesTo(kGsUv);
        ASSERT_EQ(uv.size(), 2u);
        // Texture coordinates are in sixteenths of a texel. U ends at the width of 256, and V at
        // the height of 128 or, with full set, at 448.
        EXPECT_EQ(uv[1], (256ull * 16) | static_cast<u64>(full ? 448 * 16 : 128 * 16) << 16) << full;
    }
}

// ---- Glow ----------------------------------------------------------------------------------------

struct GlowCase {
    int passes;
    // The passes rounded up to an even number, since the sprites come in pairs: 1 gives 2 and 3
    // gives 4.
    u32 sprites;
};
class GlowTest : public PostTest, public ::testing::WithParamInterface<GlowCase> {};

TEST_P(GlowTest, BlurSpritesComeInPairsBetweenTheMarkers) {
    GfxPost_DrawGlow(GetParam().passes, 0x80808080, 0x40404040);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    std::vector<PktWrite> w = f.Writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), (PktWrite{kGsMarkerReg, 32}));
    EXPECT_EQ(w.back(), (PktWrite{kGsMarkerReg, 33}));
    const PktGif *blur = nullptr;
    for (const PktGif &g : f.packets)
        if (g.flg == 1 && g.nreg == 6) blur = &g;
    ASSERT_NE(blur, nullptr);
    // With zero passes the packet is still present, with a loop count of 0.
    EXPECT_EQ(blur->nloop, GetParam().sprites);
    ASSERT_EQ(blur->writes.size(), 6u * GetParam().sprites);
    // Bit 9 of PRIM picks the drawing context: 0x356 draws with context 2 and 0x156 with context
    // 1, so the sprites alternate between two environments.
    for (u32 k = 0; k < GetParam().sprites; k++)
        EXPECT_EQ(blur->writes[6 * k].value, k % 2 == 0 ? 0x356u : 0x156u) << k;
    // The last pass adds onto the picture and the environment returns to the screen.
    std::vector<u64> alpha = f.WritesTo(kGsAlpha_1);
    // 0x68 selects source x FIX + destination, and a FIX of 0x80 is a factor of 1.
    EXPECT_NE(std::find(alpha.begin(), alpha.end(), 0x8000000068ull), alpha.end());
    EXPECT_EQ(f.WritesTo(kGsTest_1).back(), 0x70000u);
}
const GlowCase kGlow[] = {{3, 4}, {0, 0}, {10, 10}, {1, 2}};
INSTANTIATE_TEST_SUITE_P(Passes, GlowTest, ::testing::ValuesIn(kGlow),
                         [](const auto &i) { return "Passes" + std::to_string(i.param.passes); });

// ---- Glare level ---------------------------------------------------------------------------------

struct GlareCase {
    const char *name;
    s32 flags, step;
    u8 max, hold, min;
    s32 startLevel;
    const char *inView;  // one character per frame: 1 the light is in view
    std::vector<s32> levels;
};
class GlareTest : public PostTest, public ::testing::WithParamInterface<GlareCase> {};

// In view, the level climbs by step until the sum passes max; that frame clamps to max and turns
// the climb into a fall towards hold. With step 32 the level reaches 128 exactly and only the next
// sum, 160, turns it, so 128 shows twice. With step 50, 82 + 50 = 132 passes 120 at once, so 120
// shows once.
TEST_P(GlareTest, LevelFollowsTheLight) {
    const GlareCase &c = GetParam();
    GAddr rec = Heap_Alloc(16, 16, 0, kHeapAny);
    *Port_Ptr<StgGlareParam>(rec) = StgGlareParam{c.flags, c.step, c.max, c.hold, c.min, 64};
    PostWorld().list48 = rec;
    StgGlare_Init(0x3E88);
    StgGlare_LoadParams();
    gStgGlare.level = c.startLevel;
    Mtx44 id{};
    // The identity matrix makes the light's world position its screen position, so the x chosen
    // below alone decides whether it is in view.
    id.m[0][0] = id.m[1][1] = id.m[2][2] = id.m[3][3] = kOne;
    Vu0Screen_LoadMtx(&id);
    std::vector<s32> got;
    for (const char *p = c.inView; *p; p++) {
        // Screen x 2048 lies at pixel 256; x 100 lies left of the picture.
        PostWorld().light = Vec4{f32::fromInt(*p == '1' ? 2048 : 100), f32::fromInt(2048), kOne, kOne};
        StgGlare_Update();
        got.push_back(gStgGlare.level);
    }
    EXPECT_EQ(got, c.levels);
    Heap_Free(rec);
}
// Flag 2 makes the level follow the light; with flag 1 alone it sits at max. Out of view the level
// drops by 1 a frame and stops at min. In the last case 100 + 0x7FFFFFF0 does not fit a signed
// 32-bit value, so the update has to clamp without letting the sum wrap negative.
const GlareCase kGlare[] = {
    {"ClimbsToMaxThenFallsToHold", 3, 32, 128, 80, 4, 32, "1111111", {64, 96, 128, 128, 96, 80, 80}},
    {"ClampsAtMaxOnTheWayUp", 3, 50, 120, 30, 4, 32, "11111", {82, 120, 70, 30, 30}},
    {"LeavingSinksByOneToMin", 3, 32, 128, 80, 4, 6, "000001", {5, 4, 4, 4, 4, 36}},
    {"MinAboveTheLevelRaisesIt", 3, 32, 128, 80, 40, 10, "0", {40}},
    {"WithoutFollowingDrawsAtMax", 1, 32, 128, 80, 4, 5, "010", {128, 128, 128}},
    {"HugeStepsFromDataStayInRange", 3, 0x7FFFFFF0, 128, 80, 4, 100, "111", {128, 80, 80}},
};
INSTANTIATE_TEST_SUITE_P(Light, GlareTest, ::testing::ValuesIn(kGlare),
                         [](const auto &i) { return std::string(i.param.name); });

// While the glare is off, Reset sets the level to step, hence 32 once the defaults are loaded.
// Once it is enabled, both level and state survive the call.
TEST_F(PostTest, GlareResetKeepsAnEnabledGlareAsItIs) {
    StgGlare_Init(0x3E88);
    EXPECT_EQ(gStgGlare.level, 0);  // step is 0 after the zeroing
    StgGlare_LoadParams();          // no record: the defaults, glare off
    EXPECT_EQ(gStgGlare.step, 32);
    StgGlare_Reset();
    EXPECT_EQ(gStgGlare.level, 32);
    gStgGlare.enabled = 1;
    gStgGlare.level = 77;
    gStgGlare.state = 2;
    StgGlare_Reset();
    EXPECT_EQ(gStgGlare.level, 77);
    EXPECT_EQ(gStgGlare.state, 2);
}

// ---- Pan blur ------------------------------------------------------------------------------------

class PanBlurTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        StgPanBlur_Init(0x3E98);
        ASSERT_NE(gStgPanBlur, 0u);
        w = Port_Ptr<StgPanBlurWork>(gStgPanBlur);
    }
    // Term runs while the fakes are still installed. gsFxOff is a global, so clearing it keeps one
    // test's switch from reaching the next.
    void TearDown() override {
        StgPanBlur_Term();
        gsFxOff = 0;
        PostTest::TearDown();
    }
    // Camera 0 at x along a circle-free straight line: (x, 0, 100).
    void CameraX(f32 x) { PostWorld().w2v[0] = PostWorld_CameraAt(x, kZero, F32(0x42C80000)); }
    StgPanBlurWork *w = nullptr;
};

TEST_F(PanBlurTest, StillCameraStopsAfterSevenFramesFromFull) {
    CameraX(kZero);
    StgPanBlur_UpdateView(&w->view[0]);
    // Set after the first update, which gives the view a camera position to compare later frames
    // with. Six drops from 1.0 leave some strength; the seventh brings it to 0, and the result
    // turns 0 with it.
    w->view[0].strength = kOne;
    std::vector<int> results;
    for (int i = 0; i < 8; i++) results.push_back(StgPanBlur_UpdateView(&w->view[0]));
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(w->view[0].strength, kZero);
}

TEST_F(PanBlurTest, MovingCameraRaisesTheLayerAlphas) {
    f32 x = kZero;
    const f32 step = F32(0x3FC00000);  // 1.5 a frame
    CameraX(x);
    StgPanBlur_UpdateView(&w->view[0]);
    w->view[0].strength = kZero;
    std::vector<int> a0, a1;
    for (int i = 0; i < 11; i++) {
        x += step;
        CameraX(x);
        ASSERT_EQ(StgPanBlur_UpdateView(&w->view[0]), 1);
        a0.push_back(w->view[0].layer[0].color.w.toInt());
        a1.push_back(w->view[0].layer[1].color.w.toInt());
    }
    // Each moving frame adds about 0.1 to the strength, and the alpha is trunc(101 x strength):
    // 0.1 gives 10, 0.9 gives 90 and full strength 101. The tenth value is not compared, as the
    // rounding of ten additions decides whether it is 100 or 101.
    EXPECT_EQ(std::vector<int>(a0.begin(), a0.begin() + 9), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(a0.back(), 101);
    EXPECT_EQ(a1.front(), 0);
    EXPECT_EQ(a1.back(), 69);
}

TEST_F(PanBlurTest, SwitchedOffLeavesOnlyTheEnvironmentAndZPackets) {
    CameraX(kZero);
    StgPanBlur_UpdateView(&w->view[0]);
    w->view[0].strength = kOne;
    gsFxOff = 32;
    StgPanBlur_Draw();
    PktFrame got = Pending();
    Dma_ResetBuffers();
    // With the value 32 set in gsFxOff the blur itself is skipped, but the environment and the Z
    // packet for page 224 (0xE0) must still go out, and nothing else.
    Gfx_AddDefaultEnv();
    Dma_AddZbuf(224, 1);
    PktFrame want = Pending();
    EXPECT_EQ(got.Writes(), want.Writes()) << Pkt_Describe(got.Writes());
    // On again: the same frame draws the blur and closes with Z writes on.
    gsFxOff = 0;
    Dma_ResetBuffers();
    StgPanBlur_Draw();
    PktFrame on = Pending();
    // Bit 32, which masks depth writes, is clear here; the alpha copy's 0x1310000E0 has it set.
    EXPECT_EQ(on.WritesTo(kGsZbuf_1).back(), 0x310000E0u);
}

TEST_F(PanBlurTest, PausedBattleDrawsTheLastStrengthUnchanged) {
    CameraX(kZero);
    StgPanBlur_UpdateView(&w->view[0]);
    w->view[0].strength = F32(0x3F000000);
    // Flag 0x100 pauses the battle. The camera stands still, so an update during either draw would
    // lower the strength and show up in the check below.
    PostWorld().flags = 0x100;
    StgPanBlur_Draw();
    StgPanBlur_Draw();
    EXPECT_EQ(w->view[0].strength, F32(0x3F000000));
    std::vector<u64> rgba = Pending().WritesTo(kGsRgbaq);
    // trunc(101 x 0.5) = 50 in the small copy's alpha.
    EXPECT_NE(std::find(rgba.begin(), rgba.end(), 0x3F80000032808080ull), rgba.end());
}

// ---- Palettes ------------------------------------------------------------------------------------

u32 Entry(const u32 *clut, int i) { return clut[GfxPost_ClutPos(i)]; }

TEST(PostPalettes, OutlineMarksDifferFromTheirNeighbours) {
    u32 clut[256];
    ObjOutline_BuildClut(clut);
    const std::pair<int, u32> kCases[] = {{0, 128}, {1, 8}, {31, 248}, {32, 128}, {33, 8}, {254, 240}, {64, 128}};
    // These marks follow (mark mod 32) x 8, with 128 in place of 0: 33 gives 8, 254 gives 30 x 8 =
    // 240, and 32 gives 128. The value goes into red and green, with blue 0 and alpha 0x80. Mark
    // 255 breaks the pattern and is fully zero.
    for (const auto &c : kCases) EXPECT_EQ(Entry(clut, c.first), c.second | c.second << 8 | 0x80000000u) << c.first;
    EXPECT_EQ(Entry(clut, 255), 0u);
}

TEST(PostPalettes, AlphaKeyColoursOnlyMarks244To254) {
    u32 clut[256];
    // Entries hold red in the low byte and alpha in the top one, so 0x300000FF is red at alpha
    // 0x30. Marks below 244 and mark 255 must be zero in all four bytes.
    GfxAlphaKey_BuildClut(clut);
    const u32 kKeys[11] = {0x30FF3F3F, 0x30FF0080, 0x3020FFFF, 0x300000FF, 0x3000FF00, 0x30FFFD54,
                           0x30FF00FF, 0x30FF0040, 0x3020FFFF, 0x302AFFFF, 0x3034FFFF};
    for (int i = 0; i < 256; i++) EXPECT_EQ(Entry(clut, i), i >= 244 && i <= 254 ? kKeys[i - 244] : 0u) << i;
}

TEST(PostPalettes, DepthFogAlphaFallsWithTheValue) {
    u32 clut[256];
    GfxDepthFog_BuildClut(clut);
    // The colour stays black and only the alpha varies: mark 0 gives 0xFF000000 and mark 255 gives
    // 0.
    for (int i = 0; i < 256; i++) EXPECT_EQ(Entry(clut, i), static_cast<u32>(255 - i) << 24) << i;
}

TEST(PostPalettes, PanBlurAndGlareAlphas) {
    u32 clut[256];
    StgPanBlur_BuildClut(clut);
    // These follow 128 - i / 2 with integer division: 0 and 1 both give 128, 2 gives 127, and 254
    // and 255 both give 1.
    const std::pair<int, u32> kBlur[] = {{0, 128}, {1, 128}, {2, 127}, {254, 1}, {255, 1}};
    for (const auto &c : kBlur) EXPECT_EQ(Entry(clut, c.first), 0x808080u | c.second << 24) << c.first;
    // BuildClut takes the alpha from the global state, so it has to be set first. Marks 0 and 254
    // show it as 0x40, while 255 gets 0x80.
    gStgGlare.alpha = 64;
    StgGlare_BuildClut(clut);
    EXPECT_EQ(Entry(clut, 0), 0x40FFFFFFu);
    EXPECT_EQ(Entry(clut, 254), 0x40FFFFFFu);
    EXPECT_EQ(Entry(clut, 255), 0x80FFFFFFu);
}

struct TintCase {
    const char *name;
    s32 flags;
    u8 r, g, b, a;
    int mark;
    u32 want;
};
class DepthTintTest : public PostTest, public ::testing::WithParamInterface<TintCase> {};
// In the flags, 1 enables the tint, 2 makes it additive and 4 clears entry 255. An additive entry
// scales the colour by 128 / 255, so 128 at full mark becomes 64, or 0x40. A blending entry keeps
// its colour and scales the alpha instead, so 255 becomes 0x80.
TEST_P(DepthTintTest, PaletteFromTheCurve) {
    const TintCase &c = GetParam();
    GAddr rec = Heap_Alloc(16, 16, 0, kHeapAny);
    *Port_Ptr<StgDepthTintParam>(rec) = StgDepthTintParam{c.flags, c.r, c.g, c.b, c.a, {0, 0, 128, 128, 255, 255}};
    PostWorld().list40[0] = rec;
    StgDepthTint_Init(0x3E60);
    StgDepthTint_LoadParams();
    // Setting 0 has its palette 4 blocks above the base given to Init; 4 blocks of 256 bytes hold
    // 256 four-byte colours.
    EXPECT_EQ(gStgDepthTint[0].tex.cbp, 0x3E64);
    EXPECT_EQ(Entry(GfxPost_Clut(&gStgDepthTint[0].tex), c.mark), c.want);
    Heap_Free(rec);
}
// The stand-in curve is a straight line through (0,0), (128,128), (255,255): t[i] = i / 255.
const TintCase kTint[] = {
    {"AdditiveHalfAtFullMark", 3, 128, 128, 128, 255, 255, 0x80404040},
    {"AdditiveClearLast", 7, 128, 128, 128, 255, 255, 0},
    {"AdditiveKeepsLast", 3, 255, 0, 0, 255, 255, 0x80000080},
    {"BlendingZeroAlphaLeavesThePicture", 1, 255, 0, 255, 0, 200, 0x00FF00FF},
    {"BlendingCurveAlpha", 1, 255, 255, 255, 255, 255, 0x80FFFFFF},
};
INSTANTIATE_TEST_SUITE_P(Settings, DepthTintTest, ::testing::ValuesIn(kTint),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(PostTest, DepthTintUsesTheUnderwaterSettingOnlyInFullScreen) {
    StgDepthTint_Init(0x3E60);
    StgDepthTint_LoadParams();
    gStgDepthTint[0].enabled = 1;
    gStgDepthTint[0].additive = 0;
    gStgDepthTint[1].enabled = 1;
    gStgDepthTint[1].additive = 1;
    PostWorld().hasWater = 1;
    PostWorld().water = f32::fromInt(10);
    // Slot 2 is the current view. y grows downwards here, so a camera at 20 is below the water
    // level of 10.
    PostWorld().w2v[2] = PostWorld_CameraAt(kZero, f32::fromInt(20), kZero);
    struct {
        int split;
        u64 alpha;
    } kCases[] = {{0, 0x48}, {1, 0x44}};
    // 0x48 adds the source scaled by its alpha, which is setting 1, the underwater one. 0x44
    // blends source and picture, which is setting 0, so split screen ignores the water.
    for (const auto &c : kCases) {
        Dma_ResetBuffers();
        PostWorld().split = c.split;
        StgDepthTint_Draw();
        std::vector<u64> a = Pending().WritesTo(kGsAlpha_1);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.back(), c.alpha) << c.split;
    }
}

// ---- Water ---------------------------------------------------------------------------------------

TEST(PostWater, GridRowsAndColumns) {
    GfxWaterVertex g[60];
    GfxWater_Grid(g, 0, 0, kZero, kZero);
    // Six rows of ten points bound five bands. Row r lies at 224r / 5 in the texture and 448r / 5
    // on screen, both truncated: row 3 has 134.4 and 268.8, hence 134 and 268.
    const int kTexRows[6] = {0, 44, 89, 134, 179, 224}, kScreenRows[6] = {0, 89, 179, 268, 358, 448};
    for (int r = 0; r < 6; r++) {
        EXPECT_EQ(g[r * 10].ty, kTexRows[r]) << r;
        EXPECT_EQ(g[r * 10].y, (1824 + kScreenRows[r]) * 16) << r;
    }
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(g[k].u, 16 * g[k].tx) << "row 0 never moves";
        EXPECT_EQ(g[k].v, 0);
    }
    // Split screen, view 1: five columns from screen x 256.
    GfxWaterVertex s[30];
    GfxWater_Grid(s, 1, 1, kZero, kZero);
    const int kSplitX[5] = {256, 320, 384, 448, 512};
    for (int k = 0; k < 5; k++) EXPECT_EQ(s[k].x, (1792 + kSplitX[k]) * 16) << k;
}

TEST(PostWater, PushFollowsTheWaveFromItsCentre) {
    GfxWaterVertex g[60];
    GfxWater_Grid(g, 0, 0, kZero, kZero);
    // Starts at the second row because row 0 is never pushed. Limits are in sixteenths of a texel:
    // 3584 is 224 rows and 48 is 3 texels.
    for (int i = 10; i < 60; i++) {
        EXPECT_GE(g[i].u, 0);
        EXPECT_LE(g[i].u, 16 * 512);
        EXPECT_GE(g[i].v, 0);
        EXPECT_LE(g[i].v, 3584);
        // Two waves of at most 3 texels each.
        EXPECT_LE(std::abs(g[i].u - 16 * g[i].tx), 2 * 48) << i;
        EXPECT_LE(std::abs(g[i].v - 16 * g[i].ty), 2 * 48) << i;
    }
}

TEST_F(PostTest, WaterPhasesWrapAndPauseHoldsThem) {
    GfxWater_Init();
    GAddr rec = Heap_Alloc(16, 16, 0, kHeapAny);
    *Port_Ptr<GfxWaterStage>(rec) = GfxWaterStage{1, 1, 2, 3, 4};
    PostWorld().list90 = rec;
    GfxWater_LoadStageColor();
    GfxWaterWork *w = Port_Ptr<GfxWaterWork>(gGfxWater);
    EXPECT_EQ(w->view[1].color, 0x04030201u);
    w->view[0].phase1 = F32(0x4047AE14);  // 3.12
    GfxWater_DrawView(0, 0);
    // 3.12 + 0.06 - 2pi
    EXPECT_EQ(w->view[0].phase1, (F32(0x4047AE14) + F32(0x3D75C28F)) - F32(0x40C90FDA));
    f32 held = w->view[0].phase2;
    PostWorld().flags = 0x100;
    GfxWater_DrawView(0, 0);
    EXPECT_EQ(w->view[0].phase2, held);
    PktFrame f = Pending();
    int bands = 0;
    // A band is recognised by its packet that lists just PRIM and RGBAQ, which is 0x10. The paused
    // draw counts too: pausing holds the phases but does not stop the drawing.
    for (const PktGif &p : f.packets) bands += p.flg == 1 && p.nreg == 2 && p.regs == 0x10;
    EXPECT_EQ(bands, 10);  // five bands, twice
    PostWorld().flags = 0x2000;  // stage reload: nothing
    Dma_ResetBuffers();
    GfxWater_DrawView(0, 0);
    EXPECT_TRUE(Pending().packets.empty());
    GfxWater_Term();
    Heap_Free(rec);
}

// ---- Lens flares ---------------------------------------------------------------------------------

TEST_F(PostTest, LensPoolHoldsEightFlares) {
    GfxLens_Init();
    Vec4 pos{kZero, kZero, kZero, kOne};
    for (int i = 0; i < 8; i++) EXPECT_EQ(GfxLens_Start(&pos, 10, 0xFFFFFFFF, 0, kOne), i);
    EXPECT_EQ(GfxLens_Start(&pos, 10, 0xFFFFFFFF, 0, kOne), -1);
    GfxLens_Stop(3);
    GfxLens_Stop(8);  // outside the pool: ignored
    // Slot 3 is the only free one, so the new flare must land there, and its lifetime replaces the
    // earlier 10.
    EXPECT_EQ(GfxLens_Start(&pos, 5, 0, 1, kOne), 3);
    EXPECT_EQ(gGfxLens.lens[3].lifeMax, 5);
    GfxLens_Clear();
    GfxLens_DrawFull();
    EXPECT_TRUE(Pending().packets.empty());
}
}  // namespace
