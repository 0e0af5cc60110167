// Replay clips: one capture of the renderer's small picture (render thread), the GIF of 300
// frames at full rate, and the decoding of a downloaded 300-frame preview (inside the reply pump,
// under rankedLock). Budgets from a two-fighter battle frame (battle_frame's
// BM_BattleUpdateAndDraw/2, 0.25 ms): 0.5 % of one for a capture (1.25 us), 30 of them (7.5 ms)
// for the GIF and for the preview.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_budget.h"
#include "online/profile_codec.h"
#include "online/quelm_tube.h"
#include "online/replay_clip.h"
#include "port/online/replay_clip.h"

namespace {

constexpr double kCaptureBudgetUs = 1.25;
constexpr double kClipBudgetUs = 7500;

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
    for (u32 f = 0; f < frames; f++) Port_QuelmCaptureFrame(Port_QuelmCaptureEpoch(), Picture(f).data());
}

void BM_QuelmCaptureFrame(benchmark::State &state) {
    Capture(1);
    const std::vector<u8> px = Picture(7);
    for (auto _ : state) Port_QuelmCaptureFrame(Port_QuelmCaptureEpoch(), px.data());
    krvonline::ClipResetForTest();
    Bench_Budget(state, kCaptureBudgetUs);
}
BENCHMARK(BM_QuelmCaptureFrame);

void BM_EncodeClip300(benchmark::State &state) {
    Capture(300);
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::encodeClip(1));
    Bench_Budget(state, kClipBudgetUs);
}
BENCHMARK(BM_EncodeClip300)->Unit(benchmark::kMillisecond);

void BM_DecodePreview300(benchmark::State &state) {
    Capture(300);
    const std::vector<u8> gif = krvonline::encodeClip(1);
    const std::string text = krvonline::profileBase64(gif.data(), gif.size());
    krvonline::DecodedPreview clip;
    for (auto _ : state) benchmark::DoNotOptimize(krvonline::decodeQuelmPreview(text, clip));
    Bench_Budget(state, kClipBudgetUs);
}
BENCHMARK(BM_DecodePreview300)->Unit(benchmark::kMillisecond);

}  // namespace
