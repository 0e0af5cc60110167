// Replay clips: one capture of the renderer's small picture (the render thread's hand-off, and
// the conversion on the capture's worker), the GIF of 300 frames at full rate, and the decoding
// of a downloaded 300-frame preview (after the reply pump, outside rankedLock). Budgets are
// shares of the two-fighter battle frame (battle_frame's BM_BattleUpdateAndDraw/2), measured
// first in the same run (BM_BattleFrameReference, its median over repetitions): 0.5 % of one for
// the render thread's part of a capture, 30 of them for the GIF and for the preview. A run
// without the reference (a filter) takes the frame's 0.25 ms aim instead; "frame_us" shows the
// frame used. The GIF is written and the preview decoded on a few threads, so their budgets are
// taken in wall time; "cpu_ms" and "cpu_ms_total" are the CPU of all the process's threads for
// one of them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

#include "battle_frame_world.h"
#include "bench_budget.h"
#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online/replay_clip.h"
#include "port/online/replay_clip.h"

namespace {

constexpr double kCaptureShare = 0.005, kClipFrames = 30;
constexpr double kFrameAimUs = 250;

// The reference's CPU time per frame, one entry a repetition.
std::vector<double> gFrameUs;

void BM_BattleFrameReference(benchmark::State &state) {
    double us = 0;
    battle_frame::BattleFrame_Run(state, &us);
    if (us > 0) gFrameUs.push_back(us);
}
BENCHMARK(BM_BattleFrameReference)->Arg(2)->Unit(benchmark::kMicrosecond);

// The reference's median, else the aim; shown as "frame_us".
double FrameUs(benchmark::State &state) {
    double frameUs = kFrameAimUs;
    if (!gFrameUs.empty()) {
        std::vector<double> sorted = gFrameUs;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        frameUs = sorted[sorted.size() / 2];
    }
    state.counters["frame_us"] = frameUs;
    return frameUs;
}

void FrameBudget(benchmark::State &state, double frames) { Bench_Budget(state, frames * FrameUs(state)); }

// A picture with the detail of a fight: smooth areas, edges and some noise, moving with `f`.
std::vector<u8> Picture(u32 f) {
    std::vector<u8> px(krvonline::kClipPixels * 4);
    u32 seed = f * 2654435761u + 1;
    for (int i = 0; i < krvonline::kClipPixels; i++) {
        const int x = i % krvonline::kClipW, y = i / krvonline::kClipW;
        seed = seed * 1103515245u + 12345u;
        const bool fighter =
            (x - 40 - static_cast<int>(f % 60)) * (x - 40 - static_cast<int>(f % 60)) + (y - 50) * (y - 50) < 300;
        px[4 * i] = static_cast<u8>(fighter ? 220 : x + (seed >> 29));
        px[4 * i + 1] = static_cast<u8>(fighter ? 60 : y * 2);
        px[4 * i + 2] = static_cast<u8>(fighter ? 40 : 120 + (seed >> 28));
        px[4 * i + 3] = 255;
    }
    return px;
}

void Capture(u32 frames) {
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    for (u32 f = 0; f < frames; f++) krvonline::ClipCaptureForTest(Port_QuelmCaptureEpoch(), Picture(f).data());
}

double NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// What the render thread does for a capture: the check that the last picture was let go (its
// buffer is then unmapped) and the hand-off of the next. Timed by hand around those two calls,
// clock reads included; the conversion on the worker is waited for outside the timing (it wakes
// the worker, as the renderer never does). "taken" is the share of hand-offs that were taken.
void BM_QuelmCaptureFrame(benchmark::State &state) {
    Capture(1);
    const std::vector<u8> px = Picture(7);
    u64 taken = 0;
    for (auto _ : state) {
        const double from = NowNs();
        benchmark::DoNotOptimize(Port_QuelmCaptureBusy());
        taken += static_cast<u64>(Port_QuelmCaptureFrame(Port_QuelmCaptureEpoch(), px.data()));
        const double to = NowNs();
        state.SetIterationTime((to - from) * 1e-9);
        Port_QuelmCaptureWait();
    }
    state.counters["taken"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
    krvonline::ClipResetForTest();
    FrameBudget(state, kCaptureShare);
}
BENCHMARK(BM_QuelmCaptureFrame)->UseManualTime()->Iterations(20000);

// The worker's conversion of one picture into the ring (under the capture's lock), run here on
// the benchmark's thread: off the render thread, so no budget; "frame_share" is its wall time's
// share of the battle frame in per cent.
void BM_QuelmCaptureConvert(benchmark::State &state) {
    Capture(1);
    const std::vector<u8> px = Picture(7);
    const u32 epoch = Port_QuelmCaptureEpoch();
    const double from = NowNs();
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::ClipStoreForTest(epoch, px.data()));
    const double ns = (NowNs() - from) / static_cast<double>(state.iterations());
    krvonline::ClipResetForTest();
    state.counters["frame_share"] = ns * 1e-3 / FrameUs(state) * 100;
}
BENCHMARK(BM_QuelmCaptureConvert);

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// While the capture goes on (the frames are copied under the capture's lock first).
void BM_EncodeClip300(benchmark::State &state) {
    Capture(300);
    const double cpu = ProcessCpuMs();
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::encodeClip(1));
    state.counters["cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu, benchmark::Counter::kAvgIterations);
    FrameBudget(state, kClipFrames);
}
BENCHMARK(BM_EncodeClip300)->UseRealTime()->Unit(benchmark::kMillisecond);

// The match's end: the capture has stopped and the ring is read in place.
void BM_FinishClip300(benchmark::State &state) {
    Capture(300);
    const double cpu = ProcessCpuMs();
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::finishClip());
    state.counters["cpu_ms"] = benchmark::Counter(ProcessCpuMs() - cpu, benchmark::Counter::kAvgIterations);
    FrameBudget(state, kClipFrames);
}
BENCHMARK(BM_FinishClip300)->UseRealTime()->Unit(benchmark::kMillisecond);

// The decoding reads its frames on a few threads: the budget is on the wall time, and
// "cpu_ms_total" is the CPU time of all threads for one decoding.
void BM_DecodePreview300(benchmark::State &state) {
    Capture(300);
    const std::vector<u8> gif = krvonline::encodeClip(1);
    const std::string text = krvonline::profileBase64(gif.data(), gif.size());
    krvonline::DecodedPreview clip;
    const double cpuFrom = ProcessCpuMs();
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::decodeQuelmPreview(text, clip));
    state.counters["cpu_ms_total"] =
        benchmark::Counter((ProcessCpuMs() - cpuFrom) / static_cast<double>(state.iterations()));
    FrameBudget(state, kClipFrames);
}
BENCHMARK(BM_DecodePreview300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
