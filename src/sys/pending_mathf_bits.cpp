// Bit-pattern forms of the float library that the trigonometry still names, forwarding to the
// library's f32 forms (only needed until the trigonometry calls those directly).
#include "port/mathf.h"

#define PENDING __attribute__((weak))

PENDING u32 Port_sinf(u32 x) { return Port_sinf(F32(x)).bits; }
PENDING u32 Port_tanf(u32 x) { return Port_tanf(F32(x)).bits; }
PENDING u32 Port_asinf(u32 x) { return Port_asinf(F32(x)).bits; }
PENDING u32 Port_acosf(u32 x) { return Port_acosf(F32(x)).bits; }
PENDING u32 Port_atanf(u32 x) { return Port_atanf(F32(x)).bits; }
PENDING u32 Port_fmodf(u32 a, u32 b) { return Port_fmodf(F32(a), F32(b)).bits; }
