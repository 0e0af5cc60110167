// The game heap: the general allocator of game code. One region of the memory image cut into
// blocks that lie end to end; each block has a 32-byte header and ends in its own size word.
// Every address here is a 32-bit game address. Game thread only.
#pragma once
#include "port/core/types.h"

struct HeapBlock {
    u32 magic;     // "MKHS" in memory order, on every block
    s32 used;      // 0 free, 1 used
    s32 fromTail;  // 1 when cut from the tail; 0 on free blocks
    u32 align;     // data alignment; 32 on free blocks
    s32 size;      // whole block: header, payload and trailing size word
    GAddr data;    // used: the caller's data; free: 0
    s32 dataSize;  // used: the size asked for; free: size - 32
    s32 unk1C;
};
static_assert(sizeof(HeapBlock) == 32);

constexpr u32 kHeapMagic = 0x53484B4D;  // 'M' 'K' 'H' 'S'
constexpr u32 kHeapRegionSize = 0x1EFB000 - 0x3BE71C;  // memory top less the static image
constexpr int kHeapSlotCount = 2;
constexpr int kHeapAny = 2;  // selector: slot 0 then slot 1 (head), slot 1 then slot 0 (tail)

// Process lifetime: slot 0 is made by Heap_Init; slot 1 is never made and stays 0.
extern u32 gHeapStart[kHeapSlotCount];
extern u32 gHeapEnd[kHeapSlotCount];
extern u32 gHeapSize[kHeapSlotCount];
extern u32 gHeapUnk70[kHeapSlotCount];
extern u32 gHeapUnk78[kHeapSlotCount];
extern u32 gHeapDebugValue;
extern u8 gHeapDebugFlag;
extern u32 gHeapDebugUnused;

void Heap_Create();
// Data address of a new block, or 0 (size 0 or less, or no free block large enough).
GAddr Heap_Alloc(int size, u32 align, int fromTail, int heap);
// Frees an address from Heap_Alloc or Port_GameBigAlloc. 0 is ignored; any other address that
// is no block stops the program with the corrupt-heap line (status 11).
void Heap_Free(GAddr addr);

HeapBlock *Heap_AllocBlock(int size, u32 align, int fromTail, int heap);
void Heap_FreeBlock(HeapBlock *block);
HeapBlock *Heap_FindBlock(GAddr data);
// Bytes from `addr` to the end of the used block that holds it (what a reader of a file inside
// the block may read), or 0 when no used block holds it.
u32 Heap_BytesFrom(GAddr addr);
GAddr Heap_BlockData(const HeapBlock *block);
void Heap_InitFreeBlock(HeapBlock *block, int size);
void Heap_InitUsedBlock(HeapBlock *block, int size, int dataSize, u32 align, int fromTail);
HeapBlock *Heap_PrevBlock(const HeapBlock *block);
HeapBlock *Heap_NextBlock(const HeapBlock *block);
HeapBlock *Heap_SearchFromHead(int n, int heap);
HeapBlock *Heap_FindFreeFromHead(int slot, int n);
HeapBlock *Heap_SearchFromTail(int n, int heap);
HeapBlock *Heap_FindFreeFromTail(int slot, int n);

u32 Heap_GetFreeSize();
u32 Heap_GetUsedSize();
u32 Heap_GetLargestFree();
u32 Heap_GetTotalSize();
u32 Heap_GetStart(int slot);
u32 Heap_GetEnd(int slot);
u32 Heap_GetSize(int slot);
u32 Heap_GetUnk70(int slot);
u32 Heap_GetUnk78(int slot);
int Heap_CountFreeBlocks(int slot);
int Heap_CountUsedBlocks(int slot);
int Heap_CountBlocks(int slot);

void Heap_SetDebug(u32 value, u8 flag);
void Heap_SetDebugValue(u32 value);
void Heap_SetDebugFlag(u8 flag);
void Heap_ReportBadFree();

// The sound processor's heap (host: the low arena).
GAddr IopHeap_Alloc(int size);
void IopHeap_Free(GAddr addr);
int IopHeap_GetTotalFree();
int IopHeap_GetMaxFree();
int IopHeap_PrintFree();

// Rebuilds slot 0 as one free block over the region (taken on the first call) and forgets the
// tag-check switch (tests only).
void Heap_ResetForTest();

// Raw copies of memory that may hold game-heap blocks (a whole-memory snapshot and its restore):
// sanitizer builds stop ordinary copies at the heap's poisoned bytes. After bytes are put back,
// Heap_SyncPoison rebuilds the sanitizer's view from the blocks they hold.
void Heap_CopyRaw(void *dst, const void *src, u32 bytes);
void Heap_SyncPoison();
