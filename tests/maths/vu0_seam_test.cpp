// Seam vertex transform: weight rules, the drawing-area flag, registers left behind, and the
// developer check against a routine read from a program file (a synthetic one here, assembled
// from the same instruction list).
#include <cstdlib>
#include <vector>

#include "port/core/env.h"
#include "support/test_support.h"
#include "vu0/camera.h"
#include "vu0/seam.h"
#include "vu0_test_util.h"

namespace {

// ---- A scene: two bones, a normal-light matrix and a screen matrix ----------------------------

struct SeamScene {
    // vtx[0] holds the position with the blend weight in w, vtx[1] the normal and vtx[2] the
    // texture coordinate. Results go to vtx[3], vtx[5] and vtx[6].
    RefVec4 vtx[7];
    // work[0..3] and work[4..7] receive the light rows of the two bones, work[8..11] is the
    // normal-light matrix they are made from, and the w of work[12] is both scale and bias of the
    // light value.
    RefVec4 work[13];
    RefVec4 mtx[8];
    // ofs[0] is subtracted from the position before M1 is applied, ofs[1] before M2.
    RefVec4 ofs[2];
};

RefVec4 QF(float x, float y, float z, float w) { return Q(B(x), B(y), B(z), B(w)); }

void SetBone(SeamScene &s, int bone, float tx, float ty, float tz) {
    s.mtx[4 * bone + 0] = QF(1, 0, 0, 0);
    s.mtx[4 * bone + 1] = QF(0, 1, 0, 0);
    s.mtx[4 * bone + 2] = QF(0, 0, 1, 0);
    s.mtx[4 * bone + 3] = QF(tx, ty, tz, 1);
}

// M1 moves by (1, 2, 3), M2 by (-1, 0, 5); the offsets put the vertex at (1.5, 2.25, 10) through
// M1 and (-1.5, 0.25, 18) through M2.
SeamScene Scene(float weight) {
    SeamScene s;
    // Tests compare whole arrays with memcmp, so slots that are not set below need a known value
    // too.
    memset(&s, 0, sizeof s);
    s.vtx[0] = QF(0.5f, 0.25f, 7, weight);
    s.vtx[1] = QF(0, 1, 0, 0);
    s.vtx[2] = QF(0.5f, 0.75f, 1, 0);
    // A marker in the one slot between the outputs that the routine must leave alone.
    s.vtx[4] = Q(0xDEADBEEF, 1, 2, 3);
    SetBone(s, 0, 1, 2, 3);
    SetBone(s, 1, -1, 0, 5);
    s.ofs[0] = QF(0, 0, 0, 0);
    s.ofs[1] = QF(1, 0, -6, 0);
    // An identity normal-light matrix, so the light rows come out equal to the bones' own axes.
    for (int i = 0; i < 4; i++) s.work[8 + i] = Q(i == 0 ? kOneBits : 0, i == 1 ? kOneBits : 0, i == 2 ? kOneBits : 0, i == 3 ? kOneBits : 0);
    s.work[12] = QF(0, 0, 0, 0.5f);
    return s;
}

// With these numbers the divided screen x is 512 * x / z + 2048, and y likewise. At z = 8 a view x
// of -32 gives 0 and +32 gives 4096, the two limits the drawing-area test uses.
void LoadScreen() {
    Mtx44 screen;
    Mtx_MakeViewScreen(&screen, F(512), F(1), F(1), F(2048), F(2048), F(0), F(65535), F(1), F(1000));
    Vu0Screen_LoadMtx(&screen);
}

// Compares vtx[3], then vtx[5] and vtx[6] as one run of 32 bytes. The work array is left out
// because scenes with different bones have different light rows even when the blended result is
// the same.
bool SameOutputs(const SeamScene &a, const SeamScene &b) {
    return memcmp(&a.vtx[3], &b.vtx[3], 16) == 0 && memcmp(&a.vtx[5], &b.vtx[5], 32) == 0;
}

// ---- Encoder for the synthetic console routine --------------------------------------------------

enum : u32 { kT0 = 8, kT1 = 9, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kRa = 31 };
// The mask keeps a negative offset inside its 16 bits: -1 becomes 0xFFFF, where the unmasked value
// would overwrite the register and opcode fields.
u32 I(u32 op, u32 rs, u32 rt, u32 imm) { return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF); }
u32 Lui(u32 rt, u32 imm) { return I(0x0F, 0, rt, imm); }
u32 Ori(u32 rt, u32 rs, u32 imm) { return I(0x0D, rs, rt, imm); }
u32 Andi(u32 rt, u32 rs, u32 imm) { return I(0x0C, rs, rt, imm); }
u32 Dsll(u32 rd, u32 rt, u32 sa) { return rt << 16 | rd << 11 | sa << 6 | 0x38; }
u32 Jr(u32 rs) { return rs << 21 | 0x08; }
// The offset counts words from the delay slot, not from the branch itself: -1 jumps back to the
// branch, and 2 skips one instruction after the delay slot.
u32 Beq(u32 rs, u32 rt, int off) { return I(0x04, rs, rt, (u32)off); }
u32 Lqc2(u32 ft, int off, u32 base) { return I(0x36, base, ft, (u32)off); }
u32 Sqc2(u32 ft, int off, u32 base) { return I(0x3E, base, ft, (u32)off); }
u32 Qmtc2(u32 rt, u32 fd) { return I(0x12, 0x05, rt, fd << 11); }
u32 Cfc2(u32 rt, u32 id) { return I(0x12, 0x02, rt, id << 11); }
u32 Ctc2(u32 rt, u32 id) { return I(0x12, 0x06, rt, id << 11); }
u32 Vu(u32 mask, u32 ft, u32 fs, u32 fd, u32 funct) {
    return 0x12u << 26 | 1u << 25 | mask << 21 | ft << 16 | fs << 11 | fd << 6 | funct;
}
// Instructions without a destination register split their number: the upper bits go where fd would
// be and the low two join the function field. For 0x15 that is 5 in the fd field and function
// 0x3D.
u32 Vu2(u32 mask, u32 ft, u32 fs, u32 op2) { return Vu(mask, ft, fs, op2 >> 2, 0x3C | (op2 & 3)); }
u32 Vadd(u32 m, u32 fd, u32 fs, u32 ft) { return Vu(m, ft, fs, fd, 0x28); }
u32 Vsub(u32 m, u32 fd, u32 fs, u32 ft) { return Vu(m, ft, fs, fd, 0x2C); }
u32 Vaddbc(u32 bc, u32 m, u32 fd, u32 fs, u32 ft) { return Vu(m, ft, fs, fd, 0x00 | bc); }
u32 Vmaddbc(u32 bc, u32 m, u32 fd, u32 fs, u32 ft) { return Vu(m, ft, fs, fd, 0x08 | bc); }
u32 Vmulbc(u32 bc, u32 m, u32 fd, u32 fs, u32 ft) { return Vu(m, ft, fs, fd, 0x18 | bc); }
u32 Vmulq(u32 m, u32 fd, u32 fs) { return Vu(m, 0, fs, fd, 0x1C); }
u32 Vmulabc(u32 bc, u32 m, u32 fs, u32 ft) { return Vu2(m, ft, fs, 0x18 | bc); }
u32 Vmaddabc(u32 bc, u32 m, u32 fs, u32 ft) { return Vu2(m, ft, fs, 0x08 | bc); }
u32 Vftoi4(u32 m, u32 ft, u32 fs) { return Vu2(m, ft, fs, 0x15); }
u32 Vmfir(u32 m, u32 ft, u32 is) { return Vu2(m, ft, is, 0x3D); }
// A divide works on single components, so the mask field carries the two component selectors
// instead, ft's above fs's.
u32 Vdiv(u32 fs, u32 fsf, u32 ft, u32 ftf) { return Vu(ftf << 2 | fsf, ft, fs, 0x38 >> 2, 0x3C); }
u32 Vnop() { return Vu2(0, 0, 0, 0x2F); }
u32 Vopmsub(u32 fd, u32 fs, u32 ft) { return Vu(kMaskXYZ, ft, fs, fd, 0x2E); }

struct Asm {
    std::vector<u32> w;
    void operator()(u32 word) { w.push_back(word); }
    // Multiplies the four rows starting at r0 by the components of v and sums them through the
    // accumulator. With pointW the last factor is the w of vf0, which is 1, so the fourth row is
    // added in full whatever v.w holds. Since d is written by the last instruction alone, d may be
    // the same register as v.
    void RowTransform(u32 d, u32 v, u32 r0, bool pointW) {
        w.push_back(Vmulabc(kBcX, kMaskXYZW, r0, v));
        w.push_back(Vmaddabc(kBcY, kMaskXYZW, r0 + 1, v));
        w.push_back(Vmaddabc(kBcZ, kMaskXYZW, r0 + 2, v));
        w.push_back(Vmaddbc(kBcW, kMaskXYZW, d, r0 + 3, pointW ? 0 : v));
    }
};

// The seam routine as console words, step by step like the transliteration.
std::vector<u32> SeamRoutine() {
    Asm a;
    // The two halves are shifted into place in one 64-bit value: 0x45800000, then 0x458000004580,
    // then 0x4580000045800000. Moved to vf19, its lower word becomes x and its upper word y.
    a(Lui(kT0, 0x4580));  // vf19 = (4096, 4096, 0, 0) built in a register
    a(Dsll(kT0, kT0, 16));
    a(Ori(kT0, kT0, 0x4580));
    a(Dsll(kT0, kT0, 16));
    a(Qmtc2(kT0, 19));
    // vi1 keeps 0x8000 for the suppression bit further down, where the move to a vector register
    // sign-extends it to 0xFFFF8000.
    a(Ori(kT1, 0, 0x8000));
    a(Ctc2(kT1, 1));
    // Both bones stay in vf1 to vf8 until the position is transformed, so the lighting steps in
    // between must not use these registers.
    for (u32 i = 0; i < 8; i++) a(Lqc2(1 + i, 16 * i, kA2));
    for (u32 i = 0; i < 4; i++) a(Lqc2(9 + i, 16 * (8 + i), kA1));
    for (u32 k = 1; k <= 3; k++) a.RowTransform(12 + k, k, 9, false);
    // The fourth stored row is vf12, the last row of the normal-light matrix, and not a
    // transformed bone translation. With the scene's matrix it is (0, 0, 0, 1).
    for (u32 i = 0; i < 4; i++) a(Sqc2(i == 3 ? 12 : 13 + i, 16 * i, kA1));
    for (u32 k = 5; k <= 7; k++) a.RowTransform(8 + k, k, 9, false);
    for (u32 i = 0; i < 4; i++) a(Sqc2(i == 3 ? 12 : 13 + i, 16 * (4 + i), kA1));
    a(Lqc2(13, 16, kA0));
    // vf16 holds the position and, in w, the weight that both blends below multiply by.
    a(Lqc2(16, 0, kA0));
    for (u32 i = 0; i < 4; i++) a(Lqc2(9 + i, 16 * i, kA1));
    a.RowTransform(14, 13, 9, true);
    for (u32 i = 0; i < 4; i++) a(Lqc2(9 + i, 16 * (4 + i), kA1));
    a.RowTransform(15, 13, 9, true);
    // Blends as (first - second) * weight + second, which needs one multiply and gives the second
    // bone unchanged at weight 0.
    a(Vsub(kMaskXYZW, 14, 14, 15));
    a(Vmulbc(kBcW, kMaskXYZW, 14, 14, 16));
    a(Vadd(kMaskXYZ, 14, 15, 14));
    a(Lqc2(13, 192, kA1));
    a(Vmulbc(kBcW, kMaskXYZ, 14, 14, 13));
    a(Vaddbc(kBcW, kMaskXYZ, 14, 14, 13));
    // Builds (light x, 0, 1) from vf0, whose value is fixed at (0, 0, 0, 1). Scaled by Q later,
    // the 1 becomes Q itself in the third component.
    a(Vadd(kMaskX, 15, 0, 14));
    a(Vadd(kMaskY, 15, 0, 0));
    a(Vaddbc(kBcW, kMaskZ, 15, 0, 0));
    a(Lqc2(9, 0, kA3));
    a(Lqc2(10, 16, kA3));
    // The subtraction covers w as well, so vf12.w becomes weight minus the w of the second offset.
    // Later writes to vf12 change xyz alone, and that w ends up in vtx[5].
    a(Vsub(kMaskXYZW, 11, 16, 9));
    a(Vsub(kMaskXYZW, 12, 16, 10));
    // w is taken as 1 here because the w of the offset position is left over from the weight. The
    // second result also leaves a 1 in vf14.w, which is stored with vtx[6].
    a.RowTransform(13, 11, 1, true);
    a.RowTransform(14, 12, 5, true);
    a(Vsub(kMaskXYZW, 9, 13, 14));
    a(Vmulbc(kBcW, kMaskXYZW, 9, 9, 16));
    a(Vadd(kMaskXYZW, 9, 14, 9));
    a.RowTransform(9, 9, 24, false);
    // Q = 1 / w. The multiply below leaves w undivided, so the limit test and the integer
    // conversion both still see the view depth.
    a(Vdiv(0, kBcW, 9, kBcW));
    a(Vnop());
    a(Vmulq(kMaskXYZ, 9, 9));
    a(Vftoi4(kMaskXYZW, 10, 9));
    // The sticky flags must be cleared first, or results of earlier instructions would count in
    // the test below.
    a(Ctc2(0, 16));
    a(Vsub(kMaskXYW, 0, 9, 0));
    a(Vsub(kMaskXY, 0, 19, 9));
    a(Cfc2(kT0, 16));
    a(Andi(kT0, kT0, 0xC0));
    a(Beq(kT0, 0, 2));  // on the drawing area: skip the kick suppression
    a(0);
    a(Vmfir(kMaskW, 10, 1));
    a(Lqc2(11, 32, kA0));
    a(Vmulq(kMaskXYZ, 12, 11));
    a(Vmulq(kMaskXYZ, 14, 15));
    a(Sqc2(12, 80, kA0));
    a(Sqc2(14, 96, kA0));
    // The store after the jump is its delay slot and still runs, writing vtx[3] as the last
    // output.
    a(Jr(kRa));
    a(Sqc2(10, 48, kA0));
    return a.w;
}

// A program file with the routine's 128 words at 0x10FFD0: a first segment that does not cover
// it, then one that does.
std::string ProgramImage(std::vector<u32> code, size_t cut = 0) {
    EXPECT_LE(code.size(), 128u);
    // Shorter code is padded with zero words, which are no-ops. The unchanged routine has 116
    // words, leaving room for the few instructions that tests insert in front.
    code.resize(128, 0);
    std::string f(0x600, '\0');
    auto put32 = [&](size_t at, u32 v) {
        for (int i = 0; i < 4; i++) f[at + i] = (char)(v >> (8 * i));
    };
    f[0] = 0x7F;
    f[1] = 'E';
    f[2] = 'L';
    f[3] = 'F';
    // The header fields used are the program header offset at 28 and the count at 44. Entries are
    // 32 bytes, with file offset, address and file size at 4, 8 and 16.
    put32(28, 64);  // program headers
    f[44] = 2;
    put32(64 + 4, 0x100);
    put32(64 + 8, 0x100000);
    put32(64 + 16, 0x100);
    // The second segment maps file offset 0x200 to 0x10FF00. The routine lies 0xD0 bytes in, hence
    // at 0x2D0 in the file.
    put32(96 + 4, 0x200);
    put32(96 + 8, 0x10FF00);
    put32(96 + 16, 0x400);
    for (size_t i = 0; i < 128; i++) put32(0x2D0 + 4 * i, code[i]);
    if (cut) f.resize(cut);
    return f;
}

class Vu0SeamTest : public Vu0Test {
protected:
    void SetUp() override {
        Vu0Test::SetUp();
        LoadScreen();
        Test_ClearSwitches();
        // The check keeps its mode and call count between calls, so a test that follows another
        // has to start from a reset.
        ObjSeam_ResetForTest();
    }
    void TearDown() override {
        Test_ClearSwitches();
        ObjSeam_ResetForTest();
    }
    // Points the check at a program file holding `code`.
    void UseProgram(const std::vector<u32> &code, size_t cut = 0) {
        std::string dir = Test_TempDir("seam");
        path_ = dir + "/program.elf";
        Test_WriteFile(path_, ProgramImage(code, cut));
        // The variable is set before the environment reset, and both come before the first
        // transform call, which is when the check looks for its program file.
        setenv("QOR_SEAM_CHECK", path_.c_str(), 1);
        Port_EnvResetForTest();
    }
    // Runs the checked entry and the plain routine from the same start; returns stderr.
    std::string RunBoth(SeamScene &checked, SeamScene &plain) {
        // Both runs need the same starting registers, because the routine reads the screen matrix
        // from them and leaves others changed. The plain run goes first and its registers are
        // saved. On return gRefVu0 belongs to the checked run, so ExpectSameAsPlain has to follow
        // before other vector code runs.
        RefVu0State start = gRefVu0;
        seam_c(plain.vtx, plain.work, plain.mtx, plain.ofs);
        plainRegs_ = gRefVu0;
        gRefVu0 = start;
        testing::internal::CaptureStderr();
        ObjSeam_TransformVtx(checked.vtx, checked.work, checked.mtx, checked.ofs);
        return testing::internal::GetCapturedStderr();
    }
    // Compares bits, not float values, so a difference in rounding or in the sign of a zero
    // counts. The status flags and Q are part of the contract besides the vector registers.
    void ExpectSameAsPlain(const SeamScene &checked, const SeamScene &plain) {
        EXPECT_EQ(memcmp(checked.vtx, plain.vtx, sizeof plain.vtx), 0);
        EXPECT_EQ(memcmp(checked.work, plain.work, sizeof plain.work), 0);
        EXPECT_EQ(memcmp(gRefVu0.vf, plainRegs_.vf, sizeof plainRegs_.vf), 0);
        EXPECT_EQ(gRefVu0.status, plainRegs_.status);
        EXPECT_EQ(gRefVu0.q, plainRegs_.q);
    }
    std::string path_;
    RefVu0State plainRegs_;
};

}  // namespace

// ---- The routine ---------------------------------------------------------------------------------

TEST_F(Vu0SeamTest, WeightZeroGivesTheSecondBoneAndOneTheFirst) {
    SeamScene mixed0 = Scene(0), only2 = Scene(0);
    // Giving both slots the same bone and offset makes the blend independent of the weight. In the
    // mixed scene the depths are 10 and 18: weight 0 gives (10 - 18) * 0 + 18 = 18, weight 1 gives
    // 10.
    memcpy(&only2.mtx[0], &only2.mtx[4], 64);
    only2.ofs[0] = only2.ofs[1];
    seam_c(mixed0.vtx, mixed0.work, mixed0.mtx, mixed0.ofs);
    seam_c(only2.vtx, only2.work, only2.mtx, only2.ofs);
    EXPECT_TRUE(SameOutputs(mixed0, only2));

    SeamScene mixed1 = Scene(1), only1 = Scene(1);
    memcpy(&only1.mtx[4], &only1.mtx[0], 64);
    only1.ofs[1] = only1.ofs[0];
    seam_c(mixed1.vtx, mixed1.work, mixed1.mtx, mixed1.ofs);
    seam_c(only1.vtx, only1.work, only1.mtx, only1.ofs);
    EXPECT_TRUE(SameOutputs(mixed1, only1));  // exact here: (a - b) x 1 + b has no rounding
    // Makes sure the comparisons above can fail: the two bones really give different outputs.
    EXPECT_FALSE(SameOutputs(mixed0, mixed1));
}

TEST_F(Vu0SeamTest, BlendedPositionAndOutputs) {
    // Weight 0.5: view position (0, 1.25, 14).
    SeamScene s = Scene(0.5f);
    seam_c(s.vtx, s.work, s.mtx, s.ofs);
    EXPECT_EQ(s.vtx[3].u[0], 2048u * 16 - 1);  // 28672 x (1/14 truncated) just misses 2048
    // The expected value goes through the same truncating multiply and divide as the routine. Host
    // arithmetic rounds to nearest and could be off in the last bit.
    EXPECT_EQ(s.vtx[3].u[1], ftoiBits(RefVu0_MulBits(B(512 * 1.25f + 2048 * 14), RefVu0_DivBits(kOneBits, B(14)))));
    EXPECT_EQ(s.vtx[3].i[3], 14 * 16);  // on the drawing area: w x 16 truncated
    EXPECT_EQ(Hex(s.vtx[4]), Hex(Q(0xDEADBEEF, 1, 2, 3)));  // untouched
    // Texture coordinate times Q = 1/14. Lighting: the normal is taken with w = 1, so each bone's
    // translation joins it: (1, 3, 3) and (-1, 1, 5) blend to x = 0, then 0 * 0.5 + 0.5.
    u32 q = RefVu0_DivBits(kOneBits, B(14));
    EXPECT_EQ(Hex(s.vtx[5]), Hex(Q(RefVu0_MulBits(B(0.5f), q), RefVu0_MulBits(B(0.75f), q), q, B(0.5f))));  // w: weight - offset w
    EXPECT_EQ(Hex(s.vtx[6]), Hex(Q(RefVu0_MulBits(B(0.5f), q), 0, q, kOneBits)));
    // The set-up rows: both bones' axes through the normal-light matrix.
    EXPECT_EQ(Hex(s.work[0]), Hex(QF(1, 0, 0, 0)));
    // The fourth row of both sets comes straight from the normal-light matrix, so the bones'
    // translations do not appear in it.
    EXPECT_EQ(Hex(s.work[3]), Hex(QF(0, 0, 0, 1)));
    EXPECT_EQ(Hex(s.work[7]), Hex(QF(0, 0, 0, 1)));
}

TEST_F(Vu0SeamTest, OffTheDrawingAreaGetsTheKickSuppressionBit) {
    // At z = 8 the reciprocal is exact, so the first two cases land on the limits without
    // rounding. Together with w - 1 = 0 they show that equality is already outside.
    struct Case {
        float x, z;  // vertex before the first bone's (1, 2, 3) move, weight 1
        bool drawn;
    } cases[] = {
        {-33, 5, false},   // view x = -32 at z = 8: divided x exactly 0
        {31, 5, false},    // view x = 32: divided x exactly 4096
        {0, -2, false},    // view z = 1: w - 1 = 0
        {-1, 7, true},
        {38, 7, true},     // 4044.8
    };
    for (const Case &c : cases) {
        SeamScene s = Scene(1);
        s.vtx[0] = QF(c.x, 0, c.z, 1);
        seam_c(s.vtx, s.work, s.mtx, s.ofs);
        if (c.drawn)
            EXPECT_EQ(s.vtx[3].i[3], (int)(c.z + 3) * 16) << c.x << " " << c.z;
        else
            EXPECT_EQ(s.vtx[3].u[3], 0xFFFF8000u) << c.x << " " << c.z;
    }
}

TEST_F(Vu0SeamTest, LeavesTheBoneInTheAxisRegisters) {
    SeamScene s = Scene(0.25f);
    seam_c(s.vtx, s.work, s.mtx, s.ofs);
    // The bone matrix is loaded over vf1 to vf3, where other library routines expect the axis
    // vectors.
    for (int i = 0; i < 4; i++) EXPECT_EQ(Hex(gRefVu0.vf[1 + i]), Hex(s.mtx[i])) << i;
    EXPECT_EQ(Hex(gRefVu0.vf[19]), Hex(Q(0x45800000, 0x45800000, 0, 0)));
    EXPECT_EQ(gRefVu0.vi[1], 0x8000);
    // A library routine before Vu0_InitAxisRegs computes with them; afterwards the axes are back.
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    EXPECT_EQ(Hex(m.row[3]), Hex(V4(0, 0, 0, 1)));
    // The third identity row is read from vf1, so it now shows the first row of the bone.
    EXPECT_EQ(Hex(m.row[2]), Hex(gRefVu0.vf[1]));
    Vu0_InitAxisRegs();
    Mtx_StoreIdentity(&m);
    EXPECT_MTX_BITS(m, IdentityMtx());
}

// ---- The check -------------------------------------------------------------------------------------

TEST_F(Vu0SeamTest, WithoutTheVariableNothingIsChecked) {
    SeamScene checked = Scene(0.5f), plain = Scene(0.5f);
    EXPECT_EQ(RunBoth(checked, plain), "");
    ExpectSameAsPlain(checked, plain);
    EXPECT_EQ(ObjSeam_CheckMode(), kSeamCheckOff);
}

TEST_F(Vu0SeamTest, AnUnreadableRoutineSwitchesTheCheckOffAfterOneMessage) {
    setenv("QOR_SEAM_CHECK", "/nonexistent/program.elf", 1);
    Port_EnvResetForTest();
    SeamScene checked = Scene(0.5f), plain = Scene(0.5f);
    EXPECT_EQ(RunBoth(checked, plain), "qor: seam check: cannot read the routine from /nonexistent/program.elf\n");
    ExpectSameAsPlain(checked, plain);
    EXPECT_EQ(ObjSeam_CheckMode(), kSeamCheckFailed);
    // The scenes are rebuilt because the first run wrote its outputs into them. The second run
    // must stay silent: a failed load is remembered and not reported again.
    checked = Scene(0.5f), plain = Scene(0.5f);
    EXPECT_EQ(RunBoth(checked, plain), "");
}

TEST_F(Vu0SeamTest, ProgramFilesWithoutTheRoutineAreRejected) {
    const std::vector<u32> code = SeamRoutine();
    struct Case {
        const char *what;
        size_t cut;
        char badMagic;
        bool noSegment;
    } cases[] = {{"segment cut short", 0x2D0 + 100, 0, false},
                 {"header cut short", 40, 0, false},
                 {"not a program", 0, 'X', false},
                 {"no segment holds the routine", 0, 0, true}};
    for (const Case &c : cases) {
        // Without this the failed mode of the previous case would persist and the new file would
        // not be read.
        ObjSeam_ResetForTest();
        std::string image = ProgramImage(code, c.cut);
        if (c.badMagic) image[1] = c.badMagic;
        if (c.noSegment) image[96 + 10] = 0x20;  // second segment moved to 0x20FF00
        std::string path = Test_TempDir("seam-bad") + "/p.elf";
        Test_WriteFile(path, image);
        setenv("QOR_SEAM_CHECK", path.c_str(), 1);
        Port_EnvResetForTest();
        SeamScene checked = Scene(0.5f), plain = Scene(0.5f);
        EXPECT_EQ(RunBoth(checked, plain), "qor: seam check: cannot read the routine from " + path + "\n") << c.what;
        ExpectSameAsPlain(checked, plain);
    }
}

TEST_F(Vu0SeamTest, TheConsoleWordsAgreeWithTheTransliteration) {
    UseProgram(SeamRoutine());
    // 0.5 must be first, since the count line is printed on the first call. A weight of 0.3 has no
    // exact binary form, so the blend also has to round alike on both sides.
    for (float weight : {0.5f, 0.0f, 1.0f, 0.3f}) {
        SeamScene checked = Scene(weight), plain = Scene(weight);
        std::string err = RunBoth(checked, plain);
        if (weight == 0.5f) EXPECT_EQ(err, "qor: seam check: 1 vertices checked, 0 differed\n");
        else EXPECT_EQ(err, "");
        ExpectSameAsPlain(checked, plain);
    }
    // Off the drawing area: the branch falls through to the suppression bit.
    SeamScene checked = Scene(1), plain = Scene(1);
    // View x is -40 at z = 10, so 512 * -40 + 2048 * 10 is exactly 0 and the zero flag alone
    // triggers suppression.
    checked.vtx[0] = plain.vtx[0] = QF(-41, 0, 7, 1);
    EXPECT_EQ(RunBoth(checked, plain), "");
    EXPECT_EQ(checked.vtx[3].u[3], 0xFFFF8000u);
    u32 n, bad;
    ObjSeam_CheckCounts(&n, &bad);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(ObjSeam_CheckMode(), kSeamCheckOn);
}

TEST_F(Vu0SeamTest, DifferencesAreCountedAndTheFirstFiveReported) {
    std::vector<u32> code = SeamRoutine();
    // Drop the lighting bias: every call's outputs differ.
    for (u32 &w : code)
        if (w == Vaddbc(kBcW, kMaskXYZ, 14, 14, 13)) w = 0;
    UseProgram(code);
    std::string all;
    for (int i = 0; i < 7; i++) {
        SeamScene checked = Scene(0.5f), plain = Scene(0.5f);
        all += RunBoth(checked, plain);
        EXPECT_NE(memcmp(checked.vtx, plain.vtx, sizeof plain.vtx), 0);  // the interpreter's results stay
    }
    // Calls 6 and 7 print nothing but still count. The running total appears after the first
    // call's own report.
    EXPECT_EQ(all,
              "qor: seam check: call 1 differs (outputs)\n"
              "qor: seam check: 1 vertices checked, 1 differed\n"
              "qor: seam check: call 2 differs (outputs)\n"
              "qor: seam check: call 3 differs (outputs)\n"
              "qor: seam check: call 4 differs (outputs)\n"
              "qor: seam check: call 5 differs (outputs)\n");
    u32 n, bad;
    ObjSeam_CheckCounts(&n, &bad);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(bad, 7u);
}

TEST_F(Vu0SeamTest, AFailedRunKeepsTheTransliteratedResults) {
    // The failures below share this one text, memory faults and an exhausted step budget included.
    const std::string unknown = "qor: seam check: call 1 differs (the interpreter met an instruction it does not know)\n"
                                "qor: seam check: 1 vertices checked, 1 differed\n";
    std::vector<u32> base = SeamRoutine();
    struct Case {
        const char *what;
        std::vector<u32> code;
    };
    std::vector<Case> cases;
    std::vector<u32> c = base;
    // Placed first, the bad instruction stops the run before the real routine has stored its
    // results.
    c.insert(c.begin(), Vopmsub(5, 5, 4));  // not in the interpreter's set
    c.resize(std::min<size_t>(c.size(), 128));
    cases.push_back({"unknown vector instruction", c});
    c = base;
    c.insert(c.begin(), Sqc2(1, 0, kA2));  // the bone matrices are the caller's
    cases.push_back({"store into the bones", c});
    c = base;
    c.insert(c.begin(), Lqc2(1, 16 * 13, kA1));  // past the end of work
    cases.push_back({"load past an array", c});
    c = base;
    c.insert(c.begin(), Lqc2(1, 0, kT0));  // no base address
    cases.push_back({"empty base", c});
    c = {Beq(0, 0, -1), 0};  // spins until the step budget runs out
    cases.push_back({"step budget", c});
    c = base;
    // The branch goes to the word right after its delay slot, where execution would continue
    // anyway, so the vector no-op in the slot is the one thing wrong.
    c.insert(c.begin(), {Beq(0, 0, 1), Vnop()});  // only a no-op or a store may fill a delay slot
    cases.push_back({"delay slot", c});
    for (Case &k : cases) {
        ASSERT_LE(k.code.size(), 128u) << k.what;
        ObjSeam_ResetForTest();
        UseProgram(k.code);
        SeamScene checked = Scene(0.5f), plain = Scene(0.5f);
        EXPECT_EQ(RunBoth(checked, plain), unknown) << k.what;
        // Registers are compared too, so whatever the interpreter did before it stopped must not
        // show.
        ExpectSameAsPlain(checked, plain);
        EXPECT_EQ(Hex(checked.mtx[0]), Hex(plain.mtx[0])) << k.what;
    }
}

TEST_F(Vu0SeamTest, ProgressLineEveryTwentyThousandCalls) {
    UseProgram(SeamRoutine());
    SeamScene s = Scene(0.5f);
    testing::internal::CaptureStderr();
    // One scene can be reused because the routine does not write its own inputs: the stores go to
    // vtx[3], vtx[5], vtx[6] and work[0..7].
    for (int i = 0; i < 20000; i++) ObjSeam_TransformVtx(s.vtx, s.work, s.mtx, s.ofs);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qor: seam check: 1 vertices checked, 0 differed\n"
              "qor: seam check: 20000 vertices checked, 0 differed\n");
}
