// The sound RAM heap (see sys/spu_heap.h).
#include "sys/spu_heap.h"

#include <cstring>

// Keeps the records for handing out and taking back ranges of sound RAM; the memory itself is not
// touched here. Rows stand in no order: the block after another is found by looking up the address
// where the first one ends. SpuHeap_Init must run first to make one free block of the whole range,
// which SpuHeap_Alloc then splits and SpuHeap_Free joins again.
SpuBlock gSpuHeapBlocks[kSpuHeapRows];

namespace {
SpuBlock *FirstEmptyRow() {
    for (SpuBlock &b : gSpuHeapBlocks)
        if (b.state == kSpuBlockEmpty) return &b;
    return nullptr;
}
}  // namespace

void SpuBlock_Clear(SpuBlock *row) { row->state = row->addr = row->size = 0; }

void SpuBlock_SetFree(SpuBlock *row, s32 addr, s32 size) {
    // A zero-size row would make the address walk find the same block again and never end, so the
    // row is emptied instead.
    if (size <= 0) {
        SpuBlock_Clear(row);
        return;
    }
    row->state = kSpuBlockFree;
    row->addr = addr;
    row->size = size;
}

void SpuBlock_SetUsed(SpuBlock *row, s32 addr, s32 size) {
    row->state = kSpuBlockUsed;
    row->addr = addr;
    row->size = size;
}

void SpuHeap_Init() {
    memset(gSpuHeapBlocks, 0, sizeof gSpuHeapBlocks);
    SpuBlock_SetFree(&gSpuHeapBlocks[0], kSpuHeapStart, kSpuHeapSize);
}

SpuBlock *SpuHeap_FindBlock(s32 address, int byEnd) {
    for (SpuBlock &b : gSpuHeapBlocks) {
        if (b.state == kSpuBlockEmpty) continue;
        if ((byEnd ? b.addr + b.size : b.addr) == address) return &b;
    }
    return nullptr;
}

s32 SpuHeap_Alloc(int size) {
    if (size <= 0) return 0;
    s32 need = (size + 15) & ~15;
    SpuBlock *fit = nullptr;
    for (SpuBlock *b = SpuHeap_FindBlock(kSpuHeapStart, 0); b; b = SpuHeap_FindBlock(b->addr + b->size, 0)) {
        if (b->state == kSpuBlockFree && b->size >= need) {
            fit = b;
            break;
        }
    }
    // The used part needs a row of its own before the free one is cut, so a full table fails even
    // on an exact fit.
    SpuBlock *row = FirstEmptyRow();
    if (!fit || !row) return 0;
    s32 addr = fit->addr;
    SpuBlock_SetUsed(row, addr, need);
    // The free row keeps the tail: 20 bytes asked of a 64-byte block become 32 used and 32 free.
    SpuBlock_SetFree(fit, addr + need, fit->size - need);
    return addr;
}

void SpuHeap_Free(s32 address) {
    SpuBlock *e = SpuHeap_FindBlock(address, 0);
    if (!e || e->state != kSpuBlockUsed) return;
    SpuBlock *p = SpuHeap_FindBlock(address, 1);
    // Both neighbours are looked up before any row changes, since clearing e would lose the
    // address where n starts.
    SpuBlock *n = SpuHeap_FindBlock(e->addr + e->size, 0);
    bool pFree = p && p->state == kSpuBlockFree;
    bool nFree = n && n->state == kSpuBlockFree;
    if (pFree && nFree) {
        p->size += e->size + n->size;
        SpuBlock_Clear(e);
        SpuBlock_Clear(n);
    } else if (pFree) {
        p->size += e->size;
        SpuBlock_Clear(e);
    } else if (nFree) {
        SpuBlock_SetFree(e, e->addr, e->size + n->size);
        SpuBlock_Clear(n);
    } else {
        e->state = kSpuBlockFree;
    }
}

namespace {
int SumOf(s32 state) {
    int sum = 0;
    for (const SpuBlock &b : gSpuHeapBlocks)
        if (b.state == state) sum += b.size;
    return sum;
}
}  // namespace

int SpuHeap_GetUsedSize() { return SumOf(kSpuBlockUsed); }
int SpuHeap_GetFreeSize() { return SumOf(kSpuBlockFree); }

// The largest single free block: free blocks of 32 and 48 give 48 here but 80 from
// SpuHeap_GetFreeSize.
int SpuHeap_GetMaxFree() {
    int best = 0;
    for (const SpuBlock &b : gSpuHeapBlocks)
        if (b.state == kSpuBlockFree && b.size > best) best = b.size;
    return best;
}

void SpuHeap_Walk() {
    // The console's debug listing; it prints nothing, so only the walk is left.
    for (SpuBlock *b = SpuHeap_FindBlock(kSpuHeapStart, 0); b; b = SpuHeap_FindBlock(b->addr + b->size, 0)) {
    }
}
