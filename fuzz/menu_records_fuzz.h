// The game's save and progress records for the menu targets: zeroed on the game heap and made
// the game's own, as a fresh save leaves them.
#pragma once

#include <cstring>

#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"

template <class T>
inline GAddr FuzzMenu_ZeroRecord(GamePtr<T> &global) {
    const GAddr a = Heap_Alloc(sizeof(T), 16, 0, kHeapAny);
    memset(Port_Ptr<u8>(a), 0, sizeof(T));
    global = GamePtr<T>{a};
    return a;
}
