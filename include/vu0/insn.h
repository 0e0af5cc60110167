// Vector unit 0 in macro mode: the register file `gRefVu0` and one primitive per console
// instruction. Library routines (port/vu0.h) are fixed sequences of these primitives, so the
// registers they leave behind are the console's. The register file is game state: rollback
// snapshots copy it byte for byte, and two runs of the same calls end with identical files,
// temporaries and flags included.
//
// Arithmetic follows the vector-unit float rules (RefVu0_*Bits): each product is rounded before
// it is added, no fused multiply-add. Moves copy bit patterns. vf0 is never written.
//
// Only the library's own modules and their tests use the primitives; other game code calls the
// library routines and touches `gRefVu0` only to save and restore it whole.
#pragma once
#include "vu0/types.h"

// Register numbers as the listing names them: op_vadd(kMaskXYZW, vf9, vf14, vf9) is
// VADD.xyzw vf9, vf14, vf9; gRefVu0.vf[vf12] is vf12's quadword.
enum Vu0Vf : u8 {
    vf0, vf1, vf2, vf3, vf4, vf5, vf6, vf7, vf8, vf9, vf10, vf11, vf12, vf13, vf14, vf15,
    vf16, vf17, vf18, vf19, vf20, vf21, vf22, vf23, vf24, vf25, vf26, vf27, vf28, vf29, vf30, vf31,
};

// Register roles.
enum {
    kVu0AxisZ = 1,        // vf1 = (0, 0, 1, 0)
    kVu0AxisY = 2,        // vf2 = (0, 1, 0, 0)
    kVu0AxisX = 3,        // vf3 = (1, 0, 0, 0)
    kVu0SinCos = 12,      // vf12.x = sine, .y = cosine of the last Vu0_SinCos
    kVu0Cur = 16,         // vf16..vf19: current matrix rows 0..3
    kVu0Clip = 20,        // vf20..vf23: clip matrix
    kVu0Screen = 24,      // vf24..vf27: screen matrix
    kVu0View = 28,        // vf28..vf31: view matrix
    kVu0StackVi = 15,     // vi15: matrix stack pointer in quadwords
    kVu0MemQwords = 256,  // data memory: the matrix stack ring
};

// Status flag bits.
enum : u32 {
    kVu0StatusZ = 0x01,
    kVu0StatusS = 0x02,
    kVu0StatusZSticky = 0x40,
    kVu0StatusSSticky = 0x80,
};

struct RefVu0State {
    RefVec4 vf[32];
    RefVec4 acc;
    u32 q;         // Q register (DIV, SQRT results), float bits
    u16 vi[16];
    u32 status;
    RefVec4 mem[kVu0MemQwords];
    RefVec4 gpr[8];  // main-processor 128-bit registers used as quadword temporaries
};
// Layout is fixed: snapshots and tests depend on it.
static_assert(offsetof(RefVu0State, acc) == 512);
static_assert(offsetof(RefVu0State, q) == 528);
static_assert(offsetof(RefVu0State, vi) == 532);
static_assert(offsetof(RefVu0State, status) == 564);
static_assert(offsetof(RefVu0State, mem) == 576);
static_assert(offsetof(RefVu0State, gpr) == 4672);
static_assert(sizeof(RefVu0State) == 4800);

// The one register file. Zero at process start except vf0.w = 1.0.
extern RefVu0State gRefVu0;

// Fills the whole file with zero bits, then sets vf0.w = 1.0 (tests; the game uses Vu0_Init).
void Vu0_ResetState();

// Field mask, as the instruction encodes it.
enum Vu0Mask : u8 {
    kMaskW = 1,
    kMaskZ = 2,
    kMaskZW = 3,
    kMaskY = 4,
    kMaskYW = 5,
    kMaskYZ = 6,
    kMaskYZW = 7,
    kMaskX = 8,
    kMaskXW = 9,
    kMaskXZ = 10,
    kMaskXZW = 11,
    kMaskXY = 12,
    kMaskXYW = 13,
    kMaskXYZ = 14,
    kMaskXYZW = 15,
};
// One component (broadcast operand, DIV/SQRT operand field).
enum Vu0Bc : u8 { kBcX = 0, kBcY = 1, kBcZ = 2, kBcW = 3 };

// Register operands are numbers 0..31 (vf, written vf0..vf31), 0..15 (vi) or 0..7 (gpr).
// Arguments follow the listing: broadcast, mask, then destination and sources
// (VMADDAy.xyz ACC, vf5, vf8 is op_vmaddabc(kBcY, kMaskXYZ, vf5, vf8)).

// Arithmetic; each updates the status flags from its masked lanes.
inline void op_vadd(Vu0Mask m, int fd, int fs, int ft);                // fd = fs + ft
inline void op_vsub(Vu0Mask m, int fd, int fs, int ft);                // fd = fs - ft
inline void op_vmul(Vu0Mask m, int fd, int fs, int ft);                // fd = fs * ft
inline void op_vaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft);    // fd = fs + ft.bc
inline void op_vsubbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft);    // fd = fs - ft.bc
inline void op_vmulbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft);    // fd = fs * ft.bc
inline void op_vaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft);           // ACC = fs + ft.bc
inline void op_vmulabc(Vu0Bc bc, Vu0Mask m, int fs, int ft);           // ACC = fs * ft.bc
inline void op_vmaddabc(Vu0Bc bc, Vu0Mask m, int fs, int ft);          // ACC = ACC + fs * ft.bc
inline void op_vmaddbc(Vu0Bc bc, Vu0Mask m, int fd, int fs, int ft);   // fd = ACC + fs * ft.bc
inline void op_vopmula(int fs, int ft);           // ACC.xyz = (fs.y*ft.z, fs.z*ft.x, fs.x*ft.y)
inline void op_vopmsub(int fd, int fs, int ft);   // fd.xyz = ACC.xyz - (fs.y*ft.z, fs.z*ft.x, fs.x*ft.y)
inline void op_vaddq(Vu0Mask m, int fd, int fs);  // fd = fs + Q
inline void op_vmulq(Vu0Mask m, int fd, int fs);  // fd = fs * Q

// Q register; no flags.
inline void op_vdiv(int fs, Vu0Bc fsf, int ft, Vu0Bc ftf);  // Q = fs.fsf / ft.ftf
inline void op_vsqrt(int ft, Vu0Bc ftf);                    // Q = sqrt(ft.ftf)

// Conversions; no flags.
inline void op_vitof0(Vu0Mask m, int ft, int fs);
inline void op_vitof4(Vu0Mask m, int ft, int fs);
inline void op_vitof12(Vu0Mask m, int ft, int fs);
inline void op_vftoi(Vu0Mask m, int ft, int fs);  // VFTOI4
// Float bits to a signed integer with 4 fraction bits: |v| * 16 truncated, saturating.
inline u32 ftoiBits(u32 v);

// Register moves; bit copies, no flags.
inline void op_vmr32(Vu0Mask m, int ft, int fs);  // ft = (fs.y, fs.z, fs.w, fs.x)
inline void op_vmove(Vu0Mask m, int ft, int fs);
inline void op_vmfir(Vu0Mask m, int ft, int vi);  // masked lanes = vi sign-extended
inline void op_vsqi(int fs, int vi);              // mem[vi & 255] = fs; vi++
inline void op_vlqd(int ft, int vi);              // vi--; ft = mem[vi & 255]
inline void op_lqc2(int ft, const void *addr);
inline void op_sqc2(int ft, void *addr);
inline void op_qmtc2(int gpr, int fd);            // fd = gpr
inline void op_qmfc2(int gpr, int fs);            // gpr = fs
inline void op_ctc2_status(u32 value);            // the status register = value (the game writes 0)

// Main-processor quadword work on gpr 0..7.
inline void ee_lq(int gpr, const void *addr);
inline void ee_sq(int gpr, void *addr);
inline void ee_set64(int gpr, u32 lo, u32 hi);    // words 0, 1; words 2, 3 unchanged
inline void ee_mfc1(int gpr, f32 value);          // word 0 = bits, word 1 = sign extension
inline void ee_pextlw(int d, int s, int t);       // d = (t.0, s.0, t.1, s.1)
inline void ee_pextuw(int d, int s, int t);       // d = (t.2, s.2, t.3, s.3)
inline void ee_pcpyld(int d, int s, int t);       // d = (t.0, t.1, s.0, s.1)
inline void ee_pcpyud(int d, int s, int t);       // d = (s.2, s.3, t.2, t.3)

// The instruction-sequence form of mtx_apply (port/vu0.h), which the fast host product must
// match bit for bit; mtx_apply falls back to it when the fast product declines or a rounding
// switch is on.
Vec4 mtx_applySeq(const f32 rows[16], Vec4 v);
// f * 2^fracBits truncated toward zero and saturated to the int range (exponent 255 saturates
// by sign): the I0/I4/I12 conversions of the projection family (inline: four a projected point).
inline s32 vu0_toFixed(u32 f, int fracBits);

// Definitions (inline: models and effects run them thousands of times a frame).
#include "vu0/insn_inline.h"
