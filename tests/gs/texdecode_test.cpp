// Texture decode workers: the pool converts like the calling thread alone.
#include <random>
#include <string>

#include "gs/texture/gs_texdecode.h"
#include "gs_fixture.h"

namespace {
class TexDecodeTest : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        // The pool starts with the first conversion of the process and reads this then.
        setenv("QOR_TEX_THREADS", "4", 1);
    }
    // Random texels at tbp and a random 32-bit palette at cbp.
    void Fill(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 cbp, u32 seed) {
        std::mt19937 rng(seed);
        for (u32 y = 0; y < th; y++)
            for (u32 x = 0; x < tw; x++) Gs_VramWrite(tbp, tbw, psm, x, y, rng());
        for (u32 y = 0; y < 16; y++)
            for (u32 x = 0; x < 16; x++) Gs_VramWrite(cbp, 1, kPsmCt32, x, y, rng());
    }
};

struct DecodeCase {
    const char *name;
    u32 psm, bits, tw, th, tbw;
};
class DecodeTest : public TexDecodeTest, public ::testing::WithParamInterface<DecodeCase> {};

// The pooled conversion equals a row-by-row conversion on this thread, and both equal the
// texel read and palette lookup done by hand.
TEST_P(DecodeTest, PoolEqualsSingleThread) {
    const DecodeCase &c = GetParam();
    const u32 tbp = 0x800, cbp = 0x3000;
    Fill(tbp, c.tbw, c.psm, c.tw, c.th, cbp, c.psm * 31 + c.tw);
    gGs.texa.raw = GsTexa{}.set_ta0(0x30).set_ta1(0x70).set_aem(1).raw;
    std::vector<u32> pooled(c.tw * c.th, 0xDEADBEEF), single(c.tw * c.th, 0xDEADBEEF);
    TexDecode job{tbp, c.tbw, c.psm, c.bits, c.tw, c.th, nullptr, pooled.data()};
    TexDecode_Run(&job, cbp, kPsmCt32);
    EXPECT_NE(TexDecode_Workers(), -1);

    u32 lut[256];
    TexDecode_Palette(cbp, kPsmCt32, c.bits, lut);
    TexDecode one{tbp, c.tbw, c.psm, c.bits, c.tw, c.th, lut, single.data()};
    TexDecode_Rows(&one, 0, c.th);
    ASSERT_EQ(pooled, single);

    for (u32 y = 0; y < c.th; y += 7)
        for (u32 x = 0; x < c.tw; x += 5) {
            u32 v = Gs_VramRead(tbp, c.tbw, c.psm, x, y);
            u32 want = c.bits == 8 ? lut[v] : c.bits == 4 ? lut[v] : Gs_Expand(v, c.psm);
            ASSERT_EQ(pooled[y * c.tw + x], want) << x << "," << y;
        }
}
const DecodeCase kDecodes[] = {
    {"T8_128x128", kPsmT8, 8, 128, 128, 2},     {"T4_256x256", kPsmT4, 4, 256, 256, 4},
    {"Ct16_128x256", kPsmCt16, 16, 128, 256, 2}, {"Ct32_1024x16", kPsmCt32, 32, 1024, 16, 16},
    {"T8_128x64_CallerOnly", kPsmT8, 8, 128, 64, 2}, {"Ct24_8x1024", kPsmCt24, 24, 8, 1024, 1},
};
INSTANTIATE_TEST_SUITE_P(Textures, DecodeTest, ::testing::ValuesIn(kDecodes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TexDecodeTest, SmallTexturesStayOnTheCallingThread) {
    std::vector<u32> px(128 * 64);
    TexDecode job{0, 2, kPsmT8, 8, 128, 64, nullptr, px.data()};
    TexDecode_Run(&job, 0x3000, kPsmCt32);  // starts the pool if needed
    u32 bands = TexDecode_WorkerBands();
    for (int i = 0; i < 20; i++) TexDecode_Run(&job, 0x3000, kPsmCt32);
    EXPECT_EQ(TexDecode_WorkerBands(), bands);
}

// Palette places: 8-bit entries have index bits 3 and 4 exchanged, 4-bit ones are in order.
TEST_F(TexDecodeTest, PaletteOrderOfCsm1) {
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) Gs_VramWrite(0x3000, 1, kPsmCt32, x, y, y * 16 + x);
    u32 lut[256];
    TexDecode_Palette(0x3000, kPsmCt32, 8, lut);
    EXPECT_EQ(lut[8], 16u);
    EXPECT_EQ(lut[16], 8u);
    EXPECT_EQ(lut[7], 7u);
    EXPECT_EQ(lut[0x18], 0x18u);
    EXPECT_EQ(lut[0xE8], 0xF0u);
    TexDecode_Palette(0x3000, kPsmCt32, 4, lut);
    for (u32 i = 0; i < 16; i++) EXPECT_EQ(lut[i], (i / 8) * 16 + i % 8) << i;
}

TEST(TexDecodePool, SizeRule) {
    struct {
        const char *env;
        int cores, want;
    } const kCases[] = {{"0", 8, 0},     {"20", 8, 7},     {"-3", 8, 0},  {"5", 1, 5},  {nullptr, 2, 0},
                        {nullptr, 1, 0}, {nullptr, 8, 6}, {nullptr, 64, 7}, {"3x", 8, 3}};
    for (const auto &c : kCases)
        EXPECT_EQ(TexDecode_PoolSize(c.env, c.cores), c.want) << (c.env ? c.env : "unset") << " " << c.cores;
}
}  // namespace
