// The tag-team menu's background movie. A worker decodes the intro and then the loop file, paced
// at 24000/1001 pictures a second, into two pictures it swaps; the renderer's thread asks for the
// newest picture each frame it shows the background and gets a copy only when it is new. Nobody
// asking for half a second ends the worker; the next request starts it again.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <SDL3/SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/movie/mpeg2.h"
#include "port/overlay/tag_menu_movie.h"

namespace {
constexpr size_t kPictureBytes = static_cast<size_t>(kTagMovieW) * kTagMovieH * 4;
constexpr u64 kIdleNs = 500000000;          // requests paused this long end the worker
constexpr u64 kLateNs = 85000000;           // publishing this far behind moves the schedule
constexpr u64 kPeriodNum = 1001000000000ull, kPeriodDen = 24000;  // ns per picture, as a fraction
constexpr int kWorkerNice = 10;
constexpr u8 kHalfAlpha = 128;
constexpr int kPathMax = 1200;

// Guarded by `lock`: what the worker and the renderer's thread share.
struct Movie {
    std::mutex lock;
    std::condition_variable wake;
    u8 *ready;   // the newest picture, one of the worker's two
    u32 serial;  // pictures published since the worker started
    u64 touched;  // ns of the latest request
    bool stop, finished, failed;
    char intro[kPathMax], loop[kPathMax];
};
// Made on first use and never freed: a worker still running when the process ends must not find
// its mutex destroyed under it.
Movie *sMoviePtr;
std::atomic<int> sMovieRestart;

// Renderer's thread only.
std::thread *sThread;
bool sRunning;
u8 *(*sSource)(u32 *, u32 *, u32 *);
char sFolder[kPathMax];
bool sFolderSet;

Movie *MovieState() {
    if (!sMoviePtr) sMoviePtr = new (std::nothrow) Movie{};
    return sMoviePtr;
}

u64 NowNs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

u64 DueNs(u64 origin, u64 index) { return origin + index * kPeriodNum / kPeriodDen; }

bool IsFile(const char *path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

u8 Clamp(int v) { return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The next 1280 x 720 picture of the open stream into rgba; false at its end or on another size.
bool NextPicture(Mpeg2 *m, u8 *rgba) {
    Mpeg2Planes p{};
    if (!Mpeg2_NextPlanes(m, &p) || p.width != kTagMovieW || p.height != kTagMovieH) return false;
    TagMenuMovie_Colours(p.y, p.cb, p.cr, p.lumaStride, p.chromaStride, p.width, p.height, rgba);
    return true;
}

void Worker(Movie &mv) {
    pthread_setname_np(pthread_self(), "Tag menu movie");
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
    char intro[kPathMax], loop[kPathMax];
    {
        std::lock_guard<std::mutex> g(mv.lock);
        memcpy(intro, mv.intro, sizeof intro);
        memcpy(loop, mv.loop, sizeof loop);
    }
    Mpeg2 *m = Mpeg2_Open(intro);
    u8 *front = m ? static_cast<u8 *>(malloc(kPictureBytes)) : nullptr;
    u8 *back = front ? static_cast<u8 *>(malloc(kPictureBytes)) : nullptr;
    bool failed = !back;
    if (front) {
        memset(front, 0, kPictureBytes);
        std::lock_guard<std::mutex> g(mv.lock);
        mv.ready = front;
    }
    u64 frames = 0, origin = 0, index = 0, decodeSum = 0, decodeMax = 0;
    u32 loops = 0;
    while (!failed) {
        {
            std::unique_lock<std::mutex> g(mv.lock);
            const u64 now = NowNs();
            if (mv.stop || now - mv.touched > kIdleNs) break;
            if (origin) {
                const u64 due = DueNs(origin, index);
                if (now < due) {
                    const u64 ms = (due - now + 999999) / 1000000;
                    mv.wake.wait_for(g, std::chrono::milliseconds(ms));
                    continue;
                }
            }
        }
        const u64 t0 = NowNs();
        bool ok = NextPicture(m, back);
        if (!ok) {
            // The intro (or a pass of the loop) has ended: the loop file from its start.
            Mpeg2_Close(m);
            m = Mpeg2_Open(loop);
            loops++;
            ok = m && NextPicture(m, back);
        }
        if (!ok) {
            failed = true;
            break;
        }
        const u64 t1 = NowNs();
        decodeSum += t1 - t0;
        decodeMax = std::max(decodeMax, t1 - t0);
        frames++;
        {
            std::lock_guard<std::mutex> g(mv.lock);
            std::swap(back, mv.ready);
            mv.serial++;
        }
        if (!origin) {
            origin = t1;
            index = 0;
        } else if (t1 > DueNs(origin, index) + kLateNs) {
            origin = t1 - (DueNs(origin, index) - origin);  // this picture on time again
        }
        index++;
    }
    Mpeg2_Close(m);
    u8 *shown;
    {
        std::lock_guard<std::mutex> g(mv.lock);
        shown = mv.ready;  // the other of the two pictures (or null)
        mv.ready = nullptr;
        mv.serial = 0;
        mv.finished = true;
        mv.failed = failed;
    }
    free(shown);
    free(back);
    if (Port_EnvOn(Sw::TagMovieAudit)) {
        const unsigned long long avg = frames ? decodeSum / frames / 1000 : 0;
        TEST_LINE(TagMenuMovieAudit, static_cast<unsigned long long>(frames), loops, avg,
                  static_cast<unsigned long long>(decodeMax / 1000), static_cast<int>(kPictureBytes));
    }
}

void Join() {
    if (sRunning) {
        sThread->join();
        delete sThread;
        sThread = nullptr;
    }
    sRunning = false;
}

void StopWorker() {
    if (!sRunning) return;
    Movie &m = *sMoviePtr;
    {
        std::lock_guard<std::mutex> g(m.lock);
        m.stop = true;
    }
    m.wake.notify_all();
    Join();
}

bool WorkerFinished() {
    std::lock_guard<std::mutex> g(sMoviePtr->lock);
    return sMoviePtr->finished;
}
}  // namespace

void TagMenuMovie_Colours(const u8 *y, const u8 *cb, const u8 *cr, int lumaStride, int chromaStride, int w, int h,
                          u8 *rgba) {
    // The luma term of every value, made once.
    static const struct Luma {
        int v[256];
        Luma() {
            for (int i = 0; i < 256; i++) v[i] = 76309 * (i - 16);
        }
    } kLuma;
    for (int j = 0; j < h; j++) {
        const u8 *yr = y + static_cast<size_t>(j) * static_cast<size_t>(lumaStride);
        const size_t co = static_cast<size_t>(j / 2) * static_cast<size_t>(chromaStride);
        const u8 *ur = cb + co, *vr = cr + co;
        u8 *out = rgba + static_cast<size_t>(j) * static_cast<size_t>(w) * 4;
        for (int i = 0; i < w; i += 2) {
            // Two pixels share their chroma.
            const int u = ur[i >> 1] - 128, v = vr[i >> 1] - 128;
            const int r = 104597 * v, g = -25675 * u - 53279 * v, b = 132201 * u;
            for (int k = 0; k < 2 && i + k < w; k++) {
                const int l = kLuma.v[yr[i + k]];
                out[0] = Clamp((l + r) >> 16);
                out[1] = Clamp((l + g) >> 16);
                out[2] = Clamp((l + b) >> 16);
                out[3] = kHalfAlpha;
                out += 4;
            }
        }
    }
}

void Port_TagMenuMovieBegin() { sMovieRestart.store(1); }

u8 *TagMenuMovie_Pixels(u32 *width, u32 *height, u32 *serial) {
    if (sSource) return sSource(width, height, serial);
    *width = kTagMovieW;
    *height = kTagMovieH;
    if (sMovieRestart.exchange(0)) {
        StopWorker();
        *serial = 0;
    }
    if (sRunning && WorkerFinished()) Join();
    Movie *movie = MovieState();
    if (!movie) return nullptr;
    Movie &mv = *movie;
    std::unique_lock<std::mutex> g(mv.lock);
    const u64 now = NowNs();
    // A movie that could not start is looked for again only after requests paused.
    if (!sRunning && mv.failed && now - mv.touched <= kIdleNs) {
        mv.touched = now;
        return nullptr;
    }
    mv.touched = now;
    if (!sRunning) {
        const char *base = sFolderSet ? sFolder : SDL_GetBasePath();
        if (!base) base = "";
        const int a = snprintf(mv.intro, sizeof mv.intro, "%smko/ui/tag_ui_intro.pss", base);
        const int b = snprintf(mv.loop, sizeof mv.loop, "%smko/ui/tag_ui_loop.pss", base);
        if (a < 0 || b < 0 || a >= kPathMax || b >= kPathMax || !IsFile(mv.intro) || !IsFile(mv.loop)) {
            mv.failed = true;
            return nullptr;
        }
        mv.stop = mv.finished = mv.failed = false;
        mv.serial = 0;
        *serial = 0;
        try {
            sThread = new std::thread(Worker, std::ref(mv));
        } catch (...) {  // no thread or no memory: no movie, tried again after a pause
            sThread = nullptr;
            mv.failed = true;
        }
        sRunning = sThread != nullptr;
        return nullptr;
    }
    if (!mv.serial || mv.serial == *serial || !mv.ready) return nullptr;
    u8 *copy = static_cast<u8 *>(malloc(kPictureBytes));
    if (!copy) return nullptr;
    memcpy(copy, mv.ready, kPictureBytes);
    *serial = mv.serial;
    return copy;
}

void TagMenuMovie_Maintain() {
    if (sRunning && WorkerFinished()) Join();
}

void TagMenuMovie_Stop() { StopWorker(); }

void TagMenuMovie_SetSourceForTest(u8 *(*pixels)(u32 *, u32 *, u32 *)) { sSource = pixels; }

void TagMenuMovie_SetFolderForTest(const char *folder) {
    sFolderSet = folder != nullptr;
    snprintf(sFolder, sizeof sFolder, "%s", folder ? folder : "");
    if (Movie *m = MovieState()) {
        std::lock_guard<std::mutex> g(m->lock);
        m->failed = false;
        m->touched = 0;
    }
}

int TagMenuMovie_WorkerForTest() { return sRunning ? 1 : 0; }
