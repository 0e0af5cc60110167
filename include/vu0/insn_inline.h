// Bodies of the vector unit 0 instruction primitives; included by port/vu0_insn.h only.
#pragma once
#include <cstdint>
#include <cstring>

namespace vu0_detail {

inline bool laneOn(Vu0Mask m, int lane) { return (m >> (3 - lane)) & 1; }

// Status from the masked lanes of a result: Z when some lane is +-0, S when some lane has its
// sign set; the sticky copies are raised, the other non-sticky bits cleared.
inline void setFlags(Vu0Mask m, const u32 r[4]) {
    u32 z = 0, s = 0;
    for (int i = 0; i < 4; i++) {
        if (!laneOn(m, i)) continue;
        if ((r[i] & 0x7FFFFFFF) == 0) z = 1;
        s |= r[i] >> 31;
    }
    u32 f = z | (s << 1);
    gRefVu0.status = (gRefVu0.status & 0xFC0) | f | (f << 6);
}

// The register is written as one quadword (kept lanes read back first): the quadword loads and
// stores that follow (sqc2, the products) would otherwise wait on lane-by-lane stores.
inline void writeVf(Vu0Mask m, int fd, const u32 r[4]) {
    if (fd == 0) return;  // vf0 is hard-wired
    using Quadword = u32 __attribute__((vector_size(16)));
    u32 *d = gRefVu0.vf[fd].u;
    const Quadword v = {laneOn(m, 0) ? r[0] : d[0], laneOn(m, 1) ? r[1] : d[1], laneOn(m, 2) ? r[2] : d[2],
                        laneOn(m, 3) ? r[3] : d[3]};
    memcpy(d, &v, sizeof v);
}

inline void writeAcc(Vu0Mask m, const u32 r[4]) {
    for (int i = 0; i < 4; i++)
        if (laneOn(m, i)) gRefVu0.acc.u[i] = r[i];
}

inline const u32 *vf(int n) { return gRefVu0.vf[n].u; }

// A broadcast operand as a quadword, for the four-lane rules (port/fpu/fpu.h).
struct Quad {
    u32 u[4];
};
inline Quad splat(u32 x) { return Quad{{x, x, x, x}}; }

// The lane arithmetic of the primitives. A mask of one or two lanes takes each lane's scalar rule:
// the four-lane rules give every kept lane exactly that rule (and count the same calls while
// calls are counted), but cost a widening and a range check of all four lanes, which dominated
// the single-lane steps of sine/cosine and the rotation rows.
inline bool narrow(Vu0Mask m) { return __builtin_popcount(m & 15u) <= 2; }

inline void add4(Vu0Mask m, const u32 *a, const u32 *b, u32 r[4]) {
    if (!narrow(m)) return RefVu0_Add4Bits(m, a, b, r);
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_AddBits(a[i], b[i]) : 0;
}

inline void sub4(Vu0Mask m, const u32 *a, const u32 *b, u32 r[4]) {
    if (!narrow(m)) return RefVu0_Sub4Bits(m, a, b, r);
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_SubBits(a[i], b[i]) : 0;
}

inline void mul4(Vu0Mask m, const u32 *a, const u32 *b, u32 r[4]) {
    if (!narrow(m)) return RefVu0_Mul4Bits(m, a, b, r);
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_MulBits(a[i], b[i]) : 0;
}

inline void mulAdd4(Vu0Mask m, const u32 *acc, const u32 *a, const u32 *b, u32 r[4]) {
    if (!narrow(m)) return RefVu0_MulAdd4Bits(m, acc, a, b, r);
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_AddBits(acc[i], RefVu0_MulBits(a[i], b[i])) : 0;
}

inline void mulSub4(Vu0Mask m, const u32 *acc, const u32 *a, const u32 *b, u32 r[4]) {
    if (!narrow(m)) return RefVu0_MulSub4Bits(m, acc, a, b, r);
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_SubBits(acc[i], RefVu0_MulBits(a[i], b[i])) : 0;
}

inline void toVf(Vu0Mask m, int fd, const u32 r[4]) {
    setFlags(m, r);
    writeVf(m, fd, r);
}
inline void toAcc(Vu0Mask m, const u32 r[4]) {
    setFlags(m, r);
    writeAcc(m, r);
}

}  // namespace vu0_detail

inline void op_vadd(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::add4(m, vu0_detail::vf(fs), vu0_detail::vf(ft), r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vsub(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::sub4(m, vu0_detail::vf(fs), vu0_detail::vf(ft), r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vmul(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::mul4(m, vu0_detail::vf(fs), vu0_detail::vf(ft), r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::add4(m, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vsubbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::sub4(m, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vmulbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::mul4(m, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    vu0_detail::add4(m, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toAcc(m, r);
}

inline void op_vmulabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    vu0_detail::mul4(m, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toAcc(m, r);
}

inline void op_vmaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    vu0_detail::mulAdd4(m, gRefVu0.acc.u, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toAcc(m, r);
}

inline void op_vmaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    vu0_detail::mulAdd4(m, gRefVu0.acc.u, vu0_detail::vf(fs), vu0_detail::splat(vu0_detail::vf(ft)[bc]).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vopmula(int fs, int ft) {
    const u32 *a = vu0_detail::vf(fs), *b = vu0_detail::vf(ft);
    const u32 ar[4] = {a[1], a[2], a[0], 0}, br[4] = {b[2], b[0], b[1], 0};
    u32 r[4];
    vu0_detail::mul4(kMaskXYZ, ar, br, r);
    vu0_detail::toAcc(kMaskXYZ, r);
}

inline void op_vopmsub(int fd, int fs, int ft) {
    const u32 *a = vu0_detail::vf(fs), *b = vu0_detail::vf(ft);
    const u32 ar[4] = {a[1], a[2], a[0], 0}, br[4] = {b[2], b[0], b[1], 0};
    u32 r[4];
    vu0_detail::mulSub4(kMaskXYZ, gRefVu0.acc.u, ar, br, r);
    vu0_detail::toVf(kMaskXYZ, fd, r);
}

inline void op_vaddq(Vu0Mask m, int fd, int fs) {
    u32 r[4];
    vu0_detail::add4(m, vu0_detail::vf(fs), vu0_detail::splat(gRefVu0.q).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vmulq(Vu0Mask m, int fd, int fs) {
    u32 r[4];
    vu0_detail::mul4(m, vu0_detail::vf(fs), vu0_detail::splat(gRefVu0.q).u, r);
    vu0_detail::toVf(m, fd, r);
}

inline void op_vdiv(int fs, Vu0Bc fsf, int ft, Vu0Bc ftf) {
    gRefVu0.q = RefVu0_DivBits(vu0_detail::vf(fs)[fsf], vu0_detail::vf(ft)[ftf]);
}

inline void op_vsqrt(int ft, Vu0Bc ftf) { gRefVu0.q = RefVu0_SqrtBits(vu0_detail::vf(ft)[ftf]); }

namespace vu0_detail {
inline void itof(Vu0Mask m, int ft, int fs, int fracBits) {
    u32 r[4];
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_ItofBits(gRefVu0.vf[fs].i[i], fracBits) : 0;
    writeVf(m, ft, r);
}
}  // namespace vu0_detail

inline void op_vitof0(Vu0Mask m, int ft, int fs) { vu0_detail::itof(m, ft, fs, 0); }
inline void op_vitof4(Vu0Mask m, int ft, int fs) { vu0_detail::itof(m, ft, fs, 4); }
inline void op_vitof12(Vu0Mask m, int ft, int fs) { vu0_detail::itof(m, ft, fs, 12); }

inline u32 ftoiBits(u32 v) {
    u32 e = (v >> 23) & 0xFF;
    bool neg = v >> 31;
    if (e < 123) return 0;
    if (e >= 154) return neg ? 0x80000000u : 0x7FFFFFFFu;
    u32 m = (v & 0x7FFFFF) | 0x800000;
    m = e < 146 ? m >> (146 - e) : m << (e - 146);
    return neg ? 0u - m : m;
}

inline void op_vftoi(Vu0Mask m, int ft, int fs) {
    u32 r[4];
    for (int i = 0; i < 4; i++) r[i] = vu0_detail::laneOn(m, i) ? ftoiBits(vu0_detail::vf(fs)[i]) : 0;
    vu0_detail::writeVf(m, ft, r);
}

inline void op_vmr32(Vu0Mask m, int ft, int fs) {
    const u32 *s = vu0_detail::vf(fs);
    u32 r[4] = {s[1], s[2], s[3], s[0]};
    vu0_detail::writeVf(m, ft, r);
}

inline void op_vmove(Vu0Mask m, int ft, int fs) {
    u32 r[4];
    memcpy(r, vu0_detail::vf(fs), sizeof r);
    vu0_detail::writeVf(m, ft, r);
}

inline void op_vmfir(Vu0Mask m, int ft, int vi) {
    u32 v = (u32)(s32)(s16)gRefVu0.vi[vi];
    u32 r[4] = {v, v, v, v};
    vu0_detail::writeVf(m, ft, r);
}

inline void op_vsqi(int fs, int vi) {
    u16 &p = gRefVu0.vi[vi];
    gRefVu0.mem[p & (kVu0MemQwords - 1)] = gRefVu0.vf[fs];
    p = (u16)(p + 1);
}

inline void op_vlqd(int ft, int vi) {
    u16 &p = gRefVu0.vi[vi];
    p = (u16)(p - 1);
    vu0_detail::writeVf(kMaskXYZW, ft, gRefVu0.mem[p & (kVu0MemQwords - 1)].u);
}

inline void op_lqc2(int ft, const void *addr) {
    u32 r[4];
    memcpy(r, addr, sizeof r);
    vu0_detail::writeVf(kMaskXYZW, ft, r);
}

inline void op_sqc2(int ft, void *addr) { memcpy(addr, vu0_detail::vf(ft), 16); }

inline void op_qmtc2(int gpr, int fd) { vu0_detail::writeVf(kMaskXYZW, fd, gRefVu0.gpr[gpr].u); }

inline void op_qmfc2(int gpr, int fs) { gRefVu0.gpr[gpr] = gRefVu0.vf[fs]; }

inline void op_ctc2_status(u32 value) { gRefVu0.status = value; }

inline void ee_lq(int gpr, const void *addr) { memcpy(gRefVu0.gpr[gpr].u, addr, 16); }

inline void ee_sq(int gpr, void *addr) { memcpy(addr, gRefVu0.gpr[gpr].u, 16); }

inline void ee_set64(int gpr, u32 lo, u32 hi) {
    gRefVu0.gpr[gpr].u[0] = lo;
    gRefVu0.gpr[gpr].u[1] = hi;
}

// Words 0 and 1 (the value, sign-extended); the quadword is stored whole, as writeVf does.
inline void ee_mfc1(int gpr, f32 value) {
    using Quadword = u32 __attribute__((vector_size(16)));
    u32 *g = gRefVu0.gpr[gpr].u;
    const Quadword v = {value.bits, (value.bits >> 31) ? 0xFFFFFFFFu : 0u, g[2], g[3]};
    memcpy(g, &v, sizeof v);
}

inline void ee_pextlw(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[0], S[0], T[1], S[1]}};
    gRefVu0.gpr[d] = r;
}

inline void ee_pextuw(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[2], S[2], T[3], S[3]}};
    gRefVu0.gpr[d] = r;
}

inline void ee_pcpyld(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[0], T[1], S[0], S[1]}};
    gRefVu0.gpr[d] = r;
}

inline void ee_pcpyud(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {S[2], S[3], T[2], T[3]}};
    gRefVu0.gpr[d] = r;
}

// f * 2^n truncated toward zero, saturating at the int range; exponent 255 saturates by sign.
// (The console takes I4/I12 through doubles and I0 through compares and a float-to-int; both
// give this rule, which is computed here on the bits.)
inline s32 vu0_toFixed(u32 f, int n) {
    u32 e = (f >> 23) & 0xFF;
    bool negative = f >> 31;
    if (e == 255) return negative ? INT32_MIN : INT32_MAX;
    if (e == 0) return 0;
    int exp = (int)e - 127 + n;  // value = 1.fraction * 2^exp
    if (exp < 0) return 0;
    if (exp >= 31) return negative ? INT32_MIN : INT32_MAX;
    u32 m = (f & 0x7FFFFF) | 0x800000;
    u32 mag = exp >= 23 ? m << (exp - 23) : m >> (23 - exp);
    return negative ? (s32)(0u - mag) : (s32)mag;
}
