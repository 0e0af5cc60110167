// The memory image below 4 GB: fixed console regions, the low arena and the console heap range.
#include "port/core/memory.h"
#include "port/core/quit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

// Hands out memory whose addresses fit in 32 bits, so a pointer can be kept as a GAddr. The low
// arena grows upward through sLowNext; a freed block joins the list for its exact size and is
// reused before the arena grows. Port_MapFixedRegions creates the arena unless an earlier
// Port_LowAlloc already did. Port_Malloc is separate: it only moves sHeapNext forward and has no
// matching free.
const char *volatile gPortStage = "starting";
int gPortDataStripped = 1;
const int gPortVariant = 1;

namespace {
// Process lifetime. The arena's bookkeeping is game state for rollback (Port_StateExtra).
struct LowClass {
    // The whole block, header included, as LowBlockSize returns it.
    u64 size;
    u8 *free;  // first free block of this size; a free block's header links to the next
};
constexpr int kLowClassMax = 256;
u32 sHeapNext = kPortHeapStart;
u8 *sLowArena;
u8 *sLowNext;
LowClass sLowList[kLowClassMax];
int sLowSizes;
std::atomic<int> sLowLock;
void *sGameStackTop;

// With 64-bit pointers a class takes 16 bytes, and 256 of them make 4,096.
static_assert(sizeof(sLowList) == 4096, "the snapshot of the class table is 4,096 bytes");

void LockLow() {
    while (sLowLock.exchange(1, std::memory_order_acquire) != 0) {
    }
}
void UnlockLow() { sLowLock.store(0, std::memory_order_release); }

// Maps a private anonymous region exactly at `addr`, refusing to replace anything there.
void *MapAt(u32 addr, u32 size, int extra) {
    void *want = Port_Ptr(addr);
    void *p = mmap(want, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | extra, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (p != want) {  // an old kernel that ignores the no-replace flag treats it as a hint
        munmap(p, size);
        return nullptr;
    }
    return p;
}

// Called with the lock held. If the preferred base is taken, the kernel picks another low address,
// so the arena's place must be read from sLowArena and not assumed to be kPortLowBase.
void CreateLowArena() {
    void *p = MapAt(kPortLowBase, kPortLowSize, MAP_NORESERVE);
    if (!p) {
        p = mmap(nullptr, kPortLowSize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) {
            Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                       "qor: no memory below 4 GB for the port's own blocks\n");
        }
    }
    sLowArena = static_cast<u8 *>(p);
    sLowNext = sLowArena;
}

// Adds a 16-byte header, then rounds up to 256, or to 4,096 once past that size: 100 bytes take
// 256, 4,080 take 4,096 and 4,081 take 8,192. Coarse steps keep the number of distinct sizes low,
// which the exact-size lists depend on.
u64 LowBlockSize(size_t size) {
    u64 need = static_cast<u64>(size) + 16;
    u64 block = (need + 255) & ~static_cast<u64>(255);
    if (block > 4096) block = (need + 4095) & ~static_cast<u64>(4095);
    return block;
}

void FreeLowBlock(u8 *header) {
    u64 size;
    memcpy(&size, header, 8);
    LockLow();
    LowClass *cls = nullptr;
    for (int i = 0; i < sLowSizes; i++)
        if (sLowList[i].size == size) cls = &sLowList[i];
    // Once all the classes are in use, a block of a new size goes on no list and is not reused.
    if (!cls && sLowSizes < kLowClassMax) {
        cls = &sLowList[sLowSizes++];
        cls->size = size;
        cls->free = nullptr;
    }
    if (cls) {
        // The link overwrites the size in the header; Port_LowAlloc writes the size back when it
        // hands the block out again.
        memcpy(header, &cls->free, 8);
        cls->free = header;
    }
    UnlockLow();
}
}  // namespace

GAddr Port_Addr(const void *p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    if (v > 0xFFFFFFFFu) {
        fprintf(stderr, "qor: address %p is not below 4 GB\n", p);
        abort();
    }
    return static_cast<GAddr>(v);
}

void *Port_LowAlloc(size_t size) {
    LockLow();
    if (!sLowArena) CreateLowArena();
    u64 block = LowBlockSize(size);
    u8 *header = nullptr;
    for (int i = 0; i < sLowSizes; i++) {
        if (sLowList[i].size == block && sLowList[i].free) {
            header = sLowList[i].free;
            // The next link has to be taken before the block is cleared below, which would wipe it
            // and lose the rest of the list.
            memcpy(&sLowList[i].free, header, 8);
            break;
        }
    }
    if (!header) {
        u64 left = static_cast<u64>(sLowArena + kPortLowSize - sLowNext);
        if (left < block) {
            UnlockLow();
            Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                       "qor: no memory below 4 GB for %zu bytes\n", size);
        }
        header = sLowNext;
        sLowNext += block;
    }
    // Reused blocks hold old data, so callers get zeroed memory either way. The size goes in
    // afterwards because the clearing covers the header.
    memset(header, 0, block);
    memcpy(header, &block, 8);
    UnlockLow();
    return header + 16;
}

void Port_LowFree(void *p) {
    if (!p) return;
    FreeLowBlock(static_cast<u8 *>(p) - 16);
}

void *Port_GameBigAlloc(int size) { return Port_LowAlloc(static_cast<size_t>(static_cast<s64>(size))); }

// Returns 0 for an address outside the arena, leaving it untouched. One inside is taken to be the
// start of a block from Port_LowAlloc, with its header 16 bytes before it.
int Port_GameBigFree(GAddr addr) {
    u8 *base = sLowArena;
    if (!base) return 0;
    u64 a = addr;
    u64 lo = reinterpret_cast<uintptr_t>(base);
    if (a < lo || a >= lo + kPortLowSize) return 0;
    FreeLowBlock(Port_Ptr<u8>(addr) - 16);
    return 1;
}

GAddr Port_Malloc(u32 size) {
    u32 start = (sHeapNext + 15) & ~15u;
    // Compares by subtraction because start + size could wrap: 0x1000000 + 0xFFFFFFF0 would come
    // out as 0xFFFFF0 and seem to fit.
    if (0x2000000u - start < size) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                   "qor: malloc(0x%X) does not fit in the game heap\n", size);
    }
    sHeapNext = start + size;
    return start;
}

void Port_HeapRegion(u32 *base, u32 *size) {
    if (base) *base = kPortHeapBase;
    if (size) *size = kPortHeapSize;
}

u32 Port_LowRegionSize() { return kPortLowSize; }
void *Port_GameStackTop() { return sGameStackTop; }
void Port_SetGameStackTop(void *top) { sGameStackTop = top; }
void *Port_LowArenaBase() { return sLowArena; }

// The four parts belong together, as the free lists link through headers inside the arena. The
// last size covers only the part used so far, so it has to be asked for again as the arena grows.
int Port_StateExtra(void **ptrs, size_t *sizes, int max) {
    if (max < 4 || !sLowArena) return 0;
    ptrs[0] = &sLowNext;
    sizes[0] = 8;
    ptrs[1] = sLowList;
    sizes[1] = sizeof sLowList;
    ptrs[2] = &sLowSizes;
    sizes[2] = 4;
    ptrs[3] = sLowArena;
    sizes[3] = static_cast<size_t>(sLowNext - sLowArena);
    return 4;
}

void Port_MapFixedRegions() {
    struct Region {
        const char *name;
        u32 addr, size;
    };
    static const Region kRegions[] = {
        {"the game thread's stack", kPortStackBase, kPortStackSize},
        {"the port's own blocks", kPortLowBase, kPortLowSize},
        {"the game heap", kPortHeapBase, kPortHeapSize},
        {"the hardware registers", kPortHwRegBase, kPortHwRegSize},
        {"the GS registers", kPortGsRegBase, kPortGsRegSize},
        {"the scratchpad", kPortScratchBase, kPortScratchSize},
    };
    for (const Region &r : kRegions) {
        // The arena may already exist, and it alone may lie elsewhere; the other regions must get
        // their exact address or the program ends.
        if (r.addr == kPortLowBase) {
            LockLow();
            if (!sLowArena) CreateLowArena();
            UnlockLow();
            continue;
        }
        if (!MapAt(r.addr, r.size, 0)) {
            Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err, "qor: cannot map %s at 0x%08X\n", r.name,
                       r.addr);
        }
    }
}
