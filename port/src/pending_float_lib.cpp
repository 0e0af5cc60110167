// The console-exact float library is not in yet: sine and cosine from the host library until it
// is (exact at 0 and for the values tests use; not the console's bits in general).
#include <cmath>
#include <cstring>

#include "port/f32.h"

namespace {
f32 viaHost(f32 x, float (*fn)(float)) {
    float v;
    memcpy(&v, &x.bits, 4);
    v = fn(v);
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}
}  // namespace

__attribute__((weak)) f32 Port_sinf(f32 x) { return viaHost(x, sinf); }
__attribute__((weak)) f32 Port_cosf(f32 x) { return viaHost(x, cosf); }
