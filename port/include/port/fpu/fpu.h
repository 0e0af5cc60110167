// Console single-float operations on raw 32-bit patterns: the FPU rule set (the usual
// soft-float names) and the vector unit 0 rule set. No infinities, NaNs or denormals; results
// saturate at MAX (0x7F7FFFFF) and round toward zero unless a QOR_ switch says otherwise.
// Also the double bridge: the soft-float double names on 64-bit patterns, host IEEE arithmetic.
#pragma once
#include "port/core/types.h"

// The soft-float names stay inside the program: libgcc_s exports some of them with the host
// calling convention, and the game is linked with -rdynamic, so ours must not interpose.
#define FPU_ENTRY __attribute__((visibility("hidden")))

extern "C" {
// FPU rule set.
FPU_ENTRY u32 __addsf3(u32 a, u32 b);
FPU_ENTRY u32 __subsf3(u32 a, u32 b);
FPU_ENTRY u32 __mulsf3(u32 a, u32 b);
FPU_ENTRY u32 __divsf3(u32 a, u32 b);
FPU_ENTRY u32 __negsf2(u32 a);
FPU_ENTRY int __eqsf2(u32 a, u32 b);
FPU_ENTRY int __nesf2(u32 a, u32 b);
FPU_ENTRY int __ltsf2(u32 a, u32 b);
FPU_ENTRY int __lesf2(u32 a, u32 b);
FPU_ENTRY int __gtsf2(u32 a, u32 b);
FPU_ENTRY int __gesf2(u32 a, u32 b);
FPU_ENTRY int __unordsf2(u32 a, u32 b);
FPU_ENTRY int __fixsfsi(u32 a);
FPU_ENTRY unsigned __fixunssfsi(u32 a);
FPU_ENTRY u32 __floatsisf(int i);
FPU_ENTRY u32 __floatunsisf(unsigned u);

// Double bridge: host IEEE double arithmetic (nearest, infinities, NaNs and denormals kept).
FPU_ENTRY u64 __adddf3(u64 a, u64 b);
FPU_ENTRY u64 __subdf3(u64 a, u64 b);
FPU_ENTRY u64 __muldf3(u64 a, u64 b);
FPU_ENTRY u64 __divdf3(u64 a, u64 b);
FPU_ENTRY u64 __negdf2(u64 a);
FPU_ENTRY u64 __extendsfdf2(u32 a);
FPU_ENTRY u32 __truncdfsf2(u64 a);
FPU_ENTRY int __fixdfsi(u64 a);
FPU_ENTRY unsigned __fixunsdfsi(u64 a);
FPU_ENTRY u64 __floatsidf(int i);
FPU_ENTRY u64 __floatunsidf(unsigned u);
// All six: -1 when a < b, +1 when a > b, else 0 (also for an unordered pair).
FPU_ENTRY int __eqdf2(u64 a, u64 b);
FPU_ENTRY int __nedf2(u64 a, u64 b);
FPU_ENTRY int __ltdf2(u64 a, u64 b);
FPU_ENTRY int __ledf2(u64 a, u64 b);
FPU_ENTRY int __gtdf2(u64 a, u64 b);
FPU_ENTRY int __gedf2(u64 a, u64 b);
FPU_ENTRY int __unorddf2(u64 a, u64 b);
}

// Vector unit 0 rule set.
u32 RefVu0_AddBits(u32 a, u32 b);
u32 RefVu0_SubBits(u32 a, u32 b);
u32 RefVu0_MulBits(u32 a, u32 b);
u32 RefVu0_DivBits(u32 a, u32 b);
int RefVu0_LtBits(u32 a, u32 b);
u32 RefVu0_ItofBits(int v, int fracBits);
u32 RefVu0_SqrtBits(u32 a);
// The same on the lanes of a quadword: `mask` is the instruction's field mask (x = 8, y = 4,
// z = 2, w = 1); each lane it keeps is exactly the scalar rule on that lane, the others are 0.
// MulAdd/MulSub are acc +- a * b with the multiply-add instructions' two roundings.
void RefVu0_Add4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]);
void RefVu0_Sub4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]);
void RefVu0_Mul4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]);
void RefVu0_MulAdd4Bits(unsigned mask, const u32 acc[4], const u32 a[4], const u32 b[4], u32 out[4]);
void RefVu0_MulSub4Bits(unsigned mask, const u32 acc[4], const u32 a[4], const u32 b[4], u32 out[4]);
// Two lanes (x and y).
void RefVu0_Add2Bits(const u32 a[2], const u32 b[2], u32 out[2]);
void RefVu0_Mul2Bits(const u32 a[2], const u32 b[2], u32 out[2]);
// The same on float-typed values (bit copies in and out; host-side callers only).
float RefVu0_Add(float a, float b);
float RefVu0_Sub(float a, float b);
float RefVu0_Mul(float a, float b);
float RefVu0_Div(float a, float b);

// Toward-zero add (no operand cut) and multiply, bit-equal to the cores.
u32 Port_FastMul(u32 a, u32 b);
u32 Port_FastAdd(u32 a, u32 b);
// out = v x m by the console rules, toward zero; 0 when it declined (the caller computes the
// slow way).
int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]);
// n vectors v[4k..4k+3] through m, out[4k..] = each product; 0 when it declined (out may be
// partly written).
int Port_FastMtxApplyN(const u32 m[16], const u32 *v, int n, u32 *out);
// The same with every step the multiply-add sequence leaves: steps[0] = m row 0 * v.x, then
// each row added in; steps[3] is the product. 0 when it declined.
int Port_FastMtxApplySteps(const u32 m[16], const u32 v[4], u32 steps[4][4]);
// n rows v[4k..4k+3] each through m, as the multiply-add sequence runs them one after the other:
// out[4k..] = row k's product, acc = the last row's third step (what ACC holds after it),
// *flags = the status bits the steps leave: bits 0-1 the last step's Z and S, bits 6-7 those
// of every step. 0 when it declined (out may be partly written; the caller runs the sequence).
int Port_FastMtxApplyRows(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags);
// The same two lanes at a time, which Port_FastMtxApplyRows uses on a CPU without AVX2.
int Port_FastMtxApplyRowsNarrow(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags);

// The integer cores themselves, whatever the switches: add without operand cut, multiply and
// divide, rounding to nearest when `nearest` is non-zero, else toward zero.
u32 Fpu_AddCore(u32 a, u32 b, int nearest);
u32 Fpu_MulCore(u32 a, u32 b, int nearest);
u32 Fpu_DivCore(u32 a, u32 b, int nearest);
// The FPU adder: operand cut on the raw patterns, then the add core with `nearest`.
u32 Fpu_CutAdd(u32 a, u32 b, int nearest);
// __addsf3, __subsf3 and __mulsf3 are one of two builds, picked when the program loads: the
// wide one (AVX-512 instructions) where the CPU has them. Tests run both by name; `wide` may be
// non-zero only when Fpu_WideAvailable() says so.
int Fpu_WideAvailable();
u32 Fpu_AddBuild(int wide, u32 a, u32 b);
u32 Fpu_SubBuild(int wide, u32 a, u32 b);
u32 Fpu_MulBuild(int wide, u32 a, u32 b);

// The four mode switches, each read from its environment variable once per process (on when
// the variable's first character is '1').
enum FpuSwitch {
    kFpuNearest,    // QOR_FPU_NEAREST
    kFpuNoAddHack,  // QOR_FPU_NOADDHACK
    kVuNearest,     // QOR_VU_NEAREST
    kVuAddHack,     // QOR_VU_ADDHACK
};
int Fpu_SwitchOn(FpuSwitch which);

// Call counting for tests: while on, every single-float entry point above (FPU names and
// RefVu0_*) counts its calls by kind.
enum FpuOpKind { kFpuOpAdd, kFpuOpSub, kFpuOpMul, kFpuOpDiv, kFpuOpCompare, kFpuOpConvert, kFpuOpOther, kFpuOpKinds };
void Fpu_SetCounting(int on);
u64 Fpu_CallCount(FpuOpKind kind);
void Fpu_ResetCounts();
