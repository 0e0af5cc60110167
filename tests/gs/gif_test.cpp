// GIF packets, the GS register file and the vertex queue.
#include <cmath>
#include <string>

#include "gs_fixture.h"

namespace {
using Writes = std::vector<std::pair<u32, u64>>;

// GPU mode without a render thread: primitives reach the recording draw layer on this thread.
class GifTest : public GsFixture {
protected:
    void SetUp() override {
        Start("gpu", "0");
        // The renderer starts only at its first packet, so the enabled check below must come after
        // this empty transfer. Thread "0" keeps drawing on the calling thread, which lets a test
        // read the draw log right after a send.
        TurnOn();
        ASSERT_EQ(GsGpu_Enabled(), 1);
    }
    // The length is taken from the buffer's current end, in 16-byte quadwords, so call this after
    // the last quadword is appended: a tag and four data quadwords are 80 bytes, giving 5.
    void Gif(GsPktBuf &p, u32 from) { Port_GsGifChannel(from, (p.here() - from) / 16, 0); }
};

// PACKED values of the register descriptors.
u64 PackedRgba(u32 r, u32 g, u32 b, u32 a, u64 *hi) {
    *hi = b | static_cast<u64>(a) << 32;
    // Each component has its own 32-bit word: R and G in the returned half, B and A in hi. Callers
    // store the result before they use hi, because the order in which arguments of one call are
    // evaluated is unspecified.
    return r | static_cast<u64>(g) << 32;
}
// ADC is bit 47 of the high half, bit 111 of the quadword. Z is placed from bit 0 as XYZ2 wants
// it; a caller building XYZF2 shifts it left by 4 first.
u64 PackedXyz(u32 x, u32 y, u32 z, u64 *hi, bool adc = false) {
    *hi = z | (adc ? 1ull << 47 : 0);
    return x | static_cast<u64>(y) << 32;
}

TEST_F(GifTest, PackedSpriteGivesOneSpriteDraw) {
    // Offsets and vertex positions are in sixteenths of a pixel, and the draw layer receives
    // (position - offset) / 16.
    Reg(kGsXyoffset_1, GsXyoffset{}.set_ofx(0x7000).set_ofy(0x7200).raw);
    GsPktBuf p;
    u32 at = p.gifTag(1, kFlgPacked, 4, 0x5510, true);  // PRIM, RGBAQ, XYZ2, XYZ2
    p.qword(6, 0);
    u64 hi;
    u64 lo = PackedRgba(0x10, 0x20, 0x30, 0x80, &hi);
    p.qword(lo, hi);
    // 8 * 16 + 8 is 136 sixteenths past the offset, so x arrives as 8.5; the second corner's 36 *
    // 16 + 4 gives y 36.25. Both fractions are exact in a float, which allows comparing bits.
    lo = PackedXyz(0x7000 + 8 * 16 + 8, 0x7200 + 4 * 16, 0x1234, &hi);
    p.qword(lo, hi);
    lo = PackedXyz(0x7000 + 72 * 16, 0x7200 + 36 * 16 + 4, 0x5678, &hi);
    p.qword(lo, hi);
    // Drops the XYOFFSET write from the log, so that it holds just this packet's writes when
    // compared with the decoder's list below.
    ClearRegs();
    Gif(p, at);

    FakeDrawLog log = FakeDraw_Log();
    ASSERT_EQ(log.draws.size(), 1u);
    const FakeDrawCall &d = log.draws[0];
    EXPECT_EQ(d.kind, kGsDrawSprite);
    EXPECT_EQ(d.ctx, 0);
    EXPECT_EQ(FloatBits(d.v[0].x), FloatBits(8.5f));
    EXPECT_EQ(FloatBits(d.v[0].y), FloatBits(4.0f));
    EXPECT_EQ(FloatBits(d.v[1].x), FloatBits(72.0f));
    EXPECT_EQ(FloatBits(d.v[1].y), FloatBits(36.25f));
    EXPECT_EQ(d.v[0].z, 0x1234u);
    EXPECT_EQ(d.v[1].z, 0x5678u);
    EXPECT_EQ(d.v[1].r, 0x10);
    EXPECT_EQ(d.v[1].g, 0x20);
    EXPECT_EQ(d.v[1].b, 0x30);
    EXPECT_EQ(d.v[1].a, 0x80);
    EXPECT_EQ(RegWrites(), GsPkt_DecodeGif(p.at<void>(at), 5).regs()) << "trace and decoder agree";
}

TEST_F(GifTest, Tex2ReplacesFormatAndPaletteFieldsOnly) {
    GsTex0 before;
    before.set_tbp0(0x1234).set_tbw(5).set_psm(kPsmCt32).set_tw(7).set_th(6).set_tcc(1).set_tfx(2)
        .set_cbp(0x100).set_cpsm(0).set_csm(0).set_csa(3).set_cld(4);
    GsTex0 tex2;
    // Every field differs from the one in before, so a field wrongly taken over from TEX2 shows up
    // in the comparison.
    tex2.set_tbp0(0x3FFF).set_tbw(63).set_psm(kPsmT8).set_tw(15).set_th(15).set_tcc(0).set_tfx(3)
        .set_cbp(0x2AAA).set_cpsm(2).set_csm(1).set_csa(17).set_cld(7);
    Reg(kGsTex0_2, before.raw);
    Reg(kGsTex2_2, tex2.raw);
    GsTex0 want = before;
    // CLD is not in this list: the stored register keeps 4 from the TEX0 write although TEX2
    // carried 7.
    want.set_psm(kPsmT8).set_cbp(0x2AAA).set_cpsm(2).set_csm(1).set_csa(17);
    EXPECT_EQ(gGs.tex0[1], want);
    EXPECT_EQ(gGs.tex0[0], GsTex0{}) << "the other context is untouched";
}

TEST_F(GifTest, PreWithoutLoopsWritesNoPrimAndNextQuadwordIsATag) {
    GsPktBuf p;
    // NLOOP 0 with PRE set and PRIM 3. The tag has no data, so the parser must read the next
    // quadword as a tag; taken as data, it would lose the TEST_1 write.
    u32 at = p.gifTag(0, kFlgPacked, 1, 0xE, false, true, 3);
    p.gifTag(1, kFlgPacked, 1, 0xE);
    p.ad(kGsTest_1, 0x1234);
    Gif(p, at);
    EXPECT_EQ(RegWrites(), (Writes{{kGsTest_1, 0x1234}}));
}

TEST_F(GifTest, PreWithLoopsWritesPrimFromTheTag) {
    GsPktBuf p;
    u32 at = p.gifTag(1, kFlgPacked, 1, 0xE, true, true, 0x156);
    p.ad(kGsTest_1, 1);
    Gif(p, at);
    // The tag's PRIM is written before the packet's data, so it comes first in the log.
    EXPECT_EQ(RegWrites(), (Writes{{kGsPrim, 0x156}, {kGsTest_1, 1}}));
}

TEST_F(GifTest, PackedStSetsQForTheFollowingRgbaqButARegisterRgbaqReplacesIt) {
    GsPktBuf p;
    u32 at = p.gifTag(1, kFlgPacked, 2, 0x12);  // ST, RGBAQ
    // S and T fill the low half and Q the high one. The packed RGBAQ after it has no room for Q
    // and takes the value latched here, 2.5.
    p.qword(FloatBits(0.25f) | static_cast<u64>(FloatBits(0.75f)) << 32, FloatBits(2.5f));
    u64 hi;
    u64 lo = PackedRgba(1, 2, 3, 4, &hi);
    p.qword(lo, hi);
    Gif(p, at);
    EXPECT_EQ(gGs.rgbaq.q(), FloatBits(2.5f));
    EXPECT_EQ(FloatBits(gGs.q), FloatBits(2.5f));
    // Sent as A+D, RGBAQ is a full 64-bit register with its own Q in the upper word, so the
    // latched 2.5 gives way to -1.
    Reg(kGsRgbaq, Rgba(1, 2, 3, 4) | static_cast<u64>(FloatBits(-1.0f)) << 32);
    EXPECT_EQ(FloatBits(gGs.q), FloatBits(-1.0f));
}

TEST_F(GifTest, ReglistWithOddValueCountIgnoresTheLastUpperHalf) {
    GsPktBuf p;
    // Descriptors are read from the lowest nibble up: 1, F, 3. REGLIST packs two 64-bit values per
    // quadword, so three values take two quadwords and 0x1111 belongs to the NOP.
    u32 at = p.gifTag(1, kFlgReglist, 3, 0x3F1);  // RGBAQ, NOP (skipped), UV
    p.qword(Rgba(9, 8, 7, 6), 0x1111);
    p.qword(0x00200010, 0xDEADBEEF);  // UV; the upper half is not used
    // A second packet shows that parsing resumes on the quadword after the padding. The decoder's
    // length 5 is two tags, two data quadwords and one A+D.
    p.gifTag(1, kFlgPacked, 1, 0xE);
    p.ad(kGsTest_1, 5);
    Gif(p, at);
    Writes want = {{kGsRgbaq, Rgba(9, 8, 7, 6)}, {kGsUv, 0x00200010}, {kGsTest_1, 5}};
    EXPECT_EQ(RegWrites(), want);
    EXPECT_EQ(GsPkt_DecodeGif(p.at<void>(at), 5).regs(), want);
}

TEST_F(GifTest, PrmodeSuppliesAttributesWhenPrmodecontIsOff) {
    Reg(kGsPrmodecont, 0);
    Reg(kGsPrmode, GsPrim{}.set_tme(1).set_abe(1).set_ctxt(1).raw);
    Reg(kGsPrim, GsPrim{}.set_prim(6).set_iip(1).set_fst(1).set_hint(5).raw);
    // The primitive type and hint still come from PRIM, while IIP and FST, set only in PRIM, are
    // off.
    EXPECT_EQ(gGs.prim, GsPrim{}.set_prim(6).set_tme(1).set_abe(1).set_ctxt(1).set_hint(5));
    // No new PRIM write is needed: switching PRMODECONT back derives the attributes from the PRIM
    // value kept earlier.
    Reg(kGsPrmodecont, 1);
    EXPECT_EQ(gGs.prim, GsPrim{}.set_prim(6).set_iip(1).set_fst(1).set_hint(5));
}

TEST_F(GifTest, RegisterAddressesFrom0x80AreIgnored) {
    Reg(kGsFrame_1, 0x80070);
    GsPktBuf p;
    u32 at = p.gifTag(2, kFlgPacked, 1, 0xE);
    // If the address were cut to seven bits, this would land on FRAME_1 and replace 0x80070.
    p.ad(0x80 | kGsFrame_1, 0x1234);
    p.ad(0xFF, 0x5678);
    Gif(p, at);
    EXPECT_EQ(gGs.frame[0], GsFrame{0x80070});
    EXPECT_EQ(gGs.frame[1], GsFrame{});
}

TEST_F(GifTest, MarkerRegisterGoesToTheDrawLayer) {
    Reg(kGsMarker, 0xABCDEF);
    EXPECT_EQ(FakeDraw_Log().natives, (std::vector<u64>{0xABCDEF}));
}

// Vertex sequences for every primitive type: which queued vertices each draw receives.
struct AssemblyCase {
    const char *name;
    u32 prim;
    std::vector<std::vector<int>> draws;  // vertex numbers (0-4) per draw
};
class AssemblyTest : public GifTest, public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(AssemblyTest, QueueFollowsThePrimitiveType) {
    Reg(kGsPrim, GetParam().prim);
    // Each vertex has its own number as x, so a draw's x values tell which queued vertices it
    // received.
    for (int i = 0; i < 5; i++) Reg(kGsXyz2, Xyz(static_cast<float>(i), 0, 0));
    FakeDrawLog log = FakeDraw_Log();
    ASSERT_EQ(log.draws.size(), GetParam().draws.size());
    for (size_t d = 0; d < log.draws.size(); d++) {
        const std::vector<int> &want = GetParam().draws[d];
        std::vector<int> got;
        for (size_t k = 0; k < want.size(); k++) got.push_back(static_cast<int>(log.draws[d].v[k].x));
        EXPECT_EQ(got, want) << "draw " << d;
    }
}
// Five vertices are sent, so lists leave a remainder that draws nothing: Line leaves vertex 4,
// Triangle 3 and 4. Strips reuse the latest vertices, while the fan keeps vertex 0 in every draw.
const AssemblyCase kAssembly[] = {
    {"Point", 0, {{0}, {1}, {2}, {3}, {4}}},
    {"Line", 1, {{0, 1}, {2, 3}}},
    {"LineStrip", 2, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
    {"Triangle", 3, {{0, 1, 2}}},
    {"TriangleStrip", 4, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}},
    {"TriangleFan", 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
    {"Sprite", 6, {{0, 1}, {2, 3}}},
    {"Reserved", 7, {}},
};
// The name becomes part of the test's name, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, AssemblyTest, ::testing::ValuesIn(kAssembly),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GifTest, AdcQueuesWithoutDrawingAndTheFanStillAdvances) {
    Reg(kGsPrim, 5);
    GsPktBuf p;
    u32 at = p.gifTag(5, kFlgPacked, 1, 0x4);  // XYZF2
    for (int i = 0; i < 5; i++) {
        u64 hi;
        // Vertex 3 has ADC set: (0, 2, 3) is not drawn, but 3 replaces 2 in the queue, so vertex 4
        // draws (0, 3, 4). That leaves two draws.
        u64 lo = PackedXyz(static_cast<u32>(i * 16), 0, 0x10 << 4, &hi, i == 3);
        p.qword(lo, hi);
    }
    Gif(p, at);
    FakeDrawLog log = FakeDraw_Log();
    ASSERT_EQ(log.draws.size(), 2u);
    EXPECT_EQ(FloatBits(log.draws[1].v[1].x), FloatBits(3.0f)) << "the ADC vertex joined the fan";
    EXPECT_EQ(FloatBits(log.draws[1].v[2].x), FloatBits(4.0f));
    Writes w = RegWrites();
    // PRIM and five vertices make six writes, so index 4 is vertex 3.
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[4].first, static_cast<u32>(kGsXyzf3)) << "a vertex with ADC is traced as a non-kicking write";
}

TEST_F(GifTest, ReSimulatedListKeepsOnlySpritesIntoNarrowBuffers) {
    gPortResim = 1;
    GsPktBuf p;
    // An empty chain is enough: gGsResim, which the register code sees, is set at this hand-off
    // and not when gPortResim changes.
    u32 t = p.dmaTag(kTagEnd, 0);
    Port_GsVif1Chain(t, 0);  // the hand-off copies the re-simulation flag
    ASSERT_EQ(gGsResim, 1);
    Reg(kGsFrame_1, GsFrame{}.set_fbp(4).set_fbw(8).raw);
    Reg(kGsPrim, 6);
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(8, 8));
    Reg(kGsPrim, 3);
    for (int i = 0; i < 3; i++) Reg(kGsXyz2, Xyz(static_cast<float>(i), 1));
    EXPECT_TRUE(FakeDraw_Log().draws.empty());
    // FBW counts 64-pixel units: the width was 512 before and is 64 now, and the same sprite gets
    // through.
    Reg(kGsFrame_1, GsFrame{}.set_fbp(4).set_fbw(1).raw);
    Reg(kGsPrim, 6);
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(8, 8));
    EXPECT_EQ(FakeDraw_Log().draws.size(), 1u);
}

TEST_F(GifTest, TransferOtherThanHostToLocalSkipsTheImageData) {
    Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(0x200).set_dbw(1).set_dpsm(kPsmCt32).raw);
    Reg(kGsTrxpos, 0);
    Reg(kGsTrxreg, GsTrxreg{}.set_rrw(4).set_rrh(1).raw);
    // Direction 1 is local to host and 2 is local to local. Neither takes image data, yet the
    // quadword must still be consumed.
    for (u32 dir : {1u, 2u}) {
        Reg(kGsTrxdir, dir);
        EXPECT_EQ(gGs.transfer, 0);
        GsPktBuf p;
        u32 at = p.gifTag(1, kFlgImage, 0, 0);
        p.qword(0x1111111122222222, 0x3333333344444444);
        Gif(p, at);
        EXPECT_EQ(Gs_VramRead(0x200, 1, kPsmCt32, 0, 0), 0u);
    }
    // The same packet with direction 0 proves the destination set-up right, so the zeros above
    // come from the direction alone. Pixel 0 is the lowest 32 bits of the quadword.
    Reg(kGsTrxdir, 0);
    GsPktBuf p;
    u32 at = p.gifTag(1, kFlgImage, 0, 0);
    p.qword(0x1111111122222222, 0x3333333344444444);
    Gif(p, at);
    EXPECT_EQ(Gs_VramRead(0x200, 1, kPsmCt32, 0, 0), 0x22222222u);
}

TEST_F(GifTest, ExactSeamVerticesAndWidenedTriangles) {
    Reg(kGsXyoffset_1, GsXyoffset{}.set_ofx(0x100).set_ofy(0x200).raw);
    const float fx[3] = {20.3f, 40.7f, 20.1f}, fy[3] = {40.2f, 40.4f, 60.9f};
    Reg(kGsPrim, 3);
    for (int i = 0; i < 3; i++) {
        u32 x = static_cast<u32>(fx[i] * 16), y = static_cast<u32>(fy[i] * 16);
        // Register the exact position before its vertex is sent. 20.3 * 16 is cut to 324, or 20.25
        // px; the matching key lets the draw recover 20.3.
        Port_SeamExact(x, y, 0x1230 << 4, FloatBits(fx[i]), FloatBits(fy[i]));
        Reg(kGsXyz2, GsXyz{}.set_x(x).set_y(y).set_z(0x1230).raw);
    }
    FakeDrawLog log = FakeDraw_Log();
    ASSERT_EQ(log.draws.size(), 1u);
    float cx = 0, cy = 0;
    for (int i = 0; i < 3; i++) {
        cx += fx[i] - 16.0f;
        cy += fy[i] - 32.0f;
    }
    cx /= 3.0f;
    cy /= 3.0f;
    for (int i = 0; i < 3; i++) {
        float x = fx[i] - 256.0f / 16.0f, y = fy[i] - 512.0f / 16.0f;
        float dx = x - cx, dy = y - cy, len = std::sqrt(dx * dx + dy * dy);
        // Each corner moves 0.25 px away from the centroid, here about (11.03, 15.17). The steps
        // run in a fixed order because the results are compared bit for bit.
        EXPECT_EQ(FloatBits(log.draws[0].v[i].x), FloatBits(x + dx / len * 0.25f)) << i;
        EXPECT_EQ(FloatBits(log.draws[0].v[i].y), FloatBits(y + dy / len * 0.25f)) << i;
    }
    // A vertex whose position or depth differs from the stored key is not exact.
    Reg(kGsPrim, 0);
    // Depth 0x1231 misses the key 0x1230, so x falls back to the sixteenths: (324 - 256) / 16 =
    // 4.25 instead of 4.3.
    Reg(kGsXyz2, GsXyz{}.set_x(static_cast<u32>(fx[0] * 16)).set_y(static_cast<u32>(fy[0] * 16)).set_z(0x1231).raw);
    EXPECT_EQ(FloatBits(FakeDraw_Log().draws.back().v[0].x), FloatBits(static_cast<float>(324 - 256) / 16.0f));
}

TEST_F(GifTest, UntexturedSpriteIntoANarrowBufferHoldingTextureDataIsDrawnInLocalMemory) {
    Reg(kGsFrame_1, GsFrame{}.set_fbp(40).set_fbw(1).set_psm(kPsmCt32).raw);
    Reg(kGsScissor_1, GsScissor{}.set_scax1(63).set_scay1(31).raw);
    Reg(kGsPrim, 6);
    Reg(kGsRgbaq, Rgba(1, 2, 3, 4));
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(4, 4));
    EXPECT_EQ(FakeDraw_Log().draws.size(), 1u) << "a page without texture data: the draw layer draws it";
    // A nonzero generation marks page 40 as holding texture data. The next sprite is then written
    // to local memory, the draw count stays 1 and the generation rises to 2.
    gGsPageGen[40] = 1;
    Reg(kGsXyz2, Xyz(0, 0));
    Reg(kGsXyz2, Xyz(4, 4));
    EXPECT_EQ(FakeDraw_Log().draws.size(), 1u);
    // Page 40 starts at block 40 * 32. Pixel (3, 3) is the last one inside the sprite, whose right
    // and bottom edges at 4 are excluded.
    EXPECT_EQ(Gs_VramRead(40 * 32, 1, kPsmCt32, 3, 3), 0x04030201u);
    EXPECT_EQ(gGsPageGen[40], 2u);
    EXPECT_EQ(gGsPageGen[41], 1u);
}

TEST(GsRegs, PrinterNamesEveryField) {
    char buf[128];
    EXPECT_STREQ(GsReg_Print(GsFrame{}.set_fbp(0x70).set_fbw(8).set_fbmsk(0xFF000000), buf, sizeof buf),
                 "FRAME{fbp=0x70, fbw=0x8, psm=0x0, fbmsk=0xff000000}");
    char small[12];
    // Twelve bytes hold eleven characters and the terminator, so the text is cut in the middle of
    // the first value.
    EXPECT_STREQ(GsReg_Print(GsFrame{}, small, sizeof small), "FRAME{fbp=0");
}
}  // namespace
