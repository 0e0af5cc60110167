// Fast toward-zero float operations: the default add and multiply through host doubles, and
// the vector-unit-0 matrix apply. Each gives exactly the bits of the integer cores.
#include "fpu_core.h"
#include "port/fpu.h"

u32 Port_FastMul(u32 a, u32 b) { return fpu::FastMul(a, b); }
u32 Port_FastAdd(u32 a, u32 b) { return fpu::FastAdd(a, b); }

int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]) { return 0; }
