// Fast toward-zero float operations: the default add and multiply through host doubles, and
// the vector-unit-0 matrix apply. Each gives exactly the bits of the integer cores.
#include <emmintrin.h>

#include <bit>

#include "fpu_core.h"
#include "port/fpu.h"

u32 Port_FastMul(u32 a, u32 b) { return fpu::FastMul(a, b); }
u32 Port_FastAdd(u32 a, u32 b) { return fpu::FastAdd(a, b); }

namespace {

// Two lanes of doubles. Every value here is a float's value or the product or sum of two, so
// the doubles never overflow and hold them exactly until cut to 24 bits.
const __m128d kKeep24 = _mm_castsi128_pd(_mm_set1_epi64x((s64)fpu::kDoubleKeep24));
const __m128d kAbsMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
const __m128d kMinNormal = _mm_set1_pd(0x1p-126);
const __m128d kTooBig = _mm_set1_pd(0x1p128);
const __m128i kUnit24 = _mm_set1_epi64x(1ll << 29);  // one unit of the 24th significant bit

// Lanes that are neither zero nor in the single-float normal range: all ones.
inline __m128d OutOfRange(__m128d x) {
    __m128d a = _mm_and_pd(x, kAbsMask);
    __m128d ok = _mm_or_pd(_mm_and_pd(_mm_cmpge_pd(a, kMinNormal), _mm_cmplt_pd(a, kTooBig)),
                           _mm_cmpeq_pd(a, _mm_setzero_pd()));
    return _mm_andnot_pd(ok, _mm_castsi128_pd(_mm_set1_epi32(-1)));
}

// x + y by the console add, toward zero, for x and y of at most 24 significant bits: the
// exact sum cut to 24 bits. The double sum s is the exact sum rounded to nearest, and its
// error e (two-sum) is exact, so cutting s is right unless s already lies on the 24-bit grid
// and the exact sum is smaller in magnitude; then the result is one grid step below s.
inline __m128d Sum(__m128d x, __m128d y, __m128d &bad) {
    __m128d s = _mm_add_pd(x, y);
    __m128d yv = _mm_sub_pd(s, x), xv = _mm_sub_pd(s, yv);
    __m128d e = _mm_add_pd(_mm_sub_pd(x, xv), _mm_sub_pd(y, yv));
    __m128d t = _mm_and_pd(s, kKeep24);
    __m128d zero = _mm_setzero_pd();
    __m128d below = _mm_or_pd(_mm_and_pd(_mm_cmplt_pd(e, zero), _mm_cmpgt_pd(s, zero)),
                              _mm_and_pd(_mm_cmpgt_pd(e, zero), _mm_cmplt_pd(s, zero)));
    __m128d step = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(t, s), below), _mm_castsi128_pd(kUnit24));
    __m128d r = _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(t), _mm_castpd_si128(step)));
    bad = _mm_or_pd(bad, OutOfRange(r));
    return r;
}

// m[r][i..i+1] * v[r], exact in doubles, cut to 24 bits.
inline __m128d Product(const u32 *row, u32 vr, __m128d &bad) {
    __m128d a = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row))));
    __m128d p = _mm_and_pd(_mm_mul_pd(a, _mm_set1_pd((double)std::bit_cast<float>(vr))), kKeep24);
    bad = _mm_or_pd(bad, OutOfRange(p));
    return p;
}

// Lanes holding a denormal or exponent 255: all ones.
inline __m128i Special(__m128i q) {
    __m128i e = _mm_and_si128(_mm_srli_epi32(q, 23), _mm_set1_epi32(0xFF));
    __m128i frac = _mm_and_si128(q, _mm_set1_epi32(0x7FFFFF));
    __m128i zero = _mm_setzero_si128();
    __m128i denormal = _mm_andnot_si128(_mm_cmpeq_epi32(frac, zero), _mm_cmpeq_epi32(e, zero));
    return _mm_or_si128(denormal, _mm_cmpeq_epi32(e, _mm_set1_epi32(0xFF)));
}

}  // namespace

int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]) {
    auto load = [](const u32 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    __m128i special = _mm_or_si128(_mm_or_si128(Special(load(v)), Special(load(m))),
                                   _mm_or_si128(_mm_or_si128(Special(load(m + 4)), Special(load(m + 8))), Special(load(m + 12))));
    if (_mm_movemask_epi8(special) != 0) return 0;  // a denormal, infinity or NaN: the slow way

    __m128d bad = _mm_setzero_pd();
    __m128d lo = Product(&m[0], v[0], bad), hi = Product(&m[2], v[0], bad);
    for (int r = 1; r < 4; r++) {
        lo = Sum(lo, Product(&m[r * 4], v[r], bad), bad);
        hi = Sum(hi, Product(&m[r * 4 + 2], v[r], bad), bad);
    }
    if (_mm_movemask_pd(bad) != 0) return 0;
    __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));  // exact: 24 bits, in range
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_castps_si128(f));
    return 1;
}

int Port_FastMtxApplySteps(const u32 m[16], const u32 v[4], u32 steps[4][4]) {
    auto load = [](const u32 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    __m128i special = _mm_or_si128(_mm_or_si128(Special(load(v)), Special(load(m))), Special(load(m + 4)));
    special = _mm_or_si128(special, _mm_or_si128(Special(load(m + 8)), Special(load(m + 12))));
    if (_mm_movemask_epi8(special) != 0) return 0;

    __m128d bad = _mm_setzero_pd();
    __m128d lo = Product(&m[0], v[0], bad), hi = Product(&m[2], v[0], bad);
    __m128 f[4];
    f[0] = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    for (int r = 1; r < 4; r++) {
        lo = Sum(lo, Product(&m[r * 4], v[r], bad), bad);
        hi = Sum(hi, Product(&m[r * 4 + 2], v[r], bad), bad);
        f[r] = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));  // exact: 24 bits, in range
    }
    if (_mm_movemask_pd(bad) != 0) return 0;
    for (int r = 0; r < 4; r++) _mm_storeu_si128(reinterpret_cast<__m128i *>(steps[r]), _mm_castps_si128(f[r]));
    return 1;
}
