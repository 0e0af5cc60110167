// Whole vector-unit-0 sequences on host single floats that round toward zero, for the hot ones
// the library runs per effect item: the sine/cosine polynomial, a plane distance over a polygon,
// the perspective step of projected points, a normalisation and a scaled add. With normal (or
// zero) operands and results, the host's toward-zero add, multiply, divide and square root give
// exactly the console's truncated results, including its signed zeros and its overflow to the
// largest float. Anything else (a denormal or exponent 255 going in, a host denormal coming out
// where the console flushes, a division by zero, other rule switches, counted calls) declines,
// and the caller runs its steps. The rounding is carried by each AVX-512 instruction ({rz-sae}),
// so MXCSR is left alone; without AVX-512 these decline too.
#include <immintrin.h>

#include "fpu_core.h"
#include "fpu_quads.h"
#include "port/fpu/fpu.h"
#include "port/fpu/vu_seq.h"

namespace {

const bool kHaveAvx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));

// Operands the host would read differently from the console: a denormal (the console reads 0) or
// exponent 255 (the console reads the largest float).
inline u32 Irregular(u32 x) {
    u32 e = x & 0x7F800000u;
    return (e == 0x7F800000u) | ((e == 0) & ((x & fpu::kFracMask) != 0));
}

// Z and S of one result lane.
inline u32 LaneFlags(u32 r) { return ((r & 0x7FFFFFFFu) == 0) | (r >> 31) << 1; }

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

constexpr int kRz = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;

inline __m128 Lane(u32 x) { return _mm_castsi128_ps(_mm_cvtsi32_si128((int)x)); }

// The sequence's values stay in vector registers (one float in the low lane): each step's
// result is also kept, and the range check and the flags are taken from the kept steps at the
// end, off the chain of dependent steps.
inline __m128 Add1(__m128 a, __m128 b) { return _mm_add_round_ss(a, b, kRz); }
inline __m128 Sub1(__m128 a, __m128 b) { return _mm_sub_round_ss(a, b, kRz); }
inline __m128 Mul1(__m128 a, __m128 b) { return _mm_mul_round_ss(a, b, kRz); }

// The low lanes of four scalar steps as one register, and whether any of its lanes is a denormal.
inline __m128i Pack4(__m128 a, __m128 b, __m128 c, __m128 d) {
    return _mm_castps_si128(_mm_movelh_ps(_mm_unpacklo_ps(a, b), _mm_unpacklo_ps(c, d)));
}
inline bool AnyDenormal4(__m128i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i e0 = _mm_cmpeq_epi32(_mm_and_si128(x, _mm_set1_epi32(0x7F800000)), zero);
    const __m128i f0 = _mm_cmpeq_epi32(_mm_and_si128(x, _mm_set1_epi32((int)fpu::kFracMask)), zero);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(f0, e0))) != 0;
}

// Slots of the sine/cosine steps' results, in step order; the last step's is kSlotLastStep.
enum SinCosSlot {
    kSlotCos0 = 0,      // vf12.x = f
    kSlotF2 = 1,        // vf4.x = f * f
    kSlotZeros = 2,     // vf12.yzw * vf0.x (3)
    kSlotCf = 5,        // vf6 = c * f (4)
    kSlotDeg3 = 9,      // (4)
    kSlotDeg5 = 13,     // (3)
    kSlotSum3 = 16,
    kSlotDeg7 = 17,     // (2)
    kSlotSum5 = 19,
    kSlotDeg9 = 20,
    kSlotSum7 = 21,
    kSlotSum9 = 22,
    kSlotCos = 23,      // vf12.xy (2)
    kSlotCos2 = 25,
    kSlotSin2 = 26,
    kSlotSinAbs = 27,
    kSlotLastStep = 28,
    kSlotF = 29,        // not steps of the unit: checked for range only
    kSlotQ = 30,
    kSlots = 32,
};

// Sixteen slots: which are +-0, which have the sign set, which are denormals.
inline void SlotMasks(__m512i x, u32 &zeros, u32 &signs, u32 &denormals) {
    const __m512i zero = _mm512_setzero_si512();
    zeros = _mm512_cmpeq_epi32_mask(_mm512_and_si512(x, _mm512_set1_epi32(0x7FFFFFFF)), zero);
    signs = _mm512_cmplt_epi32_mask(x, zero);
    denormals = _mm512_cmpeq_epi32_mask(_mm512_and_si512(x, _mm512_set1_epi32(0x7F800000)), zero) &
                _mm512_cmpneq_epi32_mask(_mm512_and_si512(x, _mm512_set1_epi32((int)fpu::kFracMask)), zero);
}

int SinCos(u32 angle, const u32 vf0[4], const u32 vf12[4], FpuVuSinCos *out) {
    static const u32 kCoeffs[4] = {0x362E9C14, 0xB94FB21F, 0x3C08873E, 0xBE2AAAA4};
    const u32 in = Irregular(angle) | Irregular(vf0[0]) | Irregular(vf0[1]) | Irregular(vf0[3]) |
                   Irregular(vf12[1]) | Irregular(vf12[2]) | Irregular(vf12[3]);
    if (in) return 0;
    // Each step's register by slot; gathered into two wide registers at the end (lane stores and
    // a wide load over them would wait for the stores to reach the cache).
    __m128 kept[kSlots];
    auto keep = [&kept](int k, __m128 x) { kept[k] = x; };
    const int neg = (angle & fpu::kSign) && (angle & 0x7FFFFFFFu);
    const __m128 zx = Lane(vf0[0]), zy = Lane(vf0[1]), zw = Lane(vf0[3]);
    const __m128 f = Add1(Lane(0x3FC90FDB), Lane(neg ? angle : angle ^ fpu::kSign));
    keep(kSlotF, f);
    __m128 c12 = Add1(zx, f);
    keep(kSlotCos0, c12);
    const __m128 f2 = Mul1(f, f);
    keep(kSlotF2, f2);
    for (int i = 0; i < 3; i++) keep(kSlotZeros + i, Mul1(Lane(vf12[i + 1]), zx));
    __m128 v6[4];
    for (int i = 0; i < 4; i++) keep(kSlotCf + i, v6[i] = Mul1(Lane(kCoeffs[i]), f));
    for (int i = 0; i < 4; i++) keep(kSlotDeg3 + i, v6[i] = Mul1(v6[i], f2));
    for (int i = 0; i < 3; i++) keep(kSlotDeg5 + i, v6[i] = Mul1(v6[i], f2));
    keep(kSlotSum3, c12 = Add1(c12, v6[3]));
    keep(kSlotDeg7, v6[0] = Mul1(v6[0], f2));
    keep(kSlotDeg7 + 1, v6[1] = Mul1(v6[1], f2));
    keep(kSlotSum5, c12 = Add1(c12, v6[2]));
    keep(kSlotDeg9, v6[0] = Mul1(v6[0], f2));
    keep(kSlotSum7, c12 = Add1(c12, v6[1]));
    keep(kSlotSum9, c12 = Add1(c12, v6[0]));
    const __m128 cx = Add1(zx, c12), cy = Add1(zy, c12);
    keep(kSlotCos, cx);
    keep(kSlotCos + 1, cy);
    const __m128 c2 = Mul1(cx, cx);
    keep(kSlotCos2, c2);
    const __m128 s2 = Sub1(zw, c2);
    keep(kSlotSin2, s2);
    // The console's root reads the magnitude and gives +0 for zero.
    const __m128 q = _mm_sqrt_round_ss(_mm_setzero_ps(), _mm_and_ps(s2, _mm_castsi128_ps(_mm_cvtsi32_si128(0x7FFFFFFF))),
                                       kRz);
    keep(kSlotQ, q);
    const __m128 sa = Add1(zx, q);
    keep(kSlotSinAbs, sa);
    const __m128 sn = neg ? Sub1(zx, sa) : Add1(zx, sa);
    keep(kSlotLastStep, sn);
    kept[kSlots - 1] = _mm_setzero_ps();

    const auto half = [&kept](int k) {
        __m512i r = _mm512_zextsi128_si512(Pack4(kept[k], kept[k + 1], kept[k + 2], kept[k + 3]));
        r = _mm512_inserti32x4(r, Pack4(kept[k + 4], kept[k + 5], kept[k + 6], kept[k + 7]), 1);
        r = _mm512_inserti32x4(r, Pack4(kept[k + 8], kept[k + 9], kept[k + 10], kept[k + 11]), 2);
        return _mm512_inserti32x4(r, Pack4(kept[k + 12], kept[k + 13], kept[k + 14], kept[k + 15]), 3);
    };
    const auto slot = [&kept](int k) { return (u32)_mm_cvtsi128_si32(_mm_castps_si128(kept[k])); };
    const __m512i lo = half(0), hi = half(16);
    u32 zl, sl, dl, zh, sh, dh;
    SlotMasks(lo, zl, sl, dl);
    SlotMasks(hi, zh, sh, dh);
    if (dl | dh) return 0;
    const u32 steps = (1u << (kSlotLastStep + 1)) - 1;
    const u32 zeros = (zl | zh << 16) & steps, signs = (sl | sh << 16) & steps;
    const u32 last = LaneFlags(slot(kSlotLastStep));
    const u32 all = (zeros != 0) | (u32)(signs != 0) << 1;
    out->f = slot(kSlotF);
    out->f2 = slot(kSlotF2);
    out->vf6[0] = slot(kSlotDeg9);
    out->vf6[1] = slot(kSlotDeg7 + 1);
    out->vf6[2] = slot(kSlotDeg5 + 2);
    out->vf6[3] = slot(kSlotDeg3 + 3);
    out->vf7x = slot(kSlotSinAbs);
    out->vf7w = slot(kSlotSin2);
    out->vf12[0] = slot(kSlotLastStep);
    out->vf12[1] = slot(kSlotCos + 1);
    out->vf12[2] = slot(kSlotZeros + 1);
    out->vf12[3] = slot(kSlotZeros + 2);
    out->q = slot(kSlotQ);
    out->flags = last | all << 6;
    return 1;
}

// Sixteen lanes of floats, toward zero.
// The zero-masking forms: GCC's plain ones start from an undefined register and warn.
constexpr __mmask16 kAll = 0xFFFF;
inline __m512 Mul16(__m512 a, __m512 b) { return _mm512_maskz_mul_round_ps(kAll, a, b, kRz); }
inline __m512 Add16(__m512 a, __m512 b) { return _mm512_maskz_add_round_ps(kAll, a, b, kRz); }
inline __m512 Splat16(u32 w) { return _mm512_castsi512_ps(_mm512_set1_epi32((int)w)); }

// Lanes (of the first n) holding a denormal or exponent 255, or (results) a denormal.
inline __mmask16 Irregular16(__m512i x, __mmask16 live) {
    const __m512i e = _mm512_and_si512(x, _mm512_set1_epi32(0x7F800000));
    const __m512i frac = _mm512_and_si512(x, _mm512_set1_epi32((int)fpu::kFracMask));
    __mmask16 top = _mm512_mask_cmpeq_epi32_mask(live, e, _mm512_set1_epi32(0x7F800000));
    __mmask16 den = _mm512_mask_cmpeq_epi32_mask(live, e, _mm512_setzero_si512()) &
                    _mm512_mask_cmpneq_epi32_mask(live, frac, _mm512_setzero_si512());
    return top | den;
}
inline __mmask16 Denormal16(__m512 r, __mmask16 live) {
    const __m512i x = _mm512_castps_si512(r);
    const __m512i e = _mm512_and_si512(x, _mm512_set1_epi32(0x7F800000));
    const __m512i frac = _mm512_and_si512(x, _mm512_set1_epi32((int)fpu::kFracMask));
    return _mm512_mask_cmpeq_epi32_mask(live, e, _mm512_setzero_si512()) &
           _mm512_mask_cmpneq_epi32_mask(live, frac, _mm512_setzero_si512());
}

int PlaneDist(const u32 plane[4], u32 one3, const u32 *pos, int stride, int n, u32 *out) {
    const __mmask16 live = (__mmask16)((1u << n) - 1);
    __m512i xi, yi, zi;
    if (n == 1) {
        // One point (the clip walk's last distance): its words straight into the registers, not
        // through lane stores and a wide load that would wait for them.
        xi = _mm512_zextsi128_si512(_mm_cvtsi32_si128((int)pos[0]));
        yi = _mm512_zextsi128_si512(_mm_cvtsi32_si128((int)pos[1]));
        zi = _mm512_zextsi128_si512(_mm_cvtsi32_si128((int)pos[2]));
    } else {
        alignas(64) u32 x[16] = {}, y[16] = {}, z[16] = {};
        for (int i = 0; i < n; i++) {
            const u32 *p = pos + i * stride;
            x[i] = p[0], y[i] = p[1], z[i] = p[2];
        }
        xi = _mm512_load_si512(x), yi = _mm512_load_si512(y), zi = _mm512_load_si512(z);
    }
    if (Irregular16(xi, live) | Irregular16(yi, live) | Irregular16(zi, live)) return 0;
    if (Irregular(plane[0]) | Irregular(plane[1]) | Irregular(plane[2]) | Irregular(plane[3]) | Irregular(one3))
        return 0;
    const __m512 o = Splat16(one3);
    // d = ((px + py) + one3 * pz) + one3 * pw, each product and sum rounded on its own.
    const __m512 px = Mul16(Splat16(plane[0]), _mm512_castsi512_ps(xi));
    const __m512 py = Mul16(Splat16(plane[1]), _mm512_castsi512_ps(yi));
    const __m512 pz = Mul16(Splat16(plane[2]), _mm512_castsi512_ps(zi));
    const __m512 s0 = Add16(px, py), t = Mul16(o, pz);
    const __m512 s1 = Add16(s0, t), w = Mul16(o, Splat16(plane[3]));
    const __m512 d = Add16(s1, w);
    __mmask16 bad = Denormal16(px, live) | Denormal16(py, live) | Denormal16(pz, live) | Denormal16(s0, live) |
                    Denormal16(t, live) | Denormal16(s1, live) | Denormal16(w, live) | Denormal16(d, live);
    if (bad) return 0;
    _mm512_mask_storeu_epi32(out, live, _mm512_castps_si512(d));
    return 1;
}

// PlaneDist of one point on scalar lanes: a lone point does not pay for the sixteen-lane set-up.
int PlaneDist1(const u32 plane[4], u32 one3, const u32 pos[3], u32 *out) {
    if (Irregular(pos[0]) | Irregular(pos[1]) | Irregular(pos[2]) | Irregular(plane[0]) | Irregular(plane[1]) |
        Irregular(plane[2]) | Irregular(plane[3]) | Irregular(one3))
        return 0;
    const __m128 o = Lane(one3);
    const __m128 px = Mul1(Lane(plane[0]), Lane(pos[0])), py = Mul1(Lane(plane[1]), Lane(pos[1]));
    const __m128 pz = Mul1(Lane(plane[2]), Lane(pos[2]));
    const __m128 s0 = Add1(px, py), t = Mul1(o, pz);
    const __m128 s1 = Add1(s0, t), w = Mul1(o, Lane(plane[3]));
    const __m128 d = Add1(s1, w);
    // The eight steps gathered in registers (a wide load over lane stores would wait for them).
    if (AnyDenormal4(Pack4(px, py, pz, s0)) | AnyDenormal4(Pack4(t, s1, w, d))) return 0;
    *out = (u32)_mm_cvtsi128_si32(_mm_castps_si128(d));
    return 1;
}

inline __m512 Sub16(__m512 a, __m512 b) { return _mm512_maskz_sub_round_ps(kAll, a, b, kRz); }

int DistSq(const u32 p[3], u32 one3, const u32 *pts, int stride, int n, u32 *out) {
    alignas(64) u32 x[16] = {}, y[16] = {}, z[16] = {};
    for (int i = 0; i < n; i++) {
        const u32 *q = pts + i * stride;
        x[i] = q[0], y[i] = q[1], z[i] = q[2];
    }
    const __mmask16 live = (__mmask16)((1u << n) - 1);
    const __m512i xi = _mm512_load_si512(x), yi = _mm512_load_si512(y), zi = _mm512_load_si512(z);
    if (Irregular16(xi, live) | Irregular16(yi, live) | Irregular16(zi, live)) return 0;
    if (Irregular(p[0]) | Irregular(p[1]) | Irregular(p[2]) | Irregular(one3)) return 0;
    // d = p - q lane by lane, then ((dx * dx + dy * dy) + one3 * (dz * dz)), each step rounded.
    const __m512 dx = Sub16(Splat16(p[0]), _mm512_castsi512_ps(xi));
    const __m512 dy = Sub16(Splat16(p[1]), _mm512_castsi512_ps(yi));
    const __m512 dz = Sub16(Splat16(p[2]), _mm512_castsi512_ps(zi));
    const __m512 px = Mul16(dx, dx), py = Mul16(dy, dy), pz = Mul16(dz, dz);
    const __m512 s0 = Add16(px, py), t = Mul16(Splat16(one3), pz);
    const __m512 d = Add16(s0, t);
    __mmask16 bad = Denormal16(dx, live) | Denormal16(dy, live) | Denormal16(dz, live) | Denormal16(px, live) |
                    Denormal16(py, live) | Denormal16(pz, live) | Denormal16(s0, live) | Denormal16(t, live) |
                    Denormal16(d, live);
    if (bad) return 0;
    _mm512_mask_storeu_epi32(out, live, _mm512_castps_si512(d));
    return 1;
}

using fpuquads::Quads16;
using fpuquads::StoreQuads16;

// v's x, y, z over its length: t = v * v lane by lane, d = (tx + ty) + one3 * tz, len = zero0 +
// sqrt(|d|), q = one0 / len, then (x * q, y * q, z * q, one0 - one0). A zero length (the console's
// quotient is the largest float there) declines.
int Normalize(const u32 v[3], u32 one3, u32 zero0, u32 one0, u32 out[4]) {
    const __m512i vi = _mm512_maskz_loadu_epi32(0x7, v);
    if (Irregular16(vi, 0x7) | Irregular(one3) | Irregular(zero0) | Irregular(one0)) return 0;
    // The scalar steps' results stay in registers and are checked for range together at the end.
    const __m128 x = Lane(v[0]), y = Lane(v[1]), z = Lane(v[2]);
    const __m128 tx = Mul1(x, x), ty = Mul1(y, y), tz = Mul1(z, z);
    const __m128 s = Add1(tx, ty), u = Mul1(Lane(one3), tz), d = Add1(s, u);
    const __m128 r =
        _mm_sqrt_round_ss(_mm_setzero_ps(), _mm_and_ps(d, _mm_castsi128_ps(_mm_cvtsi32_si128(0x7FFFFFFF))), kRz);
    const __m128 len = Add1(Lane(zero0), r);
    if (((u32)_mm_cvtsi128_si32(_mm_castps_si128(len)) & 0x7FFFFFFFu) == 0) return 0;
    const __m128 q = _mm_div_round_ss(Lane(one0), len, kRz), w = Sub1(Lane(one0), Lane(one0));
    const u32 qBits = (u32)_mm_cvtsi128_si32(_mm_castps_si128(q));
    const __m512 p = Mul16(_mm512_castsi512_ps(vi), Splat16(qBits));
    // (An infinity could only come from a zero length, which declined above.)
    if (AnyDenormal4(Pack4(tx, ty, tz, s)) | AnyDenormal4(Pack4(u, d, r, len)) | AnyDenormal4(Pack4(q, w, w, w)) |
        Denormal16(p, 0x7) | ((qBits & 0x7F800000u) == 0x7F800000u))
        return 0;
    alignas(64) u32 o[16];
    _mm512_store_si512(o, _mm512_castps_si512(p));
    out[0] = o[0], out[1] = o[1], out[2] = o[2], out[3] = (u32)_mm_cvtsi128_si32(_mm_castps_si128(w));
    return 1;
}

// out = dir * s + base * one0 on x, y, z, each product and sum rounded on its own.
int ScaleAdd(const u32 dir[3], const u32 base[3], u32 s, u32 one0, u32 out[3]) {
    const __m512i ai = _mm512_maskz_loadu_epi32(0x7, dir), bi = _mm512_maskz_loadu_epi32(0x7, base);
    if (Irregular16(ai, 0x7) | Irregular16(bi, 0x7) | Irregular(s) | Irregular(one0)) return 0;
    const __m512 x = Mul16(_mm512_castsi512_ps(ai), Splat16(s));
    const __m512 y = Mul16(_mm512_castsi512_ps(bi), Splat16(one0));
    const __m512 r = Add16(x, y);
    if (Denormal16(x, 0x7) | Denormal16(y, 0x7) | Denormal16(r, 0x7)) return 0;
    alignas(64) u32 o[16];
    _mm512_store_si512(o, _mm512_castps_si512(r));
    out[0] = o[0], out[1] = o[1], out[2] = o[2];
    return 1;
}

// Four points a register: lanes 4k..4k+3 are point k's x, y, z, w.
int Perspective(u32 one, const u32 *p, const u32 *uv, u32 qz, int n, u32 *xyzq, u32 *stq) {
    const __m512 ones = _mm512_castsi512_ps(_mm512_set1_epi32((int)one));
    const __m512 qzs = _mm512_castsi512_ps(_mm512_set1_epi32((int)qz));
    const __m512i top = _mm512_set1_epi32(0x7F800000);
    if (Irregular(one) | Irregular(qz)) return 0;
    for (int k = 0; k < n; k += 4) {
        const int m = n - k < 4 ? n - k : 4;
        const __mmask16 live = (__mmask16)((1u << (4 * m)) - 1);
        const __m512i pi = Quads16(p + 4 * k, m);
        const __m512 v = _mm512_castsi512_ps(pi);
        __mmask16 bad = Irregular16(pi, live);
        const __m512 q = _mm512_maskz_div_round_ps(kAll, ones, _mm512_maskz_permute_ps(kAll, v, 0xFF), kRz);  // 1 / w, each lane
        const __m512 xyz = Mul16(v, q);
        // Division by zero gives an infinity on the host, the largest float on the console.
        bad |= Denormal16(q, live) | Denormal16(xyz, live) |
               _mm512_mask_cmpeq_epi32_mask(live, _mm512_and_si512(_mm512_castps_si512(q), top), top);
        __m512 t = _mm512_setzero_ps();
        if (uv) {
            const __m512i ui = Quads16(uv + 4 * k, m, true);
            bad |= Irregular16(ui, live & 0x3333);
            t = Mul16(_mm512_mask_blend_ps(0x4444, _mm512_castsi512_ps(ui), qzs), q);
            bad |= Denormal16(t, live & 0x7777);
        }
        if (bad) return 0;
        StoreQuads16(xyzq + 4 * k, _mm512_castps_si512(_mm512_mask_blend_ps(0x8888, xyz, q)), m);
        if (uv) StoreQuads16(stq + 4 * k, _mm512_castps_si512(t), m);
    }
    return 1;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace

int Port_FastVuSinCos(u32 angle, const u32 vf0[4], const u32 vf12[4], FpuVuSinCos *out) {
    if (!kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    return SinCos(angle, vf0, vf12, out);
}

int Port_FastVuPlaneDist(const u32 plane[4], u32 one3, const u32 *pos, int stride, int n, u32 *out) {
    if (n <= 0 || n > 16 || !kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    if (n == 1) return PlaneDist1(plane, one3, pos, out);
    return PlaneDist(plane, one3, pos, stride, n, out);
}

int Port_FastVuDistSq(const u32 p[3], u32 one3, const u32 *pts, int stride, int n, u32 *out) {
    if (n <= 0 || n > 16 || !kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    return DistSq(p, one3, pts, stride, n, out);
}

int Port_FastVuNormalize(const u32 v[3], u32 one3, u32 zero0, u32 one0, u32 out[4]) {
    if (!kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    return Normalize(v, one3, zero0, one0, out);
}

int Port_FastVuScaleAdd(const u32 dir[3], const u32 base[3], u32 s, u32 one0, u32 out[3]) {
    if (!kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    return ScaleAdd(dir, base, s, one0, out);
}

int Port_FastVuPerspective(u32 one, const u32 *p, const u32 *uv, u32 qz, int n, u32 *xyzq, u32 *stq) {
    if (n <= 0 || !kHaveAvx512 || !Fpu_VuRulesFast()) return 0;
    return Perspective(one, p, uv, qz, n, xyzq, stq);
}
