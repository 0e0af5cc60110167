// ADX decoding speed in times real time: a stereo 44,100 Hz file of ten seconds with varied
// nibbles and scales, decoded call by call as the stream callback does (with and without pans),
// and the speed-follow stretch on top of it.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/adx_builder.h"
#include "audio/snd_adx.h"

namespace {
constexpr uint32_t kRate = 44100, kSeconds = 10;

const std::string &File() {
    // The static initialiser runs once, so the building is not repeated for later benchmarks, and
    // the bytes stay in place for the decoders that are given pointers into them.
    static std::string file = [] {
        AdxSpec spec;
        spec.channels = 2;
        spec.rate = kRate;
        spec.total = kRate * kSeconds;
        spec.cutoff = 500;
        std::string frames;
        uint32_t x = 12345;
        for (uint32_t b = 0; b < spec.total / 32; b++)
            for (int ch = 0; ch < 2; ch++) {
                std::string f(18, '\0');
                // A frame is a two-byte scale and 16 bytes holding 32 four-bit samples. With the
                // high byte left zero, the scale runs from 40 to 239 and starts over every 200
                // blocks.
                f[1] = static_cast<char>(40 + b % 200);
                // The fixed seed gives every run the same data. Bits 16 to 23 are taken because
                // the lowest bits of such a generator repeat after very few steps.
                for (int i = 2; i < 18; i++) f[i] = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
                frames += f;
            }
        return AdxBuild(spec, frames);
    }();
    return file;
}

AdxDecoder Open() {
    const std::string &f = File();
    AdxHeader h;
    Adx_ReadHeader(reinterpret_cast<const u8 *>(f.data()), f.size(), &h);
    AdxDecoder d;
    Adx_Open(&d, reinterpret_cast<const u8 *>(f.data()), f.size(), h);
    return d;
}

void Report(benchmark::State &state, int64_t frames) {
    // kIsRate divides by the elapsed time: 441,000 frames decoded in 0.1 s count as 10 s of sound,
    // so 100.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_AdxDecode(benchmark::State &state) {
    AdxDecoder d = Open();
    d.pan[0] = d.pan[1] = static_cast<int>(state.range(0));
    static s16 out[kAdxDecodeFrames * 2];
    int64_t frames = 0;
    for (auto _ : state) {
        int n = Adx_Decode(&d, 0, out);
        // At the end of the file the position goes back to the start and the call is repeated, so
        // that an iteration doesn't time an empty decode.
        if (n == 0) d.pos = 0, n = Adx_Decode(&d, 0, out);
        benchmark::DoNotOptimize(out);
        frames += n;
    }
    Report(state, frames);
}
BENCHMARK(BM_AdxDecode)->Arg(kAdxPanUnset)->Arg(5);

// Feeds Stretch_Hop from the decoder passed as user, rewinding at the end so the input doesn't run
// dry.
int Pull(void *user, s16 *out) {
    AdxDecoder *d = static_cast<AdxDecoder *>(user);
    int n = Adx_Decode(d, 0, out);
    if (n == 0) d->pos = 0, n = Adx_Decode(d, 0, out);
    return n;
}

void BM_AdxStretch1140(benchmark::State &state) {
    AdxDecoder d = Open();
    static AdxStretch st;
    static s16 out[kStretchInFrames * 2];
    int64_t frames = 0;
    for (auto _ : state) {
        int n = Stretch_Hop(&st, kRate, 1140, Pull, &d, out, nullptr);
        benchmark::DoNotOptimize(out);
        frames += n;
    }
    Report(state, frames);
}
BENCHMARK(BM_AdxStretch1140);
}  // namespace
