#pragma once
#include "port/core/types.h"

// Whole vector-unit-0 sequences on host floats rounding toward zero (AVX-512), for the
// vector-unit library and its tests (apart from fpu.h, which every game file includes). Each is
// bit-equal to its steps under the default rules and returns 0 when it declined: a special value
// going in or a result out of the normal range, other rule switches, counted calls, or a CPU
// without AVX-512; the caller then runs the steps.
// The sine/cosine sequence from `angle` with vf0 and the old vf12 (lanes y, z, w): f = pi/2 -
// |angle|, f2 = f * f (vf4.x), vf6, vf7.x, vf7.w, vf12, Q, and the status bits it leaves (bits 0-1
// the last step's, 6-7 every step's).
struct FpuVuSinCos {
    u32 f, f2, vf6[4], vf7x, vf7w, vf12[4], q, flags;
};
int Port_FastVuSinCos(u32 angle, const u32 vf0[4], const u32 vf12[4], FpuVuSinCos *out);
// out[i] = ((p.x * v.x + p.y * v.y) + one3 * (p.z * v.z)) + one3 * p.w for the n (at most 16)
// points v = pos[i * stride .. + 2].
int Port_FastVuPlaneDist(const u32 plane[4], u32 one3, const u32 *pos, int stride, int n, u32 *out);
// out[i] = (dx * dx + dy * dy) + one3 * (dz * dz) with d = p - q lane by lane, for the n (at most
// 16) points q = pts[i * stride .. + 2].
int Port_FastVuDistSq(const u32 p[3], u32 one3, const u32 *pts, int stride, int n, u32 *out);
// Vec3_Normalize's steps: t = v * v, d = (tx + ty) + one3 * tz, len = zero0 + sqrt(d), q = one0 /
// len; out = (x * q, y * q, z * q, one0 - one0).
int Port_FastVuNormalize(const u32 v[3], u32 one3, u32 zero0, u32 one0, u32 out[4]);
// Vec3_ScaleAdd's steps: out = dir * s + base * one0 on x, y, z.
int Port_FastVuScaleAdd(const u32 dir[3], const u32 base[3], u32 s, u32 one0, u32 out[3]);
// The perspective step of n products p[4i..4i+3]: q = one / w, then xyzq[4i..] = (x * q, y * q,
// z * q, q); with uv, stq[4i..4i+3] = (u * q, v * q, qz * q, 0). The outputs may be partly
// written when it declines.
int Port_FastVuPerspective(u32 one, const u32 *p, const u32 *uv, u32 qz, int n, u32 *xyzq, u32 *stq);
// Whether the vector-unit rules are the default ones and calls are not being counted.
int Fpu_VuRulesFast();
