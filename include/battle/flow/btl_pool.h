// The battle pool: the bump allocator the scene's task lists, tasks and effect managers take
// their memory from. One arena per battle carved into nine slots (one per family of effects) and
// sixteen 512 KiB slots for the extra fighters of tag battles. Memory comes back only when a whole
// slot is reset. Game thread only.
#pragma once
#include "port/core/types.h"

struct BtlPoolSlot {
    GAddr base;  // start of the slot's memory
    GAddr cur;   // next free byte
    s32 size;    // capacity in bytes
    s32 used;    // bytes handed out since the last reset
};
static_assert(sizeof(BtlPoolSlot) == 16);

struct BtlPoolWork {
    BtlPoolSlot slots[9];
    GAddr arena;  // the block slots 0..8 are carved from
    s32 current;
    s32 flags;  // bit k+1: slot k is carved from the arena (always 0x3FE)
};
static_assert(sizeof(BtlPoolWork) == 156);

constexpr int kBtlPoolArenaSlots = 9;
constexpr int kBtlPoolTagSlots = 16;
constexpr int kBtlPoolSlots = kBtlPoolArenaSlots + kBtlPoolTagSlots;  // 0..24
constexpr s32 kBtlPoolTagSlotSize = 0x80000;

// Creates the pool for TagBattle_Count() fighters; a heap that cannot supply the work, the arena or
// a tag slot ends the program with one "qor: battle:" line (status 2).
void BtlPool_Init(int arg);
void BtlPool_Term();
s32 BtlPool_CalcArenaSize();
void BtlPool_CarveArenas();
GAddr BtlPool_InitSlot(int slot, s32 size, GAddr mem);
// size bytes rounded up to 32 from a slot, or 0 when the slot cannot hold them outside a tag
// battle (one "qor:" line per slot and battle); in a tag battle that ends the program (status 3).
// A slot number outside 0..24 ends the program with "tag pool: invalid slot" (status 3).
GAddr BtlPool_Alloc(int slot, s32 size);
void BtlPool_Free(int slot, GAddr ptr);
void BtlPool_Reset(int slot);
void BtlPool_SetCurrent(int slot);
int BtlPool_GetCurrent();
s32 BtlPool_AlignUp32(s32 size);
void BtlPool_SetInitArg(int arg);
int BtlPool_GetInitArg();
// The pool work (null outside a battle) and slot n's record (null outside 0..24 or a battle).
BtlPoolWork *BtlPool_GetWork();
const BtlPoolSlot *BtlPool_GetSlot(int slot);

// Tests of neighbours that count their blocks: alloc, free and current replace the pool's own
// while set (null: the pool again).
struct BtlPoolHooks {
    GAddr (*alloc)(int slot, s32 size);
    void (*free)(int slot, GAddr ptr);
    int (*current)();
};
void BtlPool_SetHooksForTest(const BtlPoolHooks *hooks);
