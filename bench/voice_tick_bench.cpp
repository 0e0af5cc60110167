// The voice thread's 20 ms audio tick with relayed peers, each sending one Opus frame a tick (a
// steady stream past the start delay): the capture side muted, so the tick is the peers' jitter
// queues, decodes and the mix. With nine peers the tick may cost at most ten times the tick with
// one ("over_one_peer", measured in the same run; the budget row is ten times that tick). Both are
// timed in the thread's CPU time, so that a loaded machine's preemption does not weigh on one side.
// Needs libopus.so.0; without it the benchmark reports an error.
#include <time.h>

#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "voice/voice_core.h"

namespace {

constexpr double kAllowed = 10;
constexpr int kBaselineTicks = 2000;

uint64_t sNow = 1000;
uint64_t Clock() { return sNow; }

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Twenty frames of a 440 Hz tone as the relay would carry them.
std::vector<std::string> ToneFrames() {
    std::vector<std::string> frames;
    int error = 0;
    voice::OpusEncoder *enc =
        voice::opus.opus_encoder_create(voice::kSampleRate, 1, voice::kOpusApplicationVoip, &error);
    if (!enc) return frames;
    long n = 0;
    for (int f = 0; f < 20; f++) {
        int16_t pcm[voice::kFrameSamples];
        for (int i = 0; i < voice::kFrameSamples; i++, n++)
            pcm[i] =
                static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * n / static_cast<double>(voice::kSampleRate)));
        unsigned char out[voice::kPayloadMax];
        const int32_t got = voice::opus.opus_encode(enc, pcm, voice::kFrameSamples, out, voice::kPayloadMax);
        if (got > 0) frames.emplace_back(reinterpret_cast<char *>(out), static_cast<size_t>(got));
    }
    voice::opus.opus_encoder_destroy(enc);
    return frames;
}

struct Room {
    voice::ThreadState t;
    voice::Snapshot s;
    std::vector<std::string> frames;
    uint16_t seq = 0;
    int peers = 0;

    bool Open(int count) {
        voice::ResetForTest();
        voice::SetClockForTest(Clock);
        if (!voice::opus.load()) return false;
        frames = ToneFrames();
        if (frames.empty()) return false;
        std::string list;
        for (int i = 0; i < count; i++)
            list += std::string(i ? "," : "") + "{\"id\":" + std::to_string(10 + i) +
                    ",\"seat\":" + std::to_string(i + 1) + "}";
        const std::string hello = "{\"type\":\"hello\",\"self\":1,\"peers\":[" + list + "]}";
        voice::control(reinterpret_cast<const uint8_t *>(hello.data()), hello.size());
        peers = count;
        s.sessionMode = 1;
        s.muted = 1;
        for (int i = 0; i < 10; i++) Tick();  // past the start delay
        return true;
    }
    void Tick() {
        const std::string &f = frames[seq % frames.size()];
        for (int i = 0; i < kVoicePeers; i++) {
            voice::VoicePeer &p = voice::Peer(i);
            if (p.id.load())
                voice::receiveAudio(p, seq, reinterpret_cast<const uint8_t *>(f.data()), f.size(), false, -1);
        }
        seq++;
        sNow += voice::kTickMs;
        voice::AudioTick(t, s);
    }
    double Time(int ticks) {
        const double t0 = CpuSeconds();
        for (int i = 0; i < ticks; i++) Tick();
        return (CpuSeconds() - t0) / ticks;
    }
};

void BM_VoiceTick(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    static Room room;
    if (!room.Open(1)) {
        state.SkipWithError("the Opus codec (libopus.so.0) is missing");
        return;
    }
    room.Time(kBaselineTicks);  // warm
    const double one = room.Time(kBaselineTicks);
    if (!room.Open(count)) {
        state.SkipWithError("the Opus codec (libopus.so.0) is missing");
        return;
    }
    PortVoiceState before{};
    PortVoice_State(&before);
    double spent = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        room.Tick();
        spent += CpuSeconds() - t0;
        ticks++;
    }
    PortVoiceState st{};
    PortVoice_State(&st);
    state.counters["decoded_per_tick"] =
        ticks ? static_cast<double>(st.decoded - before.decoded) / static_cast<double>(ticks) : 0;
    state.counters["over_one_peer"] = ticks ? spent / ticks / one : 0;
    Bench_Budget(state, one * kAllowed * 1e6);
    voice::ResetForTest();
    voice::SetClockForTest(nullptr);
}
BENCHMARK(BM_VoiceTick)->Arg(1)->Arg(9);

}  // namespace
