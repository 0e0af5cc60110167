// The voice self-test's switches, the gameplay fixture's period and phases, and the WAV reader of
// the file that replaces the microphone (formats, rates, damaged and oversized files).
#include <unistd.h>

#include <cstdio>

#include "common/exit_status.h"
#include "loop_server.h"
#include "test_support.h"
#include "voice_fixture.h"

namespace {
using namespace voicetest;

// The switch tests set environment variables, call Port_EnvResetForTest so that the module sees
// the change, make a public voice call and read the effect back through the state and options.
// Both network-related tests point the server at a local port, so no outside relay is involved.
// The WAV tests use no fixture state: Wav and Samples build a file in memory, Read hands it to the
// reader, and the samples are compared with values worked out by hand. Only the size-cap test goes
// through real files.
class VoiceSelfTest : public VoiceTest {
protected:
    // The switches go before the base class cleans up, so that neither its teardown nor the next
    // test runs with them set.
    void TearDown() override {
        for (const char *name : {"KRV_VOICE_SELFTEST", "KRV_VOICE_TEST_SECONDS", "KRV_VOICE_GAME_TEST",
                                 "KRV_VOICE_GAME_PERIOD", "KRV_VOICE_SERVER", "KRV_VOICE_TEST_KEY"})
            unsetenv(name);
        Port_EnvResetForTest();
        VoiceTest::TearDown();
    }
    // An existing value is overwritten. A test that calls unsetenv itself must also call
    // Port_EnvResetForTest, as only this helper pairs the two.
    static void Set(const char *name, const char *value) {
        setenv(name, value, 1);
        Port_EnvResetForTest();
    }
};

TEST_F(VoiceSelfTest, TheRunNeedsBothSwitchesAndFailsWhenNothingWasHeard) {
    // A relay where nothing listens on this computer: the run never leaves it.
    Set("KRV_VOICE_SERVER", "https://127.0.0.1:9");
    Set("KRV_VOICE_SELFTEST", "1");
    unsetenv("KRV_RENDER_TEST");
    Port_EnvResetForTest();
    EXPECT_EQ(PortVoice_TestRun(), ExitStatus::VoiceTestNotRun) << "not outside test runs";
    // Not run maps to -1, which keeps it apart from the 4 of a run that took place and failed.
    EXPECT_EQ(ExitCode(ExitStatus::VoiceTestNotRun), -1);
    Set("KRV_RENDER_TEST", "1");
    unsetenv("KRV_VOICE_SELFTEST");
    Port_EnvResetForTest();
    EXPECT_EQ(PortVoice_TestRun(), ExitStatus::VoiceTestNotRun);
    // A run of 0 seconds ends at once, with nothing sent or heard: failed (4).
    Set("KRV_VOICE_SELFTEST", "1");
    Set("KRV_VOICE_TEST_SECONDS", "0");
    EXPECT_EQ(ExitCode(PortVoice_TestRun()), 4);
    PortVoiceState s{};
    PortVoice_State(&s);
    EXPECT_EQ(s.sessionMode, 1) << "the run joined the duel room of its key";
    EXPECT_EQ(s.enabled, 1) << "voice was turned on for the run";
    // The fallback 7 is neither on nor off, so a 0 here has to come from the stored setting.
    EXPECT_EQ(Port_Setting("voice_enabled", 7), 0) << "and the setting stays as it was";
}

TEST_F(VoiceSelfTest, TheFixturePeriodIsAtLeastHalfASecond) {
    // Values below 500 are raised to it (300 becomes 500), larger ones are kept (700), and an
    // unset variable or text that is no number gives 4000.
    const struct {
        const char *value;
        int period;
    } cases[] = {{nullptr, 4000}, {"300", 500}, {"100", 500}, {"500", 500}, {"700", 700}, {"x", 4000}};
    for (const auto &c : cases) {
        // A null value stands for an absent variable, which Set cannot express. The comma in the
        // else branch keeps the unset and the reset under one condition.
        if (c.value) Set("KRV_VOICE_GAME_PERIOD", c.value);
        else unsetenv("KRV_VOICE_GAME_PERIOD"), Port_EnvResetForTest();
        EXPECT_EQ(voice::GamePeriodForTest(), c.period) << (c.value ? c.value : "unset");
    }
}

TEST_F(VoiceSelfTest, TheFixtureSwitchesVoiceOffAndOnEveryPeriodDuringTagBattles) {
    Set("KRV_VOICE_SERVER", "https://127.0.0.1:9");
    Set("KRV_VOICE_GAME_PERIOD", "300");
    const float positions[8] = {};
    // Each call takes a fresh snapshot, because the options change between the PortVoice_World
    // calls.
    auto options = [] {
        PortVoiceOptions o{};
        PortVoice_Options(&o);
        return o;
    };
    // Without the fixture switch, and for other modes, nothing changes.
    PortVoice_World(2, 0, 2, positions);
    EXPECT_EQ(options().enabled, 0);
    Set("KRV_VOICE_GAME_TEST", "1");
    // The fixture switch is on now, but mode 1 must still leave voice off; the same call with mode
    // 2 turns it on below.
    PortVoice_World(1, 0, 2, positions);
    EXPECT_EQ(options().enabled, 0);
    // Phase 0: on, microphone muted and none chosen, in the fixture's duel room.
    PortVoice_World(2, 0, 2, positions);
    PortVoiceOptions o = options();
    EXPECT_EQ(o.enabled, 1);
    EXPECT_EQ(o.muted, 1);
    EXPECT_EQ(o.input, -1);
    char input[16];
    PortVoice_DeviceName(1, input, sizeof input);
    EXPECT_STREQ(input, "@none");
    PortVoiceState s{};
    PortVoice_State(&s);
    EXPECT_EQ(s.sessionMode, 1);
    // Phase 1 (the period raised to 500 ms): off.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] {
            // The game's call is repeated on every poll, as it would be frame by frame. The 3000
            // ms limit spans six periods of 500 ms.
            PortVoice_World(2, 0, 2, positions);
            return options().enabled == 0;
        },
        3000));
}

// ---- The WAV reader ----
std::string Wav(int format, int channels, int rate, int bits, const std::string &samples, bool dataFirst = false) {
    std::string fmt;
    // The bytes are copied in host order, which matches the little-endian fields of RIFF on a
    // little-endian machine only.
    auto u32 = [](std::string &s, uint32_t v) { s.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](std::string &s, uint16_t v) { s.append(reinterpret_cast<const char *>(&v), 2); };
    fmt += "fmt ";
    // The body of a plain format chunk: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    u32(fmt, 16);
    u16(fmt, static_cast<uint16_t>(format));
    u16(fmt, static_cast<uint16_t>(channels));
    u32(fmt, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per sample frame: 16-bit stereo at 16000 Hz gives 64000 and 4.
    u32(fmt, static_cast<uint32_t>(rate * channels * bits / 8));
    u16(fmt, static_cast<uint16_t>(channels * bits / 8));
    u16(fmt, static_cast<uint16_t>(bits));
    std::string data = "data";
    u32(data, static_cast<uint32_t>(samples.size()));
    data += samples;
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8 header bytes: it counts the 4 of "WAVE" and both chunks.
    u32(w, static_cast<uint32_t>(4 + fmt.size() + data.size()));
    w += "WAVE";
    w += dataFirst ? data + fmt : fmt + data;
    return w;
}

// Appends the raw bytes of the list, repeated. For stereo the list is one interleaved frame:
// {1000, 3000} as int16_t, 100 times, is 100 frames in 400 bytes.
template <typename T>
std::string Samples(std::initializer_list<T> values, size_t repeat) {
    std::string s;
    for (size_t r = 0; r < repeat; r++)
        for (T v : values) s.append(reinterpret_cast<const char *>(&v), sizeof v);
    return s;
}

bool Read(const std::string &bytes, std::vector<int16_t> &out) {
    return voice::ReadWav(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out);
}

TEST(VoiceWav, FilesAreReadAs16kHzMono) {
    const std::string tone = ToneWav(44100, 1, 12000);
    // How the expected values arise: stereo averages (1000 + 3000) / 2 = 2000; unsigned 8-bit is
    // centred on 128, so (192 - 128) * 256 = 16384, and 80 samples at 8 kHz become 160; the 24-bit
    // bytes 0, 0, 0x40 are 0x400000, whose top 16 bits are 16384; -0.5 * 32768 = -16384; and 4.0
    // is clamped to 32767.
    const struct Case {
        const char *what;
        std::string bytes;
        bool ok;
        size_t samples;
        int first;  // the first sample, when ok
    } cases[] = {
        {"44.1 kHz tone", tone, true, 16000, 0},
        {"16 kHz, 16-bit", Wav(1, 1, 16000, 16, Samples<int16_t>({1000, -1000}, 800)), true, 1600, 1000},
        {"stereo is mixed", Wav(1, 2, 16000, 16, Samples<int16_t>({1000, 3000}, 100)), true, 100, 2000},
        {"8-bit unsigned", Wav(1, 1, 8000, 8, Samples<uint8_t>({192}, 80)), true, 160, 16384},
        {"24-bit", Wav(1, 1, 16000, 24, Samples<uint8_t>({0, 0, 0x40}, 50)), true, 50, 16384},
        {"32-bit float", Wav(3, 1, 16000, 32, Samples<float>({-0.5f}, 50)), true, 50, -16384},
        {"float past full scale", Wav(3, 1, 16000, 32, Samples<float>({4.0f}, 50)), true, 50, 32767},
        {"data before fmt", Wav(1, 1, 16000, 16, Samples<int16_t>({5}, 10), true), false, 0, 0},
        {"compressed", Wav(2, 1, 16000, 4, Samples<uint8_t>({1}, 100)), false, 0, 0},
        {"no channels", Wav(1, 0, 16000, 16, Samples<int16_t>({5}, 10)), false, 0, 0},
        {"nine channels", Wav(1, 9, 16000, 16, Samples<int16_t>({5}, 90)), false, 0, 0},
        {"rate 0", Wav(1, 1, 0, 16, Samples<int16_t>({5}, 10)), false, 0, 0},
        {"12-bit", Wav(1, 1, 16000, 12, Samples<int16_t>({5}, 10)), false, 0, 0},
        {"no samples", Wav(1, 1, 16000, 16, ""), false, 0, 0},
        {"not RIFF", "RIFX" + tone.substr(4), false, 0, 0},
        {"header only", tone.substr(0, 12), false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const Case &c : cases) {
        // The stale element shows that a refused file empties the output too: its expected size is
        // 0, not 1.
        std::vector<int16_t> out = {7};
        EXPECT_EQ(Read(c.bytes, out), c.ok) << c.what;
        EXPECT_EQ(out.size(), c.samples) << c.what;
        if (c.ok && !out.empty()) {
            // The tolerance of 2 leaves room for rounding in scaling and resampling.
            EXPECT_NEAR(out[0], c.first, 2) << c.what;
        }
    }
    // A data chunk claiming more than the file holds is read as far as the file goes.
    std::string cut = Wav(1, 1, 16000, 16, Samples<int16_t>({9}, 1000));
    // The header still announces 2000 bytes, but 1000 are left, which makes 500 samples of 16
    // bits.
    cut.resize(cut.size() - 1000);
    std::vector<int16_t> out;
    ASSERT_TRUE(Read(cut, out));
    EXPECT_EQ(out.size(), 500u);
    // The tone keeps its level through the resampling.
    ASSERT_TRUE(Read(tone, out));
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    // 150 is 1.25 % of the amplitude written into the tone.
    EXPECT_NEAR(peak, 12000, 150);
}

TEST(VoiceWav, FilesAboveTheCapAreNotRead) {
    const std::string dir = Test_TempDir("voice_wav");
    const std::string small = dir + "/small.wav", big = dir + "/big.wav";
    Test_WriteFile(small, ToneWav(16000, 1, 8000));
    EXPECT_EQ(voice::LoadWavFile(small.c_str()).size(), 16000u);
    // 17 MiB: a valid header, then a hole the file system fills with zeros.
    Test_WriteFile(big, Wav(1, 1, 16000, 16, std::string(2, '\0')));
    // The header goes on declaring 2 bytes of samples, so the empty result below comes from the
    // size of the file and not from what its header claims.
    ASSERT_EQ(truncate(big.c_str(), 17 << 20), 0);
    EXPECT_TRUE(voice::LoadWavFile(big.c_str()).empty());
    // A missing file and an empty path give no samples, the same result as a file above the cap.
    EXPECT_TRUE(voice::LoadWavFile((dir + "/missing.wav").c_str()).empty());
    EXPECT_TRUE(voice::LoadWavFile("").empty());
}

}  // namespace
