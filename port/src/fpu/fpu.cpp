// Console single-float operations: the FPU and vector unit 0 rule sets on raw patterns.
// Every float operation of game code ends here, so the default (toward-zero, cut) paths are
// kept short: the switches are cached words and the cores are inline (fpu_core.h).
#include "port/fpu/fpu.h"
#include "port/fpu/host_bounds.h"
#include "port/fpu/vu_seq.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "fpu_core.h"
#include "port/core/env.h"

using namespace fpu;

namespace {

// Process lifetime: each switch is read from the environment on first use and never again
// (-1 = not read yet). Racing first readers store the same value.
std::atomic<s8> sSwitch[4] = {-1, -1, -1, -1};
constexpr Sw kSwitchVar[4] = {Sw::FpuNearest, Sw::FpuNoAddHack, Sw::VuNearest, Sw::VuAddHack};  // by FpuSwitch

// Test-only call counts (off unless a test turns them on).
std::atomic<bool> sCounting{false};
std::atomic<u64> sCalls[kFpuOpKinds];

// Derived from the above so that the default paths test one byte: set while the switches an
// operation depends on have been read and are off, and calls are not being counted.
std::atomic<bool> sFpuAddFast{false}, sFpuMulFast{false}, sVuAddFast{false}, sVuMulFast{false};

bool Off(int which) { return sSwitch[which].load(std::memory_order_relaxed) == 0; }

void UpdateFast() {
    bool quiet = !sCounting.load(std::memory_order_relaxed);
    sFpuAddFast.store(quiet && Off(kFpuNearest) && Off(kFpuNoAddHack), std::memory_order_relaxed);
    sFpuMulFast.store(quiet && Off(kFpuNearest), std::memory_order_relaxed);
    sVuAddFast.store(quiet && Off(kVuNearest) && Off(kVuAddHack), std::memory_order_relaxed);
    sVuMulFast.store(quiet && Off(kVuNearest), std::memory_order_relaxed);
}

__attribute__((noinline)) int ReadSwitch(int which) {
    const char *v = Port_GetEnv(kSwitchVar[which]);
    int on = v && v[0] == '1';
    sSwitch[which].store((s8)on, std::memory_order_relaxed);
    UpdateFast();
    return on;
}

inline bool On(int which) {
    int v = sSwitch[which].load(std::memory_order_relaxed);
    if (__builtin_expect(v < 0, 0)) v = ReadSwitch(which);
    return v != 0;
}

inline bool Fast(const std::atomic<bool> &flag) { return __builtin_expect(flag.load(std::memory_order_relaxed), 1); }

inline void Count(FpuOpKind kind) {
    if (__builtin_expect(sCounting.load(std::memory_order_relaxed), 0))
        sCalls[kind].fetch_add(1, std::memory_order_relaxed);
}

__attribute__((always_inline)) inline u32 AddCore(u32 a, u32 b, bool nearest) { return nearest ? AddInt(a, b, true) : FastAdd(a, b); }
__attribute__((always_inline)) inline u32 MulCore(u32 a, u32 b, bool nearest) { return nearest ? MulInt(a, b, true) : FastMul(a, b); }

// The FPU adder: operand cut unless switched off, then the add core with FPU rounding.
inline u32 FpuAdd(u32 a, u32 b) {
    if (!On(kFpuNoAddHack)) Cut(a, b);
    return AddCore(a, b, On(kFpuNearest));
}

inline u32 VuAdd(u32 a, u32 b) { return On(kVuAddHack) ? FpuAdd(a, b) : AddCore(a, b, On(kVuNearest)); }

// The compare rule: sign-magnitude read as a signed integer, so +0 == -0.
inline int Key(u32 x) { return (x & kSign) ? -(int)(x & 0x7FFFFFFFu) : (int)x; }
inline int Compare(u32 a, u32 b) {
    int ka = Key(a), kb = Key(b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

inline int FixInt(u32 a) {
    u32 e = Exp(a);
    if (e < 127) return 0;
    if (e >= 158) return (a & kSign) ? (int)0x80000000u : 0x7FFFFFFF;
    u32 m = (a & kFracMask) | kHidden;
    u32 mag = e >= 150 ? m << (e - 150) : m >> (150 - e);
    return (a & kSign) ? -(int)mag : (int)mag;
}

inline u32 Itof(int v, int fracBits) {
    if (v == 0) return 0;
    if (v == (int)0x80000000u) return kSign | (((u32)(31 - fracBits) << 23) + 0x3F800000u);
    u32 sign = v < 0 ? kSign : 0;
    u32 mag = v < 0 ? (u32)-v : (u32)v;
    int p = 31 - std::countl_zero(mag);
    u32 m = p > 23 ? mag >> (p - 23) : mag << (23 - p);
    return sign | (m & kFracMask) | (((u32)(p - fracBits) << 23) + 0x3F800000u);
}

}  // namespace

int Fpu_SwitchOn(FpuSwitch which) { return On(which); }

void Fpu_SetCounting(int on) {
    sCounting.store(on != 0);
    UpdateFast();
}
u64 Fpu_CallCount(FpuOpKind kind) { return sCalls[kind].load(); }
void Fpu_ResetCounts() {
    for (auto &c : sCalls) c.store(0);
}

int Fpu_VuRulesFast() {
    // Reads the switches on first use, so that the answer is not "no" merely because no rule ran yet.
    if (!Fast(sVuAddFast) || !Fast(sVuMulFast)) {
        On(kVuNearest), On(kVuAddHack);
        return Fast(sVuAddFast) && Fast(sVuMulFast);
    }
    return 1;
}

namespace {
inline bool Plain(u32 v) { return (v & 0x7F800000u) < (127u + 60u) << 23; }  // below 2^60
inline double Host(u32 v) { return static_cast<double>(std::bit_cast<float>(v)); }
}  // namespace

int Port_HostSphereClearOfBox(const u32 lo[3], const u32 hi[3], const u32 c[3], u32 radius, u32 pad) {
    if (sCounting.load(std::memory_order_relaxed) || !Plain(radius) || !Plain(pad)) return -1;
    // The slack scales with the operands, not the sum: radius + pad may cancel, leaving the
    // console's cut of the smaller operand large beside what is left.
    const double r = Host(radius) + Host(pad), size = std::fabs(Host(radius)) + std::fabs(Host(pad));
    int answer = 0;
    for (int i = 0; i < 3; ++i) {
        if (!Plain(c[i]) || !Plain(lo[i]) || !Plain(hi[i])) return -1;
        const double ci = Host(c[i]), l = Host(lo[i]), h = Host(hi[i]);
        const double slack = (std::fabs(ci) + size) * 0x1p-18 + 0x1p-100;
        if (ci + r + slack < l || h < ci - r - slack) return 1;
        if (ci + r - slack < l || h < ci - r + slack) answer = -1;
    }
    return answer;
}

u32 Fpu_AddCore(u32 a, u32 b, int nearest) { return AddInt(a, b, nearest != 0); }
u32 Fpu_MulCore(u32 a, u32 b, int nearest) { return MulInt(a, b, nearest != 0); }
u32 Fpu_DivCore(u32 a, u32 b, int nearest) { return DivInt(a, b, nearest != 0); }
u32 Fpu_CutAdd(u32 a, u32 b, int nearest) {
    Cut(a, b);
    return AddInt(a, b, nearest != 0);
}

// FPU rule set.

namespace {
__attribute__((noinline)) u32 SlowFpuAdd(u32 a, u32 b, FpuOpKind kind) {
    Count(kind);
    return FpuAdd(a, b);
}
__attribute__((noinline)) u32 SlowVuAdd(u32 a, u32 b, FpuOpKind kind) {
    Count(kind);
    return VuAdd(a, b);
}
__attribute__((noinline)) u32 SlowMul(u32 a, u32 b, FpuSwitch nearest) {
    Count(kFpuOpMul);
    return MulCore(a, b, On(nearest));
}
}  // namespace

// Add, subtract and multiply come in two builds, chosen once when the program is loaded: the
// double route (fpu_core.h) and, where the CPU has AVX-512, one single-float instruction that
// carries toward-zero rounding in itself (no conversions, no MXCSR change). Both give the exact
// result cut to 24 bits for normal operands and a normal result, and send the rest to the cores.
namespace {
u32 AddNarrow(u32 a, u32 b) {
    if (Fast(sFpuAddFast)) return FastCutAdd(a, b);
    return SlowFpuAdd(a, b, kFpuOpAdd);
}
u32 SubNarrow(u32 a, u32 b) {
    b ^= kSign;
    if (Fast(sFpuAddFast)) return FastCutAdd(a, b);
    return SlowFpuAdd(a, b, kFpuOpSub);
}
u32 MulNarrow(u32 a, u32 b) {
    if (Fast(sFpuMulFast)) return FastMul(a, b);
    return SlowMul(a, b, kFpuNearest);
}

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,bmi2")
#endif

// Normal and below exponent 255: the results the fast routes may keep.
inline bool NormalResult(u32 r) { return (r & 0x7FFFFFFFu) - 0x00800001u < 0x7EFFFFFFu; }

inline u32 Bits(__m128 x) { return (u32)_mm_cvtsi128_si32(_mm_castps_si128(x)); }
inline __m128 Lane(u32 x) { return _mm_castsi128_ps(_mm_cvtsi32_si128((int)x)); }

// FastCutAdd on one instruction: the same operand cut (on the integer patterns), then the sum
// rounded toward zero, which is the exact sum cut to 24 bits. Overflow gives MAX, as the core.
// Results below exponent field 26 go the integer way: with a gap of at most 24 that covers
// every zero or denormal operand (the host would add a denormal's value, the console none).
__attribute__((always_inline)) inline u32 CutAddRz(u32 a, u32 b) {
    int d = (int)Exp(a) - (int)Exp(b);
    if (__builtin_expect((u32)(d + 24) <= 48, 1)) {
        // The smaller operand loses its lowest gap - 1 bits: ~0 << (gap - 1), taken from the top
        // half of a 64-bit shift by 31 + (gap - 1) + 1 so that a gap of 0 or less shifts nothing.
        // The counts come from the raw top nine bits: a sign adds a multiple of 256 to the
        // difference, which the shift (count mod 64) ignores, so the dependent chain skips the
        // exponent extraction.
        u32 raw = (a >> 23) - (b >> 23);
        u32 ma = (u32)((~0ull << ((31 - raw) & 63)) >> 32), mb = (u32)((~0ull << ((31 + raw) & 63)) >> 32);
        u32 r = Bits(_mm_add_round_ss(Lane(a & ma), Lane(b & mb), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        if (__builtin_expect((r & 0x7FFFFFFFu) - (26u << 23) < 0x7F800000u - (26u << 23), 1)) return r;
    }
    Cut(a, b);
    return AddInt(a, b, false);
}

__attribute__((always_inline)) inline u32 MulRz(u32 a, u32 b) {
    if ((a & 0x7F800000u) && (b & 0x7F800000u)) {
        u32 r = Bits(_mm_mul_round_ss(Lane(a), Lane(b), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        if (__builtin_expect(NormalResult(r), 1)) return r;
    }
    return MulInt(a, b, false);
}

u32 AddWide(u32 a, u32 b) {
    if (Fast(sFpuAddFast)) return CutAddRz(a, b);
    return SlowFpuAdd(a, b, kFpuOpAdd);
}
u32 SubWide(u32 a, u32 b) {
    b ^= kSign;
    if (Fast(sFpuAddFast)) return CutAddRz(a, b);
    return SlowFpuAdd(a, b, kFpuOpSub);
}
u32 MulWide(u32 a, u32 b) {
    if (Fast(sFpuMulFast)) return MulRz(a, b);
    return SlowMul(a, b, kFpuNearest);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

using BinaryOp = u32 (*)(u32, u32);

// Resolvers run while the program is being loaded, before the sanitizers' run time is up.
__attribute__((no_sanitize("address", "undefined"))) bool HasWide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("bmi2");
}
}  // namespace

// Not static: clang 14 takes an ifunc resolver only when it is an external definition.
extern "C" {
__attribute__((no_sanitize("address", "undefined"))) BinaryOp Fpu_PickAdd() {
    return HasWide() ? AddWide : AddNarrow;
}
__attribute__((no_sanitize("address", "undefined"))) BinaryOp Fpu_PickSub() {
    return HasWide() ? SubWide : SubNarrow;
}
__attribute__((no_sanitize("address", "undefined"))) BinaryOp Fpu_PickMul() {
    return HasWide() ? MulWide : MulNarrow;
}
}

u32 __addsf3(u32 a, u32 b) __attribute__((ifunc("Fpu_PickAdd")));
u32 __subsf3(u32 a, u32 b) __attribute__((ifunc("Fpu_PickSub")));
u32 __mulsf3(u32 a, u32 b) __attribute__((ifunc("Fpu_PickMul")));

int Fpu_WideAvailable() { return HasWide(); }
u32 Fpu_AddBuild(int wide, u32 a, u32 b) { return wide ? AddWide(a, b) : AddNarrow(a, b); }
u32 Fpu_SubBuild(int wide, u32 a, u32 b) { return wide ? SubWide(a, b) : SubNarrow(a, b); }
u32 Fpu_MulBuild(int wide, u32 a, u32 b) { return wide ? MulWide(a, b) : MulNarrow(a, b); }

u32 __divsf3(u32 a, u32 b) {
    Count(kFpuOpDiv);
    return FastDiv(a, b, true);  // always nearest, whatever the switches
}

u32 __negsf2(u32 a) {
    Count(kFpuOpOther);
    return a ^ kSign;
}

int __eqsf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __nesf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __ltsf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __lesf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __gtsf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __gesf2(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Compare(a, b);
}
int __unordsf2(u32, u32) {
    Count(kFpuOpCompare);
    return 0;  // the console has no NaNs
}

int __fixsfsi(u32 a) {
    Count(kFpuOpConvert);
    return FixInt(a);
}

unsigned __fixunssfsi(u32 a) {
    Count(kFpuOpConvert);
    if (Key(a) < Key(0x4F000000u)) return (unsigned)FixInt(a);
    return (unsigned)FixInt(VuAdd(a, 0x4F000000u ^ kSign)) | 0x80000000u;
}

u32 __floatsisf(int i) {
    Count(kFpuOpConvert);
    return Itof(i, 0);
}

u32 __floatunsisf(unsigned u) {
    Count(kFpuOpConvert);
    u32 f = Itof((int)u, 0);
    if (!(u & 0x80000000u)) return f;
    return VuAdd(f, 0x4F800000u);  // + 2^32 by the VU add rule
}

// Vector unit 0 rule set.

u32 RefVu0_AddBits(u32 a, u32 b) {
    if (Fast(sVuAddFast)) return FastAdd(a, b);
    return SlowVuAdd(a, b, kFpuOpAdd);
}

u32 RefVu0_SubBits(u32 a, u32 b) {
    if (Fast(sVuAddFast)) return FastAdd(a, b ^ kSign);
    return SlowVuAdd(a, b ^ kSign, kFpuOpSub);
}

u32 RefVu0_MulBits(u32 a, u32 b) {
    if (Fast(sVuMulFast)) return FastMul(a, b);
    return SlowMul(a, b, kVuNearest);
}

u32 RefVu0_DivBits(u32 a, u32 b) {
    Count(kFpuOpDiv);
    return FastDiv(a, b, On(kVuNearest));
}

int RefVu0_LtBits(u32 a, u32 b) {
    Count(kFpuOpCompare);
    return Key(a) < Key(b);
}

u32 RefVu0_ItofBits(int v, int fracBits) {
    Count(kFpuOpConvert);
    return Itof(v, fracBits);
}

u32 RefVu0_SqrtBits(u32 a) {
    Count(kFpuOpOther);
    u32 e = Exp(a);
    if (e == 0) return 0;
    int k = (int)e - 127, par = k & 1;
    u64 n = (u64)((a & kFracMask) | kHidden) << (23 + par);
    // Floor of the square root (24 bits): the double root is within one of it; fix up exactly.
    u64 r = (u64)__builtin_sqrt((double)n);
    while (r * r > n) r--;
    while ((r + 1) * (r + 1) <= n) r++;
    return (u32)((k - par) / 2 + 127) << 23 | ((u32)r & kFracMask);
}

float RefVu0_Add(float a, float b) {
    return std::bit_cast<float>(RefVu0_AddBits(std::bit_cast<u32>(a), std::bit_cast<u32>(b)));
}
float RefVu0_Sub(float a, float b) {
    return std::bit_cast<float>(RefVu0_SubBits(std::bit_cast<u32>(a), std::bit_cast<u32>(b)));
}
float RefVu0_Mul(float a, float b) {
    return std::bit_cast<float>(RefVu0_MulBits(std::bit_cast<u32>(a), std::bit_cast<u32>(b)));
}
float RefVu0_Div(float a, float b) {
    return std::bit_cast<float>(RefVu0_DivBits(std::bit_cast<u32>(a), std::bit_cast<u32>(b)));
}

// Vector unit 0 rules on four lanes. The default rules go through host doubles two lanes at a
// time; a lane the doubles cannot give exactly (a denormal or exponent 255 in, a result outside
// the normal range or at its very bottom) is done again by the scalar rule, and so is every
// lane under the other switches or while calls are counted.

namespace {

inline bool LaneOn(unsigned mask, int i) { return (mask >> (3 - i)) & 1; }

inline __m128i Load4(const u32 *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Widen(__m128i q, __m128d &lo, __m128d &hi) {
    lo = _mm_cvtps_pd(_mm_castsi128_ps(q));
    hi = _mm_cvtps_pd(_mm_castsi128_ps(_mm_unpackhi_epi64(q, q)));
}
// Exact for values of 24 significant bits in the normal range.
inline __m128i Narrow(__m128d lo, __m128d hi) {
    return _mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
}
inline __m128d Cut24(__m128d x) { return _mm_and_pd(x, _mm_castsi128_pd(_mm_set1_epi64x((s64)kDoubleKeep24))); }

// Result lanes the conversion may not have given exactly: a denormal, exponent 255, or the
// smallest normal (which a cut value just below it rounds up to). Zero is exact: a sum is zero
// only when exactly zero, a product of normals only when far below the range, where the rule
// gives the same signed zero.
inline __m128i BadResult(__m128i r) {
    __m128i abs = _mm_and_si128(r, _mm_set1_epi32(0x7FFFFFFF));
    __m128i e = _mm_srli_epi32(abs, 23), zero = _mm_setzero_si128();
    __m128i denormal = _mm_andnot_si128(_mm_cmpeq_epi32(abs, zero), _mm_cmpeq_epi32(e, zero));
    return _mm_or_si128(_mm_or_si128(denormal, _mm_cmpeq_epi32(e, _mm_set1_epi32(0xFF))),
                        _mm_cmpeq_epi32(abs, _mm_set1_epi32((int)kHidden)));
}

// Lanes kept by each field mask (x = 8 ... w = 1), as word masks and as lane bits (x = 1).
struct MaskTable {
    alignas(16) u32 words[16][4];
    u8 bits[16];
    constexpr MaskTable() : words(), bits() {
        for (unsigned m = 0; m < 16; m++)
            for (int i = 0; i < 4; i++) {
                words[m][i] = (m >> (3 - i)) & 1 ? 0xFFFFFFFFu : 0;
                bits[m] |= (u8)(((m >> (3 - i)) & 1) << i);
            }
    }
};
constexpr MaskTable kMasks;

// Stores the lanes of r that the mask keeps (0 in the others) and redoes the bad ones.
template <class Redo>
inline void Finish(unsigned mask, __m128i r, __m128i bad, u32 out[4], Redo redo) {
    mask &= 15;
    __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.words[mask]));
    r = _mm_and_si128(r, keep);
    unsigned badLanes = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(bad)) & kMasks.bits[mask];
    if (__builtin_expect(badLanes == 0, 1)) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), r);
        return;
    }
    u32 tmp[4];  // the inputs may lie under out: redo before storing
    _mm_storeu_si128(reinterpret_cast<__m128i *>(tmp), r);
    for (int i = 0; i < 4; i++)
        if ((badLanes >> i) & 1) tmp[i] = redo(i);
    memcpy(out, tmp, sizeof tmp);
}

inline __m128i Product4(__m128i a, __m128i b, __m128i &bad) {
    __m128d alo, ahi, blo, bhi;
    Widen(a, alo, ahi);
    Widen(b, blo, bhi);
    __m128i r = Narrow(Cut24(_mm_mul_pd(alo, blo)), Cut24(_mm_mul_pd(ahi, bhi)));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(Special(a), Special(b)), BadResult(r)));
    return r;
}

inline __m128i Sum4(__m128i a, __m128i b, __m128i &bad) {
    __m128d alo, ahi, blo, bhi;
    Widen(a, alo, ahi);
    Widen(b, blo, bhi);
    // Exponent gaps up to 28 (or a zero operand) add exactly in a double: cut the plain sum.
    const __m128i exp = _mm_set1_epi32(0x7F800000), zero = _mm_setzero_si128();
    __m128i ea = _mm_and_si128(a, exp), eb = _mm_and_si128(b, exp), d = _mm_sub_epi32(ea, eb);
    __m128i far =
        _mm_or_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(28 << 23)), _mm_cmpgt_epi32(_mm_set1_epi32(-28 << 23), d));
    far = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi32(ea, zero), _mm_cmpeq_epi32(eb, zero)), far);
    __m128i r = _mm_movemask_epi8(far) == 0 ? Narrow(Cut24(_mm_add_pd(alo, blo)), Cut24(_mm_add_pd(ahi, bhi)))
                                            : Narrow(CutSum2(alo, blo), CutSum2(ahi, bhi));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(Special(a), Special(b)), BadResult(r)));
    return r;
}

const __m128i kSigns = _mm_set1_epi32((int)kSign);

// The same four-lane rules with AVX-512: each lane one single-float instruction rounding toward
// zero ({rz-sae}, no MXCSR change) in the low quarter of a 512-bit register (embedded rounding
// exists only at that width). Normal or zero operands with a result that is not a denormal are the
// core's bits (overflow gives the largest float, as the core); the other lanes are redone.
const bool kWide4 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

constexpr int kRz4 = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;

// Lanes that are denormals (and, for operands, exponent 255): all ones.
inline __m128i Denormal4(__m128i q) {
    __m128i e = _mm_and_si128(q, _mm_set1_epi32(0x7F800000)), zero = _mm_setzero_si128();
    __m128i frac = _mm_and_si128(q, _mm_set1_epi32(0x7FFFFF));
    return _mm_andnot_si128(_mm_cmpeq_epi32(frac, zero), _mm_cmpeq_epi32(e, zero));
}
inline __m128i Irregular4(__m128i q) {
    return _mm_or_si128(Denormal4(q),
                        _mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(0x7F800000)), _mm_set1_epi32(0x7F800000)));
}
// Zero-extended, and the operations below are zero-masked past lane 3 (GCC's unmasked forms start
// from an undefined register and warn).
inline __m512 Wide(__m128i q) { return _mm512_zextps128_ps512(_mm_castsi128_ps(q)); }
inline __m128i Narrow4(__m512 x) { return _mm_castps_si128(_mm512_maskz_extractf32x4_ps(0xF, x, 0)); }

inline __m128i MulRz4(__m128i a, __m128i b, __m128i &bad) {
    __m128i r = Narrow4(_mm512_maskz_mul_round_ps(0xF, Wide(a), Wide(b), kRz4));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(Irregular4(a), Irregular4(b)), Denormal4(r)));
    return r;
}
inline __m128i AddRz4(__m128i a, __m128i b, __m128i &bad) {
    __m128i r = Narrow4(_mm512_maskz_add_round_ps(0xF, Wide(a), Wide(b), kRz4));
    bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(Irregular4(a), Irregular4(b)), Denormal4(r)));
    return r;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace

void RefVu0_Add4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]) {
    if (!Fast(sVuAddFast)) {
        for (int i = 0; i < 4; i++) out[i] = LaneOn(mask, i) ? RefVu0_AddBits(a[i], b[i]) : 0;
        return;
    }
    __m128i bad = _mm_setzero_si128();
    __m128i r = kWide4 ? AddRz4(Load4(a), Load4(b), bad) : Sum4(Load4(a), Load4(b), bad);
    Finish(mask, r, bad, out, [&](int i) { return FastAdd(a[i], b[i]); });
}

void RefVu0_Sub4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]) {
    if (!Fast(sVuAddFast)) {
        for (int i = 0; i < 4; i++) out[i] = LaneOn(mask, i) ? RefVu0_SubBits(a[i], b[i]) : 0;
        return;
    }
    __m128i bad = _mm_setzero_si128();
    const __m128i nb = _mm_xor_si128(Load4(b), kSigns);
    __m128i r = kWide4 ? AddRz4(Load4(a), nb, bad) : Sum4(Load4(a), nb, bad);
    Finish(mask, r, bad, out, [&](int i) { return FastAdd(a[i], b[i] ^ kSign); });
}

void RefVu0_Mul4Bits(unsigned mask, const u32 a[4], const u32 b[4], u32 out[4]) {
    if (!Fast(sVuMulFast)) {
        for (int i = 0; i < 4; i++) out[i] = LaneOn(mask, i) ? RefVu0_MulBits(a[i], b[i]) : 0;
        return;
    }
    __m128i bad = _mm_setzero_si128();
    __m128i r = kWide4 ? MulRz4(Load4(a), Load4(b), bad) : Product4(Load4(a), Load4(b), bad);
    Finish(mask, r, bad, out, [&](int i) { return FastMul(a[i], b[i]); });
}

void RefVu0_MulAdd4Bits(unsigned mask, const u32 acc[4], const u32 a[4], const u32 b[4], u32 out[4]) {
    if (!Fast(sVuAddFast) || !Fast(sVuMulFast)) {
        for (int i = 0; i < 4; i++) out[i] = LaneOn(mask, i) ? RefVu0_AddBits(acc[i], RefVu0_MulBits(a[i], b[i])) : 0;
        return;
    }
    __m128i bad = _mm_setzero_si128();
    __m128i r = kWide4 ? AddRz4(Load4(acc), MulRz4(Load4(a), Load4(b), bad), bad)
                       : Sum4(Load4(acc), Product4(Load4(a), Load4(b), bad), bad);
    Finish(mask, r, bad, out, [&](int i) { return FastAdd(acc[i], FastMul(a[i], b[i])); });
}

void RefVu0_MulSub4Bits(unsigned mask, const u32 acc[4], const u32 a[4], const u32 b[4], u32 out[4]) {
    if (!Fast(sVuAddFast) || !Fast(sVuMulFast)) {
        for (int i = 0; i < 4; i++) out[i] = LaneOn(mask, i) ? RefVu0_SubBits(acc[i], RefVu0_MulBits(a[i], b[i])) : 0;
        return;
    }
    __m128i bad = _mm_setzero_si128();
    __m128i r = kWide4 ? AddRz4(Load4(acc), _mm_xor_si128(MulRz4(Load4(a), Load4(b), bad), kSigns), bad)
                       : Sum4(Load4(acc), _mm_xor_si128(Product4(Load4(a), Load4(b), bad), kSigns), bad);
    Finish(mask, r, bad, out, [&](int i) { return FastAdd(acc[i], FastMul(a[i], b[i]) ^ kSign); });
}

void RefVu0_Add2Bits(const u32 a[2], const u32 b[2], u32 out[2]) {
    u32 qa[4] = {a[0], a[1], 0, 0}, qb[4] = {b[0], b[1], 0, 0}, r[4];
    RefVu0_Add4Bits(0xC, qa, qb, r);
    out[0] = r[0], out[1] = r[1];
}

void RefVu0_Mul2Bits(const u32 a[2], const u32 b[2], u32 out[2]) {
    u32 qa[4] = {a[0], a[1], 0, 0}, qb[4] = {b[0], b[1], 0, 0}, r[4];
    RefVu0_Mul4Bits(0xC, qa, qb, r);
    out[0] = r[0], out[1] = r[1];
}
