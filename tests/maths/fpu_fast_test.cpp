// The fast toward-zero paths against the integer cores, bit for bit, on a large random set
// that leans on the edges: products and sums near MAX and near the smallest normal, exponent
// gaps around the fast path's limits, cancellation, and special patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstring>
#include <random>

#include "port/fpu/fpu.h"

namespace {

class Gen {
public:
    explicit Gen(u32 seed) : mRng(seed) {}
    u32 Bits() { return (u32)mRng(); }
    u32 Below(u32 n) { return Bits() % n; }
    u32 WithExp(u32 e) { return (Bits() & 0x807FFFFFu) | (e << 23); }
    // A pattern: mostly normal numbers over the whole range, often close to the edges.
    u32 Operand() {
        switch (Below(10)) {
        case 0: return WithExp(250 + Below(5));  // near MAX
        case 1: return WithExp(1 + Below(5));    // near the smallest normal
        case 2: {
            static const u32 kSpecial[] = {0, 0x80000000, 0x00000001, 0x807FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000,
                                           0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, 0x80800000, 0x3F800000, 0xBF800000};
            return kSpecial[Below(sizeof kSpecial / sizeof kSpecial[0])];
        }
        case 3: return Bits();  // anything, denormals and exponent 255 included
        default: return WithExp(1 + Below(254));
        }
    }
    // A second operand related to the first: equal or opposite, or at a chosen exponent gap.
    u32 Partner(u32 a) {
        u32 e = (a >> 23) & 0xFF;
        switch (Below(6)) {
        case 0: return a ^ 0x80000000u;                     // exact cancellation
        case 1: return (a ^ 0x80000000u) ^ (1u << Below(8));  // near cancellation
        case 2:
        case 3: {
            int gap = (int)Below(40) - 20 + (Below(2) ? 28 : -28);  // around the limits of the fast add
            int pe = (int)e - gap;
            if (pe < 1 || pe > 254) pe = 1 + (int)Below(254);
            return WithExp((u32)pe);
        }
        default: return Operand();
        }
    }

private:
    std::mt19937 mRng;
};

std::string Hex(u32 x) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", x);
    return buf;
}

TEST(FastPaths, EqualTheIntegerCores) {
    Gen g(12345);
    int addFails = 0, mulFails = 0;
    for (int i = 0; i < 3000000; i++) {
        u32 a = g.Operand();
        u32 b = (i & 1) ? g.Partner(a) : g.Operand();
        u32 add = Port_FastAdd(a, b), addRef = Fpu_AddCore(a, b, 0);
        u32 mul = Port_FastMul(a, b), mulRef = Fpu_MulCore(a, b, 0);
        if (add != addRef && addFails++ < 10) ADD_FAILURE() << "add " << Hex(a) << " + " << Hex(b) << ": " << Hex(add) << " want " << Hex(addRef);
        if (mul != mulRef && mulFails++ < 10) ADD_FAILURE() << "mul " << Hex(a) << " * " << Hex(b) << ": " << Hex(mul) << " want " << Hex(mulRef);
    }
    EXPECT_EQ(addFails, 0);
    EXPECT_EQ(mulFails, 0);
}

// With the default switches the soft-float names take the fast paths; they must still be the
// cut add and the plain multiply of the cores, in the build the loader picked and in the other
// one where this CPU can run it.
TEST(FastPaths, DefaultEntryPointsEqualTheCores) {
    for (int s = 0; s < 4; s++)
        if (Fpu_SwitchOn((FpuSwitch)s)) GTEST_SKIP() << "a QOR_ float switch is set in this environment";
    Gen g(777);
    int fails = 0;
    const int builds = Fpu_WideAvailable() ? 2 : 1;
    for (int i = 0; i < 1000000 && fails < 10; i++) {
        u32 a = g.Operand(), b = g.Partner(a);
        if (__addsf3(a, b) != Fpu_CutAdd(a, b, 0)) fails++, ADD_FAILURE() << "add " << Hex(a) << ", " << Hex(b);
        if (__subsf3(a, b) != Fpu_CutAdd(a, b ^ 0x80000000u, 0)) fails++, ADD_FAILURE() << "sub " << Hex(a) << ", " << Hex(b);
        if (__mulsf3(a, b) != Fpu_MulCore(a, b, 0)) fails++, ADD_FAILURE() << "mul " << Hex(a) << ", " << Hex(b);
        for (int w = 0; w < builds; w++) {
            if (Fpu_AddBuild(w, a, b) != Fpu_CutAdd(a, b, 0))
                fails++, ADD_FAILURE() << "add (build " << w << ") " << Hex(a) << ", " << Hex(b);
            if (Fpu_SubBuild(w, a, b) != Fpu_CutAdd(a, b ^ 0x80000000u, 0))
                fails++, ADD_FAILURE() << "sub (build " << w << ") " << Hex(a) << ", " << Hex(b);
            if (Fpu_MulBuild(w, a, b) != Fpu_MulCore(a, b, 0))
                fails++, ADD_FAILURE() << "mul (build " << w << ") " << Hex(a) << ", " << Hex(b);
        }
        if (RefVu0_AddBits(a, b) != Fpu_AddCore(a, b, 0)) fails++, ADD_FAILURE() << "vu add " << Hex(a) << ", " << Hex(b);
        if (RefVu0_MulBits(a, b) != Fpu_MulCore(a, b, 0)) fails++, ADD_FAILURE() << "vu mul " << Hex(a) << ", " << Hex(b);
    }
}

// The bottom of the range, where the fast adds hand over to the cores: zero and denormal
// operands (the console reads them as zero), tiny normals, and sums landing just above or below
// the smallest results the fast routes keep, both signs, every gap up to the cut's limit.
TEST(FastPaths, TinyOperandsEqualTheCores) {
    for (int s = 0; s < 4; s++)
        if (Fpu_SwitchOn((FpuSwitch)s)) GTEST_SKIP() << "a QOR_ float switch is set in this environment";
    Gen g(99);
    int fails = 0;
    const int builds = Fpu_WideAvailable() ? 2 : 1;
    for (u32 ea = 0; ea <= 40; ea++)
        for (u32 eb = 0; eb <= 40; eb++)
            for (int k = 0; k < 200 && fails < 10; k++) {
                u32 a = g.WithExp(ea), b = g.WithExp(eb);
                if (k & 1) b = (b & 0xFF800000u) | (a & 0x7FFFFFu);  // equal fractions: deep cancellation
                for (int w = 0; w < builds; w++) {
                    if (Fpu_AddBuild(w, a, b) != Fpu_CutAdd(a, b, 0))
                        fails++, ADD_FAILURE() << "add (build " << w << ") " << Hex(a) << ", " << Hex(b);
                    if (Fpu_SubBuild(w, a, b) != Fpu_CutAdd(a, b ^ 0x80000000u, 0))
                        fails++, ADD_FAILURE() << "sub (build " << w << ") " << Hex(a) << ", " << Hex(b);
                }
            }
}

// An independent check of the integer cores: rounding to nearest, they are IEEE arithmetic
// wherever IEEE gives a normal result (the host's float operations, in its default mode).
TEST(IntegerCores, NearestIsIeeeForNormalResults) {
    Gen g(4242);
    auto normal = [](u32 x) { return ((x >> 23) & 0xFF) - 1 < 254; };
    int checked = 0, fails = 0;
    for (int i = 0; i < 2000000 && fails < 10; i++) {
        u32 a = g.Operand(), b = (i & 1) ? g.Partner(a) : g.Operand();
        if (!normal(a) || !normal(b)) continue;
        float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
        const struct {
            const char *op;
            u32 got, ieee;
        } kOps[] = {{"+", Fpu_AddCore(a, b, 1), std::bit_cast<u32>(fa + fb)},
                    {"*", Fpu_MulCore(a, b, 1), std::bit_cast<u32>(fa * fb)},
                    {"/", Fpu_DivCore(a, b, 1), std::bit_cast<u32>(fa / fb)}};
        for (const auto &o : kOps) {
            if (!normal(o.ieee)) continue;
            checked++;
            if (o.got != o.ieee) fails++, ADD_FAILURE() << Hex(a) << " " << o.op << " " << Hex(b) << ": " << Hex(o.got) << " IEEE " << Hex(o.ieee);
        }
    }
    EXPECT_GT(checked, 2000000);
}

// The same with the host in its round-toward-zero mode: the console's default add (without
// the cut) and multiply are IEEE toward zero wherever that gives a normal result.
u32 HostTowardZero(float a, float b, bool mul) {
    fesetround(FE_TOWARDZERO);
    asm volatile("" : "+x"(a), "+x"(b)::"memory");
    float r = mul ? a * b : a + b;
    asm volatile("" : "+x"(r)::"memory");
    fesetround(FE_TONEAREST);
    return std::bit_cast<u32>(r);
}

TEST(IntegerCores, TowardZeroIsIeeeForNormalResults) {
    Gen g(2424);
    auto normal = [](u32 x) { return ((x >> 23) & 0xFF) - 1 < 254; };
    int checked = 0, fails = 0;
    for (int i = 0; i < 1000000 && fails < 10; i++) {
        u32 a = g.Operand(), b = (i & 1) ? g.Partner(a) : g.Operand();
        if (!normal(a) || !normal(b)) continue;
        float fa = std::bit_cast<float>(a), fb = std::bit_cast<float>(b);
        u32 add = HostTowardZero(fa, fb, false), mul = HostTowardZero(fa, fb, true);
        if (normal(add)) {
            checked++;
            if (Fpu_AddCore(a, b, 0) != add || Port_FastAdd(a, b) != add) fails++, ADD_FAILURE() << Hex(a) << " + " << Hex(b);
        }
        if (normal(mul)) {
            checked++;
            if (Fpu_MulCore(a, b, 0) != mul || Port_FastMul(a, b) != mul) fails++, ADD_FAILURE() << Hex(a) << " * " << Hex(b);
        }
    }
    EXPECT_GT(checked, 1000000);
}

struct FastCase {
    u32 a, b, add, mul;
};

TEST(FastPaths, KnownResults) {
    const FastCase kCases[] = {
        {0x3F800000, 0xAB800000, 0x3F7FFFFF, 0xAB800000},  // 1 - 2^-40: one unit below 1.0
        {0x3F800000, 0x2B800000, 0x3F800000, 0x2B800000},  // 1 + 2^-40
        {0xC2F6E979, 0x42F6E979, 0x00000000, 0xC66E2589},  // x + (-x) is +0
        {0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF},  // saturate
        {0x00800000, 0x3F7FFFFF, 0x3F7FFFFF, 0x00000000},  // product below the normal range
        {0x80800000, 0x40000000, 0x3FFFFFFF, 0x81000000},  // a far smaller term of the other sign takes one unit
        {0x00800001, 0x80800000, 0x00000000, 0x80000000},  // difference below the normal range
        {0x7F800000, 0x3F800000, 0x7F7FFFFF, 0x7F7FFFFF},  // infinity reads as MAX
        {0x00000001, 0x3F800000, 0x3F800000, 0x00000000},  // denormal reads as zero
    };
    for (const FastCase &c : kCases) {
        EXPECT_EQ(Hex(Port_FastAdd(c.a, c.b)), Hex(c.add)) << Hex(c.a) << " + " << Hex(c.b);
        EXPECT_EQ(Hex(Port_FastMul(c.a, c.b)), Hex(c.mul)) << Hex(c.a) << " * " << Hex(c.b);
    }
}

// The matrix apply's expression the slow way: products and left-to-right sums by the cores.
void SlowApply(const u32 m[16], const u32 v[4], u32 out[4]) {
    for (int i = 0; i < 4; i++) {
        u32 acc = Fpu_MulCore(m[i], v[0], 0);
        for (int r = 1; r < 4; r++) acc = Fpu_AddCore(acc, Fpu_MulCore(m[r * 4 + i], v[r], 0), 0);
        out[i] = acc;
    }
}

TEST(FastMtxApply, IdentityKeepsTheVector) {
    u32 m[16] = {};
    for (int i = 0; i < 4; i++) m[i * 5] = 0x3F800000;
    const u32 v[4] = {0x3FC00000, 0xC2F6E979, 0x00000000, 0x80000000};
    u32 out[4] = {};
    ASSERT_EQ(Port_FastMtxApply(m, v, out), 1);
    EXPECT_EQ(out[0], v[0]);
    EXPECT_EQ(out[1], v[1]);
    EXPECT_EQ(out[2], 0u);
    EXPECT_EQ(out[3], 0u);  // -0 * 1 + 0 * ... sums to +0 by the console add
}

TEST(FastMtxApply, DeclinesOnDenormalOrInfinityAndWritesNothing) {
    for (u32 bad : {0x00000001u, 0x807FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u}) {
        for (int at = 0; at < 20; at++) {
            u32 m[16], v[4];
            for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 0x3F800000 : 0x3E800000;
            for (int i = 0; i < 4; i++) v[i] = 0x40000000;
            if (at < 16) m[at] = bad;
            else v[at - 16] = bad;
            u32 out[4] = {1, 2, 3, 4};
            EXPECT_EQ(Port_FastMtxApply(m, v, out), 0) << Hex(bad) << " at " << at;
            EXPECT_EQ(out[0], 1u);
            EXPECT_EQ(out[3], 4u);
        }
    }
}

TEST(FastMtxApply, EqualsTheSlowExpressionWheneverItAccepts) {
    Gen g(99);
    int accepted = 0, declined = 0, fails = 0;
    for (int n = 0; n < 300000 && fails < 10; n++) {
        u32 m[16], v[4];
        int kind = n % 4;
        for (int i = 0; i < 20; i++) {
            u32 x;
            if (kind == 0) x = g.WithExp(100 + g.Below(50));  // ordinary transforms
            else if (kind == 1) x = g.WithExp(g.Below(2) ? 120 + g.Below(10) : 60 + g.Below(40));  // far-apart terms
            else if (kind == 2) x = g.Operand();  // edges, specials
            else x = g.Below(4) == 0 ? 0 : g.WithExp(126 + g.Below(3));  // cancellation, zeros
            (i < 16 ? m[i] : v[i - 16]) = x;
        }
        if (kind == 3 && g.Below(2)) m[4 + n % 4] = m[n % 4] ^ 0x80000000u;  // exact cancellation of two rows
        u32 fast[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD}, slow[4];
        SlowApply(m, v, slow);
        if (Port_FastMtxApply(m, v, fast)) {
            accepted++;
            if (memcmp(fast, slow, sizeof fast) != 0) {
                fails++;
                ADD_FAILURE() << "case " << n << ": " << Hex(fast[0]) << " " << Hex(fast[1]) << " " << Hex(fast[2]) << " "
                              << Hex(fast[3]) << " want " << Hex(slow[0]) << " " << Hex(slow[1]) << " " << Hex(slow[2]) << " "
                              << Hex(slow[3]);
            }
        } else {
            declined++;
            EXPECT_EQ(fast[0], 0xDEADu);
        }
    }
    EXPECT_EQ(fails, 0);
    EXPECT_GT(accepted, 200000);  // the common cases do take the fast path
    EXPECT_GT(declined, 1000);
}

// Rows through a matrix, as the multiply-add sequence runs them: every step by the cores, its
// Z and S flags, ACC after the last row.
struct RowsResult {
    u32 out[16], acc[4], flags;
};
RowsResult SlowRows(const u32 m[16], const u32 *v, int n) {
    RowsResult r{};
    u32 all = 0, last = 0;
    for (int k = 0; k < n; k++) {
        u32 step[4];
        for (int s = 0; s < 4; s++) {
            u32 z = 0, sign = 0;
            for (int i = 0; i < 4; i++) {
                u32 p = Fpu_MulCore(m[s * 4 + i], v[4 * k + s], 0);
                step[i] = s == 0 ? p : Fpu_AddCore(step[i], p, 0);
                z |= (step[i] & 0x7FFFFFFFu) == 0;
                sign |= step[i] >> 31;
            }
            last = z | sign << 1;
            all |= last;
            if (s == 2) memcpy(r.acc, step, sizeof step);
        }
        memcpy(r.out + 4 * k, step, sizeof step);
    }
    r.flags = last | all << 6;
    return r;
}

struct RowsImpl {
    const char *name;
    int (*fn)(const u32 *, const u32 *, int, u32 *, u32 *, u32 *);
};
class FastMtxRowsTest : public ::testing::TestWithParam<RowsImpl> {};

// Inputs from inside the window that needs no range checks, across its edges, with cancelling
// rows, zeros of both signs, and the edges and specials of the whole range.
TEST_P(FastMtxRowsTest, EqualsTheSequenceStepForStepWheneverItAccepts) {
    Gen g(4711);
    int accepted = 0, fails = 0, mustAcceptDeclined = 0;
    for (int t = 0; t < 200000 && fails < 10; t++) {
        u32 m[16], v[16];
        int kind = t % 5, n = 1 + (int)g.Below(4);
        for (int i = 0; i < 16 + 4 * n; i++) {
            u32 x;
            if (kind == 0) x = g.Below(6) == 0 ? (g.Bits() & 0x80000000u) : g.WithExp(87 + g.Below(103));
            else if (kind == 1) x = g.WithExp(g.Below(2) ? 80 + g.Below(14) : 184 + g.Below(12));  // window edges
            else if (kind == 2) x = g.Operand();
            else if (kind == 3) x = g.Below(4) == 0 ? 0 : g.WithExp(126 + g.Below(3));
            else x = g.WithExp(1 + g.Below(254));
            (i < 16 ? m[i] : v[i - 16]) = x;
        }
        if (kind == 3 && g.Below(2)) m[4 + t % 4] = m[t % 4] ^ 0x80000000u;
        RowsResult want = SlowRows(m, v, n), got{};
        got.flags = 0xDEAD;
        if (!GetParam().fn(m, v, n, got.out, got.acc, &got.flags)) {
            mustAcceptDeclined += kind == 0 || kind == 3;  // inside the window
            continue;
        }
        accepted++;
        u32 points[16];  // the same rows as points, without the steps
        if (Port_FastMtxApplyN(m, v, n, points) && memcmp(points, want.out, 16 * n) != 0)
            fails++, ADD_FAILURE() << "case " << t << ": points differ";
        bool same =
            memcmp(got.out, want.out, 16 * n) == 0 && memcmp(got.acc, want.acc, 16) == 0 && got.flags == want.flags;
        if (!same) {
            fails++;
            ADD_FAILURE() << "case " << t << " rows " << n << ": row 0 " << Hex(got.out[0]) << " " << Hex(got.out[1])
                          << " " << Hex(got.out[2]) << " " << Hex(got.out[3]) << " want " << Hex(want.out[0]) << " "
                          << Hex(want.out[1]) << " " << Hex(want.out[2]) << " " << Hex(want.out[3]) << ", flags "
                          << Hex(got.flags) << " want " << Hex(want.flags);
        }
    }
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(mustAcceptDeclined, 0);
    EXPECT_GT(accepted, 82000);  // and some beyond it, with the range checks
}

TEST_P(FastMtxRowsTest, DeclinesOnDenormalOrExponent255) {
    for (u32 bad : {0x00000001u, 0x807FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7FFFFFFFu}) {
        for (int at = 0; at < 24; at++) {
            u32 m[16], v[8];
            for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 0x3F800000 : 0x3E800000;
            for (u32 &x : v) x = 0x40000000;
            (at < 16 ? m[at] : v[at - 16]) = bad;
            u32 out[8], acc[4], flags;
            EXPECT_EQ(GetParam().fn(m, v, 2, out, acc, &flags), 0) << Hex(bad) << " at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, FastMtxRowsTest,
                         ::testing::Values(RowsImpl{"wide", Port_FastMtxApplyRows},
                                           RowsImpl{"narrow", Port_FastMtxApplyRowsNarrow}),
                         [](const auto &info) { return std::string(info.param.name); });

// The four-lane vector-unit rules against the scalar ones, lane by lane, on every kind of
// operand (denormals, exponent 255, edges of the range, cancellation), with random field masks.
struct WideCase {
    const char *name;
    void (*wide)(unsigned mask, const u32 *acc, const u32 *a, const u32 *b, u32 *out);
    u32 (*scalar)(u32 acc, u32 a, u32 b);
};
const WideCase kWideCases[] = {
    {"Add", [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *o) { RefVu0_Add4Bits(m, a, b, o); },
     [](u32, u32 a, u32 b) { return RefVu0_AddBits(a, b); }},
    {"Sub", [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *o) { RefVu0_Sub4Bits(m, a, b, o); },
     [](u32, u32 a, u32 b) { return RefVu0_SubBits(a, b); }},
    {"Mul", [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *o) { RefVu0_Mul4Bits(m, a, b, o); },
     [](u32, u32 a, u32 b) { return RefVu0_MulBits(a, b); }},
    {"MulAdd", [](unsigned m, const u32 *c, const u32 *a, const u32 *b, u32 *o) { RefVu0_MulAdd4Bits(m, c, a, b, o); },
     [](u32 c, u32 a, u32 b) { return RefVu0_AddBits(c, RefVu0_MulBits(a, b)); }},
    {"MulSub", [](unsigned m, const u32 *c, const u32 *a, const u32 *b, u32 *o) { RefVu0_MulSub4Bits(m, c, a, b, o); },
     [](u32 c, u32 a, u32 b) { return RefVu0_SubBits(c, RefVu0_MulBits(a, b)); }},
    {"Add2",
     [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *o) {
         RefVu0_Add2Bits(a, b, o);
         for (int i = 0; i < 4; i++)
             if (i >= 2 || !((m >> (3 - i)) & 1)) o[i] = 0;
     },
     [](u32, u32 a, u32 b) { return RefVu0_AddBits(a, b); }},
    {"Mul2",
     [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *o) {
         RefVu0_Mul2Bits(a, b, o);
         for (int i = 0; i < 4; i++)
             if (i >= 2 || !((m >> (3 - i)) & 1)) o[i] = 0;
     },
     [](u32, u32 a, u32 b) { return RefVu0_MulBits(a, b); }},
};

class WideRulesTest : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideRulesTest, EveryLaneIsTheScalarRule) {
    const WideCase &c = GetParam();
    const bool two = c.name[strlen(c.name) - 1] == '2';
    Gen g(2026);
    int fails = 0;
    for (int t = 0; t < 400000 && fails < 10; t++) {
        u32 acc[4], a[4], b[4], out[4] = {1, 2, 3, 4};
        for (int i = 0; i < 4; i++) {
            a[i] = g.Operand();
            b[i] = t & 1 ? g.Partner(a[i]) : g.Operand();
            acc[i] = g.Below(3) == 0 ? g.Partner(Fpu_MulCore(a[i], b[i], 0)) : g.Operand();  // sums that cancel
        }
        unsigned mask = two ? 0xC & g.Bits() : g.Below(16);
        c.wide(mask, acc, a, b, out);
        for (int i = 0; i < 4; i++) {
            u32 want = (mask >> (3 - i)) & 1 && !(two && i >= 2) ? c.scalar(acc[i], a[i], b[i]) : 0;
            if (out[i] != want)
                fails++, ADD_FAILURE() << c.name << " lane " << i << ": " << Hex(acc[i]) << ", " << Hex(a[i]) << ", "
                                       << Hex(b[i]) << " gave " << Hex(out[i]) << " want " << Hex(want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, WideRulesTest, ::testing::ValuesIn(kWideCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
