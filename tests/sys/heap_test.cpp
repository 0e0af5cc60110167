/*
 * Checks the game heap through the raw headers of its blocks: their sizes, how a free block is
 * split and merged, and how damage stops the program. The fixture puts a fresh heap in slot 0
 * before each test, so the exact byte counts expected here all follow from one free block of
 * 28,559,588 bytes. Tests that damage the heap do it inside a death test's child process, which
 * leaves the parent's heap intact. The last group checks the poisoning around data and is skipped
 * unless the address sanitizer is built in.
 */
#include "sys/heap.h"

#include <algorithm>
#include <array>
#include <climits>

#include <gtest/gtest.h>

#include "port/core/memory.h"
#include "stdout_only.h"
#include "support/test_support.h"

namespace {
class HeapTest : public ::testing::Test {
protected:
    // The regions have to be mapped first, because the reset sets up the first block's header
    // inside them. After it the heap is back to a single free block, whatever an earlier test
    // allocated or left behind.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
    }
};

HeapBlock *BlockAt(u32 addr) { return Port_Ptr<HeapBlock>(addr); }
u32 Addr(const HeapBlock *b) { return Port_Addr(b); }
// The trailing size words lie in what sanitizer builds poison: read and damaged past the checks.
__attribute__((no_sanitize_address)) u32 TrailingWord(const HeapBlock *b) {
    // The size word is the last four bytes counted in `size`: for a block of 168 bytes it sits at
    // offset 164. It lets a walk from the end of the heap find where the block before begins.
    return *Port_Ptr<volatile u32>(Addr(b) + static_cast<u32>(b->size) - 4);
}
__attribute__((no_sanitize_address)) void PokeWord(u32 addr, u32 v) { *Port_Ptr<volatile u32>(addr) = v; }

// The free size is the region less one 32-byte header: 28,559,588 - 32 = 28,559,556. The trailing
// size word is not subtracted, so it counts as free data here. Slot 1 holds no heap and reads as
// zero blocks at address 0.
TEST_F(HeapTest, FreshHeapIsOneFreeBlockOfTheWholeRegion) {
    EXPECT_EQ(Heap_CountBlocks(0), 1);
    EXPECT_EQ(Heap_CountBlocks(1), 0);
    EXPECT_EQ(Heap_GetFreeSize(), 28559556u);
    EXPECT_EQ(Heap_GetLargestFree(), 28559556u);
    EXPECT_EQ(Heap_GetUsedSize(), 0u);
    EXPECT_EQ(Heap_GetTotalSize(), 28559588u);
    EXPECT_EQ(Heap_GetStart(0) % 16, 0u);
    EXPECT_EQ(Heap_GetEnd(0) - Heap_GetStart(0), 28559588u);
    EXPECT_EQ(Heap_GetStart(1), 0u);
    const HeapBlock *b = BlockAt(Heap_GetStart(0));
    EXPECT_EQ(b->magic, kHeapMagic);
    EXPECT_EQ(TrailingWord(b), 28559588u);
}

// A block costs its data plus 32 bytes of header, the alignment as slack and 4 bytes for the
// trailing size word: 100 + 32 + 32 + 4 = 168. What remains is 28,559,588 - 168 = 28,559,420. The
// used size counts the 100 bytes asked for, not the 168 taken.
TEST_F(HeapTest, FirstAllocationTakesTheHeadAndLeavesTheRestFree) {
    u32 start = Heap_GetStart(0);
    GAddr data = Heap_Alloc(100, 32, 0, kHeapAny);
    const HeapBlock *b = BlockAt(start);
    EXPECT_EQ(b->used, 1);
    EXPECT_EQ(b->size, 168);
    EXPECT_EQ(b->dataSize, 100);
    EXPECT_EQ(b->align, 32u);
    // The first address past the header, rounded up to the next multiple of 32. The heap's start
    // is checked elsewhere to be a multiple of 16, so the data begins either 32 or 48 bytes into
    // the block, and the slack covers both.
    EXPECT_EQ(data, (start + 32 + 31) & ~31u);
    EXPECT_EQ(b->data, data);
    EXPECT_EQ(TrailingWord(b), 168u);
    const HeapBlock *rest = Heap_NextBlock(b);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->used, 0);
    EXPECT_EQ(rest->size, 28559420);
    EXPECT_EQ(rest->dataSize, 28559420 - 32);
    EXPECT_EQ(Heap_GetUsedSize(), 100u);
    EXPECT_EQ(Heap_FindBlock(data), b);
    EXPECT_EQ(Heap_PrevBlock(rest), b);
    EXPECT_EQ(Heap_PrevBlock(b), nullptr);
    EXPECT_EQ(Heap_NextBlock(rest), nullptr);
}

// A free candidate of 1,068 bytes (data 1,036) is made between the head and a used block;
// a request whose need leaves `excess` bytes of its data to spare either takes it whole or
// splits it.
struct SplitCase {
    int excess;
    bool whole;
};
class HeapSplitTest : public HeapTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(HeapSplitTest, SplitsOnlyWhenMoreThan128BytesAreLeft) {
    u32 start = Heap_GetStart(0);
    GAddr first = Heap_Alloc(1000, 32, 0, kHeapAny);
    ASSERT_EQ(BlockAt(start)->size, 1068);
    // This used block stands between the candidate and the large free rest. Without it, freeing
    // `first` would merge the two and no 1,068-byte candidate would exist.
    ASSERT_NE(Heap_Alloc(16, 32, 0, kHeapAny), 0u);
    Heap_Free(first);
    ASSERT_EQ(BlockAt(start)->used, 0);

    int n = 1036 - GetParam().excess;
    // With alignment 32 a request grows by 68 bytes, so asking for n - 68 makes the need come to n
    // before rounding. An excess of 300 gives n = 736 and a request of 668.
    Heap_Alloc(n - 68, 32, 0, kHeapAny);
    const HeapBlock *b = BlockAt(start);
    EXPECT_EQ(b->used, 1);
    if (GetParam().whole) {
        EXPECT_EQ(b->size, 1068);
        // The block taken whole, the used 16-byte block and the free rest. A split adds the
        // cut-off piece as a fourth.
        EXPECT_EQ(Heap_CountBlocks(0), 3);
    } else {
        // Block sizes are rounded up to a multiple of 4. For an excess of 129, n is 907 and the
        // need 908, which leaves a free piece of 1,068 - 908 = 160 bytes.
        u32 need = (static_cast<u32>(n) + 3) & ~3u;
        EXPECT_EQ(static_cast<u32>(b->size), need);
        const HeapBlock *rest = Heap_NextBlock(b);
        EXPECT_EQ(rest->used, 0);
        EXPECT_EQ(static_cast<u32>(rest->size), 1068 - need);
        EXPECT_EQ(TrailingWord(rest), 1068 - need);
        EXPECT_EQ(Heap_CountBlocks(0), 4);
    }
    EXPECT_EQ(TrailingWord(b), static_cast<u32>(b->size));
}

// 128 and 129 lie on either side of the limit. The 129 case also pins down that the limit is
// compared before rounding: the rounded need of 908 would leave just 1,036 - 908 = 128 bytes, and
// the block would be taken whole.
INSTANTIATE_TEST_SUITE_P(Excess, HeapSplitTest,
                         ::testing::Values(SplitCase{0, true}, SplitCase{128, true}, SplitCase{129, false},
                                           SplitCase{300, false}));

// The blocks are kept, and their sizes differ from step to step, so the headers land at many
// offsets from a multiple of the alignment. Each block must place its data at the first aligned
// address after the header and still end it before the trailing size word.
TEST_F(HeapTest, DataMeetsItsAlignmentWithoutPaddingWhenTheHeaderEndsOnIt) {
    bool sawDirect = false;
    for (u32 align : {32u, 64u, 128u}) {
        for (int size = 1; size <= 24; size++) {
            HeapBlock *b = Heap_AllocBlock(size * 4 + 1, align, 0, kHeapAny);
            ASSERT_NE(b, nullptr);
            u32 first = Addr(b) + 32;
            u32 want = (first + align - 1) / align * align;
            EXPECT_EQ(b->data, want) << "align " << align << " size " << size;
            EXPECT_LE(b->data + static_cast<u32>(b->dataSize), Addr(b) + static_cast<u32>(b->size) - 4);
            // When the header happens to end on a multiple of 64, the data must start right there
            // and not one whole alignment later. The check after the loops makes sure that this
            // case came up at all.
            if (align == 64 && first % 64 == 0) sawDirect = b->data == first;
        }
    }
    EXPECT_TRUE(sawDirect);
}

// The block is cut from the high end of the free space: it ends exactly at the heap's end, and the
// free block keeps its address and just shrinks. Its trailing size word must move down with it, or
// the step back from the new block would miss it.
TEST_F(HeapTest, TailAllocationComesFromTheEndAndFreesBackIntoOneBlock) {
    u32 end = Heap_GetEnd(0);
    HeapBlock *b = Heap_AllocBlock(100, 32, 1, kHeapAny);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fromTail, 1);
    EXPECT_EQ(Addr(b) + static_cast<u32>(b->size), end);
    EXPECT_EQ(b->size, 168);
    const HeapBlock *head = BlockAt(Heap_GetStart(0));
    EXPECT_EQ(head->used, 0);
    EXPECT_EQ(head->size, 28559588 - 168);
    EXPECT_EQ(TrailingWord(head), static_cast<u32>(head->size));
    EXPECT_EQ(Heap_PrevBlock(b), head);
    Heap_Free(b->data);
    EXPECT_EQ(Heap_CountBlocks(0), 1);
    EXPECT_EQ(Heap_GetFreeSize(), 28559556u);
}

class HeapMergeTest : public HeapTest, public ::testing::WithParamInterface<std::array<int, 3>> {};

TEST_P(HeapMergeTest, FreeingNeighboursInAnyOrderLeavesOneBlock) {
    GAddr data[3];
    u32 total = 0;
    for (GAddr &d : data) {
        d = Heap_Alloc(200, 32, 0, kHeapAny);
        total += static_cast<u32>(Heap_FindBlock(d)->size);
    }
    // Keeps the third block from merging with the free rest, so the merged size can be compared
    // exactly: three blocks of 268 bytes make 804. Freeing the barrier afterwards has free space
    // on both sides and must join all of it.
    GAddr barrier = Heap_Alloc(8, 32, 0, kHeapAny);
    for (int i : GetParam()) Heap_Free(data[i]);
    const HeapBlock *first = BlockAt(Heap_GetStart(0));
    EXPECT_EQ(first->used, 0);
    EXPECT_EQ(static_cast<u32>(first->size), total);
    EXPECT_EQ(TrailingWord(first), total);
    EXPECT_EQ(Heap_CountBlocks(0), 3);
    Heap_Free(barrier);
    EXPECT_EQ(Heap_CountBlocks(0), 1);
    EXPECT_EQ(Heap_GetFreeSize(), 28559556u);
}

// All six orders of freeing three blocks, so that a block is merged with a free neighbour before
// it, after it, on both sides and on neither.
INSTANTIATE_TEST_SUITE_P(Orders, HeapMergeTest,
                         ::testing::Values(std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 1},
                                           std::array<int, 3>{1, 0, 2}, std::array<int, 3>{1, 2, 0},
                                           std::array<int, 3>{2, 0, 1}, std::array<int, 3>{2, 1, 0}));

// The two sizes near INT_MAX would overflow a signed int once header, slack and size word are
// added. The last case asks for exactly the largest free size, which fails because that overhead
// no longer fits. Each request is tried from both ends of the heap.
TEST_F(HeapTest, RequestsThatCannotBeMetReturnZeroAndChangeNothing) {
    struct {
        int size;
        u32 align;
    } cases[] = {{0, 32}, {-1, 32}, {INT_MIN, 32}, {16, 0}, {INT_MAX, 32}, {INT_MAX - 40, 64},
                 {28559556, 32}};
    for (auto c : cases) {
        EXPECT_EQ(Heap_Alloc(c.size, c.align, 0, kHeapAny), 0u) << c.size;
        EXPECT_EQ(Heap_Alloc(c.size, c.align, 1, kHeapAny), 0u) << c.size;
    }
    EXPECT_EQ(Heap_CountBlocks(0), 1);
    EXPECT_EQ(Heap_GetFreeSize(), 28559556u);
    EXPECT_EQ(Heap_Alloc(16, 32, 0, 1), 0u);  // slot 1 does not exist
}

TEST_F(HeapTest, FreeOfZeroOrOfALowArenaBlockLeavesTheHeapAlone) {
    GAddr kept = Heap_Alloc(64, 32, 0, kHeapAny);
    // Memory from the low arena is not part of this heap, and freeing it is accepted and ignored.
    // An address that belongs to neither stops the program, as HeapBadFreeTest shows.
    GAddr big = Port_Addr(Port_GameBigAlloc(4096));
    Heap_Free(0);
    Heap_Free(big);
    EXPECT_EQ(Heap_CountUsedBlocks(0), 1);
    EXPECT_EQ(Heap_FindBlock(kept)->used, 1);
    EXPECT_EQ(Heap_GetUsedSize(), 64u);
}

TEST_F(HeapTest, OverwrittenMagicStopsTheNextSearchThatReachesIt) {
    GAddr a = Heap_Alloc(100, 32, 0, kHeapAny);
    HeapBlock *b = Heap_FindBlock(a);
    u32 at = Addr(b);
    char want[128];
    // The report gives the block's own size, 0xa8 = 168, since only the magic was overwritten. The
    // anchors at both ends demand this one line and nothing else.
    snprintf(want, sizeof want, "^krv: corrupt heap 0 block %08x magic 41414141 size 000000a8 end %08x\n$",
             at, Heap_GetEnd(0));
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            b->magic = 0x41414141;
            Heap_Alloc(16, 32, 0, kHeapAny);
        },
        ::testing::ExitedWithCode(11), want);
}

// A size of 0 would keep a forward walk on the same block forever. The second half clears the last
// size word of the heap, which a search from the tail reads first to find the last block.
TEST_F(HeapTest, DamagedSizeWordsStopInsteadOfWalkingAway) {
    GAddr a = Heap_Alloc(100, 32, 0, kHeapAny);
    HeapBlock *b = Heap_FindBlock(a);
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            b->size = 0;
            Heap_GetFreeSize();
        },
        ::testing::ExitedWithCode(11), "^krv: corrupt heap 0 block ");
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            PokeWord(Heap_GetEnd(0) - 4, 0);
            Heap_Alloc(16, 32, 1, kHeapAny);
        },
        ::testing::ExitedWithCode(11), "^krv: corrupt heap 0 block ");
}

class HeapBadFreeTest : public HeapTest, public ::testing::WithParamInterface<int> {};

u32 gNotAHeapBlock[4];

TEST_P(HeapBadFreeTest, AnAddressThatIsNoBlockStopsWithTheCorruptHeapLine) {
    GAddr a = Heap_Alloc(100, 32, 0, kHeapAny);
    GAddr bad = 0;
    switch (GetParam()) {
    case 0: bad = a + 4; break;                    // inside a block
    case 1: bad = Port_Addr(gNotAHeapBlock); break;  // outside the heap
    case 2: bad = a; break;                        // freed twice
    }
    EXPECT_EXIT(
        {
            CaptureStdoutOnly();
            if (GetParam() == 2) Heap_Free(a);
            Heap_Free(bad);
        },
        ::testing::ExitedWithCode(11), "^krv: corrupt heap [01] block [0-9a-f]{8} magic ");
}

INSTANTIATE_TEST_SUITE_P(Addresses, HeapBadFreeTest, ::testing::Values(0, 1, 2));

TEST_F(HeapTest, DebugWordsAreKeptAndClearedByInit) {
    Heap_SetDebug(7, 3);
    EXPECT_EQ(gHeapDebugValue, 7u);
    EXPECT_EQ(gHeapDebugFlag, 3);
    Heap_SetDebugValue(9);
    Heap_SetDebugFlag(1);
    EXPECT_EQ(gHeapDebugValue, 9u);
    EXPECT_EQ(gHeapDebugFlag, 1);
    Heap_ResetForTest();
    EXPECT_EQ(gHeapDebugValue, 0u);
    EXPECT_EQ(gHeapDebugFlag, 0);
}

// The free figure is read while the 256 bytes are still held, and it is expected to be the full
// 0x100000 all the same.
TEST_F(HeapTest, TheSoundProcessorHeapLivesInTheLowArena) {
    GAddr a = IopHeap_Alloc(256);
    ASSERT_NE(a, 0u);
    EXPECT_GE(a, Port_Addr(Port_LowArenaBase()));
    EXPECT_EQ(IopHeap_PrintFree(), 0x100000);
    IopHeap_Free(a);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
constexpr bool kAsan = __has_feature(address_sanitizer);
#else
constexpr bool kAsan = false;
#endif

// Sanitizer builds poison what lies around a block's data: a stray write stops at that write.
struct GuardCase {
    const char *name;
    int size;
    u32 align;
    int fromTail;
    int at;  // byte written, from the data's start; INT_MIN: the block's trailing size word
};
class HeapGuardTest : public HeapTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(HeapGuardTest, AStrayWriteIsCaughtAtTheWrite) {
    if (!kAsan) GTEST_SKIP() << "only sanitizer builds poison the game heap";
    const GuardCase &c = GetParam();
    Heap_Alloc(40, 16, 0, kHeapAny);  // neighbours on both sides
    GAddr a = Heap_Alloc(c.size, c.align, c.fromTail, kHeapAny);
    // Taken from the same end as the tested block, so it lands directly beside it: above it from
    // the head, below it from the tail.
    Heap_Alloc(40, 16, c.fromTail, kHeapAny);
    ASSERT_NE(a, 0u);
    volatile u8 *p = Port_Ptr<volatile u8>(a);
    for (int i = 0; i < c.size; i++) p[i] = static_cast<u8>(i);  // the data itself is the caller's
    EXPECT_EQ(Heap_GetUsedSize(), static_cast<u32>(c.size + 80)) << "the heap's own walks read no poison";
    const HeapBlock *b = Heap_FindBlock(a);
    const u32 at = c.at == INT_MIN ? Addr(b) + static_cast<u32>(b->size) - 4 : a + static_cast<u32>(c.at);
    // Data that does not start on an 8-byte granule leaves a partly addressable granule at its end,
    // which the sanitizer reports as an unknown crash rather than a poisoned byte.
    EXPECT_DEATH(*Port_Ptr<volatile u8>(at) = 1, "use-after-poison|unknown-crash");
}

INSTANTIATE_TEST_SUITE_P(Blocks, HeapGuardTest,
                         ::testing::Values(GuardCase{"OnePastAligned", 64, 64, 0, 64},
                                           GuardCase{"OnePastOddSize", 61, 16, 0, 61},
                                           GuardCase{"OnePastFromTheTail", 100, 32, 1, 100},
                                           GuardCase{"OnePastWordAligned", 13, 4, 0, 13},
                                           GuardCase{"IntoTheSizeWord", 8, 8, 0, INT_MIN}),
                         [](const auto &i) { return std::string(i.param.name); });

// A whole-slot snapshot put back after the blocks changed: the sanitizer's view follows the
// restored blocks, not the ones met since.
TEST_F(HeapTest, ARestoredSnapshotIsGuardedAsItsOwnBlocks) {
    if (!kAsan) GTEST_SKIP() << "only sanitizer builds poison the game heap";
    GAddr kept = Heap_Alloc(64, 16, 0, kHeapAny);
    const u32 start = Heap_GetStart(0), size = Heap_GetSize(0);
    std::vector<u8> copy(size);
    // The slot contains poisoned bytes, on which an ordinary memcpy would stop in a sanitizer
    // build.
    Heap_CopyRaw(copy.data(), Port_Ptr(start), size);
    Heap_Free(kept);
    GAddr later = Heap_Alloc(4096, 16, 1, kHeapAny);  // from the tail: free space in the snapshot
    ASSERT_NE(later, 0u);
    Heap_CopyRaw(Port_Ptr(start), copy.data(), size);
    // Copying bytes back does not change what the sanitizer has marked, so the marks must be
    // rebuilt from the restored headers. Without this the write to `kept` would still be reported
    // as a write to freed memory.
    Heap_SyncPoison();
    Port_Ptr<volatile u8>(kept)[63] = 1;  // the snapshot's block is the caller's again
    EXPECT_EQ(Heap_GetUsedSize(), 64u);
    EXPECT_DEATH(*Port_Ptr<volatile u8>(later) = 1, "use-after-poison");
}

TEST_F(HeapTest, FreedAndNeverTakenSpaceIsPoisoned) {
    if (!kAsan) GTEST_SKIP() << "only sanitizer builds poison the game heap";
    GAddr a = Heap_Alloc(256, 32, 0, kHeapAny);
    GAddr b = Heap_Alloc(256, 32, 0, kHeapAny);
    Heap_Free(a);
    EXPECT_DEATH(*Port_Ptr<volatile u8>(a + 10) = 1, "use-after-poison") << "freed";
    EXPECT_DEATH(*Port_Ptr<volatile u8>(b + 4096) = 1, "use-after-poison") << "never taken";
    Heap_Free(b);
    GAddr again = Heap_Alloc(512, 32, 0, kHeapAny);
    EXPECT_EQ(again, a) << "merged back and taken again: the layout is unchanged";
    // Writes all 512 bytes, across the place where the header of the second block used to be. It
    // must be open to the caller again after the merge.
    memset(Port_Ptr(again), 0x5A, 512);
    EXPECT_EQ(Heap_CountBlocks(0), 2);
}
}  // namespace
