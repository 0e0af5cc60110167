// Integer cores of the console float operations and the toward-zero fast paths, inline so
// that the entry points compile into straight-line code. Private to the float modules.
#pragma once
#include <emmintrin.h>

#include <bit>

#include "port/core/types.h"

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
    // The integer quotient through a host double divide, several times cheaper than a 64-bit
    // `div`. n < 2^50 and mb < 2^24 are exact doubles; the quotient is below 2^27, so the double
    // result is within one unit of 2^-26 of the exact one in any rounding mode, while a
    // non-integral exact quotient lies at least 1/mb > 2^-24 below the next integer:
    // truncating gives floor(n / mb) exactly.
    u64 n = (u64)ma << 26;
    u64 q = (u64)((double)n / (double)mb), rem = n - q * mb;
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
// (gap - 1) fraction bits, or everything but its sign from a gap of 25 on. Branch-free: the
// gap's sign is data, and a mispredicted branch costs more than the whole add.
__attribute__((always_inline)) inline void Cut(u32 &a, u32 &b) {
    int d = (int)Exp(a) - (int)Exp(b);
    u32 neg = (u32)(d >> 31);  // all ones when b has the larger exponent
    u32 ad = ((u32)d ^ neg) - neg;
    u32 far = 0u - (u32)(ad >= 25);
    u32 sh = ((ad - 1 + (ad == 0)) & ~far) | (31 & far);
    u32 mask = 0xFFFFFFFFu << sh;  // all ones for a gap of 0
    a &= mask | ~neg;
    b &= mask | neg;
}

// A double holding a product or sum of two floats, cut to 24 bits and turned into a float
// pattern. False when it is outside the single-float normal range (or zero, an infinity or a
// NaN), which the integer cores handle. Checked on the converted float: out of range gives an
// infinity, a denormal or zero, or (just below the smallest normal) a rounding up to exactly
// 0x00800000, so that one value is sent the slow way too.
__attribute__((always_inline)) inline bool DoubleToFloat(__m128d x, u32 &out) {
    __m128d t = _mm_and_pd(x, _mm_castsi128_pd(_mm_set_epi64x(0, (s64)kDoubleKeep24)));
    u32 r = (u32)_mm_cvtsi128_si32(_mm_castps_si128(_mm_cvtsd_ss(_mm_setzero_ps(), t)));
    if ((r & 0x7FFFFFFFu) - 0x00800001u >= 0x7EFFFFFFu) return false;
    out = r;
    return true;
}

__attribute__((always_inline)) inline __m128d ToDouble(u32 x) {
    return _mm_cvtss_sd(_mm_setzero_pd(), _mm_castsi128_ps(_mm_cvtsi32_si128((int)x)));
}

// Toward zero through host doubles: two normal floats multiply exactly in a double, and two
// whose exponents differ by at most 28 add exactly; dropping the low 29 fraction bits of the
// exact result is the console's truncation. Anything else takes the integer core. (Exponent
// 255 needs no test of its own: it makes the double result an infinity or NaN.)
__attribute__((always_inline)) inline u32 FastMul(u32 a, u32 b) {
    u32 r;
    if ((a & 0x7F800000u) && (b & 0x7F800000u) && DoubleToFloat(_mm_mul_sd(ToDouble(a), ToDouble(b)), r)) return r;
    return MulInt(a, b, false);
}

// Divide through a host double divide. The double quotient of two normal floats is within 2^-53
// (relative) of the exact one in any rounding mode, while an exact quotient of two 24-bit
// significands that is not on the 24-bit grid, or on a midpoint of it (impossible: the midpoint
// would need 25 significant bits), lies at least about 2^-48 from both. So cutting the double
// to 24 bits truncates, and adding half a unit first rounds to nearest, exactly as the cores do.
// Results outside the normal range go the integer way.
__attribute__((always_inline)) inline u32 FastDiv(u32 a, u32 b, bool nearest) {
    u32 ea = Exp(a), eb = Exp(b), r;
    if (ea - 1 < 254 && eb - 1 < 254) {
        u64 q = (u64)_mm_cvtsi128_si64(_mm_castpd_si128(_mm_div_sd(ToDouble(a), ToDouble(b))));
        if (nearest) q += 1ull << 28;
        if (DoubleToFloat(_mm_castsi128_pd(_mm_cvtsi64_si128((s64)q)), r)) return r;
    }
    return DivInt(a, b, nearest);
}

__attribute__((always_inline)) inline u32 FastAdd(u32 a, u32 b) {
    u32 ea = Exp(a), eb = Exp(b), r;
    if (ea && eb && ea - eb + 28 <= 56 && DoubleToFloat(_mm_add_sd(ToDouble(a), ToDouble(b)), r)) return r;
    return AddInt(a, b, false);
}

// The FPU adder with the default switches: operand cut, then FastAdd. For exponent gaps up to
// 24 the cut keeps both exponents and the double sum stays exact; wider gaps cut the smaller
// operand to zero and go the integer way. The cut is applied to the doubles (its bits sit 29
// places higher there), so that the conversions need not wait for it.
__attribute__((always_inline)) inline u32 FastCutAdd(u32 a, u32 b) {
    u32 ea = Exp(a), eb = Exp(b), r;
    int d = (int)ea - (int)eb;
    // Gap at most 24 and the larger exponent above 24, so both are normal (exponent fields
    // below 25 on both sides, values under 2^-102, go the integer way).
    if (__builtin_expect((u32)(d + 24) <= 48 && ea + eb > 48, 1)) {
        // In the doubles a float's fraction bit k is bit k + 29, and bits below 29 are zero, so
        // "clear gap - 1 bits of the smaller" is "clear below bit gap + 28" on each side: for
        // the larger operand the count is at most 28 and clears nothing.
        // The counts from the raw top nine bits: a sign adds a multiple of 256 to the difference,
        // which the shift (count mod 64) ignores.
        u32 raw = (a >> 23) - (b >> 23);
        __m128d da = _mm_and_pd(ToDouble(a), _mm_castsi128_pd(_mm_cvtsi64_si128((s64)(~0ull << ((28 - raw) & 63)))));
        __m128d db = _mm_and_pd(ToDouble(b), _mm_castsi128_pd(_mm_cvtsi64_si128((s64)(~0ull << ((28 + raw) & 63)))));
        if (DoubleToFloat(_mm_add_sd(da, db), r)) return r;
    }
    Cut(a, b);
    return AddInt(a, b, false);
}

// Lanes holding a denormal or exponent 255: all ones.
inline __m128i Special(__m128i q) {
    __m128i e = _mm_and_si128(_mm_srli_epi32(q, 23), _mm_set1_epi32(0xFF));
    __m128i frac = _mm_and_si128(q, _mm_set1_epi32(0x7FFFFF));
    __m128i zero = _mm_setzero_si128();
    __m128i denormal = _mm_andnot_si128(_mm_cmpeq_epi32(frac, zero), _mm_cmpeq_epi32(e, zero));
    return _mm_or_si128(denormal, _mm_cmpeq_epi32(e, _mm_set1_epi32(0xFF)));
}

// x + y toward zero on two lanes of doubles holding floats (at most 24 significant bits, any
// exponent gap): the exact sum cut to 24 bits. The double sum s is the exact sum rounded to
// nearest and its error e (two-sum) is exact, so cutting s is right unless s already lies on
// the 24-bit grid and the exact sum is smaller in magnitude; then it is one grid step below s.
inline __m128d CutSum2(__m128d x, __m128d y) {
    __m128d s = _mm_add_pd(x, y);
    __m128d yv = _mm_sub_pd(s, x), xv = _mm_sub_pd(s, yv);
    __m128d e = _mm_add_pd(_mm_sub_pd(x, xv), _mm_sub_pd(y, yv));
    __m128d t = _mm_and_pd(s, _mm_castsi128_pd(_mm_set1_epi64x((s64)kDoubleKeep24)));
    __m128d zero = _mm_setzero_pd();
    __m128d below = _mm_or_pd(_mm_and_pd(_mm_cmplt_pd(e, zero), _mm_cmpgt_pd(s, zero)),
                              _mm_and_pd(_mm_cmpgt_pd(e, zero), _mm_cmplt_pd(s, zero)));
    __m128d step = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(t, s), below), _mm_castsi128_pd(_mm_set1_epi64x(1ll << 29)));
    return _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(step)));
}

}  // namespace fpu
