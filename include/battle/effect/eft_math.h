// Effect geometry: angle wrap, frames from directions, tangent frames, curves, rotation about an
// axis, and projectile aim and homing. All console-exact floats in a fixed order: effect positions
// feed the hit records and so the outcome of a battle.
#pragma once
#include "battle/effect/eft_hit_types.h"

// Effect data gives times in seconds; effect timers count 30 steps to the second.
constexpr f32 kEftStepsPerSec = F32(0x41F00000);  // 30

// Into (-pi, pi]: pi itself gives -pi and -pi gives pi (pi is the float below the true value).
f32 EftMath_WrapAngle(f32 a);
// a < b by the float compare's rule written inline (sign and magnitude read as one signed
// integer, so +0 == -0; the console has no NaNs), for per-item steps where each compare was a call.
inline int EftMath_CmpKey(f32 v) {
    return (v.bits & 0x80000000u) ? -static_cast<int>(v.bits & 0x7FFFFFFFu) : static_cast<int>(v.bits);
}
inline bool EftMath_Lt(f32 a, f32 b) { return EftMath_CmpKey(a) < EftMath_CmpKey(b); }
// a x b, but a product by one of a normal float is that float (exact under any rounding rule):
// per-item steps often multiply by a one (no flicker, no pulse, a whole fade).
inline f32 EftMath_MulOne(f32 a, f32 b) {
    const auto normal = [](f32 v) { return (v.bits & 0x7F800000u) != 0 && (v.bits & 0x7F800000u) != 0x7F800000u; };
    if (b.bits == kOne.bits && normal(a)) return a;
    if (a.bits == kOne.bits && normal(b)) return b;
    return a * b;
}
// v held to [lo, hi] as `v < lo ? lo : v > hi ? hi : v`.
inline f32 EftMath_Clamp(f32 v, f32 lo, f32 hi) { return EftMath_Lt(v, lo) ? lo : EftMath_Lt(hi, v) ? hi : v; }
// Frame with block 2 along dir, then rotated about z by roll; 0 (out untouched) for a zero dir.
int EftMath_MtxFromDir(EftMtx *out, const EftVec *dir, f32 roll);
void EftMath_CalcTangentFrame(EftMtx *out, const EftVec pos[3], const EftVec uv[3]);
// Quadratic through p0, p1, p2 at t = 0, 1, 2 (w = 1).
void EftMath_Spline3(EftVec *out, const EftVec p[3], f32 t);
// Quadratic through p0, p1, p2 at t = -1, 0, 1.
void EftMath_Spline3B(EftVec *out, const EftVec p[3], f32 t);
void EftMath_CatmullRom(EftVec *out, const EftVec p[4], f32 t);
void EftMath_Bezier(EftVec *out, const EftVec p[4], f32 t);
void EftMath_TcbSpline(EftVec *out, const EftVec p[4], f32 t, f32 tension, f32 bias, f32 continuity);
// Rodrigues rotation of v about a unit axis; out.w = v.w.
void EftMath_RotateAboutAxis(EftVec *out, const EftVec *v, const EftVec *axis, f32 angle);

// Direction toward the locked-on opponent (pitch within 45 degrees) or along the facing; returns 1.
int EftAim_GetDir(EftVec *out, const EftVec *from, int objId);
// As GetDir, but a source whose definition keeps its aim keeps the first one; an aim more than
// about 60 degrees off the facing falls back to the facing. Returns 1.
int EftAim_GetDirKeep(EftHitSrc *src, EftVec *out, const EftVec *from, int objId);
// One frame of homing: dir (normalised in place) turned toward the opponent's lead point by at
// most maxTurn; a target behind keeps the direction.
void EftAim_Home(EftVec *out, const EftVec *pos, EftVec *dir, int objId, f32 speed, f32 maxTurn);
