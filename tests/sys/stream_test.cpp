// Stream control: volume and pan conversions, the voice check, fades, pause and stop of the six
// channels, seen through a recording stream library.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sys/save.h"
#include "sys/stream.h"

namespace {
// What the fake was told, in call order, as one text per call. The fake's lambdas capture nothing,
// so what they share with the tests lives at file scope and outlasts a test; SetUp clears it.
std::vector<std::string> sCalls;
// Last volume written per channel. The fake reads it back too, so a fade step sees the result of
// the step before.
int sOutVol[kAdxPlayerCount];
int sStat[kAdxPlayerCount];
int sBusy[2][2];  // [side][slot]
int sTag;
// The countdown is shared by all channels, whichever one is asked; once it reaches zero, sStat
// answers.
int sStatPollsLeft;  // getStat answers non-zero this many more times

// Turns a made-up handle back into its channel, the inverse of the addresses SetUp stores: 0x1030
// gives 3. Both must change together.
int Ch(ADXT h) { return static_cast<int>(reinterpret_cast<uintptr_t>(h) - 0x1000) / 0x10; }
void Rec(const std::string &s) { sCalls.push_back(s); }
std::string N(int v) { return std::to_string(v); }

// The entries are matched by position, so their order must follow the members of StreamNeighbours.
// The three reads (volume, voice busy, tag) and the status poll are not recorded, so the expected
// lists hold only calls that act.
const StreamNeighbours kFake = {
    [](ADXT h, int c, int p) { Rec("pan " + N(Ch(h)) + " " + N(c) + " " + N(p)); },
    [](ADXT h, int v) {
        sOutVol[Ch(h)] = v;
        Rec("vol " + N(Ch(h)) + " " + N(v));
    },
    [](ADXT h) { return sOutVol[Ch(h)]; },
    [](ADXT h, int p) { Rec("pause " + N(Ch(h)) + " " + N(p)); },
    [](ADXT h) { Rec("stop " + N(Ch(h))); },
    [](ADXT h) {
        if (sStatPollsLeft > 0) {
            // The poll itself uses up the count, so a loop that waits for the channels to stop
            // comes to an end.
            sStatPollsLeft--;
            return 3;
        }
        return sStat[Ch(h)];
    },
    [](int m) { Rec("mono " + N(m)); },
    [](ADXT h, const char *name) { Rec("fname " + N(Ch(h)) + " " + name); },
    [](ADXT h, int id) { Rec("start " + N(Ch(h)) + " " + N(id)); },
    [] { Rec("exec"); },
    [](int p) { Rec("actors " + N(p)); },
    [](int side, int slot) { return sBusy[side][slot]; },
    [] { return sTag; },
};

SaveData sSave;

class StreamTest : public ::testing::Test {
protected:
    // Gain 128 with both options at 9 makes the level equal the requested volume (64 * 128 * 9 /
    // 1152 = 64), so tests that change neither can reason from the volume argument alone.
    void SetUp() override {
        // Kept before the pointer is redirected, so TearDown can put back what was there.
        saved = gSaveData;
        memset(&sSave, 0, sizeof sSave);
        sSave.bgmVolume = 9;
        sSave.seVolume = 9;
        gSaveData = GamePtr<SaveData>::of(&sSave);
        for (int ch = 0; ch < kAdxPlayerCount; ch++) {
            gAdxChannelGainTbl[ch] = 128;
            gAdxPlayerTbl[ch].adxt.addr = 0x1000 + 0x10 * ch;  // never dereferenced by the fake
        }
        sCalls.clear();
        memset(sOutVol, 0, sizeof sOutVol);
        memset(sStat, 0, sizeof sStat);
        memset(sBusy, 0, sizeof sBusy);
        sTag = 0;
        sStatPollsLeft = 0;
        Stream_SetNeighboursForTest(&kFake);
    }
    // The neighbours, the save pointer and the player handles are globals of the code under test;
    // they are undone here so that no later test meets the fake or its made-up addresses.
    void TearDown() override {
        Stream_SetNeighboursForTest(nullptr);
        gSaveData = saved;
        for (AdxPlayer &p : gAdxPlayerTbl) p.adxt.addr = 0;
    }
    GamePtr<SaveData> saved;
};

// Both options are given in each case, usually with different values, so reading the wrong one for
// a channel changes the result.
struct VolCase {
    int ch, vol, gain, bgmOption, seOption, out;
};
class StreamVolumeTest : public StreamTest, public ::testing::WithParamInterface<VolCase> {};

TEST_P(StreamVolumeTest, OutputVolumeFollowsGainAndTheChannelsOption) {
    const VolCase &c = GetParam();
    // Overwrites the defaults of SetUp, which sets them again for the next case.
    gAdxChannelGainTbl[c.ch] = c.gain;
    sSave.bgmVolume = c.bgmOption;
    sSave.seVolume = c.seOption;
    EXPECT_EQ(Adx_CalcOutVol(c.ch, c.vol), c.out);
}

// The level is volume * gain * option / 1152, rounded down: 128 * 128 * 4 = 65,536 gives 56, hence
// -76. In the last case the 32-bit product wraps to -1,152, a level of -1, which is silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamVolumeTest,
    ::testing::Values(VolCase{0, 128, 128, 9, 0, 0},     // level 128: full
                      VolCase{0, 128, 128, 4, 9, -76},   // level 56
                      VolCase{0, 128, 128, 0, 9, -960},  // music option off
                      VolCase{1, 64, 128, 9, 0, -61},    // map music follows the music option
                      VolCase{2, 128, 128, 0, 9, 0},     // effects and voices follow the effect option
                      VolCase{5, 128, 128, 9, 4, -76}, VolCase{4, 1, 128, 0, 9, -188},  // product 1,152: level 1
                      VolCase{4, 1, 127, 0, 9, -960},                                   // product 1,143: below level 1
                      VolCase{0, 1000, 128, 9, 0, 0},     // levels past 128 are full volume
                      VolCase{0, -128, 128, 9, 0, -960},  // negative products are silent
                      VolCase{0, 128, -128, 9, 0, -960},
                      VolCase{0, 0x7FFFFFFF, 128, 9, 0, -960}));  // wraps negative as on the console

// The same level before its conversion to an output volume, held to 0..128.
TEST_F(StreamTest, LinearLevelIsTheProductOver1152Clamped) {
    EXPECT_EQ(Adx_CalcVolume(0, 128), 128);
    EXPECT_EQ(Adx_CalcVolume(0, 64), 64);
    EXPECT_EQ(Adx_CalcVolume(0, 1000), 128);
    EXPECT_EQ(Adx_CalcVolume(0, -5), 0);
    sSave.bgmVolume = 4;
    EXPECT_EQ(Adx_CalcVolume(1, 128), 56);
}

struct PanCase {
    int pan, out;
};
class StreamPanTest : public ::testing::TestWithParam<PanCase> {};

TEST_P(StreamPanTest, GamePanBecomesSixteenths) { EXPECT_EQ(Adx_ConvPan(GetParam().pan), GetParam().out); }

// The result runs from -16 to 15, so the two ends are not mirror images: 64 gives 15 but -64 gives
// -16. Inputs past either end give the same as the end, and small pans collapse to 0 (4 still
// does, 5 gives 1).
INSTANTIATE_TEST_SUITE_P(Table, StreamPanTest,
                         ::testing::Values(PanCase{-100, -16}, PanCase{-64, -16}, PanCase{-63, -16}, PanCase{-62, -15},
                                           PanCase{-5, -1}, PanCase{-2, 0}, PanCase{0, 0}, PanCase{1, 0}, PanCase{4, 0},
                                           PanCase{5, 1}, PanCase{32, 7}, PanCase{63, 15}, PanCase{64, 15},
                                           PanCase{100, 15}));

TEST_F(StreamTest, VoiceFileIdsAndTheAlternateSet) {
    EXPECT_EQ(Voice_CharaFile(3, 7), 69109);
    EXPECT_EQ(Voice_CharaFile(0, 0), 68802);
    sSave.flags = 2;  // other option bits do not move it
    EXPECT_EQ(Voice_CharaFile(3, 7), 69109);
    sSave.flags = 1;
    EXPECT_EQ(Voice_CharaFile(3, 7), 94109);
    Voice_PlayChara(1, 3, 7);
    EXPECT_EQ(sCalls.back(), "start 5 94109");
}

// The whole list is compared, so order counts as well as content: one pan goes to both outputs,
// and the pause state is written on every play, 0 for a plain one. The play by file name ends in
// fname instead of start.
TEST_F(StreamTest, PlaySetsPanVolumeAndPauseBeforeTheStart) {
    Bgm_PlayEx(77, 64, -64);
    Adx_PlayPaused(3, 88, 128, 64);
    Adx_PlayFilePaused(2, "MOVIE.ADX", 128, 0);
    std::vector<std::string> want = {"pan 0 0 -16", "pan 0 1 -16", "vol 0 -61", "pause 0 0", "start 0 77",
                                     "pan 3 0 15",  "pan 3 1 15",  "vol 3 0",   "pause 3 1", "start 3 88",
                                     "pan 2 0 0",   "pan 2 1 0",   "vol 2 0",   "pause 2 1", "fname 2 MOVIE.ADX"};
    EXPECT_EQ(sCalls, want);
}

// Music and effects default to volume 64 (-61), voices to 128 (0). Side s maps to channel 2 + s
// for effects and 4 + s for voices.
TEST_F(StreamTest, RoleWrappersUseTheirChannelAndDefaults) {
    struct {
        void (*call)();
        std::string start, vol;
    } cases[] = {
        {[] { Bgm_Play(1); }, "start 0 1", "vol 0 -61"},
        {[] { MapBgm_Play(2); }, "start 1 2", "vol 1 -61"},
        {[] { StreamSe_PlayDefault(1, 3); }, "start 3 3", "vol 3 -61"},
        {[] { StreamSe_PlayPausedDefault(0, 4); }, "start 2 4", "vol 2 -61"},
        {[] { Voice_PlayDefault(0, 5); }, "start 4 5", "vol 4 0"},
        {[] { Voice_PlayPausedDefault(1, 6); }, "start 5 6", "vol 5 0"},
    };
    for (auto &c : cases) {
        sCalls.clear();
        c.call();
        // A play makes five calls: two pans, volume, pause, start. The assertion stops the test
        // before the fixed indexes 2 and 4 could run past a shorter list.
        ASSERT_EQ(sCalls.size(), 5u) << c.start;
        EXPECT_EQ(sCalls[2], c.vol);
        EXPECT_EQ(sCalls[4], c.start);
    }
}

struct VoiceCase {
    int busySide, busySlot;
    int channel;
    bool paused;
    bool starts;
};
class StreamVoiceCheckTest : public StreamTest, public ::testing::WithParamInterface<VoiceCase> {};

// Either busy slot of a side is enough to hold back its voice channel, 4 for side 0 and 5 for side
// 1. A paused play goes through regardless.
TEST_P(StreamVoiceCheckTest, AScriptLineHoldsOnlyTheUnpausedPlayOfItsSide) {
    const VoiceCase &c = GetParam();
    sBusy[c.busySide][c.busySlot] = 1;
    if (c.paused) Adx_PlayPaused(c.channel, 123, 128, 0);
    else Adx_Play(c.channel, 123, 128, 0);
    if (c.starts) EXPECT_EQ(sCalls.back(), "start " + N(c.channel) + " 123");
    else EXPECT_TRUE(sCalls.empty());  // not even pan, volume or pause
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamVoiceCheckTest,
                         ::testing::Values(VoiceCase{1, 1, 5, false, false}, VoiceCase{1, 0, 5, false, false},
                                           VoiceCase{0, 1, 4, false, false}, VoiceCase{1, 1, 5, true, true},
                                           VoiceCase{1, 1, 4, false, true},  // the other side's voice
                                           VoiceCase{0, 0, 0, false, true},  // music never checks
                                           VoiceCase{0, 0, 2, false, true}));

struct FadeCase {
    int from, to;  // to == from: no volume written
};
class StreamFadeTest : public StreamTest, public ::testing::WithParamInterface<FadeCase> {};

// At -960 or lower the step must leave the channel alone: -1000 stays as it is and is not raised
// to -960. Above that the result stops at -960, so -900 does not become -1020.
TEST_P(StreamFadeTest, OneStepLowersBy120UntilSilent) {
    sOutVol[0] = GetParam().from;
    Bgm_FadeOutStep();
    EXPECT_EQ(sOutVol[0], GetParam().to);
    if (GetParam().from == GetParam().to) {
        EXPECT_TRUE(sCalls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, StreamFadeTest,
                         ::testing::Values(FadeCase{0, -120}, FadeCase{-76, -196}, FadeCase{-839, -959},
                                           FadeCase{-840, -960}, FadeCase{-900, -960}, FadeCase{-959, -960},
                                           FadeCase{-960, -960}, FadeCase{-1000, -1000}, FadeCase{50, -70}));

// 8 * 120 = 960, so the seventh step ends at -840 and only the eighth reaches silence.
TEST_F(StreamTest, EightStepsFromFullAreSilent) {
    sOutVol[4] = 0;
    for (int i = 0; i < 7; i++) Voice_FadeOutStep(0);
    EXPECT_EQ(sOutVol[4], -840);
    Voice_FadeOutStep(0);
    EXPECT_EQ(sOutVol[4], -960);
}

// Music channels 0 and 1 are left out of both lists. The actors call appears only with the tag
// answer set, and then ahead of the channels.
TEST_F(StreamTest, PauseAndResumeTouchEffectsAndVoicesAndTheTagFighters) {
    Adx_PauseSeVoice();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"pause 2 1", "pause 3 1", "pause 4 1", "pause 5 1"}));
    sCalls.clear();
    sTag = 1;
    Adx_ResumeSeVoice();
    EXPECT_EQ(sCalls, (std::vector<std::string>{"actors 0", "pause 2 0", "pause 3 0", "pause 4 0", "pause 5 0"}));
}

// Each of the two polls answering 3, a status that does not count as stopped, costs one exec;
// after that every channel reads 0 and the wait ends.
TEST_F(StreamTest, StopAllResumesStopsEveryChannelAndWaits) {
    sStatPollsLeft = 2;
    Adx_StopAll();
    std::vector<std::string> want = {"pause 2 0", "pause 3 0", "pause 4 0", "pause 5 0", "stop 0", "stop 1",
                                     "stop 2",    "stop 3",    "stop 4",    "stop 5",    "exec",   "exec"};
    EXPECT_EQ(sCalls, want);
}

TEST_F(StreamTest, StoppedMeansIdleOrPlayEnd) {
    for (auto [stat, stopped] : {std::pair{0, 1}, {5, 1}, {3, 0}, {4, 0}, {1, 0}}) {
        sStat[4] = stat;
        EXPECT_EQ(Voice_IsStopped(0), stopped) << stat;
        EXPECT_EQ(Voice_GetStat(0), stat);
    }
}

TEST_F(StreamTest, MonoIsOneForAnyNonZero) {
    Adx_SetMono(5);
    Adx_SetMono(0);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"mono 1", "mono 0"}));
}

// The second argument goes to output 0 and the third to output 1, each converted on its own.
TEST_F(StreamTest, PansOfTheTwoOutputsAreSetApart) {
    Adx_SetPan(1, -64, 64);
    EXPECT_EQ(sCalls, (std::vector<std::string>{"pan 1 0 -16", "pan 1 1 15"}));
}
}  // namespace
