// Seam vertex transform: the console routine transliterated, and the entry that runs it (with
// the developer check of vu0_seam_check.cpp when that is on).
#include "vu0/seam.h"

#include "port/gs/gs_entry.h"
#include "vu0/insn.h"
#include "vu0_seam_check.h"

namespace {

// Row transform of vf[v] by rows vf[r0..r0+3] into vf[d]: MULAx, MADDAy, MADDAz, MADDw.
void rowTransform(int d, int v, int r0) {
    op_vmulabc(kBcX, kMaskXYZW, r0, v);
    op_vmaddabc(kBcY, kMaskXYZW, r0 + 1, v);
    op_vmaddabc(kBcZ, kMaskXYZW, r0 + 2, v);
    op_vmaddbc(kBcW, kMaskXYZW, d, r0 + 3, v);
}

// The same chain with vf[v].xyz and vf0.w as the fourth coefficient (a point, or a normal
// taken with w = 1).
void rowTransformW1(int d, int v, int r0) {
    op_vmulabc(kBcX, kMaskXYZW, r0, v);
    op_vmaddabc(kBcY, kMaskXYZW, r0 + 1, v);
    op_vmaddabc(kBcZ, kMaskXYZW, r0 + 2, v);
    op_vmaddbc(kBcW, kMaskXYZW, d, r0 + 3, vf0);
}

}  // namespace

void seam_c(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs) {
    static const RefVec4 kScreenLimit = {.u = {0x45800000, 0x45800000, 0, 0}};
    op_lqc2(vf19, &kScreenLimit);
    gRefVu0.vi[1] = 0x8000;
    for (int i = 0; i < 8; i++) op_lqc2(vf1 + i, &mtx[i]);
    for (int i = 0; i < 4; i++) op_lqc2(vf9 + i, &work[8 + i]);

    // Both bones' axes through the normal-light matrix.
    rowTransform(vf13, vf1, vf9);
    rowTransform(vf14, vf2, vf9);
    rowTransform(vf15, vf3, vf9);
    op_sqc2(vf13, &work[0]);
    op_sqc2(vf14, &work[1]);
    op_sqc2(vf15, &work[2]);
    op_sqc2(vf12, &work[3]);
    rowTransform(vf13, vf5, vf9);
    rowTransform(vf14, vf6, vf9);
    rowTransform(vf15, vf7, vf9);
    op_sqc2(vf13, &work[4]);
    op_sqc2(vf14, &work[5]);
    op_sqc2(vf15, &work[6]);
    op_sqc2(vf12, &work[7]);

    // Lit normal in each bone, blended by the weight, scaled and biased by s.
    op_lqc2(vf13, &vtx[1]);
    op_lqc2(vf16, &vtx[0]);
    for (int i = 0; i < 4; i++) op_lqc2(vf9 + i, &work[i]);
    rowTransformW1(vf14, vf13, vf9);
    for (int i = 0; i < 4; i++) op_lqc2(vf9 + i, &work[4 + i]);
    rowTransformW1(vf15, vf13, vf9);
    op_vsub(kMaskXYZW, vf14, vf14, vf15);
    op_vmulbc(kBcW, kMaskXYZW, vf14, vf14, vf16);
    op_vadd(kMaskXYZ, vf14, vf15, vf14);
    op_lqc2(vf13, &work[12]);
    op_vmulbc(kBcW, kMaskXYZ, vf14, vf14, vf13);
    op_vaddbc(kBcW, kMaskXYZ, vf14, vf14, vf13);
    op_vadd(kMaskX, vf15, vf0, vf14);
    op_vadd(kMaskY, vf15, vf0, vf0);
    op_vaddbc(kBcW, kMaskZ, vf15, vf0, vf0);

    // Position in each bone, blended by the weight.
    op_lqc2(vf9, &ofs[0]);
    op_lqc2(vf10, &ofs[1]);
    op_vsub(kMaskXYZW, vf11, vf16, vf9);
    op_vsub(kMaskXYZW, vf12, vf16, vf10);
    rowTransformW1(vf13, vf11, vf1);
    rowTransformW1(vf14, vf12, vf5);
    op_vsub(kMaskXYZW, vf9, vf13, vf14);
    op_vmulbc(kBcW, kMaskXYZW, vf9, vf9, vf16);
    op_vadd(kMaskXYZW, vf9, vf14, vf9);

    // Screen matrix, perspective divide, 12.4 fixed point.
    rowTransform(vf9, vf9, kVu0Screen);
    op_vdiv(vf0, kBcW, vf9, kBcW);
    op_vmulq(kMaskXYZ, vf9, vf9);
    op_vftoi(kMaskXYZW, vf10, vf9);
    const RefVec4 &p = gRefVu0.vf[vf10];
    Port_SeamExact(p.u[0], p.u[1], p.u[2], gRefVu0.vf[vf9].u[0], gRefVu0.vf[vf9].u[1]);

    // Off the drawing area (x or y not strictly inside 0..4096, w - 1 not positive): the
    // drawing-kick suppression bit.
    op_ctc2_status(0);
    op_vsub(kMaskXYW, vf0, vf9, vf0);
    op_vsub(kMaskXY, vf0, vf19, vf9);
    if (gRefVu0.status & (kVu0StatusZSticky | kVu0StatusSSticky)) op_vmfir(kMaskW, vf10, 1);

    op_lqc2(vf11, &vtx[2]);
    op_vmulq(kMaskXYZ, vf12, vf11);
    op_vmulq(kMaskXYZ, vf14, vf15);
    op_sqc2(vf12, &vtx[5]);
    op_sqc2(vf14, &vtx[6]);
    op_sqc2(vf10, &vtx[3]);
}

void ObjSeam_TransformVtx(RefVec4 *vtx, RefVec4 *work, const RefVec4 *mtx, const RefVec4 *ofs) {
    if (SeamCheck_On()) {
        SeamCheck_Call(vtx, work, mtx, ofs);
        return;
    }
    seam_c(vtx, work, mtx, ofs);
}
