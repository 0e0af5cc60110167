// The memory image below 4 GB: fixed console regions, the low arena for platform blocks that
// game code addresses, and the console heap range that backs the game heap.
#pragma once
#include "port/core/types.h"

enum : u32 {
    kPortHeapBase = 0x003BE000,
    kPortHeapSize = 0x01C42000,
    kPortHeapStart = 0x003BE730,  // first byte Port_Malloc hands out
    kPortStackBase = 0x02000000,
    kPortStackSize = 0x01000000,
    kPortHwRegBase = 0x10000000,
    kPortHwRegSize = 0x00010000,
    kPortGsRegBase = 0x12000000,
    kPortGsRegSize = 0x00002000,
    kPortLowBase = 0x13000000,
    kPortLowSize = 0x0C000000,
    kPortScratchBase = 0x70000000,
    kPortScratchSize = 0x00004000,
};

// Host-side state of game code: standard containers and the caches they hold. Their blocks live
// in the host heap, which no snapshot copies, and their addresses differ from one process to the
// next, so their headers must not be game memory either (a restore would bring back pointers to
// blocks freed since, and the state hashes of two copies would differ). A variable marked so lies
// outside the game's listed data.
#define PORT_HOST_STATE __attribute__((section(".port_host_state")))

// The program image's bounds, from the linker: its first byte, its writable data, its end.
extern "C" char __executable_start[], __data_start[], _end[];

// Names the current start-up step, for inspection from outside (a debugger, a core file).
extern const char *volatile gPortStage;
// The program carries the game's tables empty: the start-up data list must fill them.
extern int gPortDataStripped;
// Build constant: the extended edition's data and limits.
extern const int gPortVariant;

// A zeroed block of at least `size` bytes below 4 GB, 16-byte aligned. Never fails (exits 2).
void *Port_LowAlloc(size_t size);
void Port_LowFree(void *p);
void *Port_GameBigAlloc(int size);
// 1 when the address was a low-arena block and is now free; 0 when it lies outside the arena.
int Port_GameBigFree(GAddr addr);
// Bump allocation in the console heap range; there is no free. Game thread only.
GAddr Port_Malloc(u32 size);
void Port_HeapRegion(u32 *base, u32 *size);
u32 Port_LowRegionSize();
void *Port_GameStackTop();
// The low arena's state for rollback snapshots: four (pointer, byte count) pairs.
int Port_StateExtra(void **ptrs, size_t *sizes, int max);

// Maps every fixed region at its console address (game program start-up; exits 2 on failure).
void Port_MapFixedRegions();
// The low arena's base, or null while it does not exist.
void *Port_LowArenaBase();
// Start-up: builds the memory image and runs the start-up data list (before the game's main).
void Port_MapMemory();
// Records the game thread's frame address at its entry.
void Port_SetGameStackTop(void *top);
