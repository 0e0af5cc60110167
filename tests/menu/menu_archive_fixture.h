// The progress module for the title and main menu tests: a fresh record whose archive loads
// answer with the generated title and main-menu archive, copied onto the game heap.
#pragma once
#include <cstring>
#include <string>

#include "menu/core/progress.h"
#include "support/title_menu_files.h"
#include "sys/heap.h"

inline GAddr TestMenuArc_Load(int) {
    const std::string arc = menufile::TitleMenuArchive();
    const GAddr a = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), arc.data(), arc.size());
    return a;
}
inline void TestMenuArc_Free(GAddr a) { Heap_Free(a); }

// Resets and starts the progress module with only the archive calls scripted.
inline void TestMenuArc_Start() {
    Progress_ResetForTest();
    Progress_Init();
    ProgressNeighbours n{};
    n.loadFile = TestMenuArc_Load;
    n.freeBlock = TestMenuArc_Free;
    Progress_SetNeighboursForTest(&n);
}
inline void TestMenuArc_Stop() {
    Progress_SetNeighboursForTest(nullptr);
    Progress_ResetForTest();
}
