// The match log's coder on 512-bit vectors: the same bytes as the plain coder in net_watch.cpp,
// without a branch that depends on the input. Blocks of up to 64 ticks are compared against the
// tick before them as one byte stream (a bit per byte), each tick's 36 bits are gathered into a
// lane to learn which sides changed, and only the changed ticks are then visited, each writing
// its run byte, flag and data at fixed places (a following tick overwrites the spare bytes).
// When a block's ticks all fit, the next block's compares are issued before its walk: they use
// the vector unit and the loads while the walk stores, and a misjudged end of the walk does not
// throw them away.
// The vector headers' "undefined" values read as uninitialised to an optimised, checked build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "netplay/net_watch_internal.h"

namespace {
constexpr u32 kBlock = 64;
constexpr u8 kRunBit = 0x80;
// A changed tick writes at most its run byte, its flag and 36 bytes of data.
constexpr int kTickMost = 2 + kSpecRecord;

// Where tick i of a block starts, from the block's first record.
struct RecordStarts {
    alignas(64) u16 at[kBlock];
    constexpr RecordStarts() : at() {
        for (u32 i = 0; i < kBlock; i++) at[i] = static_cast<u16>(i * kSpecRecord);
    }
};
constexpr RecordStarts kRecordStarts{};

// Lane t of a gather takes the 8 bytes of the bit map that hold tick t's 36 bits (at bit 36t:
// from the lane's bit 0 for an even t, bit 4 for an odd one).
alignas(64) constexpr u8 kGather[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  4,  5,  6,  7,  8,  9,  10, 11, 9,  10, 11, 12, 13, 14,
    15, 16, 13, 14, 15, 16, 17, 18, 19, 20, 18, 19, 20, 21, 22, 23, 24, 25, 22, 23, 24, 25,
    26, 27, 28, 29, 27, 28, 29, 30, 31, 32, 33, 34, 31, 32, 33, 34, 35, 36, 37, 38,
};
}  // namespace

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt")
#endif

namespace {
// The changed sides of the n ticks from blk against the tick before each (a bit per tick in *a
// for side 0, *b for side 1); map is the bit map's room.
inline __attribute__((always_inline)) void SidesChanged(const u8 *blk, u32 n, u64 *map, u64 *a, u64 *b) {
    // Bit j of the map: byte j of the block differs from the byte a record (9 words) before.
    const __m512i sideA = _mm512_set_epi64(0x3FFFFull << 4, 0x3FFFF, 0x3FFFFull << 4, 0x3FFFF, 0x3FFFFull << 4, 0x3FFFF,
                                           0x3FFFFull << 4, 0x3FFFF);
    const __m512i sideB = _mm512_slli_epi64(sideA, kNetPad);
    const __m512i gather = _mm512_load_si512(kGather);
    const u32 bytes = n * kSpecRecord, whole = bytes / 64;
    __m512i before = _mm512_maskz_loadu_epi8(~0ull << (64 - kSpecRecord), blk - 64);
#pragma GCC unroll 4
    for (u32 c = 0; c < whole; c++) {
        const __m512i cur = _mm512_loadu_si512(blk + 64 * c);
        map[c] = _mm512_cmpneq_epi8_mask(cur, _mm512_alignr_epi32(cur, before, 16 - kSpecRecord / 4));
        before = cur;
    }
    if (bytes % 64) {
        const __mmask64 m = _bzhi_u64(~0ull, bytes % 64);
        const __m512i cur = _mm512_maskz_loadu_epi8(m, blk + 64 * whole);
        map[whole] = _mm512_mask_cmpneq_epi8_mask(m, cur, _mm512_alignr_epi32(cur, before, 16 - kSpecRecord / 4));
    }
    // The gathers below read up to a line past the map's last bit.
    _mm512_storeu_si512(map + (bytes + 63) / 64, _mm512_setzero_si512());
    // Which sides changed, eight ticks at a time.
    alignas(8) u8 sideBits[2][8] = {};
#pragma GCC unroll 8
    for (u32 g = 0; g < kBlock; g += 8) {
        if (g >= n) break;
        const __m512i w = _mm512_loadu_si512(reinterpret_cast<const u8 *>(map) + g / 8 * kSpecRecord);
        const __m512i ticks = _mm512_permutexvar_epi8(gather, w);
        sideBits[0][g / 8] = _mm512_test_epi64_mask(ticks, sideA);
        sideBits[1][g / 8] = _mm512_test_epi64_mask(ticks, sideB);
    }
    memcpy(a, sideBits[0], 8);
    memcpy(b, sideBits[1], 8);
    if (n < kBlock) {
        *a = _bzhi_u64(*a, n);
        *b = _bzhi_u64(*b, n);
    }
}

// A block's per-tick tables, from the vectors.
struct TickTables {
    const u8 *blk, *flag, *size, *runBefore;
    const u16 *from;
};

// Codes changed tick i of a block at o after the changed tick lastI (which becomes i); returns
// where the next tick goes. The run byte is written always and kept only after a still tick.
inline __attribute__((always_inline)) u8 *CodeTick(const TickTables &t, u8 *o, u32 i, u32 &lastI) {
    *o = static_cast<u8>(kRunBit + (i - lastI - 2));
    lastI = i;
    o += t.runBefore[i];
    *o = t.flag[i];
    const u8 *src = t.blk + t.from[i];
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 1), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src)));
    u32 tail;
    memcpy(&tail, src + 32, 4);
    memcpy(o + 33, &tail, 4);
    return o + t.size[i];
}

// How many ticks the block from `base` compares: fewer near a full packet.
inline u32 BlockTicks(u32 base, u32 limit, int pos, int cap) {
    u32 want = kBlock;
    if (base > 1) {
        const u32 perTick = std::max<u32>(1, static_cast<u32>(pos - 1 - kSpecRecord) / (base - 1));
        want = std::min<u32>(kBlock, static_cast<u32>(cap - pos) / perTick + 4);
    }
    return std::min<u32>(want, limit - base);
}
}  // namespace

u32 SpecCodec_EncodeWide(const u8 *recs, u32 count, u32 limit, u8 *out, int cap, int *at) {
    int pos = *at;
    u32 last = 0;  // the last tick coded
    if (cap < pos + kTickMost) return 1;
    const int posFast = cap - kTickMost;
    // A tick's data is copied as 36 bytes from up to 18 past its start: only ticks with a record
    // after them are coded here.
    const u32 dataEnd = count - 1;
    alignas(64) u64 map[kBlock * kSpecRecord / 64 + 8];
    alignas(64) u16 from[kBlock];
    alignas(64) u8 flag[kBlock], size[kBlock], runBefore[kBlock];
    u32 base = 1, n = BlockTicks(1, limit, pos, cap);
    u64 a, b;
    if (base < limit) SidesChanged(recs + kSpecRecord, n, map, &a, &b);
    while (base < limit) {
        const u8 *blk = recs + static_cast<size_t>(base) * kSpecRecord;
        u64 changed = a | b;
        const u32 nextBase = base + n;
        if (!changed) {
            base = nextBase;
            if (base < limit) {
                n = BlockTicks(base, limit, pos, cap);
                SidesChanged(recs + static_cast<size_t>(base) * kSpecRecord, n, map, &a, &b);
            }
            continue;
        }
        // The block's tables: each tick's flag, its flag and data bytes, where its data starts.
        {
            const __m512i va = _mm512_movm_epi8(a), vb = _mm512_movm_epi8(b), pad = _mm512_set1_epi8(kNetPad);
            _mm512_store_si512(flag, _mm512_or_si512(_mm512_and_si512(va, _mm512_set1_epi8(1)),
                                                     _mm512_and_si512(vb, _mm512_set1_epi8(2))));
            _mm512_store_si512(size, _mm512_add_epi8(_mm512_set1_epi8(1), _mm512_add_epi8(_mm512_and_si512(va, pad),
                                                                                          _mm512_and_si512(vb, pad))));
            // A tick's data starts at its record, or past side 0 when only side 1 changed.
            const __m512i lo = _mm512_cvtepi8_epi16(_mm512_castsi512_si256(va));
            const __m512i hi = _mm512_cvtepi8_epi16(_mm512_extracti64x4_epi64(va, 1));
            const __m512i wpad = _mm512_set1_epi16(kNetPad);
            _mm512_store_si512(from,
                               _mm512_add_epi16(_mm512_load_si512(kRecordStarts.at), _mm512_andnot_si512(lo, wpad)));
            _mm512_store_si512(
                from + 32, _mm512_add_epi16(_mm512_load_si512(kRecordStarts.at + 32), _mm512_andnot_si512(hi, wpad)));
        }
        // The block's first change may follow a still stretch longer than a run byte holds.
        {
            const u32 k = base + static_cast<u32>(_tzcnt_u64(changed));
            u32 still = k - last - 1;
            const int runs = static_cast<int>((still + kSpecRunMax - 1) / kSpecRunMax);
            if (pos + runs > posFast || k >= dataEnd) {
                *at = pos;
                return last + 1;
            }
            if (still > kSpecRunMax) {
                const u32 full = (still - 1) / kSpecRunMax;
                memset(out + pos, 0xFF, full);
                pos += static_cast<int>(full);
                still -= full * kSpecRunMax;
                last = k - 1 - still;
            }
        }
        const u64 runMask = changed & ~((changed << 1) | (last == base - 1 ? 1u : 0u));
        _mm512_store_si512(runBefore, _mm512_and_si512(_mm512_movm_epi8(runMask), _mm512_set1_epi8(1)));
        const u32 stop = dataEnd - base;
        const u64 late = stop < kBlock ? changed & (~0ull << stop) : 0;
        changed &= ~late;
        const u32 bytesAll = static_cast<u32>(_mm_popcnt_u64(changed) + _mm_popcnt_u64(runMask & changed) +
                                              kNetPad * (_mm_popcnt_u64(a & changed) + _mm_popcnt_u64(b & changed)));
        // Its changed ticks write at least 19 bytes each: when the last one starts by posFast, so
        // does every one, none needs the check, and the next block's compares go ahead of the walk.
        const bool whole = pos + static_cast<int>(bytesAll) - (1 + kNetPad) <= posFast;
        u64 nextA = 0, nextB = 0;
        u32 nextN = 0;
        const bool ahead = whole && !late && nextBase < limit;
        if (ahead) {
            nextN = BlockTicks(nextBase, limit, pos + static_cast<int>(bytesAll), cap);
            SidesChanged(recs + static_cast<size_t>(nextBase) * kSpecRecord, nextN, map, &nextA, &nextB);
        }
        u32 lastI = last - base;  // below the block wraps: only differences are used
        bool full = false;
        u8 *o = out + pos;
        const TickTables tables{blk, flag, size, runBefore, from};
        if (whole) {
            for (; changed; changed = _blsr_u64(changed))
                o = CodeTick(tables, o, static_cast<u32>(_tzcnt_u64(changed)), lastI);
        } else {
            while (changed) {
                const u32 i = static_cast<u32>(_tzcnt_u64(changed));
                changed = _blsr_u64(changed);
                if (o - out > posFast) {
                    full = true;
                    break;
                }
                o = CodeTick(tables, o, i, lastI);
            }
        }
        pos = static_cast<int>(o - out);
        last = base + lastI;
        if (full || late) {
            *at = pos;
            return last + 1;
        }
        base = nextBase;
        if (ahead) {
            n = nextN;
            a = nextA;
            b = nextB;
        } else if (base < limit) {
            n = BlockTicks(base, limit, pos, cap);
            SidesChanged(recs + static_cast<size_t>(base) * kSpecRecord, n, map, &a, &b);
        }
    }
    // Every tick was compared: the still ticks after the last change are runs.
    const u32 still = limit - 1 - last;
    const int runs = static_cast<int>((still + kSpecRunMax - 1) / kSpecRunMax);
    if (still && pos + runs <= cap) {
        memset(out + pos, 0xFF, static_cast<size_t>(runs - 1));
        out[pos + runs - 1] = static_cast<u8>(kRunBit | ((still - 1) % kSpecRunMax));
        pos += runs;
        last = limit - 1;
    }
    *at = pos;
    return last + 1;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
