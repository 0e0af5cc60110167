#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "sys/bpe.h"
#include "sys/heap.h"
#include "sys/mem_util.h"

namespace {
using Bytes = std::vector<u8>;

// Game memory for the compressed input and the output (with a guard band after it).
u8 gSrc[1024];
u8 gDst[256];
constexpr u8 kGuard = 0xEE;

GAddr PutSource(u32 decoded, const Bytes &blocks, std::optional<s32> packedOverride = {}) {
    s32 packed = packedOverride ? *packedOverride : static_cast<s32>(blocks.size());
    u8 header[8];
    for (int i = 0; i < 4; i++) {
        header[i] = static_cast<u8>(decoded >> (8 * i));
        header[4 + i] = static_cast<u8>(static_cast<u32>(packed) >> (8 * i));
    }
    memcpy(gSrc, header, 8);
    if (!blocks.empty()) memcpy(gSrc + 8, blocks.data(), blocks.size());
    return Port_Addr(gSrc);
}

Bytes Block(const Bytes &table, const Bytes &packed) {
    Bytes b = table;
    b.push_back(static_cast<u8>(packed.size() >> 8));
    b.push_back(static_cast<u8>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
    return b;
}

Bytes Cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Decode(u32 decoded, const Bytes &blocks, std::optional<s32> packedOverride = {}) {
    memset(gDst, kGuard, sizeof gDst);
    GAddr out = Bpe_Decode(PutSource(decoded, blocks, packedOverride), Port_Addr(gDst), sizeof gDst, nullptr);
    EXPECT_EQ(out, Port_Addr(gDst));
    for (size_t i = decoded; i < sizeof gDst; i++) EXPECT_EQ(gDst[i], kGuard) << "written past the end at " << i;
    std::string s;
    for (u32 i = 0; i < decoded && gDst[i] != kGuard; i++) s.push_back(static_cast<char>(gDst[i]));
    return s;
}

struct BpeCase {
    const char *name;
    u32 decoded;
    Bytes blocks;
    std::string want;
};

// Tables are written out byte by byte: a count byte of 128 or more skips count - 127 literal
// codes and is followed by one entry; a literal entry is the code itself, a pair is L R.
const BpeCase kBpeCases[] = {
    // 255 skips codes 0..127; one entry for code 128 = 'A' 'B'; 254 skips 129..255.
    {"first count 255", 3, Block({255, 'A', 'B', 254}, {0x80, 'C'}), "ABC"},
    // 0x81 skips codes 0 and 1; one entry for code 2 = 'x' 'y'; then skip 128 to code 131,
    // a literal entry for it, and skip the rest.
    {"count 0x81", 4, Block({0x81, 'x', 'y', 255, 131, 251}, {0, 1, 2}), std::string("\0\1xy", 4)},
    // Count 1: code 0 literal (no second byte), code 1 = 'h' 'i'.
    {"literal entry has one byte", 3, Block({1, 0, 'h', 'i', 255, 130, 252}, {1, 0}), std::string("hi\0", 3)},
    // Code 200 = (201, 'c') and 201 = ('a', 'b'): the left side expands first.
    {"nested pairs", 6, Block({255, 128, 198, 201, 'c', 0, 'a', 'b', 181}, {200, 200}), "abcabc"},
    // Each block starts from literal codes again.
    {"two blocks", 4, Cat(Block({255, 'p', 'q', 254}, {0x80}), Block({254, 127, 255}, {0x80, 0x80})),
     "pq\x80\x80"},
};

class BpeTest : public ::testing::TestWithParam<BpeCase> {};

TEST_P(BpeTest, Decodes) { EXPECT_EQ(Decode(GetParam().decoded, GetParam().blocks), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(Tables, BpeTest, ::testing::ValuesIn(kBpeCases),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(BpeEdgeTest, PackedLengthZeroLeavesTheOutputUntouched) {
    memset(gDst, kGuard, sizeof gDst);
    u32 raw = 0;
    EXPECT_EQ(Bpe_Decode(PutSource(77, {}), Port_Addr(gDst), sizeof gDst, &raw), Port_Addr(gDst));
    EXPECT_EQ(raw, 77u);
    for (u8 b : gDst) EXPECT_EQ(b, kGuard);
}

TEST(BpeEdgeTest, WithoutADestinationTheOutputComesFromTheHeap) {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    GAddr out = Bpe_Decode(PutSource(3, Block({255, 'A', 'B', 254}, {0x80, 'C'})), 0, 0, nullptr);
    ASSERT_NE(out, 0u);
    EXPECT_EQ(Heap_FindBlock(out)->dataSize, 3);
    EXPECT_EQ(std::string(Port_Ptr<char>(out), 3), "ABC");
    Heap_Free(out);
    EXPECT_EQ(Bpe_Decode(PutSource(0x7FFFFFF0, {}), 0, 0, nullptr), 0u);  // no room
}

// Sizes the decoder checks before it writes anything: the output against its buffer, and the
// packed length against the source's game-heap block.
struct BoundCase {
    const char *name;
    u32 decoded, dstSize;
    u32 srcBlock;    // bytes of the source's heap block (the data is 16 bytes)
    s32 packedMore;  // added to the packed length
    bool taken;
};
class BpeBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BpeBoundTest, OutputAndInputStayInsideTheirBlocks) {
    const BoundCase &c = GetParam();
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    const Bytes blocks = Block({255, 'A', 'B', 254}, {0x80, 'C'});
    const GAddr src = Heap_Alloc(static_cast<int>(c.srcBlock), 16, 0, kHeapAny);
    PutSource(c.decoded, blocks, static_cast<s32>(blocks.size()) + c.packedMore);
    memcpy(Port_Ptr(src), gSrc, std::min<size_t>(c.srcBlock, 8 + blocks.size()));
    memset(gDst, kGuard, sizeof gDst);
    testing::internal::CaptureStderr();
    const GAddr out = Bpe_Decode(src, Port_Addr(gDst), c.dstSize, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.taken ? Port_Addr(gDst) : 0u);
    EXPECT_EQ(err.rfind("qor: compressed data at ", 0) == 0, !c.taken) << err;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gDst), 3), c.taken ? "ABC" : std::string(3, static_cast<char>(kGuard)));
    for (size_t i = 3; i < sizeof gDst; i++) ASSERT_EQ(gDst[i], kGuard) << i;
}

INSTANTIATE_TEST_SUITE_P(Bounds, BpeBoundTest,
                         ::testing::Values(BoundCase{"Fits", 3, 3, 16, 0, true},
                                           BoundCase{"OutputOneByteOver", 3, 2, 16, 0, false},
                                           BoundCase{"PackedOneBytePastTheBlock", 3, 3, 16, 1, false},
                                           BoundCase{"BlockShorterThanTheHeader", 3, 3, 6, 0, false}),
                         [](const auto &i) { return std::string(i.param.name); });

// Damaged data: decoding stops where the data stops holding up, with no read past the packed
// length and no write past the decoded size.
struct DamagedCase {
    const char *name;
    u32 decoded;
    Bytes blocks;
    std::optional<s32> packed;
};

// Code 128 literal, then 128 literal entries from code 129 on: one more than there are codes.
Bytes EntriesPastTheLastCode() {
    Bytes t = {255, 128, 127};
    for (int c = 129; c < 256; c++) t.push_back(static_cast<u8>(c));
    t.push_back(0);
    return Block(t, {1});
}

const DamagedCase kDamaged[] = {
    {"table cut short", 4, {255, 'A'}, {}},
    {"packed bytes cut short", 4, Block({255, 'A', 'B', 254}, {0x80, 0x80}), 7},
    {"output larger than the decoded size", 3, Block({255, 'A', 'B', 254}, {0x80, 0x80}), {}},
    {"entries run past code 255", 8, EntriesPastTheLastCode(), {}},
    {"pairs that expand into each other", 8, Block({255, 129, 'x', 0, 128, 'y', 253}, {0x80}), {}},
    {"negative packed length", 8, Block({255, 'A', 'B', 254}, {0x80}), INT32_MIN},
};

class BpeDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(BpeDamagedTest, StaysInsideItsBuffers) {
    ::testing::internal::CaptureStderr();
    Decode(GetParam().decoded, GetParam().blocks, GetParam().packed);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("qor: damaged compressed data"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BpeDamagedTest, ::testing::ValuesIn(kDamaged),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

struct AlignCase {
    u32 (*rem)(u32);
    u32 (*pad)(u32);
    u32 (*up)(u32);
    u32 n;
};
const AlignCase kAlign[] = {
    {Mem_Align4Rem, Mem_Align4Pad, Mem_Align4Up, 4},       {Mem_Align8Rem, Mem_Align8Pad, Mem_Align8Up, 8},
    {Mem_Align16Rem, Mem_Align16Pad, Mem_Align16Up, 16},   {Mem_Align32Rem, Mem_Align32Pad, Mem_Align32Up, 32},
    {Mem_Align64Rem, Mem_Align64Pad, Mem_Align64Up, 64},   {Mem_Align128Rem, Mem_Align128Pad, Mem_Align128Up, 128},
};

TEST(MemAlignTest, RemainderPaddingAndRoundUp) {
    EXPECT_EQ(Mem_Align16Pad(0x21), 15u);
    EXPECT_EQ(Mem_Align16Up(0x21), 0x30u);
    EXPECT_EQ(Mem_Align16Rem(0x21), 1u);
    for (const AlignCase &c : kAlign) {
        for (u32 x : {0u, 1u, c.n - 1, c.n, c.n + 1, 0x12345u, 0xFFFFFFFFu}) {
            EXPECT_EQ(c.rem(x), x % c.n) << c.n << " " << x;
            EXPECT_EQ((x + c.pad(x)) % c.n, 0u) << c.n << " " << x;
            EXPECT_LT(c.pad(x), c.n);
            EXPECT_EQ(c.up(x), x + c.pad(x));
        }
        EXPECT_EQ(c.pad(c.n * 3), 0u);
        EXPECT_EQ(c.up(c.n * 3), c.n * 3);
    }
}

u8 gUnaligned[16];

TEST(MemLoadTest, LittleEndianLoadsFromAnyAddress) {
    const u8 bytes[] = {0x00, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F};
    memcpy(gUnaligned, bytes, sizeof bytes);
    GAddr a = Port_Addr(gUnaligned);
    EXPECT_EQ(Mem_ReadS16(a + 1), -1);
    EXPECT_EQ(Mem_ReadU16(a + 1), 65535);
    EXPECT_EQ(Mem_LoadHalf(a + 1), 0xFFFFu);
    EXPECT_EQ(Mem_LoadWord(a + 3), 0x12345678u);
    EXPECT_EQ(Mem_ReadU32(a + 3), 0x12345678u);
    EXPECT_EQ(Mem_ReadS32(a + 1), static_cast<s32>(0x5678FFFFu));
    EXPECT_EQ(Mem_LoadFloat(a + 7).bits, 0x3F800000u);
    EXPECT_EQ(Mem_ReadF32(a + 7).bits, 0x3F800000u);
}
}  // namespace
