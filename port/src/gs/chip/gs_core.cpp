// The emulated GS's front door: lazy start at the first packet, the render thread and its
// jobs, the frozen copy of each frame's chain, the GIF channel, and frame-time statistics.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include "gs/draw/gs_draw.h"
#include "gs/soft/gs_soft.h"
#include "gs_mem.h"
#include "gs_private.h"
#include "gs_vif.h"
#include "gs_vu1.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"

// Takes the game's VIF1 chains, GIF transfers and register writes and runs them either on the
// calling thread or on one render thread. The first packet fixes the mode through gs_on. In
// threaded GPU mode a frame waits for the previous job, copies its chain into sFrozen and posts a
// job; the render thread replays the copy, while GIF transfers and register writes block their
// caller until done. sJob under sLock is the hand-over point: shared job data and the frozen
// buffer change hands only around its return to kJobNone.
u32 gGsFrame;
int gGsTraceFrom;
int gGsTraceDump = -1;
int gGsProbeX = -1, gGsProbeY = -1;
int gGsGpu;
// Points at the software operations until a GPU start succeeds, so drawing has a valid table from
// the beginning.
const GsDrawOps *gGsDraw = GsSoft_Ops();
const GsDrawOps *gGsGpuOps;

namespace {
// Process lifetime: the mode decision (final once made) and the render thread.
struct Mode {
    bool read;
    GsMode mode;
    int on = -1;  // -1 until the first packet
};
Mode sMode;
int sCoresForTest;

// kJobNone is the idle state that the waits test for. kJobHold is set by the render thread itself,
// so that callers also wait while it shows the held picture.
enum Job : int { kJobNone, kJobInit, kJobFrame, kJobHold, kJobReg, kJobGif };

int sThreaded;
std::thread sThread;
std::thread::id sThreadId;
std::mutex sLock;
std::condition_variable sWake, sDone;
std::atomic<int> sJob;       // also read without the lock in wait loops
std::atomic<int> sListDone;  // the current frame job has translated its list
int sStopping, sNetworkWaiting, sInitResult;
u32 sJobTadr, sJobReg, sJobGifQwc;
int sJobResim, sJobGifChain;
u64 sJobRegData;

// Frozen chain: one record per DMA block (qwc, tte, the 4 tag words, the data), so the game
// may overwrite its packet buffers as soon as the hand-off returns. Grows by doubling up to a
// bound that holds the largest chain the walk lets through; rewound every frame.
constexpr size_t kFrozenStart = 1u << 20;  // words
// Upper bound in words: the data bytes divided by 4, plus six header words for each tag.
constexpr size_t kFrozenMax = kGsChainDataMax / 4 + static_cast<size_t>(kGsChainTagMax) * 6;
u32 *sFrozen;
size_t sFrozenSize, sFrozenUsed;
// Once set, the rest of the frame's blocks are refused, so the copy is a leading part of the chain
// without gaps.
bool sFrozenCut;

// Chain-change check ("QOR_GS_RACE"): the chain as handed over and again after drawing.
struct RaceBlock {
    u32 tag, data, qwc, id;
    u64 hash;
};
constexpr int kRaceMax = 8192;
// Table 0 is filled at hand-over and table 1 after drawing; RaceCompare matches them by position.
RaceBlock sRace[2][kRaceMax];
int sRaceCount[2];
int sRaceTable;  // table the recorder fills
bool sRaceOn;

// Frame timing (game thread).
struct Timing {
    // A start of 0 means no frame has been seen yet, so the first call to FrameTime only sets the
    // mark.
    u64 start, sum, worst, sumGame, sumList, sumTex, sumPipe, sumEnd;
    // Starts at the largest value so that the first measured duration replaces it.
    u64 perMin = ~0ull, perMax;
    u32 frames, over;
};
Timing sTime;
struct TimingSwitches {
    bool read, verbose, burn;
    int burnMs;
};
TimingSwitches sTsw;

constexpr u64 kFrameBudgetNs = 33366700;

bool OnRenderThread() { return sThreaded && std::this_thread::get_id() == sThreadId; }

void GpuPreempt() {
    if (gGsGpuOps && gGsGpuOps->interpPreempt) gGsGpuOps->interpPreempt();
}
void GpuHurry(int urgent) {
    if (gGsGpuOps && gGsGpuOps->interpHurry) gGsGpuOps->interpHurry(urgent);
}
void ListStart() {
    if (gGsDraw->listStart) gGsDraw->listStart();
}
int GpuInit() {
    if (!gGsGpuOps || !gGsGpuOps->init) return 0;
    return gGsGpuOps->init();
}

int LogicalCores() {
    if (sCoresForTest > 0) return sCoresForTest;
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// Processors this process may run on (its affinity, so a pinned run counts one).
int UsableCores() {
    if (sCoresForTest > 0) return sCoresForTest;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return LogicalCores();
}

// The idle wait: every call that must not overlap the render thread's work.
void IdleWait() {
    // On the render thread this wait would never end, since the job becomes kJobNone only after
    // that thread has returned from it.
    if (!sThreaded || OnRenderThread()) return;
    GpuPreempt();
    std::unique_lock<std::mutex> lk(sLock);
    sDone.wait(lk, [] { return sJob.load() == kJobNone; });
}

// Setting the environment switch to a non-zero number overrides the saved setting and the core
// count, but not the OpenGL choices, which still refuse the thread. Without the switch, more than
// two cores are needed.
bool WantThread() {
    const char *t = Port_GetEnv(Sw::GsThread);
    if (t && atoi(t) == 0) return false;
    if (!t && Port_Setting("render_thread", 1) == 0) return false;
    const char *api = Port_GetEnv(Sw::GpuApi);
    if (api && (strcmp(api, "gl") == 0 || strcmp(api, "opengl") == 0)) return false;
    if (Port_Setting("gpu_api", 0) == 1) return false;
    if (!t && LogicalCores() <= 2) return false;
    return true;
}

void ReadTraceSwitches() {
    const char *s = Port_GetEnv(Sw::GsFrom);
    gGsTraceFrom = s ? atoi(s) : 0;
    s = Port_GetEnv(Sw::GsDump);
    gGsTraceDump = s ? atoi(s) : -1;
    gGsProbeX = gGsProbeY = -1;
    s = Port_GetEnv(Sw::GsProbe);
    // A half-read pair such as "100" has already changed gGsProbeX, so both coordinates are put
    // back to -1.
    if (s && sscanf(s, "%d,%d", &gGsProbeX, &gGsProbeY) != 2) gGsProbeX = gGsProbeY = -1;
}

// Frozen records of one frame through the VIF, on the render thread.
void RunFrozen() {
    size_t at = 0;
    // Records lie back to back: six header words, then four words for each quadword. A block of 10
    // quadwords takes 46 words, the same step freeze_block uses when writing.
    while (at + 6 <= sFrozenUsed) {
        u32 qwc = sFrozen[at];
        GsVif_BlockRun(sFrozen + at + 2, sFrozen + at + 6, qwc, static_cast<int>(sFrozen[at + 1]));
        at += 6 + static_cast<size_t>(qwc) * 4;
    }
}

// Callback for GsVif_WalkChain that appends one record. It runs on the game thread without the
// lock, which is sound only while no frame job is reading sFrozen.
void freeze_block(u32 tagAddr, u32 dataAddr, u32 qwc, int tte) {
    if (sFrozenCut) return;
    size_t need = 6 + static_cast<size_t>(qwc) * 4;
    if (sFrozenUsed + need > sFrozenSize) {
        size_t size = sFrozenSize ? sFrozenSize : kFrozenStart;
        while (size < sFrozenUsed + need && size < kFrozenMax) size *= 2;
        size = std::min(size, kFrozenMax);
        // realloc leaves the old buffer intact on failure, so the records already copied can still
        // be drawn.
        u32 *grown = size >= sFrozenUsed + need ? static_cast<u32 *>(realloc(sFrozen, size * 4)) : nullptr;
        if (!grown) {  // the walk bounds every chain, so only a failed allocation gets here
            fprintf(stderr, "gs: frame %u: no memory for a copy of the frame's chain (%zu words); the rest is "
                            "dropped\n",
                    gGsFrame, sFrozenUsed + need);
            sFrozenCut = true;
            return;
        }
        sFrozen = grown;
        sFrozenSize = size;
    }
    u32 *rec = sFrozen + sFrozenUsed;
    rec[0] = qwc;
    rec[1] = static_cast<u32>(tte);
    memcpy(rec + 2, Port_Ptr<const u32>(tagAddr), 16);
    if (qwc) memcpy(rec + 6, Port_Ptr<const u32>(dataAddr), static_cast<size_t>(qwc) * 16);
    sFrozenUsed += need;
}

void race_block(u32 tagAddr, u32 dataAddr, u32 qwc, int) {
    int t = sRaceTable;
    // Blocks past the table's end are not recorded, so changes in them go unreported.
    if (sRaceCount[t] >= kRaceMax) return;
    const u32 *tag = Port_Ptr<const u32>(tagAddr);
    u64 h = 0xCBF29CE484222325ull;
    // The order of the words matters to the hash, so swapped words also show up as a change.
    auto mix = [&](u32 w) { h = (h ^ w) * 0x100000001B3ull; };
    for (int i = 0; i < 4; i++) mix(tag[i]);
    const u32 *d = Port_Ptr<const u32>(dataAddr);
    for (u32 i = 0; i < qwc * 4; i++) mix(d[i]);
    sRace[t][sRaceCount[t]++] = {tagAddr, dataAddr, qwc, (tag[0] >> 28) & 7, h};
}

void RaceRecord(int table, u32 tadr, int tte) {
    sRaceTable = table;
    sRaceCount[table] = 0;
    GsVif_WalkChain(tadr, tte, race_block);
}

void RaceCompare(u32 frame) {
    if (sRaceCount[0] != sRaceCount[1])
        fprintf(stderr, "race: frame %u: the list had %u blocks when handed over and %u after drawing\n", frame,
                sRaceCount[0], sRaceCount[1]);
    int n = std::min(sRaceCount[0], sRaceCount[1]), reports = 0;
    // At most six changed blocks are reported per frame, and only positions present in both tables
    // are compared.
    for (int i = 0; i < n && reports < 6; i++) {
        const RaceBlock &a = sRace[0][i], &b = sRace[1][i];
        if (a.hash == b.hash && a.tag == b.tag) continue;
        fprintf(stderr, "race: frame %u: block %u of %u changed while drawn: tag at %08x id %u, %u quadwords of data "
                        "at %08x\n",
                frame, i, n, b.tag, b.id, b.qwc, b.data);
        reports++;
    }
}

// Loop of the render thread. It holds sLock except where it waits or runs long work, and sets sJob
// back to kJobNone only when the work is finished, which is what releases the waiting callers.
void render_thread() {
    std::unique_lock<std::mutex> lk(sLock);
    for (;;) {
        if (sJob.load() == kJobNone) {
            // Tested only when no job is pending, so a posted job is completed before the thread
            // ends.
            if (sStopping) return;
            // The one-millisecond limit brings the thread back regularly to pump window events
            // even when no job arrives.
            auto st = sWake.wait_until(lk, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
            if (st == std::cv_status::timeout && sJob.load() == kJobNone && !sStopping && gGsGpu) {
                // Idle: keep the window's events flowing and the held picture up.
                if (sNetworkWaiting) {
                    // Marks the thread as busy before the lock is released, so a caller's idle
                    // wait covers the back end calls below.
                    sJob = kJobHold;
                    lk.unlock();
                    if (gGsGpuOps->inputPump) gGsGpuOps->inputPump();
                    if (gGsGpuOps->holdFrame) gGsGpuOps->holdFrame();
                    lk.lock();
                    sJob = kJobNone;
                    sDone.notify_all();
                } else {
                    lk.unlock();
                    if (gGsGpuOps->inputPump) gGsGpuOps->inputPump();
                    lk.lock();
                }
            }
            continue;
        }
        switch (sJob.load()) {
        case kJobInit:
            // The GPU back end is started on the thread that will use it. If it fails, the
            // software table is chosen and the thread stays to serve register writes and GIF
            // transfers.
            sInitResult = GpuInit();
            gGsGpu = sInitResult ? 1 : 0;
            gGsDraw = gGsGpu ? gGsGpuOps : GsSoft_Ops();
            break;
        case kJobReg: GsGif_RegWrite(sJobReg, sJobRegData); break;
        case kJobGif:
            // Released during the transfer so that a polling Gs_SyncPath can get the lock and
            // report that the thread is busy.
            lk.unlock();
            Port_GsGifChannel(sJobTadr, sJobGifQwc, sJobGifChain);
            lk.lock();
            break;
        case kJobFrame: {
            gGsResim = sJobResim;
            u32 frame = gGsFrame;
            lk.unlock();
            GpuHurry(0);
            ListStart();
            RunFrozen();
            GsVif_ChainEnd();
            lk.lock();
            // Announced before the in-between pictures are made, so Gs_RenderListWait can return
            // while the job itself is still running.
            sListDone = 1;
            sDone.notify_all();
            lk.unlock();
            if (gGsGpu && gGsGpuOps->interpRun) gGsGpuOps->interpRun();
            if (sRaceOn) {
                RaceRecord(1, sJobTadr, 1);
                RaceCompare(frame);
            }
            lk.lock();
            break;
        }
        default: break;
        }
        sJob = kJobNone;
        sDone.notify_all();
    }
}

void render_stop() {
    if (!sThreaded || OnRenderThread()) return;
    // The current job is finished first; the stop flag is then set under the lock so that the
    // thread cannot miss it between its test and its wait.
    IdleWait();
    {
        std::lock_guard<std::mutex> lk(sLock);
        sStopping = 1;
        sWake.notify_all();
    }
    if (sThread.joinable()) sThread.join();
}

// A job the caller waits for (register write or GIF transfer from another thread).
void SyncJob(int job) {
    GpuPreempt();
    std::unique_lock<std::mutex> lk(sLock);
    sDone.wait(lk, [] { return sJob.load() == kJobNone; });
    sJob = job;
    sWake.notify_all();
    sDone.wait(lk, [] { return sJob.load() == kJobNone; });
}

// Makes the start-up decision at the first packet and returns the stored answer afterwards. Later
// changes to the settings read here have no effect until Gs_ResetForTest.
int gs_on() {
    if (sMode.on >= 0) return sMode.on;
    GsMode mode = Gs_Mode();
    // Stored before the back end starts, so a call arriving here during start-up returns at once
    // instead of starting again.
    sMode.on = mode != kGsModeOff;
    gGs.prmodecont.raw = 1;
    ReadTraceSwitches();
    if (sMode.on) GsKeep_Init();
    // The software path's band threads: read once here, since the game may fall back to it.
    if (sMode.on) GsSoft_SetThreads(Port_Setting("soft_threads", GsSoft_DefaultThreads(UsableCores())));
    gGsGpu = 0;
    gGsDraw = GsSoft_Ops();
    if (!sMode.on || mode != kGsModeGpu) return sMode.on;
    if (!WantThread()) {
        sThreaded = 0;
        gGsGpu = GpuInit() ? 1 : 0;
        gGsDraw = gGsGpu ? gGsGpuOps : GsSoft_Ops();
        return sMode.on;
    }
    sThreaded = 1;
    sStopping = 0;
    {
        std::lock_guard<std::mutex> lk(sLock);
        sListDone = 0;
        sJobTadr = 0;
        sJobResim = gPortResim;
        // Posted before the thread exists, so its first look at sJob finds the work and no wake-up
        // can be lost.
        sJob = kJobInit;
    }
    sThread = std::thread(render_thread);
    sThreadId = sThread.get_id();
    sWake.notify_all();
    GpuPreempt();
    {
        std::unique_lock<std::mutex> lk(sLock);
        // Start-up is synchronous: gGsGpu and gGsDraw are settled by the render thread before this
        // returns.
        sDone.wait(lk, [] { return sJob.load() == kJobNone; });
    }
    static bool registered;
    if (!registered) {
        registered = true;
        // A std::thread that is still joinable when destroyed terminates the program, so it is
        // joined at exit. The static flag keeps a restart after a test reset from registering this
        // twice.
        atexit(render_stop);
    }
    if (gGsGpu && gGsGpuOps->backendIsGl && gGsGpuOps->backendIsGl())
        fputs("qor: render thread: the Vulkan renderer did not start; OpenGL on the thread (the game's own reads "
              "of the picture are left out)\n",
              stderr);
    return sMode.on;
}

void ReadTimingSwitches() {
    if (sTsw.read) return;
    sTsw.verbose = Port_GetEnv(Sw::GsVerbose) != nullptr;
    const char *b = Port_GetEnv(Sw::BurnMs);
    sTsw.burnMs = b ? atoi(b) : 0;
    sTsw.read = true;
}

double Ms(u64 ns) { return static_cast<double>(ns) / 1e6; }

// Measures from the end of the previous call to t1 and takes off the time slept. With 20 ms until
// t0, 5 ms of list and 5 ms slept, work is 20 ms: 15 of game code and 5 of list.
void FrameTime(u64 t0, u64 t1) {
    ReadTimingSwitches();
    Timing &t = sTime;
    GsDrawStats &stats = GsDraw_Stats();
    if (t.start != 0) {
        u64 waited = gPortSleptNs, list = t1 - t0, work;
        // The values are unsigned, so a sleep as long as the frame or longer must give zero work
        // and not a wrapped difference.
        if (waited < t1 - t.start) {
            u64 netWait = Port_NetWaitNs();
            Port_NetWaitNs() = 0;
            gPortSleptNs = 0;
            work = t1 - t.start - waited;
            // A slow frame is printed when verbose, or in a network game when about 100 ms remain
            // after the wait for the other player. The min keeps that subtraction from going below
            // zero.
            if (work > kFrameBudgetNs &&
                (sTsw.verbose || (Port_NetActive() && work - std::min(netWait, work) > 99999999))) {
                fprintf(stderr,
                        "slow: frame %u: %.1f ms = game %.1f ms (of it waiting for the other player %.1f ms) + display "
                        "list %.1f ms; %u new textures (%u pixels), %u new pipelines\n",
                        gGsFrame, Ms(work), Ms(t0 - t.start), Ms(netWait), Ms(list), stats.newTex, stats.newTexPixels,
                        stats.newPipes);
                fprintf(stderr,
                        "slow:   of the display list time: texture decoding %.1f ms, pipeline creation %.1f ms, "
                        "submitting the frame %.1f ms\n",
                        Ms(stats.texNs), Ms(stats.pipeNs), Ms(stats.endNs));
            }
        } else {
            Port_NetWaitNs() = 0;
            gPortSleptNs = 0;
            work = 0;
        }
        stats.newPipes = stats.newTexPixels = stats.newTex = 0;
        if (waited < t0 - t.start) t.sumGame += t0 - t.start - waited;
        t.sumList += list;
        t.sumTex += stats.texNs;
        t.sumPipe += stats.pipeNs;
        t.sumEnd += stats.endNs;
        stats.texNs = stats.pipeNs = stats.endNs = 0;
        // This delay comes after work was computed and before the new start mark, so it lengthens
        // the frame durations without counting as work.
        if (sTsw.burnMs > 0) {
            u64 until = gs_now_ns() + static_cast<u64>(sTsw.burnMs) * 1000000;
            while (gs_now_ns() < until) {
            }
        }
        t.sum += work;
        t.worst = std::max(t.worst, work);
        if (work > kFrameBudgetNs) t.over++;
        if (++t.frames == 60) {
            if (sTsw.verbose) {
                fprintf(stderr, "time: frame %u: work per frame: average %.1f ms, worst %.1f ms, %u of 60 over the "
                                "33.4 ms budget\n",
                        gGsFrame, Ms(t.sum / 60), Ms(t.worst), t.over);
                fprintf(stderr, "time:   of the average: game code %.1f ms, display list %.1f ms (of which: texture "
                                "decoding %.1f, pipeline creation %.1f, ending and submitting the frame %.1f)\n",
                        Ms(t.sumGame / 60), Ms(t.sumList / 60), Ms(t.sumTex / 60), Ms(t.sumPipe / 60),
                        Ms(t.sumEnd / 60));
                fprintf(stderr, "time:   frames lasted %.1f to %.1f ms (33.4 in a fight, 16.7 in the menus)\n",
                        Ms(t.perMin), Ms(t.perMax));
            }
            // Each window of 60 frames starts from zero, whether or not it was printed.
            t.frames = t.over = 0;
            t.sum = t.worst = t.sumGame = t.sumList = t.sumTex = t.sumPipe = t.sumEnd = 0;
            t.perMin = ~0ull;
            t.perMax = 0;
        }
    }
    // Read again so that the printing and the delay above are not charged to the next frame's game
    // code.
    u64 now = gs_now_ns();
    if (t.start != 0) {
        t.perMin = std::min(t.perMin, now - t.start);
        t.perMax = std::max(t.perMax, now - t.start);
    }
    t.start = now;
}

// Runs the chain straight from the game's memory on the calling thread. No copy is needed, because
// the game cannot continue before the walk has ended.
void DirectFrame(u32 tadr, int tte) {
    gGsResim = gPortResim;
    ListStart();
    GsVif_WalkChain(tadr, tte, GsVif_ChainBlock);
    GsVif_ChainEnd();
}
}  // namespace

// Without the variable the answer is GPU or off, depending on gPortDataStripped. An unrecognised
// value selects the software renderer. The first answer is kept.
GsMode Gs_Mode() {
    if (sMode.read) return sMode.mode;
    const char *v = Port_GetEnv(Sw::Gs);
    if (!v) sMode.mode = gPortDataStripped == 1 ? kGsModeGpu : kGsModeOff;
    else if (strcmp(v, "none") == 0 || strcmp(v, "off") == 0 || strcmp(v, "0") == 0) sMode.mode = kGsModeOff;
    else if (strcmp(v, "gpu") == 0) sMode.mode = kGsModeGpu;
    else sMode.mode = kGsModeSoft;
    sMode.read = true;
    return sMode.mode;
}

// A table of the wrong size or version is refused and the previous one stays in place. Null is
// accepted and removes the GPU operations.
int Gs_SetDrawOps(const GsDrawOps *ops) {
    if (ops && ops->size != sizeof(GsDrawOps)) {
        fprintf(stderr, "gs: the draw layer \"%s\" was built for another interface (%u bytes, expected %zu)\n",
                ops->name ? ops->name : "?", ops->size, sizeof(GsDrawOps));
        return 0;
    }
    if (ops && ops->version != kGsDrawOpsVersion) {
        fprintf(stderr, "gs: the draw layer \"%s\" speaks version %u of the interface (expected %u)\n",
                ops->name ? ops->name : "?", ops->version, kGsDrawOpsVersion);
        return 0;
    }
    gGsGpuOps = ops;
    return 1;
}

void Port_GsVif1Chain(u32 tadr, int tte) {
    if (!gs_on()) return;
    if (!gGsGpu) {
        DirectFrame(tadr, tte);
        return;
    }
    // Taken before the wait, so with the thread the list time reported is how long the game was
    // held up by the previous frame.
    u64 t0 = gs_now_ns();
    if (sThreaded) {
        GpuHurry(1);
        IdleWait();  // the previous frame's job, with its in-between pictures, is over
    } else {
        DirectFrame(tadr, tte);
    }
    FrameTime(t0, gs_now_ns());
    if (!sThreaded) return;
    // Changed only after the idle wait, when the render thread is no longer reading it for the
    // previous frame.
    sRaceOn = Port_GetEnv(Sw::GsRace) != nullptr;
    if (sRaceOn) RaceRecord(0, tadr, tte);
    sFrozenUsed = 0;
    sFrozenCut = false;
    // Copying needs no lock here: the previous job is over and the next is not posted until the
    // copy is complete.
    GsVif_WalkChain(tadr, tte, freeze_block);
    std::lock_guard<std::mutex> lk(sLock);
    sJob = kJobFrame;
    // Cleared under the same lock as the job is posted, so a list wait cannot pair the new frame
    // with the old frame's finished flag.
    sListDone = 0;
    sJobTadr = tadr;
    sJobResim = gPortResim;
    sWake.notify_all();
}

void Port_GsGifChannel(u32 addr, u32 qwc, int chain) {
    if (!gs_on()) return;
    if (!sThreaded) GpuPreempt();
    if (sThreaded && !OnRenderThread()) {
        {
            std::lock_guard<std::mutex> lk(sLock);  // arguments are read by the job under the lock
            sJobTadr = addr;
            sJobGifQwc = qwc;
            sJobGifChain = chain;
        }
        SyncJob(kJobGif);
        return;
    }
    gGsResim = gPortResim;
    if (!chain) {
        // Mended: a transfer that reaches outside the game's memory is refused with one line.
        if (!gs_readable(addr, static_cast<u64>(qwc) * 16)) {
            fprintf(stderr, "gs: frame %u: a GIF transfer of %u quadwords at %08x lies outside the game's memory; "
                            "dropped\n",
                    gGsFrame, qwc, addr);
            return;
        }
        Gs_Gif(Port_Ptr<const void>(addr), qwc);
        return;
    }
    // The GIF channel has no call stack: call and ret tags are walked like cnt.
    u32 at = addr;
    u64 bytes = 0;
    // The tag limit also ends a chain that loops through empty tags, which the byte bound would
    // never stop.
    for (u32 n = 0; n < kGsChainTagMax; n++) {
        if (!gs_readable(at, 16)) {
            fprintf(stderr, "gs: frame %u: GIF chain tag %u at %08x lies outside the game's memory; cut there\n",
                    gGsFrame, n, at);
            return;
        }
        if (at & 15) {
            fprintf(stderr, "gs: frame %u: GIF chain tag %u at %08x is not on a quadword boundary; cut there\n",
                    gGsFrame, n, at);
            return;
        }
        u64 raw;
        memcpy(&raw, Port_Ptr<const void>(at), sizeof raw);
        GsDmaTag tag{raw};
        u32 id = static_cast<u32>(tag.id()), n16 = static_cast<u32>(tag.qwc());
        // For ids 0, 3 and 4 the data lies at the tag's address; for the others it follows the tag
        // itself.
        bool ref = id == 0 || id == 3 || id == 4;
        u32 data = ref ? static_cast<u32>(tag.addr()) : at + 16;
        bytes += static_cast<u64>(n16) * 16;
        // The bound is on the running total of the chain. A tag without data skips the address
        // checks, since its address is not read.
        if (bytes > kGsChainDataMax || (n16 && !gs_readable(data, static_cast<u64>(n16) * 16))) {
            fprintf(stderr, "gs: frame %u: GIF chain tag %u at %08x points outside the game's memory or past the "
                            "%llu MiB bound; cut there\n",
                    gGsFrame, n, at, static_cast<unsigned long long>(kGsChainDataMax >> 20));
            return;
        }
        if (n16 && (data & 15)) {
            fprintf(stderr, "gs: frame %u: GIF chain tag %u at %08x points off a quadword boundary (%08x); cut there\n",
                    gGsFrame, n, at, data);
            return;
        }
        if (n16) Gs_Gif(Port_Ptr<const void>(data), n16);
        // These ids end the chain, but only after their own data has been sent.
        if (id == 0 || id == 7) return;
        // A ref tag is followed by the next tag in memory, and id 2 jumps to its address.
        // Otherwise the next tag comes after the data: a tag at 0x1000 with 3 quadwords has data
        // at 0x1010 and its successor at 0x1040.
        at = ref ? at + 16 : id == 2 ? static_cast<u32>(tag.addr()) : data + n16 * 16;
    }
    fprintf(stderr, "gs: frame %u: the GIF chain at %08x has more than %u tags; cut there\n", gGsFrame, addr,
            kGsChainTagMax);
}

// From another thread the write becomes a job and the caller waits, so it lands after the frame
// already posted and in order with the caller's next packet.
void Gs_RegWrite(u32 addr, u64 value) {
    if (sThreaded && !OnRenderThread()) {
        {
            std::lock_guard<std::mutex> lk(sLock);
            sJobReg = addr;
            sJobRegData = value;
        }
        SyncJob(kJobReg);
        return;
    }
    if (!sThreaded) GpuPreempt();
    GsGif_RegWrite(addr, value);
}

// With poll set it returns 1 while a job is pending or running, without waiting for it. Otherwise
// it waits and returns 0, as it does at once without a render thread.
int Gs_SyncPath(int poll) {
    if (!sThreaded || OnRenderThread()) return 0;
    if (!poll) {
        IdleWait();
        return 0;
    }
    std::lock_guard<std::mutex> lk(sLock);
    return sJob.load() != kJobNone ? 1 : 0;
}

int GsGpu_Enabled() { return gGsGpu; }
int Gs_RenderThreaded() { return sThreaded; }
int Gs_OnRenderThread() { return OnRenderThread() ? 1 : 0; }
void Gs_RenderIdle() { IdleWait(); }

void Gs_RenderListWait() {
    if (!sThreaded || OnRenderThread()) return;
    std::unique_lock<std::mutex> lk(sLock);
    // Only an untranslated frame job holds the caller; other jobs and the in-between pictures do
    // not.
    sDone.wait(lk, [] { return !(sJob.load() == kJobFrame && sListDone.load() == 0); });
}

void Gs_NetworkWait(int waiting) {
    {
        std::lock_guard<std::mutex> lk(sLock);
        sNetworkWaiting = waiting ? 1 : 0;
    }
    // With the render thread, the idle loop keeps the picture up by itself. Without it, the held
    // frame is shown once here, on the caller's thread.
    if (waiting && !sThreaded && gGsGpu && gGsGpuOps->holdFrame) gGsGpuOps->holdFrame();
}

void Gs_SetCoreCountForTest(int cores) { sCoresForTest = cores; }

void Gs_ResetForTest() {
    // The thread must be gone before the state it uses is cleared. The frozen buffer keeps its
    // memory for the next start, and the core count set for tests also stays.
    render_stop();
    sThread = std::thread();
    sThreaded = 0;
    sStopping = 0;
    sNetworkWaiting = 0;
    sJob = kJobNone;
    sListDone = 0;
    // Puts on back to -1, so the next packet goes through start-up again.
    sMode = Mode{};
    gGsGpu = 0;
    gGsDraw = GsSoft_Ops();
    sFrozenUsed = 0;
    sFrozenCut = false;
    sTime = Timing{};
    sTsw = TimingSwitches{};
    sRaceOn = false;
    gGsFrame = 0;
    gGsTraceFrom = 0;
    gGsTraceDump = -1;
    gGsProbeX = gGsProbeY = -1;
    gGsMainFbp = -1;
    GsGif_ResetForTest();
    GsVif_ResetForTest();
    GsMem_ResetForTest();
    GsSoft_ResetForTest();
    GsVu1_ResetForTest();
    GsKeep_ResetForTest();
}
