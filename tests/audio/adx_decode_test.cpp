// The ADX reader and decoder: coefficients, loop points, hand-computed samples of a synthetic
// file and every loop pass, channel pans, truncated files, seeking, and the time stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/snd_adx.h"
#include "support/adx_builder.h"

namespace {
// With cut-off 0 the predictor is exactly 2 s1 - s2, so a lone nibble bends a straight line.
// Block 1 (scale field 0, which still multiplies by 1; first nibble 1) ramps 1..32; block 2
// (scale 2, first nibble -1) turns it down: -2 + 64 - 31 = 31, then 30 .. 0.
std::string TwoBlocks() { return AdxFrame(0, {1}) + AdxFrame(1, {-1}); }

// Both ends are included and their order sets the direction: Ramp(31, 0) gives 32 values counting
// down, Ramp(5, 5) gives one.
std::vector<int> Ramp(int from, int to) {
    std::vector<int> v;
    for (int s = from; from <= to ? s <= to : s >= to; s += from <= to ? 1 : -1) v.push_back(s);
    return v;
}

// The file bytes live beside the decoder opened on them, because later Adx_Decode and Adx_Seek
// calls pass only the decoder.
struct Decoded {
    std::string file;
    AdxDecoder dec;
};

void OpenFile(Decoded &d, const AdxSpec &spec, const std::string &frames) {
    d.file = AdxBuild(spec, frames);
    AdxHeader h;
    ASSERT_TRUE(Adx_ReadHeader(reinterpret_cast<const u8 *>(d.file.data()), d.file.size(), &h));
    Adx_Open(&d.dec, reinterpret_cast<const u8 *>(d.file.data()), d.file.size(), h);
}

// Up to `max` stereo frames, as left/right pairs.
std::vector<s16> DecodeAll(AdxDecoder &d, size_t max, int mono = 0) {
    std::vector<s16> out;
    s16 buf[kAdxDecodeFrames * 2];
    // A looping file has no end, so max stops the loop there; a file without a loop stops it
    // through n == 0. Whole calls are appended, so the output can pass max and is cut back
    // afterwards.
    while (out.size() < max * 2) {
        int n = Adx_Decode(&d, mono, buf);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n * 2);
    }
    if (out.size() > max * 2) out.resize(max * 2);
    return out;
}
}  // namespace

// ---- coefficients ----

struct CoefCase {
    u32 cutoff, rate;
    int c1, c2;
};

class AdxCoefs : public ::testing::TestWithParam<CoefCase> {};

TEST_P(AdxCoefs, FollowTheCutoffFormula) {
    const CoefCase c = GetParam();
    int c1, c2;
    Adx_Coefs(c.cutoff, c.rate, &c1, &c2);
    EXPECT_EQ(c1, c.c1);
    EXPECT_EQ(c2, c.c2);
}

// The coefficients are in units of 1/4096: cut-off 0 gives 8192 and -4096, or 2 and -1, the
// straight-line predictor on which the hand-computed samples rest. A rate of 0 has to give 0 and
// 0.
INSTANTIATE_TEST_SUITE_P(Values, AdxCoefs,
                         ::testing::Values(CoefCase{500, 44100, 7334, -3283}, CoefCase{500, 48000, 7400, -3342},
                                           CoefCase{1000, 22050, 5287, -1706}, CoefCase{0, 44100, 8192, -4096},
                                           CoefCase{22050, 44100, 708, -30}, CoefCase{500, 0, 0, 0}));

// ---- loop points ----

struct LoopCase {
    const char *name;
    int version;
    // The data offset is this field plus 4: 45 gives the 49 in the row's name, 46 gives 50.
    u16 dataField;
    u8 flags;
    u32 on, start, end, total;
    int ok;
};
void PrintTo(const LoopCase &c, std::ostream *os) { *os << c.name; }

class AdxLoopPoints : public ::testing::TestWithParam<LoopCase> {};

TEST_P(AdxLoopPoints, AcceptOnlyAUsableLoop) {
    const LoopCase c = GetParam();
    AdxSpec spec;
    spec.version = c.version;
    spec.dataField = c.dataField;
    spec.flags = c.flags;
    spec.loopOn = c.on, spec.loopStart = c.start, spec.loopEnd = c.end, spec.total = c.total;
    std::string f = AdxBuild(spec, "");
    // 99 is a marker: a refused loop must write 0 to both outputs, not just leave them alone.
    u32 s = 99, e = 99;
    EXPECT_EQ(Adx_Loop(reinterpret_cast<const u8 *>(f.data()), f.size(), c.total, &s, &e), c.ok);
    EXPECT_EQ(s, c.ok ? c.start : 0u);
    EXPECT_EQ(e, c.ok ? c.end : 0u);
}

// Pairs of rows close in on a limit: for version 3 offset 49 is refused and 50 accepted, and with
// 100 frames an end of 100 is accepted and 101 refused. A loop whose start equals its end is empty
// and refused too.
INSTANTIATE_TEST_SUITE_P(Headers, AdxLoopPoints,
                         ::testing::Values(LoopCase{"v3", 3, 60, 0, 1, 32, 64, 100, 1},
                                           LoopCase{"v4", 4, 60, 0, 1, 0, 64, 64, 1},
                                           LoopCase{"v3_data_offset_49", 3, 45, 0, 1, 32, 64, 100, 0},
                                           LoopCase{"v3_data_offset_50", 3, 46, 0, 1, 32, 64, 100, 1},
                                           LoopCase{"v4_data_offset_61", 4, 57, 0, 1, 32, 64, 100, 0},
                                           LoopCase{"end_is_total", 3, 60, 0, 1, 0, 100, 100, 1},
                                           LoopCase{"end_past_total", 3, 60, 0, 1, 0, 101, 100, 0},
                                           LoopCase{"start_not_before_end", 3, 60, 0, 1, 64, 64, 100, 0},
                                           LoopCase{"loop_off", 3, 60, 0, 0, 0, 64, 100, 0},
                                           LoopCase{"flags_set", 3, 60, 1, 1, 0, 64, 100, 0},
                                           LoopCase{"version_5", 5, 60, 0, 1, 0, 64, 100, 0}),
                         [](const ::testing::TestParamInfo<LoopCase> &i) { return std::string(i.param.name); });

TEST(AdxHeader, RefusesOtherKinds) {
    std::string good = AdxBuild(AdxSpec{}, TwoBlocks());
    AdxHeader h;
    ASSERT_TRUE(Adx_ReadHeader(reinterpret_cast<const u8 *>(good.data()), good.size(), &h));
    EXPECT_EQ(h.data, 64u);
    struct Change {
        size_t at;
        char value;
    };
    for (Change c :
         {Change{1, 1}, Change{4, 2}, Change{5, 36}, Change{6, 8}, Change{7, 0}, Change{7, 3}, Change{19, 8}}) {
        // Each change goes into a fresh copy of an accepted header, so that byte alone causes the
        // refusal.
        std::string bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(Adx_ReadHeader(reinterpret_cast<const u8 *>(bad.data()), bad.size(), &h)) << "byte " << c.at;
    }
    // One byte short of the 64 at which the samples begin.
    EXPECT_FALSE(Adx_ReadHeader(reinterpret_cast<const u8 *>(good.data()), 63, &h));
}

// ---- decoding ----

struct PassCase {
    const char *name;
    u32 loopStart, loopEnd;  // loopEnd 0: no loop
    // A loop start inside a block is taken back to the start of its 32-frame block, so the row
    // with start 40 repeats from 32.
    int repeatFrom;          // each later pass repeats the first pass from this frame
};
void PrintTo(const PassCase &c, std::ostream *os) { *os << c.name; }

class AdxPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(AdxPasses, DecodeToHandComputedSamplesOnEveryPass) {
    const PassCase c = GetParam();
    AdxSpec spec;
    spec.loopOn = c.loopEnd != 0, spec.loopStart = c.loopStart, spec.loopEnd = c.loopEnd;
    Decoded d;
    OpenFile(d, spec, TwoBlocks());
    ASSERT_EQ(d.dec.loop, c.loopEnd != 0);
    std::vector<int> want = Ramp(1, 32), back = Ramp(31, 0);
    want.insert(want.end(), back.begin(), back.end());
    if (c.loopEnd) {
        // pass is a copy because a vector can't insert a range of its own elements into itself. A
        // repeat of block 2 must begin with 31 again: going on from the last samples, 1 and 0,
        // would give 2 * 0 - 1 - 2 = -3, so the decoder has to bring back the history of 31 and 32
        // at the loop start.
        std::vector<int> pass(want.begin() + c.repeatFrom, want.end());
        while (want.size() < 2000) want.insert(want.end(), pass.begin(), pass.end());
        want.resize(2000);
    }
    std::vector<s16> got = DecodeAll(d.dec, 2000);
    ASSERT_EQ(got.size(), want.size() * 2);
    for (size_t i = 0; i < want.size(); i++) {
        ASSERT_EQ(got[i * 2], want[i]) << "frame " << i;
        ASSERT_EQ(got[i * 2 + 1], want[i]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, AdxPasses,
                         ::testing::Values(PassCase{"no_loop", 0, 0, 0}, PassCase{"whole_file", 0, 64, 0},
                                           PassCase{"second_block", 32, 64, 32},
                                           PassCase{"start_inside_block", 40, 64, 32}),
                         [](const ::testing::TestParamInfo<PassCase> &i) { return std::string(i.param.name); });

struct PanCase {
    const char *name;
    int pan0, pan1, mono;
    // With both channels panned to one side only one is heard: ch0 on the left or ch1 on the
    // right. one_right_one_unset adds them instead, so its frame 0 is 0 on the left and 1 + 2 = 3
    // on the right.
    float l0, l1, r0, r1;  // left = l0 ch0 + l1 ch1, right = r0 ch0 + r1 ch1
};
void PrintTo(const PanCase &c, std::ostream *os) { *os << c.name; }

class AdxPans : public ::testing::TestWithParam<PanCase> {};

TEST_P(AdxPans, MixStereoChannels) {
    const PanCase c = GetParam();
    AdxSpec spec;
    spec.channels = 2;
    spec.total = 32;
    Decoded d;
    OpenFile(d, spec, AdxFrame(0, {1}) + AdxFrame(1, {1}));  // ch0 1..32, ch1 2..64
    d.dec.pan[0] = c.pan0;
    d.dec.pan[1] = c.pan1;
    std::vector<s16> got = DecodeAll(d.dec, 32, c.mono);
    ASSERT_EQ(got.size(), 64u);
    for (int i = 0; i < 32; i++) {
        float ch0 = static_cast<float>(i + 1), ch1 = static_cast<float>(2 * (i + 1));
        // The cast drops the fraction, and the mixer must do the same: in the mono row frame 0 is
        // 0.5 * 1 + 0.5 * 2 = 1.5, expected as 1.
        EXPECT_EQ(got[i * 2], static_cast<int>(c.l0 * ch0 + c.l1 * ch1)) << "frame " << i;
        EXPECT_EQ(got[i * 2 + 1], static_cast<int>(c.r0 * ch0 + c.r1 * ch1)) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pans, AdxPans,
                         ::testing::Values(PanCase{"unset", -128, -128, 0, 1, 0, 0, 1},
                                           PanCase{"both_right", 15, 15, 0, 0, 0, 0, 1},
                                           PanCase{"both_left", -15, -15, 0, 1, 0, 0, 0},
                                           PanCase{"both_centre", 0, 0, 0, 1, 0, 0, 1},
                                           PanCase{"one_right_one_unset", 15, -128, 0, 0, 0, 1, 1},
                                           PanCase{"mono_switch", -128, -128, 1, 0.5f, 0.5f, 0.5f, 0.5f}),
                         [](const ::testing::TestParamInfo<PanCase> &i) { return std::string(i.param.name); });

TEST(AdxDecode, TruncatedFileEndsAtItsLastWholeBlock) {
    AdxSpec spec;
    spec.total = 96;  // claims three blocks, holds two and a half
    Decoded d;
    OpenFile(d, spec, TwoBlocks() + std::string(9, '\0'));
    // The 9 extra bytes are half of an 18-byte block and give no samples. total falls from the 96
    // in the header to the 64 frames held.
    EXPECT_EQ(DecodeAll(d.dec, 1000).size(), 64u * 2);
    EXPECT_EQ(d.dec.total, 64u);
}

TEST(AdxDecode, SeekRebuildsTheHistory) {
    struct SeekCase {
        u32 loopStart, loopEnd;
        u64 to;
        int first;  // the first sample decoded after the seek
    };
    // A seek goes back to the start of a block: 40 lands on frame 32, whose sample is 31, and 31
    // lands on frame 0, whose sample is 1. Position 104 is first folded into the loop from 32 to
    // 64, giving 40 and so 31 again. With an empty history frame 32 would decode to -2.
    for (SeekCase c : {SeekCase{0, 0, 40, 31}, SeekCase{0, 0, 31, 1}, SeekCase{32, 64, 64 + 40, 31},
                       SeekCase{0, 64, 64 * 5 + 3, 1}, SeekCase{0, 0, 1000, 0}}) {
        AdxSpec spec;
        spec.loopOn = c.loopEnd != 0, spec.loopStart = c.loopStart, spec.loopEnd = c.loopEnd;
        Decoded d;
        OpenFile(d, spec, TwoBlocks());
        Adx_Seek(&d.dec, c.to);
        std::vector<s16> got = DecodeAll(d.dec, 1);
        // 0 in first marks a seek past the end of a file without a loop, where nothing is left to
        // decode.
        if (c.first == 0) {
            EXPECT_TRUE(got.empty()) << "seek to " << c.to;
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << "seek to " << c.to;
        EXPECT_EQ(got[0], c.first) << "seek to " << c.to;
    }
}

// The rate comes first and the frame count second. Blanks run at 60000 / 1001 per second, so 1
// frame at rate 1001 is 0.06 of a blank, rounded up to 1, plus 1. No frames still give 1, but a
// rate of 0 gives 0. The last row needs 64-bit arithmetic even for its result.
TEST(AdxBlanks, CountsOneBlankMoreThanTheRoundedUpLength) {
    EXPECT_EQ(Adx_Blanks(44100, 44100), 61);  // ceil(59.94) + 1
    EXPECT_EQ(Adx_Blanks(48000, 0), 1);
    EXPECT_EQ(Adx_Blanks(0, 44100), 0);
    EXPECT_EQ(Adx_Blanks(1001, 1), 2);
    EXPECT_EQ(Adx_Blanks(1, 0xFFFFFFFFull), 257440597104LL);
}

// ---- time stretch ----

namespace {
struct Sine {
    double phase = 0.0, step;
    long frames = 0;
};
// The phase is kept in user between calls, so blocks join without a jump that would add false sign
// changes. The return value is never 0, so this source has no end.
int PullSine(void *user, s16 *out) {
    Sine *s = static_cast<Sine *>(user);
    for (int i = 0; i < kAdxDecodeFrames; i++) {
        s16 v = static_cast<s16>(std::lround(8000.0 * std::sin(s->phase)));
        out[i * 2] = out[i * 2 + 1] = v;
        s->phase += s->step;
    }
    s->frames += kAdxDecodeFrames;
    return kAdxDecodeFrames;
}
}  // namespace

TEST(AdxStretch, SpeedFollowKeepsPitchAndConsumesTheSpeedsShare) {
    static AdxStretch st;
    st = AdxStretch{};
    Sine sine;
    sine.step = 2.0 * M_PI * 441.0 / 44100.0;
    static s16 out[kStretchInFrames * 2];
    long produced = 0, consumedAll = 0, crossings = 0;
    s16 last = 0;
    for (int hop = 0; hop < 200; hop++) {
        int consumed = 0;
        int n = Stretch_Hop(&st, 44100, 1140, PullSine, &sine, out, &consumed);
        ASSERT_EQ(n, 1412) << "hop " << hop;
        // 1412 frames at speed 1.14 need 1609.68 frames of input, so a hop takes 1609 or 1610 and
        // the average over all hops must come out at 1.14.
        ASSERT_TRUE(consumed == 1609 || consumed == 1610) << "hop " << hop << " consumed " << consumed;
        for (int i = 0; i < n; i++) {
            // The first hop's crossings are left out, and its 1412 frames are taken off the
            // divisor below. last is still set during that hop, so a crossing on the border to the
            // second one counts.
            if ((last < 0) != (out[i * 2] < 0) && hop > 0) crossings++;
            last = out[i * 2];
        }
        produced += n;
        consumedAll += consumed;
    }
    EXPECT_NEAR(static_cast<double>(consumedAll) / produced, 1.14, 0.001);
    // 441 Hz has 882 sign changes per second of output, whatever the speed.
    double perSecond = crossings * 44100.0 / (produced - 1412);
    // Plain faster playback would raise 882 to about 1005, far outside the 2 percent.
    EXPECT_NEAR(perSecond, 882.0, 882.0 * 0.02);
}
