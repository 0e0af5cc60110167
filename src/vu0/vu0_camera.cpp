// Camera, light, screen and shadow matrix builders.
#include "vu0/camera.h"

#include "port/fpu/mathf.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {

inline f32 flip(f32 a) { return F32(a.bits ^ 0x80000000u); }

// out = a x b; w = +0.
void b_Vec3_Cross(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    op_lqc2(vf4, a);
    op_lqc2(vf5, b);
    op_vopmula(vf4, vf5);
    op_vopmsub(vf5, vf5, vf4);
    // The outer product writes only xyz, so vf5.w still holds b.w until this clears it.
    op_vsub(kMaskW, vf5, vf5, vf5);
    op_sqc2(vf5, out);
}

// out = (v.xyz / length, 0).
void b_Vec3_Normalize(Vec4 *out, const Vec4 *v) {
    op_lqc2(vf4, v);
    op_vmul(kMaskXYZ, vf5, vf4, vf4);
    op_vaddabc(kBcY, kMaskX, vf5, vf5);
    // The z square is multiplied by vf3.x, so the length is right only while vf3.x holds 1.0.
    op_vmaddbc(kBcZ, kMaskX, vf5, vf3, vf5);
    op_vsqrt(vf5, kBcX);
    op_vaddq(kMaskX, vf5, vf0);
    // Q becomes 1 / length: (3, 0, 4) has the length 5, so Q is 0.2 and the result is (0.6, 0,
    // 0.8, 0).
    op_vdiv(vf0, kBcW, vf5, kBcX);
    op_vsub(kMaskXYZW, vf6, vf0, vf0);
    op_vmulq(kMaskXYZ, vf6, vf4);
    op_sqc2(vf6, out);
}

// out = -v, by a multiply with -1.0.
void b_Vec4_Scale(Vec4 *out, const Vec4 *v) {
    op_lqc2(vf4, v);
    ee_mfc1(0, kMinusOne);
    op_qmtc2(0, vf5);
    op_vmulbc(kBcX, kMaskXYZW, vf4, vf4, vf5);
    op_sqc2(vf4, out);
}

// out = v x m.
void b_Mtx_MulVec4(Vec4 *out, const Mtx44 *m, const Vec4 *v) {
    op_lqc2(vf8, v);
    for (int i = 0; i < 4; i++) op_lqc2(vf4 + i, &m->row[i]);
    op_vmulabc(kBcX, kMaskXYZW, vf4, vf8);
    op_vmaddabc(kBcY, kMaskXYZW, vf5, vf8);
    op_vmaddabc(kBcZ, kMaskXYZW, vf6, vf8);
    op_vmaddbc(kBcW, kMaskXYZW, vf8, vf7, vf8);
    op_sqc2(vf8, out);
}

// Turn about y and pitch of a direction; out.w not written.
void b_Vec3_DirToEuler(Vec4 *out, const Vec4 *dir) {
    // dir->y is read after this write, so out and dir must be different vectors.
    out->y = Port_atan2f(dir->x, dir->z);
    Vec4 t{dir->x, kZero, dir->z, kZero};
    op_lqc2(vf4, &t);
    op_vmul(kMaskXYZ, vf4, vf4, vf4);
    op_vaddabc(kBcY, kMaskX, vf4, vf4);
    op_vmaddbc(kBcZ, kMaskX, vf4, vf3, vf4);
    op_vsqrt(vf4, kBcX);
    f32 length = F32(gRefVu0.q);
    out->z = kZero;
    // Q held the horizontal length, and the pitch's sign is turned: (0, 1, 1) gives x = -pi/4.
    out->x = flip(Port_atan2f(dir->y, length));
}

// The point's w is 1, so the direction is row 2 plus row 3 of t: Mtx_AxisZToEuler clears the
// translation first, Vu0Cur_AxisZToEuler passes it on.
void axisZToEuler(Vec4 *angles, const Mtx44 *t) {
    static const Vec4 kAxisZPoint = {kZero, kZero, kOne, kOne};
    Vec4 dir;
    b_Mtx_MulVec4(&dir, t, &kAxisZPoint);
    b_Vec3_DirToEuler(angles, &dir);
}

}  // namespace

// y is rebuilt from z and x, so ydir need not be unit length or square to zdir, but must not be
// parallel to it. The axes must be orthonormal because Mtx_InverseRT inverts the rotation by
// transposing it.
void Mtx_MakeCamera(Mtx44 *m, const Vec4 *pos, const Vec4 *zdir, const Vec4 *ydir) {
    Mtx44 c;
    Mtx_StoreIdentity(&c);
    Vec4 x;
    b_Vec3_Cross(&x, ydir, zdir);
    b_Vec3_Normalize(&c.row[0], &x);
    b_Vec3_Normalize(&c.row[2], zdir);
    b_Vec3_Cross(&c.row[1], &c.row[2], &c.row[0]);
    Mtx_Translate(&c, &c, pos);
    Mtx_InverseRT(m, &c);
}

// Each reversed unit direction becomes a column, so a normal times m gives one cosine per light:
// the direction (0, -2, 0) gives 1 for the normal (0, 1, 0).
void Mtx_MakeNormalLight(Mtx44 *m, const Vec4 *l0, const Vec4 *l1, const Vec4 *l2) {
    const Vec4 *l[3] = {l0, l1, l2};
    Mtx44 t;
    for (int i = 0; i < 3; i++) {
        Vec4 reversed;
        b_Vec4_Scale(&reversed, l[i]);
        b_Vec3_Normalize(&t.row[i], &reversed);
    }
    op_sqc2(vf0, &t.row[3]);
    Mtx_Transpose(m, &t);
}

// P applies first and moves z into w; after the divide by w, depth is l / z + o, which is zmax at
// nearz and zmin at farz. With depths 0..100 and planes 1 and 3, l = 150 and o = -50. The planes
// must differ.
void Mtx_MakeViewScreen(Mtx44 *m, f32 scrz, f32 ax, f32 ay, f32 cx, f32 cy, f32 zmin, f32 zmax, f32 nearz,
                        f32 farz) {
    const vf32 zn = vf32(zmin), zx = vf32(zmax), n = vf32(nearz), fz = vf32(farz);
    vf32 a = zx - zn;
    vf32 b = zn * fz;
    vf32 c = fz * n;
    vf32 e = vf32(flip(zmax)) * n;
    vf32 f = fz - n;
    vf32 g = c * a;
    vf32 h = e + b;
    f32 l = f32(g / f);
    f32 o = f32(h / f);

    Mtx44 T, P;
    Mtx_StoreIdentity(&T);
    T.m[0][0] = ax;
    T.m[1][1] = ay;
    T.m[2][2] = l;
    T.m[3][0] = cx;
    T.m[3][1] = cy;
    T.m[3][2] = o;
    Mtx_StoreIdentity(&P);
    P.m[0][0] = scrz;
    P.m[1][1] = scrz;
    P.m[2][2] = kZero;
    P.m[2][3] = kOne;
    P.m[3][2] = kOne;
    P.m[3][3] = kZero;
    Mtx_Mul(m, &T, &P);
}

void Mtx_MakeDropShadow(Mtx44 *m, const Vec4 *lp, f32 fa, f32 fb, f32 fc, int mode) {
    const f32 p[3] = {lp->x, lp->y, lp->z};
    const f32 n[3] = {fa, fb, fc};
    // n[i] * p[j] by the vector-unit rules.
    auto np = [&](int i, int j) { return vf32(n[i]) * vf32(p[j]); };
    const vf32 diag[3] = {np(0, 0), np(1, 1), np(2, 2)};
    vf32 dot = (diag[0] + diag[1]) + diag[2];
    // Projects from the point p onto the plane n . v = 1, with a divide by w left to the user of
    // m. For n = (0, 1, 0) and p = (0, 3, 0), (1, 2, 0) gives (-2, -1, 0) with w = -1, the point
    // (2, 1, 0).
    if (mode != 0) {
        for (int i = 0; i < 3; i++) {
            m->m[i][3] = n[i];
            m->m[3][i] = flip(p[i]);
        }
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if (i != j) m->m[i][j] = f32(np(i, j));
        vf32 r = vf32(kOne) - dot;
        m->m[3][3] = f32(r - vf32(kOne));
        for (int i = 0; i < 3; i++) m->m[i][i] = f32(diag[i] + r);
        return;
    }
    for (int i = 0; i < 3; i++) m->m[i][3] = kZero;
    // Here p is a direction: points slide along it onto the same plane and w stays 1. A zero dot
    // means p runs parallel to the plane, which has no projection.
    vf32 F = vf32(kMinusOne) / dot;
    vf32 E = vf32(flip(f32(dot)));
    for (int i = 0; i < 3; i++) m->m[i][i] = f32(F * (diag[i] + E));
    m->m[3][3] = f32(F * E);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (i != j) m->m[i][j] = f32(F * np(i, j));
    for (int j = 0; j < 3; j++) m->m[3][j] = f32(F * vf32(flip(p[j])));
}

void Mtx_AxisZToEuler(Vec4 *angles, const Mtx44 *m) {
    Mtx44 t;
    for (int i = 0; i < 3; i++) ee_lq(i, &m->row[i]);
    for (int i = 0; i < 3; i++) ee_sq(i, &t.row[i]);
    op_sqc2(vf0, &t.row[3]);
    axisZToEuler(angles, &t);
}

void Vu0Cur_AxisZToEuler(Vec4 *angles) {
    Mtx44 t;
    for (int i = 0; i < 4; i++) op_sqc2(kVu0Cur + i, &t.row[i]);
    axisZToEuler(angles, &t);
}
