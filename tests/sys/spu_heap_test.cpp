// The sound RAM heap: first fit in address order over 17 rows, merging on free.
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "sys/spu_heap.h"

namespace {
constexpr int kEnd = kSpuHeapStart + kSpuHeapSize;

// The blocks must tile the region in address order without gap or overlap, and every row that
// is not empty must be one of them.
void ExpectTiled() {
    int rows = 0, at = kSpuHeapStart;
    while (at != kEnd) {
        SpuBlock *b = SpuHeap_FindBlock(at, 0);
        ASSERT_NE(b, nullptr) << "gap at " << std::hex << at;
        ASSERT_GT(b->size, 0);
        at += b->size;
        rows++;
    }
    int nonEmpty = 0;
    for (const SpuBlock &b : gSpuHeapBlocks) nonEmpty += b.state != kSpuBlockEmpty;
    EXPECT_EQ(rows, nonEmpty);
    EXPECT_EQ(SpuHeap_GetUsedSize() + SpuHeap_GetFreeSize(), kSpuHeapSize);
}

int FreeBlocks() {
    int n = 0;
    for (const SpuBlock &b : gSpuHeapBlocks) n += b.state == kSpuBlockFree;
    return n;
}

class SpuHeapTest : public ::testing::Test {
protected:
    void SetUp() override { SpuHeap_Init(); }
};

TEST_F(SpuHeapTest, AnAllocationTakesTheLowEndRoundedTo16) {
    EXPECT_EQ(SpuHeap_Alloc(1), 0x5010);
    SpuBlock *rest = SpuHeap_FindBlock(0x5020, 0);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->state, kSpuBlockFree);
    EXPECT_EQ(rest->size, 2035648);
    EXPECT_EQ(SpuHeap_Alloc(17), 0x5020);
    EXPECT_EQ(SpuHeap_GetUsedSize(), 16 + 32);
    ExpectTiled();
}

TEST_F(SpuHeapTest, TakingEverythingLeavesNoFreeBlock) {
    EXPECT_EQ(SpuHeap_Alloc(kSpuHeapSize), kSpuHeapStart);
    EXPECT_EQ(SpuHeap_GetMaxFree(), 0);
    EXPECT_EQ(FreeBlocks(), 0);
    EXPECT_EQ(SpuHeap_Alloc(16), 0);
    ExpectTiled();
    SpuHeap_Free(kSpuHeapStart);
    EXPECT_EQ(SpuHeap_GetMaxFree(), kSpuHeapSize);
}

// Every order of freeing three neighbours merges back into the one block of the whole region.
class SpuHeapFreeOrderTest : public ::testing::TestWithParam<std::array<int, 3>> {};

TEST_P(SpuHeapFreeOrderTest, EveryOrderMergesBackToOneBlock) {
    SpuHeap_Init();
    s32 at[3] = {SpuHeap_Alloc(0x1000), SpuHeap_Alloc(0x13800), SpuHeap_Alloc(0x8F000)};
    EXPECT_EQ(at[0], 0x5010);
    EXPECT_EQ(at[1], 0x6010);
    EXPECT_EQ(at[2], 0x19810);
    ExpectTiled();
    for (int i : GetParam()) {
        SpuHeap_Free(at[i]);
        ExpectTiled();
    }
    EXPECT_EQ(FreeBlocks(), 1);
    EXPECT_EQ(SpuHeap_GetMaxFree(), 2035664);
    EXPECT_EQ(SpuHeap_GetUsedSize(), 0);
}

std::vector<std::array<int, 3>> AllOrders() {
    std::array<int, 3> o = {0, 1, 2};
    std::vector<std::array<int, 3>> all;
    do all.push_back(o);
    while (std::next_permutation(o.begin(), o.end()));
    return all;
}
INSTANTIATE_TEST_SUITE_P(Orders, SpuHeapFreeOrderTest, ::testing::ValuesIn(AllOrders()));

TEST_F(SpuHeapTest, FreeingBThenAMakesOneBlockFromAsStart) {
    s32 a = SpuHeap_Alloc(0x100), b = SpuHeap_Alloc(0x200), c = SpuHeap_Alloc(0x300);
    SpuHeap_Free(b);
    SpuHeap_Free(a);
    SpuBlock *merged = SpuHeap_FindBlock(a, 0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->state, kSpuBlockFree);
    EXPECT_EQ(merged->size, 0x300);
    EXPECT_EQ(SpuHeap_FindBlock(c, 0)->state, kSpuBlockUsed);
    ExpectTiled();
}

TEST_F(SpuHeapTest, FirstFitReusesTheFirstHoleThatIsLargeEnough) {
    s32 a = SpuHeap_Alloc(0x100);
    SpuHeap_Alloc(0x100);
    s32 c = SpuHeap_Alloc(0x400);
    s32 d = SpuHeap_Alloc(0x100);
    SpuHeap_Free(a);
    SpuHeap_Free(c);
    EXPECT_EQ(SpuHeap_Alloc(0x200), c);  // a's hole is too small
    EXPECT_EQ(SpuHeap_Alloc(0x100), a);  // exactly a's hole: its row empties
    EXPECT_EQ(SpuHeap_Alloc(0x200), c + 0x200);
    EXPECT_EQ(SpuHeap_Alloc(0x10), d + 0x100);
    ExpectTiled();
}

TEST_F(SpuHeapTest, SeventeenRowsBoundTheBlocks) {
    for (int i = 0; i < kSpuHeapRows - 1; i++) EXPECT_EQ(SpuHeap_Alloc(16), kSpuHeapStart + 16 * i);
    EXPECT_EQ(SpuHeap_Alloc(16), 0);  // no empty row for one more used block
    EXPECT_EQ(SpuHeap_GetUsedSize(), 16 * (kSpuHeapRows - 1));
    ExpectTiled();
    EXPECT_EQ(SpuHeap_Alloc(kSpuHeapSize), 0);
}

TEST_F(SpuHeapTest, FreeingWhatNoBlockStartsAtChangesNothing) {
    s32 a = SpuHeap_Alloc(0x100);
    SpuHeap_Alloc(0x100);
    SpuBlock before[kSpuHeapRows];
    std::copy(std::begin(gSpuHeapBlocks), std::end(gSpuHeapBlocks), before);
    for (s32 address : {a + 16, 0, kEnd, a + 0x200 /* the free block */}) SpuHeap_Free(address);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(gSpuHeapBlocks), [](auto &x, auto &y) {
        return x.state == y.state && x.addr == y.addr && x.size == y.size;
    }));
    SpuHeap_Free(a);
    SpuHeap_Free(a);  // a second free of the same block is ignored
    ExpectTiled();
    EXPECT_EQ(SpuHeap_GetUsedSize(), 0x100);
}
}  // namespace
