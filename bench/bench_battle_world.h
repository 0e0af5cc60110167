// The start every fighter benchmark shares.
#pragma once
#include "battle/btl_char.h"
#include "port/memory.h"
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
