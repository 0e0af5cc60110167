// Console floats as host floats, for the port's own prints, traces and host maths. Game code
// never uses these: it keeps to f32 arithmetic.
#pragma once
#include <bit>

#include "port/fpu/f32.h"

inline float Port_HostFloat(f32 v) { return std::bit_cast<float>(v.bits); }
inline f32 Port_F32FromHost(float f) { return F32(std::bit_cast<u32>(f)); }
