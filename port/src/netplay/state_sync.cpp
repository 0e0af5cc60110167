// Sync test and state log: development aids that check a restored state re-runs exactly the same
// (hashes of the game's memory after each blank of two runs) and log a hash of the game's memory
// every blank so the logs of two copies can be compared. Idle unless their switches are set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xxhash.h>

#include "port/console/console_pad.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "state_internal.h"

namespace {
// Two independent checks are driven once per blank by outside callers. The sync test saves the
// state, lets `depth` blanks run while hashing memory after each, restores the save, lets the same
// blanks run again and compares hashes. Its control flow is unusual: a restore does not return to
// its caller but comes out of the earlier save call a second time, so progress is kept in the
// block behind `sCtl`. The state log writes one line of hashes per call and, at one chosen blank,
// two side files with details. Both build their hashes with `HashParts`.
constexpr int kDepthMax = 64;
constexpr u32 kReportEvery = 600;  // blanks between the sync test's summary lines
constexpr int kBadLinesMax = 8;
constexpr int kByteRunsMax = 6;
// After a run of differing bytes ends, this many bytes are skipped before the search goes on, so
// one changed object doesn't use up the whole list.
constexpr size_t kByteRunGap = 64;
constexpr size_t kPage = 4096;
constexpr int kExtraMax = 8;

// `kStart` must stay the zero value: the control block comes from calloc and starts in this phase.
enum Phase { kStart, kFirstRun, kReRun };

// The sync test's progress, which has to outlive a restore: `phase`, `h1` and `tLoad` are written
// after the save and read again once the restore has gone back to it.
struct Ctl {
    bool on;
    int phase;
    int depth;
    int step;
    bool roll, loud;
    u32 from;
    u32 frames;
    u32 bad;
    // First-run hashes, indexed by `step`, which counts from 1; entry 0 stays unused, hence the
    // extra element.
    u64 h1[kDepthMax + 1];
    u64 tPrev, nsSilent, nsLoud, nsSave, nsLoad, tLoad;
    u32 nSilent, nLoud, nSave, nLoad;
    StateSnapshot *snap;
    // Memory as the first run left it, taken only at depth 1 without `roll`, so that a mismatch
    // can be shown byte by byte.
    StateSnapshot *first;
};
Ctl *sCtl;

u64 NowNs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

[[noreturn]] void NoMemory() {
    Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
               "qor: state: no memory for the copy of the game's memory\n");
}

// The hash library copies through memcpy, which the address checker inspects; the listed data
// holds its red zones between globals, so that build hashes through a buffer.
void HashUpdate(XXH3_state_t *st, const void *at, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    static u8 chunk[16 * kPage];
    // Feeding the data in pieces gives the same digest as one update, so this build's hashes don't
    // depend on the chunk size.
    for (size_t off = 0; off < bytes; off += sizeof chunk) {
        const size_t n = bytes - off < sizeof chunk ? bytes - off : sizeof chunk;
        State_RawCopy(chunk, static_cast<const u8 *>(at) + off, n);
        XXH3_64bits_update(st, chunk, n);
    }
#else
    XXH3_64bits_update(st, at, bytes);
#endif
}

u64 HashOnce(const void *at, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    static u8 chunk[kPage];
    if (bytes <= sizeof chunk) {
        State_RawCopy(chunk, at, bytes);
        return XXH3_64bits(chunk, bytes);
    }
#endif
    return XXH3_64bits(at, bytes);
}

// Adapter for `State_ForEachRegion`. The region's name and address stay out of the hash; only the
// bytes and their order count.
void HashRegion(void *ctx, const void *at, size_t bytes, const char *) {
    HashUpdate(static_cast<XXH3_state_t *>(ctx), at, bytes);
}

// The listed regions, then (for the sync test) the platform's extra parts.
u64 HashParts(bool extras) {
    XXH3_state_t *st = XXH3_createState();
    if (!st) NoMemory();
    XXH3_64bits_reset(st);
    State_ForEachRegion(HashRegion, st);
    if (extras) {
        void *ptrs[kExtraMax];
        size_t sizes[kExtraMax];
        const int n = Port_StateExtra(ptrs, sizes, kExtraMax);
        for (int i = 0; i < n; i++) HashUpdate(st, ptrs[i], sizes[i]);
        // The platform's random state is hashed too, so a re-run that drew a different number of
        // random values shows up even if the listed regions agree.
        HashUpdate(st, &gPortRandNext, sizeof gPortRandNext);
    }
    const u64 h = XXH3_64bits_digest(st);
    XXH3_freeState(st);
    return h;
}

// An unset or empty switch gives `fallback`; text without a leading number gives 0 through atoi,
// so callers must limit the range themselves.
int EnvNumber(Sw sw, int fallback) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? atoi(v) : fallback;
}

void ReadSettings(Ctl &c) {
    const char *from = Port_GetEnv(Sw::SyncTest);
    // Any text turns the test on. It is also the first blank to test, and text that isn't a number
    // counts as 0, which starts at once.
    c.on = from && *from;
    c.from = c.on ? static_cast<u32>(strtoul(from, nullptr, 10)) : 0;
    c.depth = EnvNumber(Sw::SyncTestDepth, 1);
    if (c.depth < 1) c.depth = 1;
    // `step` runs up to `depth` and indexes `h1`, so this limit keeps it inside the array.
    if (c.depth > kDepthMax) c.depth = kDepthMax;
    c.roll = Port_GetEnv(Sw::SyncTestRoll) != nullptr;
    c.loud = Port_GetEnv(Sw::SyncTestLoud) != nullptr;
}

// Up to six runs of bytes that differ between the first run's end and the memory now. The listed
// data holds the address checker's red zones between globals: read unchecked.
__attribute__((no_sanitize("address"))) void ListByteRuns(const StateSnapshot *first) {
    int count = 0;
    const StatePart *parts = State_Parts(first, &count);
    int runs = 0;
    for (int p = 0; p < count && runs < kByteRunsMax; p++) {
        const StatePart &part = parts[p];
        // The stack is saved in a snapshot but not hashed by `HashParts`, so its differences can't
        // explain a mismatch.
        if (strcmp(part.what, "stack") == 0) continue;
        const u8 *now = static_cast<const u8 *>(part.at);
        size_t i = 0;
        while (i < part.n && runs < kByteRunsMax) {
            if (part.copy[i] == now[i]) {
                i++;
                continue;
            }
            size_t end = i;
            while (end < part.n && part.copy[end] != now[end]) end++;
            u8 was[4] = {}, is[4] = {};
            // Four bytes are shown even when the run is shorter, so trailing pairs may be equal;
            // at the end of a part the missing ones stay 00.
            for (size_t k = 0; k < 4 && i + k < part.n; k++) {
                was[k] = part.copy[i + k];
                is[k] = now[i + k];
            }
            fprintf(stderr, "sync:   %s %p, %u bytes: %02x %02x %02x %02x -> %02x %02x %02x %02x\n", part.what,
                    static_cast<const void *>(now + i), static_cast<unsigned>(end - i), was[0], was[1], was[2], was[3],
                    is[0], is[1], is[2], is[3]);
            runs++;
            // A run ending at offset 104 resumes the search at 168; differences between the two go
            // unreported.
            i = end + kByteRunGap;
        }
    }
}

// Starts a round, and is also where a restore lands. The save call returns zero when it has just
// saved and nonzero when the state was restored to it; both ways then return to the game, which
// runs the following blanks.
void Save(Ctl &c) {
    const u64 t = NowNs();
    const int resumed = c.roll ? Port_RollSave() : State_Save(c.snap);
    Ctl &d = *sCtl;  // re-read after a resume
    if (!resumed) {
        if (!d.loud) gPortResim = 1;  // the first run is silent
        d.nsSave += NowNs() - t;
        d.nSave++;
    } else {
        gPortResim = 0;  // the re-run is shown
        // The start time comes from the control block because the restore brings back this
        // function's locals as they were at the save.
        d.nsLoad += NowNs() - d.tLoad;
        d.nLoad++;
    }
    d.tPrev = NowNs();
}

void Report(Ctl &c) {
    const u32 before = c.frames;
    c.frames += static_cast<u32>(c.depth);
    // Prints only when the total crosses a multiple of 600, since steps of `depth` may jump over
    // it: at depth 7, going from 595 to 602 changes the quotient from 0 to 1.
    if (before / kReportEvery == c.frames / kReportEvery) return;
    fprintf(stderr, "sync: %u blanks each run twice, rewinding %d at a time; %u ended differently\n", c.frames, c.depth,
            c.bad);
    // Nonzero counts guard the divisions below. With `loud` set no silent blanks are counted, so
    // this line is left out.
    if (Port_EnvOn(Sw::GsVerbose) && c.nSilent && c.nLoud && c.nSave && c.nLoad) {
        fprintf(stderr,
                "sync:   per blank: re-run without output %.2f ms, with output %.2f ms; saving the state %.2f ms, "
                "restoring it %.2f ms\n",
                c.nsSilent / 1e6 / c.nSilent, c.nsLoud / 1e6 / c.nLoud, c.nsSave / 1e6 / c.nSave,
                c.nsLoad / 1e6 / c.nLoad);
    }
    // Timings cover only the stretch since the last summary, while `frames` and `bad` keep adding
    // up.
    c.nsSilent = c.nsLoud = c.nsSave = c.nsLoad = 0;
    c.nSilent = c.nLoud = c.nSave = c.nLoad = 0;
}

// ---- state log ----
int sLogMode = -1;  // -1 unread, 0 off, 1 on
FILE *sLog;
long sDumpAt = -1;
char sLogPath[4096];

// Writes one line per 4 KiB block with its address and hash, so comparing two such files narrows a
// difference down to a block. The last block of a region may be shorter.
void WritePages(void *ctx, const void *at, size_t bytes, const char *what) {
    FILE *f = static_cast<FILE *>(ctx);
    const u8 *p = static_cast<const u8 *>(at);
    for (size_t off = 0; off < bytes; off += kPage) {
        const size_t n = bytes - off < kPage ? bytes - off : kPage;
        fprintf(f, "%s %llx %016llx\n", what, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p + off)),
                static_cast<unsigned long long>(HashOnce(p + off, n)));
    }
}

// Each region is a text line with name, address and size in hex, followed directly by that many
// raw bytes; a reader needs the size to find the next header.
void WriteDump(void *ctx, const void *at, size_t bytes, const char *what) {
    FILE *f = static_cast<FILE *>(ctx);
    fprintf(f, "%s %llx %llx\n", what, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(at)),
            static_cast<unsigned long long>(bytes));
    // Through a buffer: the listed data holds the address checker's red zones between globals.
    u8 chunk[kPage];
    for (size_t off = 0; off < bytes; off += kPage) {
        const size_t n = bytes - off < kPage ? bytes - off : kPage;
        State_RawCopy(chunk, static_cast<const u8 *>(at) + off, n);
        fwrite(chunk, 1, n, f);
    }
}

void WriteSideFile(const char *suffix, void (*fn)(void *, const void *, size_t, const char *)) {
    // The 8 extra bytes hold the longest suffix, ".pages", and its terminator even when the log
    // path fills its buffer.
    char path[sizeof sLogPath + 8];
    snprintf(path, sizeof path, "%s%s", sLogPath, suffix);
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "qor: state: cannot write %s\n", path);
        return;
    }
    State_ForEachRegion(fn, f);
    fclose(f);
}
}  // namespace

u64 Port_StateHash() { return HashParts(false); }

// With depth 3, the state is saved at blank 10, blanks 11 to 13 fill `h1[1]` to `h1[3]`, the
// restore goes back to 10, and 11 to 13 run again and are compared. The end of that re-run is the
// next round's starting point.
void Port_SyncTest(u32 vblank) {
    if (!sCtl) {
        sCtl = static_cast<Ctl *>(calloc(1, sizeof(Ctl)));
        if (!sCtl) NoMemory();
        ReadSettings(*sCtl);
    }
    Ctl &c = *sCtl;
    if (!c.on || vblank < c.from) return;
    Port_RollCan();
    const u64 now = NowNs();
    if (c.phase == kStart) {
        if (!c.roll && !c.snap) c.snap = State_NewSnapshot();
        if (!c.roll && c.depth == 1 && !c.first) c.first = State_NewSnapshot();
        c.phase = kFirstRun;
        c.step = 0;
        Save(c);
        return;
    }
    if (c.phase == kFirstRun) {
        (c.loud ? c.nsLoud : c.nsSilent) += now - c.tPrev;
        (c.loud ? c.nLoud : c.nSilent)++;
        c.step++;
        c.h1[c.step] = HashParts(true);
        if (c.step < c.depth) {
            // `Save` made the first save of the round and each step but the last adds one, so
            // exactly `depth` saves exist when the roll goes back by `depth`.
            if (c.roll) Port_RollSave();
            c.tPrev = NowNs();
            return;
        }
        // The phase and step must change before the restore: execution then continues in `Save`,
        // and the next blank picks its branch from these values.
        c.phase = kReRun;
        c.step = 0;
        c.tLoad = NowNs();
        if (c.roll) Port_RollBack(c.depth);
        // Has to come before the load, which overwrites the first run's result.
        if (c.depth == 1) State_Save(c.first);
        // A second return of that save would mean the first-run snapshot was loaded: never done.
        if (c.phase != kReRun) return;
        State_Load(c.snap);
    }
    // Re-run.
    c.nsLoud += now - c.tPrev;
    c.nLoud++;
    c.step++;
    if (HashParts(true) != c.h1[c.step]) {
        c.bad++;
        if (c.bad <= kBadLinesMax) {
            fprintf(stderr,
                    "sync: blank %u (step %d of %d after the restore): run again from the saved state it ends "
                    "differently\n",
                    vblank, c.step, c.depth);
            if (c.depth == 1 && c.first) ListByteRuns(c.first);
        }
    }
    if (c.step < c.depth) {
        if (c.roll) Port_RollSave();
        c.tPrev = NowNs();
        return;
    }
    Report(c);
    c.phase = kFirstRun;
    c.step = 0;
    // Saves the re-run's end state; with `loud` off this also silences output again for the next
    // first run.
    Save(c);
}

void Port_StateLog(u32 vblank, const void *fight, int fightSize) {
    if (sLogMode < 0) {
        const char *path = Port_GetEnv(Sw::StateHash);
        // Set before the file is opened, so a missing switch or a failed open leaves the log off
        // and isn't tried again on the next blank.
        sLogMode = 0;
        if (path && *path) {
            snprintf(sLogPath, sizeof sLogPath, "%s", path);
            sLog = fopen(sLogPath, "w");
            if (sLog) sLogMode = 1;
            else fprintf(stderr, "qor: state: cannot write the state log %s; no state log\n", sLogPath);
            const char *at = Port_GetEnv(Sw::StateHashAt);
            if (at && *at) sDumpAt = strtol(at, nullptr, 10);
        }
    }
    if (sLogMode != 1) return;
    const u64 fh = fight && fightSize > 0 ? XXH3_64bits(fight, static_cast<size_t>(fightSize)) : 0;
    fprintf(sLog, "%u %016llx %016llx", vblank, static_cast<unsigned long long>(Port_StateHash()),
            static_cast<unsigned long long>(fh));
    if (fight && fightSize > 0) {
        // Mirrors the first 48 bytes of the fight data. The compiler aligns `rnd` to offset 40,
        // leaving 4 unused bytes after `clock`, so changing a field's type or order moves what is
        // read.
        struct {
            s32 hp[2];
            u32 pos[2][3];
            s32 clock;
            u64 rnd;
        } r;
        memset(&r, 0, sizeof r);
        // Shorter fight data leaves the remaining fields zero; longer data is cut here but was
        // hashed in full above.
        memcpy(&r, fight, static_cast<size_t>(fightSize) < sizeof r ? static_cast<size_t>(fightSize) : sizeof r);
        fprintf(sLog, " hp %d %d pos %08x %08x %08x  %08x %08x %08x clock %d rnd %08x%08x", r.hp[0], r.hp[1],
                r.pos[0][0], r.pos[0][1], r.pos[0][2], r.pos[1][0], r.pos[1][1], r.pos[1][2], r.clock,
                static_cast<u32>(r.rnd >> 32), static_cast<u32>(r.rnd));
    }
    const long pad = Port_PadPlayPos();
    if (pad >= 0) fprintf(sLog, " pad %ld", pad);
    fputc('\n', sLog);
    // The side files describe the same moment as the line just written, and the flush puts that
    // line on disk beside them.
    if (static_cast<long>(vblank) == sDumpAt) {
        WriteSideFile(".pages", WritePages);
        WriteSideFile(".dump", WriteDump);
        fflush(sLog);
    }
    if (vblank % kReportEvery == 0) fflush(sLog);
}

// Returns both aids to their unread state, so the next calls read the switches again and the sync
// test begins with a new save.
void State_SyncResetForTest() {
    free(sCtl);
    sCtl = nullptr;
    if (sLog) fclose(sLog);
    sLog = nullptr;
    sLogMode = -1;
    sDumpAt = -1;
}
