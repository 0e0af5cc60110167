// Quaternions, Euler angles and the Hermite curve, with the console FPU rules in the game's
// order of operations.
#include "maths/quat.h"

#include <cstdio>
#include <cstdlib>

#include "maths/mathf.h"
#include "port/core/quit.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

// Builds quaternions from an axis, two vectors, Euler angles or a matrix, then multiplies, blends,
// converts and packs them; a Hermite curve stands beside them. Quat_Mul(a, b) applies b first, and
// matrices act on row vectors. Euler angles turn about z, then x, then y, in both Quat_FromEuler
// and Mtx_ToEuler. Inputs are copied or results built aside before the store, so the output may
// also be an input. The grouping of sums fixes the rounding order, and regrouping can change the
// low bits.
const f32 kMtxQuatScale = F32(0x3E800000);  // 1/4 of the matrix-to-quaternion formula
const f32 kHermiteK = F32(0x40400000);      // 3 of the Hermite weight t^2 (3 - 2t)
const f32 kUnpackCentre = F32(0xBF000000);  // -0.5: packed fields are centred on zero
const f32 kTinyLen = F32(0x358637BD);      // 1e-6: zero axis length, zero sine
const f32 kTraceMin = F32(0x38D1B717);     // 1e-4: the matrix trace test
const f32 kGimbal = F32(0x3F7FF972);       // 0.9999
const f32 kGimbalNeg = F32(0xBF7FF972);
const f32 kLimitW = F32(0x3F7FFFEF);       // 0.999999
const f32 kPackScale = F32(0x3F3504F3);    // 0.70710677
const f32 kPackRange = F32(0x497FFFF0);    // 1048575.0
const f32 kUnpackStep = F32(0x35800008);   // about 1 / 1048575
const f32 kUnpackScale = F32(0x3FB504F3);  // 1.4142135

inline f32 flip(f32 a) { return F32(a.bits ^ 0x80000000u); }

void setIdentity(Quat *q) { *q = Quat{kZero, kZero, kZero, kOne}; }

f32 normSq(const Quat &q) { return (((q.x * q.x) + (q.y * q.y)) + (q.z * q.z)) + (q.w * q.w); }

// In a unit quaternion a component other than the largest lies within 0.7071 of zero, which this
// maps to 0..1048575, the range of 20 bits; 0 lands near 524287. The clamps keep a rounding
// overshoot out of the neighbouring field.
u32 packField(f32 c) {
    int v = (((c * kPackScale) + kHalf) * kPackRange).toInt();
    if (v < 0) v = 0;
    if (v > 0xFFFFF) v = 0xFFFFF;
    return (u32)v;
}

f32 unpackField(u32 v) { return ((f32::fromInt((int)v) * kUnpackStep) + kUnpackCentre) * kUnpackScale; }

}  // namespace

void Quat_SetIdentity(Quat *q) { setIdentity(q); }

void Quat_FromAxisAngle(Quat *out, f32 x, f32 y, f32 z, f32 angle) {
    f32 len = Port_sqrtf(((x * x) + (y * y)) + (z * z));
    // An axis this short has no usable direction; a longer one need not be of unit length, since
    // it is divided by len.
    if (!(len > kTinyLen)) {
        setIdentity(out);
        return;
    }
    f32 h = angle * kHalf;
    f32 s = Port_sinf(h);
    f32 inv = kOne / len;
    Quat r;
    r.x = (x * inv) * s;
    r.y = (y * inv) * s;
    r.z = (z * inv) * s;
    r.w = Port_cosf(h);
    *out = r;
}

void Quat_FromVectors(Quat *out, const Vec4 *from, const Vec4 *to, f32 t) {
    Vec4 p, q, c;
    Vec3_Normalize(&p, from);
    Vec3_Normalize(&q, to);
    Vec3_Cross(&c, &p, &q);
    f32 d = Vec3_Dot(&p, &q);
    f32 e = d + kOne;
    // s is twice the cosine of half the angle, so the cross product over s is the axis times the
    // sine of that half. From x to y, d is 0, s is 1.4142, and z and w are both 0.7071.
    f32 s = Port_sqrtf(e + e);
    f32 inv = kOne / s;
    *out = Quat{c.x * inv, inv * c.y, inv * c.z, s * kHalf};
    if (t != kOne) Quat_SlerpIdentity(out, out, t);
}

void Quat_FromEuler(Quat *out, const Vec4 *angles) {
    Vec4 a = *angles;
    Quat qx, qy, qz;
    Quat_FromAxisAngle(&qx, kOne, kZero, kZero, a.x);
    Quat_FromAxisAngle(&qy, kZero, kOne, kZero, a.y);
    Quat_FromAxisAngle(&qz, kZero, kZero, kOne, a.z);
    Quat_Mul(out, &qx, &qz);
    Quat_Mul(out, &qy, out);
}

void Quat_Mul(Quat *out, const Quat *pa, const Quat *pb) {
    Quat a = *pa, b = *pb;
    Quat r;
    r.w = (((a.w * b.w) - (a.x * b.x)) - (a.y * b.y)) - (a.z * b.z);
    r.x = (((b.w * a.x) + (a.w * b.x)) + (a.y * b.z)) - (b.y * a.z);
    r.y = (((a.w * b.y) - (a.x * b.z)) + (b.w * a.y)) + (b.x * a.z);
    r.z = (((a.x * b.y) + (a.w * b.z)) - (b.x * a.y)) + (b.w * a.z);
    *out = r;
}

void Quat_Conjugate(Quat *out, const Quat *q) { *out = Quat{flip(q->x), flip(q->y), flip(q->z), q->w}; }

void Quat_Inverse(Quat *out, const Quat *pq) {
    Quat q = *pq;
    f32 inv = kOne / normSq(q);
    *out = Quat{inv * flip(q.x), inv * flip(q.y), inv * flip(q.z), inv * q.w};
}

// Gives r * q * r^-1: the same turn as q, about its axis turned by r.
void Quat_ConjugateBy(Quat *out, const Quat *q, const Quat *r) {
    Quat tmp;
    Quat_Inverse(&tmp, r);
    Quat_Mul(&tmp, q, &tmp);
    Quat_Mul(&tmp, r, &tmp);
    *out = tmp;
}

f32 Quat_LengthSq(const Quat *q) { return normSq(*q); }
f32 Quat_Length(const Quat *q) { return Port_sqrtf(normSq(*q)); }

void Quat_Normalize(Quat *out, const Quat *pq) {
    Quat q = *pq;
    f32 inv = kOne / Port_sqrtf(normSq(q));
    *out = Quat{q.x * inv, inv * q.y, inv * q.z, inv * q.w};
}

// The result runs from 0 to 2 pi and is not the shorter way round: w = 0 gives pi, and a negative
// w gives more.
f32 Quat_GetAngle(const Quat *q) {
    f32 w = q->w;
    if (w < kMinusOne) w = kMinusOne;
    else if (w > kOne) w = kOne;
    f32 theta = Mathf_Acos(w);
    return theta + theta;
}

void Quat_LimitAngle(Quat *out, const Quat *pq, f32 maxAngle) {
    Quat q = *pq;
    // A smaller w means a larger turn. With maxAngle 1 the cosine is 0.8776, so w = 0.7071 (90
    // degrees) is cut to 1 radian and w = 0.95 passes. Near |w| = 1 the vector part is too short
    // to give an axis.
    if (Port_fabsf(maxAngle) < kMathfPi && Port_fabsf(q.w) <= kLimitW && !(Port_cosf(maxAngle * kHalf) < q.w)) {
        Quat_FromAxisAngle(out, q.x, q.y, q.z, maxAngle);
        return;
    }
    *out = q;
}

void Quat_Slerp(Quat *out, const Quat *pa, const Quat *pb, f32 t) {
    Quat a = *pa, b = *pb;
    f32 xx = a.x * b.x, zz = a.z * b.z, ww = a.w * b.w;
    f32 d = ((xx + (a.y * b.y)) + zz) + ww;
    // A quaternion and its negative are the same rotation, so flipping b takes the shorter way.
    if (d < kZero) {
        for (int k = 0; k < 4; k++) b[k] = flip(b[k]);
        // xx, zz and ww still hold the products with b before the flip, so they are subtracted,
        // while y is multiplied anew.
        d = (((a.y * b.y) - xx) - zz) - ww;
    }
    f32 c = d > kOne ? kOne : d;
    // The same end as below without the library calls: the arc cosine of one is +0, its sine +0.
    if (c.bits == kOne.bits) {
        *out = a;
        return;
    }
    f32 theta = Mathf_Acos(c);
    f32 s = Port_sinf(theta);
    if (s < kTinyLen) {
        *out = a;
        return;
    }
    f32 inv = kOne / s;
    f32 s0 = inv * Port_sinf((kOne - t) * theta);
    f32 s1 = inv * Port_sinf(t * theta);
    Quat r;
    for (int k = 0; k < 4; k++) r[k] = (s0 * a[k]) + (s1 * b[k]);
    *out = r;
}

// Blends from the identity towards q. For 90 degrees about z and t = 0.5, theta is 45 degrees, s0
// and s1 are 0.5412, and the result has z 0.3827 and w 0.9239, a turn of 45 degrees.
void Quat_SlerpIdentity(Quat *out, const Quat *pq, f32 t) {
    Quat q = *pq;
    f32 c = Port_fabsf(q.w);
    if (c > kOne) c = kOne;
    f32 theta = Mathf_Acos(c);
    f32 s = Port_sinf(theta);
    if (s < kTinyLen) {
        setIdentity(out);
        return;
    }
    f32 inv = kOne / s;
    f32 s0 = inv * Port_sinf((kOne - t) * theta);
    f32 s1 = inv * Port_sinf(t * theta);
    *out = Quat{q.x * s1, s1 * q.y, s1 * q.z, s0 + (s1 * q.w)};
}

void Quat_ToMtx(Mtx44 *out, const Quat *pq) {
    Quat q = *pq;
    // Supplies the fourth row and column, which the lines below leave alone. They expect a unit
    // quaternion, as nothing divides by its length.
    Mtx_StoreIdentity(out);
    f32 xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    f32 yy2 = yy + yy, zz2 = zz + zz, xx2 = xx + xx;
    f32 x2 = q.x + q.x, y2 = q.y + q.y, w2 = q.w + q.w;
    f32 xy = x2 * q.y, xz = x2 * q.z, yz = y2 * q.z, zw = q.z * w2, yw = q.y * w2, xw = q.x * w2;
    f32 *m = &out->m[0][0];
    m[0] = (kOne - yy2) - zz2;
    m[1] = xy + zw;
    m[2] = xz - yw;
    m[4] = xy - zw;
    m[5] = (kOne - xx2) - zz2;
    m[6] = yz + xw;
    m[8] = xz + yw;
    m[9] = yz - xw;
    m[10] = (kOne - xx2) - yy2;
}

void Quat_FromMtx(Quat *out, const Mtx44 *pm) {
    const f32 *m = &pm->m[0][0];
    f32 c = m[0] + kOne;
    f32 g = (c + m[5]) + m[10];
    Quat r;
    // For a rotation matrix g is 4w^2, so h is 1 / (4w); the identity has g = 4, h = 0.25 and w =
    // 1. Near a half turn w is close to zero, and the branches below divide by the largest of x, y
    // and z instead.
    if (g > kTraceMin) {
        f32 h = kHalf / Port_sqrtf(g);
        r.w = kMtxQuatScale / h;
        r.x = h * (m[6] - m[9]);
        r.y = h * (m[8] - m[2]);
        r.z = h * (m[1] - m[4]);
        *out = r;
        return;
    }
    auto twiceRoot = [](f32 v) {
        f32 s = Port_sqrtf(v);
        return s + s;
    };
    bool xOverY = m[0] > m[5];
    bool xOverZ = m[0] > m[10];
    if (xOverY && xOverZ) {
        f32 k = twiceRoot((c - m[5]) - m[10]);
        r.x = k * kMtxQuatScale;
        r.y = (m[4] + m[1]) / k;
        r.z = (m[8] + m[2]) / k;
        r.w = (m[6] - m[9]) / k;
    } else if (m[5] > m[10]) {
        f32 k = twiceRoot(((m[5] + kOne) - m[0]) - m[10]);
        r.x = (m[4] + m[1]) / k;
        r.y = k * kMtxQuatScale;
        r.z = (m[9] + m[6]) / k;
        r.w = (m[8] - m[2]) / k;
    } else {
        f32 k = twiceRoot(((m[10] + kOne) - m[0]) - m[5]);
        r.x = (m[8] + m[2]) / k;
        r.y = (m[9] + m[6]) / k;
        r.z = k * kMtxQuatScale;
        r.w = (m[1] - m[4]) / k;
    }
    *out = r;
}

void Mtx_ToEuler(Vec4 *out, const Mtx44 *pm) {
    const f32 *m = &pm->m[0][0];
    f32 v = m[9] > kOne ? kMinusOne : flip(m[9]);
    if (v > kOne) v = kOne;
    Vec4 r;
    r.x = Mathf_Asin(v);
    // With x near a quarter turn, y and z turn about the same axis, and only their sum (x near
    // -pi/2) or difference (x near pi/2) can be read. z is set to 0 and y takes it all.
    if (!(m[9] < kGimbal)) {
        r.y = flip(Port_atan2f(m[4], m[0]));
        r.z = kZero;
    } else if (!(m[9] > kGimbalNeg)) {
        r.y = Port_atan2f(m[4], m[0]);
        r.z = kZero;
    } else {
        r.y = Port_atan2f(m[8], m[10]);
        r.z = Port_atan2f(m[1], m[5]);
    }
    r.w = kZero;
    *out = r;
}

void Quat_ToEuler(Vec4 *out, const Quat *q) {
    Mtx44 m;
    Quat_ToMtx(&m, q);
    Mtx_ToEuler(out, &m);
}

u64 Quat_Pack(const Quat *pq) {
    Quat q = *pq;
    int best = 0;
    f32 bestMag = Port_fabsf(q.x);
    for (int k = 1; k < 4; k++) {
        f32 mag = Port_fabsf(q[k]);
        if (bestMag < mag) {
            best = k;
            bestMag = mag;
        }
    }
    // Unpacking rebuilds the largest component as a positive root, so it must be positive here;
    // negating all four keeps the rotation.
    if (q[best] < kZero)
        for (int k = 0; k < 4; k++) q[k] = flip(q[k]);
    // The index sits in bits 60 and 61, and the other three components fill 20 bits each from bit
    // 0 in rising order. The top two bits stay clear, which Quat_Unpack checks.
    u64 packed = (u64)best << 60;
    int shift = 0;
    for (int k = 0; k < 4; k++) {
        if (k == best) continue;
        packed |= (u64)packField(q[k]) << shift;
        shift += 20;
    }
    return packed;
}

void Quat_Unpack(Quat *out, u64 packed) {
    if (packed >> 62) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Maths, LogStream::Out, "krv: invalid packed quaternion %08x%08x\n",
                   (u32)(packed >> 32), (u32)packed);
    }
    f32 c[3];
    for (int i = 0; i < 3; i++) c[i] = unpackField((u32)(packed >> (20 * i)) & 0xFFFFF);
    f32 w = Port_sqrtf(kOne - (((c[0] * c[0]) + (c[1] * c[1])) + (c[2] * c[2])));
    int index = (int)(packed >> 60) & 3;
    Quat r;
    for (int k = 0, i = 0; k < 4; k++) r[k] = (k == index) ? w : c[i++];
    *out = r;
}

// At t = 0 this gives p0 and at t = 1 p1; at 0.5 the weights of p0, p1, t0 and t1 are 0.5, 0.5,
// 0.125 and -0.125. The w of the output is not written.
void Vec3_Hermite(Vec4 *out, const Vec4 *p0, const Vec4 *p1, const Vec4 *t0, const Vec4 *t1, f32 t) {
    f32 a = t + kMinusOne;
    f32 h00 = (a * a) * ((t + t) + kOne);
    f32 h01 = (t * t) * (kHermiteK - (t + t));
    f32 h10 = t * ((kOne - t) * (kOne - t));
    f32 h11 = t * (t * a);
    f32 r[3];
    for (int k = 0; k < 3; k++) r[k] = (((h00 * (*p0)[k]) + (h01 * (*p1)[k])) + (h10 * (*t0)[k])) + (h11 * (*t1)[k]);
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
}
