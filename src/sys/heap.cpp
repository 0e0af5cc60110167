// The game heap: first fit from the head (or the tail on request), split when enough is left,
// merge with free neighbours at once. No free list: searches walk the blocks in address order.
#include "sys/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sanitizer/asan_interface.h>

#include "port/console/sce_sif.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "sys/startup.h"

// Process lifetime: made once by Heap_Init and never reset (tests: Heap_ResetForTest).
u32 gHeapStart[kHeapSlotCount];
u32 gHeapEnd[kHeapSlotCount];
u32 gHeapSize[kHeapSlotCount];
u32 gHeapUnk70[kHeapSlotCount];
u32 gHeapUnk78[kHeapSlotCount];
u32 gHeapDebugValue;
u8 gHeapDebugFlag;
u32 gHeapDebugUnused;

namespace {
constexpr int kHeaderSize = 32;
constexpr int kSplitSlack = 128;  // a candidate with at most this much to spare is taken whole

// Process lifetime.
u32 sRegion;  // the region taken by Heap_Create

HeapBlock *Blk(u32 addr) { return Port_Ptr<HeapBlock>(addr); }
u32 AddrOf(const HeapBlock *block) { return Port_Addr(block); }

// Sanitizer builds (AddressSanitizer: ZARNOTH_ASAN) poison every byte of a block but its header
// and, while used, the caller's data: the alignment gap before the data, the slack after it, the
// trailing size word and all free space. A write one byte past a block stops at that write. No
// red zone is added: block sizes and addresses stay what the game computes (replays and pictures
// depend on them), and a block always has at least one byte of slack after its data. Headers stay
// readable because game code reads them (Heap_FindBlock) and the tag battles' heap check walks
// them. Elsewhere these are no-ops.
void Poison(u32 addr, u32 bytes) { ASAN_POISON_MEMORY_REGION(Port_Ptr(addr), bytes); }
void Unpoison(u32 addr, u32 bytes) { ASAN_UNPOISON_MEMORY_REGION(Port_Ptr(addr), bytes); }

// The trailing size words lie in poisoned bytes: only the heap itself reads and writes them.
__attribute__((no_sanitize_address)) u32 WordAt(u32 addr) { return *Port_Ptr<const volatile u32>(addr); }
__attribute__((no_sanitize_address)) void SetWord(u32 addr, u32 v) { *Port_Ptr<volatile u32>(addr) = v; }

bool IsSlotStart(u32 addr) { return addr == gHeapStart[0] || addr == gHeapStart[1]; }
bool IsSlotEnd(u32 addr) { return addr == gHeapEnd[0] || addr == gHeapEnd[1]; }

[[noreturn]] void Corrupt(int slot, u32 block, u32 magic, u32 size, u32 end) {
    Port_Fatal(ExitStatus::HeapCorrupt, LogArea::Sys, LogStream::Out,
               "krv: corrupt heap %d block %08x magic %08x size %08x end %08x\n", slot, block, magic, size, end);
}

// Stops at a block whose header cannot be right: every walk checks before it steps, so a
// damaged size never sends a walk outside its slot or round in a circle.
void CheckHeader(int slot, u32 addr) {
    const HeapBlock *b = Blk(addr);
    u32 size = static_cast<u32>(b->size);
    if (b->magic != kHeapMagic || b->size < kHeaderSize || (size & 3) != 0 ||
        static_cast<u64>(addr) + size > gHeapEnd[slot])
        Corrupt(slot, addr, b->magic, size, gHeapEnd[slot]);
}

int SlotOf(u32 addr) {
    for (int slot = 0; slot < kHeapSlotCount; slot++)
        if (gHeapStart[slot] && addr >= gHeapStart[slot] && addr < gHeapEnd[slot]) return slot;
    return -1;
}

// Calls fn(slot, block) for every block of every existing slot, in address order.
template <class Fn>
void Walk(Fn fn) {
    for (int slot = 0; slot < kHeapSlotCount; slot++) {
        u32 addr = gHeapStart[slot];
        if (!addr) continue;
        for (;;) {
            CheckHeader(slot, addr);
            const HeapBlock *b = Blk(addr);
            fn(slot, b);
            addr += static_cast<u32>(b->size);
            if (IsSlotEnd(addr) || addr == 0) break;
        }
    }
}

void BuildSlot0(u32 start, u32 size) {
    gHeapStart[0] = start;
    gHeapEnd[0] = start + size;
    gHeapSize[0] = size;
    Heap_InitFreeBlock(Blk(start), static_cast<int>(size));
    Poison(start + kHeaderSize, size - kHeaderSize);
}

// Neighbour used by a free: its header must hold up before it is merged into.
HeapBlock *CheckedNeighbour(u32 addr) {
    int slot = SlotOf(addr);
    if (slot < 0) Corrupt(0, addr, 0, 0, gHeapEnd[0]);
    CheckHeader(slot, addr);
    return Blk(addr);
}
}  // namespace

void Heap_Init() {
    gHeapDebugValue = 0;
    gHeapDebugFlag = 0;
    gHeapDebugUnused = 0;
    Heap_Create();
}

void Heap_Create() {
    sRegion = Port_Malloc(kHeapRegionSize);
    BuildSlot0(sRegion, kHeapRegionSize);
}

void Heap_ResetForTest() {
    gHeapStart[1] = gHeapEnd[1] = gHeapSize[1] = 0;
    if (!sRegion) {
        Heap_Init();
        return;
    }
    gHeapDebugValue = 0;
    gHeapDebugFlag = 0;
    gHeapDebugUnused = 0;
    BuildSlot0(sRegion, kHeapRegionSize);
}

__attribute__((no_sanitize_address)) void Heap_CopyRaw(void *dst, const void *src, u32 bytes) {
    // Byte by byte through volatile pointers: a plain loop would become a memcpy call, which the
    // sanitizer checks.
    auto *to = static_cast<volatile u8 *>(dst);
    const auto *from = static_cast<const volatile u8 *>(src);
    for (u32 i = 0; i < bytes; i++) to[i] = from[i];
}

void Heap_SyncPoison() {
    // Each block as Heap_InitUsedBlock/Heap_InitFreeBlock leave it: the walk reads a header only
    // before the block behind it is poisoned.
    for (int slot = 0; slot < kHeapSlotCount; slot++)
        if (gHeapStart[slot]) Unpoison(gHeapStart[slot], gHeapEnd[slot] - gHeapStart[slot]);
    Walk([](int, const HeapBlock *b) {
        Poison(AddrOf(b) + kHeaderSize, static_cast<u32>(b->size) - kHeaderSize);
        if (b->used == 1 && b->dataSize > 0) Unpoison(b->data, static_cast<u32>(b->dataSize));
    });
}

GAddr Heap_BlockData(const HeapBlock *block) { return AddrOf(block) + kHeaderSize; }

void Heap_InitFreeBlock(HeapBlock *block, int size) {
    Unpoison(AddrOf(block), kHeaderSize);  // a split's new header lies in free space
    block->magic = kHeapMagic;
    block->used = 0;
    block->fromTail = 0;
    block->align = 32;
    block->size = size;
    block->data = 0;
    block->dataSize = size - kHeaderSize;
    SetWord(AddrOf(block) + static_cast<u32>(size) - 4, static_cast<u32>(size));
}

void Heap_InitUsedBlock(HeapBlock *block, int size, int dataSize, u32 align, int fromTail) {
    u32 first = AddrOf(block) + kHeaderSize;
    Unpoison(AddrOf(block), kHeaderSize);
    Poison(first, static_cast<u32>(size) - kHeaderSize);
    block->magic = kHeapMagic;
    block->used = 1;
    block->fromTail = fromTail;
    block->align = align;
    block->size = size;
    block->data = first + (align - first % align) % align;
    block->dataSize = dataSize;
    SetWord(AddrOf(block) + static_cast<u32>(size) - 4, static_cast<u32>(size));
    Unpoison(block->data, static_cast<u32>(dataSize));
}

HeapBlock *Heap_PrevBlock(const HeapBlock *block) {
    if (!block) return nullptr;
    u32 addr = AddrOf(block);
    if (IsSlotStart(addr)) return nullptr;
    return Blk(addr - WordAt(addr - 4));
}

HeapBlock *Heap_NextBlock(const HeapBlock *block) {
    if (!block) return nullptr;
    u32 next = AddrOf(block) + static_cast<u32>(block->size);
    if (IsSlotEnd(next)) return nullptr;
    return Blk(next);
}

HeapBlock *Heap_FindFreeFromHead(int slot, int n) {
    if (slot < 0 || slot >= kHeapSlotCount) return nullptr;
    u32 addr = gHeapStart[slot];
    if (!addr) return nullptr;
    for (;;) {
        CheckHeader(slot, addr);
        HeapBlock *b = Blk(addr);
        if (b->used == 0 && b->size >= n) return b;
        addr += static_cast<u32>(b->size);
        if (IsSlotEnd(addr) || addr == 0) return nullptr;
    }
}

HeapBlock *Heap_FindFreeFromTail(int slot, int n) {
    if (slot < 0 || slot >= kHeapSlotCount) return nullptr;
    u32 start = gHeapStart[slot];
    u32 cur = gHeapEnd[slot];
    if (cur == 0 || IsSlotStart(cur)) return nullptr;
    for (;;) {
        u32 size = WordAt(cur - 4);
        // Differs from the console, which trusts the trailing word: a damaged one would step
        // outside the slot or stand still for ever.
        if (size < kHeaderSize || (size & 3) != 0 || size > cur - start)
            Corrupt(slot, cur, cur < gHeapEnd[slot] ? WordAt(cur) : 0, size, gHeapEnd[slot]);
        u32 addr = cur - size;
        HeapBlock *b = Blk(addr);
        if (b->used == 0 && b->size >= n) return b;
        if (IsSlotStart(addr) || addr == 0) return nullptr;
        cur = addr;
    }
}

HeapBlock *Heap_SearchFromHead(int n, int heap) {
    if (heap == 0 || heap == 1) return Heap_FindFreeFromHead(heap, n);
    if (heap != kHeapAny) return nullptr;
    HeapBlock *b = Heap_FindFreeFromHead(0, n);
    return b ? b : Heap_FindFreeFromHead(1, n);
}

HeapBlock *Heap_SearchFromTail(int n, int heap) {
    if (heap == 0 || heap == 1) return Heap_FindFreeFromTail(heap, n);
    if (heap != kHeapAny) return nullptr;
    HeapBlock *b = Heap_FindFreeFromTail(1, n);
    return b ? b : Heap_FindFreeFromTail(0, n);
}

HeapBlock *Heap_AllocBlock(int size, u32 align, int fromTail, int heap) {
    if (size <= 0) return nullptr;
    // Differs from the console: alignment 0 would divide by zero, and a request so large that
    // the needed bytes pass 2 GiB would wrap negative and match any block.
    if (align == 0) return nullptr;
    s64 want = static_cast<s64>(size) + align + kHeaderSize + 4;
    if (want > INT32_MAX) return nullptr;
    int n = static_cast<int>(want);

    HeapBlock *cand = fromTail ? Heap_SearchFromTail(n, heap) : Heap_SearchFromHead(n, heap);
    if (!cand) return nullptr;
    u32 at = AddrOf(cand);
    u32 old = static_cast<u32>(cand->size);
    HeapBlock *block = cand;
    u32 blockSize = old;
    if (cand->dataSize - n <= kSplitSlack) {
        // taken whole
    } else if (!fromTail) {
        u32 need = static_cast<u32>(n) + ((0u - (at + static_cast<u32>(n))) & 3);
        Heap_InitFreeBlock(Blk(at + need), static_cast<int>(old - need));
        blockSize = need;
    } else {
        u32 need = static_cast<u32>(n) + ((at + old - static_cast<u32>(n)) & 3);
        cand->size = static_cast<s32>(old - need);
        cand->dataSize -= static_cast<s32>(need);
        SetWord(at + old - need - 4, old - need);
        block = Blk(at + old - need);
        blockSize = need;
    }
    Heap_InitUsedBlock(block, static_cast<int>(blockSize), size, align, fromTail);
    return block;
}

GAddr Heap_Alloc(int size, u32 align, int fromTail, int heap) {
    HeapBlock *b = Heap_AllocBlock(size, align, fromTail, heap);
    return b ? b->data : 0;
}

u32 Heap_BytesFrom(GAddr addr) {
    for (int slot = 0; slot < kHeapSlotCount; slot++) {
        u32 a = gHeapStart[slot];
        if (!a) continue;
        for (;;) {
            CheckHeader(slot, a);
            const HeapBlock *b = Blk(a);
            if (b->used == 1 && b->dataSize > 0 && addr >= b->data && addr - b->data < static_cast<u32>(b->dataSize))
                return static_cast<u32>(b->dataSize) - (addr - b->data);
            a += static_cast<u32>(b->size);
            if (IsSlotEnd(a) || a == 0) break;
        }
    }
    return 0;
}

HeapBlock *Heap_FindBlock(GAddr data) {
    HeapBlock *found = nullptr;
    for (int slot = 0; slot < kHeapSlotCount; slot++) {
        u32 addr = gHeapStart[slot];
        if (!addr) continue;
        for (;;) {
            CheckHeader(slot, addr);
            HeapBlock *b = Blk(addr);
            if (b->used == 1 && b->data == data) {
                found = b;
                break;
            }
            addr += static_cast<u32>(b->size);
            if (IsSlotEnd(addr) || addr == 0) break;
        }
    }
    return found;
}

void Heap_Free(GAddr addr) {
    if (addr == 0) return;  // differs from the console, which would walk for a block at 0
    if (Port_GameBigFree(addr)) return;
    HeapBlock *b = Heap_FindBlock(addr);
    if (!b) {
        // Differs from the console, which would go on with no block: a double free or a
        // foreign address means the caller's bookkeeping is broken.
        int slot = SlotOf(addr);
        u32 header = addr - kHeaderSize;
        bool inside = slot >= 0 && header >= gHeapStart[slot];
        Corrupt(slot < 0 ? 0 : slot, addr, inside ? WordAt(header) : 0,
                inside ? WordAt(header + 16) : 0, gHeapEnd[slot < 0 ? 0 : slot]);
    }
    Heap_FreeBlock(b);
}

void Heap_FreeBlock(HeapBlock *block) {
    u32 addr = AddrOf(block);
    u32 size = static_cast<u32>(block->size);
    Heap_InitFreeBlock(block, static_cast<int>(size));
    Poison(addr + kHeaderSize, size - kHeaderSize);

    HeapBlock *front = IsSlotStart(addr) ? nullptr : CheckedNeighbour(addr - WordAt(addr - 4));
    u32 behindAddr = addr + size;
    HeapBlock *behind = IsSlotEnd(behindAddr) ? nullptr : CheckedNeighbour(behindAddr);
    bool frontFree = front && front->used == 0;
    bool behindFree = behind && behind->used == 0;

    HeapBlock *keep = nullptr;
    u32 grow = 0;
    if (frontFree && behindFree) {
        keep = front;
        grow = size + static_cast<u32>(behind->size);
    } else if (behindFree) {
        keep = block;
        grow = static_cast<u32>(behind->size);
    } else if (frontFree) {
        keep = front;
        grow = size;
    }
    if (!keep) return;
    keep->size += static_cast<s32>(grow);
    keep->dataSize += static_cast<s32>(grow);
    SetWord(AddrOf(keep) + static_cast<u32>(keep->size) - 4, static_cast<u32>(keep->size));
    // The headers (and the size words before them) taken into the merged block are free space now.
    if (keep == front) Poison(addr - 4, kHeaderSize + 4);
    if (behindFree) Poison(behindAddr - 4, kHeaderSize + 4);
}

u32 Heap_GetFreeSize() {
    u32 sum = 0;
    Walk([&](int, const HeapBlock *b) {
        if (b->used == 0) sum += static_cast<u32>(b->dataSize);
    });
    return sum;
}

u32 Heap_GetUsedSize() {
    u32 sum = 0;
    Walk([&](int, const HeapBlock *b) {
        if (b->used == 1) sum += static_cast<u32>(b->dataSize);
    });
    return sum;
}

u32 Heap_GetLargestFree() {
    u32 largest = 0;
    Walk([&](int, const HeapBlock *b) {
        if (b->used == 0 && static_cast<u32>(b->dataSize) > largest) largest = static_cast<u32>(b->dataSize);
    });
    return largest;
}

u32 Heap_GetTotalSize() { return gHeapSize[0] + gHeapSize[1]; }

namespace {
u32 SlotWord(const u32 *pair, int slot) { return slot >= 0 && slot < kHeapSlotCount ? pair[slot] : 0; }

int CountBlocks(int slot, int used) {
    if (slot < 0 || slot >= kHeapSlotCount || !gHeapStart[slot]) return 0;
    int count = 0;
    for (u32 addr = gHeapStart[slot];;) {
        CheckHeader(slot, addr);
        const HeapBlock *b = Blk(addr);
        if (used < 0 || b->used == used) count++;
        const HeapBlock *next = Heap_NextBlock(b);
        if (!next) break;
        addr = AddrOf(next);
    }
    return count;
}
}  // namespace

u32 Heap_GetStart(int slot) { return SlotWord(gHeapStart, slot); }
u32 Heap_GetEnd(int slot) { return SlotWord(gHeapEnd, slot); }
u32 Heap_GetSize(int slot) { return SlotWord(gHeapSize, slot); }
u32 Heap_GetUnk70(int slot) { return SlotWord(gHeapUnk70, slot); }
u32 Heap_GetUnk78(int slot) { return SlotWord(gHeapUnk78, slot); }
int Heap_CountFreeBlocks(int slot) { return CountBlocks(slot, 0); }
int Heap_CountUsedBlocks(int slot) { return CountBlocks(slot, 1); }
int Heap_CountBlocks(int slot) { return Heap_CountFreeBlocks(slot) + Heap_CountUsedBlocks(slot); }

void Heap_SetDebug(u32 value, u8 flag) {
    gHeapDebugValue = value;
    gHeapDebugFlag = flag;
}
void Heap_SetDebugValue(u32 value) { gHeapDebugValue = value; }
void Heap_SetDebugFlag(u8 flag) { gHeapDebugFlag = flag; }
void Heap_ReportBadFree() {}

void Sys_InitIopHeap() { sceSifInitIopHeap(); }
GAddr IopHeap_Alloc(int size) { return Port_Addr(sceSifAllocIopHeap(static_cast<unsigned>(size))); }
void IopHeap_Free(GAddr addr) { sceSifFreeIopHeap(Port_Ptr(addr)); }
int IopHeap_GetTotalFree() { return static_cast<int>(sceSifQueryTotalFreeMemSize()); }
int IopHeap_GetMaxFree() { return static_cast<int>(sceSifQueryMaxFreeMemSize()); }
int IopHeap_PrintFree() {
    IopHeap_GetTotalFree();
    return IopHeap_GetMaxFree();
}
