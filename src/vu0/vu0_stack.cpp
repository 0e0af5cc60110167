// Axis registers, memory matrix loads and stores, the current matrix and its stack.
#include "vu0/vu0.h"
#include "vu0/insn.h"

// Builds identity rows out of the constant register vf0 and moves matrices between memory, the
// current matrix in vf16 to vf19 and a stack in vector unit memory. Vu0_InitAxisRegs has to run
// before the identity stores and loads that read vf1 to vf3: from vf0 = (0, 0, 0, 1) each rotation
// moves the 1 one lane down, which makes vf1, vf2 and vf3 the z, y and x rows. Push and pop share
// the integer register kVu0StackVi, which counts quadwords, four to a matrix.
void Vu0_InitAxisRegs() {
    op_vmr32(kMaskXYZW, vf1, vf0);
    op_vmr32(kMaskXYZW, vf2, vf1);
    op_vmr32(kMaskXYZW, vf3, vf2);
}

void Mtx_StoreIdentity(Mtx44 *m) {
    op_sqc2(vf3, &m->r[0]);
    op_sqc2(vf2, &m->r[1]);
    op_sqc2(vf1, &m->r[2]);
    op_sqc2(vf0, &m->r[3]);
}

void Mtx_StoreIdentityRot(Mtx44 *m) {
    op_sqc2(vf3, &m->r[0]);
    op_sqc2(vf2, &m->r[1]);
    op_sqc2(vf1, &m->r[2]);
}

void Mtx_ClearTrans(Mtx44 *m) { op_sqc2(vf0, &m->r[3]); }

void Mtx_GetTrans(Vec4 *v, const Mtx44 *m) {
    ee_lq(0, &m->r[3]);
    ee_sq(0, v);
}

void Mtx_SetTrans(Mtx44 *m, const Vec4 *v) {
    ee_lq(0, v);
    ee_sq(0, &m->r[3]);
}

void Mtx_Copy(Mtx44 *dst, const Mtx44 *src) {
    // All four rows are loaded before the first store, so dst may overlap src.
    for (int k = 0; k < 4; k++) ee_lq(k, &src->r[k]);
    for (int k = 0; k < 4; k++) ee_sq(k, &dst->r[k]);
}

void Mtx_SetRows(Mtx44 *m, const Vec4 *r0, const Vec4 *r1, const Vec4 *r2, const Vec4 *r3) {
    const Vec4 *rows[4] = {r0, r1, r2, r3};
    for (int k = 0; k < 4; k++) {
        ee_lq(0, rows[k]);
        ee_sq(0, &m->r[k]);
    }
}

void Vu0Cur_Init() {
    op_vmove(kMaskXYZW, vf19, vf0);
    op_vmr32(kMaskXYZW, vf18, vf19);
    op_vmr32(kMaskXYZW, vf17, vf18);
    op_vmr32(kMaskXYZW, vf16, vf17);
    gRefVu0.vi[kVu0StackVi] = 0;
}

void Vu0Cur_LoadIdentity() {
    op_vmove(kMaskXYZW, vf16, vf3);
    op_vmove(kMaskXYZW, vf17, vf2);
    op_vmove(kMaskXYZW, vf18, vf1);
    op_vmove(kMaskXYZW, vf19, vf0);
}

void Vu0Cur_LoadIdentityRot() {
    op_vmove(kMaskXYZW, vf16, vf3);
    op_vmove(kMaskXYZW, vf17, vf2);
    op_vmove(kMaskXYZW, vf18, vf1);
}

void Vu0Cur_ClearTrans() { op_vmove(kMaskXYZW, vf19, vf0); }

void Vu0Cur_LoadMtx(const Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_lqc2(kVu0Cur + k, &m->r[k]);
}

void Vu0Cur_StoreMtx(Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_sqc2(kVu0Cur + k, &m->r[k]);
}

void Vu0Cur_GetTrans(Vec4 *v) { op_sqc2(vf19, v); }

void Vu0Cur_SetTrans(const Vec4 *v) { op_lqc2(vf19, v); }

void Vu0Cur_Push() {
    op_vsqi(vf16, kVu0StackVi);
    op_vsqi(vf17, kVu0StackVi);
    op_vsqi(vf18, kVu0StackVi);
    op_vsqi(vf19, kVu0StackVi);
}

void Vu0Cur_Pop() {
    // Mirror of the push: vlqd steps the pointer down before it loads, so vf19, stored last, comes
    // back first.
    op_vlqd(vf19, kVu0StackVi);
    op_vlqd(vf18, kVu0StackVi);
    op_vlqd(vf17, kVu0StackVi);
    op_vlqd(vf16, kVu0StackVi);
}

void Vu0Cur_PopN(int n) {
    if (n <= 0) return;
    // n pops leave only the last one's rows: skip straight to it (the pointer wraps at 16 bits).
    u16 &p = gRefVu0.vi[kVu0StackVi];
    // With the pointer at 12, PopN(3) subtracts 8 to reach 4, and the one real pop loads quadwords
    // 3 down to 0.
    p = (u16)(p - 4u * (u32)(n - 1));
    Vu0Cur_Pop();
}

void Vu0Cur_ResetStack() { gRefVu0.vi[kVu0StackVi] = 0; }

// The pointer is read as signed: one matrix below zero is 0xFFFC, or -4, a depth of -1, which
// Vu0Cur_IsStackUsed also counts as used.
int Vu0Cur_GetStackDepth() { return (s16)gRefVu0.vi[kVu0StackVi] / 4; }

int Vu0Cur_IsStackUsed() { return Vu0Cur_GetStackDepth() != 0; }
