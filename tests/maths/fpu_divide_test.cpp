// The console divide against the 64-bit integer divide it replaced, kept here as the reference:
// every fraction of the dividend against a few divisors and every fraction of the divisor under
// 1.0, then a large random set leaning on flushes, saturation and exponent 255.
#include <gtest/gtest.h>

#include <random>

#include "port/fpu/fpu.h"

namespace {

u32 RefDiv(u32 a, u32 b, bool nearest) {
    constexpr u32 kSign = 0x80000000u, kFrac = 0x7FFFFFu, kHidden = 0x800000u, kMax = 0x7F7FFFFFu;
    u32 sign = (a ^ b) & kSign;
    u32 ea = (a >> 23) & 0xFF, eb = (b >> 23) & 0xFF;
    u32 ma = (a & kFrac) | kHidden, mb = (b & kFrac) | kHidden;
    if (ea == 255) ea = 254, ma = 0xFFFFFF;
    if (eb == 255) eb = 254, mb = 0xFFFFFF;
    if (eb == 0) return sign | kMax;
    if (ea == 0) return sign;
    u64 n = (u64)ma << 26;
    u64 q = n / mb, rem = n % mb;
    int e = (int)ea - (int)eb + 126;
    if (q >= (1ull << 26)) {
        e++;
        rem |= q & 1;
        q >>= 1;
    }
    u32 m = (u32)(q >> 2);
    if (nearest && (q & 2) && (rem != 0 || (q & 1) || (m & 1))) {
        m++;
        if (m == 0x1000000u) m = kHidden, e++;
    }
    if (e >= 255) return sign | kMax;
    if (e <= 0) return sign;
    return sign | (u32)e << 23 | (m & kFrac);
}

// Counts mismatches, reporting the first few: the core in both roundings, the FPU's divide
// (always to nearest) and the vector unit's (by its switch), which take the double route.
struct Checker {
    int fails = 0;
    const bool vuNearest = Fpu_SwitchOn(kVuNearest) != 0;
    void Expect(const char *what, u32 a, u32 b, u32 got, u32 want) {
        if (got != want && fails++ < 10)
            ADD_FAILURE() << std::hex << what << " " << a << " / " << b << ": " << got << " want " << want;
    }
    void Check(u32 a, u32 b) {
        const u32 nearest = RefDiv(a, b, true), towardZero = RefDiv(a, b, false);
        Expect("core nearest", a, b, Fpu_DivCore(a, b, 1), nearest);
        Expect("core toward zero", a, b, Fpu_DivCore(a, b, 0), towardZero);
        Expect("fpu", a, b, __divsf3(a, b), nearest);
        Expect("vu", a, b, RefVu0_DivBits(a, b), vuNearest ? nearest : towardZero);
    }
};

TEST(ConsoleDivide, EveryDividendFractionAgainstChosenDivisors) {
    // 1.0 (exact quotients), the largest and smallest fractions, thirds and a few odd ones.
    const u32 kDivisors[] = {0x3F800000, 0x3FFFFFFF, 0x3F800001, 0x40400000, 0x3FAAAAAB, 0x3FB504F3};
    Checker c;
    for (u32 d : kDivisors)
        for (u32 f = 0; f <= 0x7FFFFF && c.fails < 10; f++) c.Check(0x3F800000 | f, d);
    EXPECT_EQ(c.fails, 0);
}

TEST(ConsoleDivide, EveryReciprocal) {
    Checker c;
    for (u32 f = 0; f <= 0x7FFFFF && c.fails < 10; f++) c.Check(0x3F800000, 0x3F800000 | f);
    EXPECT_EQ(c.fails, 0);
}

TEST(ConsoleDivide, RandomOperandsAndEdgesEqualTheReference) {
    std::mt19937 rng(161);
    auto exp = [&](u32 x, u32 e) { return (x & 0x807FFFFFu) | e << 23; };
    Checker c;
    for (int i = 0; i < 8000000 && c.fails < 10; i++) {
        u32 a = rng(), b = rng();
        switch (i % 4) {
        case 0: break;  // anything: denormals, zeros and exponent 255 included
        case 1:         // quotients near the top and the bottom of the range
            a = exp(a, 200 + rng() % 55), b = exp(b, 1 + rng() % 80);
            if (rng() & 1) std::swap(a, b);
            break;
        case 2: b = exp(b, (a >> 23) & 0xFF); break;  // quotients near 1
        default: a = exp(a, 1 + rng() % 254), b = exp(b, 1 + rng() % 254);
        }
        c.Check(a, b);
    }
    EXPECT_EQ(c.fails, 0);
}

}  // namespace
