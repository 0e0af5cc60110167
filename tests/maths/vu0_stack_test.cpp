// Axis registers, memory matrix loads and stores, the current matrix and its ring stack.
#include "maths/rand.h"
#include "vu0_test_util.h"

using Vu0StackTest = Vu0Test;

namespace {
// A matrix that tells pushes apart: every element holds the tag in its low bits.
Mtx44 Tagged(u32 tag) {
    Mtx44 m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.r[r].u[c] = (tag << 8) | (r << 4) | c;
    return m;
}
}  // namespace

TEST_F(Vu0StackTest, InitGivesAxisRegistersAndAnIdentityCurrentMatrix) {
    // The axes are stored in reverse: vf1 is z, vf2 is y and vf3 is x.
    EXPECT_EQ(Hex(gRefVu0.vf[1]), Hex(Q(0, 0, kOneBits, 0)));
    EXPECT_EQ(Hex(gRefVu0.vf[2]), Hex(Q(0, kOneBits, 0, 0)));
    EXPECT_EQ(Hex(gRefVu0.vf[3]), Hex(Q(kOneBits, 0, 0, 0)));
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0);
}

TEST_F(Vu0StackTest, InitSeedsTheFloatRandomRegisterAndTheGameGenerator) {
    // Both values start away from the expected ones, so the test passes only if Vu0_Init writes
    // them.
    gPortVu0R = 0x3F800001;
    gRandIndex = 625;
    Vu0_Init();
    EXPECT_EQ(gPortVu0R, 0x3FFCC088u);
    EXPECT_EQ(gRandIndex, 624);  // seeded from the platform generator, nothing drawn yet
}

// Vu0_Init is not a full reset: the values planted in these registers and in the ring must survive
// it.
TEST_F(Vu0StackTest, InitLeavesTheFixedSetsAndTheRing) {
    SetVf(kVu0Clip, 1, 2, 3, 4);
    SetVf(kVu0View + 3, 5, 6, 7, 8);
    gRefVu0.mem[17] = Q(9, 9, 9, 9);
    SetVf(5, 1, 1, 1, 1);
    Vu0_Init();
    EXPECT_EQ(Hex(gRefVu0.vf[kVu0Clip]), Hex(Q(1, 2, 3, 4)));
    EXPECT_EQ(Hex(gRefVu0.vf[kVu0View + 3]), Hex(Q(5, 6, 7, 8)));
    EXPECT_EQ(Hex(gRefVu0.mem[17]), Hex(Q(9, 9, 9, 9)));
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(1, 1, 1, 1)));
}

TEST_F(Vu0StackTest, AxisRegistersAreRebuiltFromVf0AndIdentityStoresNeedThem) {
    for (int r = 1; r <= 3; r++) SetVf(r, 0x11, 0x22, 0x33, 0x44);  // as the seam routine leaves them
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    EXPECT_EQ(Hex(m.r[0]), Hex(Q(0x11, 0x22, 0x33, 0x44)));  // leftovers, not an identity
    Vu0_InitAxisRegs();
    Mtx_StoreIdentity(&m);
    EXPECT_MTX_BITS(m, IdentityMtx());
}

TEST_F(Vu0StackTest, PartialIdentityAndTranslationRows) {
    Mtx44 m = Tagged(1);
    Mtx_StoreIdentityRot(&m);
    // The rotation-only store must leave the fourth row alone. Clearing the translation afterwards
    // completes the identity.
    EXPECT_EQ(Hex(m.r[3]), Hex(Tagged(1).r[3]));
    EXPECT_EQ(Hex(m.r[2]), Hex(Q(0, 0, kOneBits, 0)));
    Mtx_ClearTrans(&m);
    EXPECT_MTX_BITS(m, IdentityMtx());

    Vec4 t = V4b(1, 2, 3, 4), got;
    Mtx_SetTrans(&m, &t);
    Mtx_GetTrans(&got, &m);
    EXPECT_VEC_BITS(got, t);
    // The translation passes through general register 0 with all four components, w included.
    EXPECT_EQ(Hex(gRefVu0.gpr[0]), Hex(Q(1, 2, 3, 4)));

    Mtx44 src = Tagged(2);
    // The rows are handed over in reverse, so a routine that copied a matrix in order would fail.
    Mtx_SetRows(&m, &src.row[3], &src.row[2], &src.row[1], &src.row[0]);
    EXPECT_MTX_BITS(m, Rows(src.row[3], src.row[2], src.row[1], src.row[0]));
}

TEST_F(Vu0StackTest, CopyOntoItselfKeepsTheMatrixAndLeavesItsRowsInGprs) {
    Mtx44 m = Tagged(3), before = m;
    Mtx_Copy(&m, &m);
    EXPECT_MTX_BITS(m, before);
    for (int k = 0; k < 4; k++) EXPECT_EQ(Hex(gRefVu0.gpr[k]), Hex(before.r[k]));
}

TEST_F(Vu0StackTest, CurrentMatrixLoadsAndStores) {
    Mtx44 a = Tagged(4);
    Vu0Cur_LoadMtx(&a);
    EXPECT_MTX_BITS(CurMtx(), a);
    Vec4 t;
    Vu0Cur_GetTrans(&t);
    EXPECT_VEC_BITS(t, a.row[3]);
    Vec4 t2 = V4b(7, 7, 7, 7);
    Vu0Cur_SetTrans(&t2);
    // vf19 is the translation row of the current matrix. The seam routine loads its own constant
    // there, so the current translation does not survive a seam transform.
    EXPECT_EQ(Hex(gRefVu0.vf[19]), Hex(Q(7, 7, 7, 7)));
    Vu0Cur_LoadIdentityRot();
    EXPECT_MTX_BITS(CurMtx(), Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), t2));
    Vu0Cur_ClearTrans();
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
    Vu0Cur_LoadMtx(&a);
    Vu0Cur_LoadIdentity();
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
    Vu0Cur_LoadMtx(&a);
    // A pointer of 40 means ten matrices on the stack; Vu0Cur_Init must empty the stack as well as
    // load the identity.
    gRefVu0.vi[kVu0StackVi] = 40;
    Vu0Cur_Init();
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0);
}

TEST_F(Vu0StackTest, PushAndPopRestoreInReverseOrder) {
    Mtx44 a = Tagged(1), b = Tagged(2);
    Vu0Cur_LoadMtx(&a);
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&b);
    Vu0Cur_Push();
    EXPECT_EQ(Vu0Cur_GetStackDepth(), 2);
    Vu0Cur_LoadIdentity();
    Vu0Cur_Pop();
    EXPECT_MTX_BITS(CurMtx(), b);
    // The pointer counts rows, four for a matrix, so one remaining push leaves 4.
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 4);
    Vu0Cur_Pop();
    EXPECT_MTX_BITS(CurMtx(), a);
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0);
    EXPECT_EQ(Vu0Cur_IsStackUsed(), 0);
}

TEST_F(Vu0StackTest, SixtyFivePushesOverwriteTheOldestInTheRing) {
    // The ring holds 256 rows, which is 64 matrices. Push 65 starts at pointer 256, wraps to row 0
    // and replaces push 1, while the pointer itself runs on to 260.
    for (u32 k = 1; k <= 65; k++) {
        Mtx44 m = Tagged(k);
        Vu0Cur_LoadMtx(&m);
        Vu0Cur_Push();
    }
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 260);
    EXPECT_EQ(Vu0Cur_GetStackDepth(), 65);  // no limit is kept
    for (u32 k = 1; k <= 65; k++) {
        Vu0Cur_Pop();
        // Pops 1..64 give pushes 65..2; pop 65 reads the slots push 65 overwrote (push 1's).
        u32 expected = k <= 64 ? 66 - k : 65;
        EXPECT_MTX_BITS(CurMtx(), Tagged(expected)) << "pop " << k;
    }
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0);
}

TEST_F(Vu0StackTest, PopFromAnEmptyStackReadsTheRingTopAndGoesNegative) {
    // From 0 the pointer drops by 4 to 0xFFFC, and its low eight bits select row 252. Read as
    // signed it is -4, hence depth -1.
    for (int k = 0; k < 4; k++) gRefVu0.mem[252 + k] = Tagged(9).r[k];
    Vu0Cur_Pop();
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0xFFFC);
    EXPECT_EQ(Vu0Cur_GetStackDepth(), -1);
    EXPECT_EQ(Vu0Cur_IsStackUsed(), 1);
    EXPECT_MTX_BITS(CurMtx(), Tagged(9));
}

struct DepthCase {
    u16 vi15;
    int depth, used;
};
class Vu0DepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Vu0DepthTest, DepthTruncatesTowardZero) {
    // This fixture does not derive from Vu0Test, so the test resets the state itself.
    Vu0_ResetState();
    gRefVu0.vi[kVu0StackVi] = GetParam().vi15;
    EXPECT_EQ(Vu0Cur_GetStackDepth(), GetParam().depth);
    EXPECT_EQ(Vu0Cur_IsStackUsed(), GetParam().used);
}

// The pointer is taken as a signed 16-bit number and divided by 4. 0xFFFE is -2 and gives 0, where
// an arithmetic shift would give -1. 0x8000 is -32768 and gives -8192. A partly filled entry such
// as 3 does not count as used.
INSTANTIATE_TEST_SUITE_P(Table, Vu0DepthTest,
                         ::testing::Values(DepthCase{0, 0, 0}, DepthCase{3, 0, 0}, DepthCase{4, 1, 1},
                                           DepthCase{0xFFFE, 0, 0}, DepthCase{0xFFFC, -1, 1},
                                           DepthCase{0x7FFF, 0x1FFF, 1}, DepthCase{0x8000, -0x2000, 1}));

TEST_F(Vu0StackTest, PopNEqualsRepeatedPops) {
    for (u32 k = 1; k <= 5; k++) {
        Mtx44 m = Tagged(k);
        Vu0Cur_LoadMtx(&m);
        Vu0Cur_Push();
    }
    RefVu0State saved = gRefVu0;

    Vu0Cur_PopN(0);
    Vu0Cur_PopN(-3);
    // A count of zero or less must leave the complete state untouched, registers and ring alike.
    EXPECT_EQ(memcmp(&saved, &gRefVu0, sizeof saved), 0);

    Vu0Cur_PopN(2);
    RefVu0State once = gRefVu0;
    gRefVu0 = saved;
    Vu0Cur_Pop();
    Vu0Cur_Pop();
    EXPECT_EQ(memcmp(&once, &gRefVu0, sizeof once), 0);
    // Five matrices were pushed, so two pops return 5 and then 4.
    EXPECT_MTX_BITS(CurMtx(), Tagged(4));

    // Far past the bottom: the pointer wraps at 16 bits like single pops do.
    gRefVu0 = saved;
    // 0x4005 pops move the pointer down by 0x10014. From 20 that is -0x10000, which is 0 in 16
    // bits, so the last pop reads the first matrix pushed.
    Vu0Cur_PopN(0x4000 + 5);
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 0);
    EXPECT_MTX_BITS(CurMtx(), Tagged(1));
}
