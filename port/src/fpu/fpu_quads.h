// Quadword moves of the 512-bit fast paths (fpu_fast.cpp, fpu_vu_seq.cpp), for points their
// callers have just written as quadwords or lanes.
#pragma once
#include <immintrin.h>

#include "port/core/types.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

namespace fpuquads {
// `rows` quadwords from p in one register (the rest zero), a quadword at a time; `pairs` loads only
// each quadword's first two words. One wide load over several quadword stores waits for all of
// them to reach the cache instead of taking them from the store buffer.
inline __m512i Quads16(const u32 *p, int rows, bool pairs = false) {
    const auto q = [p, pairs](int k) {
        const auto *a = reinterpret_cast<const __m128i *>(p + 4 * k);
        return pairs ? _mm_loadl_epi64(a) : _mm_loadu_si128(a);
    };
    __m512i r = _mm512_zextsi128_si512(q(0));
    if (rows > 1) r = _mm512_inserti32x4(r, q(1), 1);
    if (rows > 2) r = _mm512_inserti32x4(r, q(2), 2);
    if (rows > 3) r = _mm512_inserti32x4(r, q(3), 3);
    return r;
}

// The first `rows` quadwords of v: four as one unmasked store, which a store buffer hands on to
// the quadword loads that follow (a masked wide store is not handed on); fewer masked.
inline void StoreQuads16(u32 *p, __m512i v, int rows) {
    if (rows == 4) _mm512_storeu_si512(p, v);
    else _mm512_mask_storeu_epi32(p, (__mmask16)((1u << (4 * rows)) - 1), v);
}
}  // namespace fpuquads

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
