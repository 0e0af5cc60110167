// The challenge picks' grid source (a 16-byte header whose first word is the cell count, then
// 36-byte cells) and the stored picks checked against it. The first 24 bytes are three stored
// picks (column, row); the rest is the grid source. Properties: the count stays within the data
// and the 165-cell room, form counts are 0..7, a kept pick names a selectable cell of the grid,
// and the saved item sets of any cell are read only from the save's records.
#include <cstring>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/ub_pick.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
constexpr size_t kHead = 24;
constexpr size_t kMaxGrid = 1 << 16;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    FuzzMenu_ZeroRecord(gSaveData);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size - kHead > kMaxGrid) return 0;
    s32 w[6];
    memcpy(w, data, sizeof w);
    const size_t n = size - kHead;
    u8 *src = new u8[n ? n : 1];
    memcpy(src, data + kHead, n);
    static ChrGridCell grid[kUbGridCells];
    const s32 count = UbGrid_Read(src, n, grid);
    const size_t held = n >= kUbGridHeaderBytes ? (n - kUbGridHeaderBytes) / sizeof(ChrGridCell) : 0;
    FUZZ_CHECK(count >= 0 && count <= kUbGridCells && static_cast<size_t>(count) <= held, "count %d of %zu", count,
               held);
    for (s32 i = 0; i < count; i++)
        FUZZ_CHECK(grid[i].formCount >= 0 && grid[i].formCount <= kChrGridForms, "cell %d forms %d", i,
                   grid[i].formCount);
    for (int k = 0; k < 3; k++) {
        UbMember m{};
        m.col = w[2 * k];
        m.row = w[2 * k + 1];
        if (UbPick_ClearStale(&m, grid, count)) {
            FUZZ_CHECK(m.col == 0 && m.row == 0, "a cleared pick kept %d,%d", m.col, m.row);
            continue;
        }
        const long long cell = static_cast<long long>(m.row) * kChrGridCols + m.col;
        FUZZ_CHECK(m.col >= 0 && m.col < kChrGridCols && cell >= 0 && cell < count, "pick %d,%d kept", m.col, m.row);
        FUZZ_CHECK(ChrGrid_IsSelectable(grid, static_cast<int>(cell)), "pick on an unselectable cell");
        u16 items[kUbItemSlots];
        UbPick_SetItems(static_cast<s32>(cell), w[k] & 3, items);
    }
    delete[] src;
    return 0;
}
