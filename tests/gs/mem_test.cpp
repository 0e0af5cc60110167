// GS local memory: addressing of every pixel format, uploads, page hashes, colour expansion
// and the picture read-back.
#include <random>
#include <set>
#include <string>

#include "gs_fixture.h"

namespace {
// Checks where pixels lie in GS memory, how uploads get there, and what comes back when memory is
// read, hashed, colour-expanded or copied out. Most tests start the software path through MemTest,
// put pixels in with Upload or Gs_VramWrite, and compare Gs_VramRead or the raw words of Gs_Vram
// with known results. They count on memory being zero when a test starts. The format, place, field
// and expansion tests run from tables, one row per case. The last fixture starts the GPU path
// instead and looks at the log of the fake draw layer.
class MemTest : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        TurnOn();
    }
    // Host-to-local transfer of w x h pixels at (x, y), the data sent as IMAGE chunks of the
    // given quadword counts (the last chunk takes the rest).
    void Upload(u32 dbp, u32 dbw, u32 psm, u32 x, u32 y, u32 w, u32 h, const std::vector<u8> &bytes,
                std::vector<u32> chunks = {}) {
        Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(dbp).set_dbw(dbw).set_dpsm(psm).raw);
        Reg(kGsTrxpos, GsTrxpos{}.set_dsax(x).set_dsay(y).raw);
        Reg(kGsTrxreg, GsTrxreg{}.set_rrw(w).set_rrh(h).raw);
        // The write to TRXDIR starts the transfer with the values the other registers hold at that
        // moment, so it comes after them.
        Reg(kGsTrxdir, 0);
        u32 qwc = static_cast<u32>((bytes.size() + 15) / 16);
        GsPktBuf p(qwc * 16 + 64);
        u32 at = p.gifTag(qwc, kFlgImage, 0, 0);
        u32 data = p.skip(qwc * 16);
        memcpy(p.at<u8>(data), bytes.data(), bytes.size());
        // The GIF tag counts as the first quadword, so a first chunk of 1 sends the tag alone. The
        // chunks together must not exceed qw: the count left for the last one is unsigned and
        // would wrap to a huge number.
        u32 sent = 0, qw = 1 + qwc;
        for (u32 c : chunks) {
            Port_GsGifChannel(at + sent * 16, c, 0);
            sent += c;
        }
        Port_GsGifChannel(at + sent * 16, qw - sent, 0);
    }
};

TEST_F(MemTest, Psmt4UploadOfOneQuadwordReadsBackLowNibbleFirst) {
    std::vector<u8> bytes(16);
    // Byte 0 is 0x10 and byte 7 is 0xFE, then the run repeats, so with the low nibble first pixel
    // x holds x & 0xF.
    for (u32 i = 0; i < 16; i++) bytes[i] = static_cast<u8>((2 * i & 0xF) | ((2 * i + 1) & 0xF) << 4);
    Upload(0x300, 2, kPsmT4, 0, 0, 32, 1, bytes);
    for (u32 x = 0; x < 32; x++) EXPECT_EQ(Gs_VramRead(0x300, 2, kPsmT4, x, 0), x & 0xF) << x;
    EXPECT_EQ(Gs_VramRead(0x300, 2, kPsmT4, 32, 0), 0u) << "32 pixels and no more";
}

TEST_F(MemTest, PageHashIsPinnedForAZeroPageAndFollowsUploads) {
    // This first call also gives the cache a hash for the page, so the later checks show whether
    // an upload makes it stale.
    EXPECT_EQ(Gs_PageHash(7), 0x9BDCA3ACu);
    EXPECT_EQ(Gs_PageHash(7 + 512), 0x9BDCA3ACu) << "page numbers wrap";
    u32 gen = gGsPageGen[7];
    std::vector<u8> bytes(64, 0x5A);
    // A page is 32 blocks, so block 7 * 32 is the start of page 7. The 64 bytes are exactly 4 x 4
    // pixels of 32 bits.
    Upload(7 * 32, 1, kPsmCt32, 0, 0, 4, 4, bytes);
    EXPECT_GT(gGsPageGen[7], gen);
    u32 changed = Gs_PageHash(7);
    EXPECT_NE(changed, 0x9BDCA3ACu);
    EXPECT_EQ(Gs_PageHash(8), 0x9BDCA3ACu);
    Gs_Vram()[7 * kGsPageWords + 100] ^= 1;  // a change without a new generation stays unseen
    EXPECT_EQ(Gs_PageHash(7), changed);
    // Raising the generation by hand is what makes the hash look at the word changed above; code
    // that writes GS memory directly has to do the same.
    gGsPageGen[7]++;
    EXPECT_NE(Gs_PageHash(7), changed);
}

// Uploads in every format through the GIF, read back through the generic accessor: the fast
// upload tables and the per-pixel addressing must agree, across page edges and odd chunks.
struct FormatCase {
    const char *name;
    u32 psm;
    // Bits sent for each pixel in an upload, not the room it takes in memory: T8H sends 8 bits
    // though each pixel sits in a 32-bit word of its own.
    u32 bits;
};
class FormatTest : public MemTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, UploadReadsBackThroughTheAccessor) {
    const FormatCase &c = GetParam();
    // The rectangle covers columns 37 to 186 and rows 21 to 90, so it starts off the block grid
    // and crosses page edges at columns 64 and 128 and rows 32 and 64 in the 32-bit layouts.
    const u32 w = 150, h = 70, x0 = 37, y0 = 21, dbw = 6, dbp = 0x180;
    std::mt19937 rng(c.psm);
    std::vector<u32> px(w * h);
    // Shifting a 32-bit value by 32 is undefined, so the full mask is written out.
    u32 mask = c.bits == 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
    for (u32 &v : px) v = rng() & mask;
    std::vector<u8> bytes;
    for (u32 i = 0; i < px.size(); i++) {
        if (c.bits == 4) {
            // Even pixels open a new byte in its low nibble and odd ones fill the high nibble, the
            // order the GS reads them in.
            if (i % 2 == 0) bytes.push_back(static_cast<u8>(px[i]));
            else bytes.back() |= static_cast<u8>(px[i] << 4);
        } else {
            for (u32 b = 0; b < c.bits / 8; b++) bytes.push_back(static_cast<u8>(px[i] >> (8 * b)));
        }
    }
    // After the tag alone, the 2 quadwords carry 32 bytes, which is ten 24-bit pixels and two
    // bytes of the eleventh; the next chunk has to finish that pixel.
    Upload(dbp, dbw, c.psm, x0, y0, w, h, bytes, {1, 2, 5, 7});  // odd chunks cut 24-bit pixels
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++)
            ASSERT_EQ(Gs_VramRead(dbp, dbw, c.psm, x0 + x, y0 + y), px[y * w + x]) << x << "," << y;
}

// Every pixel of one page owns its own bits, and together the pixels fill the page: each
// pixel is set alone on a zeroed page and the bits that changed are noted.
TEST_P(FormatTest, PageLayoutIsAPermutation) {
    const FormatCase &c = GetParam();
    // The sizes make pixels times bits fill the page: 64 x 32 x 32, 128 x 64 x 8 and 128 x 128 x 4
    // are all 65536 bits. The formats held in the upper bits of 32-bit words keep 64 x 32 and fill
    // only their part of each word.
    u32 pw = 64, ph = 32, wordMask = 0xFFFFFFFF;  // the 32-bit page layouts
    if (c.bits == 16) ph = 64;
    if (c.psm == kPsmT8) pw = 128, ph = 64;
    if (c.psm == kPsmT4) pw = 128, ph = 128;
    if (c.bits == 24) wordMask = 0x00FFFFFF;
    if (c.psm == kPsmT8H) wordMask = 0xFF000000;
    if (c.psm == kPsmT4HL) wordMask = 0x0F000000;
    if (c.psm == kPsmT4HH) wordMask = 0xF0000000;
    const u32 page = 5, bp = page * 32, bw = pw / 64;
    u32 *mem = Gs_Vram() + page * kGsPageWords;
    std::vector<u32> used(kGsPageWords);
    for (u32 y = 0; y < ph; y++)
        for (u32 x = 0; x < pw; x++) {
            // All bits are set in the value, so a write that failed to cut it to the pixel's width
            // would spill into a neighbour's bits and show up below.
            Gs_VramWrite(bp, bw, c.psm, x, y, 0xFFFFFFFF);
            int found = 0;
            for (u32 w = 0; w < kGsPageWords; w++) {
                if (!mem[w]) continue;
                found++;
                ASSERT_EQ(used[w] & mem[w], 0u) << "pixel " << x << "," << y << " shares word " << w;
                used[w] |= mem[w];
                // Clearing the word leaves the page zero for the next pixel, so whatever is found
                // then belongs to that pixel alone.
                mem[w] = 0;
            }
            ASSERT_EQ(found, 1) << "pixel " << x << "," << y;
        }
    for (u32 w = 0; w < kGsPageWords; w++) ASSERT_EQ(used[w], wordMask) << "word " << w;
    // The page itself was cleared on the way, so a word still set here was written outside it.
    for (u32 i = 0; i < kGsVramWords; i++) ASSERT_EQ(Gs_Vram()[i], 0u) << "word " << i << " outside the page";
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const FormatCase kFormats[] = {
    {"Ct32", kPsmCt32, 32},   {"Ct24", kPsmCt24, 24},   {"Ct16", kPsmCt16, 16},   {"Ct16S", kPsmCt16S, 16},
    {"T8", kPsmT8, 8},        {"T4", kPsmT4, 4},        {"T8H", kPsmT8H, 8},      {"T4HL", kPsmT4HL, 4},
    {"T4HH", kPsmT4HH, 4},    {"Z32", kPsmZ32, 32},     {"Z24", kPsmZ24, 24},     {"Z16", kPsmZ16, 16},
    {"Z16S", kPsmZ16S, 16},
};
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) { return std::string(info.param.name); });

// Pinned places of the layouts, as the GS defines them.
struct PlaceCase {
    const char *name;
    u32 psm, x, y;
    u32 word, shift;  // where the pixel lives in a buffer at block 0, width 2
};
class PlaceTest : public MemTest, public ::testing::WithParamInterface<PlaceCase> {};
TEST_P(PlaceTest, PixelLivesWhereTheGsPutsIt) {
    const PlaceCase &c = GetParam();
    // Writing 1 sets only the pixel's lowest bit, so the word shows both its place and its shift,
    // and that the other bits stayed zero.
    Gs_VramWrite(0, 2, c.psm, c.x, c.y, 1);
    EXPECT_EQ(Gs_Vram()[c.word], 1u << c.shift);
}
// A block is 64 words, so word 64 is block 1 and word 128 is block 2. In Ct32 pixel (2, 0) is word
// 4, since words 2 and 3 belong to the row below.
const PlaceCase kPlaces[] = {
    {"Ct32Origin", kPsmCt32, 0, 0, 0, 0},
    {"Ct32SecondBlockAcross", kPsmCt32, 8, 0, 64, 0},
    {"Ct32SecondBlockDown", kPsmCt32, 0, 8, 128, 0},
    {"Ct32ColumnPair", kPsmCt32, 2, 0, 4, 0},
    {"Z32UsesBlock0x18", kPsmZ32, 0, 0, 0x18 * 64, 0},
    {"Ct16PairsAcross8", kPsmCt16, 8, 0, 0, 16},
    {"Ct16SBlockOrder", kPsmCt16S, 32, 0, 16 * 64, 0},
    {"T8ByteTwoOfWordZero", kPsmT8, 8, 0, 0, 16},
    {"T8OddRowUsesByteOne", kPsmT8, 4, 2, 0, 8},
    {"T4NibbleTwo", kPsmT4, 8, 0, 0, 8},
    {"T8HTopByte", kPsmT8H, 1, 0, 1, 24},
    {"T4HHTopNibble", kPsmT4HH, 0, 1, 2, 28},
};
INSTANTIATE_TEST_SUITE_P(Places, PlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

struct FieldCase {
    const char *name;
    u32 psm, before, value, after;
    u32 word;  // where pixel (0, 0) lives
};
class FieldTest : public MemTest, public ::testing::WithParamInterface<FieldCase> {};
TEST_P(FieldTest, WriteChangesOnlyThePixelsBits) {
    const FieldCase &c = GetParam();
    Gs_Vram()[c.word] = c.before;
    Gs_VramWrite(0, 1, c.psm, 0, 0, c.value);
    EXPECT_EQ(Gs_Vram()[c.word], c.after);
}
// The value is cut to the pixel's width before it is merged: 0x12345678 in Ct24 leaves 0x345678
// under the old 0xAA, and 0x1FF in T8H leaves 0xFF on top.
const FieldCase kFields[] = {
    {"Ct24KeepsTopByte", kPsmCt24, 0xAA000000, 0x12345678, 0xAA345678, 0},
    {"T8HChangesTopByteOnly", kPsmT8H, 0x00ABCDEF, 0x1FF, 0xFFABCDEF, 0},
    {"T4HLBits24To27", kPsmT4HL, 0xFFFFFFFF, 0x0, 0xF0FFFFFF, 0},
    {"T4HHBits28To31", kPsmT4HH, 0x00000000, 0x7, 0x70000000, 0},
    {"Z24KeepsTopByte", kPsmZ24, 0x11000000, 0xFFFFFFFF, 0x11FFFFFF, 0x18 * 64},
};
INSTANTIATE_TEST_SUITE_P(Fields, FieldTest, ::testing::ValuesIn(kFields),
                         [](const auto &info) { return std::string(info.param.name); });

struct ExpandCase {
    const char *name;
    u32 c, psm;
    u64 texa;
    u32 want;
};
class ExpandTest : public MemTest, public ::testing::WithParamInterface<ExpandCase> {};
TEST_P(ExpandTest, ColourExpandsWithTexaAlpha) {
    gGs.texa.raw = GetParam().texa;
    EXPECT_EQ(Gs_Expand(GetParam().c, GetParam().psm), GetParam().want);
}
// Both constants stand before kExpands, which reads them: objects of one file are initialised in
// the order they are written.
const u64 kTexa = GsTexa{}.set_ta0(0x40).set_ta1(0x80).raw;
const u64 kTexaAem = GsTexa{}.set_ta0(0x40).set_ta1(0x80).set_aem(1).raw;
// A 5-bit channel is shifted up by 3 with no bits repeated below, so 31 gives 0xF8 and 1 gives
// 0x08. Bit 15 picks TA1 over TA0. AEM clears alpha only for black with bit 15 off, which is why
// 0x8000 still gets 0x80.
const ExpandCase kExpands[] = {
    {"Ct32Unchanged", 0x12345678, kPsmCt32, kTexaAem, 0x12345678},
    {"Ct24TakesTa0", 0xFF123456, kPsmCt24, kTexa, 0x40123456},
    {"Ct24BlackIsClearWithAem", 0xFF000000, kPsmCt24, kTexaAem, 0},
    {"Ct16Bit15TakesTa1", 0x8000, kPsmCt16, kTexaAem, 0x80000000},
    {"Ct16BlackIsClearWithAem", 0x0000, kPsmCt16, kTexaAem, 0},
    {"Ct16BlackKeepsTa0WithoutAem", 0x0000, kPsmCt16, kTexa, 0x40000000},
    {"Ct16Channels", 0x7FFF, kPsmCt16, kTexa, 0x40F8F8F8},
    {"Ct16ChannelOrder", 0x0421, kPsmCt16S, kTexa, 0x40080808},
    {"Z16AsCt16", 0x801F, kPsmZ16, kTexa, 0x800000F8},
    {"Z32AsCt32", 0xCAFEBABE, kPsmZ32, kTexa, 0xCAFEBABE},
};
INSTANTIATE_TEST_SUITE_P(Expand, ExpandTest, ::testing::ValuesIn(kExpands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GsMem, PsmBits) {
    // The last two codes are in none of the formats above and pin the fallback of 32 bits.
    const std::pair<u32, int> kBits[] = {{kPsmCt32, 32}, {kPsmCt24, 24}, {kPsmCt16, 16}, {kPsmCt16S, 16},
                                         {kPsmT8, 8},    {kPsmT4, 4},    {kPsmT8H, 8},   {kPsmT4HL, 4},
                                         {kPsmT4HH, 4},  {kPsmZ32, 32},  {kPsmZ24, 24},  {kPsmZ16, 16},
                                         {kPsmZ16S, 16}, {0x05, 32},     {0x3F, 32}};
    for (auto [psm, bits] : kBits) EXPECT_EQ(Gs_PsmBits(psm), bits) << std::hex << psm;
}

TEST_F(MemTest, UploadStopsAtTheRectangle) {
    std::vector<u8> bytes(32, 0xEE);  // 8 pixels of data for a 4 x 1 rectangle
    Upload(0x40, 1, kPsmCt32, 0, 0, 4, 1, bytes);
    EXPECT_EQ(Gs_VramRead(0x40, 1, kPsmCt32, 3, 0), 0xEEEEEEEEu);
    // Surplus data could run on along the row or wrap to the next one, so both places are checked.
    EXPECT_EQ(Gs_VramRead(0x40, 1, kPsmCt32, 4, 0), 0u);
    EXPECT_EQ(Gs_VramRead(0x40, 1, kPsmCt32, 0, 1), 0u);
    Upload(0x40, 1, kPsmCt32, 8, 0, 0, 1, bytes);  // width 0 writes nothing
    EXPECT_EQ(Gs_VramRead(0x40, 1, kPsmCt32, 8, 0), 0u);
}

TEST_F(MemTest, StoreImageCutsWidthTo512) {
    for (u32 y = 0; y < 3; y++)
        for (u32 x = 0; x < 640; x++) Gs_VramWrite(0, 8, kPsmCt32, x, y, 0xFF000000 | y << 16 | (x & 0xFF) << 8 | 7);
    // The buffer has room for two uncut rows of 640 and 16 bytes more, so a copy that failed to
    // cut the width would overwrite the 0xAB filler rather than run off the end.
    std::vector<u8> dst(2 * 640 * 3 + 16, 0xAB);
    // Eight blocks are 512 words, one row of 512 pixels, so the copy starts at row 1 and the blue
    // byte reads r + 1.
    Gs_StoreImage(8 * 1, 640, 2, dst.data());  // block 8: row 1 of the first buffer
    for (u32 r = 0; r < 2; r++)
        for (u32 x = 0; x < 512; x++) {
            // Output rows are packed at 512 pixels of 3 bytes, not at the 640 asked for, and alpha
            // is dropped.
            const u8 *px = dst.data() + (r * 512 + x) * 3;
            ASSERT_EQ(px[0], 7);
            ASSERT_EQ(px[1], x & 0xFF);
            ASSERT_EQ(px[2], r + 1);
        }
    for (size_t i = 2 * 512 * 3; i < dst.size(); i++) ASSERT_EQ(dst[i], 0xAB) << "nothing written past 512 columns";
}

class FbUploadTest : public GsFixture {
protected:
    void SetUp() override {
        Start("gpu", "0");
        TurnOn();
    }
    // Sends four 32-bit pixels, one quadword of data, to row y of a 512-pixel-wide buffer at block
    // 0.
    void UploadRow(u32 y) {
        Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(0).set_dbw(8).set_dpsm(kPsmCt32).raw);
        Reg(kGsTrxpos, GsTrxpos{}.set_dsay(y).raw);
        Reg(kGsTrxreg, GsTrxreg{}.set_rrw(4).set_rrh(1).raw);
        Reg(kGsTrxdir, 0);
        GsPktBuf p;
        u32 at = p.gifTag(1, kFlgImage, 0, 0);
        p.qword(1, 2);
        Port_GsGifChannel(at, 2, 0);
    }
};

TEST_F(FbUploadTest, FrameBufferUploadIsSignalledOncePerFrame) {
    UploadRow(448);
    UploadRow(500);
    UploadRow(10);
    // Rows from 448 on count as buffer 1, so 448 logs 1, 500 adds nothing because that buffer is
    // already marked, and row 10 logs 0.
    EXPECT_EQ(FakeDraw_Log().fbUploads, (std::vector<int>{1, 0}));
    GsPktBuf p;
    Port_GsVif1Chain(p.dmaTag(kTagEnd, 0), 0);  // the back end presents and clears the marks
    UploadRow(448);
    EXPECT_EQ(FakeDraw_Log().fbUploads, (std::vector<int>{1, 0, 1}));
}
}  // namespace
