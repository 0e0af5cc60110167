// Memory snapshots of the game's state (listed static data, game heap, scratchpad, the platform's
// extra parts and the game thread's stack and registers), the rollback ring over dirty-page
// tracking, the sync test and the state log. Game thread only.
#pragma once
#include "port/core/types.h"

// 1 when the region list beside the program was read and belongs to this build (read on first
// call). Without it there is no rollback and no in-process session restart.
int Port_RollCan();
// A new save at the ring's end (64 saves, oldest dropped): 0 after saving, 1 when execution comes
// back here through Port_RollBack.
int Port_RollSave();
// Resumes the save `k` places from the ring's end (1: the latest) in its Port_RollSave, which
// then returns 1. A `k` deeper than the ring ends the process (status 2).
[[noreturn]] void Port_RollBack(int k);
// XXH3 64-bit hash of the listed regions, in list order.
u64 Port_StateHash();

// Whole snapshots (every part, the heap and arena included).
struct StateSnapshot;
// A new, empty snapshot (never null: no memory ends the process).
StateSnapshot *State_NewSnapshot();
// 0 after saving; 1 when resumed by State_Load.
int State_Save(StateSnapshot *s);
// Copies the snapshot back from a side stack and resumes it; forgets the rollback ring.
[[noreturn]] void State_Load(StateSnapshot *s);

// One region of the list.
struct StateRegion {
    u64 at;
    u64 bytes;
};
// What a region list's text holds: `regions` of its first region lines (at most `max`), and
// whether both marker lines were seen with the expected addresses. A malformed line, or a region
// outside [lo, hi), ends the reading. Returns the region count.
struct StateListScan {
    int regions;
    int sawResim, sawBlanks;  // marker lines seen
    int markersMatch;         // both seen and equal to the expected addresses
    int stoppedAtLine;        // 1-based line that ended the reading early (0: read to the end)
};
int State_ScanList(const char *text, size_t len, u64 resimAt, u64 blanksAt, u64 lo, u64 hi,
                   StateRegion *out, int max, StateListScan *scan);

// Tests: reads the list from `path` instead of the program's own (before the first read).
void State_SetListPathForTest(const char *path);
// Tests: the listed regions and their names (after a read).
int State_RegionCount();
const char *State_RegionName(int i, u64 *at, u64 *bytes);
