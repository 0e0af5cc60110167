// The movie decoder's speed: pictures a second for streams of the movies' size and a little
// wider, busy content at two quantiser scales, decoded to RGBA from memory.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_budget.h"
#include "../tests/support/mpeg2_writer.h"
#include "port/movie/mpeg2.h"

namespace {
std::string Stream(int w, int h, int q, int pictures) {
    Mpeg2WSpec s;
    s.width = w;
    s.height = h;
    s.qCode = q;
    s.intraVlc = 1;
    std::vector<Mpeg2WPicture> pics;
    for (int i = 0; i < pictures; i++) pics.push_back(Mpeg2W_Busy(w, h, static_cast<uint32_t>(i + 1)));
    return Mpeg2W_Program(Mpeg2W_Elementary(s, pics));
}

// Each stream holds four pictures; movies show 29.97 pictures a second, so decoding keeps up
// when a picture takes under one 33,367 us picture period.
constexpr int kPicturesPerStream = 4;
constexpr double kMoviePictureUs = 33367;

void BM_DecodePictures(benchmark::State &state) {
    int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string ps = Stream(w, h, static_cast<int>(state.range(2)), kPicturesPerStream);
    std::vector<u8> rgba(static_cast<size_t>(w) * h * 4);
    int64_t pictures = 0;
    for (auto _ : state) {
        Mpeg2 *m = Mpeg2_OpenMemory(reinterpret_cast<const u8 *>(ps.data()), ps.size());
        while (Mpeg2_Next(m, rgba.data(), rgba.size())) pictures++;
        Mpeg2_Close(m);
    }
    state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ps.size()));
    Bench_Budget(state, kPicturesPerStream * kMoviePictureUs);
}
BENCHMARK(BM_DecodePictures)->Args({512, 448, 2})->Args({512, 448, 8})->Args({640, 448, 4})->Unit(benchmark::kMillisecond);
}  // namespace
