// The stream players on SDL's dummy audio driver and miniaudio's null device: handing out
// players, lengths in blanks, pulling a stream's audio, pause, gain, re-simulated starts,
// resync after a load, replacement and lossless music.
#include <algorithm>
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/snd_adx.h"
#include "audio/snd_se.h"
#include "port/audio/adx_view.h"
#include "port/audio/adxt.h"
#include "port/audio/audio.h"
#include "port/audio/ma_music.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "support/adx_builder.h"
#include "support/test_support.h"

namespace {
// Block 1 ramps 1..32, block 2 back down 31..0 (see adx_decode_test.cpp).
std::string TwoBlocks() { return AdxFrame(0, {1}) + AdxFrame(1, {-1}); }
// The samples LoopingRamp decodes to, one entry per frame. The 64 entries are exactly one loop, so
// frame n of a playing stream must be entry n % 64: frame 70 is entry 6, the value 7.
std::vector<int> FirstPass() {
    std::vector<int> v;
    for (int s = 1; s <= 32; s++) v.push_back(s);
    for (int s = 31; s >= 0; s--) v.push_back(s);
    return v;
}

// The loop ends at sample 64, the end of the second block, so playback goes from the ramp's final
// 0 straight back to 1 and the stream never runs out.
std::string LoopingRamp() {
    AdxSpec spec;
    spec.loopOn = 1, spec.loopEnd = 64;
    return AdxBuild(spec, TwoBlocks());
}

// A silent mono ADX file of `samples` samples.
std::string Silence(u32 samples, u32 rate = 44100) {
    AdxSpec spec;
    spec.total = samples;
    spec.rate = rate;
    std::string frames;
    // Rounds up to whole blocks of 32 samples: 44,100 samples need 1,379 blocks (44,128 samples),
    // and the header's total still says 44,100.
    for (u32 b = 0; b < (samples + 31) / 32; b++) frames += AdxFrame(0, {});
    return AdxBuild(spec, frames);
}

// A nonzero `value` fills the sound with that constant; 0 chooses a sine of amplitude 8,000
// instead, the same in each channel of a frame because i / channels is the frame number. A failed
// ASSERT leaves only this helper, so the calling test goes on.
void WriteSound(const std::string &path, int format, int channels, int frames, int value) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    info.format = format;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> pcm(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = value ? static_cast<short>(value) : static_cast<short>(8000 * std::sin(0.06 * (i / channels)));
    sf_writef_short(f, pcm.data(), frames);
    sf_close(f);
}

// 64-bit FNV-1a: the byte is mixed in before the multiplication, which relies on unsigned
// wrap-around. Reading bytes as unsigned char matters, since a signed one from 0x80 up would flip
// the high bits of the hash as well.
u64 Fnv1a(const std::string &s) {
    u64 h = 0xCBF29CE484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    return h;
}
}  // namespace

// Gives each test its own folder, environment and freshly reset audio modules, so that no player,
// level or file carries over. Disc files live under `root` and are written with WriteBin before a
// player starts them. Tests that need another switch go through Set before they create players,
// because Set resets the players' module too.
class AudioTest : public ::testing::Test {
protected:
    std::string base, root;
    // The working directory at the start. A test may move into `base` to have relative paths found
    // there, and TearDown moves back.
    char cwd[4096] = {};

    // The environment is filled in first and Reset comes last, so that whatever the modules read
    // again after the reset is this test's values. If the ASSERT fails, GoogleTest skips the test
    // body but still runs TearDown.
    void SetUp() override {
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        Test_ClearSwitches();
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        // For a parameterised test name() includes the case, as in
        // StatusCountsVerticalBlanks/blank_60_plays, so the cases of one test do not share a
        // folder name.
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root = base + "/root";
        setenv("QOR_DATA", root.c_str(), 1);
        setenv("KRV_CONTENT_ROOT", (base + "/content").c_str(), 1);
        setenv("QOR_SOUND", "1", 1);
        Reset();
    }
    // The players are reset before miniaudio and the device they play through. gPortResim is a
    // global that a test may leave at 1, even by failing half way, so it is cleared here and not
    // in the test.
    void TearDown() override {
        Port_AudioResetForTest();
        PortMa_ResetForTest(1);
        Port_AudioDeviceResetForTest();
        gPortResim = 0;
        ASSERT_EQ(chdir(cwd), 0);
        Test_ClearSwitches();
    }
    static void Reset() {
        Port_EnvResetForTest();
        Port_FileResetForTest();
        PortExtras_ResetForTest();
        Port_AudioResetForTest();
        PortMa_ResetForTest(1);
        PortAdx_SetBindForTest(0);
    }
    // Changes one switch and resets the modules, which would otherwise keep what they had read.
    // Handles created earlier must not be used afterwards.
    void Set(const char *name, const char *value) {
        setenv(name, value, 1);
        Reset();
    }
    // The path ADXT_StartAfs(h, 0, file) plays from: Bin(7) is root/phnvus0/00007.bin.
    std::string Bin(int file) {
        char rel[32];
        snprintf(rel, sizeof rel, "/phnvus0/%05d.bin", file);
        return root + rel;
    }
    void WriteBin(int file, const std::string &bytes) { Test_WriteFile(Bin(file), bytes); }

    // Frames the player's stream gives when pulled (left, right pairs).
    static std::vector<s16> Pull(ADXT h, int frames) {
        // A player that has nothing playing has no stream, and the result is then empty.
        SDL_AudioStream *s = PortAdx_StreamForTest(h);
        std::vector<s16> out(static_cast<size_t>(frames) * 2);
        if (!s) return {};
        // SDL counts in bytes: a frame is two 16-bit samples, 4 bytes. The return value may be
        // short of the request, or negative on an error, so the vector is cut to got / 2 samples
        // and to none on failure.
        int got = SDL_GetAudioStreamData(s, out.data(), frames * 4);
        out.resize(got > 0 ? static_cast<size_t>(got) / 2 : 0);
        return out;
    }
    // Players are handed out in order, so after a reset entry i is player i and matches
    // Port_AdxViews()[i]. The index also decides which sound level applies to the player.
    static std::vector<ADXT> Create(int n) {
        std::vector<ADXT> v;
        for (int i = 0; i < n; i++) v.push_back(ADXT_Create(2, nullptr, 0));
        return v;
    }
};

// Takes all 16 players, then makes the calls of the player interface on the null handle that the
// next request returns. The last real player is left playing at a volume of its own, so a call
// that landed on it by mistake would show.
TEST_F(AudioTest, SeventeenthPlayerIsANullHandleWhoseCallsDoNothing) {
    std::vector<ADXT> all = Create(16);
    EXPECT_EQ(std::set<ADXT>(all.begin(), all.end()).size(), 16u);
    // The set above would also have 16 members if one of the handles were null, so null is ruled
    // out separately.
    EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 0);
    WriteBin(1, LoopingRamp());
    ADXT_StartAfs(all[15], 0, 1);
    ADXT_SetOutVol(all[15], -30);
    ASSERT_EQ(ADXT_GetStat(all[15]), kAdxtStatPlaying);

    ::testing::internal::CaptureStderr();
    ADXT extra = ADXT_Create(2, nullptr, 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(extra, nullptr);
    EXPECT_NE(err.find("stream players are taken"), std::string::npos) << err;

    ADXT_StartAfs(extra, 0, 1);
    ADXT_StartFname(extra, "x");
    ADXT_SetOutVol(extra, -500);
    ADXT_SetOutPan(extra, 0, 15);
    ADXT_Pause(extra, 1);
    ADXT_Stop(extra);
    EXPECT_EQ(ADXT_GetStat(extra), 0);
    EXPECT_EQ(ADXT_GetOutVol(extra), 0);
    // The last real player is untouched.
    EXPECT_EQ(ADXT_GetStat(all[15]), kAdxtStatPlaying);
    EXPECT_EQ(ADXT_GetOutVol(all[15]), -30);
    EXPECT_EQ(Port_AdxViews()[15].paused, 0);
}

// One length case: what a one-second file or a loop reports after a number of ticks. `left` is the
// blanks still to play, -1 for a loop. In `stat`, 3 is expected while the file plays and 5 once it
// has ended.
struct TicksCase {
    const char *name;
    bool loop;
    int paused;
    int blanks;  // ticked
    int stat;    // ADXT_GetStat afterwards
    int left;
};
// GoogleTest finds this overload by its name and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const TicksCase &c, std::ostream *os) { *os << c.name; }

class AudioTicks : public AudioTest, public ::testing::WithParamInterface<TicksCase> {};

// With QOR_SOUND_TICKS set, the end of a sound comes from counted calls of Port_AdxTick, not from
// audio being pulled: nothing here pulls any.
TEST_P(AudioTicks, StatusCountsVerticalBlanks) {
    const TicksCase c = GetParam();
    Set("QOR_SOUND_TICKS", "1");
    WriteBin(1, c.loop ? LoopingRamp() : Silence(44100));
    ADXT h = Create(1)[0];
    ADXT_StartAfs(h, 0, 1);
    // One second is 59.94 blanks, rounded up to 60, plus one: 61. Tick 60 therefore leaves 1 and
    // the file still plays, and tick 61 ends it.
    EXPECT_EQ(Port_AdxViews()[0].left, c.loop ? -1 : 61);
    ADXT_Pause(h, c.paused);
    for (int i = 0; i < c.blanks; i++) Port_AdxTick();
    EXPECT_EQ(ADXT_GetStat(h), c.stat);
    EXPECT_EQ(Port_AdxViews()[0].left, c.left);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AudioTicks,
                         ::testing::Values(TicksCase{"blank_60_plays", false, 0, 60, 3, 1},
                                           TicksCase{"blank_61_ends", false, 0, 61, 5, 0},
                                           TicksCase{"paused_not_counted", false, 1, 100, 3, 61},
                                           TicksCase{"loop_never_ends", true, 0, 5000, 3, -1}),
                         [](const ::testing::TestParamInfo<TicksCase> &i) { return std::string(i.param.name); });

// Pausing throws away audio that was decoded but not yet heard, and resuming does not decode it
// again. The ramp makes this visible, since the value of a sample tells its place in the loop.
TEST_F(AudioTest, PausedStreamDropsQueuedAudioAndResumesFromTheDecoder) {
    WriteBin(1, LoopingRamp());
    ADXT h = Create(1)[0];
    ADXT_StartAfs(h, 0, 1);
    std::vector<int> pass = FirstPass();
    std::vector<s16> got = Pull(h, 100);
    ASSERT_EQ(got.size(), 200u);
    for (int i = 0; i < 100; i++) ASSERT_EQ(got[i * 2], pass[i % 64]) << "frame " << i;
    // The feed decodes whole calls ahead of what is pulled: resuming goes on from the decoder
    // (512 frames in, the start of a pass), not from the 100th frame that was played.
    u32 decoded = PortAdx_PosForTest(h) % 64;
    // Keeps the last check meaningful. Position 512 is entry 0 of the pass, value 1, while the
    // 100th frame would go on at entry 36, value 27; were the two equal, the test could not tell
    // them apart.
    ASSERT_NE(pass[decoded], pass[100 % 64]);

    ADXT_Pause(h, 1);
    EXPECT_EQ(SDL_GetAudioStreamAvailable(PortAdx_StreamForTest(h)), 0);
    EXPECT_TRUE(Pull(h, 10).empty());
    ADXT_Pause(h, 0);
    got = Pull(h, 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], pass[decoded % 64]);
}

// `vol` is in tenths of a decibel, and the expected gain is 10^(vol / 200) times the level of the
// player's category: -200 gives 0.1 and -959 gives 1.6e-5. From -960 down to silence there is no
// formula: the gain is exactly 0.
struct GainCase {
    const char *name;
    int player, vol, musicPercent;
    float gain;
};
void PrintTo(const GainCase &c, std::ostream *os) { *os << c.name; }

class AudioGain : public AudioTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(AudioGain, FollowsVolumeAndCategory) {
    const GainCase c = GetParam();
    WriteBin(1, LoopingRamp());
    // Creates just enough players for the wanted index to be the last one, because the index
    // selects the category.
    std::vector<ADXT> all = Create(c.player + 1);
    Port_AudioLevels().music = c.musicPercent;
    // Volume and level are both set before the start, so the new stream has to pick them up when
    // it is made.
    ADXT_SetOutVol(all[c.player], c.vol);
    ADXT_StartAfs(all[c.player], 0, 1);
    EXPECT_NEAR(SDL_GetAudioStreamGain(PortAdx_StreamForTest(all[c.player])), c.gain, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Volumes, AudioGain,
                         ::testing::Values(GainCase{"unity", 2, 0, 100, 1.0f},
                                           GainCase{"minus_20_db", 2, -200, 100, 0.1f},
                                           GainCase{"silent_at_minus_96_db", 2, -960, 100, 0.0f},
                                           GainCase{"just_audible", 2, -959, 100, 1.6032453e-5f},
                                           GainCase{"music_percent", 0, 0, 50, 0.5f},
                                           GainCase{"effects_ignore_music_percent", 3, 0, 50, 1.0f}),
                         [](const ::testing::TestParamInfo<GainCase> &i) { return std::string(i.param.name); });

TEST_F(AudioTest, ReSimulatedStartOfThePlayingFileDoesNotRestartIt) {
    WriteBin(1, LoopingRamp());
    // The same bytes as file 1 on purpose: whether a start is a repeat must be decided by the
    // file, not by what it contains.
    WriteBin(2, LoopingRamp());
    ADXT h = Create(1)[0];
    ADXT_StartAfs(h, 0, 1);
    // Moves the position away from 0; without this a restart would look the same as no restart.
    Pull(h, 100);
    SDL_AudioStream *before = PortAdx_StreamForTest(h);
    u32 pos = PortAdx_PosForTest(h);
    gPortResim = 1;
    ADXT_StartAfs(h, 0, 1);
    EXPECT_EQ(PortAdx_StreamForTest(h), before);
    EXPECT_EQ(PortAdx_PosForTest(h), pos);
    ADXT_StartAfs(h, 0, 2);  // another file does start
    EXPECT_EQ(PortAdx_PosForTest(h), 0u);
    EXPECT_EQ(PortAdx_PathForTest(h), Bin(2));
}

// Two ways to fail: file 3 exists but holds plain text and must be reported, while file 4 was
// never written and must be passed over without the not-found message. The player stays at status
// 0 in both.
TEST_F(AudioTest, FilesThatCannotPlaySayWhy) {
    struct Case {
        const char *bytes;
        const char *message;
    };
    ADXT h = Create(1)[0];
    for (Case c : {Case{"plain text, long enough to be more than sixty-four bytes of something else entirely",
                        "is not an ADX file of the kind the game uses"},
                   Case{nullptr, "qor: sound file not found"}}) {
        if (c.bytes) WriteBin(3, c.bytes);
        ::testing::internal::CaptureStderr();
        ADXT_StartFname(h, "x");  // resolves nowhere: nothing happens
        ADXT_StartAfs(h, 0, c.bytes ? 3 : 4);
        std::string err = ::testing::internal::GetCapturedStderr();
        if (c.bytes) EXPECT_NE(err.find(c.message), std::string::npos) << err;
        else EXPECT_EQ(err.find(c.message), std::string::npos) << "a missing disc file is not started: " << err;
        EXPECT_EQ(ADXT_GetStat(h), 0);
    }
}

// Overwrites the views as loading a state would, then checks that Port_AdxResync brings the real
// streams in line with them: the matching one is left alone, others are opened and sought, and a
// stopped one loses its stream.
TEST_F(AudioTest, ResyncKeepsWhatPlaysTheViewsFileAndSeeksTheRest) {
    WriteBin(1, Silence(44100 * 4));
    // Half the sample rate of file 1, so a seek that used the wrong file's rate would land in the
    // wrong place.
    WriteBin(2, Silence(44100 * 4, 22050));
    std::vector<ADXT> p = Create(4);
    for (ADXT h : {p[0], p[2], p[3]}) ADXT_StartAfs(h, 0, 1);
    Pull(p[0], 600);
    u32 kept = PortAdx_PosForTest(p[0]);
    SDL_AudioStream *keptStream = PortAdx_StreamForTest(p[0]);
    ASSERT_GT(kept, 0u);

    // A loaded state: player 0 as it is, player 1 plays file 2 for 30 blanks, player 2 should
    // play file 2 instead of file 1, player 3 stopped; an actor stream plays file 1 paused.
    PortAdxView *v = Port_AdxViews();
    // Deliberately not where the stream really is. Player 0 already plays the view's file, so this
    // count must not cause a seek, which would be heard as a jump.
    v[0].played = 7;
    v[1] = v[0];
    snprintf(v[1].path, sizeof v[1].path, "%s", Bin(2).c_str());
    v[1].played = 30;
    v[1].vol = -200;
    // Player 2 is really playing file 1 at this point, so it has to change files, whereas player 1
    // starts from nothing. Both must end up in the same state.
    v[2] = v[1];
    v[3].stat = 0;
    v[16] = v[0];
    v[16].paused = 1;
    v[16].played = 60;
    Port_AdxResync();

    EXPECT_EQ(PortAdx_StreamForTest(p[0]), keptStream);
    EXPECT_EQ(PortAdx_PosForTest(p[0]), kept);
    for (ADXT h : {p[1], p[2]}) {
        EXPECT_EQ(PortAdx_PathForTest(h), Bin(2));
        // Blanks become samples at 60000 / 1001 blanks a second, rounded down to a whole block: 30
        // blanks at 22,050 Hz are 11,036 samples, and block 344 starts at 11,008.
        EXPECT_EQ(PortAdx_PosForTest(h), 30u * 22050 * 1001 / 60000 / 32 * 32);
        EXPECT_EQ(ADXT_GetOutVol(h), -200);
        EXPECT_NEAR(SDL_GetAudioStreamGain(PortAdx_StreamForTest(h)), 0.1f, 1e-6);
    }
    EXPECT_EQ(PortAdx_StreamForTest(p[3]), nullptr);
    ADXT actor = Port_ActorAdx(0, 0);
    // Here 60 blanks are 44,144 samples, in the block that starts at 44,128. The product before
    // the division is 2,648,646,000, which fits an unsigned 32-bit value but not a signed one; the
    // u suffix is needed.
    EXPECT_EQ(PortAdx_PosForTest(actor), 60u * 44100 * 1001 / 60000 / 32 * 32);
    EXPECT_TRUE(Pull(actor, 10).empty()) << "the view is paused";
    EXPECT_EQ(PortAdx_StreamForTest(PortAdx_PlayerForTest(5)), nullptr) << "never created";
}

// ---- sound levels ----

struct LevelsCase {
    const char *name;
    const char *settings;
    // In the order music, effects, voices, stage.
    PortAudioLevels levels;
    // Texts that must appear on stderr. An empty list demands that nothing at all is printed.
    std::vector<const char *> messages;
};
void PrintTo(const LevelsCase &c, std::ostream *os) { *os << c.name; }

class AudioLevelsFromSettings : public AudioTest, public ::testing::WithParamInterface<LevelsCase> {};

TEST_P(AudioLevelsFromSettings, AreReadOnFirstUseAndClamped) {
    const LevelsCase c = GetParam();
    const std::string file = base + "/settings.txt";
    Test_WriteFile(file, c.settings);
    Set("QOR_SETTINGS", file.c_str());
    // The fixture's Reset does not cover the settings, so they are dropped here once QOR_SETTINGS
    // points at the new file, and again at the end so that the next test does not inherit them.
    Port_SettingsResetForTest();
    ::testing::internal::CaptureStderr();
    // The first use, and therefore the moment the file is read and any message printed; the
    // capture has to be running already.
    const PortAudioLevels l = Port_AudioLevels();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.music, c.levels.music);
    EXPECT_EQ(l.effects, c.levels.effects);
    EXPECT_EQ(l.voices, c.levels.voices);
    EXPECT_EQ(l.stage, c.levels.stage);
    for (const char *m : c.messages) EXPECT_NE(err.find(m), std::string::npos) << m << " in " << err;
    if (c.messages.empty()) {
        EXPECT_EQ(err, "");
    }
    Port_SettingsResetForTest();
}

// Voices and stage sounds without a line of their own take the effects level after clamping:
// effects=-5 becomes 0, and the unset voices become 0 with it. A value that is not a number counts
// as not given and prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Settings, AudioLevelsFromSettings,
    ::testing::Values(LevelsCase{"defaults", "", {100, 100, 100, 100}, {}},
                      LevelsCase{"voices_and_stage_follow_effects", "music=0\neffects=60\n", {0, 60, 60, 60}, {}},
                      LevelsCase{"all_four", "music=200\neffects=10\nvoices=20\nstage_sounds=30\n", {200, 10, 20, 30}, {}},
                      LevelsCase{"out_of_range_is_clamped_with_a_message",
                                 "music=250\neffects=-5\nstage_sounds=999999\n",
                                 {200, 0, 0, 200},
                                 {"qor: settings: music=250 is outside 0..200; 200 is used\n",
                                  "qor: settings: effects=-5 is outside 0..200; 0 is used\n",
                                  "qor: settings: stage_sounds=999999 is outside 0..200; 200 is used\n"}},
                      LevelsCase{"unreadable_values_keep_the_defaults", "music=loud\nvoices=\n", {100, 100, 100, 100}, {}}),
    [](const ::testing::TestParamInfo<LevelsCase> &i) { return std::string(i.param.name); });

// A change of the levels reaches a stream already playing, and only its category's level counts.
TEST_F(AudioTest, ChangedLevelsReachPlayingStreamsClamped) {
    WriteBin(1, LoopingRamp());
    // Five players reach each category: 0 is music, 1 stage music, 2 effects and 4 voices.
    std::vector<ADXT> p = Create(5);
    for (ADXT h : p) ADXT_StartAfs(h, 0, 1);
    auto gain = [&](int i) { return SDL_GetAudioStreamGain(PortAdx_StreamForTest(p[i])); };
    Port_AudioLevelsSet({50, 25, 150, 300});
    EXPECT_NEAR(gain(0), 0.5f, 1e-6) << "music";
    EXPECT_NEAR(gain(1), 2.0f, 1e-6) << "stage music, clamped to 200";
    EXPECT_NEAR(gain(2), 0.25f, 1e-6) << "effects";
    EXPECT_NEAR(gain(4), 1.5f, 1e-6) << "voices";
    EXPECT_EQ(Port_AudioLevels().stage, 200);
    // Below the range the level becomes 0, so the stream is silent and not given a negative gain.
    Port_AudioLevelsSet({-1, 100, 100, 100});
    EXPECT_EQ(gain(0), 0.0f);
}

// ---- fighters' streams ----

struct DistanceCase {
    const char *name;
    float gain, target;
    u32 rate;
    int frames;
    s16 sample;
    std::vector<s16> firstLeft;  // the first frames' left samples after scaling
    // The gain left for the next call, which continues the glide from there.
    float gainAfter;
    // The number of frames handled, at most 4,096 in one call.
    int kept;
};
void PrintTo(const DistanceCase &c, std::ostream *os) { *os << c.name; }

class AdxDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(AdxDistance, ScalesEachFrameAndGlides) {
    const DistanceCase c = GetParam();
    std::vector<s16> pcm(static_cast<size_t>(c.frames) * 2, c.sample);
    float g = c.gain;
    // Each frame is scaled first and the gain then moves 1 / (0.08 x rate) of the way to the
    // target. At 22,050 Hz that is 1/1764, so 10,000 gliding up from 0 gives 0, 5.7 and 11.3,
    // rounded to 0, 6 and 11. Within 5e-5 the gain jumps to the target: 20,000 gives 10,001 at
    // 0.50004 and then exactly 10,000.
    EXPECT_EQ(Adx_DistanceScale(pcm.data(), c.frames, &g, c.target, c.rate), c.kept);
    for (size_t f = 0; f < c.firstLeft.size(); f++) {
        EXPECT_EQ(pcm[2 * f], c.firstLeft[f]) << "frame " << f;
        EXPECT_EQ(pcm[2 * f + 1], c.firstLeft[f]) << "both channels, frame " << f;
    }
    EXPECT_NEAR(g, c.gainAfter, 1e-5);
}

// 48 kHz: a step of 1/3840 of the distance per frame.
INSTANTIATE_TEST_SUITE_P(
    Frames, AdxDistance,
    ::testing::Values(DistanceCase{"near_is_unchanged", 1, 1, 48000, 64, 12345, {12345, 12345}, 1, 64},
                      DistanceCase{"at_half_gain", 0.5f, 0.5f, 48000, 64, -20000, {-10000, -10000}, 0.5f, 64},
                      DistanceCase{"silent_far_away", 0, 0, 44100, 16, 32767, {0, 0}, 0, 16},
                      DistanceCase{"glides_down_after_each_frame", 1, 0, 48000, 3840, 30000, {30000, 29992, 29984},
                                   0.36783f, 3840},  // (1 - 1/3840)^3840
                      DistanceCase{"glides_up_at_22050", 0, 1, 22050, 1764, 10000, {0, 6, 11}, 0.63222f, 1764},
                      DistanceCase{"snaps_within_5e-5", 0.50004f, 0.5f, 48000, 2, 20000, {10001, 10000}, 0.5f, 2},
                      DistanceCase{"at_most_4096_frames_a_call", 1, 1, 48000, 5000, 7, {7}, 1, 4096}),
    [](const ::testing::TestParamInfo<DistanceCase> &i) {
        // GoogleTest accepts only letters, digits and underscores in a case name, and
        // "snaps_within_5e-5" has a hyphen.
        std::string n = i.param.name;
        for (char &ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

// Fighter 1's voice stream 64 away from the listener plays at half level; once the world is more
// than 1.5 s old it glides towards silence.
TEST_F(AudioTest, AFightersStreamTakesItsDistanceGain) {
    // Fixes the clock at 1,000 ms before the world is reported; setting it to 2,501 later makes
    // that report 1,501 ms old, just past the limit.
    PortAudio_ResetForTest(1000);
    AdxSpec spec;
    spec.loopOn = 1, spec.loopEnd = 64;
    WriteBin(1, AdxBuild(spec, AdxFrame(99, {1}) + AdxFrame(199, {-1})));  // ramps 100..3200 and down
    float pos[2][4] = {{0, 0, 0, 0}, {64, 0, 0, 0}};
    const u8 alive[2] = {1, 1};
    PortAudio_World(1, 0, -1, 2, &pos[0][0], alive);
    // `near` is an ordinary player without a distance, so it gives the unscaled samples the two
    // actor streams are compared with.
    ADXT near = Create(3)[2], voice = Port_ActorAdx(1, 1), effect = Port_ActorAdx(1, 0);
    for (ADXT h : {near, voice, effect}) ADXT_StartAfs(h, 0, 1);
    const std::vector<s16> full = Pull(near, 64), half = Pull(voice, 64), fx = Pull(effect, 64);
    ASSERT_EQ(full.size(), 128u);
    ASSERT_EQ(half.size(), full.size());
    ASSERT_EQ(fx.size(), full.size());
    const float fxGain = Krv_AudioFalloff(64, 10, 160);
    for (size_t k = 0; k < full.size(); k++) {
        // Both channels are compared, against the reference scaled and rounded to the nearest
        // integer.
        EXPECT_EQ(half[k], std::lrint(full[k] * 0.5f)) << k;
        EXPECT_EQ(fx[k], std::lrint(full[k] * fxGain)) << k;
    }
    // What the first pull decoded beyond its 64 frames was scaled already; the glide (80 ms time
    // constant, 3,528 frames at 44.1 kHz) runs over the rest: about e^-1 by the last cycle.
    PortAudio_SetNowForTest(2501);
    const std::vector<s16> fading = Pull(voice, 4096);
    ASSERT_EQ(fading.size(), 8192u);
    // The loudest left sample in 64 frames. That is one whole loop, so the window contains the top
    // of the ramp wherever it starts, and two peaks differ only by their gain.
    auto peak = [&](size_t frame) {
        int m = 0;
        for (size_t f = frame; f < frame + 64; f++) m = std::max(m, std::abs(static_cast<int>(fading[2 * f])));
        return static_cast<double>(m);
    };
    EXPECT_EQ(peak(0), 1600) << "half of the ramp's 3,200";
    // The bounds are wide around e^-1, about 0.37, because the glide starts only after the frames
    // that were already scaled.
    EXPECT_GT(peak(4032) / peak(0), 0.2);
    EXPECT_LT(peak(4032) / peak(0), 0.5);
    // TearDown does not reset this module, so the test does it itself.
    PortAudio_ResetForTest(-1);
}

// The player index is 16 + 2 x fighter + stream, with 0 for effects and 1 for the voice: fighter
// 9's voice is 16 + 18 + 1 = 35. Fighters outside 0..9 get a null handle.
TEST_F(AudioTest, ActorStreamsArePlayers16To35) {
    EXPECT_EQ(Port_ActorAdx(0, 0), PortAdx_PlayerForTest(16));
    EXPECT_EQ(Port_ActorAdx(0, 1), PortAdx_PlayerForTest(17));
    EXPECT_EQ(Port_ActorAdx(9, 1), PortAdx_PlayerForTest(35));
    EXPECT_EQ(Port_ActorAdx(10, 0), nullptr);
    EXPECT_EQ(Port_ActorAdx(-1, 1), nullptr);
}

// ---- replacement and lossless music ----

struct FormatCase {
    const char *name;
    // libsndfile flags, the container combined with the sample encoding.
    int format;
};
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class AudioReplacement : public AudioTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AudioReplacement, PlaysThroughMiniaudioToItsEnd) {
    const FormatCase c = GetParam();
    std::string path = Bin(7);  // the disc's name: recognised by its first bytes
    // sf_open creates no folders, so writing an empty file first makes the path exist.
    Test_WriteFile(path, "");
    WriteSound(path, c.format, 2, 11025, 0);
    EXPECT_EQ(PortMa_Format(path.c_str()), 1);
    int blanks = PortMa_Blanks(path.c_str());
    bool mp3 = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (mp3) EXPECT_TRUE(blanks >= 16 && blanks <= 22) << "blanks " << blanks;  // encoder delay and padding
    else EXPECT_EQ(blanks, 16);                                                 // ceil(0.25 s x 59.94) + 1

    std::vector<ADXT> p = Create(3);
    ADXT_StartAfs(p[2], 0, 7);
    // A sound object here shows that the file went to miniaudio and not to the ADX decoder.
    ASSERT_NE(PortAdx_SoundForTest(p[2]), nullptr);
    EXPECT_EQ(ADXT_GetStat(p[2]), kAdxtStatPlaying);
    EXPECT_EQ(Port_AdxViews()[2].left, blanks);
    int stat = 0;
    // The clip lasts a quarter of a second of real time; the wait gives up after about 3 seconds,
    // so a sound that never ends fails the test instead of hanging it.
    for (int i = 0; i < 300 && (stat = ADXT_GetStat(p[2])) == kAdxtStatPlaying; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stat, kAdxtStatEnded);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioReplacement,
                         ::testing::Values(FormatCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}),
                         [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

TEST_F(AudioTest, FormatIsTheExtensionOrTheFirstBytes) {
    struct Case {
        const char *name;
        const char *bytes;
        int format;
    };
    // The empty files show that a known extension is enough by itself, in either case, and that a
    // bare "mp3" is not an extension. The .bin files are judged by content: FF FB begins with the
    // eleven set bits of an MPEG frame, FF 10 does not.
    for (Case c : {Case{"song.MP3", "", 1}, Case{"mp3", "", 0}, Case{"a.flac", "", 1}, Case{"a.wav", "", 1},
                   Case{"x.bin", "\xFF\xFB\x90\x44", 1}, Case{"y.bin", "ID3\x04", 1}, Case{"z.bin", "RIFF", 1},
                   Case{"w.bin", "fLaC", 1}, Case{"v.bin", "\xFF\x10\x44\x44", 0}, Case{"u.bin", "OggS", 0}}) {
        std::string path = base + "/" + c.name;
        Test_WriteFile(path, c.bytes);
        EXPECT_EQ(PortMa_Format(path.c_str()), c.format) << c.name;
    }
    // Two pans are reduced to one balance from 0 to 1: 15 with -128 lies in the middle, and two
    // equal extremes give the ends.
    EXPECT_EQ(PortMa_PanOf(15, -128), 0.5f);
    EXPECT_EQ(PortMa_PanOf(15, 15), 1.0f);
    EXPECT_EQ(PortMa_PanOf(-128, -128), 0.0f);
}

// A user's float WAV may hold anything: its samples are rounded to 16 bits, past full scale
// clamped and NaN silent, and a 16-bit clip comes back exact.
TEST_F(AudioTest, ClipsOfAnySampleFormatDecodeTo16Bits) {
    auto decode = [&](const char *name, int format, auto write) {
        const std::string path = base + "/" + name + ".wav";
        SF_INFO info{};
        info.samplerate = 32000, info.channels = 1, info.format = format;
        SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
        // An ASSERT cannot be used here, as it returns nothing from a lambda that must return a
        // vector; hence the EXPECT and the separate return.
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        if (!f) return std::vector<short>{};
        write(f);
        // Closing completes the sizes in the WAV header, so it must come before decoding.
        sf_close(f);
        std::vector<short> clip;
        EXPECT_EQ(PortMa_DecodeEmote(path.c_str(), &clip), 1) << name;
        return clip;
    };
    const std::vector<float> floats = {std::nanf(""), 2.0f, -2.0f, 0.5f, -0.25f, 1.0f, -1.0f, 1e30f, -INFINITY};
    // Full scale is 32,768: 0.5 becomes 16,384 and -1.0 fits exactly, while 1.0 would be 32,768
    // and is clamped to 32,767.
    const std::vector<short> rounded = {0, 32767, -32768, 16384, -8192, 32767, -32768, 32767, -32768};
    EXPECT_EQ(decode("float", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     [&](SNDFILE *f) { sf_writef_float(f, floats.data(), static_cast<sf_count_t>(floats.size())); }),
              rounded);
    const std::vector<short> shorts = {-32768, -1, 0, 1, 12345, 32767};
    EXPECT_EQ(decode("pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                     [&](SNDFILE *f) { sf_writef_short(f, shorts.data(), static_cast<sf_count_t>(shorts.size())); }),
              shorts);
    // Clips are read a second at a time: one just past a second comes back whole, one past a
    // minute is cut at the minute.
    for (const size_t length : {size_t{32000 + 5}, size_t{61 * 32000 + 7}}) {
        std::vector<short> ramp(length);
        // The step of 7 wraps around in 16 bits and repeats only after 65,536 samples, so a second
        // that was dropped, doubled or misplaced changes the comparison.
        for (size_t i = 0; i < length; i++) ramp[i] = static_cast<short>(i * 7);
        const std::vector<short> clip =
            decode("long", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                   [&](SNDFILE *f) { sf_writef_short(f, ramp.data(), static_cast<sf_count_t>(length)); });
        ramp.resize(std::min<size_t>(length, 60 * 32000));
        EXPECT_TRUE(clip == ramp) << length << " samples gave " << clip.size();
    }
}

class AudioLossless : public AudioTest, public ::testing::WithParamInterface<int> {};

// The copy is named after the FNV-1a hash of the whole ADX file, in 16 hex digits, and is used
// only if it has as many frames as the original. With 63 frames instead of 64 the player must fall
// back to the ADX file.
TEST_P(AudioLossless, MusicPlayerReadsAnExactCopyInstead) {
    int shortBy = GetParam();
    std::string adx = AdxBuild(AdxSpec{}, TwoBlocks());
    WriteBin(1, adx);
    // The copy's path is relative to the working directory, so the test moves to where it writes
    // it.
    ASSERT_EQ(chdir(base.c_str()), 0);
    char name[64];
    snprintf(name, sizeof name, "mko/music/v1/%016llx.flac", static_cast<unsigned long long>(Fnv1a(adx)));
    Test_WriteFile(base + "/" + name, "");
    // The constant 1,234 cannot occur in the ramp, which peaks at 32, so each sample tells which
    // file it came from.
    WriteSound(base + "/" + name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 64 - shortBy, 1234);
    ADXT music = Create(1)[0];
    ADXT_StartAfs(music, 0, 1);
    std::vector<s16> got = Pull(music, 64);
    ASSERT_EQ(got.size(), 128u);
    std::vector<int> pass = FirstPass();
    for (int i = 0; i < 64; i++) ASSERT_EQ(got[i * 2], shortBy ? pass[i] : 1234) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Copies, AudioLossless, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param ? "one_frame_short" : "exact"; });

TEST_F(AudioTest, BattleTrackNeverRepeatsAndOneEntryListsAlwaysGiveIt) {
    // Outside the range 8..16, so the first draw cannot count as a repeat.
    int previous = -1;
    // Were nine tracks drawn evenly with repeats allowed, 50 draws would pass without one only
    // about 3 times in 1,000.
    for (int i = 0; i < 50; i++) {
        int t = PortSongs_SelectorTrack(nullptr, 0);
        EXPECT_TRUE(t >= 8 && t <= 16) << t;
        EXPECT_NE(t, previous);
        previous = t;
    }
    const int one[] = {42};
    // A list with one entry has nothing else to offer, so here the rule against repeats gives way.
    for (int i = 0; i < 3; i++) EXPECT_EQ(PortSongs_SelectorTrack(one, 1), 42);
}
