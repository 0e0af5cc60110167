// Software reference rasteriser: what each primitive and per-pixel rule writes into memory.
#include <string>

#include "gs/soft/gs_soft.h"
#include "gs_fixture.h"
#include "port/core/settings.h"

namespace {
// Base for the drawing tests: SetUp starts the software renderer, turns it on and sets a plain
// frame, in that order. A test then writes registers with Reg, where the vertex write that
// completes a primitive draws it, and reads memory back through Px or Gs_VramRead. State registers
// and the colour must therefore be written before the vertices they apply to.
class SoftTest : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        TurnOn();
        PlainFrame();
    }
    // Reads a pixel as a 32-bit word from base 0 with width 8, so it only suits frames laid out
    // that way. Red is in the low byte and alpha in the high one: Rgba(0x11, 0x22, 0x33, 0x80)
    // reads back as 0x80332211.
    u32 Px(u32 x, u32 y) { return Gs_VramRead(0, 8, kPsmCt32, x, y); }
    // Draws a flat sprite from two opposite corners, both at depth z. The second vertex write
    // triggers the draw, so the primitive type and colour go first.
    void Sprite(float x0, float y0, float x1, float y1, u64 colour, u32 z = 0) {
        Reg(kGsPrim, 6);
        Reg(kGsRgbaq, colour);
        Reg(kGsXyz2, Xyz(x0, y0, z));
        Reg(kGsXyz2, Xyz(x1, y1, z));
    }
};

TEST_F(SoftTest, UntexturedSpriteCoversItsHalfOpenRectangle) {
    Sprite(0, 0, 16, 16, Rgba(0x11, 0x22, 0x33, 0x80));
    // Scanning 32 by 32, twice the sprite's size each way, also catches pixels written past the
    // right and bottom edges.
    for (u32 y = 0; y < 32; y++)
        for (u32 x = 0; x < 32; x++)
            ASSERT_EQ(Px(x, y), x < 16 && y < 16 ? 0x80332211u : 0u) << x << "," << y;
    // Index 3 counts written pixels, here 16 x 16 = 256; the scissor test below reads index 0, the
    // pixels rejected by position.
    u32 counts[4];
    GsSoft_PixelCounts(counts);
    EXPECT_EQ(counts[3], 256u);
}

TEST_F(SoftTest, SpriteEdgesRoundUpFromFifteenSixteenths) {
    Sprite(2.0625f, 1, 4.0625f, 2, Rgba(1, 1, 1, 1));  // columns 3..4: 2.0625 + 0.9375 = 3
    EXPECT_EQ(Px(2, 1), 0u);
    EXPECT_NE(Px(3, 1), 0u);
    EXPECT_NE(Px(4, 1), 0u);
    EXPECT_EQ(Px(5, 1), 0u);
}

TEST_F(SoftTest, ScissorAndTheEdgeOfTheAddressSpaceReject) {
    // Both scissor ends are inclusive: columns 4 to 7 and rows 2 to 3 leave 4 x 2 = 8 pixels of
    // the sprite.
    Reg(kGsScissor_1, GsScissor{}.set_scax0(4).set_scax1(7).set_scay0(2).set_scay1(3).raw);
    Sprite(0, 0, 16, 16, Rgba(9, 9, 9, 9));
    u32 written = 0;
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) written += Px(x, y) != 0;
    EXPECT_EQ(written, 8u);
    EXPECT_NE(Px(4, 2), 0u);
    EXPECT_NE(Px(7, 3), 0u);
    // Opening the scissor beyond 1023 leaves the address limit as the only reason to reject the
    // next point.
    Reg(kGsScissor_1, GsScissor{}.set_scax1(2047).set_scay1(2047).raw);
    Reg(kGsXyoffset_1, 0);
    Reg(kGsPrim, 0);
    Reg(kGsXyz2, Xyz(1024, 5));  // beyond 1023: outside even a wide scissor
    u32 counts[4];
    GsSoft_PixelCounts(counts);
    // The count runs on across both draws: 256 - 8 = 248 sprite pixels cut by the scissor, plus
    // the one point, gives 249.
    EXPECT_EQ(counts[0], 16u * 16 - 8 + 1);
}

TEST_F(SoftTest, HugeSpriteIsClippedToTheAddressSpace) {
    // Offsets and coordinates are in sixteenths of a pixel, so 0x8000 is 2048. The raw corners 0
    // and 0xFFFF then land at -2048 and just under 2048, and the sprite overshoots the 0 to 1023
    // range on both sides of each axis.
    Reg(kGsXyoffset_1, GsXyoffset{}.set_ofx(0x8000).set_ofy(0x8000).raw);
    Reg(kGsScissor_1, GsScissor{}.set_scax1(2047).set_scay1(2047).raw);
    // The width is in units of 64 pixels, so 16 makes a row exactly 1024 pixels long.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(16).set_psm(kPsmCt32).raw);
    Reg(kGsPrim, 6);
    Reg(kGsRgbaq, Rgba(1, 2, 3, 4));
    Reg(kGsXyz2, GsXyz{}.set_x(0).set_y(0).raw);
    Reg(kGsXyz2, GsXyz{}.set_x(0xFFFF).set_y(0xFFFF).raw);
    u32 counts[4];
    GsSoft_PixelCounts(counts);
    EXPECT_EQ(counts[3], 1024u * 1024);
}

// Alpha test failures: which of colour and depth each AFAIL mode still writes.
struct AlphaFailCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and a valid
    // identifier part.
    const char *name;
    u32 atst, aref, afail;
    u32 ztst;  // depth test method (1 always, 3 greater)
    bool colour, depth;
};
class AlphaFailTest : public SoftTest, public ::testing::WithParamInterface<AlphaFailCase> {};
TEST_P(AlphaFailTest, WritesOnlyWhatTheModeKeeps) {
    const AlphaFailCase &c = GetParam();
    // The register takes only the low four bits of the depth format. Its base counts pages of 32
    // blocks while the memory helpers take blocks, hence 0x100 * 32 below.
    Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(0).raw);
    Reg(kGsTest_1, GsTest{}.set_ate(1).set_atst(c.atst).set_aref(c.aref).set_afail(c.afail).set_zte(1)
                       .set_ztst(c.ztst).raw);
    // Known colour and depth go in before the draw, so a kept value can be told from a written
    // one.
    Gs_VramWrite(0, 8, kPsmCt32, 5, 5, 0x11111111);
    Gs_VramWrite(0x100 * 32, 8, kPsmZ24, 5, 5, 0x500);
    Reg(kGsPrim, 0);
    Reg(kGsRgbaq, Rgba(0xAA, 0xBB, 0xCC, 0x40));
    // The new depth 0x400 is below the stored 0x500: an "always" depth test stores it, while
    // "greater" rejects it. That is how ZbOnlyNeedsTheDepthTest shows that a depth-only failure
    // mode doesn't bypass the depth test.
    Reg(kGsXyz2, Xyz(5, 5, 0x400));
    EXPECT_EQ(Px(5, 5), c.colour ? 0x40CCBBAAu : 0x11111111u);
    EXPECT_EQ(Gs_VramRead(0x100 * 32, 8, kPsmZ24, 5, 5), c.depth ? 0x400u : 0x500u);
}
// The point's alpha is 0x40, so the references sit at or next to it. Greater than 0x3F passes, not
// equal to 0x40 fails, less than 0x40 fails but less than 0x41 passes, and at least 0x41 fails.
const AlphaFailCase kAlphaFails[] = {
    {"PassWritesBoth", 6, 0x3F, 0, 1, true, true},
    {"KeepWritesNothing", 7, 0x40, 0, 1, false, false},
    {"FbOnlyWritesColour", 0, 0, 1, 1, true, false},
    {"ZbOnlyWritesDepth", 7, 0x40, 2, 1, false, true},
    {"ZbOnlyNeedsTheDepthTest", 7, 0x40, 2, 3, false, false},
    {"RgbOnlyWritesColourWithAlpha", 2, 0x40, 3, 1, true, false},
    {"LessPasses", 2, 0x41, 0, 1, true, true},
    {"GequalFails", 5, 0x41, 0, 1, false, false},
};
INSTANTIATE_TEST_SUITE_P(Afail, AlphaFailTest, ::testing::ValuesIn(kAlphaFails),
                         [](const auto &info) { return std::string(info.param.name); });

struct DepthCase {
    const char *name;
    u32 ztst, stored, z;
    bool pass;
};
class DepthTest : public SoftTest, public ::testing::WithParamInterface<DepthCase> {};
TEST_P(DepthTest, DepthTestMethods) {
    const DepthCase &c = GetParam();
    Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ16 & 0xF).raw);
    Reg(kGsTest_1, GsTest{}.set_zte(1).set_ztst(c.ztst).raw);
    Gs_VramWrite(0x100 * 32, 8, kPsmZ16, 1, 1, c.stored);
    Reg(kGsPrim, 0);
    Reg(kGsRgbaq, Rgba(1, 2, 3, 4));
    Reg(kGsXyz2, Xyz(1, 1, c.z));
    // Any non-zero pixel counts as a pass, which relies on the frame being zero there before the
    // draw and on the colour being non-zero.
    EXPECT_EQ(Px(1, 1) != 0, c.pass);
    // A passing depth is stored saturated to 16 bits, not truncated; a failing one leaves the
    // stored value alone.
    EXPECT_EQ(Gs_VramRead(0x100 * 32, 8, kPsmZ16, 1, 1), c.pass ? (c.z > 0xFFFF ? 0xFFFFu : c.z) : c.stored);
}
// In the last row 0x123456 saturates to 0xFFFF, which beats 0xFFFE. Keeping just its low 16 bits
// would give 0x3456 and fail the test.
const DepthCase kDepths[] = {
    {"Never", 0, 0, 5, false},        {"Always", 1, 0xFFFF, 5, true},  {"GequalEqual", 2, 7, 7, true},
    {"GequalLess", 2, 7, 6, false},   {"GreaterEqual", 3, 7, 7, false}, {"GreaterMore", 3, 7, 8, true},
    {"Z16ClampsBeforeTest", 3, 0xFFFE, 0x123456, true},
};
INSTANTIATE_TEST_SUITE_P(Ztst, DepthTest, ::testing::ValuesIn(kDepths),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoftTest, SixteenBitFrameMaskKeepsTheStoredBit15) {
    // The mask is given in 32-bit colour layout even for a 16-bit frame: its top bit, alpha bit 7,
    // protects bit 15 of the stored pixel.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt16).set_fbmsk(0x80000000).raw);
    Gs_VramWrite(0, 8, kPsmCt16, 3, 3, 0x8000);
    Gs_VramWrite(0, 8, kPsmCt16, 4, 3, 0x0000);
    Reg(kGsPrim, 6);
    Reg(kGsRgbaq, Rgba(0xF8, 0x08, 0x80, 0x00));  // alpha bit 7 clear
    Reg(kGsXyz2, Xyz(3, 3));
    Reg(kGsXyz2, Xyz(5, 4));
    // Channels drop their low three bits: 0xF8 becomes 0x1F, 0x08 becomes 1 and 0x80 becomes 16.
    // The source alpha would clear bit 15, so the 0x8000 survives only through the mask; the
    // neighbour started with the bit clear and must stay so.
    EXPECT_EQ(Gs_VramRead(0, 8, kPsmCt16, 3, 3), 0x8000u | 0x1F | 1 << 5 | 16 << 10);
    EXPECT_EQ(Gs_VramRead(0, 8, kPsmCt16, 4, 3), 0x0000u | 0x1F | 1 << 5 | 16 << 10);
}

struct BlendCase {
    const char *name;
    u64 alpha;  // ALPHA register
    u32 want;   // written pixel
};
class BlendTest : public SoftTest, public ::testing::WithParamInterface<BlendCase> {};
TEST_P(BlendTest, BlendsEachChannel) {
    Reg(kGsAlpha_1, GetParam().alpha);
    Gs_VramWrite(0, 8, kPsmCt32, 2, 2, 0x60201E0A);  // Cd = (10, 30, 32), Ad = 0x60
    // A single point is enough here, since blending applies to it once the primitive's blend bit
    // is set.
    Reg(kGsPrim, GsPrim{}.set_prim(0).set_abe(1).raw);
    Reg(kGsRgbaq, Rgba(200, 100, 20, 0x40));  // Cs, As = 0x40 (half)
    Reg(kGsXyz2, Xyz(2, 2));
    EXPECT_EQ(Px(2, 2), GetParam().want);
}
// The top byte stays 0x40 throughout because blending leaves the source alpha alone. The last row
// selects 3 for B and C and expects the same meaning as 2: zero for B and the fixed factor for C.
const BlendCase kBlends[] = {
    // (Cs - Cd) x As >> 7 + Cd: (200-10)/2+10 = 105, (100-30)/2+30 = 65, (20-32)*64>>7 = -6, +32 = 26
    {"Lerp", GsAlpha{}.set_a(0).set_b(1).set_c(0).set_d(1).raw, 0x401A4169},
    // (Cs - 0) x Ad >> 7 + 0, Ad = 0x60: 200*96>>7 = 150, 75, 15
    {"ScaleByDestAlpha", GsAlpha{}.set_a(0).set_b(2).set_c(1).set_d(2).raw, 0x400F4B96},
    // (Cd - Cs) x FIX >> 7 + Cd, FIX 0x80: 2Cd - Cs clamped: -180 -> 0, -40 -> 0, 44
    {"ClampsBelowZero", GsAlpha{}.set_a(1).set_b(0).set_c(2).set_d(1).set_fix(0x80).raw, 0x402C0000},
    // Cs x FIX(0xFF) >> 7 + Cd: 398 + 10 clamps to 255, 199 + 30 = 229, 39 + 32 = 71
    {"AddsAndClamps", GsAlpha{}.set_a(0).set_b(3).set_c(3).set_d(1).set_fix(0xFF).raw, 0x4047E5FF},
};
INSTANTIATE_TEST_SUITE_P(Alpha, BlendTest, ::testing::ValuesIn(kBlends),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoftTest, EightBitTexelsReadThePaletteWithBits3And4Exchanged) {
    // Texels 0x08 and 0x10 at (0,0) and (1,0) of an 8-bit texture; palette at block 0x3000.
    Gs_VramWrite(0x2000, 2, kPsmT8, 0, 0, 0x08);
    Gs_VramWrite(0x2000, 2, kPsmT8, 1, 0, 0x10);
    // Index 0x08 with bits 3 and 4 exchanged is 16, the first entry of the palette's second row of
    // 16, at (0,1). Index 0x10 becomes 8, at (8,0).
    Gs_VramWrite(0x3000, 1, kPsmCt32, 0, 1, 0x80AA0000);
    Gs_VramWrite(0x3000, 1, kPsmCt32, 8, 0, 0x8000BB00);
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x2000).set_tbw(2).set_psm(kPsmT8).set_tw(4).set_th(4).set_tcc(1)
                       .set_tfx(1).set_cbp(0x3000).set_cpsm(kPsmCt32).raw);
    Reg(kGsClamp_1, 0);
    Reg(kGsPrim, GsPrim{}.set_prim(6).set_tme(1).set_fst(1).raw);
    Reg(kGsRgbaq, Rgba(1, 2, 3, 4));
    Reg(kGsUv, GsUv{}.set_u(0).set_v(0).raw);
    Reg(kGsXyz2, Xyz(0, 0));
    // Texel coordinates are in sixteenths, so (32, 16) is two texels by one. Over a 2 by 1 sprite
    // that gives one texel per pixel, and pixel 1 reads texel 1.
    Reg(kGsUv, GsUv{}.set_u(32).set_v(16).raw);
    Reg(kGsXyz2, Xyz(2, 1));
    EXPECT_EQ(Px(0, 0), 0x80AA0000u) << "decal with TCC: the texel's colour and alpha";
    EXPECT_EQ(Px(1, 0), 0x8000BB00u);
}

struct TfxCase {
    const char *name;
    u32 tfx, tcc;
    u32 want;
};
class TfxTest : public SoftTest, public ::testing::WithParamInterface<TfxCase> {};
TEST_P(TfxTest, TextureFunction) {
    Gs_VramWrite(0x2000, 1, kPsmCt32, 0, 0, 0x60FF4020);  // Ct = (0x20, 0x40, 0xFF), At = 0x60
    // Size exponents of 0 make a 1 by 1 texture, and both corners share the same coordinates, so
    // the result depends on the texture function alone.
    Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x2000).set_tbw(1).set_psm(kPsmCt32).set_tw(0).set_th(0)
                       .set_tcc(GetParam().tcc).set_tfx(GetParam().tfx).raw);
    Reg(kGsPrim, GsPrim{}.set_prim(6).set_tme(1).set_fst(1).raw);  // points are never textured
    Reg(kGsRgbaq, Rgba(0x80, 0x40, 0x10, 0x40));                     // Cv, Av = 0x40
    Reg(kGsUv, 0);
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(1, 1));
    EXPECT_EQ(Px(0, 0), GetParam().want);
}
// With tcc 0 the alpha is the vertex's 0x40. Highlight adds that alpha to the modulated colour:
// 0x20 + 0x40 = 0x60 and 0x1F + 0x40 = 0x5F. The two highlight modes differ only in alpha, 0x60 +
// 0x40 = 0xA0 against the texel's 0x60.
const TfxCase kTfx[] = {
    {"ModulateVertexAlpha", 0, 0, 0x401F2020},   // Cv*Ct>>7: 0x20, 0x20, 0x1F
    {"ModulateBothAlphas", 0, 1, 0x301F2020},    // At*Av>>7 = 0x30
    {"DecalTexelAlpha", 1, 1, 0x60FF4020},
    {"DecalVertexAlpha", 1, 0, 0x40FF4020},
    {"HighlightAddsAv", 2, 1, 0xA05F6060},       // f + Av, alpha Av + At
    {"Highlight2KeepsAt", 3, 1, 0x605F6060},
};
INSTANTIATE_TEST_SUITE_P(Tfx, TfxTest, ::testing::ValuesIn(kTfx),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoftTest, TriangleCoversTheClosedLowerLeftHalf) {
    Reg(kGsPrim, 3);
    Reg(kGsRgbaq, Rgba(1, 1, 1, 1));
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(4, 0));
    // Only the last vertex gets this colour, so a flat fill taken from either earlier vertex would
    // show as 0x01010101.
    Reg(kGsRgbaq, Rgba(9, 9, 9, 9));
    Reg(kGsXyz2, Xyz(0, 4));
    for (u32 y = 0; y < 6; y++)
        for (u32 x = 0; x < 6; x++)
            ASSERT_EQ(Px(x, y), x + y <= 4 ? 0x09090909u : 0u) << x << "," << y << " (flat: the last vertex's colour)";
}

TEST_F(SoftTest, GouraudTriangleInterpolatesColour) {
    Reg(kGsPrim, GsPrim{}.set_prim(3).set_iip(1).raw);
    Reg(kGsRgbaq, Rgba(0, 0, 0, 0));
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsRgbaq, Rgba(200, 0, 0, 0));
    Reg(kGsXyz2, Xyz(4, 0));
    Reg(kGsRgbaq, Rgba(0, 200, 0, 0));
    Reg(kGsXyz2, Xyz(0, 4));
    // Pixel (2, 0) is halfway to the red vertex: 200 / 2 = 100. Pixel (1, 2) weighs red by 1/4 and
    // green by 1/2, giving 50 and 100. Zero blue and alpha keep the upper bytes clear.
    EXPECT_EQ(Px(2, 0), 100u);
    EXPECT_EQ(Px(1, 2), 50u | 100u << 8);
}

TEST_F(SoftTest, LineStepsAlongItsLongerAxis) {
    Reg(kGsPrim, 1);
    Reg(kGsRgbaq, Rgba(5, 5, 5, 5));
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(6, 3));
    // One pixel per column, both ends included; the exact half rows at odd columns go to the lower
    // row number, so column 3 at height 1.5 is in row 1.
    for (u32 i = 0; i <= 6; i++) EXPECT_NE(Px(i, i / 2), 0u) << i;
    u32 counts[4];
    GsSoft_PixelCounts(counts);
    // Seven written pixels for seven columns rules out extras beside the line.
    EXPECT_EQ(counts[3], 7u);
}
// The band threads the renderer's start takes: the setting when there is one (kept within
// 1..16), else one fewer than the processors, at most four.
struct BandThreadsCase {
    int cores;
    int setting;  // -1000: none
    int threads;
};
// Derives from GsFixture directly because the processor count and the setting must be in place
// between Start and TurnOn, which SoftTest's SetUp runs back to back.
class BandThreadsTest : public GsFixture, public ::testing::WithParamInterface<BandThreadsCase> {};
TEST_P(BandThreadsTest, StartTakesTheSettingOrTheProcessors) {
    const BandThreadsCase &c = GetParam();
    Start("soft");
    Gs_SetCoreCountForTest(c.cores);
    if (c.setting != -1000) Port_SettingSave("soft_threads", c.setting);
    // No row expects 7, so a start that left the earlier thread count in place would fail.
    GsSoft_SetThreads(7);
    TurnOn();
    EXPECT_EQ(GsSoft_Threads(), c.threads);
    // Puts the count back to one so this case's threads don't carry over into later tests.
    GsSoft_SetThreads(1);
}
// The first row is the floor: one processor less one is zero, raised to 1. A setting may exceed
// the processors, as 6 on 2 does, while 0 and -5 rise to 1 and 99 drops to 16.
constexpr BandThreadsCase kBandThreads[] = {
    {1, -1000, 1}, {2, -1000, 1}, {3, -1000, 2}, {5, -1000, 4}, {64, -1000, 4},
    {8, 1, 1},     {8, 3, 3},     {2, 6, 6},     {8, 0, 1},     {8, -5, 1}, {8, 99, 16},
};
INSTANTIATE_TEST_SUITE_P(Start, BandThreadsTest, ::testing::ValuesIn(kBandThreads));
}  // namespace
