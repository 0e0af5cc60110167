// Texture decode workers: bands of 16 rows claimed by atomic fetch-and-add, so each output row
// is written by exactly one thread and no lock is held while converting.
#include "gs_texdecode.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "gs/chip/gs_mem.h"
#include "port/core/env.h"

namespace {
constexpr u32 kBand = 16;
// As many texels as 128 x 128; below this TexDecode_Run converts on the calling thread and spares
// waking the pool.
constexpr u32 kPoolMinTexels = 16384;

// Process lifetime: the pool starts at the first conversion; workers are never stopped, so
// what they wait on is never destroyed either (a condition destroyed under its waiters at
// process exit would hang the exit).
struct Pool {
    std::mutex lock;
    std::condition_variable wake, done;
};
Pool &P() {
    static Pool *pool = new Pool;
    return *pool;
}
int sDecWorkers = -1;
std::once_flag sDecStart;
// These statics describe a single conversion, so two threads must not be inside TexDecode_Run at
// the same time.
const TexDecode *sDecJob;
u32 sDecGen;
std::atomic<u32> sDecNext;
u32 sDecBusy;
std::atomic<u32> sWorkerBands;

void TakeBands(const TexDecode *job, bool worker) {
    // Each fetch_add claims 16 rows, and a claim at or past th ends the loop. With th 40 the bands
    // are rows 0-15, 16-31 and 32-39.
    for (u32 y0 = sDecNext.fetch_add(kBand); y0 < job->th; y0 = sDecNext.fetch_add(kBand)) {
        TexDecode_Rows(job, y0, y0 + kBand < job->th ? y0 + kBand : job->th);
        if (worker) sWorkerBands.fetch_add(1, std::memory_order_relaxed);
    }
}

void tex_decode_worker() {
    u32 seen = 0;
    for (;;) {
        const TexDecode *job;
        u32 g;
        {
            std::unique_lock<std::mutex> lk(P().lock);
            // The changed number tells a new job from a spurious wake-up, and a worker that starts
            // late still sees it and takes part.
            P().wake.wait(lk, [&] { return sDecGen != seen; });
            g = sDecGen;
            job = sDecJob;
        }
        TakeBands(job, true);
        {
            std::lock_guard<std::mutex> lk(P().lock);
            // Every worker reports back, even one that got no band, because the job and its
            // palette belong to the caller and may vanish once the count is 0.
            if (--sDecBusy == 0) P().done.notify_all();
        }
        seen = g;
    }
}

void StartPool() {
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    int n = TexDecode_PoolSize(Port_GetEnv(Sw::TexThreads), cores > 0 ? static_cast<int>(cores) : 1);
    int made = 0;
    for (; made < n; made++) {
        try {
            std::thread(tex_decode_worker).detach();
        } catch (const std::system_error &) {
            break;  // a smaller pool (at worst none) still converts everything
        }
    }
    std::lock_guard<std::mutex> lk(P().lock);
    sDecWorkers = made;
}
}  // namespace

int TexDecode_PoolSize(const char *env, int cores) {
    // 8 cores give 6 workers, 2 cores give 0 (the caller converts alone) and 16 cores give 14, cut
    // to 7.
    long n = env ? strtol(env, nullptr, 10) : static_cast<long>(cores) - 2;
    return n < 0 ? 0 : n > 7 ? 7 : static_cast<int>(n);
}

void TexDecode_Rows(const TexDecode *job, u32 y0, u32 y1) {
    for (u32 y = y0; y < y1; y++) {
        u32 *out = job->px + static_cast<size_t>(y) * job->tw;
        for (u32 x = 0; x < job->tw; x++) {
            u32 v = Gs_VramRead(job->tbp, job->tbw, job->psm, x, y);
            if (job->bits == 8) out[x] = job->lut[v & 0xFF];
            else if (job->bits == 4) out[x] = job->lut[v & 0x0F];
            else out[x] = Gs_Expand(v, job->psm);
        }
    }
}

void TexDecode_Palette(u32 cbp, u32 cpsm, u32 bits, u32 *lut) {
    if (bits == 8) {
        for (u32 i = 0; i < 256; i++) {
            // Index 8 is read from position 16 (x 0, y 1) and index 16 from position 8 (x 8, y 0).
            u32 o = (i & 0xE7) | ((i * 2) & 0x10) | ((i / 2) & 0x08);
            lut[i] = Gs_Expand(Gs_VramRead(cbp, 1, cpsm, o % 16, o / 16), cpsm);
        }
    } else {
        for (u32 i = 0; i < 16; i++) lut[i] = Gs_Expand(Gs_VramRead(cbp, 1, cpsm, i % 8, i / 8), cpsm);
    }
}

void TexDecode_Run(TexDecode *job, u32 cbp, u32 cpsm) {
    u32 lut[256];
    if (job->bits <= 8) {
        TexDecode_Palette(cbp, cpsm, job->bits, lut);
        job->lut = lut;
    }
    std::call_once(sDecStart, StartPool);
    if (sDecWorkers == 0 || job->tw * job->th < kPoolMinTexels) {
        TexDecode_Rows(job, 0, job->th);
        return;
    }
    {
        std::lock_guard<std::mutex> lk(P().lock);
        sDecJob = job;
        sDecNext = 0;
        sDecGen++;
        // The whole pool is counted before it is woken, so the wait below cannot end before each
        // worker is done with this job.
        sDecBusy = static_cast<u32>(sDecWorkers);
    }
    P().wake.notify_all();
    // The caller converts bands too, so the work goes on while workers are slow to wake.
    TakeBands(job, false);
    std::unique_lock<std::mutex> lk(P().lock);
    P().done.wait(lk, [] { return sDecBusy == 0; });
}

int TexDecode_Workers() {
    std::lock_guard<std::mutex> lk(P().lock);
    return sDecWorkers;
}

u32 TexDecode_WorkerBands() { return sWorkerBands.load(); }
