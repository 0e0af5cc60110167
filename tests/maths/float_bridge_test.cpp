// The double bridge (host IEEE doubles on 64-bit patterns) and the visibility of the
// soft-float names in the game program.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <sstream>

#include "port/fpu/f32.h"
#include "port/fpu/fpu.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {

// Feeds raw 64-bit patterns to the soft-float helpers for doubles and compares the results as
// integers, so that +0 and -0 stay distinct and a NaN can be matched at all. The f64 wrapper is
// then checked over the same operations, mostly by its bits. The last test leaves arithmetic aside
// and searches the game executable's dynamic symbol table for the helper names.
constexpr u64 kNaN = 0x7FF8000000000000ull, kInf = 0x7FF0000000000000ull;
u64 Bits(double d) { return std::bit_cast<u64>(d); }

struct ConvCase {
    const char *what;
    u64 in;
    int fix;
    unsigned fixUn;
};

TEST(DoubleBridge, ToInteger) {
    // The signed column expects 0x80000000 for NaN and for whatever does not fit an int after
    // truncation. The unsigned column expects the low 32 bits of the value truncated to a 64-bit
    // integer: -2.7 becomes -2, hence 0xFFFFFFFE, and 2^40 + 5 leaves 5. NaN, infinities and
    // values beyond 64 bits give 0.
    const ConvCase kCases[] = {
        {"3e9", Bits(3e9), (int)0x80000000u, 3000000000u},
        {"-2.7", Bits(-2.7), -2, 0xFFFFFFFEu},
        {"-1.5", Bits(-1.5), -1, 0xFFFFFFFFu},
        {"NaN", kNaN, (int)0x80000000u, 0},
        {"inf", kInf, (int)0x80000000u, 0},
        {"-inf", kInf | 1ull << 63, (int)0x80000000u, 0},
        {"2^31 - 0.5", Bits(2147483647.5), 0x7FFFFFFF, 0x7FFFFFFFu},
        {"-2^31 - 0.5", Bits(-2147483648.5), (int)0x80000000u, 0x80000000u},
        {"2^40 + 5", Bits(1099511627781.0), (int)0x80000000u, 5u},
        {"1e19, beyond 64 bits", Bits(1e19), (int)0x80000000u, 0},
        {"-2^63", Bits(-9223372036854775808.0), (int)0x80000000u, 0},
        {"denormal", 1, 0, 0},
    };
    for (const ConvCase &c : kCases) {
        EXPECT_EQ(__fixdfsi(c.in), c.fix) << c.what;
        EXPECT_EQ(__fixunsdfsi(c.in), c.fixUn) << c.what;
    }
}

TEST(DoubleBridge, ArithmeticAndConversions) {
    // Rounding shows in the last digit: the sum ends in 4, while the double nearest to 0.3 ends in
    // 3.
    EXPECT_EQ(__adddf3(Bits(0.1), Bits(0.2)), 0x3FD3333333333334ull);
    EXPECT_EQ(__subdf3(Bits(1.0), Bits(1.0)), 0ull);
    EXPECT_EQ(__muldf3(Bits(1e300), Bits(1e10)), kInf);
    EXPECT_EQ(__divdf3(Bits(1.0), Bits(3.0)), 0x3FD5555555555555ull);
    EXPECT_EQ(__divdf3(Bits(1.0), 0), kInf);
    EXPECT_EQ(__divdf3(Bits(1.0), 1ull << 63), kInf | 1ull << 63);
    // Negation has to flip the sign bit; computing 0 - x would give +0 here.
    EXPECT_EQ(__negdf2(0), 1ull << 63);
    EXPECT_EQ(__extendsfdf2(0x3DCCCCCD), 0x3FB99999A0000000ull);
    // The smallest float denormal is 2^-149, a normal double with biased exponent 1023 - 149 = 874
    // = 0x36A.
    EXPECT_EQ(__extendsfdf2(0x00000001), 0x36A0000000000000ull);  // denormals kept
    EXPECT_EQ(__extendsfdf2(0x7F800000), kInf);
    EXPECT_EQ(__truncdfsf2(Bits(1e40)), 0x7F800000u);  // unlike every console operation
    EXPECT_EQ(__truncdfsf2(Bits(0.1)), 0x3DCCCCCDu);  // nearest, not truncated
    EXPECT_EQ(__truncdfsf2(Bits(1e-40)), 0x000116C2u);
    EXPECT_EQ(__floatsidf((int)0x80000000u), Bits(-2147483648.0));
    EXPECT_EQ(__floatunsidf(0xFFFFFFFFu), Bits(4294967295.0));
}

TEST(DoubleBridge, ComparesTreatNaNAsEqual) {
    struct Case {
        u64 a, b;
        int cmp, unord;
    };
    // Zeros of opposite sign compare equal, and so does a NaN with anything.
    const Case kCases[] = {
        {Bits(1.0), Bits(2.0), -1, 0},  {Bits(2.0), Bits(1.0), 1, 0}, {0, 1ull << 63, 0, 0},
        {kNaN, Bits(1.0), 0, 1},        {Bits(1.0), kNaN, 0, 1},      {kNaN, kNaN, 0, 1},
        {kInf, Bits(1e308), 1, 0},
    };
    for (const Case &c : kCases) {
        // All six helpers must return the same exact -1, 0 or 1, not just a value of the right
        // sign.
        for (int r : {__eqdf2(c.a, c.b), __nedf2(c.a, c.b), __ltdf2(c.a, c.b), __ledf2(c.a, c.b), __gtdf2(c.a, c.b),
                      __gedf2(c.a, c.b)})
            EXPECT_EQ(r, c.cmp) << std::hex << c.a << " " << c.b;
        // This is the one result that tells a NaN operand from true equality.
        EXPECT_EQ(__unorddf2(c.a, c.b), c.unord);
    }
    // So through the value type a NaN is "equal", and <= and >= hold.
    const f64 nan = F64(kNaN), one = F64(Bits(1.0));
    EXPECT_TRUE(nan == one);
    EXPECT_TRUE(nan <= one && nan >= one);
    EXPECT_FALSE(nan < one || nan > one);
}

TEST(DoubleBridge, ValueType) {
    f64 x = f64::fromInt(3) / f64::fromInt(4);
    EXPECT_EQ(x.bits, Bits(0.75));
    EXPECT_EQ((x * f64::fromUint(8)).toInt(), 6);
    EXPECT_EQ(f64::fromF32(F32(0x3F400000)).bits, Bits(0.75));
    EXPECT_EQ((-x).toF32().bits, 0xBF400000u);
    // 0.75 - 1 is -0.25, which truncates to 0 before the unsigned conversion could wrap.
    EXPECT_EQ((x - F64(Bits(1.0))).toUint(), 0u);
}

// The game is linked with -rdynamic; none of the soft-float names may be exported from it,
// or shared libraries calling libgcc_s's host-convention versions would land in ours.
TEST(FloatSymbols, NotExportedFromTheGame) {
    // Imported symbols are left out by --defined-only, so only names the executable itself
    // provides count.
    TestRunResult r = Test_Run({"/usr/bin/nm", "-D", "--defined-only", ZARNOTH_GAME_EXE});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without a known export to find, an empty listing would pass the loop below unnoticed.
    ASSERT_NE(r.out.find("__wrap_main"), std::string::npos) << "expected a dynamic symbol table:\n" << r.out;
    const char *const kNames[] = {"__addsf3", "__subsf3", "__mulsf3", "__divsf3", "__negsf2", "__eqsf2", "__nesf2",
                                  "__ltsf2", "__lesf2", "__gtsf2", "__gesf2", "__unordsf2", "__fixsfsi", "__fixunssfsi",
                                  "__floatsisf", "__floatunsisf", "__adddf3", "__subdf3", "__muldf3", "__divdf3",
                                  "__negdf2", "__extendsfdf2", "__truncdfsf2", "__fixdfsi", "__fixunsdfsi",
                                  "__floatsidf", "__floatunsidf", "__eqdf2", "__nedf2", "__ltdf2", "__ledf2",
                                  "__gtdf2", "__gedf2", "__unorddf2"};
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The name is the last field of an nm line; the whole name is compared, so a longer symbol
        // containing a listed one does not match.
        std::string sym = line.substr(line.find_last_of(' ') + 1);
        for (const char *n : kNames) EXPECT_NE(sym, n) << "exported: " << line;
    }
}

}  // namespace
