// f32: the game's single float. Holds the console bit pattern; every operation goes through
// the console float operations (port/fpu/fpu.h), so results are the console's bit for bit.
// Game code (src/) uses f32 for all float values and never host float arithmetic.
#pragma once
#include "port/fpu/fpu.h"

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

// Exact constants shared by game code.
inline constexpr f32 kZero = F32(0x00000000);
inline constexpr f32 kHalf = F32(0x3F000000);
inline constexpr f32 kOne = F32(0x3F800000);
inline constexpr f32 kMinusOne = F32(0xBF800000);

// A float under the vector unit 0 rules: + - * / and sqrt are the RefVu0_*Bits rules, where f32
// follows the FPU's. The same value can round differently under the two, so crossing over is
// always written out: vf32(x) from an f32, f32(v) back.
struct vf32 {
    u32 bits;

    static constexpr vf32 fromBits(u32 b) { return vf32(F32(b)); }
    explicit constexpr vf32(f32 v) : bits(v.bits) {}
    explicit constexpr operator f32() const { return F32(bits); }

    friend vf32 operator+(vf32 a, vf32 b) { return fromBits(RefVu0_AddBits(a.bits, b.bits)); }
    friend vf32 operator-(vf32 a, vf32 b) { return fromBits(RefVu0_SubBits(a.bits, b.bits)); }
    friend vf32 operator*(vf32 a, vf32 b) { return fromBits(RefVu0_MulBits(a.bits, b.bits)); }
    friend vf32 operator/(vf32 a, vf32 b) { return fromBits(RefVu0_DivBits(a.bits, b.bits)); }
    friend vf32 sqrt(vf32 a) { return fromBits(RefVu0_SqrtBits(a.bits)); }
};
static_assert(sizeof(vf32) == 4);

// The vector unit's square root on an f32 (the game's sqrt for code that keeps f32 values).
inline f32 Vu_Sqrt(f32 a) { return f32(sqrt(vf32(a))); }

// f64: the game's double, as a 64-bit pattern. Its operations go through the double bridge
// (host IEEE doubles), the few places game code uses doubles.
struct f64 {
    u64 bits;

    static constexpr f64 fromBits(u64 b) { return f64{b}; }
    static f64 fromInt(int i) { return f64{__floatsidf(i)}; }
    static f64 fromUint(unsigned u) { return f64{__floatunsidf(u)}; }
    static f64 fromF32(f32 x) { return f64{__extendsfdf2(x.bits)}; }
    f32 toF32() const { return f32{__truncdfsf2(bits)}; }     // nearest; may give inf or NaN
    int toInt() const { return __fixdfsi(bits); }             // NaN or out of range: INT_MIN
    unsigned toUint() const { return __fixunsdfsi(bits); }

    friend f64 operator+(f64 a, f64 b) { return f64{__adddf3(a.bits, b.bits)}; }
    friend f64 operator-(f64 a, f64 b) { return f64{__subdf3(a.bits, b.bits)}; }
    friend f64 operator*(f64 a, f64 b) { return f64{__muldf3(a.bits, b.bits)}; }
    friend f64 operator/(f64 a, f64 b) { return f64{__divdf3(a.bits, b.bits)}; }
    f64 operator-() const { return f64{__negdf2(bits)}; }
    f64 &operator+=(f64 b) { return *this = *this + b; }
    f64 &operator-=(f64 b) { return *this = *this - b; }
    f64 &operator*=(f64 b) { return *this = *this * b; }
    f64 &operator/=(f64 b) { return *this = *this / b; }

    // As compiled code reads the bridge's compares; a NaN compares equal to everything.
    friend bool operator==(f64 a, f64 b) { return __eqdf2(a.bits, b.bits) == 0; }
    friend bool operator!=(f64 a, f64 b) { return __nedf2(a.bits, b.bits) != 0; }
    friend bool operator<(f64 a, f64 b) { return __ltdf2(a.bits, b.bits) < 0; }
    friend bool operator<=(f64 a, f64 b) { return __ledf2(a.bits, b.bits) <= 0; }
    friend bool operator>(f64 a, f64 b) { return __gtdf2(a.bits, b.bits) > 0; }
    friend bool operator>=(f64 a, f64 b) { return __gedf2(a.bits, b.bits) >= 0; }
};
static_assert(sizeof(f64) == 8);

constexpr f64 F64(u64 bits) { return f64{bits}; }
