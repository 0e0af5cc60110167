// The battle pool: slot sizes by fighter count, bump allocation and resets, the checks of slot
// numbers and capacity, and the heap blocks a battle leaves behind.
#include "battle/flow/btl_pool.h"

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle_fixture.h"
#include "sys/heap.h"

namespace {
class BtlPoolTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        // Taken after the heap reset, so it is the baseline that each test has to return to.
        usedBefore = Heap_GetUsedSize();
    }
    void TearDown() override {
        // Tests that already closed the pool come through here again, so a second Term must do
        // nothing. The check after it turns any block left on the heap into a failure.
        BtlPool_Term();
        EXPECT_EQ(Heap_GetUsedSize(), usedBefore);
        BattleFixture::TearDown();
    }
    u32 usedBefore = 0;
};

TEST_F(BtlPoolTest, SlotSizesFollowTheFighterCount) {
    struct Case {
        int fighters;
        s32 arena;
        int tagSlots;
    };
    // The nine base sizes add up to 1,705,984 and are multiplied by half the fighter count: 10
    // fighters give five times that, 8,529,920. Every pair beyond the first adds four tag slots.
    const Case cases[] = {{2, 1705984, 0}, {4, 3411968, 4}, {6, 5117952, 8}, {10, 8529920, 16}};
    const s32 base[9] = {40960, 1126400, 122880, 5120, 102400, 102400, 1024, 102400, 102400};
    for (const Case &c : cases) {
        TagBattle_SetCountForSetup(c.fighters);
        BtlPool_Init(7);
        EXPECT_EQ(BtlPool_GetInitArg(), 7);
        const BtlPoolWork *w = BtlPool_GetWork();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->flags, 0x3FE);
        EXPECT_EQ(w->current, 0);
        EXPECT_EQ(BtlPool_CalcArenaSize(), c.arena) << c.fighters;
        const s32 f = (c.fighters + 1) / 2;
        GAddr at = w->arena;
        // The nine slots lie end to end in one arena with no gaps, so each base equals the
        // previous base plus its size.
        for (int k = 0; k < 9; k++) {
            const BtlPoolSlot *s = BtlPool_GetSlot(k);
            EXPECT_EQ(s->base, at) << k;
            EXPECT_EQ(s->size, base[k] * f) << k;
            at += static_cast<u32>(s->size);
        }
        EXPECT_EQ(at - w->arena, static_cast<u32>(c.arena));
        // Tag slots take numbers 9 to 24. They are not part of the arena, whose size was fully
        // used up above, and the ones not needed keep base and size at zero.
        for (int t = 0; t < 16; t++) {
            const BtlPoolSlot *s = BtlPool_GetSlot(9 + t);
            EXPECT_EQ(s->size, t < c.tagSlots ? 0x80000 : 0) << c.fighters << " slot " << 9 + t;
            EXPECT_EQ(s->base != 0, t < c.tagSlots);
        }
        BtlPool_Term();
        EXPECT_EQ(BtlPool_GetWork(), nullptr);
        EXPECT_EQ(Heap_GetUsedSize(), usedBefore) << c.fighters;
    }
}

TEST_F(BtlPoolTest, AllocationBumpsBy32AndResetStartsOver) {
    EXPECT_EQ(BtlPool_AlignUp32(0), 0);
    EXPECT_EQ(BtlPool_AlignUp32(1), 32);
    EXPECT_EQ(BtlPool_AlignUp32(64), 64);
    EXPECT_EQ(BtlPool_AlignUp32(65), 96);
    BtlPool_Init(0);
    const GAddr a = BtlPool_Alloc(3, 1);
    // One byte takes a whole 32-byte step, so the second block starts 32 further on and used
    // becomes 64.
    const GAddr b = BtlPool_Alloc(3, 1);
    EXPECT_EQ(a, BtlPool_GetSlot(3)->base);
    EXPECT_EQ(b, a + 32);
    EXPECT_EQ(BtlPool_GetSlot(3)->used, 64);
    BtlPool_Reset(3);
    // After the reset the slot hands out its first address again, and 100 bytes round up to 128.
    EXPECT_EQ(BtlPool_Alloc(3, 100), a);
    BtlPool_Free(3, a);  // arena memory returns only through a reset
    EXPECT_EQ(BtlPool_GetSlot(3)->used, 128);
    BtlPool_SetCurrent(6);
    EXPECT_EQ(BtlPool_GetCurrent(), 6);
}

TEST_F(BtlPoolTest, NothingIsHandedOutPastASlotsEnd) {
    BtlPool_Init(0);
    const BtlPoolSlot *s = BtlPool_GetSlot(6);  // 1,024 bytes in a duel
    // 1,000 rounds up to 1,024 and fills the slot exactly, so even one more byte must be refused.
    EXPECT_NE(BtlPool_Alloc(6, 1000), 0u);
    EXPECT_EQ(BtlPool_Alloc(6, 1), 0u);
    // Rounding this size up to 32 would pass the largest signed 32-bit value, so the limit must
    // hold without the sum wrapping round to a small number.
    EXPECT_EQ(BtlPool_Alloc(6, 0x7FFFFFF0), 0u);
    // The refused requests must leave the counter and the cursor where they were.
    EXPECT_EQ(s->used, 1024);
    EXPECT_EQ(s->cur, s->base + 1024);
    // Tag slots exist only with more than two fighters.
    EXPECT_EQ(BtlPool_Alloc(9, 32), 0u);
    // A negative size would move the cursor backwards over memory already handed out.
    EXPECT_EQ(BtlPool_Alloc(3, -64), 0u);
    EXPECT_EQ(BtlPool_GetSlot(3)->used, 0);
    BtlPool_Term();
    // Without a pool nothing is handed out.
    EXPECT_EQ(BtlPool_Alloc(0, 32), 0u);
}

TEST_F(BtlPoolTest, InvalidSlotsEndTheProgram) {
    struct Case {
        const char *name;
        void (*call)();
    };
    const Case cases[] = {
        {"alloc 25", [] { BtlPool_Alloc(25, 16); }},
        {"alloc -1", [] { BtlPool_Alloc(-1, 16); }},
        {"reset -1", [] { BtlPool_Reset(-1); }},
    };
    // The pool exists here, so the exit can come only from the slot number. Each call runs in a
    // child process, which leaves this pool intact for the next case.
    BtlPool_Init(0);
    for (const Case &c : cases)
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(3), "tag pool: invalid slot -?[0-9]+\n") << c.name;
}

// A heap that cannot hold the pool's work, its arena or the scene's work ends the load with one
// line instead of carving slots from address 0.
TEST_F(BtlPoolTest, HeapExhaustionEndsTheLoadWithOneLine) {
    struct Case {
        const char *name;
        // 0 starves the first allocation. 64 KB is enough for the pool's work but far below the
        // 1.7 MB arena, so the failure comes one step later.
        int leave;  // bytes left free before the call, roughly
        void (*call)();
        const char *line;
    };
    const Case cases[] = {
        {"pool work", 0, [] { BtlPool_Init(0); }, "qor: battle: no memory for the battle pool's work"},
        {"arena", 64 * 1024, [] { BtlPool_Init(0); }, "qor: battle: no memory for the battle pool's arena"},
        {"scene work", 0, [] { BtlScene_Init(0); }, "qor: battle: no memory for the scene work"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                while (Heap_Alloc(1 << 20, 32, 0, kHeapAny)) {
                }
                while (Heap_GetLargestFree() > static_cast<u32>(c.leave) + 4096 && Heap_Alloc(4096, 32, 0, kHeapAny)) {
                }
                while (!c.leave && Heap_Alloc(32, 32, 0, kHeapAny)) {
                }
                c.call();
            },
            ::testing::ExitedWithCode(2), c.line)
            << c.name;
    }
}
}  // namespace
