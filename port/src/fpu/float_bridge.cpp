// The double bridge: soft-float double entry points on 64-bit patterns, computed with the
// host's IEEE doubles (the console's doubles were software IEEE too). Nothing here applies
// the console's single-float rules.
#include <bit>
#include <cmath>

#include "port/fpu/fpu.h"

namespace {
inline double D(u64 x) { return std::bit_cast<double>(x); }
inline u64 B(double x) { return std::bit_cast<u64>(x); }
inline int Compare(u64 a, u64 b) {
    double x = D(a), y = D(b);
    return x < y ? -1 : (x > y ? 1 : 0);  // an unordered pair compares equal
}
}  // namespace

u64 __adddf3(u64 a, u64 b) { return B(D(a) + D(b)); }
u64 __subdf3(u64 a, u64 b) { return B(D(a) - D(b)); }
u64 __muldf3(u64 a, u64 b) { return B(D(a) * D(b)); }
u64 __divdf3(u64 a, u64 b) { return B(D(a) / D(b)); }
u64 __negdf2(u64 a) { return a ^ 0x8000000000000000ull; }
u64 __extendsfdf2(u32 a) { return B((double)std::bit_cast<float>(a)); }
u32 __truncdfsf2(u64 a) { return std::bit_cast<u32>((float)D(a)); }

int __fixdfsi(u64 a) {
    double x = D(a);
    if (!(x > -2147483649.0 && x < 2147483648.0)) return (int)0x80000000u;  // NaN or out of range
    return (int)x;
}

unsigned __fixunsdfsi(u64 a) {
    double x = D(a);
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    return (unsigned)(u64)(s64)x;  // through a 64-bit integer: -1.5 gives 0xFFFFFFFF
}

u64 __floatsidf(int i) { return B((double)i); }
u64 __floatunsidf(unsigned u) { return B((double)u); }

int __eqdf2(u64 a, u64 b) { return Compare(a, b); }
int __nedf2(u64 a, u64 b) { return Compare(a, b); }
int __ltdf2(u64 a, u64 b) { return Compare(a, b); }
int __ledf2(u64 a, u64 b) { return Compare(a, b); }
int __gtdf2(u64 a, u64 b) { return Compare(a, b); }
int __gedf2(u64 a, u64 b) { return Compare(a, b); }
int __unorddf2(u64 a, u64 b) { return std::isnan(D(a)) || std::isnan(D(b)); }
