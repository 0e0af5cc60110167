// Game text tables from game data: the input is a table placed at the very end of the game heap
// range, with nothing mapped after it, so any read past the memory image faults. Every entry
// converts into a NUL-terminated text that fits its room, and the name cache keeps whole names.
#include <cstring>

#include "fuzz_support.h"
#include "port/a11y/game_text.h"
#include "port/core/memory.h"

namespace {
constexpr u32 kMaxInput = 1 << 20;
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kPortHeapBase, kPortHeapSize);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kMaxInput) return 0;
    GAddr table = FuzzWindow_Place(kPortHeapBase, kPortHeapSize, data, static_cast<u32>(size));
    static char out[300];
    for (int n : {0, 1, 2, 3, 7, 100, 511, 4095, 4096, -1}) {
        for (int cap : {1, 5, 64, 256}) {
            memset(out, 0x7F, sizeof out);
            int len = text_line(out, cap, table, n);
            FUZZ_CHECK(len >= 0 && len < cap && out[len] == 0 && static_cast<int>(strlen(out)) == len,
                       "entry %d: length %d for room %d", n, len, cap);
            FUZZ_CHECK(out[cap] == 0x7F, "entry %d wrote past its room of %d", n, cap);
        }
    }
    chara_name(out, 256, table, table + 4, 3);
    FUZZ_CHECK(strlen(out) < 256, "a name overran its room");
    Port_CacheFighterNames(table, table);
    for (int id : {0, 1, 161, 511}) {
        int got = Port_CachedFighterName(id, out, 64);
        FUZZ_CHECK(strlen(out) < 64 && (got || !out[0]), "cached name %d", id);
    }
    FuzzWindow_CheckGuard(table, "text table");
    return 0;
}
