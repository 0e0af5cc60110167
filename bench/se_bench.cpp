// The effect mixer with 48 looping voices at mixed pitches, in CPU time per second of 48 kHz
// output (the same pieces the stream callback mixes), with the heap allocations made while mixing
// (expected 0); and the first-use decode of a 60 s emote clip (MP3, 44.1 kHz stereo) to mono
// 32 kHz, which runs on the game thread. The mixer's budget: 5 % of the output's own time (50 ms
// a second), as the stream callback shares its core; both print times real time ("x_realtime").
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include "bench_budget.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "audio/snd_se.h"
#include "port/audio/audio.h"
#include "port/audio/ma_music.h"
#include "port/console/sce_sd.h"
#include "port/console/sce_sif.h"
#include "port/core/memory.h"

namespace {
constexpr int kBlocks = 2000;  // about 1.2 s of samples per voice at 48 kHz

void Setup48() {
    PortSe_ResetForTest(1);
    Port_AudioLevels() = {100, 100, 100, 100};
    // Varied ADPCM blocks, the first marked loop start, the last end + repeat.
    std::vector<u8> samples(16 * kBlocks);
    u32 x = 12345;
    for (int b = 0; b < kBlocks; b++) {
        u8 *blk = &samples[16 * static_cast<size_t>(b)];
        blk[0] = static_cast<u8>((b % 5) << 4 | (2 + b % 9));
        blk[1] = b == 0 ? 4 : b == kBlocks - 1 ? 3 : 0;
        for (int i = 2; i < 16; i++) blk[i] = static_cast<u8>((x = x * 1103515245 + 12345) >> 16);
    }
    u8 *src = static_cast<u8 *>(Port_LowAlloc(samples.size()));
    memcpy(src, samples.data(), samples.size());
    func_002967C0(0, 0x80D0, 0, 0, Port_Addr(src), 0x1000, static_cast<u32>(samples.size()));
    // One sample list entry at 44,100 Hz.
    u8 *hd = static_cast<u8 *>(Port_LowAlloc(64));
    memcpy(hd, "IECSigaV", 8);
    u32 zero = 0, at = 20;
    memcpy(hd + 12, &zero, 4);
    memcpy(hd + 16, &at, 4);
    memcpy(hd + 20, &zero, 4);
    u16 rate = 44100;
    memcpy(hd + 24, &rate, 2);
    hd[26] = 1;
    u32 bind[4] = {1, 0x1000, Port_Addr(hd), 0};
    sceSifCallRpc(nullptr, 3, 0, bind, sizeof bind, nullptr, 0, nullptr, nullptr);
    u8 cmds[4 + 32 * 12] = {};
    for (int round = 0; round < 2; round++) {
        int n = round == 0 ? 32 : 16;
        memcpy(cmds, &n, 4);
        for (int i = 0; i < n; i++) {
            u8 *r = cmds + 4 + 12 * i;
            r[0] = 0, r[4] = 1, r[5] = 0, r[6] = 100, r[7] = static_cast<u8>((i * 37) % 128);
            s32 pitch = (i * 97 + round * 300) % 2400 - 1200;
            memcpy(r + 8, &pitch, 4);
        }
        sceSifCallRpc(nullptr, 13, 0, cmds, sizeof cmds, nullptr, 0, nullptr, nullptr);
    }
}

void BM_Mix48Voices(benchmark::State &state) {
    Setup48();
    static s16 out[2 * kSePiece];
    long news = 0;
    for (auto _ : state) {
        long before = sNews;
        for (int done = 0; done < kSeRate; done += kSePiece) PortSe_Mix(out, kSePiece);
        news += sNews - before;
        benchmark::DoNotOptimize(out);
    }
    state.counters["allocs_per_s_of_audio"] = static_cast<double>(news) / static_cast<double>(state.iterations());
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Bench_Budget(state, 50000);
    state.SetLabel("one iteration = 1 s of 48 kHz stereo output");
}
BENCHMARK(BM_Mix48Voices)->Unit(benchmark::kMillisecond);

const std::string &Clip() {
    static std::string path = [] {
        std::string p =
            (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) + "/se_bench_emote.mp3";
        SF_INFO info{};
        info.samplerate = 44100, info.channels = 2, info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        SNDFILE *f = sf_open(p.c_str(), SFM_WRITE, &info);
        if (!f) return std::string();
        std::vector<short> pcm(2 * 44100);
        for (int s = 0; s < 60; s++) {
            for (size_t i = 0; i < pcm.size(); i++)
                pcm[i] = static_cast<short>(9000 * std::sin(0.03 * static_cast<double>(i / 2 + s * 44100)));
            sf_writef_short(f, pcm.data(), 44100);
        }
        sf_close(f);
        return p;
    }();
    return path;
}

void BM_EmoteClipFirstDecode(benchmark::State &state) {
    if (Clip().empty()) {
        state.SkipWithError("cannot write an MP3 file");
        return;
    }
    std::vector<short> pcm;
    for (auto _ : state) {
        PortMa_DecodeEmote(Clip().c_str(), &pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    state.counters["samples"] = static_cast<double>(pcm.size());
    // The clip is 60 s long.
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmoteClipFirstDecode)->Unit(benchmark::kMillisecond);
}  // namespace
