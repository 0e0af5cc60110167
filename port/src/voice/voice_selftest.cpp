// Voice chat's own diagnostics: the self-test run that replaces the game ("KRV_VOICE_SELFTEST"),
// the gameplay fixture that switches voice off and on during a tag battle, and the WAV file that
// replaces the microphone. Two copies of the program run the self-test against each other (seats
// 0 and 1) and check each other's counters. Everything here acts only in test runs.
#include <SDL3/SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/exit_status.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_link.h"
#include "voice/voice_core.h"

namespace voice {
namespace {
constexpr size_t kWavFileMax = 16u << 20;        // larger files are not read
constexpr size_t kWavSamplesMax = 16000u * 600;  // ten minutes at 16 kHz
// The default also stands in for text that is not a number, while a number below the minimum is
// raised to it.
constexpr int kGamePeriodMin = 500, kGamePeriodDefault = 4000;
// At 6000 ms a phase, the default run of 20 s reaches phase 3, which starts at 18 s.
constexpr int kAuditPhaseMs = 6000, kAuditLineMs = 1000;
constexpr int kRunSecondsDefault = 20;
// Each counter must exceed this: 21 passes and 20 fails. At 20 ms a frame that is less than half a
// second of speech.
constexpr int kPassAbove = 20;

// Process lifetime: the fixture's start and phase (-1 before the first).
uint64_t sFixtureStart;
// A flag of its own, since a tick count of 0 is a valid start time.
bool sFixtureStarted;
// Differs from phase 0, so the fixture's first call already counts as a change.
long long sFixturePhase = -1;

// Each byte is widened to unsigned before its shift; as a signed int, a top byte of 0x80 or more
// would not fit.
uint32_t Le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One sample of a frame's channel as -1..1.
double Sample(const uint8_t *p, int format, int bits) {
    // Format 3 is IEEE float. The bytes are copied because a sample may sit at an unaligned
    // address, and `f != f` holds only for NaN, which becomes silence.
    if (format == 3) {
        float f;
        memcpy(&f, p, 4);
        return f != f ? 0.0 : f > 1.0f ? 1.0 : f < -1.0f ? -1.0 : f;
    }
    switch (bits) {
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1.0.
    case 8: return (p[0] - 128) / 128.0;
    case 16: return static_cast<int16_t>(Le16(p)) / 32768.0;
    case 24:
        // The three bytes go into the top of a 32-bit word so that their sign bit becomes its
        // sign: 00 00 80 gives -1.0.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24) /
               2147483648.0;
    default: return static_cast<int32_t>(Le32(p)) / 2147483648.0;
    }
}

// A 32-byte key from 64 hexadecimal digits.
bool HexKey(const char *hex, unsigned char key[32]) {
    // All digits are checked before the first byte is written, so `key` is untouched on failure.
    // The check is needed because `strtol` would also take a sign or a space.
    if (!hex || strlen(hex) != 64) return false;
    for (int i = 0; i < 64; i++)
        if (!isxdigit(static_cast<unsigned char>(hex[i]))) return false;
    for (int i = 0; i < 32; i++) {
        const char two[3] = {hex[2 * i], hex[2 * i + 1], 0};
        key[i] = static_cast<unsigned char>(strtol(two, nullptr, 16));
    }
    return true;
}

// The room key of a test run: the one the test hands every copy, else (builds with tests only) a
// fixed key every copy builds alike, else a random one that meets nobody.
void TestKey(unsigned char key[32], unsigned char salt) {
    // A valid key from the environment wins, and `salt` is then unused. In fixture builds the
    // callers' different salts keep the self-test and the gameplay fixture in separate rooms.
    if (HexKey(Port_GetEnv(Sw::VoiceTestKey), key)) return;
#ifdef ZARNOTH_VOICE_FIXTURE_KEYS
    for (int i = 0; i < 32; i++) key[i] = static_cast<unsigned char>(salt + 37 * i);
#else
    (void)salt;
    if (!PortVoice_NewKey(key)) memset(key, 0, 32);
#endif
}

long Number(Sw sw, long fallback) {
    const char *v = Port_GetEnv(sw);
    if (!v || !*v) return fallback;
    char *end = nullptr;
    const long n = strtol(v, &end, 10);
    // Trailing text rejects the whole value: "12" gives 12, "12x" gives the fallback.
    return end && *end == 0 ? n : fallback;
}

PortVoiceState State() {
    PortVoiceState s{};
    PortVoice_State(&s);
    return s;
}

// The microphone audit: options by phase, a line a second.
void Audit(uint64_t ms, long long &phase, uint64_t &lineAt) {
    // Whole phases since the start: 5999 ms is phase 0 and 6000 ms is phase 1. The options are
    // written only when this number changes.
    const long long now = static_cast<long long>(ms / kAuditPhaseMs);
    if (now != phase) {
        phase = now;
        PortVoiceOptions o{};
        // Read first so that the fields not set below keep their values.
        PortVoice_Options(&o);
        // A mode other than 0 makes `TalkGate` open on loudness instead of a key, and threshold 1
        // means a level of 0.001.
        o.mode = 1;
        o.threshold = 1;
        o.muted = phase == 1;
        o.input = phase == 3 ? -1 : -2;
        PortVoice_OptionsSet(&o);
    }
    if (ms >= lineAt + kAuditLineMs) {
        // Rounded down to a whole second so that lateness does not add up: a line at 2037 ms sets
        // 2000, and the next is due at 3000.
        lineAt = ms / kAuditLineMs * kAuditLineMs;
        PortVoiceOptions o{};
        PortVoice_Options(&o);
        const PortVoiceState s = State();
        TEST_LINE(VoiceMicAudit, static_cast<unsigned long long>(ms), static_cast<int>(phase),
                  PortVoice_MicStatus(&o, &s), s.sent, s.received, s.capture);
    }
}

// Places seat 0 at the origin and seat 1 at 8, then 120, then 64 units along x, four floats to a
// seat. It must be repeated during the run, since `AudioTick` stops using positions that are too
// old.
void Proximity(uint64_t ms, int seat) {
    const float distance = ms < 8000 ? 8.0f : ms < 16000 ? 120.0f : 64.0f;
    const float positions[8] = {0, 0, 0, 0, distance, 0, 0, 0};
    PortVoice_World(1, seat, 2, positions);
}
}  // namespace

// Turns a whole WAV image into 16 kHz mono. `out` is emptied first and filled only after the last
// check, so on failure it is empty.
bool ReadWav(const uint8_t *data, size_t size, std::vector<int16_t> &out) {
    out.clear();
    if (!data || size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return false;
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t *pcm = nullptr;
    size_t pcmBytes = 0;
    // Chunks, each padded to an even size; a chunk claiming more than is left is cut to the file.
    for (size_t at = 12; at + 8 <= size && !pcm;) {
        const uint32_t length = Le32(data + at + 4);
        const size_t body = at + 8, left = size - body;
        const size_t n = length < left ? length : left;
        if (!memcmp(data + at, "fmt ", 4) && n >= 16) {
            format = Le16(data + body);
            channels = Le16(data + body + 2);
            rate = Le32(data + body + 4);
            bits = Le16(data + body + 14);
            if (format == 0xFFFE && n >= 26) format = Le16(data + body + 24);  // the extensible form's sub-format
        } else if (!memcmp(data + at, "data", 4)) {
            if (!format) return false;  // the format must come first
            pcm = data + body;
            pcmBytes = n;
        }
        // A cut chunk must be the last. Samples found in it are still used, because `pcm` is
        // already set.
        if (n < length) break;
        // An odd length is followed by a pad byte: a 5-byte body at 20 puts the next chunk at 26.
        at = body + n + (n & 1);
    }
    const bool intFormat = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatFormat = format == 3 && bits == 32;
    // These limits also protect the arithmetic below: the frame size cannot be zero, and the
    // resampling step stays between 0.0625 and 24.
    if (!pcm || (!intFormat && !floatFormat) || channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return false;
    const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    // The division drops an incomplete frame at the end.
    const size_t frames = pcmBytes / frameBytes;
    if (frames == 0) return false;
    // Mixed to mono, then resampled to 16 kHz by linear steps.
    const double step = static_cast<double>(rate) / static_cast<double>(kSampleRate);
    const double outCount = static_cast<double>(frames) / step;
    const size_t count = outCount > kWavSamplesMax ? kWavSamplesMax : static_cast<size_t>(outCount);
    // A very short file can round down to nothing: two frames at 48000 Hz make 0.67 of a sample.
    if (count == 0) return false;
    auto mono = [&](size_t frame) {
        double sum = 0;
        const uint8_t *f = pcm + frame * frameBytes;
        for (int c = 0; c < channels; c++) sum += Sample(f + static_cast<size_t>(c) * (bits / 8), format, bits);
        // The average, not the sum, so that several loud channels stay within -1..1.
        return sum / channels;
    };
    out.resize(count);
    for (size_t i = 0; i < count; i++) {
        // Computed from `i` each time instead of added up, so rounding errors do not accumulate.
        const double x = static_cast<double>(i) * step;
        size_t a = static_cast<size_t>(x);
        if (a >= frames) a = frames - 1;
        const size_t b = a + 1 < frames ? a + 1 : a;
        // The weight of the second frame: at 8000 Hz, sample 3 lies at 1.5, so frames 1 and 2
        // count half each.
        const double t = x - static_cast<double>(a);
        const double v = (mono(a) * (1 - t) + mono(b) * t) * 32768.0;
        // Full scale 1.0 becomes 32768, one more than the type holds, so the value is clamped
        // before the cast.
        out[i] = static_cast<int16_t>(v >= 32767 ? 32767 : v <= -32768 ? -32768 : v);
    }
    return true;
}

// Returns no samples for a file that is absent, too large or not usable. `Capture` then takes the
// real microphone, since it looks only at whether the source is empty.
std::vector<int16_t> LoadWavFile(const char *path) {
    std::vector<int16_t> samples;
    if (!path || !*path) return samples;
    FILE *f = fopen(path, "rb");
    if (!f) return samples;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + n > kWavFileMax) {
            fclose(f);
            return samples;  // too large: no file source
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    fclose(f);
    // The result can be ignored because `ReadWav` leaves `samples` empty when it fails.
    ReadWav(bytes.data(), bytes.size(), samples);
    return samples;
}

// Meant to be called repeatedly: the time since the first accepted call is cut into periods, and
// only a call that finds a new period changes anything.
void GameFixture(int mode) {
    if (mode != 2 || !Port_EnvOn(Sw::RenderTest) || !Port_GetEnv(Sw::VoiceGameTest)) return;
    const uint64_t now = SDL_GetTicks();
    if (!sFixtureStarted) {
        sFixtureStarted = true;
        sFixtureStart = now;
    }
    long period = Number(Sw::VoiceGamePeriod, kGamePeriodDefault);
    if (period < kGamePeriodMin) period = kGamePeriodMin;
    // With the default period, a call 9000 ms after the start is in phase 2.
    const long long phase = static_cast<long long>((now - sFixtureStart) / static_cast<uint64_t>(period));
    if (phase == sFixturePhase) return;
    sFixturePhase = phase;
    PortVoiceOptions o{};
    PortVoice_Options(&o);
    o.muted = 1;
    // Even phases switch voice on and odd ones off. This follows from the number itself, so a
    // skipped phase does not invert the pattern.
    o.enabled = phase % 2 == 0;
    o.input = Port_GetEnv(Sw::VoiceGameMic) ? -2 : -1;
    PortVoice_OptionsSet(&o);
    unsigned char key[32];
    TestKey(key, 0x5A);
    PortVoice_DuelKey(key, 0, "Voice gameplay regression");
    TEST_LINE(VoiceGameFixture, static_cast<int>(phase), o.enabled);
    fflush(stderr);
}

int GamePeriodForTest() {
    const long period = Number(Sw::VoiceGamePeriod, kGamePeriodDefault);
    // Applies the same lower limit as `GameFixture`, so a test waits for the period really in use.
    return static_cast<int>(period < kGamePeriodMin ? kGamePeriodMin : period);
}

void ResetSelfTestForTest() {
    sFixtureStarted = false;
    sFixtureStart = 0;
    sFixturePhase = -1;
}

}  // namespace voice

using namespace voice;

// Starts a session, lets the voice thread work for the set time and judges the final counters.
// Without both switches it returns before starting anything.
ExitStatus PortVoice_TestRun() {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_GetEnv(Sw::VoiceSelftest)) return ExitStatus::VoiceTestNotRun;
    EnableForTestRun();
    const int seat = static_cast<int>(Number(Sw::VoiceTestSeat, 0));
    const char *name = seat == 0 ? "Voice A" : "Voice B";
    const char *tag = Port_GetEnv(Sw::VoiceTestTag), *cap = Port_GetEnv(Sw::VoiceTestCap);
    // With both a tag and a capability the session goes through the server; otherwise the two
    // copies meet by a shared key.
    if (tag && cap) {
        const char *server = Port_GetEnv(Sw::VoiceServer);
        PortVoice_Session(2, server && *server ? server : Port_TagEndpoint(), tag, cap, seat, name);
    } else {
        unsigned char key[32];
        TestKey(key, 0x31);
        PortVoice_DuelKey(key, seat, name);
    }
    const long seconds = Number(Sw::VoiceTestSeconds, kRunSecondsDefault);
    // Zero or a negative number of seconds gives length 0, and the loop does not run at all.
    const uint64_t length = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000 : 0;
    const bool audit = Port_GetEnv(Sw::VoiceTestMute) != nullptr;
    const bool sweep = Port_GetEnv(Sw::VoiceTestProximity) != nullptr;
    const uint64_t start = SDL_GetTicks();
    long long phase = -1;
    uint64_t lineAt = 0;
    // Time comes from the clock, not from counted sleeps, so slow passes do not lengthen the run.
    for (uint64_t ms = 0; ms < length; ms = SDL_GetTicks() - start) {
        if (audit) Audit(ms, phase, lineAt);
        if (sweep) Proximity(ms, seat);
        SDL_Delay(kTickMs);
    }
    // Taken before the shutdown, and the same copy serves the printed line and the verdict.
    const PortVoiceState s = State();
    TEST_LINE(VoiceTestResult, s.sent, s.received, s.direct, s.relayed, s.count, s.decoded);
    fflush(stderr);
    PortVoice_Shutdown();
    // All three must hold, so hearing the other side without sending, or receiving without
    // decoding, still fails.
    const bool failed = s.received <= kPassAbove || s.sent <= kPassAbove || s.decoded <= kPassAbove;
    return ExitIf(failed, ExitStatus::VoiceTestFailed);
}
