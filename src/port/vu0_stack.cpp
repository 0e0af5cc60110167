// Axis registers, memory matrix loads and stores, the current matrix and its stack.
#include "vu0/vu0.h"
#include "vu0/insn.h"

// Each rotation reads the register made just before, so the order is fixed. From vf0 = (0,0,0,1)
// come vf1 = (0,0,1,0), vf2 = (0,1,0,0) and vf3 = (1,0,0,0).
void Vu0_InitAxisRegs() {
    op_vmr32(kMaskXYZW, 1, 0);
    op_vmr32(kMaskXYZW, 2, 1);
    op_vmr32(kMaskXYZW, 3, 2);
}

// Takes its rows from the axis registers, so Vu0_InitAxisRegs must have run.
void Mtx_StoreIdentity(Mtx44 *m) {
    op_sqc2(3, &m->r[0]);
    op_sqc2(2, &m->r[1]);
    op_sqc2(1, &m->r[2]);
    op_sqc2(0, &m->r[3]);
}

void Mtx_StoreIdentityRot(Mtx44 *m) {
    op_sqc2(3, &m->r[0]);
    op_sqc2(2, &m->r[1]);
    op_sqc2(1, &m->r[2]);
}

void Mtx_ClearTrans(Mtx44 *m) { op_sqc2(0, &m->r[3]); }

void Mtx_GetTrans(Vec4 *v, const Mtx44 *m) {
    ee_lq(0, &m->r[3]);
    ee_sq(0, v);
}

void Mtx_SetTrans(Mtx44 *m, const Vec4 *v) {
    ee_lq(0, v);
    ee_sq(0, &m->r[3]);
}

// All rows are loaded before the first store, so the matrices may overlap. Overwrites gpr slots 0
// to 3.
void Mtx_Copy(Mtx44 *dst, const Mtx44 *src) {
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

// Derives the identity from vf0 alone, so it does not depend on the axis registers, and empties
// the stack.
void Vu0Cur_Init() {
    op_vmove(kMaskXYZW, 19, 0);
    op_vmr32(kMaskXYZW, 18, 19);
    op_vmr32(kMaskXYZW, 17, 18);
    op_vmr32(kMaskXYZW, 16, 17);
    gRefVu0.vi[kVu0StackVi] = 0;
}

void Vu0Cur_LoadIdentity() {
    op_vmove(kMaskXYZW, 16, 3);
    op_vmove(kMaskXYZW, 17, 2);
    op_vmove(kMaskXYZW, 18, 1);
    op_vmove(kMaskXYZW, 19, 0);
}

void Vu0Cur_LoadIdentityRot() {
    op_vmove(kMaskXYZW, 16, 3);
    op_vmove(kMaskXYZW, 17, 2);
    op_vmove(kMaskXYZW, 18, 1);
}

void Vu0Cur_ClearTrans() { op_vmove(kMaskXYZW, 19, 0); }

void Vu0Cur_LoadMtx(const Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_lqc2(kVu0Cur + k, &m->r[k]);
}

void Vu0Cur_StoreMtx(Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_sqc2(kVu0Cur + k, &m->r[k]);
}

void Vu0Cur_GetTrans(Vec4 *v) { op_sqc2(19, v); }

void Vu0Cur_SetTrans(const Vec4 *v) { op_lqc2(19, v); }

void Vu0Cur_Push() {
    op_vsqi(16, kVu0StackVi);
    op_vsqi(17, kVu0StackVi);
    op_vsqi(18, kVu0StackVi);
    op_vsqi(19, kVu0StackVi);
}

// Reads the rows in the reverse of Vu0Cur_Push, because op_vlqd walks the pointer downward.
void Vu0Cur_Pop() {
    op_vlqd(19, kVu0StackVi);
    op_vlqd(18, kVu0StackVi);
    op_vlqd(17, kVu0StackVi);
    op_vlqd(16, kVu0StackVi);
}

void Vu0Cur_PopN(int n) {
    if (n <= 0) return;
    // n pops leave only the last one's rows: skip straight to it (the pointer wraps at 16 bits).
    u16 &p = gRefVu0.vi[kVu0StackVi];
    // With the pointer at 12 and n = 3 it moves to 4, and the pop then reads entries 3 to 0 and
    // ends at 0.
    p = (u16)(p - 4u * (u32)(n - 1));
    Vu0Cur_Pop();
}

void Vu0Cur_ResetStack() { gRefVu0.vi[kVu0StackVi] = 0; }

// Four entries make one matrix. The signed read shows one pop too many as 0xFFFC, a depth of -1,
// which Vu0Cur_IsStackUsed reports as used.
int Vu0Cur_GetStackDepth() { return (s16)gRefVu0.vi[kVu0StackVi] / 4; }

int Vu0Cur_IsStackUsed() { return Vu0Cur_GetStackDepth() != 0; }
