// Vector unit 1: the interpreter's timing and arithmetic rules, the VIF side (program uploads,
// unpack forms, the double buffer), the host-served programs into the draw layer, the VU draw
// records, and the chip's keep and restore for rollback.
#include <cmath>
#include <string>
#include <vector>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/chip/gs_vu1.h"
#include "gs/draw/gs_draw.h"
#include "port/console/sce_gs.h"
#include "port/gs/gpu_services.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"

namespace {
// Instruction encoders (upper word: op, fd, fs, ft, dest; lower word: op, dest, ft/it, fs/is).
constexpr u32 kX = 8, kY = 4, kZ = 2, kW = 1, kXyzw = 15;
// The E bit ends a program, but the pair after it still runs. That is why the programs below have
// one more pair behind the one with kE.
constexpr u32 kE = 1u << 30, kIBit = 1u << 31;
// Both words do nothing. The lower one is what LoSpecial(0x30, 0, 0, 0) gives, a MOVE with an
// empty field mask: 0x80000000 | 0x300 | 0x3C.
constexpr u32 kUNop = 0x2FF, kLNop = 0x8000033C;
// The fields are not masked, so a register number above 31 would spill into the next field.
u32 Up(u32 op, u32 dest, u32 fd, u32 fs, u32 ft) { return op | fd << 6 | fs << 11 | ft << 16 | dest << 21; }
// The special forms split their index: the low two bits go to bits 0 and 1 and the rest starts at
// bit 6. Index 0x1F with no other field gives 0x3F | 7 << 6 = 0x1FF.
u32 UpSpecial(u32 idx, u32 dest, u32 fs, u32 ft) {
    return 0x3C | (idx & 3) | (idx >> 2) << 6 | fs << 11 | ft << 16 | dest << 21;
}
// The immediate is cut to 11 bits, so a negative offset is passed in two's complement: 0x7FF
// stands for -1.
u32 Lo(u32 op, u32 dest, u32 t, u32 s, u32 imm11) {
    return op << 25 | dest << 21 | t << 16 | s << 11 | (imm11 & 0x7FF);
}
u32 LoSpecial(u32 idx, u32 dest, u32 t, u32 s) {
    return 0x40u << 25 | dest << 21 | t << 16 | s << 11 | (idx >> 2) << 6 | 0x3C | (idx & 3);
}
// DIV has no destination mask. Its place holds the two field selectors instead, fsf from bit 21
// and ftf from bit 23, so `dest` has to be 0.
u32 Div(u32 fs, u32 fsf, u32 ft, u32 ftf) { return LoSpecial(0x38, 0, ft, fs) | fsf << 21 | ftf << 23; }
// Goes through Lo and so keeps just 11 bits of `imm`; larger values would be cut silently.
u32 Iaddiu(u32 it, u32 is, u32 imm) { return Lo(0x08, 0, it, is, imm); }
u32 Fcand(u32 imm24) { return 0x12u << 25 | imm24; }
u32 Waitq() { return LoSpecial(0x3B, 0, 0, 0); }
u32 MulQ(u32 dest, u32 fd, u32 fs) { return Up(0x1C, dest, fd, fs, 0); }
u32 Bits(float f) { return FloatBits(f); }
float Flt(u32 b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

struct Pair {
    u32 lower, upper;
};
// Writes pairs from address 0, lower word first, and leaves the rest of program memory alone.
// After a longer program its tail is still there, so a test that needs zeros behind its program
// relies on the reset in SetUp.
void Load(const std::vector<Pair> &prog) {
    GsVu1State &vu = GsVu1_State();
    for (size_t k = 0; k < prog.size(); k++) {
        memcpy(vu.micro + k * 8, &prog[k].lower, 4);
        memcpy(vu.micro + k * 8 + 4, &prog[k].upper, 4);
    }
}
// Sets all four fields; the ones left out become 0 and do not keep their old value.
void SetVf(u32 r, float x, float y = 0, float z = 0, float w = 0) {
    GsVu1Reg &v = GsVu1_State().vf[r];
    v.u[0] = Bits(x);
    v.u[1] = Bits(y);
    v.u[2] = Bits(z);
    v.u[3] = Bits(w);
}
u32 VfX(u32 r) { return GsVu1_State().vf[r].u[0]; }

class Vu1Test : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        // The unit's registers and memories are one shared state behind GsVu1_State, so they are
        // cleared before the test and again after it.
        GsVu1_ResetForTest();
    }
    void TearDown() override { GsVu1_ResetForTest(); }
};

// ---- interpreter timing ----

// After DIV, pair k (1..7) copies Q into VF(10 + k); WAITQ in pair `waitAt` (0: none).
struct QCase {
    const char *name;
    int waitAt;
    int firstNew;  // first pair that must see the quotient
};
class Vu1QTiming : public Vu1Test, public ::testing::WithParamInterface<QCase> {};

TEST_P(Vu1QTiming, PairsAfterADivideSeeTheOldQUntilTheResultLands) {
    const QCase &c = GetParam();
    // Pair 0 divides 6 by 2, while Q still holds the 5 set below. As vf1.x is 1, the later
    // products are Q itself as each pair sees it, 5 for the old value and 3 for the new.
    std::vector<Pair> prog = {{Div(2, 0, 3, 0), kUNop}};
    for (int k = 1; k <= 8; k++) prog.push_back({k == c.waitAt ? Waitq() : kLNop, MulQ(kX, 10 + k, 1)});
    prog.push_back({kLNop, kUNop | kE});
    prog.push_back({kLNop, kUNop});
    Load(prog);
    SetVf(1, 1.0f);
    SetVf(2, 6.0f);
    SetVf(3, 2.0f);
    GsVu1_State().q = Bits(5.0f);
    GsVu1_Run(0);
    for (int k = 1; k <= 8; k++)
        EXPECT_EQ(Flt(VfX(10 + k)), k >= c.firstNew ? 3.0f : 5.0f) << "pair " << k << " after the divide";
}
// Without a wait the quotient is visible from the seventh pair after the divide. WAITQ brings that
// forward, but the upper word of the pair that holds it still uses the old Q: with the wait in
// pair 1, pair 1 reads 5 and pair 2 reads 3.
INSTANTIATE_TEST_SUITE_P(Vu1, Vu1QTiming,
                         ::testing::Values(QCase{"plain", 0, 7}, QCase{"waitq_first", 1, 2},
                                           QCase{"waitq_fourth", 4, 5}),
                         [](const auto &i) { return std::string(i.param.name); });

// CLIP in pair 0 judges x = 2 against w = 1 (bit 0); FCAND 1 in pair `at` reads the flag.
class Vu1ClipTiming : public Vu1Test, public ::testing::WithParamInterface<int> {};

TEST_P(Vu1ClipTiming, FcandSeesANewClipFlagFromTheFourthPairOn) {
    int at = GetParam();
    std::vector<Pair> prog = {{kLNop, UpSpecial(0x1F, kXyzw, 1, 1)}};
    // Pairs other than `at` do nothing, so the distance between CLIP and FCAND is the only thing
    // that varies.
    for (int k = 1; k <= 5; k++) prog.push_back({k == at ? Fcand(1) : kLNop, kUNop});
    prog.push_back({kLNop, kUNop | kE});
    prog.push_back({kLNop, kUNop});
    Load(prog);
    SetVf(1, 2.0f, 0, 0, 1.0f);
    // FCAND writes 0 or 1 into vi1. Starting from 7 shows that it ran even when the expected
    // answer is 0.
    GsVu1_State().vi[1] = 7;
    GsVu1_Run(0);
    EXPECT_EQ(GsVu1_State().vi[1], at >= 4 ? 1 : 0);
    // The flag is in place at the end in every case, also when FCAND came too early to see it.
    EXPECT_EQ(GsVu1_State().clip, 1u);
}
INSTANTIATE_TEST_SUITE_P(Vu1, Vu1ClipTiming, ::testing::Values(1, 3, 4, 5));

TEST_F(Vu1Test, ABranchInTheEndPairRunsItsDelaySlotAndEndsWithoutJumping) {
    Load({{Lo(0x20, 0, 0, 0, 5), kUNop | kE},  // B +5 with the end bit
          {Iaddiu(2, 0, 7), kUNop},            // delay slot
          {Iaddiu(3, 0, 9), kUNop},
          {kLNop, kUNop},
          {kLNop, kUNop},
          {kLNop, kUNop},
          {Iaddiu(4, 0, 1), kUNop | kE},
          {kLNop, kUNop}});
    // The run returns the number of pairs executed, here the branch and its delay slot. Had the
    // branch been taken, it would have gone to pair 1 + 5 = 6 and set vi4.
    EXPECT_EQ(GsVu1_Run(0), 2u);
    EXPECT_EQ(GsVu1_State().vi[2], 7);
    EXPECT_EQ(GsVu1_State().vi[3], 0);
    EXPECT_EQ(GsVu1_State().vi[4], 0);
    // A later continue starts at pair 2, right behind the delay slot, and not at the branch
    // target.
    EXPECT_EQ(GsVu1_State().pc, 2u);
}

TEST_F(Vu1Test, ATakenBranchRunsItsDelaySlotThenTheTarget) {
    Load({{Iaddiu(5, 0, 2), kUNop},
          {Lo(0x29, 0, 5, 0, 2), kUNop},  // IBNE vi5, vi0, +2 -> pair 4
          {Iaddiu(2, 0, 7), kUNop},       // delay slot
          {Iaddiu(3, 0, 9), kUNop},       // jumped over
          {Iaddiu(4, 0, 1), kUNop | kE},
          {kLNop, kUNop}});
    // Branch offsets count from the delay slot: the branch in pair 1 with +2 goes to 2 + 2 = 4 and
    // skips pair 3.
    GsVu1_Run(0);
    EXPECT_EQ(GsVu1_State().vi[2], 7);
    EXPECT_EQ(GsVu1_State().vi[3], 0);
    EXPECT_EQ(GsVu1_State().vi[4], 1);
}

TEST_F(Vu1Test, AProgramWithoutAnEndIsCutAtThePairLimitAndTheUnitStaysUsable) {
    Load({{kLNop, kUNop}});  // the rest of program memory is zero: no end bit anywhere
    testing::internal::CaptureStderr();
    // The limit is what brings a program without an end bit back to the caller; the return value
    // shows that the run was cut there.
    EXPECT_EQ(GsVu1_Run(0), kVu1PairLimit);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("did not end"), std::string::npos) << err;
    // Only pairs 0 and 1 are replaced. The end bit in pair 0 is enough to stop the next run after
    // two pairs, which shows that the cut left no state behind that blocks it.
    Load({{Iaddiu(2, 0, 3), kUNop | kE}, {kLNop, kUNop}});
    EXPECT_EQ(GsVu1_Run(0), 2u);
    EXPECT_EQ(GsVu1_State().vi[2], 3);
}

// ---- arithmetic ----

struct ArCase {
    const char *name;
    // Operands and results are compared as bit patterns, because some are infinities or NaN and a
    // float comparison would not tell them apart reliably.
    u32 upper;  // fd 3 (fs 1, ft 2) or, for the special forms, ft 3
    u32 fs, ft;
    u32 want;
};
class Vu1Arith : public Vu1Test, public ::testing::WithParamInterface<ArCase> {};

TEST_P(Vu1Arith, UpperResultsFollowTheUnitsRangeRules) {
    const ArCase &c = GetParam();
    // The instruction sits in the pair with the end bit. Its result must still reach vf3 before
    // the run returns.
    Load({{kLNop, c.upper | kE}, {kLNop, kUNop}});
    GsVu1State &vu = GsVu1_State();
    vu.vf[1].u[0] = c.fs;
    vu.vf[2].u[0] = c.ft;
    GsVu1_Run(0);
    EXPECT_EQ(VfX(3), c.want) << std::hex << VfX(3);
}
// Sums and products that overflow stop at the largest float, 0x7F7FFFFF or 0xFF7FFFFF, and an
// infinite operand of ADD counts as that value too; MAX passes the infinity through unchanged.
// FTOI4 scales by 16 and FTOI12 by 4096, so 0.5 gives 2048, and values out of range stop at the
// integer limits. ITOF divides: 40 / 16 is 2.5 and 16384 / 32768 is 0.5.
INSTANTIATE_TEST_SUITE_P(
    Vu1, Vu1Arith,
    ::testing::Values(ArCase{"add_overflow", Up(0x28, kX, 3, 1, 2), 0x7F000000, 0x7F000000, 0x7F7FFFFF},
                      ArCase{"mul_negative_overflow", Up(0x2A, kX, 3, 1, 2), 0xFF000000, 0x7F000000, 0xFF7FFFFF},
                      ArCase{"add_infinity_operand", Up(0x28, kX, 3, 1, 2), 0x7F800000, 0x3F800000, 0x7F7FFFFF},
                      ArCase{"sub_plain", Up(0x2C, kX, 3, 1, 2), Bits(5.5f), Bits(2.0f), Bits(3.5f)},
                      ArCase{"max_keeps_infinity", Up(0x2B, kX, 3, 1, 2), 0x7F800000, 0x3F800000, 0x7F800000},
                      ArCase{"mini_of_signs", Up(0x2F, kX, 3, 1, 2), Bits(-1.0f), Bits(0.5f), Bits(-1.0f)},
                      ArCase{"ftoi4_1e10", UpSpecial(0x15, kX, 1, 3), Bits(1.0e10f), 0, 0x7FFFFFFF},
                      ArCase{"ftoi0_minus_3e9", UpSpecial(0x14, kX, 1, 3), Bits(-3.0e9f), 0, 0x80000000},
                      ArCase{"ftoi0_truncates", UpSpecial(0x14, kX, 1, 3), Bits(-2.75f), 0, static_cast<u32>(-2)},
                      ArCase{"ftoi12", UpSpecial(0x16, kX, 1, 3), Bits(0.5f), 0, 2048},
                      ArCase{"ftoi_nan", UpSpecial(0x14, kX, 1, 3), 0x7FC00000, 0, 0x7FFFFFFF},
                      ArCase{"itof4", UpSpecial(0x11, kX, 1, 3), 40, 0, Bits(2.5f)},
                      ArCase{"itof15", UpSpecial(0x13, kX, 1, 3), 16384, 0, Bits(0.5f)},
                      ArCase{"abs", UpSpecial(0x1D, kX, 1, 3), Bits(-1.5f), 0, Bits(1.5f)}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(Vu1Test, TheLowerWordReadsRegistersBeforeThePairsUpperResult) {
    // ADD vf1 = vf1 + vf2 and MOVE vf3 = vf1 in the same pair: the move takes the old vf1.
    Load({{LoSpecial(0x30, kXyzw, 3, 1), Up(0x28, kXyzw, 1, 1, 2) | kE}, {kLNop, kUNop}});
    // The old vf1 is 1 and the sum is 3, so a 3 in vf3 would mean that the upper result was stored
    // before the move read its source.
    SetVf(1, 1.0f, 1.0f, 1.0f, 1.0f);
    SetVf(2, 2.0f, 2.0f, 2.0f, 2.0f);
    GsVu1_Run(0);
    EXPECT_EQ(Flt(VfX(3)), 1.0f);
    EXPECT_EQ(Flt(VfX(1)), 3.0f);
}

TEST_F(Vu1Test, DivisionByZeroGivesTheLargestFloatWithTheDividendsSign) {
    // WAITQ makes the quotient land before the program ends, so the test can read Q directly after
    // the run.
    Load({{Div(1, 0, 2, 0), kUNop}, {Waitq(), kUNop | kE}, {kLNop, kUNop}});
    SetVf(1, -3.0f);
    SetVf(2, 0.0f);
    GsVu1_Run(0);
    EXPECT_EQ(GsVu1_State().q, 0xFF7FFFFFu);
}

TEST_F(Vu1Test, DataAddressesWrapInsideDataMemory) {
    // SQ vf1 to vi2 + 5 with vi2 = 1020: quadword 1 after the wrap.
    Load({{Lo(0x01, kXyzw, 2, 1, 5), kUNop}, {Lo(0x00, kXyzw, 4, 0, 0x7FF), kUNop | kE}, {kLNop, kUNop}});
    // Data memory has 1024 quadwords, so 1020 + 5 = 1025 becomes quadword 1, which is byte 16 in
    // the check below.
    GsVu1_State().vi[2] = 1020;
    SetVf(1, 9.0f, 8.0f, 7.0f, 6.0f);
    // Plants vf1 in the last quadword for the LQ in pair 1, which reaches it from the other side
    // through the offset -1.
    std::memcpy(GsVu1_State().mem + 1023 * 16, GsVu1_State().vf[1].u, 16);
    GsVu1_Run(0);
    float got;
    std::memcpy(&got, GsVu1_State().mem + 16, 4);
    EXPECT_EQ(got, 9.0f);
    EXPECT_EQ(Flt(VfX(4)), 9.0f);  // LQ from vi0 - 1 reads quadword 1023
}

// ---- the VIF side ----

struct WordsCase {
    const char *name;
    u32 cmd, num, cl, wl, want;
};
class Vu1UnpackWords : public Vu1Test, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(Vu1UnpackWords, CountsTheStreamWordsOfEachForm) {
    const WordsCase &c = GetParam();
    // The cycle must be set before the count is taken, because CL and WL decide how many vectors
    // the stream really carries.
    GsVu1_SetCycle(c.cl, c.wl);
    EXPECT_EQ(GsVu1_UnpackWords(c.cmd, c.num), c.want);
}
// Words are the bytes of all vectors rounded up: three V4-5 vectors take 6 bytes, so 2 words, and
// the mask bit in 0x7D changes nothing. When WL is larger than CL, just CL vectors per cycle are
// read. With CL 2, WL 3 and NUM 7, two full cycles read 4 vectors and the seventh write reads one
// more, which makes 5 vectors or 20 words.
INSTANTIATE_TEST_SUITE_P(
    Vu1, Vu1UnpackWords,
    ::testing::Values(WordsCase{"v4_32", 0x6C, 4, 1, 1, 16}, WordsCase{"v4_32_num0_is_256", 0x6C, 0, 1, 1, 1024},
                      WordsCase{"v3_32", 0x68, 3, 1, 1, 9}, WordsCase{"v2_16", 0x65, 3, 1, 1, 3},
                      WordsCase{"v4_8", 0x6E, 1, 1, 1, 1}, WordsCase{"v4_5", 0x6F, 3, 1, 1, 2},
                      WordsCase{"s_8", 0x62, 5, 1, 1, 2}, WordsCase{"masked_v4_16", 0x7D, 2, 1, 1, 4},
                      WordsCase{"filling_cl1_wl4", 0x6C, 8, 1, 4, 8}, WordsCase{"filling_cl2_wl3", 0x6C, 7, 2, 3, 20},
                      WordsCase{"skipping_cl4_wl1", 0x6C, 3, 4, 1, 12}, WordsCase{"cl0_counts_as_1", 0x6C, 8, 0, 4, 8}),
    [](const auto &i) { return std::string(i.param.name); });

struct UnpackCase {
    const char *name;
    // `imm` carries the unsigned bit 0x4000, which the test joins to the address. `mode` 0 stores
    // the data as it is, while 1 and 2 add the row register.
    u32 cmd, imm, mode;
    std::vector<u32> data;
    u32 want[4];  // quadword 10
};
class Vu1Unpack : public Vu1Test, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(Vu1Unpack, ExtendsEachElementByItsForm) {
    const UnpackCase &c = GetParam();
    GsVu1_SetCycle(1, 1);
    GsVu1_SetMode(c.mode);
    u32 row[4] = {100, 200, 300, 400};
    GsVu1_SetRow(row);
    // One vector goes to quadword 10. Cycle, mode and row are set first because the unpack reads
    // them as it writes.
    GsVu1_Unpack(c.cmd, 1, 10 | c.imm, c.data.data());
    u32 got[4];
    memcpy(got, GsVu1_State().mem + 10 * 16, 16);
    for (int f = 0; f < 4; f++) EXPECT_EQ(got[f], c.want[f]) << "field " << f;
}
// Elements are taken from the low end: 0x7F8001FF gives the bytes FF, 01, 80, 7F. The V4-5 colour
// 0xFC1F has 31, 0 and 31 in its 5-bit fields, each shifted left by 3 to F8, 0 and F8, and its top
// bit becomes 0x80. Offset and difference mode give the same result here, since with a single
// vector both add the row as it was set.
INSTANTIATE_TEST_SUITE_P(
    Vu1, Vu1Unpack,
    ::testing::Values(UnpackCase{"v4_8_signed", 0x6E, 0, 0, {0x7F8001FF}, {0xFFFFFFFF, 1, 0xFFFFFF80, 0x7F}},
                      UnpackCase{"v4_8_unsigned", 0x6E, 0x4000, 0, {0x7F8001FF}, {255, 1, 128, 127}},
                      UnpackCase{"v2_16_signed_rest_zero", 0x65, 0, 0, {0x0002FFFE}, {0xFFFFFFFE, 2, 0, 0}},
                      UnpackCase{"v3_32", 0x68, 0, 0, {5, 6, 7}, {5, 6, 7, 0}},
                      UnpackCase{"s_16_copies_x", 0x61, 0x4000, 0, {0x00008001}, {0x8001, 0x8001, 0x8001, 0x8001}},
                      UnpackCase{"v4_5_colour", 0x6F, 0, 0, {0x0000FC1F}, {0xF8, 0, 0xF8, 0x80}},
                      UnpackCase{"v4_32_offset_mode", 0x6C, 0, 1, {1, 2, 3, 4}, {101, 202, 303, 404}},
                      UnpackCase{"v4_32_difference_mode", 0x6C, 0, 2, {1, 2, 3, 4}, {101, 202, 303, 404}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(Vu1Test, AFillingWriteReadsOnlyCLVectorsAndFillsTheRestFromTheMaskRegisters) {
    GsVu1_SetCycle(1, 4);
    // Cycle 0 writes the data; cycle 1 the row, cycle 2 the column, cycle 3 leaves memory alone.
    GsVu1_SetMask(0x00u | 0x55u << 8 | 0xAAu << 16 | 0xFFu << 24);
    // All eight values differ, so the result shows which register and which element a field came
    // from.
    u32 row[4] = {10, 11, 12, 13}, col[4] = {20, 21, 22, 23};
    GsVu1_SetRow(row);
    GsVu1_SetCol(col);
    // The 0xEE pattern makes quadwords that the mask protects recognisable as untouched.
    for (u32 q = 0; q < 8; q++) memset(GsVu1_State().mem + q * 16, 0xEE, 16);
    // Eight writes with WL 4 are two cycles, and with CL 1 each reads one vector of four words.
    ASSERT_EQ(GsVu1_UnpackWords(0x7C, 8), 8u);
    const u32 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GsVu1_Unpack(0x7C, 8, 0, data);
    // The row is taken by field, giving 10, 11, 12, 13. The column is taken by the position in the
    // cycle, so the third write puts col[2], 22, into all four fields. Data vector 5 to 8 starts
    // the second cycle, which shows that the filled writes used up no data.
    const u32 want[8][4] = {
        {1, 2, 3, 4}, {10, 11, 12, 13}, {22, 22, 22, 22}, {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE},
        {5, 6, 7, 8}, {10, 11, 12, 13}, {22, 22, 22, 22}, {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE}};
    for (u32 q = 0; q < 8; q++) {
        u32 got[4];
        memcpy(got, GsVu1_State().mem + q * 16, 16);
        for (int f = 0; f < 4; f++) EXPECT_EQ(got[f], want[q][f]) << "quadword " << q << " field " << f;
    }
}

TEST_F(Vu1Test, AnUnpackNearTheEndOfDataMemoryWraps) {
    GsVu1_SetCycle(1, 1);
    std::vector<u32> data(12);
    for (u32 k = 0; k < 12; k++) data[k] = k + 1;
    // Three quadwords from 1023 land in 1023, 0 and 1. The third vector starts with data[8], which
    // is 9, and that is the value expected at byte 16.
    GsVu1_Unpack(0x6C, 3, 1023, data.data());
    u32 last, first;
    memcpy(&last, GsVu1_State().mem + 1023 * 16, 4);
    memcpy(&first, GsVu1_State().mem + 16, 4);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(first, 9u);
}

TEST_F(Vu1Test, ProgramSizeRestartsAtAnUploadToAddressZero) {
    std::vector<u32> words(512, 0);
    GsVu1_Program(0, words.data(), 512);
    // Addresses count pairs and lengths count words: 512 words fill pairs 0 to 255, and 286 words
    // add 143 pairs from 256, so the size is 399.
    GsVu1_Program(256, words.data(), 286);
    EXPECT_EQ(GsVu1_ProgSize(), 399u);
    // A new upload at address 0 starts the size afresh, so the shorter program gives 10 although
    // the old pairs were larger in number.
    GsVu1_Program(0, words.data(), 20);
    EXPECT_EQ(GsVu1_ProgSize(), 10u);
    GsVu1_Program(0, words.data(), 512);
    GsVu1_Program(256, words.data(), 286);
    EXPECT_EQ(GsVu1_ProgSize(), 399u);
    GsVu1_Program(0x7FFF, words.data(), 4);  // wraps inside program memory
}

// ---- calls: the double buffer ----

class Vu1Calls : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        TurnOn();
        GsVu1_ResetForTest();
        // Loaded after the reset, which would otherwise wipe it. The program ends at once, so the
        // tests see what the call itself does to the unit.
        Load({{kLNop, kUNop | kE}, {kLNop, kUNop}});
    }
    void TearDown() override {
        // The double buffer test leaves this flag at 1; it is global and has to be cleared for the
        // tests that follow.
        gGsResim = 0;
        GsVu1_ResetForTest();
        GsFixture::TearDown();
    }
};

TEST_F(Vu1Calls, OffsetRestartsTheDoubleBufferAndEveryCallTurnsIt) {
    for (int resim = 0; resim < 2; resim++) {
        GsVu1_SetBase(100);
        // Three calls leave the buffer turned to the 150 half. Without the restart that SetOffset
        // does, the second round would begin there and not at 100.
        GsVu1_SetOffset(50);
        gGsResim = resim;
        std::vector<u32> tops;
        for (int k = 0; k < 3; k++) {
            GsVu1_Call(0);
            // `top` is read after the call and is the address that call worked with: 100, then 100
            // + 50, then 100 again.
            tops.push_back(GsVu1_State().top);
        }
        EXPECT_EQ(tops, (std::vector<u32>{100, 150, 100})) << "re-simulated " << resim;
    }
}

TEST_F(Vu1Calls, AKickWithoutAnEndOfPacketStopsAtTheLastPacketThatFits) {
    // Every even quadword a PACKED A+D tag of one write without EOP, every odd one its data.
    GsVu1State &vu = GsVu1_State();
    // Fills data memory completely with 512 packets, none of which ends the transfer, so no tag
    // tells the kick where to stop.
    for (u32 q = 0; q < 1024; q += 2) {
        GsGifTag tag;
        tag.set_nloop(1).set_flg(kFlgPacked).set_nreg(1);
        u64 regs = 0xE;
        memcpy(vu.mem + q * 16, &tag.raw, 8);
        memcpy(vu.mem + q * 16 + 8, &regs, 8);
        // In A+D form the low 64 bits are the value and the next 64 the register number.
        u64 ad[2] = {q, kGsDthe};
        memcpy(vu.mem + (q + 1) * 16, ad, 16);
    }
    Load({{LoSpecial(0x6C, 0, 0, 0), kUNop | kE}, {kLNop, kUNop}});  // XGKICK vi0
    ClearRegs();
    GsVu1_Run(0);
    int dthe = 0;
    for (const auto &w : RegWrites()) dthe += w.first == kGsDthe;
    // 1024 quadwords at two per packet give 512 writes. A higher count would mean that the kick
    // went round data memory again.
    EXPECT_EQ(dthe, 512);
}

// ---- host-served programs into the draw layer ----

class Vu1Draw : public RecordedDrawFixture {
protected:
    void ResetModules() override { GsVu1_ResetForTest(); }
    void TearDown() override {
        // The unit is reset before the base class takes down the rest of the fixture.
        GsVu1_ResetForTest();
        RecordedDrawFixture::TearDown();
    }
    // One VIF1 chain of these words (an END tag with them as data).
    void Chain(std::vector<u32> words) {
        while (words.size() % 4) words.push_back(0);
        // 64 bytes more than the data, which leaves room for the DMA tag in front of it.
        GsPktBuf p(static_cast<u32>(words.size()) * 4 + 64);
        u32 tag = p.dmaTag(kTagEnd, static_cast<u32>(words.size() / 4));
        for (u32 w : words) p.word(w);
        Port_GsVif1Chain(tag, 0);
    }
    static void Mpg(std::vector<u32> &w, u32 addr, u32 pairs, u32 endAt) {
        // The count field has 8 bits, so 256 pairs are sent as 0, which the VIF takes as 256.
        w.push_back(GsPkt_Vif(kVifMpg, pairs & 0xFF, addr));
        for (u32 k = 0; k < pairs; k++) {
            w.push_back(kLNop);
            // `endAt` is an address in program memory, not an index into this upload. The tests
            // pass 9999 when they want no end bit.
            w.push_back(addr + k == endAt ? kUNop | kE : kUNop);
        }
    }
    // A batch at the unpack destination (FLG: relative to TOPS): set-up tag and register, the
    // vertex tag with PRIM `prim` and NLOOP n, and n vertices of three quadwords.
    static void Batch(std::vector<u32> &w, u32 n, u32 prim) {
        // Three quadwords come before the vertices: the set-up tag, its register write and the
        // vertex tag. Five vertices make 18 in total.
        u32 qw = 3 + 3 * n;
        w.push_back(GsPkt_Vif(kVifUnpackV4_32, qw, 0x8000));
        GsGifTag setup;
        setup.set_nloop(1).set_eop(1).set_flg(kFlgPacked).set_nreg(1);
        w.insert(w.end(), {static_cast<u32>(setup.raw), static_cast<u32>(setup.raw >> 32), 0xE, 0});
        w.insert(w.end(), {0, 0, kGsTest_1, 0});
        GsGifTag vt;
        // With PRE set, the tag itself writes PRIM, which the draw test counts in the register
        // log.
        vt.set_nloop(n).set_eop(1).set_pre(1).set_prim(prim).set_flg(kFlgPacked).set_nreg(3);
        w.insert(w.end(), {static_cast<u32>(vt.raw), static_cast<u32>(vt.raw >> 32), 0x512, 0});
        for (u32 v = 0; v < n; v++)
            for (u32 q = 0; q < 3; q++)
                w.insert(w.end(), {Bits(static_cast<float>(v)), Bits(static_cast<float>(q)), Bits(1.0f), 0});
    }
};

TEST_F(Vu1Draw, Program399DrawsEveryContinuedCallButTheFirstAsAStrip) {
    std::vector<u32> w;
    // No pair has an end bit. The host serves this program by its size of 399 pairs, and the
    // contents are plain NOPs that would draw nothing if interpreted.
    Mpg(w, 0, 256, 9999);
    Mpg(w, 256, 143, 9999);
    // CL 1 and WL 1, so that the batches are written to consecutive quadwords.
    w.push_back(GsPkt_Vif(kVifStcycl, 0, 0x0101));
    w.push_back(GsPkt_Vif(0x03, 0, 100));  // BASE
    w.push_back(GsPkt_Vif(0x02, 0, 200));  // OFFSET
    w.push_back(GsPkt_Vif(kVifMscal, 0, 0));
    w.push_back(GsPkt_Vif(kVifMscnt, 0, 0));  // the set-up call: counted, nothing drawn
    Batch(w, 5, 4);
    w.push_back(GsPkt_Vif(kVifMscnt, 0, 0));
    Batch(w, 5, 4);
    w.push_back(GsPkt_Vif(kVifMscnt, 0, 0));
    ClearRegs();
    Chain(w);
    EXPECT_EQ(GsVu1_ProgSize(), 399u);
    // Five strip vertices make three triangles or 9 indices, and two batches make 18. This is an
    // ASSERT because the loop below reads that many entries.
    ASSERT_EQ(gsList.vuIdxCount, 18u);
    EXPECT_EQ(gsList.vuVertCount, 10u);
    const u32 want[9] = {0, 1, 2, 1, 2, 3, 2, 3, 4};
    for (u32 k = 0; k < 9; k++) {
        EXPECT_EQ(gsList.vuIdx[k], want[k]) << k;
        // The second batch's vertices follow the first five, so its indices are the same pattern
        // moved up by 5.
        EXPECT_EQ(gsList.vuIdx[9 + k], want[k] + 5) << 9 + k;
    }
    ASSERT_GE(gsList.drawCount, 1u);
    u32 vuRecords = 0, counted = 0;
    for (u32 k = 0; k < gsList.drawCount; k++)
        if (gsList.draws[k].vu) {
            vuRecords++;
            // Other records may stand in the list, so only those with a `vu` value are added up;
            // this program's records carry 2.
            counted += gsList.draws[k].count;
            EXPECT_EQ(gsList.draws[k].vu, 2);
        }
    EXPECT_EQ(vuRecords, 1u);  // equal state and constants: one record
    EXPECT_EQ(counted, 18u);
    int prims = 0;
    for (const auto &r : RegWrites()) prims += r.first == kGsPrim && r.second == 4;
    EXPECT_EQ(prims, 2);
}

TEST_F(Vu1Draw, WithTheInterpreterForcedTheProgramRunsInstead) {
    GsVu1_ForceInterpForTest(1);
    std::vector<u32> w;
    // The end bit in pair 0 lets the MSCAL stop after two pairs. The upload has the same 399 pairs
    // as the test above, so the forced interpreter is what keeps the host from drawing.
    Mpg(w, 0, 256, 0);
    Mpg(w, 256, 143, 9999);
    w.push_back(GsPkt_Vif(kVifMscal, 0, 0));
    w.push_back(GsPkt_Vif(kVifMscnt, 0, 0));
    w.push_back(GsPkt_Vif(kVifMscnt, 0, 0));
    Chain(w);
    EXPECT_EQ(gsList.vuIdxCount, 0u);
}

float *Vert(std::vector<float> &v, u32 stride, u32 i) { return v.data() + i * stride; }
// The kick flag is a bit pattern in the fourth float of a vertex, so it is copied in as bytes and
// not converted to a float. `stride` counts floats per vertex, 16 for the shadow program and 12
// for the model batches.
void Flag(std::vector<float> &v, u32 stride, u32 i, u32 flag) { memcpy(Vert(v, stride, i) + 3, &flag, 4); }

// Program 6 strips: vertex kick flags suppress the triangles they end.
struct ShadowCase {
    const char *name;
    std::vector<u32> flagged;  // vertices with a non-zero kick flag
    std::vector<u32> want;     // indices added (relative to the batch)
    bool record;
};
class Vu1ShadowStrip : public Vu1Draw, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(Vu1ShadowStrip, KickFlagsDropOnlyTheTrianglesTheyEnd) {
    const ShadowCase &c = GetParam();
    std::vector<float> v(5 * 16, 0.5f), consts(96, 0.0f);
    // The vertices are filled with 0.5, whose bits are not zero and would count as a kick flag.
    // The flags are therefore cleared first and then set for the vertices of the case.
    for (u32 i = 0; i < 5; i++) Flag(v, 16, i, 0);
    for (u32 i : c.flagged) Flag(v, 16, i, 0x10001);
    Reg(kGsPrim, 4);
    GsGpu_DrawVu6(0, v.data(), 5, consts.data());
    std::vector<u32> got(gsList.vuIdx, gsList.vuIdx + gsList.vuIdxCount);
    EXPECT_EQ(got, c.want);
    // Vertices are stored whole or not at all: a flagged vertex stays because later triangles
    // still use it, but a batch without a triangle adds no vertices, no indices and no record.
    EXPECT_EQ(gsList.vuVertCount, c.record ? 5u : 0u);
    u32 vuRecords = 0;
    for (u32 k = 0; k < gsList.drawCount; k++) vuRecords += gsList.draws[k].vu == 3;
    EXPECT_EQ(vuRecords, c.record ? 1u : 0u);
}
// A flag on vertex 2 removes only triangle 0, 1, 2. Vertex 2 still serves as a corner of the next
// two.
INSTANTIATE_TEST_SUITE_P(Vu1, Vu1ShadowStrip,
                         ::testing::Values(ShadowCase{"none", {}, {0, 1, 2, 1, 2, 3, 2, 3, 4}, true},
                                           ShadowCase{"third", {2}, {1, 2, 3, 2, 3, 4}, true},
                                           ShadowCase{"all", {2, 3, 4}, {}, false}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(Vu1Draw, EqualModelBatchesMergeAndADifferentConstantStartsANewRecord) {
    std::vector<float> v(4 * 12, 0.25f), consts(96, 0.0f);
    for (u32 i = 0; i < 4; i++) Flag(v, 12, i, 0);
    consts[0] = 1.0f;
    Reg(kGsPrim, 4);
    GsGpu_DrawVu0(0, 0, v.data(), 4, consts.data());
    GsGpu_DrawVu0(0, 0, v.data(), 4, consts.data());
    // The state and the constants are equal, so the second batch extends the first record: four
    // vertices give 6 indices, two batches 12, and one uniform block serves both.
    ASSERT_EQ(gsList.drawCount, 1u);
    EXPECT_EQ(gsList.draws[0].count, 12u);
    EXPECT_EQ(gsList.vuUniCount, 1u);
    EXPECT_EQ(gsList.vuUni[0].boneA[0], 1.0f);
    consts[0] = 2.0f;
    GsGpu_DrawVu0(0, 0, v.data(), 4, consts.data());
    EXPECT_EQ(gsList.drawCount, 2u);
    // The new record begins behind the 12 indices of the merged one.
    EXPECT_EQ(gsList.draws[1].first, 12u);
    GsGpu_DrawVu0(3, 0, v.data(), 4, consts.data());  // another layer: another uniform block
    EXPECT_EQ(gsList.drawCount, 3u);
    // The layer number is part of the uniform block, in misc[3], so a change of layer alone
    // prevents merging although the constants are the same.
    EXPECT_EQ(gsList.vuUni[2].misc[3], 3.0f);
}

TEST_F(Vu1Draw, NothingIsRecordedForShortStripsOrReSimulatedFrames) {
    std::vector<float> v(4 * 12, 0.0f), consts(96, 0.0f);
    Reg(kGsPrim, 4);
    // Two vertices cannot form a triangle, so this strip has nothing to record.
    GsGpu_DrawVu4(0, v.data(), 2, consts.data());
    gGsResim = 1;
    GsGpu_DrawVu4(0, v.data(), 4, consts.data());
    // Cleared by hand because this fixture's TearDown does not touch the flag.
    gGsResim = 0;
    EXPECT_EQ(gsList.vuIdxCount, 0u);
    EXPECT_EQ(gsList.drawCount, 0u);
}

// ---- keep and restore for rollback ----

class GsKeep : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        TurnOn();
        GsVu1_ResetForTest();
    }
    void TearDown() override {
        // Takes the test's allocator out again, so that later tests do not allocate through its
        // counters.
        GsKeep_SetAllocForTest(nullptr);
        GsVu1_ResetForTest();
        GsFixture::TearDown();
    }
};

TEST_F(GsKeep, RestoreBringsBackMemoryRegistersAndTheUnitAndMovesWrittenPages) {
    u32 *vram = Gs_Vram();
    // Spreads values over the whole of video memory at a stride of 977 words, so a restore that
    // missed a region would show in the full comparison below.
    for (u32 k = 0; k < kGsVramWords; k += 977) vram[k] = k * 2654435761u;
    // Page 3 counts as written before the keep and page 4 as not yet written; the two are restored
    // by different rules.
    gGsPageGen[3] = 5;
    gGsPageGen[4] = 0;
    gGs.frame[0].set_fbp(77);
    GsVu1_State().vi[3] = 42;
    GsVu1_State().mem[100] = 9;
    std::vector<u32> before(vram, vram + kGsVramWords);
    Gs_StateKeep();

    vram[12345] ^= 0xFFFFFFFF;
    gGsPageGen[3] = 9;
    gGsPageGen[4] = 2;  // written after the keep
    gGs.frame[0].set_fbp(1);
    GsVu1_State().vi[3] = 0;
    GsVu1_State().mem[100] = 0;
    Gs_StateBack();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), vram));
    EXPECT_EQ(gGs.frame[0].fbp(), 77u);
    EXPECT_EQ(GsVu1_State().vi[3], 42);
    EXPECT_EQ(GsVu1_State().mem[100], 9);
    // The restored page gets its kept number plus a step, 5 + 0x1000000, which equals neither the
    // kept 5 nor the later 9. A user of the page that remembers either number sees a change.
    EXPECT_EQ(gGsPageGen[3], 5u + 0x1000000u);
    // A page whose kept number was 0 goes back to 0 without the step, even though it was written
    // after the keep.
    EXPECT_EQ(gGsPageGen[4], 0u);
    // One keep can be restored more than once. The larger step gives page 3 a new number again, so
    // the two restores can be told apart.
    Gs_StateBack();  // the step adds up over restores
    EXPECT_EQ(gGsPageGen[3], 5u + 0x2000000u);
    EXPECT_EQ(gGsPageGen[4], 0u);
}

TEST_F(GsKeep, ARestoreWithoutAKeepChangesNothing) {
    gGsPageGen[7] = 3;
    Gs_ResetForTest();
    // Set after the reset, so the value is in place right before the restore that must leave it
    // alone.
    gGsPageGen[7] = 3;
    Gs_StateBack();
    EXPECT_EQ(gGsPageGen[7], 3u);
}

// The copies cannot be allocated: keep is off with one message, and neither keep nor restore
// writes anywhere.
class GsKeepNoMemory : public GsKeep, public ::testing::WithParamInterface<int> {};
int sAllocs, sFailAt;
// Counts before it compares, so sFailAt is 1-based: 1 refuses the first request, and 2 grants the
// first and refuses the second.
void *CountedAlloc(unsigned long n) { return ++sAllocs == sFailAt ? nullptr : malloc(n); }

TEST_P(GsKeepNoMemory, KeepIsOffWithOneMessage) {
    // The counters start over for each parameter, before the allocator is installed.
    sAllocs = 0;
    sFailAt = GetParam();
    GsKeep_SetAllocForTest(CountedAlloc);
    gGsPageGen[3] = 5;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GsKeep_Init(), 0);
    Gs_StateKeep();
    // Written after the attempted keep. If the restore below did anything, the page would not
    // still hold 6.
    gGsPageGen[3] = 6;
    Gs_StateBack();
    Gs_StateKeep();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gGsPageGen[3], 6u);
    size_t first = err.find("rollback copy");
    ASSERT_NE(first, std::string::npos) << err;
    // Searching on from just behind the first match proves that the message came once, although
    // keep was called twice and restore once after the failed start.
    EXPECT_EQ(err.find("rollback copy", first + 1), std::string::npos) << err;
}
// Covers a failure of the first allocation and one where the first copy was already granted.
INSTANTIATE_TEST_SUITE_P(Vu1, GsKeepNoMemory, ::testing::Values(1, 2));
}  // namespace
