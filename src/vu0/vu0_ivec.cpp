// Integer vectors: wrapping integer arithmetic, and the conversions and GS range tests as the
// console's vector-unit sequences.
#include "vu0/ivec.h"

#include "vu0/insn.h"

namespace {

// Two's complement wrap without signed-overflow UB.
inline s32 wrapAdd(s32 a, s32 b) { return (s32)((u32)a + (u32)b); }
inline s32 wrapSub(s32 a, s32 b) { return (s32)((u32)a - (u32)b); }
// The low 32 bits are the same for signed and unsigned products: 65536 * 65536 gives 0.
inline s32 wrapMul(s32 a, s32 b) { return (s32)((u32)a * (u32)b); }
// The console's divide does not trap: INT_MIN / -1 gives INT_MIN.
inline s32 truncDiv(s32 a, s32 s) { return (s == -1) ? wrapSub(0, a) : a / s; }
// Both tests look at the input: above hi gives hi even when lo > hi (10..5 clamps 7 to 5).
inline s32 clampInt(s32 v, s32 lo, s32 hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Results wait in r until all inputs are read, so out may be a or b. n must not exceed 4, and
// lanes from n on keep their old value in out.
template <class Op>
void perLane(IVec4 *out, const IVec4 *a, const IVec4 *b, int n, Op op) {
    s32 r[4];
    for (int i = 0; i < n; i++) r[i] = op((*a)[i], (*b)[i]);
    for (int i = 0; i < n; i++) (*out)[i] = r[i];
}

template <class Op>
void perLaneScalar(IVec4 *out, const IVec4 *a, s32 s, int n, Op op) {
    s32 r[4];
    for (int i = 0; i < n; i++) r[i] = op((*a)[i], s);
    for (int i = 0; i < n; i++) (*out)[i] = r[i];
}

}  // namespace

void IVec4_SetZeroW1(IVec4 *v) { *v = IVec4{0, 0, 0, 1}; }
void IVec4_SetZero(IVec4 *v) { *v = IVec4{0, 0, 0, 0}; }
void IVec4_Set(IVec4 *v, s32 x, s32 y, s32 z, s32 w) { *v = IVec4{x, y, z, w}; }

void IVec3_Set(IVec4 *v, s32 x, s32 y, s32 z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

void IVec4_Add(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 4, wrapAdd); }
void IVec3_Add(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 3, wrapAdd); }
void IVec4_Sub(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 4, wrapSub); }
void IVec3_Sub(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 3, wrapSub); }
void IVec4_Mul(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 4, wrapMul); }
void IVec3_Mul(IVec4 *out, const IVec4 *a, const IVec4 *b) { perLane(out, a, b, 3, wrapMul); }
void IVec4_Scale(IVec4 *out, const IVec4 *a, s32 s) { perLaneScalar(out, a, s, 4, wrapMul); }
void IVec3_Scale(IVec4 *out, const IVec4 *a, s32 s) { perLaneScalar(out, a, s, 3, wrapMul); }

// A zero divisor leaves out as it was, without copying a into it. Otherwise quotients round toward
// zero: -7 / 2 gives -3.
void IVec4_Div(IVec4 *out, const IVec4 *a, s32 s) {
    if (s == 0) return;
    perLaneScalar(out, a, s, 4, truncDiv);
}

void IVec3_Div(IVec4 *out, const IVec4 *a, s32 s) {
    if (s == 0) return;
    perLaneScalar(out, a, s, 3, truncDiv);
}

void IVec4_Clamp(IVec4 *out, const IVec4 *in, s32 lo, s32 hi) {
    IVec4 v = *in;
    for (int i = 0; i < 4; i++) (*out)[i] = clampInt(v[i], lo, hi);
}

// Unlike the other three-lane arithmetic here, this one also writes out->w, passing the input's w
// through unclamped.
void IVec3_Clamp(IVec4 *out, const IVec4 *in, s32 lo, s32 hi) {
    IVec4 v = *in;
    for (int i = 0; i < 3; i++) (*out)[i] = clampInt(v[i], lo, hi);
    out->w = v.w;
}

void IVec4_Copy(IVec4 *out, const IVec4 *in) {
    ee_lq(0, in);
    ee_sq(0, out);
}

// out->w keeps its old value, so this cannot stand in for IVec4_Copy.
void IVec3_Copy(IVec4 *out, const IVec4 *in) {
    IVec4 v = *in;
    out->x = v.x;
    out->y = v.y;
    out->z = v.z;
}

// Both quadwords are loaded before either store; storing earlier would lose one of them. General
// registers 0 and 1 are overwritten.
void IVec4_Swap(IVec4 *a, IVec4 *b) {
    ee_lq(0, a);
    ee_lq(1, b);
    ee_sq(0, b);
    ee_sq(1, a);
}

void IVec_Stub() {}

// ---- Conversions -------------------------------------------------------------------------------

void IVec4_ToFloat12(Vec4 *out, const IVec4 *in) {
    // The load moves raw integer bits; the conversion then treats the low 12 bits as a fraction,
    // so 4096 becomes 1.0.
    op_lqc2(vf4, in);
    op_vitof12(kMaskXYZW, vf5, vf4);
    op_sqc2(vf5, out);
}

void IVec4_ToFloat4(Vec4 *out, const IVec4 *in) {
    op_lqc2(vf4, in);
    // Four fraction bits: 24 becomes 1.5.
    op_vitof4(kMaskXYZW, vf5, vf4);
    op_sqc2(vf5, out);
}

void IVec4_ToFloat(Vec4 *out, const IVec4 *in) {
    op_lqc2(vf4, in);
    // A float holds 24 significant bits, so larger integers can lose their low bits.
    op_vitof0(kMaskXYZW, vf5, vf4);
    op_sqc2(vf5, out);
}

// ---- GS range tests ----------------------------------------------------------------------------

namespace {

// Vertices in vf7.. in argument order. Each must give x - 0, y - 0, w - 0, 4096 - x and
// 4096 - y without a zero or negative flag; the sticky flags collect every vertex.
int inGsRange(const IVec4 *const *v, int n) {
    for (int i = 0; i < n; i++) op_lqc2(vf7 + i, v[i]);
    op_vsub(kMaskXYZW, vf4, vf0, vf0);
    ee_set64(0, 0x45800000, 0x45800000);  // 4096.0 in words 0 and 1
    op_qmtc2(0, vf5);
    // x and y carry four fraction bits, z and w none. Raw x or y therefore passes from 1 to 65535
    // (4095.9375); 0 and 65536 each give a zero difference and fail. z is converted but not
    // tested.
    for (int i = 0; i < n; i++) {
        op_vitof4(kMaskXY, vf7 + i, vf7 + i);
        op_vitof0(kMaskZW, vf7 + i, vf7 + i);
    }
    // The sticky flags must be cleared after vf4 is zeroed, since that subtraction itself raises
    // the zero flag, and before the first test, or older results would count.
    op_ctc2_status(0);
    for (int i = 0; i < n; i++) {
        // vf0 is a constant register, so the differences are dropped and only their flags matter.
        // w has just the lower bound: it must be above 0.
        op_vsub(kMaskXYW, vf0, vf7 + i, vf4);
        op_vsub(kMaskXY, vf0, vf5, vf7 + i);
    }
    // One failing lane in one vertex makes the whole group return 0, because later passing tests
    // do not clear a sticky flag.
    return (gRefVu0.status & (kVu0StatusZSticky | kVu0StatusSSticky)) == 0;
}

}  // namespace

int IVec4_InGsRange(const IVec4 *p) {
    const IVec4 *v[1] = {p};
    return inGsRange(v, 1);
}

int IVec4_InGsRange3(const IVec4 *a, const IVec4 *b, const IVec4 *c) {
    const IVec4 *v[3] = {a, b, c};
    return inGsRange(v, 3);
}

int IVec4_InGsRange4(const IVec4 *a, const IVec4 *b, const IVec4 *c, const IVec4 *d) {
    const IVec4 *v[4] = {a, b, c, d};
    return inGsRange(v, 4);
}
