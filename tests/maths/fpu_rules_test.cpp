// The console float rule sets, bit for bit, under every combination of the four mode
// switches. The switches are read once per process, so each combination runs the table in a
// child process of this binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "port/fpu/f32.h"
#include "port/fpu/fpu.h"
#include "support/test_support.h"

namespace {

// Switch bits as the table uses them.
enum : unsigned { N = 1u << kFpuNearest, H = 1u << kFpuNoAddHack, VN = 1u << kVuNearest, VH = 1u << kVuAddHack };
// Index i here must match the enum value i of FpuSwitch, because the tests shift the state mask by
// i and pass i to Fpu_SwitchOn. Reordering either one would set one variable and check another
// switch.
const char *const kSwitchNames[4] = {"QOR_FPU_NEAREST", "QOR_FPU_NOADDHACK", "QOR_VU_NEAREST", "QOR_VU_ADDHACK"};

// The enumerators pick the case in Eval. A failing row streams its op as a plain number, counted
// from Add = 0.
enum Op { Add, Sub, Mul, Div, Cmp, Unord, FixSi, FixUn, FloatSi, FloatUn, VuAdd, VuSub, VuMul, VuDiv, VuLt, VuSqrt, VuItof16, VuItof4 };

// One expected result. A row applies to a process when (state & care) == on, so a row with care 0
// runs under all sixteen states, and one with care VN and on VN runs in the eight states where the
// VU rounds to nearest. A bit in on that is not also in care would keep the row from ever running.
struct Row {
    Op op;
    // Raw bits. The float-to-integer and integer-to-float rows, like the square roots, use only a
    // and leave b at 0; for the integer-to-float rows a is the integer itself, not a float
    // pattern.
    u32 a, b;
    // Compares and float-to-integer rows store their integer result cast to u32, so -1 is written
    // as 0xFFFFFFFF.
    u32 want;
    unsigned care = 0;  // switches the result depends on ...
    unsigned on = 0;    // ... and the state of those that this row is for
    const char *what = "";
};

// vf32's operators must give their rule's bits; a disagreement reads as 0xBAD.
u32 SameAsType(u32 rule, vf32 viaType) { return viaType.bits == rule ? rule : 0xBAD; }

// Runs one operation and folds its result into a u32, so that float bits, integers and compare
// results can share one table column. 0xBAD is the failure marker: no row wants it, so a
// disagreement between two routes to the same result fails the row.
u32 Eval(Op op, u32 a, u32 b) {
    const vf32 va = vf32::fromBits(a), vb = vf32::fromBits(b);
    switch (op) {
    case Add: return __addsf3(a, b);
    case Sub: return __subsf3(a, b);
    case Mul: return __mulsf3(a, b);
    case Div: return __divsf3(a, b);
    case Cmp: {
        // All six compares give the same three-way result.
        int r = __eqsf2(a, b);
        // The values must be identical, not merely of the same sign. That is possible because
        // these rules have no unordered pairs: ordinary soft-float compares give a NaN different
        // answers depending on the routine, while here NaN simply orders beyond infinity.
        for (int x : {__nesf2(a, b), __ltsf2(a, b), __lesf2(a, b), __gtsf2(a, b), __gesf2(a, b)})
            if (x != r) return 0xBAD;
        return (u32)r;
    }
    case Unord: return (u32)__unordsf2(a, b);
    case FixSi: return (u32)__fixsfsi(a);
    // A negative input wraps instead of clamping to zero: -3.5 truncates to -3 and reads as
    // 0xFFFFFFFD. At the top the result saturates, so 2^32 gives 0xFFFFFFFF.
    case FixUn: return __fixunssfsi(a);
    case FloatSi: return __floatsisf((int)a);
    case FloatUn: return __floatunsisf(a);
    // The VU arithmetic cases compute each result twice, once by the rule function on bits and
    // once by the vf32 operator, and both run under the same switch state.
    case VuAdd: return SameAsType(RefVu0_AddBits(a, b), va + vb);
    case VuSub: return SameAsType(RefVu0_SubBits(a, b), va - vb);
    case VuMul: return SameAsType(RefVu0_MulBits(a, b), va * vb);
    case VuDiv: return SameAsType(RefVu0_DivBits(a, b), va / vb);
    case VuLt: return (u32)RefVu0_LtBits(a, b);
    case VuSqrt: return SameAsType(RefVu0_SqrtBits(a), sqrt(va));
    // The second argument is the number of fraction bits: 0x10000 with 16 of them is 65536 / 2^16
    // = 1.0.
    case VuItof16: return RefVu0_ItofBits((int)a, 16);
    case VuItof4: return RefVu0_ItofBits((int)a, 4);
    }
    // Reached only by an Op without a case above, so an operation added to the enum but not here
    // fails its rows.
    return 0xBAD;
}

// kMax is the largest finite float and the value that overflow and division by zero saturate to in
// the table. kInf and kNaN serve as operands only.
constexpr u32 kOneBits = 0x3F800000, kTwo = 0x40000000, kMax = 0x7F7FFFFF, kInf = 0x7F800000, kNaN = 0x7FC00000;
// Also used as the bare sign bit: kMax | kNegZero is -MAX, 0xFF7FFFFF.
constexpr u32 kNegZero = 0x80000000;

// Operands whose result depends on a switch appear in several rows that split the states between
// them. Take 1 + 0xBE800001, which is 1 - (0.25 + 2^-25). With the cut the last bit goes, leaving
// exactly 0.75 (0x3F400000) in either rounding mode, so that row cares about H alone. Without it
// the exact result lies halfway between 0x3F3FFFFF and 0x3F400000: toward zero takes the first,
// nearest takes the even second, so those two rows care about N as well.
const Row kRows[] = {
    // Division: the FPU always rounds to nearest, the VU by its switch.
    {Div, kOneBits, 0x40400000, 0x3EAAAAAB, 0, 0, "1/3"},
    {VuDiv, kOneBits, 0x40400000, 0x3EAAAAAA, VN, 0, "1/3 VU"},
    {VuDiv, kOneBits, 0x40400000, 0x3EAAAAAB, VN, VN, "1/3 VU nearest"},
    {Div, 0, 0, kMax, 0, 0, "0/0"},
    {Div, kNegZero, 0, 0xFF7FFFFF, 0, 0, "-0/+0"},
    {Div, kOneBits, kNegZero, 0xFF7FFFFF, 0, 0, "1/-0"},
    {Div, kOneBits, 0x00000001, kMax, 0, 0, "1/denormal"},
    {VuDiv, 0xBF800000, 0x00400000, kMax | kNegZero, 0, 0, "-1/denormal VU"},
    {Div, 0, kOneBits, 0, 0, 0, "0/1"},
    {Div, kInf, kTwo, 0x7EFFFFFF, 0, 0, "inf/2 reads MAX"},
    {Div, 0x00800000, 0x4B000000, 0, 0, 0, "below the normal range flushes"},
    // The FPU adder's operand cut and its rounding.
    {Add, kOneBits, 0xBE800001, 0x3F400000, H, 0, "cut clears the last bit"},
    {Add, kOneBits, 0xBE800001, 0x3F3FFFFF, H | N, H, "no cut, toward zero"},
    {Add, kOneBits, 0xBE800001, 0x3F400000, H | N, H | N, "no cut, nearest"},
    {Add, kOneBits, 0xB2800000, kOneBits, H, 0, "cut to -0"},
    {Add, kOneBits, 0xB2800000, 0x3F7FFFFF, H | N, H, "-2^-26 no cut"},
    {Add, kOneBits, 0xB2800000, kOneBits, H | N, H | N, "-2^-26 no cut nearest"},
    {Add, kOneBits, 0x3E800003, 0x3FA00000, N | H, 0, ""},
    {Add, kOneBits, 0x3E800003, 0x3FA00000, N | H, N, "nearest, cut"},
    {Add, kOneBits, 0x3E800003, 0x3FA00000, N | H, H, "no cut, toward zero"},
    {Add, kOneBits, 0x3E800003, 0x3FA00001, N | H, N | H, "no cut, nearest"},
    {Sub, kOneBits, 0x3E800001, 0x3F400000, H, 0, "sub cuts like add"},
    {Sub, kOneBits, 0x3E800001, 0x3F3FFFFF, H | N, H, "sub without cut"},
    {Add, 0xBE800001, kOneBits, 0x3F400000, H, 0, "cut applies to either operand"},
    // Zeros, cancellation, saturation.
    {Sub, 0xC0490FDB, 0xC0490FDB, 0, 0, 0, "x-x of a negative"},
    {Add, 0x42F6E979, 0xC2F6E979, 0, 0, 0, "x+(-x)"},
    {VuSub, 0xC0490FDB, 0xC0490FDB, 0, 0, 0, "VU x-x"},
    {Add, kNegZero, kNegZero, kNegZero, 0, 0, "-0 + -0"},
    {Add, kNegZero, 0, 0, 0, 0, "-0 + +0"},
    {Add, 0x00000001, 0, 0, 0, 0, "denormal + 0"},
    {Add, 0x00400000, kOneBits, kOneBits, 0, 0, "denormal reads as zero"},
    {Add, kInf, kOneBits, kMax, 0, 0, "inf + 1"},
    {Add, kMax, kMax, kMax, 0, 0, "MAX + MAX"},
    {Add, 0xFF800000, 0xFF7FFFFF, 0xFF7FFFFF, 0, 0, "-inf + -MAX"},
    {Add, 0x00800001, 0x80800000, 0, 0, 0, "difference below the normal range"},
    {Mul, kNaN, kTwo, kMax, 0, 0, "NaN * 2"},
    {Mul, kMax, kTwo, kMax, 0, 0, "MAX * 2"},
    {Mul, 0xFF7FFFFF, kTwo, 0xFF7FFFFF, 0, 0, "-MAX * 2"},
    {Mul, 0x0D800000, 0x0D800000, 0, 0, 0, "2^-100 squared"},
    {Mul, 0x80800000, 0x3F000000, kNegZero, 0, 0, "half the smallest normal, negative"},
    {Mul, 0x3DCCCCCD, 0x41200000, kOneBits, 0, 0, "0.1 * 10"},
    {VuMul, 0x3DCCCCCD, 0x41200000, kOneBits, 0, 0, "0.1 * 10 VU"},
    {Mul, 0x3F800001, 0x3FC00000, 0x3FC00001, N, 0, "tie, toward zero"},
    {Mul, 0x3F800001, 0x3FC00000, 0x3FC00002, N, N, "tie to even"},
    {VuMul, 0x3F800001, 0x3FC00000, 0x3FC00001, VN, 0, "VU tie, toward zero"},
    {VuMul, 0x3F800001, 0x3FC00000, 0x3FC00002, VN, VN, "VU tie to even"},
    {Mul, 0x00000001, kMax, 0, 0, 0, "denormal * MAX"},
    {Mul, 0x80000000, kOneBits, kNegZero, 0, 0, "-0 * 1"},
    // The VU adder: plain add, or the FPU adder while its hack switch is on.
    {VuAdd, kOneBits, 0xBE800001, 0x3F3FFFFF, VH | VN, 0, "VU add: no cut"},
    {VuAdd, kOneBits, 0xBE800001, 0x3F400000, VH | VN, VN, "VU add nearest"},
    {VuAdd, kOneBits, 0xBE800001, 0x3F400000, VH | H, VH, "VU add through the FPU adder"},
    {VuAdd, kOneBits, 0xBE800001, 0x3F3FFFFF, VH | H | N, VH | H, "FPU adder without cut"},
    {VuAdd, kOneBits, 0xB2800000, 0x3F7FFFFF, VH | VN, 0, ""},
    {VuSub, kOneBits, 0x32800000, 0x3F7FFFFF, VH | VN, 0, ""},
    {VuSub, kOneBits, 0x32800000, kOneBits, VH | H, VH, ""},
    // Compares: sign-magnitude order, +0 == -0, no unordered pairs.
    {Cmp, 0, kNegZero, 0, 0, 0, "+0 == -0"},
    {Cmp, 0x00000001, 0, 1, 0, 0, "denormal above zero"},
    {Cmp, 0x80000001, 0x80000002, 1, 0, 0, "negative denormals differ"},
    {Cmp, 0xBF800000, kOneBits, (u32)-1, 0, 0, "-1 < 1"},
    {Cmp, kOneBits, kOneBits, 0, 0, 0, ""},
    {Cmp, kInf, kMax, 1, 0, 0, "inf beyond MAX"},
    {Cmp, kNaN, kInf, 1, 0, 0, "NaN beyond inf"},
    {Cmp, 0xFFC00000, 0xFF7FFFFF, (u32)-1, 0, 0, "-NaN below -MAX"},
    {Unord, kNaN, kNaN, 0, 0, 0, "never unordered"},
    {VuLt, kNegZero, 0, 0, 0, 0, ""},
    {VuLt, 0xBF800000, 0x80000001, 1, 0, 0, ""},
    // Conversions.
    {FixSi, 0xBFC00000, 0, (u32)-1, 0, 0, "-1.5"},
    {FixSi, 0x4F000000, 0, 0x7FFFFFFF, 0, 0, "2^31 saturates"},
    {FixSi, 0xCF000001, 0, 0x80000000, 0, 0, ""},
    {FixSi, 0xCF000000, 0, 0x80000000, 0, 0, "-2^31"},
    {FixSi, kNaN, 0, 0x7FFFFFFF, 0, 0, "NaN"},
    {FixSi, 0x3F7FFFFE, 0, 0, 0, 0, "0.9999999"},
    {FixSi, 0x4EFFFFFF, 0, 0x7FFFFF80, 0, 0, "largest below 2^31"},
    {FixSi, 0x4B800001, 0, 16777218, 0, 0, ""},
    {FixUn, 0x4F000000, 0, 0x80000000, 0, 0, "2^31"},
    {FixUn, 0x4F32D05E, 0, 3000000000u, 0, 0, "3e9"},
    {FixUn, 0x4F7FFFFF, 0, 0xFFFFFF00, 0, 0, "largest below 2^32"},
    {FixUn, 0x4F800000, 0, 0xFFFFFFFF, 0, 0, "2^32"},
    {FixUn, kInf, 0, 0xFFFFFFFF, 0, 0, "inf"},
    {FixUn, 0xC0600000, 0, 0xFFFFFFFD, 0, 0, "-3.5"},
    {FloatSi, 16777217, 0, 0x4B800000, 0, 0, "truncated"},
    {FloatSi, 0x7FFFFFFF, 0, 0x4EFFFFFF, 0, 0, "INT_MAX"},
    {FloatSi, (u32)-3, 0, 0xC0400000, 0, 0, "-3"},
    {FloatSi, 0x80000000, 0, 0xCF000000, 0, 0, "INT_MIN"},
    {FloatSi, 0, 0, 0, 0, 0, "0"},
    {FloatSi, 1, 0, kOneBits, 0, 0, "1"},
    {FloatUn, 0xFFFFFFFF, 0, 0x4F7FFFFF, VH | VN, 0, "UINT_MAX"},
    {FloatUn, 0xFFFFFFFF, 0, 0x4F800000, VH | VN, VN, "UINT_MAX, VU nearest"},
    {FloatUn, 0xFFFFFFFF, 0, 0x4F800000, VH | H, VH, "UINT_MAX, cut to -0"},
    {FloatUn, 0xFFFFFFFF, 0, 0x4F7FFFFF, VH | H | N, VH | H, "UINT_MAX, FPU adder without cut"},
    {FloatUn, 0xFFFFFFFF, 0, 0x4F800000, VH | H | N, VH | H | N, "UINT_MAX, FPU adder nearest"},
    {FloatUn, 0x80000000, 0, 0x4F000000, 0, 0, "2^31"},
    {FloatUn, 12345, 0, 0x4640E400, 0, 0, ""},
    {VuItof16, 0x10000, 0, kOneBits, 0, 0, "1.0 in 16.16"},
    {VuItof16, (u32)-0x18000, 0, 0xBFC00000, 0, 0, "-1.5 in 16.16"},
    {VuItof4, 0x80000000, 0, 0xCD000000, 0, 0, "INT_MIN in 28.4"},
    {VuItof4, 0x7FFFFFFF, 0, 0x4CFFFFFF, 0, 0, "INT_MAX in 28.4, truncated"},
    // Square root: the sign is ignored, zeros and denormals give +0.
    {VuSqrt, kTwo, 0, 0x3FB504F3, 0, 0, "sqrt 2"},
    {VuSqrt, 0x40800000, 0, kTwo, 0, 0, "sqrt 4"},
    {VuSqrt, 0xC0800000, 0, kTwo, 0, 0, "sqrt -4"},
    {VuSqrt, 0x3F000000, 0, 0x3F3504F3, 0, 0, "sqrt 0.5"},
    {VuSqrt, 0, 0, 0, 0, 0, "sqrt 0"},
    {VuSqrt, kNegZero, 0, 0, 0, 0, "sqrt -0"},
    {VuSqrt, 0x00000001, 0, 0, 0, 0, "sqrt denormal"},
    {VuSqrt, kMax, 0, 0x5F7FFFFF, 0, 0, "sqrt MAX"},
    {VuSqrt, kInf, 0, 0x5F800000, 0, 0, "exponent 255 taken as it is"},
    {VuSqrt, 0x00800000, 0, 0x20000000, 0, 0, "sqrt of the smallest normal"},
};

// Rows are compared as these strings, so a mismatch is reported as eight hex digits instead of
// decimal numbers. The ten characters and the terminator fit the buffer.
std::string Hex(u32 x) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", x);
    return buf;
}

// The child: runs the table under the switch state the parent set up. Disabled so that it
// runs only when asked for by name.
TEST(FpuRulesChild, DISABLED_Table) {
    // The parent passes its expected switch mask here. Without the variable there is no way to
    // choose rows, so the test stops at once.
    const char *expect = getenv("ZARNOTH_FPU_EXPECT");
    ASSERT_NE(expect, nullptr);
    // Base 0 accepts the decimal text the parent writes as well as a 0x form typed by hand.
    unsigned state = (unsigned)strtoul(expect, nullptr, 0);
    int rows = 0;
    for (const Row &r : kRows) {
        // Skips rows meant for another state. With only VN on, the "1/3 VU" row has (VN & VN) != 0
        // and is passed over, while "1/3 VU nearest" runs.
        if ((state & r.care) != r.on) continue;
        rows++;
        // EXPECT rather than ASSERT, so one child run reports every wrong row. The index in the
        // message is the row's position in kRows, which helps where the description is empty.
        EXPECT_EQ(Hex(Eval(r.op, r.a, r.b)), Hex(r.want))
            << "row " << (&r - kRows) << " (" << r.what << "): op " << r.op << " on " << Hex(r.a) << ", " << Hex(r.b);
    }
    // Catches a filter or mask mistake that would skip most of the table and still pass.
    EXPECT_GT(rows, 40);
    // Read only now, after the operations: reading them must agree with what they did.
    for (int i = 0; i < 4; i++) EXPECT_EQ(Fpu_SwitchOn((FpuSwitch)i), (int)((state >> i) & 1)) << kSwitchNames[i];
}

// One child run: the environment to give it and the switch state that environment must produce.
struct SwitchCase {
    std::string name;
    // An entry is either NAME=value or the bare name; the bare form is used for switches the case
    // expects to be off.
    std::vector<std::string> env;  // settings for the four variables
    // Bit i belongs to kSwitchNames[i], the same layout as the masks in Row.
    unsigned expect;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// SwitchCase. It makes failures show the case name instead of a dump of the struct.
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }

// Builds sixteen cases for the switch combinations and seven for how a value is read. The names
// become part of test names, so they must be unique and hold only letters, digits and underscores;
// hence "valuespace1" for " 1".
std::vector<SwitchCase> AllCases() {
    std::vector<SwitchCase> cases;
    // s is both the case number and the expected mask: combo5 is binary 0101, so it sets
    // QOR_FPU_NEAREST and QOR_VU_NEAREST and leaves the two hack switches off.
    for (unsigned s = 0; s < 16; s++) {
        SwitchCase c{"combo" + std::to_string(s), {}, s};
        for (int i = 0; i < 4; i++) c.env.push_back((s >> i) & 1 ? std::string(kSwitchNames[i]) + "=1" : kSwitchNames[i]);
        cases.push_back(c);
    }
    // The value counts as on exactly when it begins with the digit 1.
    auto one = [](const char *name, const char *value, unsigned expect) {
        SwitchCase c{name, {}, expect};
        for (int i = 0; i < 4; i++) c.env.push_back(kSwitchNames[i]);
        // The value goes to the first and last names, one FPU and one VU switch, which is why the
        // cases below expect either N | VH or nothing.
        c.env[0] = std::string("QOR_FPU_NEAREST=") + value;
        c.env[3] = std::string("QOR_VU_ADDHACK=") + value;
        return c;
    };
    cases.push_back(one("value10", "10", N | VH));
    cases.push_back(one("value1yes", "1yes", N | VH));
    cases.push_back(one("value0", "0", 0));
    cases.push_back(one("valuetrue", "true", 0));
    cases.push_back(one("valueyes", "yes", 0));
    cases.push_back(one("valueempty", "", 0));
    // A number parser such as strtol would skip the space and read 1; the rule looks at the first
    // character alone, so this is off.
    cases.push_back(one("valuespace1", " 1", 0));
    return cases;
}

class FpuSwitches : public testing::TestWithParam<SwitchCase> {};

// Starts this same binary again with one case's environment, limited to the table test. A fresh
// process is needed for each case because the switches, once read, keep their state for the life
// of the process.
TEST_P(FpuSwitches, TableInOwnProcess) {
    char self[4096];
    // readlink does not terminate the string, so one byte is held back for the zero written below.
    // The check in between stops a failed call's -1 from being used as an index.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::vector<std::string> env = GetParam().env;
    env.push_back("ZARNOTH_FPU_EXPECT=" + std::to_string(GetParam().expect));
    // Both flags are needed: the filter names the table test, and without the other flag
    // googletest would still skip it as disabled. The filter text must follow any renaming of that
    // test.
    TestRunResult r = Test_Run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=FpuRulesChild.DISABLED_Table"}, env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The exit status alone is not enough, since a filter that matches nothing also exits with 0.
    // Requiring one passed test proves that the table ran.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(All, FpuSwitches, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<SwitchCase> &i) { return i.param.name; });

// The game's value type goes through the same entry points.
TEST(F32Type, OperatorsUseConsoleRules) {
    // This test runs in the parent process under whatever switches its environment has, so its
    // operands are ones whose results do not depend on them, except in the last check.
    const f32 one = F32(kOneBits), third = F32(0x3EAAAAAB);
    EXPECT_EQ((one / F32(0x40400000)).bits, third.bits);
    EXPECT_EQ((F32(0x3DCCCCCD) * F32(0x41200000)).bits, kOneBits);
    EXPECT_EQ((F32(kInf) + one).bits, kMax);
    EXPECT_EQ((-F32(0)).bits, kNegZero);
    EXPECT_TRUE(F32(0) == F32(kNegZero));
    // A denormal counts as zero in arithmetic but not in compares, which order the raw sign and
    // magnitude.
    EXPECT_TRUE(F32(0x00000001) != F32(0));
    EXPECT_TRUE(F32(0xBF800000) < one);
    EXPECT_TRUE(F32(kNaN) > F32(kInf));
    EXPECT_TRUE(one <= one && one >= one);
    EXPECT_EQ(f32::fromInt(-3).bits, 0xC0400000u);
    EXPECT_EQ(f32::fromUint(0x80000000u).bits, 0x4F000000u);
    EXPECT_EQ(F32(0xBFC00000).toInt(), -1);
    EXPECT_EQ(F32(0x4F32D05E).toUint(), 3000000000u);
    EXPECT_EQ(Vu_Sqrt(F32(0x40800000)).bits, kTwo);
    EXPECT_EQ(RefVu0_Sub(1.0f, 1.0f), 0.0f);
    // The exact quotient falls between these two neighbours, nearer the upper one: rounding to
    // nearest gives ...AB and truncation ...AA, so the expected value has to ask the switch.
    EXPECT_EQ(std::bit_cast<u32>(RefVu0_Div(1.0f, 3.0f)), Fpu_SwitchOn(kVuNearest) ? 0x3EAAAAABu : 0x3EAAAAAAu);
}

// The FPU and vector-unit rule sets meet only where code converts on purpose.
static_assert(!std::is_convertible_v<f32, vf32> && !std::is_convertible_v<vf32, f32>);
// is_constructible accepts explicit conversions and is_convertible does not, so the two asserts
// together require that each type can be built from the other, but only where the code spells it
// out. Making either conversion implicit breaks the build here.
static_assert(std::is_constructible_v<vf32, f32> && std::is_constructible_v<f32, vf32>);

}  // namespace
