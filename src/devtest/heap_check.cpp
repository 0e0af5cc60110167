// The tag-team battles' heap check between the battle's update steps (on with
// "KRV_TAG_CHECK_HEAP"): a walk of every block header that stops the program with status 12 at the
// first one that cannot be right, naming the step (`phase`) after which it was found.
#include <cstdio>
#include <cstdlib>

#include "battle/tag/tag_battle.h"
#include "hook_entries.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "sys/heap.h"

void HeapCheck_Phase(int phase) {
    if (!Port_GetEnv(Sw::TagCheckHeap) || !TagBattle_Active()) return;
    constexpr u32 kHeaderSize = sizeof(HeapBlock);
    for (int slot = 0; slot < kHeapSlotCount; slot++) {
        const u32 end = gHeapEnd[slot];
        for (u32 addr = gHeapStart[slot]; addr && addr < end;) {
            const HeapBlock *b = Port_Ptr<HeapBlock>(addr);
            if (b->magic != kHeapMagic || b->size < static_cast<s32>(kHeaderSize) ||
                static_cast<u64>(addr) + static_cast<u32>(b->size) > end) {
                TEST_LINE(TagHeapCorruption, phase, slot, addr, b->magic, static_cast<u32>(b->size));
                Port_ExitFlushed(ExitStatus::TagHeapCorrupt);
            }
            addr += static_cast<u32>(b->size);
        }
    }
}
