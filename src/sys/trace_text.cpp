/*
 * Formats a number from its rounded hundredths: -1.5 gives -1.50, while -0.001 gives 0.00 without
 * a minus.
 */
#include "sys/trace_text.h"

#include <cstdio>

const char *Trace_Hundredths(f32 v, char *buf, size_t n) {
    f64 x = f64::fromF32(v) * f64::fromInt(100);
    const bool neg = x < f64::fromInt(0);
    if (neg) x = -x;
    const long long c = (x + F64(0x3FE0000000000000)).toInt();
    std::snprintf(buf, n, "%s%lld.%02lld", neg && c ? "-" : "", c / 100, c % 100);
    return buf;
}
