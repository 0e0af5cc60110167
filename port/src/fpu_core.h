// Integer cores of the console float operations and the toward-zero fast paths, inline so
// that the entry points compile into straight-line code. Private to the float modules.
#pragma once
#include <bit>

#include "port/types.h"

namespace fpu {

constexpr u32 kSign = 0x80000000u;
constexpr u32 kMax = 0x7F7FFFFFu;
constexpr u32 kFracMask = 0x7FFFFFu;
constexpr u32 kHidden = 0x800000u;
// Clears the 29 fraction bits of a double that a single float does not keep.
constexpr u64 kDoubleKeep24 = 0xFFFFFFFFE0000000ull;

inline u32 Exp(u32 x) { return (x >> 23) & 0xFF; }

// A result from sign, biased exponent and 24-bit significand: saturate high, flush low.
inline u32 Pack(u32 sign, int e, u32 m) {
    if (e >= 255) return sign | kMax;
    if (e <= 0) return sign;
    return sign | (u32)e << 23 | (m & kFracMask);
}

// Nearest, half to even, on the 24 kept bits with 32 dropped bits below them.
inline bool RoundUp(u32 kept, u32 dropped, u32 sticky) {
    return (dropped & 0x80000000u) && ((dropped & 0x7FFFFFFFu) || sticky || (kept & 1));
}

inline u32 AddInt(u32 a, u32 b, bool nearest) {
    u32 ea = Exp(a), eb = Exp(b);
    if (ea == 255) a = (a & kSign) | kMax, ea = 254;
    if (eb == 255) b = (b & kSign) | kMax, eb = 254;
    if (ea == 0 && eb == 0) return a & b & kSign;
    if (ea == 0) return b;
    if (eb == 0) return a;
    u32 big = a, small = b, ebig = ea, esmall = eb;
    if ((b & 0x7FFFFFFFu) > (a & 0x7FFFFFFFu)) big = b, small = a, ebig = eb, esmall = ea;
    u32 d = ebig - esmall;
    u64 sb = (u64)((big & kFracMask) | kHidden) << 32;
    u64 ss = d >= 64 ? 0 : ((u64)((small & kFracMask) | kHidden) << 32) >> d;
    u32 sticky = d >= 33;
    int e = (int)ebig;
    u64 r;
    if (((a ^ b) & kSign) == 0) {
        r = sb + ss;
        if (r >> 56) {
            sticky |= (u32)(ss & 1);
            r >>= 1;
            e++;
        }
    } else {
        r = sb - sticky - ss;
        if (r == 0) return 0;
        int shift = std::countl_zero(r) - 8;  // leading one back to bit 55
        r <<= shift;
        e -= shift;
    }
    u32 kept = (u32)(r >> 32), dropped = (u32)r;
    if (nearest && RoundUp(kept, dropped, sticky)) {
        kept++;
        if (kept == 0x1000000u) kept = kHidden, e++;
    }
    return Pack(big & kSign, e, kept);
}

inline u32 MulInt(u32 a, u32 b, bool nearest) {
    u32 sign = (a ^ b) & kSign;
    u32 ea = Exp(a), eb = Exp(b);
    u32 ma = (a & kFracMask) | kHidden, mb = (b & kFracMask) | kHidden;
    if (ea == 255) ea = 254, ma = 0xFFFFFF;
    if (eb == 255) eb = 254, mb = 0xFFFFFF;
    if (ea == 0 || eb == 0) return sign;
    u64 p = (u64)ma * mb;
    int e;
    if (p < (1ull << 47)) {
        p <<= 9;
        e = (int)(ea + eb) - 127;
    } else {
        p <<= 8;
        e = (int)(ea + eb) - 126;
    }
    u32 kept = (u32)(p >> 32), dropped = (u32)p;
    if (nearest && RoundUp(kept, dropped, 0)) {
        kept++;
        if (kept == 0x1000000u) kept = kHidden, e++;
    }
    return Pack(sign, e, kept);
}

inline u32 DivInt(u32 a, u32 b, bool nearest) {
    u32 sign = (a ^ b) & kSign;
    u32 ea = Exp(a), eb = Exp(b);
    u32 ma = (a & kFracMask) | kHidden, mb = (b & kFracMask) | kHidden;
    if (ea == 255) ea = 254, ma = 0xFFFFFF;
    if (eb == 255) eb = 254, mb = 0xFFFFFF;
    if (eb == 0) return sign | kMax;
    if (ea == 0) return sign;
    u64 n = (u64)ma << 26;
    u64 q = n / mb, rem = n % mb;
    int e = (int)ea - (int)eb + 126;
    if (q >= (1ull << 26)) {
        e++;
        rem |= q & 1;
        q >>= 1;
    }
    u32 m = (u32)(q >> 2);
    if (nearest && (q & 2) && (rem != 0 || (q & 1) || (m & 1))) {
        m++;
        if (m == 0x1000000u) m = kHidden, e++;
    }
    return Pack(sign, e, m);
}

// The FPU adder's operand cut: the operand with the smaller exponent field loses its lowest
// (gap - 1) fraction bits, or everything but its sign from a gap of 25 on.
inline void Cut(u32 &a, u32 &b) {
    int d = (int)Exp(a) - (int)Exp(b);
    int ad = d < 0 ? -d : d;
    int sh = ad >= 25 ? 31 : (ad > 0 ? ad - 1 : 0);
    u32 mask = 0xFFFFFFFFu << sh;
    a &= d < 0 ? mask : 0xFFFFFFFFu;
    b &= d > 0 ? mask : 0xFFFFFFFFu;
}

// Toward zero through host doubles: two normal floats multiply exactly in a double, and two
// whose exponents differ by at most 28 add exactly; dropping the low 29 fraction bits of the
// exact result is the console's truncation. Anything else takes the integer core.
inline u32 FastMul(u32 a, u32 b) {
    if (Exp(a) - 1 < 254 && Exp(b) - 1 < 254) {
        double p = (double)std::bit_cast<float>(a) * (double)std::bit_cast<float>(b);
        u64 bits = std::bit_cast<u64>(p) & kDoubleKeep24;
        if (((bits >> 52) & 0x7FF) - 897 < 254) return std::bit_cast<u32>((float)std::bit_cast<double>(bits));
    }
    return MulInt(a, b, false);
}

inline u32 FastAdd(u32 a, u32 b) {
    u32 ea = Exp(a), eb = Exp(b);
    if (ea - 1 < 254 && eb - 1 < 254 && ea - eb + 28 <= 56) {
        double s = (double)std::bit_cast<float>(a) + (double)std::bit_cast<float>(b);
        u64 bits = std::bit_cast<u64>(s) & kDoubleKeep24;
        if (((bits >> 52) & 0x7FF) - 897 < 254) return std::bit_cast<u32>((float)std::bit_cast<double>(bits));
    }
    return AddInt(a, b, false);
}

}  // namespace fpu
