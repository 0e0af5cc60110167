// Memory snapshots and the rollback ring. A snapshot copies the listed static data, the game heap,
// the scratchpad, the platform's extra parts and the used game stack, then records the thread's
// context; a restore copies everything back from a side stack and jumps into that context. For
// rollback the heap, the low arena and the whole pages of the listed static data are
// write-protected and only pages written since the last save are copied (see NOTES.md).
#include "port/netplay/state.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "port/console/console_pad.h"
#include "port/console/memory_card.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "state_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
extern "C" void __asan_handle_no_return();
extern "C" void __asan_unpoison_memory_region(void const volatile *addr, size_t size);
#define STATE_ASAN 1
#else
#define STATE_ASAN 0
#endif

// The game layer's static data, as the link gathers it (port/tools/game_sections.ld): a region
// list may name nothing else.
extern "C" char zarnoth_game_state_begin[], zarnoth_game_state_end[];

namespace {
constexpr int kListMax = 62;       // regions read from the file
constexpr int kRegionMax = 64;     // plus heap and scratchpad
constexpr int kExtraMax = 8;       // extra parts asked of the platform
constexpr size_t kPage = 4096;
constexpr size_t kSideStack = 1 << 20;
constexpr size_t kBelowFrame = 1024;  // stack bytes saved below the saving frame
constexpr int kRingSize = 64;
constexpr int kLogFirstCap = 256;
constexpr u8 kHotAfter = 2;  // saves in a row that found a page changed: it stays writable
constexpr int kStaticTrackMax = 8;  // listed regions tracked by page; any further ones are copied whole
constexpr int kTrackMax = 2 + kStaticTrackMax;

const char kNoMemory[] = "qor: state: no memory for the copy of the game's memory\n";

[[noreturn]] void NoMemory() { Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err, kNoMemory); }

// ---- region list (read once) ----
StateRegion sRegion[kRegionMax];
const char *sRegionWhat[kRegionMax];
int sRegions = -1;
int sListed;
const char *sListPathForTest;

// ---- page tracking ----
struct Track {
    u8 *base;
    u8 *shadow;
    u32 pages;  // pages of the whole track
    u32 first;  // global number of its first page
    bool arena;  // only its used pages are tracked
};
// Heap first, then the arena (when there is one), then the whole pages of listed static regions.
Track sTrack[kTrackMax];
int sTracks;
int sArenaTrack = -1;
bool sTracking;
// Per region, while tracking: the bytes a roll's small save still copies (the partial pages
// before and after the tracked ones; a region without a track is copied whole).
struct Untracked {
    u32 head, tail;
    bool tracked;
};
Untracked sUntracked[kRegionMax];
std::atomic<u32> sArenaPages;  // arena pages in use (tracked)
u32 sPagesAll;
u32 *sDirty;
std::atomic<u32> sDirtyCount;
std::atomic<u8> *sDirtyMark;
u32 *sStamp;
// Pages changed at every save cost a fault and two protection changes each time for nothing: after
// kHotAfter saves in a row they stay writable and count as written at every save, until a save
// finds one unchanged.
u8 *sStreak;      // saves in a row that found the page changed
u32 *sChangedAt;  // the save that last found it changed
struct sigaction sPrevAction;

// ---- the ring ----
struct Roll {
    StateSnapshot *small;
    u32 *pg;
    u8 *data;
    int n, cap;
    u32 id;
};
Roll *sRoll[kRingSize];
int sRolls;
u32 sRollId;

// ---- restore ----
void *sSideStack;
ucontext_t sLoader;
StateSnapshot *sLoading;
bool sLoadingRoll;
}  // namespace

struct StateSnapshot {
    StatePart part[kStatePartMax];
    int parts;
    ucontext_t ctx;
    long padPos;
    volatile int loaded;
};

// Copies that the address checker leaves alone: the stack, the listed globals and the game's heap
// hold its red zones and poisoned blocks, which a snapshot copies like any other byte. That build's
// memcpy is the checker's own; the C library's is looked up by name (the word loop remains if not).
#if STATE_ASAN
namespace {
using CopyFn = void *(*)(void *, const void *, size_t);
CopyFn LibcCopy() {
    static CopyFn fn = [] {
        void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return libc ? reinterpret_cast<CopyFn>(dlsym(libc, "memcpy")) : nullptr;
    }();
    return fn;
}
}  // namespace

__attribute__((no_sanitize("address"), optimize("no-tree-loop-distribute-patterns"))) void State_RawCopy(
    void *dst, const void *src, size_t n) {
    if (CopyFn copy = LibcCopy()) {
        copy(dst, src, n);
        return;
    }
    u8 *d = static_cast<u8 *>(dst);
    const u8 *s = static_cast<const u8 *>(src);
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s)) % 8 == 0) {
        for (; i + 8 <= n; i += 8) {
            u64 w;
            __builtin_memcpy(&w, s + i, 8);
            __builtin_memcpy(d + i, &w, 8);
        }
    }
    for (; i < n; i++) d[i] = s[i];
}
namespace {
__attribute__((no_sanitize("address"))) bool SamePage(const void *a, const void *b) {
    const u64 *x = static_cast<const u64 *>(a), *y = static_cast<const u64 *>(b);
    u64 diff = 0;
    for (size_t i = 0; i < kPage / 8; i++) diff |= x[i] ^ y[i];
    return diff == 0;
}
}  // namespace
#else
void State_RawCopy(void *dst, const void *src, size_t n) { memcpy(dst, src, n); }
namespace {
bool SamePage(const void *a, const void *b) { return memcmp(a, b, kPage) == 0; }
}  // namespace
#endif

// ---- region list ----

namespace {
bool ParseHex(const char *&p, const char *end, u64 *out) {
    const char *start = p;
    u64 v = 0;
    while (p < end) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        if (p - start >= 16) return false;  // more than 64 bits
        v = v << 4 | static_cast<u64>(d);
        p++;
    }
    *out = v;
    return p > start;
}
}  // namespace

int State_ScanList(const char *text, size_t len, u64 resimAt, u64 blanksAt, u64 lo, u64 hi, StateRegion *out,
                   int max, StateListScan *scan) {
    StateListScan s{};
    u64 resim = 0, blanks = 0;
    const char *p = text, *end = text + len;
    int line = 0;
    while (p < end) {
        line++;
        const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *stop = eol ? eol : end;
        u64 a, b;
        const char *q = p;
        bool ok = ParseHex(q, stop, &a) && q < stop && *q == ' ' && (++q, ParseHex(q, stop, &b));
        if (ok && q < stop && *q == '\r') q++;
        ok = ok && q == stop;
        if (ok && a >= 2) ok = b > 0 && a >= lo && a < hi && b <= hi - a;
        if (!ok) {
            s.stoppedAtLine = line;
            break;
        }
        if (a == 0) {
            s.sawResim = 1;
            resim = b;
        } else if (a == 1) {
            s.sawBlanks = 1;
            blanks = b;
        } else if (s.regions < max) {
            out[s.regions++] = {a, b};
        }
        // Further regions are left out, but the markers behind them are still looked for.
        p = eol ? eol + 1 : end;
    }
    s.markersMatch = s.sawResim && s.sawBlanks && resim == resimAt && blanks == blanksAt;
    if (scan) *scan = s;
    return s.regions;
}

void State_SetListPathForTest(const char *path) { sListPathForTest = path; }

namespace {
void AddRegion(u64 at, u64 bytes, const char *what) {
    sRegion[sRegions] = {at, bytes};
    sRegionWhat[sRegions] = what;
    sRegions++;
}

void ReadRegions() {
    if (sRegions >= 0) return;
    sRegions = 0;
    char path[4096 + 8];
    if (sListPathForTest) {
        snprintf(path, sizeof path, "%s", sListPathForTest);
    } else {
        ssize_t n = readlink("/proc/self/exe", path, 4096);
        if (n < 0) n = 0;
        path[n] = 0;
        strcat(path, ".mem");
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "qor: state: %s is missing (written by port/tools/make_state at link time)\n", path);
    } else {
        // Region lists are short (a handful of lines); anything past this is not one.
        constexpr size_t kListBytes = 64 * 1024;
        char *text = static_cast<char *>(malloc(kListBytes));
        if (!text) NoMemory();
        size_t len = fread(text, 1, kListBytes, f);
        fclose(f);
        StateRegion got[kListMax];
        StateListScan scan;
        const u64 lo = reinterpret_cast<uintptr_t>(zarnoth_game_state_begin);
        const u64 hi = reinterpret_cast<uintptr_t>(zarnoth_game_state_end);
        int n = State_ScanList(text, len, reinterpret_cast<uintptr_t>(&gPortResim),
                               reinterpret_cast<uintptr_t>(&gPortVBlanks), lo, hi, got, kListMax, &scan);
        free(text);
        if (!scan.markersMatch) {
            fprintf(stderr,
                    "qor: state: %s is not this program's (it is from another release). Online play starts the slow "
                    "way and without rollback. Copy ALL the files of a release, not only the program.\n",
                    path);
            Port_UiNotice("Files of two different releases are mixed: copy all the files of the release, not only the "
                          "program.");
        } else {
            for (int i = 0; i < n; i++) AddRegion(got[i].at, got[i].bytes, "globals");
            sListed = n > 0;
        }
    }
    u32 heapBase, heapSize;
    Port_HeapRegion(&heapBase, &heapSize);
    AddRegion(heapBase, heapSize, "heap");
    AddRegion(kPortScratchBase, kPortScratchSize, "scratchpad");
}

// ---- snapshots ----

void PartSave(StateSnapshot *s, const void *at, size_t n, const char *what) {
    if (s->parts >= kStatePartMax) return;
    StatePart &p = s->part[s->parts++];
    if (p.cap < n) {
        u8 *copy = static_cast<u8 *>(malloc(n + kPage));
        if (!copy) NoMemory();  // never a copy into null
        free(p.copy);
        p.copy = copy;
        p.cap = n + kPage;
    }
    p.at = const_cast<void *>(at);
    p.n = n;
    p.what = what;
    State_RawCopy(p.copy, at, n);
}

bool IsTrack(const void *at) {
    for (int t = 0; t < sTracks; t++)
        if (sTrack[t].base == at) return true;
    return false;
}

// Everything but the stack and the context; the tracks are left out of a roll's small save.
void SaveParts(StateSnapshot *s, bool small) {
    ReadRegions();
    s->parts = 0;
    for (int i = 0; i < sRegions; i++) {
        u8 *at = reinterpret_cast<u8 *>(static_cast<uintptr_t>(sRegion[i].at));
        if (small && sUntracked[i].tracked) {
            const Untracked &u = sUntracked[i];
            if (u.head) PartSave(s, at, u.head, sRegionWhat[i]);
            if (u.tail) PartSave(s, at + sRegion[i].bytes - u.tail, u.tail, sRegionWhat[i]);
            continue;
        }
        PartSave(s, at, sRegion[i].bytes, sRegionWhat[i]);
    }
    void *ptrs[kExtraMax];
    size_t sizes[kExtraMax];
    int extras = Port_StateExtra(ptrs, sizes, kExtraMax);
    for (int i = 0; i < extras; i++) {
        if (small && IsTrack(ptrs[i])) continue;
        PartSave(s, ptrs[i], sizes[i], "port");
    }
    // The blank counter goes back with the state; the re-run flag and the live count do not. So
    // does the card's finished command: a restore before the game's poll must find it again. The
    // platform's random word is the game's: a re-run must draw the numbers the first run drew.
    PartSave(s, &gPortVBlanks, sizeof gPortVBlanks, "port");
    PartSave(s, &gPortRandNext, sizeof gPortRandNext, "port");
    const int card = Port_McStateParts(ptrs, sizes, kExtraMax);
    for (int i = 0; i < card; i++) PartSave(s, ptrs[i], sizes[i], "port");
    s->padPos = Port_PadPlayPos();
}

__attribute__((noinline, no_sanitize("address"))) int SaveStackAndContext(StateSnapshot *s) {
    s->loaded = 0;
    getcontext(&s->ctx);
    if (s->loaded) return 1;
    u8 *top = static_cast<u8 *>(Port_GameStackTop());
    u8 *here = static_cast<u8 *>(__builtin_frame_address(0)) - kBelowFrame;
    if (top && here < top) PartSave(s, here, static_cast<size_t>(top - here), "stack");
    return 0;
}

int SnapshotSave(StateSnapshot *s, bool small) {
    SaveParts(s, small);
    return SaveStackAndContext(s);
}

__attribute__((no_sanitize("address"))) void Loader() {
    StateSnapshot *s = sLoading;
    for (int i = 0; i < s->parts; i++) State_RawCopy(s->part[i].at, s->part[i].copy, s->part[i].n);
#if STATE_ASAN
    // The game heap marks its free blocks for the address checker; those marks belong to the
    // memory as it was before the restore. Without them a restored block would read as freed.
    u32 heapBase, heapSize;
    Port_HeapRegion(&heapBase, &heapSize);
    __asan_unpoison_memory_region(Port_Ptr<void>(heapBase), heapSize);
    if (void *arena = Port_LowArenaBase()) __asan_unpoison_memory_region(arena, Port_LowRegionSize());
#endif
    if (s->padPos >= 0) Port_PadPlaySeek(s->padPos);
    s->loaded = 1;
    setcontext(&s->ctx);
    abort();  // setcontext only returns on a damaged context
}

[[noreturn]] void SnapshotLoad(StateSnapshot *s, bool roll) {
    if (!roll) sRolls = 0;
    if (!sSideStack) {
        sSideStack = malloc(kSideStack);
        if (!sSideStack) NoMemory();
    }
    sLoading = s;
    sLoadingRoll = roll;
    getcontext(&sLoader);
    sLoader.uc_stack.ss_sp = sSideStack;
    sLoader.uc_stack.ss_size = kSideStack;
    sLoader.uc_link = nullptr;
    makecontext(&sLoader, Loader, 0);
#if STATE_ASAN
    // The frames below the saved one never return: their red zones must not stay poisoned.
    __asan_handle_no_return();
#endif
    setcontext(&sLoader);
    abort();
}

// ---- page tracking ----

// The track holding global page g (tracks are few: a short scan).
const Track &TrackOf(u32 g) {
    int t = sTracks - 1;
    while (t > 0 && g < sTrack[t].first) t--;
    return sTrack[t];
}

u8 *PageAddr(u32 g, const Track **track = nullptr) {
    const Track &t = TrackOf(g);
    if (track) *track = &t;
    return t.base + static_cast<size_t>(g - t.first) * kPage;
}
u8 *ShadowAddr(u32 g) {
    const Track *t;
    u8 *live = PageAddr(g, &t);
    return t->shadow + (live - t->base);
}

// Pages of a track that are tracked now (the arena: its used pages).
u32 TrackedPages(int t) { return sTrack[t].arena ? sArenaPages.load(std::memory_order_relaxed) : sTrack[t].pages; }

// Marks page g written; the caller makes it writable.
inline void MarkWritten(u32 g) {
    if (sDirtyMark[g].exchange(1, std::memory_order_acq_rel) == 0)
        sDirty[sDirtyCount.fetch_add(1, std::memory_order_acq_rel)] = g;
}

void OnWriteFault(int sig, siginfo_t *info, void *context) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
    for (int t = 0; t < sTracks; t++) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(sTrack[t].base);
        if (a < base || a >= base + static_cast<uintptr_t>(TrackedPages(t)) * kPage) continue;
        const u32 page = static_cast<u32>((a - base) / kPage);
        MarkWritten(sTrack[t].first + page);
        if (mprotect(sTrack[t].base + static_cast<size_t>(page) * kPage, kPage, PROT_READ | PROT_WRITE) == 0) return;
        break;  // cannot unprotect: a real fault
    }
    // Not ours: the previous handler (the crash report) gets it, or the fault repeats under the
    // previous action.
    if (sPrevAction.sa_flags & SA_SIGINFO) {
        if (sPrevAction.sa_sigaction) {
            sPrevAction.sa_sigaction(sig, info, context);
            return;
        }
    } else if (sPrevAction.sa_handler != SIG_DFL && sPrevAction.sa_handler != SIG_IGN) {
        sPrevAction.sa_handler(sig);
        return;
    }
    sigaction(SIGSEGV, &sPrevAction, nullptr);
}

void Protect(u32 g, u32 count, int prot) {
    const Track *t;
    u8 *p = PageAddr(g, &t);
    if (mprotect(p, static_cast<size_t>(count) * kPage, prot) != 0) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                   "qor: state: cannot change the protection of the game's memory at %p\n", static_cast<void *>(p));
    }
}

void *MapShadow(size_t bytes) {
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) NoMemory();
    return p;
}

void *Zeroed(size_t bytes) {
    void *p = calloc(1, bytes);
    if (!p) NoMemory();
    return p;
}

// The arena's base and used bytes, from the platform's extra parts (null: no arena).
u8 *ArenaUsed(size_t *used) {
    void *ptrs[kExtraMax];
    size_t sizes[kExtraMax];
    int n = Port_StateExtra(ptrs, sizes, kExtraMax);
    if (n < 4) return nullptr;
    *used = sizes[3];
    return static_cast<u8 *>(ptrs[3]);
}

void AddTrack(u8 *base, u32 pages, bool arena) {
    const u32 first = sTracks ? sTrack[sTracks - 1].first + sTrack[sTracks - 1].pages : 0;
    sTrack[sTracks++] = {base, nullptr, pages, first, arena};
}

// The listed static regions' whole pages become tracks; their partial first and last pages are
// shared with data outside the list (the platform's), which must never be protected, so a small
// save keeps copying those bytes.
void TrackStatic() {
    for (int i = 0; i < sRegions; i++) {
        if (strcmp(sRegionWhat[i], "globals") != 0) continue;
        const uintptr_t at = static_cast<uintptr_t>(sRegion[i].at), end = at + sRegion[i].bytes;
        const uintptr_t lo = (at + kPage - 1) / kPage * kPage, hi = end / kPage * kPage;
        if (hi <= lo || sTracks == kTrackMax) continue;
        AddTrack(reinterpret_cast<u8 *>(lo), static_cast<u32>((hi - lo) / kPage), false);
        sUntracked[i] = {static_cast<u32>(lo - at), static_cast<u32>(end - hi), true};
    }
}

void TrackStart() {
    ReadRegions();
    u32 heapBase, heapSize;
    Port_HeapRegion(&heapBase, &heapSize);
    sTracks = 0;
    AddTrack(Port_Ptr<u8>(heapBase), static_cast<u32>(heapSize / kPage), false);
    for (int i = 0; i < sRegions; i++)
        if (sRegion[i].at == heapBase) sUntracked[i] = {0, 0, true};
    size_t used = 0;
    if (u8 *arena = ArenaUsed(&used)) {
        sArenaTrack = sTracks;
        AddTrack(arena, static_cast<u32>(Port_LowRegionSize() / kPage), true);
        sArenaPages = static_cast<u32>((used + kPage - 1) / kPage);
    }
    TrackStatic();
    sPagesAll = sTrack[sTracks - 1].first + sTrack[sTracks - 1].pages;
    sDirty = static_cast<u32 *>(Zeroed(sizeof(u32) * sPagesAll));
    sDirtyMark = static_cast<std::atomic<u8> *>(Zeroed(sizeof(std::atomic<u8>) * sPagesAll));
    sStamp = static_cast<u32 *>(Zeroed(sizeof(u32) * sPagesAll));
    sStreak = static_cast<u8 *>(Zeroed(sPagesAll));
    sChangedAt = static_cast<u32 *>(Zeroed(sizeof(u32) * sPagesAll));
    for (int t = 0; t < sTracks; t++) {
        sTrack[t].shadow = static_cast<u8 *>(MapShadow(static_cast<size_t>(sTrack[t].pages) * kPage));
        State_RawCopy(sTrack[t].shadow, sTrack[t].base, static_cast<size_t>(TrackedPages(t)) * kPage);
    }
    struct sigaction sa{};
    sa.sa_sigaction = OnWriteFault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &sPrevAction);
    for (int t = 0; t < sTracks; t++)
        if (TrackedPages(t)) Protect(sTrack[t].first, TrackedPages(t), PROT_READ);
    sTracking = true;
}

// Arena pages first used since the last look are written pages (they were never protected).
u32 DirtyCollect() {
    if (sArenaTrack >= 0) {
        size_t used = 0;
        ArenaUsed(&used);
        const u32 now = static_cast<u32>((used + kPage - 1) / kPage);
        const u32 was = sArenaPages.load();
        if (now > was) {
            for (u32 p = was; p < now; p++) MarkWritten(sTrack[sArenaTrack].first + p);
            sArenaPages = now;
        }
    }
    return sDirtyCount.load();
}

void LogAppend(Roll *r, u32 g, const u8 *page) {
    if (r->n == r->cap) {
        int cap = r->cap ? r->cap * 2 : kLogFirstCap;
        u32 *pg = static_cast<u32 *>(realloc(r->pg, sizeof(u32) * static_cast<size_t>(cap)));
        if (!pg) NoMemory();
        r->pg = pg;
        u8 *data = static_cast<u8 *>(realloc(r->data, kPage * static_cast<size_t>(cap)));
        if (!data) NoMemory();
        r->data = data;
        r->cap = cap;
    }
    r->pg[r->n] = g;
    State_RawCopy(r->data + kPage * static_cast<size_t>(r->n), page, kPage);
    r->n++;
}

// Protects the written pages again, in runs of consecutive pages of one track, and unmarks them;
// hot pages stay writable and marked, first in the list for the next save.
void Reprotect(u32 n) {
    u32 hot = 0;
    for (u32 k = 0; k < n; k++)
        if (sStreak[sDirty[k]] >= kHotAfter) std::swap(sDirty[k], sDirty[hot++]);
    u32 *cold = sDirty + hot;
    n -= hot;
    std::sort(cold, cold + n);
    u32 i = 0;
    while (i < n) {
        u32 j = i + 1;
        const Track &t = TrackOf(cold[i]);
        const u32 end = t.first + t.pages;
        while (j < n && cold[j] == cold[j - 1] + 1 && cold[j] < end) j++;
        Protect(cold[i], j - i, PROT_READ);
        i = j;
    }
    for (u32 k = 0; k < n; k++) sDirtyMark[cold[k]].store(0, std::memory_order_relaxed);
    sDirtyCount = hot;
}

// Marks the pages of [p, p + n) that lie in the tracks written and makes them writable.
void TouchRange(uintptr_t p, uintptr_t end) {
    for (int t = 0; t < sTracks; t++) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(sTrack[t].base);
        const uintptr_t tend = base + static_cast<uintptr_t>(TrackedPages(t)) * kPage;
        const uintptr_t lo = std::max(p, base), hi = std::min(end, tend);
        if (lo >= hi) continue;
        for (uintptr_t pg = (lo - base) / kPage; pg <= (hi - 1 - base) / kPage; pg++) {
            const u32 g = sTrack[t].first + static_cast<u32>(pg);
            if (sDirtyMark[g].load(std::memory_order_acquire)) continue;
            Protect(g, 1, PROT_READ | PROT_WRITE);
            MarkWritten(g);
        }
    }
}
}  // namespace

int State_RegionCount() {
    ReadRegions();
    return sRegions;
}

const char *State_RegionName(int i, u64 *at, u64 *bytes) {
    ReadRegions();
    if (i < 0 || i >= sRegions) return nullptr;
    if (at) *at = sRegion[i].at;
    if (bytes) *bytes = sRegion[i].bytes;
    return sRegionWhat[i];
}

void State_ForEachRegion(void (*fn)(void *ctx, const void *at, size_t bytes, const char *what), void *ctx) {
    ReadRegions();
    for (int i = 0; i < sRegions; i++)
        fn(ctx, reinterpret_cast<const void *>(static_cast<uintptr_t>(sRegion[i].at)), sRegion[i].bytes,
           sRegionWhat[i]);
}

const StatePart *State_Parts(const StateSnapshot *s, int *count) {
    *count = s->parts;
    return s->part;
}

StateSnapshot *State_NewSnapshot() {
    auto *s = static_cast<StateSnapshot *>(calloc(1, sizeof(StateSnapshot)));
    if (!s) NoMemory();
    s->padPos = -1;
    return s;
}

int State_Save(StateSnapshot *s) { return SnapshotSave(s, false); }

void State_Load(StateSnapshot *s) { SnapshotLoad(s, false); }

int Port_RollCan() {
    ReadRegions();
    return sListed;
}

int Port_RollSave() {
    if (!sTracking) TrackStart();
    const u32 n = DirtyCollect();
    Roll *prev = sRolls ? sRoll[sRolls - 1] : nullptr;
    const u32 save = sRollId + 1;
    for (u32 i = 0; i < n; i++) {
        const u32 g = sDirty[i];
        u8 *shadow = ShadowAddr(g);
        u8 *live = PageAddr(g);
        // Written back to the same bytes: the previous save's log and the shadow hold them already.
        if (SamePage(live, shadow)) {
            sStreak[g] = 0;
            continue;
        }
        if (prev && sStamp[g] != prev->id) {
            LogAppend(prev, g, shadow);
            sStamp[g] = prev->id;
        }
        State_RawCopy(shadow, live, kPage);
        sStreak[g] = sChangedAt[g] + 1 == save ? static_cast<u8>(std::min(sStreak[g] + 1, 255)) : 1;
        sChangedAt[g] = save;
    }
    Reprotect(n);
    Roll *r;
    if (sRolls == kRingSize) {
        r = sRoll[0];
        memmove(sRoll, sRoll + 1, sizeof(Roll *) * (kRingSize - 1));
        sRoll[kRingSize - 1] = r;
    } else {
        if (!sRoll[sRolls]) {
            sRoll[sRolls] = static_cast<Roll *>(calloc(1, sizeof(Roll)));
            if (!sRoll[sRolls]) NoMemory();
            sRoll[sRolls]->small = State_NewSnapshot();
        }
        r = sRoll[sRolls++];
    }
    r->n = 0;
    r->id = ++sRollId;
    return SnapshotSave(r->small, true);
}

void Port_RollBack(int k) {
    const int target = sRolls - k;
    if (target < 0 || k < 1) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                   "qor: state: asked to go back %d saves, the ring holds %d\n", k, sRolls);
    }
    // Pages written since the latest save: back to that save.
    const u32 n = DirtyCollect();
    for (u32 i = 0; i < n; i++) State_RawCopy(PageAddr(sDirty[i]), ShadowAddr(sDirty[i]), kPage);
    // Then each older log, newest first: a page ends as it was at the target.
    for (int j = sRolls - 2; j >= target; j--) {
        const Roll *r = sRoll[j];
        for (int i = 0; i < r->n; i++) {
            const u32 g = r->pg[i];
            u8 *live = PageAddr(g);
            if (!sDirtyMark[g].load()) {
                Protect(g, 1, PROT_READ | PROT_WRITE);
                MarkWritten(g);
            }
            State_RawCopy(live, r->data + kPage * static_cast<size_t>(i), kPage);
            State_RawCopy(ShadowAddr(g), live, kPage);
        }
    }
    for (int j = target + 1; j < sRolls; j++) sRoll[j]->n = 0;
    sRolls = target + 1;
    const Roll *t = sRoll[target];
    for (int i = 0; i < t->n; i++) sStamp[t->pg[i]] = t->id;
    SnapshotLoad(t->small, true);
}

void Port_StateTouch(const void *addr, u32 bytes) {
    if (!sTracking || bytes == 0) return;
    const uintptr_t p = reinterpret_cast<uintptr_t>(addr);
    TouchRange(p, p + bytes);
}

size_t State_LastSmallBytes() {
    if (!sRolls) return 0;
    size_t bytes = 0;
    const StateSnapshot *s = sRoll[sRolls - 1]->small;
    for (int i = 0; i < s->parts; i++) bytes += s->part[i].n;
    return bytes;
}

void State_ResetRegionsForTest() {
    sRegions = -1;
    sListed = 0;
}
