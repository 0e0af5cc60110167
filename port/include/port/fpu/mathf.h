// Float library functions for game code. The console-exact ones are newlib's single-precision
// routines built as game code (their arithmetic follows the console rules); the host ones use
// the host's maths library and are not console-exact.
#pragma once
#include "port/fpu/f32.h"

// newlib, console-exact.
f32 Port_sinf(f32 x);
f32 Port_cosf(f32 x);
f32 Port_tanf(f32 x);
f32 Port_atanf(f32 x);
f32 Port_floorf(f32 x);
f32 Port_fabsf(f32 x);
f32 Port_copysignf(f32 x, f32 y);
f32 Port_scalbnf(f32 x, int n);
f32 Port_acosf(f32 x);
f32 Port_asinf(f32 x);
f32 Port_atan2f(f32 y, f32 x);
f32 Port_powf(f32 x, f32 y);
f32 Port_sqrtf(f32 x);

// Host maths library on the bit patterns (IEEE results: infinities and NaNs possible).
f32 Port_ceilf(f32 x);
f32 Port_expf(f32 x);
f32 Port_logf(f32 x);
f32 Port_fmodf(f32 x, f32 y);
f64 Port_pow(f64 x, f64 y);
