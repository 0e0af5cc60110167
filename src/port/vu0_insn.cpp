// Vector unit 0 instruction emulation over `gRefVu0`. Every instruction reads all of its
// operands before it writes a lane, so a destination may also be a source.
#include <cstring>

#include "port/vu0_insn.h"

// Process lifetime; Vu0_ResetState (tests) and Vu0_Init (start-up) set it up.
RefVu0State gRefVu0 = {
    .vf = {{.u = {0, 0, 0, 0x3F800000}}}, .acc = {}, .q = 0, .vi = {}, .status = 0, .mem = {}, .gpr = {}};

// After the clear, vf1 to vf3 are zero as well, so code that needs the axis registers has to call
// Vu0_InitAxisRegs next. The w of vf0 is stored directly because writeVf drops writes to register
// 0.
void Vu0_ResetState() {
    memset(&gRefVu0, 0, sizeof gRefVu0);
    gRefVu0.vf[0].u[3] = 0x3F800000;
}

namespace {

// The mask runs opposite to the lane index: bit 3 is lane 0 (x) and bit 0 is lane 3 (w), so mask 8
// selects x alone.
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
    // 0xFC0 keeps the sticky bits 6 to 11, so a sticky bit once raised stays. A single selected
    // lane holding 0x80000000 gives z = 1 and s = 1, so f = 3 and the bits added are 3 and 0xC0.
    gRefVu0.status = (gRefVu0.status & 0xFC0) | f | (f << 6);
}

// Lanes outside the mask keep their old contents.
inline void writeVf(Vu0Mask m, int fd, const u32 r[4]) {
    if (fd == 0) return;  // vf0 is hard-wired
    for (int i = 0; i < 4; i++)
        if (laneOn(m, i)) gRefVu0.vf[fd].u[i] = r[i];
}

inline void writeAcc(Vu0Mask m, const u32 r[4]) {
    for (int i = 0; i < 4; i++)
        if (laneOn(m, i)) gRefVu0.acc.u[i] = r[i];
}

inline const u32 *vf(int n) { return gRefVu0.vf[n].u; }

// Lanes of a two-operand vector op; a, b may be one register.
template <class Op>
inline void lanes(Vu0Mask m, u32 out[4], const u32 *a, const u32 *b, Op op) {
    // The 0 in an unselected lane is only a filler. setFlags and the write helpers skip that lane,
    // so it neither raises Z nor reaches a register, as long as they get the same mask.
    for (int i = 0; i < 4; i++) out[i] = laneOn(m, i) ? op(a[i], b[i]) : 0;
}
template <class Op>
inline void lanesBc(Vu0Mask m, u32 out[4], const u32 *a, u32 b, Op op) {
    for (int i = 0; i < 4; i++) out[i] = laneOn(m, i) ? op(a[i], b) : 0;
}

// Flags are taken from the result before the write, so an operation aimed at vf0 still updates the
// status although its data is dropped.
inline void toVf(Vu0Mask m, int fd, const u32 r[4]) {
    setFlags(m, r);
    writeVf(m, fd, r);
}
inline void toAcc(Vu0Mask m, const u32 r[4]) {
    setFlags(m, r);
    writeAcc(m, r);
}

}  // namespace

void op_vadd(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanes(m, r, vf(fs), vf(ft), RefVu0_AddBits);
    toVf(m, fd, r);
}

void op_vsub(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanes(m, r, vf(fs), vf(ft), RefVu0_SubBits);
    toVf(m, fd, r);
}

void op_vmul(Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanes(m, r, vf(fs), vf(ft), RefVu0_MulBits);
    toVf(m, fd, r);
}

// The broadcast lane vf(ft)[bc] is passed by value, so every lane uses the old value even when fd
// is ft.
void op_vaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanesBc(m, r, vf(fs), vf(ft)[bc], RefVu0_AddBits);
    toVf(m, fd, r);
}

void op_vsubbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanesBc(m, r, vf(fs), vf(ft)[bc], RefVu0_SubBits);
    toVf(m, fd, r);
}

void op_vmulbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    lanesBc(m, r, vf(fs), vf(ft)[bc], RefVu0_MulBits);
    toVf(m, fd, r);
}

void op_vaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    lanesBc(m, r, vf(fs), vf(ft)[bc], RefVu0_AddBits);
    toAcc(m, r);
}

void op_vmulabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    lanesBc(m, r, vf(fs), vf(ft)[bc], RefVu0_MulBits);
    toAcc(m, r);
}

// The product is completed by RefVu0_MulBits before it enters the sum, so this is two operations
// and not a fused one. The flags describe only the final sum.
void op_vmaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft) {
    u32 r[4];
    const u32 *a = vf(fs), b = vf(ft)[bc];
    for (int i = 0; i < 4; i++)
        r[i] = laneOn(m, i) ? RefVu0_AddBits(gRefVu0.acc.u[i], RefVu0_MulBits(a[i], b)) : 0;
    toAcc(m, r);
}

void op_vmaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft) {
    u32 r[4];
    const u32 *a = vf(fs), b = vf(ft)[bc];
    for (int i = 0; i < 4; i++)
        r[i] = laneOn(m, i) ? RefVu0_AddBits(gRefVu0.acc.u[i], RefVu0_MulBits(a[i], b)) : 0;
    toVf(m, fd, r);
}

// First half of a cross product; the accumulator's w is kept. Followed by op_vopmsub with fs and
// ft exchanged it gives a x b: for a = (1,0,0) and b = (0,1,0) the accumulator becomes (0,0,1),
// and the second step subtracts zeros.
void op_vopmula(int fs, int ft) {
    const u32 *a = vf(fs), *b = vf(ft);
    u32 r[4] = {RefVu0_MulBits(a[1], b[2]), RefVu0_MulBits(a[2], b[0]), RefVu0_MulBits(a[0], b[1]), 0};
    toAcc(kMaskXYZ, r);
}

// Subtracts its products from the accumulator that op_vopmula filled, so no other accumulator
// write may come between the two. The w of fd is kept.
void op_vopmsub(int fd, int fs, int ft) {
    const u32 *a = vf(fs), *b = vf(ft), *acc = gRefVu0.acc.u;
    u32 r[4] = {RefVu0_SubBits(acc[0], RefVu0_MulBits(a[1], b[2])),
                RefVu0_SubBits(acc[1], RefVu0_MulBits(a[2], b[0])),
                RefVu0_SubBits(acc[2], RefVu0_MulBits(a[0], b[1])), 0};
    toVf(kMaskXYZ, fd, r);
}

// Uses whatever op_vdiv or op_vsqrt last left in q. The result is there at once, so no wait is
// modelled between the two.
void op_vaddq(Vu0Mask m, int fd, int fs) {
    u32 r[4];
    lanesBc(m, r, vf(fs), gRefVu0.q, RefVu0_AddBits);
    toVf(m, fd, r);
}

void op_vmulq(Vu0Mask m, int fd, int fs) {
    u32 r[4];
    lanesBc(m, r, vf(fs), gRefVu0.q, RefVu0_MulBits);
    toVf(m, fd, r);
}

void op_vdiv(int fs, Vu0Bc fsf, int ft, Vu0Bc ftf) { gRefVu0.q = RefVu0_DivBits(vf(fs)[fsf], vf(ft)[ftf]); }

void op_vsqrt(int ft, Vu0Bc ftf) { gRefVu0.q = RefVu0_SqrtBits(vf(ft)[ftf]); }

namespace {
// The source lanes are read as signed integers. The result goes straight to writeVf, so
// conversions leave the status alone.
void itof(Vu0Mask m, int ft, int fs, int fracBits) {
    u32 r[4];
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? RefVu0_ItofBits(gRefVu0.vf[fs].i[i], fracBits) : 0;
    writeVf(m, ft, r);
}
}  // namespace

void op_vitof0(Vu0Mask m, int ft, int fs) { itof(m, ft, fs, 0); }
void op_vitof4(Vu0Mask m, int ft, int fs) { itof(m, ft, fs, 4); }
void op_vitof12(Vu0Mask m, int ft, int fs) { itof(m, ft, fs, 12); }

// Converts float bits to a signed integer with four fraction bits, cutting toward zero. 1.5 is
// 0x3FC00000: e = 127, the mantissa with its leading one is 0xC00000, and shifting right by 146 -
// 127 = 19 gives 24, which is 1.5 * 16.
u32 ftoiBits(u32 v) {
    u32 e = (v >> 23) & 0xFF;
    bool neg = v >> 31;
    // Below 1/16 in magnitude the scaled value is less than 1, so it becomes 0; zeros and
    // denormals leave here too.
    if (e < 123) return 0;
    // From 2^27 upward the scaled value reaches 2^31 and is saturated by sign. The largest
    // exponent that passes, 153, shifts left by 7 and still fits in 31 bits.
    if (e >= 154) return neg ? 0x80000000u : 0x7FFFFFFFu;
    u32 m = (v & 0x7FFFFF) | 0x800000;
    m = e < 146 ? m >> (146 - e) : m << (e - 146);
    return neg ? 0u - m : m;
}

void op_vftoi(Vu0Mask m, int ft, int fs) {
    u32 r[4];
    for (int i = 0; i < 4; i++) r[i] = laneOn(m, i) ? ftoiBits(vf(fs)[i]) : 0;
    writeVf(m, ft, r);
}

// Each lane takes its right-hand neighbour and w takes x, so (0,0,0,1) becomes (0,0,1,0).
void op_vmr32(Vu0Mask m, int ft, int fs) {
    const u32 *s = vf(fs);
    u32 r[4] = {s[1], s[2], s[3], s[0]};
    writeVf(m, ft, r);
}

void op_vmove(Vu0Mask m, int ft, int fs) {
    u32 r[4];
    memcpy(r, vf(fs), sizeof r);
    writeVf(m, ft, r);
}

// The 16-bit register is sign-extended, so 0xFFFF puts the integer -1 in the selected lanes, not a
// float.
void op_vmfir(Vu0Mask m, int ft, int vi) {
    u32 v = (u32)(s32)(s16)gRefVu0.vi[vi];
    u32 r[4] = {v, v, v, v};
    writeVf(m, ft, r);
}

// Stores first and increments afterwards. Only the memory index is masked, which needs
// kVu0MemQwords to be a power of two; the pointer itself keeps all 16 bits.
void op_vsqi(int fs, int vi) {
    u16 &p = gRefVu0.vi[vi];
    gRefVu0.mem[p & (kVu0MemQwords - 1)] = gRefVu0.vf[fs];
    p = (u16)(p + 1);
}

// Decrements before the read, the mirror of op_vsqi, so values come back last in, first out. From
// pointer 0 it wraps to 0xFFFF.
void op_vlqd(int ft, int vi) {
    u16 &p = gRefVu0.vi[vi];
    p = (u16)(p - 1);
    writeVf(kMaskXYZW, ft, gRefVu0.mem[p & (kVu0MemQwords - 1)].u);
}

void op_lqc2(int ft, const void *addr) {
    u32 r[4];
    memcpy(r, addr, sizeof r);
    writeVf(kMaskXYZW, ft, r);
}

void op_sqc2(int ft, void *addr) { memcpy(addr, vf(ft), 16); }

void op_qmtc2(int gpr, int fd) { writeVf(kMaskXYZW, fd, gRefVu0.gpr[gpr].u); }

void op_qmfc2(int gpr, int fs) { gRefVu0.gpr[gpr] = gRefVu0.vf[fs]; }

// Replaces the whole status, so writing 0 is how to drop the sticky bits that setFlags only
// raises.
void op_ctc2_status(u32 value) { gRefVu0.status = value; }

// Slot 0 of gpr is ordinary storage here, not a constant zero; the matrix helpers use it as
// scratch.
void ee_lq(int gpr, const void *addr) { memcpy(gRefVu0.gpr[gpr].u, addr, 16); }

void ee_sq(int gpr, void *addr) { memcpy(addr, gRefVu0.gpr[gpr].u, 16); }

// The upper two words of the register keep their old contents.
void ee_set64(int gpr, u32 lo, u32 hi) {
    gRefVu0.gpr[gpr].u[0] = lo;
    gRefVu0.gpr[gpr].u[1] = hi;
}

// The upper word repeats the sign: -1.0 (0xBF800000) is followed by 0xFFFFFFFF.
void ee_mfc1(int gpr, f32 value) {
    gRefVu0.gpr[gpr].u[0] = value.bits;
    gRefVu0.gpr[gpr].u[1] = (value.bits >> 31) ? 0xFFFFFFFFu : 0u;
}

// Interleaves the low halves with t first: t = (1,2,3,4) and s = (5,6,7,8) give (1,5,2,6). The
// result is built before the store, so d may be s or t.
void ee_pextlw(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[0], S[0], T[1], S[1]}};
    gRefVu0.gpr[d] = r;
}

void ee_pextuw(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[2], S[2], T[3], S[3]}};
    gRefVu0.gpr[d] = r;
}

// Joins the two low halves, t's first: with the same values, (1,2,5,6).
void ee_pcpyld(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {T[0], T[1], S[0], S[1]}};
    gRefVu0.gpr[d] = r;
}

// Joins the two high halves, but s's first, the reverse of ee_pcpyld: (7,8,3,4).
void ee_pcpyud(int d, int s, int t) {
    const u32 *S = gRefVu0.gpr[s].u, *T = gRefVu0.gpr[t].u;
    RefVec4 r = {.u = {S[2], S[3], T[2], T[3]}};
    gRefVu0.gpr[d] = r;
}
