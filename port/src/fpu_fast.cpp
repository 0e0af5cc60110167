// Fast toward-zero float operations: the default add and multiply through host doubles, and
// the vector-unit-0 matrix apply. Each gives exactly the bits of the integer cores.
#include <bit>

#include "fpu_core.h"
#include "port/fpu.h"

u32 Port_FastMul(u32 a, u32 b) { return fpu::FastMul(a, b); }
u32 Port_FastAdd(u32 a, u32 b) { return fpu::FastAdd(a, b); }

namespace {

typedef double V2d __attribute__((vector_size(16)));
typedef s64 V2l __attribute__((vector_size(16)));
typedef u64 V2u __attribute__((vector_size(16)));
typedef u32 V4u __attribute__((vector_size(16)));

constexpr s64 kAbs = 0x7FFFFFFFFFFFFFFFll;
constexpr s64 kKeep24 = (s64)fpu::kDoubleKeep24;
constexpr s64 kUnit24 = 1ll << 29;  // one unit of the 24th significant bit

inline V2l Bits(V2d x) { return (V2l)x; }
inline V2d Dbl(V2l x) { return (V2d)x; }

// Lanes that are non-zero and outside the single-float normal range (double exponent
// 897..1150); all ones there.
inline V2l OutOfRange(V2l x) {
    V2l a = x & kAbs, e = a >> 52;
    return (a != 0) & ((e < 897) | (e > 1150));
}

// Two lanes of x + y by the console add, toward zero, for terms already cut to 24 bits. With
// exponents at most 28 apart the double sum is exact; further apart the smaller term only
// takes the larger one unit toward zero when the signs differ.
inline V2l Sum(V2l x, V2l y, V2l &bad) {
    V2l ax = x & kAbs, ay = y & kAbs;
    V2l d = (ax >> 52) - (ay >> 52);
    V2l ad = d < 0 ? -d : d;
    V2l bigIsX = ax >= ay;
    V2l big = bigIsX ? x : y, smallAbs = bigIsX ? ay : ax;
    V2l far = (ad > 28) & (smallAbs != 0);
    V2l differ = (x ^ y) < 0;
    V2l exact = Bits(Dbl(x) + Dbl(y)) & kKeep24;
    V2l r = far ? (V2l)((V2u)big - (V2u)(differ & kUnit24)) : exact;
    bad |= OutOfRange(r);
    return r;
}

// m[r][i..i+1] * v[r], cut to 24 bits.
inline V2l Product(const u32 *row, u32 vr, V2l &bad) {
    V2d a = {(double)std::bit_cast<float>(row[0]), (double)std::bit_cast<float>(row[1])};
    double s = (double)std::bit_cast<float>(vr);
    V2l p = Bits(a * s) & kKeep24;
    bad |= OutOfRange(p);
    return p;
}

inline V4u Special(V4u q) {
    V4u e = (q >> 23) & 0xFF;
    return (e == 255) | ((e == 0) & ((q & 0x7FFFFF) != 0));
}

}  // namespace

int Port_FastMtxApply(const u32 m[16], const u32 v[4], u32 out[4]) {
    V4u rows[4], vec;
    __builtin_memcpy(rows, m, sizeof rows);
    __builtin_memcpy(&vec, v, sizeof vec);
    V4u special = Special(vec) | Special(rows[0]) | Special(rows[1]) | Special(rows[2]) | Special(rows[3]);
    if ((special[0] | special[1] | special[2] | special[3]) != 0) return 0;  // denormal, inf or NaN

    V2l bad = {0, 0};
    V2l lo = Product(&m[0], v[0], bad), hi = Product(&m[2], v[0], bad);
    for (int r = 1; r < 4; r++) {
        lo = Sum(lo, Product(&m[r * 4], v[r], bad), bad);
        hi = Sum(hi, Product(&m[r * 4 + 2], v[r], bad), bad);
    }
    if ((bad[0] | bad[1]) != 0) return 0;
    V2d dlo = Dbl(lo), dhi = Dbl(hi);
    out[0] = std::bit_cast<u32>((float)dlo[0]);
    out[1] = std::bit_cast<u32>((float)dlo[1]);
    out[2] = std::bit_cast<u32>((float)dhi[0]);
    out[3] = std::bit_cast<u32>((float)dhi[1]);
    return 1;
}
