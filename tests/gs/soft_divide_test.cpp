// The triangle weights' division by the area's inverse must round every quotient as the
// division does, bit for bit (zero signs included).
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gs_soft.h"
#include "port/types.h"

namespace {
u64 Bits(double d) {
    u64 b;
    memcpy(&b, &d, sizeof b);
    return b;
}

// Divides n (padded to groups of four) by d both ways; the first mismatch, or "" when none.
std::string Mismatch(std::vector<double> n, double d) {
    while (n.size() % 4) n.push_back(0);
    std::vector<double> got(n.size());
    EXPECT_TRUE(GsSoft_DivideForTest(n.data(), static_cast<int>(n.size()), d, got.data()));
    for (size_t i = 0; i < n.size(); i++)
        if (Bits(got[i]) != Bits(n[i] / d)) {
            char text[160];
            snprintf(text, sizeof text, "%a / %a gave %a, not %a", n[i], d, got[i], n[i] / d);
            return text;
        }
    return "";
}

class SoftDivideTest : public ::testing::Test {
protected:
    void SetUp() override {
        double probe[4] = {}, out[4];
        if (!GsSoft_DivideForTest(probe, 4, 1, out)) GTEST_SKIP() << "no fused multiply-add here";
    }
};

// Every weight of every triangle on the 1/16 pixel grid up to 8 square pixels: numerators and
// areas are then whole multiples of 1/256, weights j / k, both signs, the outside columns'
// (up to twice the area) included.
TEST_F(SoftDivideTest, EveryQuotientOfSmallGridTriangles) {
    const int kMaxArea = 2048;
    std::vector<double> n;
    for (int k = 1; k <= kMaxArea; k++) {
        n.clear();
        for (int j = -2 * k; j <= 2 * k; j++) n.push_back(j / 256.0);
        n.push_back(-0.0);
        for (double d : {k / 256.0, -k / 256.0}) ASSERT_EQ(Mismatch(n, d), "") << "area " << d;
    }
}

// Random operands over the whole range the triangles allow, the divisors whose inverse is
// hardest to round (all-ones and power-of-two significands), and dividends placed next to a
// halfway point between two quotients.
TEST_F(SoftDivideTest, RandomAndHardQuotients) {
    std::mt19937_64 rng(37);
    auto random = [&](int lo, int hi) {
        double m = 1 + static_cast<double>(rng() >> 12) * 0x1p-52;
        return std::ldexp(rng() % 2 ? m : -m, std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    for (int round = 0; round < 2000; round++) {
        double d;
        switch (round % 4) {
        case 0: d = std::ldexp(0x1.fffffffffffffp0, std::uniform_int_distribution<int>(-400, 399)(rng)); break;
        case 1: d = std::ldexp(1.0, std::uniform_int_distribution<int>(-400, 400)(rng)); break;
        default: d = random(-400, 399);
        }
        if (rng() % 2) d = -d;
        std::vector<double> n;
        for (int i = 0; i < 1000; i++) {
            if (i % 2) {
                n.push_back(random(-350, 73));
                continue;
            }
            // A quotient q, the point halfway to its neighbour, and the dividend nearest to it.
            double q = random(-300, 300);
            double half = q + (std::nextafter(q, INFINITY) - q) / 2;
            n.push_back(half * d);
        }
        ASSERT_EQ(Mismatch(n, d), "") << "round " << round;
    }
}
}  // namespace
