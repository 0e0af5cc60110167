// The start every fighter benchmark shares.
#pragma once
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "port/core/memory.h"
#include "sys/heap.h"

// The fixed regions, mapped once per program.
inline void BenchBattle_MapOnce() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
}

// No fighters, an empty game heap and the fighter module back at its start, ready for
// BtlChar_AllocAll.
inline void BenchBattle_ResetFighters() {
    BenchBattle_MapOnce();
    BtlChar_FreeAll();
    Heap_ResetForTest();
    BtlChar_ResetForTest();
}

// Ten fighters in the fight (flag 3), each in neutral with an empty action queue.
inline void BenchBattle_TenInNeutral() {
    BenchBattle_ResetFighters();
    BtlChar_AllocAll(10);
    BtlChar_Header()->started = 1;
    for (int i = 0; i < 10; ++i) {
        BtlChar *c = BtlChar_Get(i);
        BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
        c->act.current = ACT_NEUTRAL;
        BtlAct_ClearQueue(c);
    }
}

