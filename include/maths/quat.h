// Quaternions (x, y, z, w; identity (0, 0, 0, 1)), Euler angles and the cubic Hermite curve.
// Every step is a console FPU operation in the order the game performs it; the vector helpers
// (normalise, cross, dot) follow the vector-unit rules.
#pragma once
#include "vu0/types.h"

void Quat_SetIdentity(Quat *q);
// Rotation of angle about (x, y, z), which need not be unit length; a zero axis gives identity.
void Quat_FromAxisAngle(Quat *out, f32 x, f32 y, f32 z, f32 angle);
// Shortest rotation turning from into to, scaled by t (slerped from the identity unless t is 1).
void Quat_FromVectors(Quat *out, const Vec4 *from, const Vec4 *to, f32 t);
// qy * (qx * qz) from the axis angles.
void Quat_FromEuler(Quat *out, const Vec4 *angles);
void Quat_FromMtx(Quat *out, const Mtx44 *m);
void Quat_ToMtx(Mtx44 *out, const Quat *q);
// Euler angles (x, y, z) of a rotation matrix; out.w = 0.
void Mtx_ToEuler(Vec4 *out, const Mtx44 *m);
void Quat_ToEuler(Vec4 *out, const Quat *q);
// Hamilton product a * b; out may be a or b.
void Quat_Mul(Quat *out, const Quat *a, const Quat *b);
void Quat_Conjugate(Quat *out, const Quat *q);
void Quat_Inverse(Quat *out, const Quat *q);
// r * (q * r^-1).
void Quat_ConjugateBy(Quat *out, const Quat *q, const Quat *r);
f32 Quat_LengthSq(const Quat *q);
f32 Quat_Length(const Quat *q);
void Quat_Normalize(Quat *out, const Quat *q);
f32 Quat_GetAngle(const Quat *q);  // 2 acos(w)
// q, or the rotation about q's axis by maxAngle when q turns further.
void Quat_LimitAngle(Quat *out, const Quat *q, f32 maxAngle);
// From a (t = 0) to b (t = 1) along the shorter arc.
void Quat_Slerp(Quat *out, const Quat *a, const Quat *b, f32 t);
void Quat_SlerpIdentity(Quat *out, const Quat *q, f32 t);

// Packed form of animation tracks: three 20-bit components (the largest-magnitude one dropped
// and rebuilt), its index in bits 60..61, bits 62..63 zero.
u64 Quat_Pack(const Quat *q);
// A word with bit 62 or 63 set is damaged data: the message, then the process ends.
void Quat_Unpack(Quat *out, u64 packed);

// Cubic Hermite point in x, y, z; out.w unchanged.
void Vec3_Hermite(Vec4 *out, const Vec4 *p0, const Vec4 *p1, const Vec4 *t0, const Vec4 *t1, f32 t);
