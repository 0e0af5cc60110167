// Console single-float operations on raw 32-bit patterns: the FPU rule set (the usual
// soft-float names) and the vector unit 0 rule set. No infinities, NaNs or denormals; results
// saturate at MAX (0x7F7FFFFF) and round toward zero unless a QOR_ switch says otherwise.
#pragma once
#include "port/types.h"

extern "C" {
// FPU rule set.
u32 __addsf3(u32 a, u32 b);
u32 __subsf3(u32 a, u32 b);
u32 __mulsf3(u32 a, u32 b);
u32 __divsf3(u32 a, u32 b);
u32 __negsf2(u32 a);
int __eqsf2(u32 a, u32 b);
int __nesf2(u32 a, u32 b);
int __ltsf2(u32 a, u32 b);
int __lesf2(u32 a, u32 b);
int __gtsf2(u32 a, u32 b);
int __gesf2(u32 a, u32 b);
int __unordsf2(u32 a, u32 b);
int __fixsfsi(u32 a);
unsigned __fixunssfsi(u32 a);
u32 __floatsisf(int i);
u32 __floatunsisf(unsigned u);
}

// Vector unit 0 rule set.
u32 RefVu0_AddBits(u32 a, u32 b);
u32 RefVu0_SubBits(u32 a, u32 b);
u32 RefVu0_MulBits(u32 a, u32 b);
u32 RefVu0_DivBits(u32 a, u32 b);
int RefVu0_LtBits(u32 a, u32 b);
u32 RefVu0_ItofBits(int v, int fracBits);
u32 RefVu0_SqrtBits(u32 a);

// Toward-zero add (no operand cut) and multiply, bit-equal to the cores.
u32 Port_FastMul(u32 a, u32 b);
u32 Port_FastAdd(u32 a, u32 b);
// out = v x m by the console rules, toward zero; 0 when it declined (the caller computes the
// slow way).
int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]);
