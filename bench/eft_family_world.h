// The world the effect-family benchmarks run in: the plain effect drawing world, the effect
// texture queue, a battle pool served from low memory (records below 4 GB, as game addresses
// need) and a fresh task pool, with the generators seeded alike.
#pragma once
#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"

namespace eft_family_world {
inline GAddr Alloc(int, s32 size) { return Port_Addr(Port_LowAlloc(static_cast<size_t>((size + 31) & ~31))); }
inline void Free(int, GAddr p) {
    if (p) Port_LowFree(Port_Ptr<void>(p));
}
inline int Current() { return 0; }
inline const BtlPoolHooks kPool = {Alloc, Free, Current};
}  // namespace eft_family_world

inline void EftBench_StartFamilyWorld() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    BattleWork_ResetForTest();
    BtlPool_SetHooksForTest(&eft_family_world::kPool);
    BtlTask_ResetForTest();
    Port_Srand(5);
}
