// The start the menu benchmarks share: the fixed regions mapped, an empty game heap, the clip
// player, the packet buffers and the progress record back at their start.
#pragma once

#include <cstring>
#include <vector>

#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/progress.h"
#include "sys/heap.h"

inline void BenchMenu_Reset() {
    BenchBattle_MapOnce();
    Heap_ResetForTest();
    Flash_ResetForTest();
    Dma_InitBuffers();
    Progress_ResetForTest();
    Progress_Init();
}

// A copy of `bytes` in the game heap.
inline GAddr BenchMenu_Copy(const std::vector<uint8_t> &bytes, int align) {
    const GAddr a = Heap_Alloc(static_cast<u32>(bytes.size()), align, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), bytes.data(), bytes.size());
    return a;
}
