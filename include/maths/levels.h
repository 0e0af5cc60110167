// Float levels shared across game code, named by what they mean rather than copied per file.
#pragma once
#include "port/fpu/f32.h"

// The graphics chip's colour and alpha run 0..128, 128 being full intensity and opaque.
constexpr f32 kColourFull = F32(0x43000000);       // 128
constexpr f32 kColourFullRecip = F32(0x3C000000);  // 1/128
// The top of an 8-bit colour channel as read from data.
constexpr f32 kColourByteMax = F32(0x437F0000);  // 255

// Degrees, for the data that stores angles that way.
constexpr f32 kDegHalfTurn = F32(0x43340000);  // 180
constexpr f32 kDegFullTurn = F32(0x43B40000);  // 360

// One in the 12-bit fixed point of texture and vector-unit coordinates.
constexpr f32 kFixed12One = F32(0x45800000);  // 4096
