// Fast toward-zero float operations: the default add and multiply through host doubles, and
// the vector-unit-0 matrix apply. Each gives exactly the bits of the integer cores.
#include <immintrin.h>

#include <bit>
#include <cstring>

#include "fpu_core.h"
#include "fpu_quads.h"
#include "port/fpu/fpu.h"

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

}  // namespace

namespace {
int ApplyNarrow(const u32 m[16], const u32 v[4], u32 out[4]);
int ApplyWide(const u32 m[16], const u32 *v, int n, u32 *out);
extern const bool kWide;
}  // namespace

int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]) {
    if (!kWide) return ApplyNarrow(m, v, out);
    u32 r[4];  // nothing written when it declines
    if (!ApplyWide(m, v, 1, r)) return 0;
    memcpy(out, r, sizeof r);
    return 1;
}

int Port_FastMtxApplyN(const u32 m[16], const u32 *v, int n, u32 *out) {
    if (n <= 0) return 0;
    if (kWide) return ApplyWide(m, v, n, out);
    for (int k = 0; k < n; k++)
        if (!ApplyNarrow(m, v + 4 * k, out + 4 * k)) return 0;
    return 1;
}

namespace {
int ApplyNarrow(const u32 m[16], const u32 v[4], u32 out[4]) {
    auto load = [](const u32 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    __m128i special = _mm_or_si128(
        _mm_or_si128(fpu::Special(load(v)), fpu::Special(load(m))),
        _mm_or_si128(_mm_or_si128(fpu::Special(load(m + 4)), fpu::Special(load(m + 8))), fpu::Special(load(m + 12))));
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
}  // namespace

int Port_FastMtxApplySteps(const u32 m[16], const u32 v[4], u32 steps[4][4]) {
    auto load = [](const u32 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    __m128i special =
        _mm_or_si128(_mm_or_si128(fpu::Special(load(v)), fpu::Special(load(m))), fpu::Special(load(m + 4)));
    special = _mm_or_si128(special, _mm_or_si128(fpu::Special(load(m + 8)), fpu::Special(load(m + 12))));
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

// ---- Several rows through one matrix, four lanes at a time ------------------------------------
//
// The matrix is converted to doubles once and each row's four steps stay in 256-bit registers;
// only the flags the steps raise and the last row's third step (ACC) leave them. The same
// arithmetic as above, lane for lane.

namespace {

// Status bits from a step's four lanes: Z when a lane is +-0, S when a lane has its sign set.
inline u32 StepFlags(__m128i f) {
    int z = _mm_movemask_ps(
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(f, _mm_set1_epi32(0x7FFFFFFF)), _mm_setzero_si128())));
    int s = _mm_movemask_ps(_mm_castsi128_ps(f));
    return (z != 0) | (u32)(s != 0) << 1;
}

// Inputs whose every product and partial sum is known to be a normal float: zero, or exponent
// fields 87..189. Products of such values are multiples of 2^-126 (so a non-zero sum of them
// is never below the normal range) and four of them add to less than 2^128.
bool InWindow(const u32 *p, int words) {
    __m128i bad = _mm_setzero_si128();
    const __m128i abs = _mm_set1_epi32(0x7FFFFFFF), lo = _mm_set1_epi32((87 << 23) - 1), hi = _mm_set1_epi32(190 << 23),
                  zero = _mm_setzero_si128();
    for (int i = 0; i < words; i += 4) {
        __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), abs);
        __m128i ok =
            _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(a, lo), _mm_cmpgt_epi32(hi, a)), _mm_cmpeq_epi32(a, zero));
        bad = _mm_or_si128(bad, _mm_xor_si128(ok, _mm_set1_epi32(-1)));
    }
    return _mm_movemask_epi8(bad) == 0;
}

bool AnySpecial(const u32 *p, int words) {
    __m128i s = _mm_setzero_si128();
    for (int i = 0; i < words; i += 4)
        s = _mm_or_si128(s, fpu::Special(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))));
    return _mm_movemask_epi8(s) != 0;
}

// The 4-lane step is compiled for AVX2 only; callers choose it at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

inline __m256d OutOfRange4(__m256d x) {
    __m256d a = _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
    __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-126), _CMP_LT_OQ),
                                 _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_OQ));
    return _mm256_or_pd(tiny, _mm256_cmp_pd(a, _mm256_set1_pd(0x1p128), _CMP_GE_OQ));
}

// Sum() on four lanes, with the host rounding toward zero (Rows4 sets the mode): the double
// sum is then the exact sum cut to 53 bits, and cutting that to 24 bits is the exact sum cut to
// 24 bits, because each 24-bit value is also a 53-bit value.
template <bool kChecked>
inline __m256d Sum4(__m256d x, __m256d y, __m256d &bad) {
    __m256d r = _mm256_and_pd(_mm256_add_pd(x, y), _mm256_castsi256_pd(_mm256_set1_epi64x((s64)fpu::kDoubleKeep24)));
    if (kChecked) bad = _mm256_or_pd(bad, OutOfRange4(r));
    return r;
}

template <bool kChecked>
inline __m256d Product4(__m256d row, const u32 *word, __m256d &bad) {
    __m256d x = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_set1_epi32((int)*word)));
    __m256d p = _mm256_and_pd(_mm256_mul_pd(row, x), _mm256_castsi256_pd(_mm256_set1_epi64x((s64)fpu::kDoubleKeep24)));
    if (kChecked) bad = _mm256_or_pd(bad, OutOfRange4(p));
    return p;
}

// A function, not a lambda: GCC's target pragma does not reach a lambda's body.
inline __m256d Load4(const u32 *p) {
    return _mm256_cvtps_pd(_mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
}

// kSteps: also ACC and the flags (acc and flags are not touched without it).
template <bool kChecked, bool kSteps>
int Rows4(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags) {
    __m256d m0 = Load4(m), m1 = Load4(m + 4), m2 = Load4(m + 8), m3 = Load4(m + 12);
    // Toward zero for the sums, put back before returning. Every sum depends on the matrix, so
    // tying the matrix to the mode change keeps the sums after it (the empty asm is the order).
    const unsigned csr = _mm_getcsr();
    _mm_setcsr((csr & ~0x6000u) | 0x6000u);
    asm volatile("" : "+x"(m0), "+x"(m1), "+x"(m2), "+x"(m3));
    const __m128i absMask = _mm_set1_epi32(0x7FFFFFFF);
    __m256d bad = _mm256_setzero_pd();
    __m128i zeros = _mm_setzero_si128(), signs = _mm_setzero_si128();
    __m128i f0 = zeros, f1 = zeros, f2 = zeros, f3 = zeros;
    for (int k = 0; k < n; k++) {
        const u32 *vk = v + 4 * k;
        __m256d s0 = Product4<kChecked>(m0, &vk[0], bad);
        __m256d s1 = Sum4<kChecked>(s0, Product4<kChecked>(m1, &vk[1], bad), bad);
        __m256d s2 = Sum4<kChecked>(s1, Product4<kChecked>(m2, &vk[2], bad), bad);
        __m256d s3 = Sum4<kChecked>(s2, Product4<kChecked>(m3, &vk[3], bad), bad);
        // Exact conversions: 24 significant bits, and in range unless `bad` says otherwise.
        f3 = _mm_castps_si128(_mm256_cvtpd_ps(s3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * k), f3);
        if (!kSteps) continue;
        f0 = _mm_castps_si128(_mm256_cvtpd_ps(s0));
        f1 = _mm_castps_si128(_mm256_cvtpd_ps(s1));
        f2 = _mm_castps_si128(_mm256_cvtpd_ps(s2));
        zeros = _mm_or_si128(
            zeros, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(f0, absMask), _mm_setzero_si128()),
                                             _mm_cmpeq_epi32(_mm_and_si128(f1, absMask), _mm_setzero_si128())),
                                _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(f2, absMask), _mm_setzero_si128()),
                                             _mm_cmpeq_epi32(_mm_and_si128(f3, absMask), _mm_setzero_si128()))));
        signs = _mm_or_si128(signs, _mm_or_si128(_mm_or_si128(f0, f1), _mm_or_si128(f2, f3)));
    }
    asm volatile("" : "+x"(f2), "+x"(f3), "+x"(zeros), "+x"(signs), "+x"(bad)::"memory");
    _mm_setcsr(csr);
    if (kChecked && _mm256_movemask_pd(bad) != 0) return 0;
    if (!kSteps) return 1;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(acc), f2);
    u32 all = (_mm_movemask_ps(_mm_castsi128_ps(zeros)) != 0) | (u32)(_mm_movemask_ps(_mm_castsi128_ps(signs)) != 0)
                                                                    << 1;
    *flags = StepFlags(f3) | all << 6;
    return 1;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// With AVX-512: four rows a register in single floats whose instructions round toward zero
// themselves ({rz-sae}: no MXCSR change). For zero or normal operands a product or sum that is
// not a denormal is exactly the console's (overflow gives the largest float, as the rule does);
// anything else declines.
extern const bool kAvx512;

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

constexpr int kRz16 = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
constexpr __mmask16 kAll16 = 0xFFFF;

// Zero-masking forms throughout: GCC's plain ones start from an undefined register and warn.
inline __m512 Mul16(__m512 a, __m512 b) { return _mm512_maskz_mul_round_ps(kAll16, a, b, kRz16); }
inline __m512 Add16(__m512 a, __m512 b) { return _mm512_maskz_add_round_ps(kAll16, a, b, kRz16); }
inline __m512 Row16(const u32 *row) {
    return _mm512_maskz_broadcast_f32x4(kAll16, _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row))));
}
inline __mmask16 Denormal16(__m512 r, __mmask16 live) {
    const __m512i x = _mm512_castps_si512(r), zero = _mm512_setzero_si512();
    return _mm512_mask_cmpeq_epi32_mask(live, _mm512_and_si512(x, _mm512_set1_epi32(0x7F800000)), zero) &
           _mm512_mask_cmpneq_epi32_mask(live, _mm512_and_si512(x, _mm512_set1_epi32(0x7FFFFF)), zero);
}
inline __mmask16 Irregular16(__m512i x, __mmask16 live) {
    const __m512i e = _mm512_and_si512(x, _mm512_set1_epi32(0x7F800000));
    return Denormal16(_mm512_castsi512_ps(x), live) | _mm512_mask_cmpeq_epi32_mask(live, e, _mm512_set1_epi32(0x7F800000));
}

using fpuquads::Quads16;
using fpuquads::StoreQuads16;

// Lane helpers of Rows16 (zero-masking forms, as above).
inline __m512i Bits16(__m512 x) { return _mm512_castps_si512(x); }
inline __m512i Mag16(__m512 x) { return _mm512_maskz_and_epi32(kAll16, Bits16(x), _mm512_set1_epi32(0x7FFFFFFF)); }
inline __m512i Low16(__m512 x) { return _mm512_maskz_sub_epi32(kAll16, Mag16(x), _mm512_set1_epi32(1)); }
inline __m512i Min16(__m512i a, __m512i b) { return _mm512_maskz_min_epu32(kAll16, a, b); }
inline __m512i Or16(__m512i a, __m512i b) { return _mm512_maskz_or_epi32(kAll16, a, b); }

template <bool kSteps>
int Rows16(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags) {
    const __m512i mi = Quads16(m, 4);
    if (Irregular16(mi, kAll16)) return 0;
    const __m512 m0 = Row16(m), m1 = Row16(m + 4), m2 = Row16(m + 8), m3 = Row16(m + 12);
    __mmask16 bad = 0, zeros = 0, signs = 0;
    __m512 s2 = _mm512_setzero_ps(), s3 = s2;
    int lastRow = 0;
    const __m512i zero = _mm512_setzero_si512();
    for (int k = 0; k < n; k += 4) {
        const int rows = n - k < 4 ? n - k : 4;
        const __mmask16 live = (__mmask16)((1u << (4 * rows)) - 1);
        const __m512i vi = Quads16(v + 4 * k, rows);
        bad |= Irregular16(vi, live);
        const __m512 vk = _mm512_castsi512_ps(vi);
        const __m512 s0 = Mul16(m0, _mm512_maskz_permute_ps(kAll16, vk, 0x00));
        const __m512 p1 = Mul16(m1, _mm512_maskz_permute_ps(kAll16, vk, 0x55));
        const __m512 p2 = Mul16(m2, _mm512_maskz_permute_ps(kAll16, vk, 0xAA));
        const __m512 p3 = Mul16(m3, _mm512_maskz_permute_ps(kAll16, vk, 0xFF));
        const __m512 s1 = Add16(s0, p1);
        s2 = Add16(s1, p2);
        s3 = Add16(s2, p3);
        // A denormal has a magnitude in 1 .. 2^23 - 1, so magnitude - 1 (0 wraps to the top) is
        // under 2^23 - 1: one compare of the seven steps' smallest such value per lane.
        const __m512i lows = Min16(Min16(Min16(Low16(s0), Low16(p1)), Min16(Low16(p2), Low16(p3))),
                                   Min16(Min16(Low16(s1), Low16(s2)), Low16(s3)));
        bad |= _mm512_mask_cmplt_epu32_mask(live, lows, _mm512_set1_epi32(0x7FFFFF));
        StoreQuads16(out + 4 * k, _mm512_castps_si512(s3), rows);
        lastRow = rows - 1;
        if (!kSteps) continue;
        // Some step +-0 in a lane: the smallest magnitude is 0; some step negative: the OR is.
        const __m512i mags = Min16(Min16(Mag16(s0), Mag16(s1)), Min16(Mag16(s2), Mag16(s3)));
        const __m512i ors = Or16(Or16(Bits16(s0), Bits16(s1)), Or16(Bits16(s2), Bits16(s3)));
        zeros |= _mm512_mask_cmpeq_epi32_mask(live, mags, zero);
        signs |= _mm512_mask_cmplt_epi32_mask(live, ors, zero);
    }
    if (bad) return 0;
    if (!kSteps) return 1;
    alignas(64) u32 last2[16], last3[16];
    _mm512_store_si512(last2, _mm512_castps_si512(s2));
    _mm512_store_si512(last3, _mm512_castps_si512(s3));
    memcpy(acc, &last2[4 * lastRow], 16);
    *flags = StepFlags(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&last3[4 * lastRow]))) |
             ((zeros != 0) | (u32)(signs != 0) << 1) << 6;
    return 1;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Without the wide registers: each row through the two-lane steps.
int Rows2(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags) {
    u32 steps[4][4], all = 0, last = 0;
    for (int k = 0; k < n; k++) {
        if (!Port_FastMtxApplySteps(m, v + 4 * k, steps)) return 0;
        for (int s = 0; s < 4; s++) {
            last = StepFlags(_mm_loadu_si128(reinterpret_cast<const __m128i *>(steps[s])));
            all |= last;
        }
        memcpy(out + 4 * k, steps[3], 16);
        memcpy(acc, steps[2], 16);
    }
    *flags = last | all << 6;
    return 1;
}

extern const bool kWide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
extern const bool kAvx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));

int ApplyWide(const u32 m[16], const u32 *v, int n, u32 *out) {
    if (kAvx512) return Rows16<false>(m, v, n, out, nullptr, nullptr);
    if (InWindow(m, 16) && InWindow(v, 4 * n)) return Rows4<false, false>(m, v, n, out, nullptr, nullptr);
    if (AnySpecial(m, 16) || AnySpecial(v, 4 * n)) return 0;
    return Rows4<true, false>(m, v, n, out, nullptr, nullptr);
}

}  // namespace

int Port_FastMtxApplyRowsNarrow(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags) {
    return n > 0 && Rows2(m, v, n, out, acc, flags);
}

int Port_FastMtxApplyRows(const u32 m[16], const u32 *v, int n, u32 *out, u32 acc[4], u32 *flags) {
    if (n <= 0) return 0;
    if (!kWide) return Rows2(m, v, n, out, acc, flags);
    if (kAvx512) return Rows16<true>(m, v, n, out, acc, flags);
    if (InWindow(m, 16) && InWindow(v, 4 * n)) return Rows4<false, true>(m, v, n, out, acc, flags);
    if (AnySpecial(m, 16) || AnySpecial(v, 4 * n)) return 0;
    return Rows4<true, true>(m, v, n, out, acc, flags);
}
