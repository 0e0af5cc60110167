// Instruction primitives: conversions, flags, vf0, masks, aliasing, quadword moves.
#include "vu0_test_util.h"

using Vu0InsnTest = Vu0Test;

// Both fields are raw words: `in` is a float's bit pattern, so NaNs and denormals can be listed
// exactly, and `out` is the expected integer after scaling by 16.
struct FtoiCase {
    u32 in, out;
};
class Vu0FtoiTest : public ::testing::TestWithParam<FtoiCase> {};

TEST_P(Vu0FtoiTest, Vftoi4TruncatesAndSaturates) {
    Vu0_ResetState();
    const FtoiCase c = GetParam();
    // All four lanes get the same input. Lanes x and w are then compared, and the scalar ftoiBits
    // must agree with the register form.
    SetVf(5, c.in, c.in, c.in, c.in);
    op_vftoi(kMaskXYZW, 6, 5);
    EXPECT_EQ(gRefVu0.vf[6].u[0], c.out) << std::hex << c.in;
    EXPECT_EQ(gRefVu0.vf[6].u[3], c.out);
    EXPECT_EQ(ftoiBits(c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vu0FtoiTest,
    ::testing::Values(FtoiCase{B(0.0625f), 1}, FtoiCase{B(0.0624f), 0}, FtoiCase{B(-1.5f), (u32)-24},
                      FtoiCase{0x4D000000 /* 2^27 */, 0x7FFFFFFF}, FtoiCase{0xCD000000, 0x80000000},
                      FtoiCase{0x4CFFFFFF /* below 2^27 */, 0x7FFFFF80}, FtoiCase{0, 0}, FtoiCase{kNegZero, 0},
                      FtoiCase{0x00000001 /* denormal */, 0}, FtoiCase{0x7F800000 /* inf */, 0x7FFFFFFF},
                      FtoiCase{0xFFC00000 /* -NaN */, 0x80000000}, FtoiCase{B(1.0f), 16},
                      FtoiCase{B(-0.0625f), 0xFFFFFFFF}, FtoiCase{B(1000.03125f), 16000}));

TEST_F(Vu0InsnTest, ArithmeticIntoVf0KeepsVf0AndSetsFlags) {
    SetVf(5, B(-2.0f), 0, 0, 0);
    op_ctc2_status(0);
    // Lane x sums to -4 and raises S, the other lanes sum to 0 and raise Z. The flags come from
    // the computed sum even though the write to vf0 is dropped.
    op_vadd(kMaskXYZW, 0, 5, 5);
    EXPECT_EQ(Hex(gRefVu0.vf[0]), Hex(Q(0, 0, 0, kOneBits)));
    EXPECT_EQ(gRefVu0.status, kVu0StatusZ | kVu0StatusS | kVu0StatusZSticky | kVu0StatusSSticky);
}

TEST_F(Vu0InsnTest, NegativeZeroSetsZeroAndSignAndStickyBitsLast) {
    SetVf(5, kNegZero, 0, 0, 0);
    op_ctc2_status(0);
    op_vmul(kMaskX, 6, 5, 5);  // -0 * -0 = +0: Z only
    EXPECT_EQ(gRefVu0.status, kVu0StatusZ | kVu0StatusZSticky);
    op_vadd(kMaskX, 6, 5, 5);  // -0 + -0 = -0: Z and S
    EXPECT_EQ(gRefVu0.status, 0xC3u);
    SetVf(7, B(1.0f), 0, 0, 0);
    op_vadd(kMaskX, 6, 7, 7);  // positive non-zero: Z, S clear, sticky stay
    EXPECT_EQ(gRefVu0.status, 0xC0u);
    // Sticky bits are only ever added to by the arithmetic here, so an explicit write of the
    // status word is what brings them back to 0.
    op_ctc2_status(0);
    EXPECT_EQ(gRefVu0.status, 0u);
}

TEST_F(Vu0InsnTest, FlagsIgnoreLanesOutsideTheMaskAndKeepUpperStickyBits) {
    SetVf(5, B(1.0f), 0x7F7FFFFF, B(-3.0f), 0);
    // Starting from 0xF3C, the x product 1 * 1 raises no flag, which leaves 0xF00. Had lane w
    // leaked in, its 0 * 0 would have raised Z and its sticky bit.
    op_ctc2_status(0xF00 | 0x3C);  // bits 8..11 left alone, 2..5 cleared
    op_vmul(kMaskX, 6, 5, 5);      // y overflows, z is negative, w zero: all outside the mask
    EXPECT_EQ(gRefVu0.status, 0xF00u);
    EXPECT_EQ(gRefVu0.vf[6].u[1], 0u);  // unmasked lanes are not written
}

TEST_F(Vu0InsnTest, MultiplyAddRoundsTheProductFirst) {
    // (1 + 2^-23)^2 = 1 + 2^-22 + 2^-46; the product is cut to 1 + 2^-22 before the add, so
    // ACC - (1 + 2^-22) gives +0, where a fused multiply-add would leave 2^-46.
    SetVf(5, 0x3F800001, 0x3F800001, 0, 0);
    SetVf(6, 0xBF800002, 0xBF800002, 0, 0);
    // The broadcast lane is vf0.x, which is 0, so this add serves as a load of ACC with -(1 +
    // 2^-22).
    op_vaddabc(kBcX, kMaskXYZW, 6, 0);  // ACC = vf6 + 0
    op_vmaddbc(kBcX, kMaskXY, 7, 5, 5);
    EXPECT_EQ(gRefVu0.vf[7].u[0], 0u);
    EXPECT_EQ(gRefVu0.vf[7].u[1], 0u);
    EXPECT_EQ(gRefVu0.acc.u[0], 0xBF800002u);  // MADD leaves ACC
}

TEST_F(Vu0InsnTest, OuterProductPairGivesTheCrossProductAndReadsOldSources) {
    SetVf(4, B(1), B(2), B(3), B(9));
    SetVf(5, B(4), B(5), B(6), B(7));
    // ACC.xyz becomes (2*6, 3*4, 1*5) = (12, 12, 5), the first half of each cross product term.
    op_vopmula(4, 5);
    EXPECT_EQ(gRefVu0.acc.u[3], 0u);  // ACC.w unchanged
    // The subtracted products are (5*3, 6*1, 4*2) = (15, 6, 8). If x were written before z was
    // computed, z would use -3 in place of 4 and give 5 + 6 = 11, not -3.
    op_vopmsub(5, 5, 4);              // vf5 = ACC - vf5 x vf4, old vf5 in every lane
    // a x b = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3)
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(B(-3), B(6), B(-3), B(7))));
}

TEST_F(Vu0InsnTest, BroadcastOperandIsReadBeforeTheDestinationIsWritten) {
    SetVf(5, B(2), B(3), B(4), B(5));
    // Writing x first would make the multiplier 4 for the later lanes, and y would come out as 12
    // where 6 is expected.
    op_vmulbc(kBcX, kMaskXYZW, 5, 5, 5);  // every lane times the old x
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(B(4), B(6), B(8), B(10))));
}

TEST_F(Vu0InsnTest, DivideAndSquareRootWriteQOnly) {
    SetVf(5, B(1), B(3), B(4), B(-4));
    // 0x55 plants bits 0, 2, 4 and 6. The last check covers only the low six bits, which must be
    // clear once vmulq and vaddq have produced the positive values 2 and 5; sticky bit 6 is
    // outside that check.
    op_ctc2_status(0x55);
    op_vdiv(5, kBcX, 5, kBcY);
    EXPECT_EQ(gRefVu0.q, 0x3EAAAAAAu);  // toward zero
    op_vsqrt(5, kBcW);                   // the sign is ignored
    EXPECT_EQ(gRefVu0.q, B(2));
    op_vmulq(kMaskX, 6, 5);
    EXPECT_EQ(gRefVu0.vf[6].u[0], B(2));
    op_vaddq(kMaskY, 6, 5);
    EXPECT_EQ(gRefVu0.vf[6].u[1], B(5));
    EXPECT_EQ(gRefVu0.status & 0x3F, 0u);
}

TEST_F(Vu0InsnTest, IntegerToFloatForms) {
    // The three forms divide by 1, 16 and 4096. The last lane is -2^31, so it becomes -2^31, -2^27
    // and -2^19, each an exact power of two.
    SetVf(5, 16, 4096, (u32)-3, 0x80000000);
    op_vitof0(kMaskXYZW, 6, 5);
    op_vitof4(kMaskXYZW, 7, 5);
    op_vitof12(kMaskXYZW, 8, 5);
    EXPECT_EQ(Hex(gRefVu0.vf[6]), Hex(Q(B(16), B(4096), B(-3), 0xCF000000)));
    EXPECT_EQ(Hex(gRefVu0.vf[7]), Hex(Q(B(1), B(256), B(-0.1875f), 0xCD000000)));
    EXPECT_EQ(Hex(gRefVu0.vf[8]), Hex(Q(B(1.0f / 256), B(1), B(-3.0f / 4096), 0xC9000000)));
}

TEST_F(Vu0InsnTest, MovesCopyBitPatterns) {
    const u32 denormal = 0x00000007, nan = 0xFFC00001;
    // These patterns would not survive arithmetic that flushes denormals or normalises zeros, so
    // equality shows that the moves do no floating-point work.
    SetVf(5, kNegZero, denormal, nan, B(2));
    op_vmove(kMaskXYZW, 6, 5);
    EXPECT_EQ(Hex(gRefVu0.vf[6]), Hex(gRefVu0.vf[5]));
    // The rotation takes each lane from the next one, x from y and so on, and w from x. With only
    // w in the mask, the old x is therefore the single value written.
    op_vmr32(kMaskXYZW, 7, 5);
    EXPECT_EQ(Hex(gRefVu0.vf[7]), Hex(Q(denormal, nan, B(2), kNegZero)));
    op_vmr32(kMaskW, 8, 5);
    EXPECT_EQ(gRefVu0.vf[8].u[3], kNegZero);
    EXPECT_EQ(gRefVu0.vf[8].u[0], 0u);
    op_vmove(kMaskXYZW, 0, 5);  // vf0 stays
    EXPECT_EQ(Hex(gRefVu0.vf[0]), Hex(Q(0, 0, 0, kOneBits)));
}

TEST_F(Vu0InsnTest, VmfirSignExtendsIntoMaskedLanes) {
    gRefVu0.vi[3] = 0x8000;
    SetVf(5, 1, 2, 3, 4);
    // vi[3] is 16 bits wide with its top bit set, so it widens to 0xFFFF8000. Lanes y and w must
    // keep 2 and 4.
    op_vmfir(kMaskXZ, 5, 3);
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(0xFFFF8000, 2, 0xFFFF8000, 4)));
}

TEST_F(Vu0InsnTest, DataMemoryIndicesWrap) {
    gRefVu0.mem[255] = Q(1, 2, 3, 4);
    gRefVu0.vi[15] = 0;
    // The pointer is decremented before the load: 0 becomes 0xFFFF in 16 bits, and its low eight
    // bits select quadword 255.
    op_vlqd(5, 15);
    EXPECT_EQ(gRefVu0.vi[15], 0xFFFF);
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(1, 2, 3, 4)));
    SetVf(6, 9, 8, 7, 6);
    op_vsqi(6, 15);  // 0xFFFF & 255 = 255, then the pointer wraps to 0
    EXPECT_EQ(Hex(gRefVu0.mem[255]), Hex(Q(9, 8, 7, 6)));
    EXPECT_EQ(gRefVu0.vi[15], 0);
    gRefVu0.vi[15] = 0x1234;
    op_vsqi(6, 15);
    EXPECT_EQ(Hex(gRefVu0.mem[0x34]), Hex(Q(9, 8, 7, 6)));
}

TEST_F(Vu0InsnTest, Mfc1SignExtendsAndQmtc2CopiesTheStaleUpperWords) {
    gRefVu0.gpr[0] = Q(1, 2, 0xAAAA, 0xBBBB);
    // The move writes 64 bits: the float's word and a copy of its top bit. -1.0 therefore fills
    // word 1 with ones, 2.0 clears it, and words 2 and 3 keep what they held.
    ee_mfc1(0, F(-1.0f));
    EXPECT_EQ(Hex(gRefVu0.gpr[0]), Hex(Q(0xBF800000, 0xFFFFFFFF, 0xAAAA, 0xBBBB)));
    op_qmtc2(0, 9);
    EXPECT_EQ(Hex(gRefVu0.vf[9]), Hex(Q(0xBF800000, 0xFFFFFFFF, 0xAAAA, 0xBBBB)));
    ee_mfc1(0, F(2.0f));
    EXPECT_EQ(gRefVu0.gpr[0].u[1], 0u);
    ee_set64(1, 0x11, 0x22);
    gRefVu0.gpr[1].u[2] = 0x33;
    // Word 2 was set between the two 64-bit writes, so finding 0x33 there proves that the second
    // one leaves the upper half alone.
    ee_set64(1, 0x44, 0x55);
    EXPECT_EQ(Hex(gRefVu0.gpr[1]), Hex(Q(0x44, 0x55, 0x33, 0)));
    op_qmfc2(2, 9);
    EXPECT_EQ(Hex(gRefVu0.gpr[2]), Hex(gRefVu0.vf[9]));
}

TEST_F(Vu0InsnTest, WordShuffles) {
    gRefVu0.gpr[1] = Q(0x10, 0x11, 0x12, 0x13);  // s
    gRefVu0.gpr[2] = Q(0x20, 0x21, 0x22, 0x23);  // t
    // The second source t supplies the even words and s the odd ones.
    ee_pextlw(3, 1, 2);
    EXPECT_EQ(Hex(gRefVu0.gpr[3]), Hex(Q(0x20, 0x10, 0x21, 0x11)));
    ee_pextuw(3, 1, 2);
    EXPECT_EQ(Hex(gRefVu0.gpr[3]), Hex(Q(0x22, 0x12, 0x23, 0x13)));
    ee_pcpyld(3, 1, 2);
    EXPECT_EQ(Hex(gRefVu0.gpr[3]), Hex(Q(0x20, 0x21, 0x10, 0x11)));
    // The order differs from pcpyld: here the upper half of s comes first and that of t second.
    ee_pcpyud(3, 1, 2);
    EXPECT_EQ(Hex(gRefVu0.gpr[3]), Hex(Q(0x12, 0x13, 0x22, 0x23)));
    ee_pextlw(1, 1, 1);  // destination may be a source
    EXPECT_EQ(Hex(gRefVu0.gpr[1]), Hex(Q(0x10, 0x10, 0x11, 0x11)));
}

TEST_F(Vu0InsnTest, QuadwordLoadsAndStoresAtUnalignedAddresses) {
    alignas(16) u8 buf[40] = {};
    u32 words[4] = {0xDEADBEEF, kNegZero, 7, 8};
    // buf is 16-byte aligned, so offsets 4 and 20 are both misaligned. The two copies cover bytes
    // 4 to 19 and 20 to 35, which do not overlap and fit in 40 bytes.
    memcpy(buf + 4, words, 16);
    op_lqc2(5, buf + 4);
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(0xDEADBEEF, kNegZero, 7, 8)));
    op_sqc2(5, buf + 20);
    ee_lq(3, buf + 20);
    EXPECT_EQ(Hex(gRefVu0.gpr[3]), Hex(gRefVu0.vf[5]));
    ee_sq(3, buf);
    EXPECT_EQ(memcmp(buf, words, 16), 0);
}

TEST(Vu0StateTest, ResetStateZeroesEverythingButVf0W) {
    // A non-zero fill exposes any byte the reset skips. The expected image is zeroed with memset
    // as well, so that the whole-object memcmp has defined padding to compare with.
    memset(&gRefVu0, 0xA5, sizeof gRefVu0);
    Vu0_ResetState();
    RefVu0State expect;
    memset(&expect, 0, sizeof expect);
    expect.vf[0].u[3] = kOneBits;
    EXPECT_EQ(memcmp(&gRefVu0, &expect, sizeof expect), 0);
}

// Masks of one or two lanes take the scalar rule per lane, wider masks the four-lane rule: every
// mask must leave the register file (result, ACC, flags) and the counted calls as the four-lane
// rule does, over operands that hit zeros, denormals, exponent 255 and cancelling sums.
namespace {
// An xorshift generator with a fixed seed, so each run meets the same operands. The state must not
// be zero, since shifts and xors of zero stay zero.
struct LaneGen {
    u64 s = 0x9E3779B97F4A7C15ull;
    u32 Bits() {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        return static_cast<u32>(s >> 11);
    }
    // Half of the draws are ordinary numbers with biased exponents 100 to 155; the product of two
    // such has an exponent from 73 to 184 and can neither overflow nor underflow. The other draws
    // are split evenly between special values, near copies of `near`, and arbitrary bits.
    u32 Operand(u32 near) {
        static const u32 kOdd[] = {0, kNegZero, 1, 0x807FFFFF, 0x00800000, 0x7F800000, 0xFF7FFFFF, kOneBits};
        switch (Bits() % 6) {
        case 0: return kOdd[Bits() % 8];
        case 1: return near ^ (Bits() & 0x80000003u);  // cancels against `near`
        case 2: return Bits();
        default: return (Bits() & 0x807FFFFFu) | (100 + Bits() % 56) << 23;
        }
    }
};

struct LaneOpCase {
    const char *name;
    void (*run)(Vu0Mask m);  // vf7 from vf5, vf6 (broadcast lane y), ACC and Q
    void (*want)(unsigned m, const u32 *acc, const u32 *a, const u32 *b, u32 *r);
    // Chooses where the expected lanes go: ACC when true, vf7 otherwise.
    bool toAcc;
};

// The result points into one buffer per thread and is overwritten by the next call, so it must be
// used before SplatY is called again.
const u32 *SplatY(const u32 *b) {
    static thread_local u32 s[4];
    for (u32 &w : s) w = b[1];
    return s;
}

const LaneOpCase kLaneOps[] = {
    {"vadd", [](Vu0Mask m) { op_vadd(m, 7, 5, 6); },
     [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *r) { RefVu0_Add4Bits(m, a, b, r); }, false},
    {"vsubbc", [](Vu0Mask m) { op_vsubbc(kBcY, m, 7, 5, 6); },
     [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *r) { RefVu0_Sub4Bits(m, a, SplatY(b), r); }, false},
    {"vmul", [](Vu0Mask m) { op_vmul(m, 7, 5, 6); },
     [](unsigned m, const u32 *, const u32 *a, const u32 *b, u32 *r) { RefVu0_Mul4Bits(m, a, b, r); }, false},
    {"vmaddbc", [](Vu0Mask m) { op_vmaddbc(kBcY, m, 7, 5, 6); },
     [](unsigned m, const u32 *c, const u32 *a, const u32 *b, u32 *r) { RefVu0_MulAdd4Bits(m, c, a, SplatY(b), r); },
     false},
    {"vmaddabc", [](Vu0Mask m) { op_vmaddabc(kBcY, m, 5, 6); },
     [](unsigned m, const u32 *c, const u32 *a, const u32 *b, u32 *r) { RefVu0_MulAdd4Bits(m, c, a, SplatY(b), r); },
     true},
    {"vmulq", [](Vu0Mask m) { op_vmulq(m, 7, 5); },
     [](unsigned m, const u32 *, const u32 *a, const u32 *, u32 *r) {
         // Q is not passed in, so it is read from the live register file. The random loop calls
         // `want` before `run`, while that Q still equals the one in the snapshot.
         const u32 q[4] = {gRefVu0.q, gRefVu0.q, gRefVu0.q, gRefVu0.q};
         RefVu0_Mul4Bits(m, a, q, r);
     },
     false},
};
}  // namespace

TEST_F(Vu0InsnTest, EveryMaskLeavesTheFourLaneRulesRegisterFileAndCalls) {
    LaneGen g;
    for (const LaneOpCase &c : kLaneOps) {
        for (unsigned mask = 1; mask < 16; mask++) {
            for (int t = 0; t < 3000; t++) {
                for (int i = 0; i < 4; i++) {
                    gRefVu0.vf[5].u[i] = g.Operand(g.Bits());
                    gRefVu0.vf[6].u[i] = g.Operand(gRefVu0.vf[5].u[i]);
                    // Random old contents in vf7 make a write to an unmasked lane visible.
                    gRefVu0.vf[7].u[i] = g.Bits();
                    // ACC is drawn near the negated product of a's lane and b's y, so that
                    // multiply-add sums often cancel to zero or almost zero.
                    gRefVu0.acc.u[i] = g.Operand(RefVu0_MulBits(gRefVu0.vf[5].u[i], gRefVu0.vf[6].u[1]) ^ kNegZero);
                }
                gRefVu0.q = g.Operand(0);
                gRefVu0.status = g.Bits() & 0xFFF;
                RefVu0State want;
                memcpy(&want, &gRefVu0, sizeof want);
                u32 r[4];
                // The expectation is worked out from the snapshot before `run` changes the live
                // registers.
                c.want(mask, want.acc.u, want.vf[5].u, want.vf[6].u, r);
                u32 f = 0;
                for (int i = 0; i < 4; i++) {
                    // Mask bit 3 stands for x and bit 0 for w: mask 8 selects lane 0, mask 1
                    // selects lane 3.
                    if (!((mask >> (3 - i)) & 1)) continue;
                    (c.toAcc ? want.acc.u : want.vf[7].u)[i] = r[i];
                    f |= ((r[i] & 0x7FFFFFFF) == 0 ? u32{kVu0StatusZ} : 0u) | (r[i] >> 31 ? u32{kVu0StatusS} : 0u);
                }
                // Z and S are rebuilt from the written lanes, bits 2 to 5 drop out, and the sticky
                // copies are ORed in six places higher. A -0 result gives f = 3 and thus adds
                // 0xC3.
                want.status = (want.status & 0xFC0) | f | f << 6;
                c.run(static_cast<Vu0Mask>(mask));
                ASSERT_EQ(memcmp(&gRefVu0, &want, sizeof want), 0)
                    << c.name << " mask " << mask << " a " << Hex(want.vf[5]) << " b " << Hex(want.vf[6]) << " got "
                    << Hex(gRefVu0.vf[7]) << " / " << Hex(gRefVu0.acc) << " want " << Hex(want.vf[7]) << " / "
                    << Hex(want.acc);
            }
            // While calls are counted, the primitive makes the four-lane rule's calls.
            u64 op[kFpuOpKinds], rule[kFpuOpKinds];
            Fpu_SetCounting(1);
            Fpu_ResetCounts();
            c.run(static_cast<Vu0Mask>(mask));
            for (int k = 0; k < kFpuOpKinds; k++) op[k] = Fpu_CallCount(static_cast<FpuOpKind>(k));
            Fpu_ResetCounts();
            u32 r[4];
            c.want(mask, gRefVu0.acc.u, gRefVu0.vf[5].u, gRefVu0.vf[6].u, r);
            for (int k = 0; k < kFpuOpKinds; k++) rule[k] = Fpu_CallCount(static_cast<FpuOpKind>(k));
            // Counting is switched off before the comparisons so that the next mask's random cases
            // run uncounted.
            Fpu_SetCounting(0);
            for (int k = 0; k < kFpuOpKinds; k++) EXPECT_EQ(op[k], rule[k]) << c.name << " mask " << mask << " kind " << k;
        }
    }
}
