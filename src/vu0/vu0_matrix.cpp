// Matrix products, vector transforms, translation, transpose, rigid inverse, diagonal scale,
// sine/cosine and the axis rotations, as vector unit 0 instruction sequences.
#include <cstring>

#include "vu0/vu0.h"
#include "port/fpu/vu_seq.h"
#include "vu0/insn.h"

namespace {

// D.mask = ((R0*v.x + R1*v.y) + R2*v.z) + R3*v.w: the building block of every product here.
void rowTransform(int d, Vu0Mask mask, int v, int r0, int r1, int r2, int r3) {
    op_vmulabc(kBcX, kMaskXYZW, r0, v);
    op_vmaddabc(kBcY, kMaskXYZW, r1, v);
    op_vmaddabc(kBcZ, kMaskXYZW, r2, v);
    op_vmaddbc(kBcW, mask, d, r3, v);
}

// The fast products give the sequence's bits only under the default (toward zero, plain add)
// vector-unit rules. The switches are read once a process, so the answer is kept.
bool fastAllowed() {
    static const bool allowed = !Fpu_SwitchOn(kVuNearest) && !Fpu_SwitchOn(kVuAddHack);
    return allowed;
}

const u32 *words(const void *p) { return static_cast<const u32 *>(p); }

// A quadword built in host registers and stored whole: the loads after it take it from the store
// buffer, which they cannot do over lane-by-lane stores.
using Quadword = u32 __attribute__((vector_size(16)));

// rowTransform of `n` consecutive rows `v` (words) through the matrix `m` (words), all lanes,
// through the host's doubles: the products in `out`, and ACC and the flags as the n sequences
// leave them. False when it declined (special values, or other rules): do it the slow way.
bool fastRows(const u32 m[16], const u32 *v, int n, u32 *out) {
    if (!fastAllowed()) return false;
    u32 acc[4], flags;
    if (!Port_FastMtxApplyRows(m, v, n, out, acc, &flags)) return false;
    memcpy(gRefVu0.acc.u, acc, sizeof acc);
    gRefVu0.status = (gRefVu0.status & 0xFC0) | flags;
    return true;
}

void loadRows(int first, const Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_lqc2(first + k, &m->r[k]);
}

void storeRows(int first, Mtx44 *m) {
    for (int k = 0; k < 4; k++) op_sqc2(first + k, &m->r[k]);
}

// The eight word shuffles of a 4x4 transpose of gpr0..gpr3 (gpr4..gpr7 keep the halves).
// `rows` = 3 stops before the fourth output row.
void transposeGprs(int rows) {
    ee_pextlw(4, 1, 0);
    ee_pextuw(5, 1, 0);
    ee_pextlw(6, 3, 2);
    ee_pextuw(7, 3, 2);
    ee_pcpyld(0, 6, 4);
    ee_pcpyud(1, 4, 6);
    ee_pcpyld(2, 7, 5);
    if (rows == 4) ee_pcpyud(3, 5, 7);
}

}  // namespace

void Mtx_Mul(Mtx44 *dst, const Mtx44 *a, const Mtx44 *b) {
    u32 out[16];
    loadRows(vf4, a);
    if (fastRows(words(a), words(b), 4, out)) {
        memcpy(&gRefVu0.vf[vf8], out, sizeof out);
    } else {
        loadRows(vf8, b);
        for (int k = vf8; k <= vf11; k++) rowTransform(k, kMaskXYZW, k, vf4, vf5, vf6, vf7);
    }
    storeRows(vf8, dst);
}

void Vu0Cur_MulMtx(const Mtx44 *m) {
    loadRows(vf4, m);
    for (int k = 0; k < 4; k++) op_vmove(kMaskXYZW, vf8 + k, kVu0Cur + k);
    u32 out[16];
    if (fastRows(gRefVu0.vf[vf8].u, gRefVu0.vf[vf4].u, 4, out)) {
        memcpy(&gRefVu0.vf[kVu0Cur], out, sizeof out);
        return;
    }
    for (int k = 0; k < 4; k++) rowTransform(kVu0Cur + k, kMaskXYZW, vf4 + k, vf8, vf9, vf10, vf11);
}

void Vu0Cur_MulMtxRev(const Mtx44 *m) {
    loadRows(vf4, m);
    u32 out[16];
    if (fastRows(gRefVu0.vf[vf4].u, gRefVu0.vf[kVu0Cur].u, 4, out)) {
        memcpy(&gRefVu0.vf[kVu0Cur], out, sizeof out);
        return;
    }
    for (int k = kVu0Cur; k < kVu0Cur + 4; k++) rowTransform(k, kMaskXYZW, k, vf4, vf5, vf6, vf7);
}

void Vu0Cur_MulVec4(Vec4 *out, const Vec4 *v) {
    op_lqc2(vf4, v);
    u32 r[4];
    if (fastRows(gRefVu0.vf[kVu0Cur].u, gRefVu0.vf[vf4].u, 1, r)) memcpy(&gRefVu0.vf[vf4], r, sizeof r);
    else rowTransform(vf4, kMaskXYZW, vf4, vf16, vf17, vf18, vf19);
    op_sqc2(vf4, out);
}

void Vu0Cur_MulVec3(Vec4 *out, const Vec4 *v) {
    op_lqc2(vf4, v);
    rowTransform(vf4, kMaskXYZ, vf4, vf16, vf17, vf18, vf19);
    op_sqc2(vf4, out);
}

void Mtx_Translate(Mtx44 *dst, const Mtx44 *src, const Vec4 *v) {
    for (int k = 0; k < 3; k++) ee_lq(k, &src->r[k]);
    for (int k = 0; k < 3; k++) ee_sq(k, &dst->r[k]);
    op_lqc2(vf4, v);
    op_lqc2(vf5, &src->r[3]);
    op_vadd(kMaskXYZ, vf5, vf5, vf4);
    op_sqc2(vf5, &dst->r[3]);
}

void Vu0Cur_Translate(const Vec4 *v) {
    op_lqc2(vf4, v);
    op_vadd(kMaskXYZ, vf19, vf19, vf4);
}

void Mtx_TranslateLocal(Mtx44 *dst, const Mtx44 *src, const Vec4 *v) {
    op_lqc2(vf8, v);
    loadRows(vf4, src);
    rowTransform(vf7, kMaskXYZW, vf8, vf4, vf5, vf6, vf7);
    storeRows(vf4, dst);
}

void Vu0Cur_TranslateLocal(const Vec4 *v) {
    op_lqc2(vf4, v);
    rowTransform(vf19, kMaskXYZW, vf4, vf16, vf17, vf18, vf19);
}

void Mtx_Transpose(Mtx44 *dst, const Mtx44 *src) {
    for (int k = 0; k < 4; k++) ee_lq(k, &src->r[k]);
    transposeGprs(4);
    for (int k = 0; k < 4; k++) ee_sq(k, &dst->r[k]);
}

void Vu0Cur_Transpose() {
    for (int k = 0; k < 4; k++) op_qmfc2(k, kVu0Cur + k);
    transposeGprs(4);
    for (int k = 0; k < 4; k++) op_qmtc2(k, kVu0Cur + k);
}

namespace {
// Steps 3..6 of the rigid inverse: gpr0..gpr2 and gpr3 = (0, 0, 0, t.w) in, the transposed
// rotation in gpr0..gpr2 and vf4 = (-(row_i . t), t.w) out; `t` is the register holding t.
void inverseRTCore(int t) {
    transposeGprs(3);
    op_qmtc2(0, vf6);
    op_qmtc2(1, vf7);
    op_qmtc2(2, vf8);
    op_vmulabc(kBcX, kMaskXYZ, vf6, t);
    op_vmaddabc(kBcY, kMaskXYZ, vf7, t);
    op_vmaddbc(kBcZ, kMaskXYZ, vf4, vf8, t);
    op_vsub(kMaskXYZ, vf4, vf0, vf4);  // negation by 0 - x: a zero comes out +0
}
}  // namespace

void Mtx_InverseRT(Mtx44 *dst, const Mtx44 *src) {
    for (int k = 0; k < 3; k++) ee_lq(k, &src->r[k]);
    op_lqc2(vf4, &src->r[3]);
    op_vmove(kMaskXYZW, vf5, vf4);
    op_vmove(kMaskXYZ, vf4, vf0);
    op_qmfc2(3, vf4);
    inverseRTCore(5);
    for (int k = 0; k < 3; k++) ee_sq(k, &dst->r[k]);
    op_sqc2(vf4, &dst->r[3]);
}

void Vu0Cur_InverseRT() {
    for (int k = 0; k < 3; k++) op_qmfc2(k, kVu0Cur + k);
    op_vmove(kMaskXYZW, vf4, vf19);
    op_vmove(kMaskXYZ, vf4, vf0);
    op_qmfc2(3, vf4);
    inverseRTCore(19);
    for (int k = 0; k < 3; k++) op_qmtc2(k, kVu0Cur + k);
    op_vmove(kMaskXYZW, vf19, vf4);
}

void Mtx_ScaleDiag(Mtx44 *dst, const Mtx44 *src, const Vec4 *v) {
    op_lqc2(vf8, v);
    loadRows(vf4, src);
    op_vmulbc(kBcX, kMaskX, vf4, vf4, vf8);
    op_vmulbc(kBcY, kMaskY, vf5, vf5, vf8);
    op_vmulbc(kBcZ, kMaskZ, vf6, vf6, vf8);
    storeRows(vf4, dst);
}

void Mtx_ScaleDiagUniform(Mtx44 *dst, const Mtx44 *src, f32 s) {
    ee_mfc1(0, s);
    op_qmtc2(0, vf8);
    loadRows(vf4, src);
    op_vmulbc(kBcX, kMaskX, vf4, vf4, vf8);
    op_vmulbc(kBcX, kMaskY, vf5, vf5, vf8);
    op_vmulbc(kBcX, kMaskZ, vf6, vf6, vf8);
    storeRows(vf4, dst);
}

void Vu0Cur_ScaleDiag(const Vec4 *v) {
    op_lqc2(vf4, v);
    op_vmulbc(kBcX, kMaskX, vf16, vf16, vf4);
    op_vmulbc(kBcY, kMaskY, vf17, vf17, vf4);
    op_vmulbc(kBcZ, kMaskZ, vf18, vf18, vf4);
}

void Vu0Cur_ScaleDiagUniform(f32 s) {
    ee_mfc1(0, s);
    op_qmtc2(0, vf4);
    op_vmulbc(kBcX, kMaskX, vf16, vf16, vf4);
    op_vmulbc(kBcX, kMaskY, vf17, vf17, vf4);
    op_vmulbc(kBcX, kMaskZ, vf18, vf18, vf4);
}

// Z and S of one result lane, as a primitive's flags take them.
namespace {
u32 laneFlags(u32 r) { return ((r & 0x7FFFFFFFu) == 0 ? kVu0StatusZ : 0u) | (r >> 31 ? kVu0StatusS : 0u); }
}  // namespace

// The host form's results for angles seen lately: a family turns every item of an emitter by
// the emitter's angles, so one angle comes back many times a frame. Entries come only from a host
// run (which is a function of the angle, vf0 and vf12.yzw) and are used only where it would run
// again: vf0 = (+0, +0, +0, 1), where vf12.y (times vf0.x) counts only by its sign.
namespace {
// Coefficients of the odd series sin(f) = f + c3 f^3 + c5 f^5 + c7 f^7 + c9 f^9, stored
// (c9, c7, c5, c3).
alignas(16) const u32 kSinCoeffs[4] = {0x362E9C14, 0xB94FB21F, 0x3C08873E, 0xBE2AAAA4};
constexpr int kSinCosMemoBits = 8;
struct SinCosMemo {
    u32 angle, ySign, z, w;
    bool used;
    FpuVuSinCos out;
};
SinCosMemo sSinCosMemo[1 << kSinCosMemoBits];

bool memoKey(u32 angle, u32 *slot, u32 *ySign) {
    const u32 *z = gRefVu0.vf[vf0].u, y = gRefVu0.vf[vf12].u[1], e = y & 0x7F800000u;
    if (z[0] | z[1] | z[2] || z[3] != 0x3F800000u) return false;
    if (e == 0x7F800000u || (e == 0 && (y & 0x007FFFFFu))) return false;  // the host declines those
    *slot = (angle * 0x9E3779B1u) >> (32 - kSinCosMemoBits);
    *ySign = y & 0x80000000u;
    return true;
}

void writeSinCos(const FpuVuSinCos &fast) {
    RefVec4 *vf = gRefVu0.vf;
    ee_mfc1(0, f32{fast.f});
    // vf4 = gpr0 with x = f * f and w = f, built in host registers and stored whole.
    const u32 *g = gRefVu0.gpr[0].u;
    const Quadword v4 = {fast.f2, g[1], g[2], fast.f};
    memcpy(vf[vf4].u, &v4, sizeof v4);
    memcpy(vf[vf5].u, kSinCoeffs, sizeof v4);
    memcpy(vf[vf6].u, fast.vf6, sizeof v4);
    vf[vf7].u[0] = fast.vf7x;
    vf[vf7].u[3] = fast.vf7w;
    memcpy(vf[vf12].u, fast.vf12, sizeof v4);
    gRefVu0.q = fast.q;
    gRefVu0.status = (gRefVu0.status & 0xFC0) | fast.flags;
}
}  // namespace

void Vu0_SinCos(f32 angle) {
    // The instruction sequence below worked lane by lane: each step's lanes by the same rules
    // (the four-lane rules where four or three lanes move, the scalar rule for one or two), the
    // registers written once at the end and the flags gathered, since one call a step with its
    // flag update cost as much as the arithmetic. tests/maths/vu0_matrix_test.cpp compares the
    // whole register file with the sequence.
    //   mfc1 f; qmtc2 vf4; lqc2 vf5 <- coeffs; vmr32.w vf4, vf4; vaddx.x vf12, vf0, vf4;
    //   vmul.x vf4, vf4, vf4; vmulx.yzw vf12, vf12, vf0; vmulw vf6, vf5, vf4;
    //   vmulx vf6, vf6, vf4; vmulx.xyz vf6, vf6, vf4; vaddw.x vf12, vf12, vf6;
    //   vmulx.xy vf6, vf6, vf4; vaddz.x vf12, vf12, vf6; vmulx.x vf6, vf6, vf4;
    //   vaddy.x vf12, vf12, vf6; vaddx.x vf12, vf12, vf6; vaddx.xy vf12, vf0, vf12;
    //   vmul.x vf7, vf12, vf12; vsubx.w vf7, vf0, vf7; vsqrt Q, vf7w; vaddq.x vf7, vf0, Q;
    //   v(sub|add)x.x vf12, vf0, vf7
    RefVec4 *vf = gRefVu0.vf;
    u32 slot = 0, ySign = 0;
    const bool keyed = memoKey(angle.bits, &slot, &ySign);
    SinCosMemo &e = sSinCosMemo[slot];
    if (keyed && e.used && e.angle == angle.bits && e.ySign == ySign && e.z == vf[vf12].u[2] &&
        e.w == vf[vf12].u[3] && Fpu_VuRulesFast()) {
        writeSinCos(e.out);
        return;
    }
    FpuVuSinCos fast;
    if (Port_FastVuSinCos(angle.bits, vf[vf0].u, vf[vf12].u, &fast)) {
        // The whole sequence in host registers: write what it leaves.
        if (keyed) e = SinCosMemo{angle.bits, ySign, vf[vf12].u[2], vf[vf12].u[3], true, fast};
        writeSinCos(fast);
        return;
    }
    const u32 inZ = vf[vf12].u[2], inW = vf[vf12].u[3];
    u32 a = angle.bits;
    int neg = RefVu0_LtBits(a, 0);
    u32 t = neg ? a : a ^ 0x80000000u;      // -|angle|
    u32 f = RefVu0_AddBits(0x3FC90FDB, t);  // pi/2 - |angle|: cos(angle) = sin(f)
    ee_mfc1(0, f32{f});
    const u32 *zero = vf[vf0].u;
    u32 last = 0, all = 0;
    auto step = [&](u32 flags) {
        last = flags;
        all |= flags;
    };
    auto lanes = [](Vu0Mask m, const u32 r[4]) {
        u32 fl = 0;
        for (int i = 0; i < 4; i++)
            if ((m >> (3 - i)) & 1) fl |= laneFlags(r[i]);
        return fl;
    };
    u32 v4[4], v6[4], v12[4], r[4];
    memcpy(v4, gRefVu0.gpr[0].u, sizeof v4);  // qmtc2
    v4[3] = v4[0];                            // vmr32.w: f
    memcpy(v12, vf[vf12].u, sizeof v12);
    v12[0] = RefVu0_AddBits(zero[0], v4[0]);
    step(laneFlags(v12[0]));
    v4[0] = RefVu0_MulBits(v4[0], v4[0]);  // f^2
    step(laneFlags(v4[0]));
    const u32 z4[4] = {zero[0], zero[0], zero[0], zero[0]};
    RefVu0_Mul4Bits(kMaskYZW, v12, z4, r);  // signed zeros
    v12[1] = r[1], v12[2] = r[2], v12[3] = r[3];
    step(lanes(kMaskYZW, r));
    const u32 fw[4] = {v4[3], v4[3], v4[3], v4[3]}, f2[4] = {v4[0], v4[0], v4[0], v4[0]};
    RefVu0_Mul4Bits(kMaskXYZW, kSinCoeffs, fw, v6);  // c * f
    step(lanes(kMaskXYZW, v6));
    RefVu0_Mul4Bits(kMaskXYZW, v6, f2, v6);  // degree 3
    step(lanes(kMaskXYZW, v6));
    RefVu0_Mul4Bits(kMaskXYZ, v6, f2, r);  // degree 5
    v6[0] = r[0], v6[1] = r[1], v6[2] = r[2];
    step(lanes(kMaskXYZ, r));
    v12[0] = RefVu0_AddBits(v12[0], v6[3]);  // + c3 f^3
    step(laneFlags(v12[0]));
    v6[0] = RefVu0_MulBits(v6[0], v4[0]);  // degree 7
    v6[1] = RefVu0_MulBits(v6[1], v4[0]);
    step(laneFlags(v6[0]) | laneFlags(v6[1]));
    v12[0] = RefVu0_AddBits(v12[0], v6[2]);  // + c5 f^5
    step(laneFlags(v12[0]));
    v6[0] = RefVu0_MulBits(v6[0], v4[0]);  // degree 9
    step(laneFlags(v6[0]));
    v12[0] = RefVu0_AddBits(v12[0], v6[1]);  // + c7 f^7
    step(laneFlags(v12[0]));
    v12[0] = RefVu0_AddBits(v12[0], v6[0]);  // + c9 f^9: cos(angle)
    step(laneFlags(v12[0]));
    const u32 c = v12[0];
    v12[0] = RefVu0_AddBits(zero[0], c);  // x = y = cos
    v12[1] = RefVu0_AddBits(zero[1], c);
    step(laneFlags(v12[0]) | laneFlags(v12[1]));
    u32 v7x = RefVu0_MulBits(v12[0], v12[0]);  // cos^2
    step(laneFlags(v7x));
    const u32 v7w = RefVu0_SubBits(zero[3], v7x);  // 1 - cos^2
    step(laneFlags(v7w));
    gRefVu0.q = RefVu0_SqrtBits(v7w);
    v7x = RefVu0_AddBits(zero[0], gRefVu0.q);  // |sin|
    step(laneFlags(v7x));
    v12[0] = neg ? RefVu0_SubBits(zero[0], v7x) : RefVu0_AddBits(zero[0], v7x);
    step(laneFlags(v12[0]));
    memcpy(vf[vf4].u, v4, sizeof v4);
    memcpy(vf[vf5].u, kSinCoeffs, sizeof v4);
    memcpy(vf[vf6].u, v6, sizeof v6);
    vf[vf7].u[0] = v7x;
    vf[vf7].u[3] = v7w;
    memcpy(vf[vf12].u, v12, sizeof v12);
    gRefVu0.status = (gRefVu0.status & 0xFC0) | last | all << 6;
    // The steps are the same function of the key as the host form: remember them as it does,
    // so CPUs without the host form also skip repeated angles.
    if (keyed && Fpu_VuRulesFast()) {
        FpuVuSinCos done{};
        done.f = f;
        done.f2 = v4[0];
        memcpy(done.vf6, v6, sizeof v6);
        done.vf7x = v7x;
        done.vf7w = v7w;
        memcpy(done.vf12, v12, sizeof v12);
        done.q = gRefVu0.q;
        done.flags = last | all << 6;
        e = SinCosMemo{angle.bits, ySign, inZ, inW, true, done};
    }
}

namespace {

// The two rotation rows (vf8, vf9) from vf12 = (s, c); the axis fields come from vf0 - vf0.
enum RotKind { kRotZ, kRotX, kRotY, kStgRotZ, kStgRotX };

void buildRotRows(RotKind kind) {
    switch (kind) {
    case kRotZ:  // (c, s, 0, 0), (-s, c, 0, 0)
        op_vsub(kMaskZW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        op_vaddbc(kBcX, kMaskY, vf8, vf0, vf12);
        op_vsub(kMaskZW, vf9, vf0, vf0);
        op_vsubbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskY, vf9, vf0, vf12);
        return;
    case kRotX:  // (0, c, s, 0), (0, -s, c, 0)
        op_vsub(kMaskXW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskY, vf8, vf0, vf12);
        op_vaddbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskXW, vf9, vf0, vf0);
        op_vsubbc(kBcX, kMaskY, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        return;
    case kRotY:  // (c, 0, -s, 0), (s, 0, c, 0)
        op_vsub(kMaskYW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        op_vsubbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskYW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        return;
    case kStgRotZ:  // (c, -s, 0, 0), (s, c, 0, 0)
        op_vsub(kMaskZW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        op_vsubbc(kBcX, kMaskY, vf8, vf0, vf12);
        op_vsub(kMaskZW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskY, vf9, vf0, vf12);
        return;
    case kStgRotX:  // (0, c, -s, 0), (0, s, c, 0)
        op_vsub(kMaskXW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskY, vf8, vf0, vf12);
        op_vsubbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskXW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskY, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        return;
    }
}

// buildRotRows with vf0 = (+0, +0, +0, 1), as the library keeps it: every step is 0 + x or 0 - x
// on one lane, or vf0 - vf0 (+0), so the rows are written directly with the flags each step
// raises. False (nothing written) with another vf0 or other rules; then the steps run.
struct RotLane {
    u8 lane;  // field written (x = 0)
    u8 src;   // vf12 field added (0: sine, 1: cosine)
    u8 neg;   // subtracted
};
struct RotRowsPlan {
    u8 zeroLanes[2];        // vf0 - vf0 into both rows
    RotLane row8[2], row9[2];
};
constexpr RotRowsPlan kRotPlans[] = {
    {{2, 3}, {{0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 1, 0}}},  // kRotZ
    {{0, 3}, {{1, 1, 0}, {2, 0, 0}}, {{1, 0, 1}, {2, 1, 0}}},  // kRotX
    {{1, 3}, {{0, 1, 0}, {2, 0, 1}}, {{0, 0, 0}, {2, 1, 0}}},  // kRotY
    {{2, 3}, {{0, 1, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 1, 0}}},  // kStgRotZ
    {{0, 3}, {{1, 1, 0}, {2, 0, 1}}, {{1, 0, 0}, {2, 1, 0}}},  // kStgRotX
};

// +0 + x by the add rule: a denormal gives +0, exponent 255 the largest float of its sign.
u32 zeroPlus(u32 x) {
    u32 e = x & 0x7F800000u;
    if (e == 0) return 0;
    if (e == 0x7F800000u) return (x & 0x80000000u) | 0x7F7FFFFFu;
    return x;
}

// Rows as quadwords (the row products load each row right after).
// One row of plan K: the two zero lanes and the two lanes from vf12 (the lanes are constants).
template <RotKind K, int Row>
Quadword rotRow(const u32 *sc, u32 &last, u32 &all) {
    constexpr const RotLane *lanes = Row == 8 ? kRotPlans[K].row8 : kRotPlans[K].row9;
    all |= kVu0StatusZ;
    const u32 a = zeroPlus(sc[lanes[0].src] ^ (lanes[0].neg ? 0x80000000u : 0u));
    last = laneFlags(a);
    all |= last;
    const u32 b = zeroPlus(sc[lanes[1].src] ^ (lanes[1].neg ? 0x80000000u : 0u));
    last = laneFlags(b);
    all |= last;
    constexpr auto at = [](int lane, const RotLane *l) { return l[0].lane == lane ? 1 : l[1].lane == lane ? 2 : 0; };
    const u32 pick[3] = {0, a, b};
    return Quadword{pick[at(0, lanes)], pick[at(1, lanes)], pick[at(2, lanes)], pick[at(3, lanes)]};
}

template <RotKind K>
bool fastRotRowsOf() {
    const u32 *z = gRefVu0.vf[vf0].u;
    if (z[0] | z[1] | z[2] || z[3] != 0x3F800000u || !Fpu_VuRulesFast()) return false;
    const u32 *sc = gRefVu0.vf[vf12].u;
    u32 last = 0, all = 0;
    const Quadword r8 = rotRow<K, 8>(sc, last, all);
    const Quadword r9 = rotRow<K, 9>(sc, last, all);
    memcpy(gRefVu0.vf[vf8].u, &r8, sizeof r8);
    memcpy(gRefVu0.vf[vf9].u, &r9, sizeof r9);
    gRefVu0.status = (gRefVu0.status & 0xFC0) | last | all << 6;
    return true;
}

bool fastRotRows(RotKind kind) {
    switch (kind) {
    case kRotZ: return fastRotRowsOf<kRotZ>();
    case kRotX: return fastRotRowsOf<kRotX>();
    case kRotY: return fastRotRowsOf<kRotY>();
    case kStgRotZ: return fastRotRowsOf<kStgRotZ>();
    case kStgRotX: return fastRotRowsOf<kStgRotX>();
    }
    return false;
}

// The rows (A, B, C) that multiply r.x, r.y, r.z; vf0 multiplies r.w.
struct RotOperands {
    int a, b, c;
};
RotOperands rotOperands(RotKind kind) {
    switch (kind) {
    case kRotX:
    case kStgRotX:
        return {kVu0AxisX, vf8, vf9};
    case kRotY:
        return {vf8, kVu0AxisY, vf9};
    case kRotZ:
    case kStgRotZ:
        break;
    }
    return {vf8, vf9, kVu0AxisZ};
}

// Every row of the four registers from `first` becomes A*r.x + B*r.y + C*r.z + vf0*r.w, in place:
// four row products through the matrix (A, B, C, vf0), whose registers are never among the rows.
void rotateRegs(RotKind kind, int first) {
    if (!fastRotRows(kind)) buildRotRows(kind);
    RotOperands o = rotOperands(kind);
    u32 m[16], out[16];
    const int rows[4] = {o.a, o.b, o.c, vf0};
    for (int k = 0; k < 4; k++) memcpy(&m[4 * k], gRefVu0.vf[rows[k]].u, 16);
    if (fastRows(m, gRefVu0.vf[first].u, 4, out)) {
        memcpy(&gRefVu0.vf[first], out, sizeof out);
        return;
    }
    for (int k = first; k < first + 4; k++) rowTransform(k, kMaskXYZW, k, o.a, o.b, o.c, vf0);
}

void rotateCur(RotKind kind, f32 angle) {
    Vu0_SinCos(angle);
    rotateRegs(kind, kVu0Cur);
}

void rotateMtx(RotKind kind, Mtx44 *dst, const Mtx44 *src, f32 angle) {
    Vu0_SinCos(angle);
    loadRows(vf4, src);
    rotateRegs(kind, vf4);
    storeRows(vf4, dst);
}

}  // namespace

void Mtx_RotateX(Mtx44 *dst, const Mtx44 *src, f32 angle) { rotateMtx(kRotX, dst, src, angle); }
void Mtx_RotateY(Mtx44 *dst, const Mtx44 *src, f32 angle) { rotateMtx(kRotY, dst, src, angle); }
void Mtx_RotateZ(Mtx44 *dst, const Mtx44 *src, f32 angle) { rotateMtx(kRotZ, dst, src, angle); }
void Vu0Cur_RotateX(f32 angle) { rotateCur(kRotX, angle); }
void Vu0Cur_RotateY(f32 angle) { rotateCur(kRotY, angle); }
void Vu0Cur_RotateZ(f32 angle) { rotateCur(kRotZ, angle); }
void StgVu_RotateX(f32 angle) { rotateCur(kStgRotX, angle); }
void StgVu_RotateY(f32 angle) { rotateCur(kRotY, angle); }
void StgVu_RotateZ(f32 angle) { rotateCur(kStgRotZ, angle); }

void Mtx_RotateZXY(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles) {
    Vec4 a = *angles;  // dst may be where the angles live
    Mtx_RotateZ(dst, src, a.z);
    Mtx_RotateX(dst, dst, a.x);
    Mtx_RotateY(dst, dst, a.y);
}

void Mtx_RotateXYZ(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles) {
    Vec4 a = *angles;
    Mtx_RotateX(dst, src, a.x);
    Mtx_RotateY(dst, dst, a.y);
    Mtx_RotateZ(dst, dst, a.z);
}

void Vu0Cur_RotateZXY(const Vec4 *angles) {
    Vu0Cur_RotateZ(angles->z);
    Vu0Cur_RotateX(angles->x);
    Vu0Cur_RotateY(angles->y);
}

void Vu0Cur_RotateXYZ(const Vec4 *angles) {
    Vu0Cur_RotateX(angles->x);
    Vu0Cur_RotateY(angles->y);
    Vu0Cur_RotateZ(angles->z);
}

void Mtx_RotateZXYTranslate(Mtx44 *dst, const Mtx44 *src, const Vec4 *angles, const Vec4 *pos) {
    Vec4 p = *pos;
    Mtx_RotateZXY(dst, src, angles);
    Mtx_Translate(dst, dst, &p);
}

void Vu0Cur_RotateZXYTranslate(const Vec4 *angles, const Vec4 *pos) {
    Vu0Cur_RotateZXY(angles);
    Vu0Cur_Translate(pos);
}
