// The float type that newlib's single-precision sources are compiled with. They are C, built
// here as C++ with `float` standing for NlFloat, so every float add, multiply, divide, compare
// and conversion in them is a call of the console float operations, exactly as game code's.
// Literals and constant initialisers are converted by the compiler (round to nearest), as a
// C compiler does; everything at run time goes through the entry points, nothing is folded.
#pragma once
#include <sys/types.h>

#include <bit>
#include <concepts>
#include <type_traits>

#include "port/fpu/fpu.h"

struct NlFloat;
template <class T>
concept NlScalar = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 4;
// C would do float-with-double arithmetic in double; the float library has none, so such a
// mix is a compile error here rather than a silent float operation.
template <class T>
concept NlWide = std::is_floating_point_v<T> && (sizeof(T) > 4);

struct NlFloat {
    u32 bits;

    NlFloat() = default;
    static constexpr NlFloat Raw(u32 b) {
        NlFloat f;
        f.bits = b;
        return f;
    }
    constexpr NlFloat(float f) : bits(std::bit_cast<u32>(f)) {}
    constexpr NlFloat(double d) : bits(std::bit_cast<u32>(static_cast<float>(d))) {}
    template <std::integral T>
        requires(sizeof(T) <= 4)
    constexpr NlFloat(T v) : bits(0) {
        if (std::is_constant_evaluated()) bits = std::bit_cast<u32>(static_cast<float>(v));
        else if constexpr (std::is_signed_v<T>) bits = __floatsisf(v);
        else bits = __floatunsisf(v);
    }

    explicit operator int() const { return __fixsfsi(bits); }
    explicit operator unsigned() const { return __fixunssfsi(bits); }
    explicit operator bool() const { return __nesf2(bits, 0) != 0; }

    friend NlFloat operator+(NlFloat a, NlFloat b) { return Raw(__addsf3(a.bits, b.bits)); }
    friend NlFloat operator-(NlFloat a, NlFloat b) { return Raw(__subsf3(a.bits, b.bits)); }
    friend NlFloat operator*(NlFloat a, NlFloat b) { return Raw(__mulsf3(a.bits, b.bits)); }
    friend NlFloat operator/(NlFloat a, NlFloat b) { return Raw(__divsf3(a.bits, b.bits)); }
    friend bool operator==(NlFloat a, NlFloat b) { return __eqsf2(a.bits, b.bits) == 0; }
    friend bool operator!=(NlFloat a, NlFloat b) { return __nesf2(a.bits, b.bits) != 0; }
    friend bool operator<(NlFloat a, NlFloat b) { return __ltsf2(a.bits, b.bits) < 0; }
    friend bool operator<=(NlFloat a, NlFloat b) { return __lesf2(a.bits, b.bits) <= 0; }
    friend bool operator>(NlFloat a, NlFloat b) { return __gtsf2(a.bits, b.bits) > 0; }
    friend bool operator>=(NlFloat a, NlFloat b) { return __gesf2(a.bits, b.bits) >= 0; }
    NlFloat operator-() const { return Raw(__negsf2(bits)); }
    NlFloat operator+() const { return *this; }

    NlFloat &operator+=(NlFloat b) { return *this = *this + b; }
    NlFloat &operator-=(NlFloat b) { return *this = *this - b; }
    NlFloat &operator*=(NlFloat b) { return *this = *this * b; }
    NlFloat &operator/=(NlFloat b) { return *this = *this / b; }
    template <NlWide T>
    NlFloat &operator+=(T) = delete;
    template <NlWide T>
    NlFloat &operator-=(T) = delete;
    template <NlWide T>
    NlFloat &operator*=(T) = delete;
    template <NlWide T>
    NlFloat &operator/=(T) = delete;
};
static_assert(sizeof(NlFloat) == 4 && std::is_trivially_copyable_v<NlFloat> && std::is_trivially_default_constructible_v<NlFloat>);

// A float with an integer or a float literal: C converts the other operand to float first.
#define NL_MIXED(op, R)                                                              \
    template <NlScalar T>                                                            \
    inline R operator op(NlFloat a, T b) { return a op NlFloat(b); }                 \
    template <NlScalar T>                                                            \
    inline R operator op(T a, NlFloat b) { return NlFloat(a) op b; }                 \
    template <NlWide T>                                                              \
    R operator op(NlFloat a, T b) = delete;                                          \
    template <NlWide T>                                                              \
    R operator op(T a, NlFloat b) = delete;
NL_MIXED(+, NlFloat)
NL_MIXED(-, NlFloat)
NL_MIXED(*, NlFloat)
NL_MIXED(/, NlFloat)
NL_MIXED(==, bool)
NL_MIXED(!=, bool)
NL_MIXED(<, bool)
NL_MIXED(<=, bool)
NL_MIXED(>, bool)
NL_MIXED(>=, bool)
#undef NL_MIXED

// The newlib routines the shims use, and those the sources call across files.
namespace newlib {
NlFloat sinf(NlFloat x);
NlFloat cosf(NlFloat x);
NlFloat tanf(NlFloat x);
NlFloat atanf(NlFloat x);
NlFloat floorf(NlFloat x);
NlFloat fabsf(NlFloat x);
NlFloat copysignf(NlFloat x, NlFloat y);
NlFloat scalbnf(NlFloat x, int n);
NlFloat nanf(const char *);
NlFloat __ieee754_acosf(NlFloat x);
NlFloat __ieee754_asinf(NlFloat x);
NlFloat __ieee754_atan2f(NlFloat y, NlFloat x);
NlFloat __ieee754_powf(NlFloat x, NlFloat y);
NlFloat __ieee754_sqrtf(NlFloat x);
}  // namespace newlib
