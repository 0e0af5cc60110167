// Input of the challenge modes' table targets: 64 bytes of steering words, then tables, each a u32
// byte count and its bytes (a count past the input takes the rest). Each table lives in a buffer
// of its own size, so a read past it is caught.
#pragma once
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "menu/challenge/ub_screen.h"
#include "menu_records_fuzz.h"
#include "port/core/types.h"
#include "sys/heap.h"

struct UbFuzzInput {
    s32 w[16] = {};
    std::vector<std::vector<u8>> table;
    const void *Data(size_t i) const { return i < table.size() && !table[i].empty() ? table[i].data() : nullptr; }
    size_t Size(size_t i) const { return i < table.size() ? table[i].size() : 0; }
};

inline bool UbFuzz_Split(const u8 *data, size_t size, size_t tables, UbFuzzInput *in) {
    constexpr size_t kHead = 64;
    if (size < kHead) return false;
    std::memcpy(in->w, data, kHead);
    size_t at = kHead;
    in->table.assign(tables, {});
    for (size_t t = 0; t < tables && at + 4 <= size; t++) {
        u32 n;
        std::memcpy(&n, data + at, 4);
        at += 4;
        const size_t take = n < size - at ? n : size - at;
        in->table[t].assign(data + at, data + at + take);
        at += take;
    }
    return true;
}

// The start every challenge-mode target shares: game memory, a fresh heap with a zeroed progress
// record (and save record when asked), and the screens' neighbours quiet but for the draws.
inline void UbFuzz_Start(u32 (*draw)(u32), bool withSave) {
    static UbScreenNeighbours quiet = {
        [](Flash *, const char *, const char *) {}, [](Flash *, const char *) {}, [](int, int) {},
        [](GAddr, int) {}, [] { return static_cast<int>(kUbVoiceEnded); }, [] {}, [] {}, nullptr};
    quiet.rand = draw;
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    if (withSave) FuzzMenu_ZeroRecord(gSaveData);
    FuzzMenu_ZeroRecord(gProgress);
    Ub_SetScreenNeighboursForTest(&quiet);
}
