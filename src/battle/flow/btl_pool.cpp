// The battle pool. Allocation only advances a slot's cursor, and every request is checked
// against the slot's capacity: nothing is ever handed out past a slot's end.
#include "battle/flow/btl_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "sys/heap.h"

namespace {
// Address of the pool's work block, zero outside the span from BtlPool_Init to BtlPool_Term. The
// functions here reach the block through Work() and give back zero, null or nothing while it is
// absent.
GAddr sWork;
// Slot numbers from kBtlPoolArenaSlots upwards map to this array. Each one filled has a block of
// its own instead of a share of the arena.
BtlPoolSlot sTagPools[kBtlPoolTagSlots];
s32 sInitArg;
u32 sFullReported;  // slots whose overflow was reported in this battle
const BtlPoolHooks *sHooks;

// Slot sizes for f = 1; each is scaled by (fighters + 1) / 2.
constexpr s32 kSlotSize[kBtlPoolArenaSlots] = {40960, 1126400, 122880, 5120, 102400, 102400, 1024, 102400, 102400};

BtlPoolWork *Work() { return sWork ? Port_Ptr<BtlPoolWork>(sWork) : nullptr; }
// Integer division rounds an odd count up: two fighters give 3 / 2 = 1, three give 4 / 2 = 2 and
// four give 5 / 2 = 2.
s32 Scale() { return (TagBattle_Count() + 1) / 2; }
// Slot k is tested with flag bit k + 1, so the 0x3FE set in BtlPool_Init (bits 1 to 9) turns on
// slots 0 to 8.
bool Carved(const BtlPoolWork *w, int slot) { return slot < kBtlPoolArenaSlots && (w->flags >> (slot + 1)) & 1; }

[[noreturn]] void NoMemory(const char *what, s32 size) {
    Port_Fatal(ExitStatus::Fatal, LogArea::Battle, LogStream::Err,
               "qor: battle: no memory for the battle pool's %s (%d bytes)\n", what, size);
}

void CheckSlot(int slot) {
    if (static_cast<u32>(slot) < kBtlPoolSlots) return;
    Port_Fatal(ExitStatus::TagPoolMisuse, LogArea::Battle, LogStream::Err, "tag pool: invalid slot %d\n", slot);
}

BtlPoolSlot *Slot(BtlPoolWork *w, int slot) {
    return slot < kBtlPoolArenaSlots ? &w->slots[slot] : &sTagPools[slot - kBtlPoolArenaSlots];
}
}  // namespace

s32 BtlPool_AlignUp32(s32 size) { return static_cast<s32>((static_cast<u32>(size) + 31u) & ~31u); }
void BtlPool_SetInitArg(int arg) { sInitArg = arg; }
int BtlPool_GetInitArg() { return sInitArg; }
BtlPoolWork *BtlPool_GetWork() { return Work(); }

const BtlPoolSlot *BtlPool_GetSlot(int slot) {
    BtlPoolWork *w = Work();
    if (!w || static_cast<u32>(slot) >= kBtlPoolSlots) return nullptr;
    return Slot(w, slot);
}

s32 BtlPool_CalcArenaSize() {
    const BtlPoolWork *w = Work();
    if (!w) return 0;
    s32 total = 0;
    for (int k = 0; k < kBtlPoolArenaSlots; k++)
        if (Carved(w, k)) total += kSlotSize[k] * Scale();
    return total;
}

// Returns the address just past the slot, even if nothing was recorded, so BtlPool_CarveArenas can
// feed it back in as the next slot's start. The used count is not touched; during BtlPool_Init it
// is still zero from the memset.
GAddr BtlPool_InitSlot(int slot, s32 size, GAddr mem) {
    BtlPoolWork *w = Work();
    if (w && static_cast<u32>(slot) < kBtlPoolSlots) {
        BtlPoolSlot *s = Slot(w, slot);
        s->base = s->cur = mem;
        s->size = size;
    }
    return mem + static_cast<u32>(size);
}

void BtlPool_CarveArenas() {
    BtlPoolWork *w = Work();
    if (!w || !w->arena) return;
    GAddr at = w->arena;
    for (int k = 0; k < kBtlPoolArenaSlots; k++)
        if (Carved(w, k)) at = BtlPool_InitSlot(k, kSlotSize[k] * Scale(), at);
}

void BtlPool_Init(int arg) {
    sInitArg = arg;
    sFullReported = 0;
    sWork = Heap_Alloc(sizeof(BtlPoolWork), 32, 0, 2);
    if (!sWork) NoMemory("work", sizeof(BtlPoolWork));
    BtlPoolWork *w = Work();
    std::memset(w, 0, sizeof *w);
    w->flags = 0x3FE;
    // The flags must be set first, because only carved slots are summed. With two fighters the
    // total is 1705984 bytes, with four it is twice that.
    const s32 arena = BtlPool_CalcArenaSize();
    if (arena > 0) {
        w->arena = TagBattle_Active() ? Port_Addr(Port_GameBigAlloc(arena)) : Heap_Alloc(arena, 32, 0, 2);
        if (!w->arena) NoMemory("arena", arena);
        std::memset(Port_Ptr<void>(w->arena), 0, static_cast<size_t>(arena));
        BtlPool_CarveArenas();
    }
    std::memset(sTagPools, 0, sizeof sTagPools);
    // Two fighters need no extra slots, three get two and four get four. A single fighter gives
    // -2, which just skips the loop.
    const int tagSlots = 2 * TagBattle_Count() - 4;
    for (int i = 0; i < tagSlots && i < kBtlPoolTagSlots; i++) {
        const GAddr mem = Port_Addr(Port_GameBigAlloc(kBtlPoolTagSlotSize));
        if (!mem) NoMemory("tag slots", kBtlPoolTagSlotSize);
        std::memset(Port_Ptr<void>(mem), 0, kBtlPoolTagSlotSize);
        sTagPools[i] = BtlPoolSlot{mem, mem, kBtlPoolTagSlotSize, 0};
    }
}

void BtlPool_Term() {
    for (BtlPoolSlot &s : sTagPools) {
        Heap_Free(s.base);
        s = BtlPoolSlot{};
    }
    if (BtlPoolWork *w = Work()) {
        // The arena's address is stored inside the work block, so the arena has to go before the
        // block does.
        Heap_Free(w->arena);
        w->arena = 0;
        Heap_Free(sWork);
    }
    sWork = 0;
}

GAddr BtlPool_Alloc(int slot, s32 size) {
    if (sHooks) return sHooks->alloc(slot, size);
    CheckSlot(slot);
    BtlPoolWork *w = Work();
    if (!w || size < 0) return 0;
    BtlPoolSlot *s = Slot(w, slot);
    // Rounds up to 32, so a request for 33 bytes takes 64. Doing it in 64 bits keeps a request
    // near the s32 limit from wrapping negative and slipping past the capacity test.
    const s64 n = (s64{size} + 31) & ~s64{31};
    // A slot without a share of the arena is served from the heap. Its used count is then only a
    // tally and limits nothing.
    if (slot < kBtlPoolArenaSlots && !Carved(w, slot)) {
        s->used = static_cast<s32>(s->used + n);
        return Heap_Alloc(size, 32, 0, 2);
    }
    const s64 used = s->used + n;
    if (used > s->size) {
        // A full slot ends the program in a tag battle. Otherwise it is logged once per slot and
        // battle and the caller gets zero, which it must be ready for.
        if (TagBattle_Active()) {
            Port_Fatal(ExitStatus::TagPoolMisuse, LogArea::Battle, LogStream::Err,
                       "tag pool overflow: slot %d used %d request %d capacity %d\n", slot, s->used,
                       static_cast<int>(n), s->size);
        }
        if (!(sFullReported & (1u << slot))) {
            sFullReported |= 1u << slot;
            Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                     "qor: battle pool: slot %d is full (used %d, request %lld, capacity %d)\n", slot, s->used,
                     static_cast<long long>(n), s->size);
        }
        return 0;
    }
    const GAddr at = s->cur;
    s->cur += static_cast<u32>(n);
    s->used = static_cast<s32>(used);
    return at;
}

// Releases only heap blocks handed out for uncarved slots. For carved and extra slots it does
// nothing: their space comes back all at once through BtlPool_Reset or BtlPool_Term.
void BtlPool_Free(int slot, GAddr ptr) {
    if (sHooks) {
        sHooks->free(slot, ptr);
        return;
    }
    BtlPoolWork *w = Work();
    if (!w || !ptr || static_cast<u32>(slot) >= kBtlPoolArenaSlots || Carved(w, slot)) return;
    Heap_Free(ptr);
}

// Makes the whole slot available again, so nothing may still use addresses taken from it. The
// memory is not zeroed, and later allocations can see old contents.
void BtlPool_Reset(int slot) {
    CheckSlot(slot);
    BtlPoolWork *w = Work();
    if (!w || (slot < kBtlPoolArenaSlots && !Carved(w, slot))) return;
    BtlPoolSlot *s = Slot(w, slot);
    s->cur = s->base;
    s->used = 0;
}

void BtlPool_SetCurrent(int slot) {
    if (BtlPoolWork *w = Work()) w->current = slot;
}

int BtlPool_GetCurrent() {
    if (sHooks) return sHooks->current();
    const BtlPoolWork *w = Work();
    return w ? w->current : 0;
}

void BtlPool_SetHooksForTest(const BtlPoolHooks *hooks) { sHooks = hooks; }
