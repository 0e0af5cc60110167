// The replay clip's costs: one capture of a renderer picture (render thread), and the GIF of a
// full 300-frame clip. Budgets: 0.5 % of a two-fighter battle frame (battle_frame's
// BM_BattleUpdateAndDraw/2, 250 us) for the capture; 30 such frames for the encoding, which runs
// once after a match.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_budget.h"
#include "online/replay_clip.h"
#include "port/online/replay_clip.h"

namespace {

constexpr double kFrameUs = 250;

std::vector<u8> Picture(u32 seed) {
    std::vector<u8> px(krvonline::kClipPixels * 4);
    for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u8>((i * 37 + seed * 11) ^ (i >> 7));
    return px;
}

void BM_QuelmCaptureFrame(benchmark::State &state) {
    krvonline::ClipBegin();
    const u32 epoch = Port_QuelmCaptureEpoch();
    const std::vector<u8> px = Picture(1);
    for (auto _ : state) Port_QuelmCaptureFrame(epoch, px.data());
    krvonline::ClipStop();
    Bench_Budget(state, kFrameUs * 0.005);
}
BENCHMARK(BM_QuelmCaptureFrame);

// A fight-like clip: frames that change a little from one to the next.
void BM_EncodeClip300(benchmark::State &state) {
    krvonline::ClipBegin();
    const u32 epoch = Port_QuelmCaptureEpoch();
    for (u32 f = 0; f < 320; f++) Port_QuelmCaptureFrame(epoch, Picture(f / 8).data());
    krvonline::ClipStop();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<u8> gif = krvonline::encodeClip(1);
        bytes = gif.size();
        benchmark::DoNotOptimize(gif.data());
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
    Bench_Budget(state, kFrameUs * 30);
}
BENCHMARK(BM_EncodeClip300)->Unit(benchmark::kMillisecond);

}  // namespace
