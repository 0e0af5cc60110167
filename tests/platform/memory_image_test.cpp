/*
 * Checks the arena that hands out memory below 4 GB, the console heap and the conversion between
 * host pointers and 32-bit game addresses. The allocators keep their state for the life of the
 * process, so tests run together share it. The block size cases need sizes that nobody has freed
 * yet, and the heap test expects to make the first Port_Malloc calls.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "port/core/memory.h"

namespace {
struct ClassCase {
    size_t request;
    size_t block;
};

void PrintTo(const ClassCase &c, std::ostream *os) { *os << c.request << " bytes"; }

class LowArenaClasses : public ::testing::TestWithParam<ClassCase> {};

// Consecutive carves from the never-used end are one block apart, so the distance between two
// fresh allocations of one size is that size's block.
TEST_P(LowArenaClasses, RequestTakesBlockOfItsClass) {
    const ClassCase c = GetParam();
    // Fresh classes: nothing of these sizes is on a free list when the pair is carved.
    auto *a = static_cast<u8 *>(Port_LowAlloc(c.request));
    auto *b = static_cast<u8 *>(Port_LowAlloc(c.request));
    // A block includes a 16-byte header before the returned pointer, and the header's first 8
    // bytes hold the block's full size.
    EXPECT_EQ(static_cast<size_t>(b - a), c.block);
    u64 header;
    memcpy(&header, a - 16, 8);
    EXPECT_EQ(header, c.block);
}

// Request plus header is rounded up: 240 + 16 fits 256, while 241 + 16 = 257 takes 512. The
// largest case, 100016, becomes 25 * 4096 = 102400.
INSTANTIATE_TEST_SUITE_P(Sizes, LowArenaClasses,
                         ::testing::Values(ClassCase{240, 256}, ClassCase{241, 512}, ClassCase{4080, 4096},
                                           ClassCase{4081, 8192}, ClassCase{0, 256}, ClassCase{100000, 102400}));

TEST(LowArena, BlocksAreBelow4GbAlignedAndZeroed) {
    auto *p = static_cast<u8 *>(Port_LowAlloc(1000));
    EXPECT_LT(reinterpret_cast<uintptr_t>(p), 0x100000000ull);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(p[i], 0) << i;
}

TEST(LowArena, FreedBlockIsReusedZeroed) {
    auto *p = static_cast<u8 *>(Port_LowAlloc(300));
    // Dirties the block, so the zeros found later must come from the second allocation.
    memset(p, 0xAB, 300);
    Port_LowFree(p);
    auto *q = static_cast<u8 *>(Port_LowAlloc(400));  // same 512-byte class
    EXPECT_EQ(p, q);
    for (int i = 0; i < 400; i++) ASSERT_EQ(q[i], 0) << i;
    Port_LowFree(nullptr);  // ignored
}

TEST(LowArena, GameBigFreeOnlyTakesArenaAddresses) {
    void *p = Port_GameBigAlloc(64);
    auto base = reinterpret_cast<uintptr_t>(Port_LowArenaBase());
    ASSERT_NE(base, 0u);
    // The nearest aligned address below the arena and the first one past its end are both turned
    // down with 0.
    EXPECT_EQ(Port_GameBigFree(static_cast<GAddr>(base - 16)), 0);
    EXPECT_EQ(Port_GameBigFree(static_cast<GAddr>(base + kPortLowSize)), 0);
    EXPECT_EQ(Port_GameBigFree(Port_Addr(p)), 1);
    EXPECT_EQ(Port_GameBigAlloc(64), p);
}

TEST(LowArena, StateExtraDescribesTheArena) {
    Port_LowAlloc(16);
    void *ptrs[4];
    size_t sizes[4];
    // With room for fewer than four entries it reports none.
    EXPECT_EQ(Port_StateExtra(ptrs, sizes, 3), 0);
    ASSERT_EQ(Port_StateExtra(ptrs, sizes, 4), 4);
    EXPECT_EQ(sizes[0], 8u);
    EXPECT_EQ(sizes[1], 4096u);
    EXPECT_EQ(sizes[2], 4u);
    EXPECT_EQ(ptrs[3], Port_LowArenaBase());
    u8 *next;
    // The first entry points at the arena's next-carve pointer; the fourth covers the bytes from
    // the base up to it.
    memcpy(&next, ptrs[0], 8);
    EXPECT_EQ(sizes[3], static_cast<size_t>(next - static_cast<u8 *>(Port_LowArenaBase())));
}

TEST(ConsoleHeapRange, MallocBumpsOnSixteenByteBoundaries) {
    GAddr a = Port_Malloc(10);
    GAddr b = Port_Malloc(1);
    EXPECT_EQ(a, 0x3BE730u);
    // 0x3BE730 + 10 is 0x3BE73A, which rounds up to 0x3BE740.
    EXPECT_EQ(b, 0x3BE740u);
    u32 base, size;
    Port_HeapRegion(&base, &size);
    EXPECT_EQ(base, 0x3BE000u);
    EXPECT_EQ(size, 0x1C42000u);
    EXPECT_EXIT(Port_Malloc(0x2000000), ::testing::ExitedWithCode(2),
                "qor: malloc\\(0x2000000\\) does not fit in the game heap");
}

TEST(GameAddress, ConvertsBothWaysAndRejectsHighPointers) {
    // Static because a local on the stack would normally lie above 4 GB.
    static int value;
    GamePtr<int> p = GamePtr<int>::of(&value);
    EXPECT_EQ(p.get(), &value);
    EXPECT_EQ(Port_Addr(nullptr), 0u);
    EXPECT_DEATH(Port_Addr(reinterpret_cast<void *>(0x100000000ull)), "not below 4 GB");
}
}  // namespace
