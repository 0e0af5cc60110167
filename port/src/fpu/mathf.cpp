// Float library shims: newlib's routines (built as game code, see newlib/newlib_float.h) under
// the names game code calls, and a few host maths functions on bit patterns.
#include "port/fpu/mathf.h"

#include <bit>
#include <cmath>

#include "fpu/newlib/newlib_float.h"
#include "port/fpu/host_float.h"

namespace {
// Wraps the raw pattern without a host float conversion, so exponent-255 and denormal patterns
// reach the newlib code unchanged.
inline NlFloat In(f32 x) { return NlFloat::Raw(x.bits); }
inline f32 Out(NlFloat x) { return F32(x.bits); }
}  // namespace

f32 Port_sinf(f32 x) { return Out(newlib::sinf(In(x))); }
f32 Port_cosf(f32 x) { return Out(newlib::cosf(In(x))); }
f32 Port_tanf(f32 x) { return Out(newlib::tanf(In(x))); }
f32 Port_atanf(f32 x) { return Out(newlib::atanf(In(x))); }
f32 Port_floorf(f32 x) { return Out(newlib::floorf(In(x))); }
f32 Port_fabsf(f32 x) { return Out(newlib::fabsf(In(x))); }
f32 Port_copysignf(f32 x, f32 y) { return Out(newlib::copysignf(In(x), In(y))); }
f32 Port_scalbnf(f32 x, int n) { return Out(newlib::scalbnf(In(x), n)); }
// From here to Port_sqrtf the __ieee754_ cores are called directly, so newlib's wrapper layer with
// its errno handling does not run.
f32 Port_acosf(f32 x) { return Out(newlib::__ieee754_acosf(In(x))); }
f32 Port_asinf(f32 x) { return Out(newlib::__ieee754_asinf(In(x))); }
f32 Port_atan2f(f32 y, f32 x) { return Out(newlib::__ieee754_atan2f(In(y), In(x))); }
f32 Port_powf(f32 x, f32 y) { return Out(newlib::__ieee754_powf(In(x), In(y))); }
f32 Port_sqrtf(f32 x) { return Out(newlib::__ieee754_sqrtf(In(x))); }

// Unlike the shims above, these four compute in host arithmetic, so their results don't pass
// through the console float operations.
f32 Port_ceilf(f32 x) { return Port_F32FromHost(std::ceil(Port_HostFloat(x))); }
f32 Port_expf(f32 x) { return Port_F32FromHost(std::exp(Port_HostFloat(x))); }
f32 Port_logf(f32 x) { return Port_F32FromHost(std::log(Port_HostFloat(x))); }
// The remainder is exact and keeps the sign of x: -7 and 3 give -1. Mathf_WrapAngle therefore
// still has to step negative results into range.
f32 Port_fmodf(f32 x, f32 y) { return Port_F32FromHost(std::fmod(Port_HostFloat(x), Port_HostFloat(y))); }
// Only reinterprets the 64 bits each way, so an overflow returns the host's infinity pattern.
f64 Port_pow(f64 x, f64 y) { return F64(std::bit_cast<u64>(std::pow(std::bit_cast<double>(x.bits), std::bit_cast<double>(y.bits)))); }
