// Rigid-body integrator for stage debris, with the console FPU rules in the game's order.
#include "maths/rigid.h"

#include <cstring>

#include "battle/stage/col.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Collision sphere set-up of the stage world: centre (c.x, c.y, c.z, 1), radius, radius squared.

namespace {

// A solid sphere's inertia is 2/5 m r^2, scaled up twentyfold for the game's bodies.
const f32 kSphereInertiaDiv = F32(0x40A00000);
const f32 kInertiaBoost = F32(0x41A00000);
const f32 kGravity = F32(0x411CCCCC);        // 9.8
const f32 kAngAccelFactor = F32(0x3F7FBE76);  // 0.999
const f32 kStiffness = F32(0x4312FFFF);       // 147, one unit below
const f32 kRestitutionScale = F32(0xC19CCCCC);  // -19.6
const f32 kFriction = F32(0xBF666666);        // -0.9
const f32 kRestMove = F32(0x3C75C28F);        // 0.015
const f32 kRestSpin = F32(0x3E4CCCCC);        // 0.2
const f32 kSlowSmall = F32(0x3DCCCCCC);       // 0.1
const f32 kSlowWorld = F32(0x3E199999);       // 0.15
const f32 kSlowBody = F32(0x3E800000);        // 0.25
const f32 kSlowSmallFactor = F32(0x3E4CCCCC);  // 0.2
const f32 kSlowFactor = F32(0x3F333333);      // 0.7
const f32 kMassFactor = F32(0x4016CBE3);      // 2.3561945 (3 pi / 4)

inline f32 el(const Mat3 *m, int r, int c) { return m->m[r][c]; }

const Vec4 kZeroW1 = {kZero, kZero, kZero, kOne};

// A magnitude as the game takes it: v or -v, whichever is not less.
f32 magnitude(f32 v) {
    f32 n = -v;
    return v < n ? n : v;
}

// Magnitude bits (sign cleared) below the limit's.
bool below(f32 v, f32 limit) { return F32(v.bits & 0x7FFFFFFF) < limit; }

// Products and sums with a zero operand, as the FPU gives them, without the calls: a product
// with a zero (or a denormal, read as zero) is a zero with the xor of the signs, and adding a zero
// leaves a normal operand as it is. Any other operand (a zero, a denormal or exponent 255, whose
// results depend on both signs or saturate) takes the real add.
inline bool zeroField(f32 v) { return (v.bits & 0x7F800000u) == 0; }
inline bool normal(f32 v) { return ((v.bits >> 23) & 0xFF) - 1u < 254u; }
inline f32 zeroProduct(f32 a, f32 z) { return F32((a.bits ^ z.bits) & 0x80000000u); }
inline f32 plusZero(f32 x, f32 zero) { return normal(x) ? x : x + zero; }
inline f32 zeroPlus(f32 zero, f32 x) { return normal(x) ? x : zero + x; }

// The operations where either operand may be a zero, without the call when one is: a flying body
// has no torque, so most of its spin update multiplies, adds and divides zeros. Besides the rules
// above, zero plus zero is the zero negative only when both are, and a zero over a normal float
// is the zero with the xor of the signs.
inline f32 mulZ(f32 a, f32 b) { return zeroField(a) || zeroField(b) ? zeroProduct(a, b) : a * b; }
inline f32 addZ(f32 a, f32 b) {
    if (zeroField(b)) return zeroField(a) ? F32(a.bits & b.bits & 0x80000000u) : plusZero(a, b);
    return zeroField(a) ? zeroPlus(a, b) : a + b;
}
inline f32 divZ(f32 a, f32 b) { return zeroField(a) && normal(b) ? zeroProduct(a, b) : a / b; }

// acc += add, x, y, z: the added term first (add + acc).
void accumulate(Vec4 *acc, const Vec4 &add) {
    acc->x = addZ(add.x, acc->x);
    acc->y = addZ(add.y, acc->y);
    acc->z = addZ(add.z, acc->z);
}

}  // namespace

// ---- 3x3 helpers -------------------------------------------------------------------------------

void Mat3_Mul(Mat3 *out, const Mat3 *a, const Mat3 *b) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->m[r][c] = ((el(a, r, 0) * el(b, 0, c)) + (el(a, r, 1) * el(b, 1, c))) + (el(a, r, 2) * el(b, 2, c));
}

void Mat3_MulVecCols(Vec4 *out, const Vec4 *pv, const Mat3 *m) {
    Vec4 v = *pv;
    f32 r[3];
    for (int i = 0; i < 3; i++)
        r[i] = addZ(addZ(mulZ(v.x, el(m, i, 0)), mulZ(v.y, el(m, i, 1))), mulZ(v.z, el(m, i, 2)));
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
}

void Mat3_MulVecRows(Vec4 *out, const Vec4 *pv, const Mat3 *m) {
    Vec4 v = *pv;
    f32 r[3];
    for (int i = 0; i < 3; i++)
        r[i] = addZ(addZ(mulZ(v.x, el(m, 0, i)), mulZ(v.y, el(m, 1, i))), mulZ(v.z, el(m, 2, i)));
    out->x = r[0];
    out->y = r[1];
    out->z = r[2];
}

void Mat3_Add(Mat3 *out, const Mat3 *a, const Mat3 *b) {
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out->m[r][c] = el(a, r, c) + el(b, r, c);
}

void Mat3_SetSkew(Mat3 *out, const Vec4 *pv) {
    Vec4 v = *pv;
    const f32 rows[3][3] = {{kZero, v.z, -v.y}, {-v.z, kZero, v.x}, {v.y, -v.x, kZero}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out->m[r][c] = rows[r][c];
}

void Mat3_Orthonormalize(Mat3 *m) {
    Vec4 z, x, y, t;
    Vec3_Normalize(&z, &m->row[2]);
    Vec3_Cross(&t, &m->row[1], &z);
    Vec3_Normalize(&x, &t);
    Vec3_Cross(&y, &z, &x);
    const Vec4 *rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) m->m[r][c] = (*rows[r])[c];
}

void Vec3_ScaleNeg(Vec4 *out, const Vec4 *pv, f32 s) {
    Vec4 v = *pv;
    f32 n = -s;
    out->x = v.x * n;
    out->y = v.y * n;
    out->z = v.z * n;
}

void Rigid_EulerAccel(Vec4 *out, const Vec4 *pw, const Vec4 *pt, const Vec4 *pi) {
    Vec4 w = *pw, t = *pt, I = *pi;
    // Equal moments (every sphere) make the middle products zeros.
    f32 x = divZ(addZ(t.x, mulZ(mulZ(I.y - I.z, w.y), w.z)), I.x);
    f32 y = divZ(addZ(t.y, mulZ(mulZ(I.z - I.x, w.z), w.x)), I.y);
    f32 z = divZ(addZ(t.z, mulZ(mulZ(I.x - I.y, w.x), w.y)), I.z);
    out->x = x;
    out->y = y;
    out->z = z;
}

// ---- Bodies --------------------------------------------------------------------------------------

void Rigid_Init(RigidBody *body, int user, f32 radius, f32 density) {
    memset(body, 0, sizeof *body);
    body->flags = 1;
    ColSphere_Set(&body->sphere, &kZeroW1, radius);
    body->localCenter = kZeroW1;
    body->mass = density * (radius * (radius * (radius * kMassFactor)));
    f32 k = radius * (radius * body->mass);
    k = ((k + k) / kSphereInertiaDiv) * kInertiaBoost;
    body->inertia = Vec4{k, k, k, kOne};
    body->prevSphere = body->sphere;
    body->user = user;
}

void Rigid_SetTransform(RigidBody *body, const Vec4 *pos, const Mat3 *rot) {
    Vec4_Copy(&body->pos, pos);
    Mtx_Copy(&body->rot, rot);
    Vec4_Copy(&body->prevPos, &body->pos);
    Mtx_Copy(&body->prevRot, &body->rot);
    body->vel = kZeroW1;
    body->force = kZeroW1;
    body->torque = kZeroW1;
    body->angVel = kZeroW1;
    body->angVelBody = kZeroW1;
    body->moved = kZero;
}

void Rigid_SetTransform2(RigidBody *body, const Vec4 *pos, const Mat3 *rot) { Rigid_SetTransform(body, pos, rot); }

void Rigid_SetVelocity(RigidBody *body, const Vec4 *pv, const Vec4 *pw) {
    Vec4 v = *pv, w = *pw;
    Vec4 t = kZeroW1, b = kZeroW1;
    Mat3_MulVecRows(&t, &w, &body->rot);
    Mat3_MulVecCols(&b, &t, &body->rot);
    Vec4 &avb = body->angVelBody;
    avb.x = avb.x - b.x;
    avb.y = avb.y - b.y;
    avb.z = avb.z - b.z;
    Vec4 spinY = {kZero, w.y, kZero, kZero};
    Mat3_MulVecCols(&b, &spinY, &body->rot);
    avb.x = avb.x + b.x;
    avb.y = avb.y + b.y;
    avb.z = avb.z + b.z;
    body->vel.x = v.x;
    body->vel.y = v.y;
    body->vel.z = v.z;
}

void Rigid_BeginFrame(RigidBody *body) {
    body->prevFlags = body->flags;
    Vec4_Copy(&body->prevPos, &body->pos);
    Mtx_Copy(&body->prevRot, &body->rot);
    body->flags &= 0xFF;
    body->frameWord = 0;
}

void Rigid_UpdateCenter(RigidBody *body) {
    const Vec4 &l = body->localCenter;
    Vec4 &c = body->center;
    if (zeroField(l.x) && zeroField(l.y) && zeroField(l.z)) {
        // The centre of mass at the body's origin (every debris body): each product is a signed
        // zero and so is their sum (negative only when all three are), which leaves pos as it is.
        const Mat3 &m = body->rot;
        for (int i = 0; i < 3; i++) {
            const f32 r = F32(zeroProduct(l.x, m.m[0][i]).bits & zeroProduct(l.y, m.m[1][i]).bits &
                              zeroProduct(l.z, m.m[2][i]).bits);
            c[i] = plusZero(body->pos[i], r);
        }
        return;
    }
    Mat3_MulVecRows(&body->center, &body->localCenter, &body->rot);
    c.x = body->pos.x + c.x;
    c.y = body->pos.y + c.y;
    c.z = body->pos.z + c.z;
}

void Rigid_SyncSpheres(RigidBody *body) {
    Vec4_Copy(&body->prevSphere.center, &body->pos);
    Vec4_Copy(&body->sphere.center, &body->pos);
}

void Rigid_AddForceAt(RigidBody *body, const Vec4 *point, const Vec4 *pf) {
    Vec4 f = *pf, r, tau;
    Vec4_Sub(&r, point, &body->center);
    Vec3_Cross(&tau, &r, &f);
    accumulate(&body->force, f);
    accumulate(&body->torque, tau);
}

void Rigid_AddGravity(RigidBody *body) {
    Vec4 f = {kZero, body->mass * kGravity, kZero, kZero};
    Vec4 center = body->center;
    Rigid_AddForceAt(body, &center, &f);
}

void Rigid_Damp(RigidBody *body, f32 k) {
    Vec4 *vecs[2] = {&body->vel, &body->angVelBody};
    for (Vec4 *v : vecs)
        for (int i = 0; i < 3; i++) (*v)[i] = (*v)[i] - (k * (*v)[i]);
}

void Rigid_AddContact(RigidBody *body, const Vec4 *point, const Vec4 *pn, f32 restitution, f32 friction,
                      f32 depth) {
    Vec4 n = *pn;
    f32 A = ((kOne - restitution) * kRestitutionScale) * body->mass;
    f32 K = body->mass * kStiffness;
    Vec4 r, vp;
    Vec4_Sub(&r, point, &body->center);
    Vec3_Cross(&vp, &body->angVel, &r);
    vp.x = body->vel.x + vp.x;
    vp.y = body->vel.y + vp.y;
    vp.z = body->vel.z + vp.z;
    f32 j = (depth * K) + (A * Vec3_Dot(&vp, &n));
    if (j < kZero) return;  // separating fast enough: no push

    Vec4 F = {j * n.x, j * n.y, j * n.z, kZero}, tau;
    Vec3_Cross(&tau, &r, &F);
    accumulate(&body->force, F);
    accumulate(&body->torque, tau);
    if (!(friction > kZero)) return;

    f32 d = Vec3_Dot(&vp, &n);
    Vec4 t = {vp.x - (d * n.x), vp.y - (d * n.y), vp.z - (d * n.z), kZero};
    Vec3_Normalize(&t, &t);
    f32 s = j * kFriction;
    Vec4 G = {s * t.x, s * t.y, s * t.z, kZero};
    Vec3_Cross(&tau, &r, &G);
    accumulate(&body->force, G);
    accumulate(&body->torque, tau);
}

void Rigid_Integrate(RigidBody *body, f32 dt) {
    f32 b = dt / body->mass;
    Vec4 &vel = body->vel;
    const Vec4 &force = body->force;
    vel.x = addZ(vel.x, mulZ(force.x, b));
    vel.y = addZ(vel.y, mulZ(b, force.y));
    vel.z = addZ(vel.z, mulZ(b, force.z));

    Vec4 tb = kZeroW1, a = kZeroW1;
    Mat3_MulVecCols(&tb, &body->torque, &body->rot);
    Rigid_EulerAccel(&a, &body->angVelBody, &tb, &body->inertia);
    Vec4 &avb = body->angVelBody;
    avb.x = addZ(avb.x, mulZ(mulZ(dt, a.x), kAngAccelFactor));
    avb.y = addZ(avb.y, mulZ(mulZ(dt, a.y), kAngAccelFactor));
    avb.z = addZ(avb.z, mulZ(mulZ(dt, a.z), kAngAccelFactor));
    Mat3_MulVecRows(&body->angVel, &body->angVelBody, &body->rot);

    body->forceSum = Port_sqrtf(Vec3_Dot(&force, &force)) + body->forceSum;
    body->force = kZeroW1;
    body->torque = kZeroW1;
}

void Rigid_Step(RigidBody *body, f32 dt) {
    Rigid_Integrate(body, dt);
    const Vec4 &pos = body->pos, &vel = body->vel;
    f32 p[3] = {pos.x + (dt * vel.x), pos.y + (dt * vel.y), pos.z + (dt * vel.z)};

    f32 c = dt * body->angVel.x, e = dt * body->angVel.y, f = dt * body->angVel.z;
    // Rows 1 and 2 of rot x S for the skew S = {{0, f, -e}, {-f, 0, c}, {e, -c, 0}} (row 0 is
    // never used): the product with S's zero diagonal adds nothing unless the other term is not
    // a normal float.
    const f32 nf = -f, ne = -e, nc = -c;
    Mat3 D = {};
    for (int r = 1; r < 3; r++) {
        const f32 a0 = body->rot.m[r][0], a1 = body->rot.m[r][1], a2 = body->rot.m[r][2];
        D.m[r][0] = zeroPlus(zeroProduct(a0, kZero), a1 * nf) + (a2 * e);
        D.m[r][1] = plusZero(a0 * f, zeroProduct(a1, kZero)) + (a2 * nc);
        D.m[r][2] = plusZero((a0 * ne) + (a1 * c), zeroProduct(a2, kZero));
    }

    // Rows 1 and 2 moved by the spin, then re-orthonormalised; w components keep their values.
    Vec4 y1 = {}, z1 = {}, x, y, z, t;
    for (int k = 0; k < 3; k++) {
        y1[k] = body->rot.m[1][k] + D.m[1][k];
        z1[k] = body->rot.m[2][k] + D.m[2][k];
    }
    Vec3_Normalize(&z, &z1);
    Vec3_Cross(&t, &y1, &z);
    Vec3_Normalize(&x, &t);
    Vec3_Cross(&y, &z, &x);
    const Vec4 *rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) body->rot.m[r][k] = (*rows[r])[k];
    body->pos.x = p[0];
    body->pos.y = p[1];
    body->pos.z = p[2];
}

int Rigid_CheckRest(RigidBody *body) {
    body->moved = Vec3_Dist(&body->pos, &body->prevPos);
    const Vec4 &w = body->angVel;
    f32 spin = (magnitude(w.x) + magnitude(w.y)) + magnitude(w.z);

    Vec4 *vecs[2] = {&body->angVel, &body->angVelBody};
    for (Vec4 *v : vecs)
        for (int i = 0; i < 3; i++)
            if (below((*v)[i], kSlowSmall)) (*v)[i] = (*v)[i] * kSlowSmallFactor;
    const f32 limits[2] = {kSlowWorld, kSlowBody};
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++)
            if (below((*vecs[k])[i], limits[k])) (*vecs[k])[i] = (*vecs[k])[i] * kSlowFactor;

    if (body->moved > kRestMove || !(spin < kRestSpin)) return 0;
    Vec4_Copy(&body->pos, &body->prevPos);
    Mtx_Copy(&body->rot, &body->prevRot);
    return 1;
}

void Rigid_GetMatrix(Mtx44 *out, const RigidBody *body) {
    Mtx_StoreIdentity(out);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) out->m[r][c] = body->rot.m[r][c];
    out->m[3][0] = body->pos.x;
    out->m[3][1] = body->pos.y;
    out->m[3][2] = body->pos.z;
}

void Rigid_Stub266CC0() {}
void Rigid_Stub267390() {}
