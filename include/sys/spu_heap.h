// The sound RAM heap: the game's own allocator of the sound processor's memory, into which the
// sound-effect banks' samples go. A fixed table of 17 block records tiles one region, first fit
// in address order, free neighbours merged on free. Addresses are sound-RAM offsets, never
// pointers. Game thread only.
#pragma once
#include "port/core/types.h"

enum { kSpuBlockEmpty = 0, kSpuBlockFree = 1, kSpuBlockUsed = 2 };

struct SpuBlock {
    s32 state;  // kSpuBlock*
    s32 addr;   // sound-RAM address of the first byte
    s32 size;   // bytes
};
static_assert(sizeof(SpuBlock) == 12);

constexpr int kSpuHeapRows = 17;
constexpr s32 kSpuHeapStart = 0x5010;
constexpr s32 kSpuHeapSize = 0x1F0FD0;  // ends at 0x1F5FE0

// Process lifetime: made by SpuHeap_Init in the sound start-up.
extern SpuBlock gSpuHeapBlocks[kSpuHeapRows];

void SpuHeap_Init();
// The low end of the first free block that fits `size` rounded up to 16; 0 when no block fits
// or no row is left.
s32 SpuHeap_Alloc(int size);
// Frees the block starting at `address` and merges it with free neighbours; an address where no
// used block starts is ignored.
void SpuHeap_Free(s32 address);
int SpuHeap_GetUsedSize();
int SpuHeap_GetFreeSize();
int SpuHeap_GetMaxFree();
// byEnd 0: the first row whose block starts at `address`; 1: the first whose block ends there.
SpuBlock *SpuHeap_FindBlock(s32 address, int byEnd);
void SpuHeap_Walk();

void SpuBlock_Clear(SpuBlock *row);
void SpuBlock_SetFree(SpuBlock *row, s32 addr, s32 size);  // size 0 or less: the row empties
void SpuBlock_SetUsed(SpuBlock *row, s32 addr, s32 size);
