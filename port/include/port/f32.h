// f32: the game's single float. Holds the console bit pattern; every operation goes through
// the console float operations (port/fpu.h), so results are the console's bit for bit.
// Game code (src/) uses f32 for all float values and never host float arithmetic.
#pragma once
#include "port/fpu.h"

struct f32 {
    u32 bits;

    static constexpr f32 fromBits(u32 b) { return f32{b}; }
    static f32 fromInt(int i) { return f32{__floatsisf(i)}; }
    static f32 fromUint(unsigned u) { return f32{__floatunsisf(u)}; }
    int toInt() const { return __fixsfsi(bits); }        // truncated toward zero, saturating
    unsigned toUint() const { return __fixunssfsi(bits); }

    friend f32 operator+(f32 a, f32 b) { return f32{__addsf3(a.bits, b.bits)}; }
    friend f32 operator-(f32 a, f32 b) { return f32{__subsf3(a.bits, b.bits)}; }
    friend f32 operator*(f32 a, f32 b) { return f32{__mulsf3(a.bits, b.bits)}; }
    friend f32 operator/(f32 a, f32 b) { return f32{__divsf3(a.bits, b.bits)}; }
    f32 operator-() const { return f32{__negsf2(bits)}; }
    f32 &operator+=(f32 b) { return *this = *this + b; }
    f32 &operator-=(f32 b) { return *this = *this - b; }
    f32 &operator*=(f32 b) { return *this = *this * b; }
    f32 &operator/=(f32 b) { return *this = *this / b; }

    friend bool operator==(f32 a, f32 b) { return __eqsf2(a.bits, b.bits) == 0; }
    friend bool operator!=(f32 a, f32 b) { return __nesf2(a.bits, b.bits) != 0; }
    friend bool operator<(f32 a, f32 b) { return __ltsf2(a.bits, b.bits) < 0; }
    friend bool operator<=(f32 a, f32 b) { return __lesf2(a.bits, b.bits) <= 0; }
    friend bool operator>(f32 a, f32 b) { return __gtsf2(a.bits, b.bits) > 0; }
    friend bool operator>=(f32 a, f32 b) { return __gesf2(a.bits, b.bits) >= 0; }
};
static_assert(sizeof(f32) == 4);

// A constant written as its bit pattern (the game's constants are often truncated forms:
// 0.2 is F32(0x3E4CCCCC), not the host's rounded 0x3E4CCCCD).
constexpr f32 F32(u32 bits) { return f32{bits}; }

// Vector unit 0 rules on f32 values.
inline f32 Vu_Add(f32 a, f32 b) { return f32{RefVu0_AddBits(a.bits, b.bits)}; }
inline f32 Vu_Sub(f32 a, f32 b) { return f32{RefVu0_SubBits(a.bits, b.bits)}; }
inline f32 Vu_Mul(f32 a, f32 b) { return f32{RefVu0_MulBits(a.bits, b.bits)}; }
inline f32 Vu_Div(f32 a, f32 b) { return f32{RefVu0_DivBits(a.bits, b.bits)}; }
inline f32 Vu_Sqrt(f32 a) { return f32{RefVu0_SqrtBits(a.bits)}; }
