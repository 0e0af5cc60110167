// Small console-float vector helpers shared by the fighter's movement, placement and opponent
// files (x, y, z only unless a name says otherwise; w of results is 0 unless kept).
#pragma once
#include "port/fpu/f32.h"
#include "port/fpu/mathf.h"
#include "vu0/types.h"

namespace fv {
inline Vec4 Sub(const Vec4 &a, const Vec4 &b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, kZero}; }
inline Vec4 Add(const Vec4 &a, const Vec4 &b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, kZero}; }
inline Vec4 Scale(const Vec4 &a, f32 s) { return Vec4{a.x * s, a.y * s, a.z * s, kZero}; }
inline f32 Dot(const Vec4 &a, const Vec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline f32 Len(const Vec4 &a) { return Port_sqrtf(Dot(a, a)); }
inline f32 LenXZ(const Vec4 &a) { return Port_sqrtf(a.x * a.x + a.z * a.z); }
inline Vec4 Flat(const Vec4 &a) { return Vec4{a.x, kZero, a.z, kZero}; }
// The unit vector, or the vector unchanged when its length is not above `eps`.
inline Vec4 Norm(const Vec4 &a, f32 eps) {
    f32 l = Len(a);
    return l > eps ? Scale(a, kOne / l) : a;
}
// pos += d keeping w 1.0.
inline void Move(Vec4 &pos, const Vec4 &d) {
    pos.x += d.x, pos.y += d.y, pos.z += d.z;
    pos.w = kOne;
}
inline f32 Abs(f32 v) { return v < kZero ? -v : v; }
}  // namespace fv
