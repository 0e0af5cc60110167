// Game random generators: the MT19937 variant, the platform generator wiring and the
// vector-unit random register.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "maths/rand.h"
#include "port/core/platform_random.h"

namespace {
// The generator lives in globals (gRandState, gRandIndex), so it is reset before each test.
// Without that, the test of the unseeded generator would depend on which tests ran before it.
class RandTest : public ::testing::Test {
protected:
    void SetUp() override { Rand_ResetForTest(); }
};

// Takes the next n words from the global generator and so moves it on; tests that compare
// sequences must reseed or restore the state in between.
std::vector<u32> Draws(int n) {
    std::vector<u32> v(n);
    for (u32 &x : v) x = Rand_Next();
    return v;
}
}  // namespace

TEST_F(RandTest, SeededSequenceFollowsPublishedGeneratorFor227DrawsThenKeepsSeededWords) {
    Rand_Seed(5489);
    // 1300 draws cover two full passes over the 624 words and 52 draws of a third.
    std::vector<u32> ours = Draws(1300);
    EXPECT_EQ(ours[0], 0xD091BB5Cu);
    EXPECT_EQ(ours[1], 0x22AE9EF6u);
    EXPECT_EQ(ours[2], 0xE7E1FAEEu);

    std::mt19937 published(5489);
    // The published generator builds word i from words i, i + 1 and i + 397. Up to i = 226 these
    // are all still seeded words (624 - 397 = 227), so both generators agree that far.
    for (int i = 0; i < 227; i++) ASSERT_EQ(ours[i], published()) << "draw " << i + 1;
    u32 published228 = published();
    EXPECT_NE(ours[227], published228);

    // Words 227..622 are not regenerated: draws 228 to 623 are those words as seeded.
    u32 seeded[kRandStateWords];
    // Seeds a separate array, so the words can be read as they were before any regeneration.
    Rand_MtInit(seeded, 5489);
    // Stops before word 623, whose draw is pinned below instead of being compared with its seeded
    // word.
    for (int i = 227; i < 623; i++) ASSERT_EQ(ours[i], Rand_MtTemper(seeded[i])) << "draw " << i + 1;
    // Pinned values across the first two regenerations.
    EXPECT_EQ(ours[227], 0xB2B86733u);
    // Entry 622 is the last of the kept words and 623 ends the first pass; 624 and 1247 are the
    // ends of the second pass, and 1248 opens the third.
    EXPECT_EQ(ours[622], 0xA29D06FFu);
    EXPECT_EQ(ours[623], 0xAF1AE060u);
    EXPECT_EQ(ours[624], 0x312AC450u);
    EXPECT_EQ(ours[1247], 0xA3171852u);
    EXPECT_EQ(ours[1248], 0xC443DF8Cu);
}

TEST_F(RandTest, FirstDrawOfAnUnseededGeneratorSeedsWith5489) {
    ASSERT_EQ(gRandIndex, kRandIndexUnseeded);
    EXPECT_EQ(Rand_Next(), 0xD091BB5Cu);
    // The state was regenerated and word 0 handed out, so the index points at word 1.
    EXPECT_EQ(gRandIndex, 1);
}

TEST_F(RandTest, ArraySeedingMatchesPublishedArrayInitialisation) {
    const s32 key[4] = {0x123, 0x234, 0x345, 0x456};
    Rand_SeedByArray(key, 4);
    // Seeding leaves the index at the mark that makes the next draw regenerate first.
    EXPECT_EQ(gRandIndex, kRandIndexRegen);
    EXPECT_EQ(gRandState[0], 0x80000000u);
    // Five draws stay well inside the first 227, where this variant matches the published one.
    const u32 expected[5] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (u32 e : expected) EXPECT_EQ(Rand_Next(), e);
}

TEST_F(RandTest, ArraySeedingWithEmptyKeyStaysInsideTheKey) {
    // An empty key must act like a key holding a single 0, without reading through the null
    // pointer.
    Rand_SeedByArray(nullptr, 0);
    std::vector<u32> a = Draws(4);
    const s32 zero[1] = {0};
    Rand_SeedByArray(zero, 1);
    EXPECT_EQ(Draws(4), a);
}

TEST_F(RandTest, InitSeedsFromFourPlatformDrawsOfTheDefaultSeed) {
    // A QOR_SEED set in the environment running the tests must not replace the default seed, as
    // the values below are pinned to it.
    unsetenv("QOR_SEED");
    Rand_Init();
    EXPECT_EQ(Rand_Next(), 0xB83AF408u);
    EXPECT_EQ(Rand_Next(), 0xC15C4082u);
    EXPECT_EQ(Rand_Next(), 0x1FE2D21Du);
}

TEST_F(RandTest, RangeConsumesOneDrawExceptForZero) {
    Rand_Seed(99);
    std::vector<u32> ref = Draws(3);
    Rand_Seed(99);
    EXPECT_EQ(Rand_Range(0), 0u);
    EXPECT_EQ(gRandIndex, kRandIndexRegen);  // no draw
    // The result is 0 whatever is drawn, but a word is still used up: the next call gets ref[1],
    // not ref[0].
    EXPECT_EQ(Rand_Range(1), 0u);
    EXPECT_EQ(Rand_Range(1000), ref[1] % 1000);
    EXPECT_EQ(Rand_Range(0xFFFFFFFFu), ref[2] % 0xFFFFFFFFu);
}

TEST_F(RandTest, RestoredStateRepeatsTheFollowingDraws) {
    Rand_Seed(12345);
    Draws(500);  // mid-way through the state
    u32 savedState[kRandStateWords];
    // The words and the index together make up the whole state; restoring only one of them would
    // continue at the wrong place.
    memcpy(savedState, gRandState, sizeof savedState);
    s32 savedIndex = gRandIndex;
    std::vector<u32> first = Draws(1000);  // crosses a regeneration
    memcpy(gRandState, savedState, sizeof savedState);
    gRandIndex = savedIndex;
    EXPECT_EQ(Draws(1000), first);
}

TEST_F(RandTest, DamagedIndexRegeneratesInsteadOfReadingOutsideTheState) {
    for (s32 bad : {-1, INT_MIN, 626, INT_MAX}) {
        Rand_Seed(7);
        Draws(3);
        // The index was 3 before it is damaged, so finding 1 afterwards shows that the state was
        // regenerated and word 0 was used.
        gRandIndex = bad;
        Rand_Next();
        EXPECT_EQ(gRandIndex, 1) << bad;
    }
}

TEST_F(RandTest, IntRangeUsesThePlatformGenerator) {
    Port_Srand(1);
    EXPECT_EQ(Rand_Libc(), 0x5851F42D);

    Port_Srand(77);
    // Learns the first draw for this seed, then seeds again so that the call under test receives
    // the same one.
    const int draw = Port_Rand();
    Port_Srand(77);
    EXPECT_EQ(Rand_IntRange(5, 5), 5);
    EXPECT_EQ(Port_Rand(), draw) << "equal bounds must not draw";

    Port_Srand(77);
    // The bounds may come in either order and both are included: -10 to 10 is 21 values.
    EXPECT_EQ(Rand_IntRange(10, -10), -10 + draw % 21);
    for (int i = 0; i < 200; i++) {
        int v = Rand_IntRange(7, 3);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
    }
    // The widest range neither overflows nor divides by zero.
    Port_Srand(77);
    // This range holds 2^32 values, a count that wraps to 0 in 32 bits and would make a plain
    // remainder divide by zero. The draw is added to the lower bound unchanged.
    EXPECT_EQ(Rand_IntRange(INT_MIN, INT_MAX), INT_MIN + draw);
}

struct RegisterCase {
    // The register before and after one call, and the bits of the float returned.
    u32 before, after, result;
};
// Found by gtest through the argument's namespace, so a failing case is named by its starting
// register.
void PrintTo(const RegisterCase &c, std::ostream *os) { *os << std::hex << c.before; }

class RandRegisterTest : public RandTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RandRegisterTest, Float01StepsFourteenTimes) {
    const RegisterCase &c = GetParam();
    // The register is global and is set directly, so the case doesn't depend on any seeding.
    gPortVu0R = c.before;
    // The result is the stepped register read as a float, less 1.0. For 0x3F804210 that is 0x4210
    // / 2^23 = 16912 / 8388608, about 0.002016, or 0x3B042000.
    EXPECT_EQ(Rand_Float01().bits, c.result);
    EXPECT_EQ(gPortVu0R, c.after);
}
// In the second case the low 23 bits are all 0. Stepping leaves them 0, so the register stays put
// and the result is 0.
INSTANTIATE_TEST_SUITE_P(Cases, RandRegisterTest,
                         ::testing::Values(RegisterCase{0x3F800001, 0x3F804210, 0x3B042000},
                                           RegisterCase{0x3F800000, 0x3F800000, 0x00000000}));

TEST_F(RandTest, Float01StaysInUnitRange) {
    gPortVu0R = 0x3FFCC088;
    for (int i = 0; i < 10000; i++) {
        u32 r = Rand_Float01().bits;
        ASSERT_LT(r, 0x3F800000u);  // non-negative and below 1.0
        // The sign and exponent must remain those of 1.0, so that the register always reads as a
        // float from 1 up to 2 and subtracting 1 stays in range.
        ASSERT_EQ(gPortVu0R & 0xFF800000u, 0x3F800000u);
    }
}

TEST_F(RandTest, SeedFloatSetsRegisterAndPlatformSeed) {
    struct Case {
        u32 seed, reg;
        u32 platformSeed;
    };
    // The register takes the seed's low 23 bits under the exponent of 1.0: 0x3DFCC088 keeps
    // 0x7CC088 and becomes 0x3FFCC088.
    const Case cases[] = {
        {0x3DFCC088, 0x3FFCC088, 1234140},     // 0.1234141 x 1e7, truncated
        {0x7149F2CA, 0x3FC9F2CA, 0xFFFFFFFFu},  // 1e30: at or above 2^32
        {0xBF800000, 0x3F800000, 0},            // negative: 0
        {0x00000000, 0x3F800000, 0},
    };
    for (const Case &c : cases) {
        Rand_SeedFloat(F32(c.seed));
        EXPECT_EQ(gPortVu0R, c.reg) << std::hex << c.seed;
        // The platform seed is checked through its first draw, compared with the draw after
        // seeding directly with the expected number.
        int got = Port_Rand();
        Port_Srand(c.platformSeed);
        EXPECT_EQ(got, Port_Rand()) << std::hex << c.seed;
    }
}

TEST_F(RandTest, FloatRangeOrdersItsBoundsAndSkipsEqualOnes) {
    gPortVu0R = 0x3F800001;
    EXPECT_EQ(Rand_FloatRange(F32(0x40000000), F32(0x40000000)).bits, 0x40000000u);
    EXPECT_EQ(gPortVu0R, 0x3F800001u) << "equal bounds must not step the register";
    // +0 and -0 are equal bounds too.
    EXPECT_EQ(Rand_FloatRange(F32(0x00000000), F32(0x80000000)).bits, 0x80000000u);
    EXPECT_EQ(gPortVu0R, 0x3F800001u);

    // (3, 1): lo 1, hi 3; 1 + (2 x 0x3B042000).
    EXPECT_EQ(Rand_FloatRange(F32(0x40400000), F32(0x3F800000)).bits, 0x3F808420u);
    // Positive floats order like their bit patterns, so integer comparisons can check that 1 is
    // included and 3 is not.
    for (int i = 0; i < 1000; i++) {
        u32 v = Rand_FloatRange(F32(0x40400000), F32(0x3F800000)).bits;
        ASSERT_GE(v, 0x3F800000u);
        ASSERT_LT(v, 0x40400000u);
    }
}

// A drawing between the two calls may draw any number of times (each online copy draws its own
// view): the simulation's words go on afterwards exactly as if nothing had been drawn, and the
// drawing's own sequence goes on from one drawing to the next.
TEST_F(RandTest, ADrawingLeavesTheSimulationsWordsAlone) {
    Port_Srand(77);
    Rand_SeedFloat(F32(0x3F000000));
    // Both generators are saved here and put back after the expected draws are taken, so the
    // drawings below start from the same point.
    const u64 platform = gPortRandNext;
    const u32 reg = gPortVu0R;
    Port_Rand();
    const u32 wantPlatform = Port_Rand();
    const f32 wantFloat = Rand_Float01();
    gPortRandNext = platform;
    gPortVu0R = reg;
    u32 drawn[2][3];
    for (int frame = 0; frame < 2; frame++) {
        Rand_DrawingBegin();
        // Must not save again: by now the live words belong to the drawing and would replace the
        // simulation's saved ones.
        Rand_DrawingBegin();  // a second call changes nothing
        for (u32 &d : drawn[frame]) d = Port_Rand();
        // The count differs per frame (5, then 12), so the restored register can't depend on how
        // much was drawn.
        for (int i = 0; i < 5 + frame * 7; i++) Rand_Float01();
        Rand_DrawingEnd();
        // Must not swap again, or the drawing's words would become the simulation's.
        Rand_DrawingEnd();
        EXPECT_EQ(gPortRandNext, platform) << frame;
        EXPECT_EQ(gPortVu0R, reg) << frame;
    }
    // The same three draws in both frames would mean that the drawing's sequence starts over each
    // time.
    EXPECT_NE(memcmp(drawn[0], drawn[1], sizeof drawn[0]), 0);
    Port_Rand();
    EXPECT_EQ(Port_Rand(), wantPlatform);
    EXPECT_EQ(Rand_Float01().bits, wantFloat.bits);
}
