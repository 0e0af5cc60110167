// Camera maths of the in-between pictures. Camera work is double precision; block data stays single.
#include <algorithm>
#include <cmath>

#include "gs_interp.h"

namespace {
// The product is gathered in r and copied at the end, so o may be the same array as a or b.
template <typename T>
void Mul(const T *a, const T *b, T *o) {
    T r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            T s = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2];
            r[4 * c + row] = s + a[12 + row] * b[4 * c + 3];
        }
    for (int i = 0; i < 16; ++i) o[i] = r[i];
}

// Gauss-Jordan with partial pivoting on [m | I]. A NaN pivot would compare as "not small" and pass, so any
// non-finite input counts as singular.
int Inverse(const double *m, double *o, double limit) {
    double w[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m[4 * c + r])) return 0;
            w[r][c] = m[4 * c + r];
            w[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int best = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(w[r][c]) > std::fabs(w[best][c])) best = r;
        // The limit is absolute, not relative to the matrix's size: a diagonal of 1e-13 is
        // singular for interp_inverse (1e-12) but not for interp_inverse_d (1e-300). The negated
        // test also rejects a NaN that arises during elimination.
        if (!(std::fabs(w[best][c]) >= limit)) return 0;
        if (best != c)
            for (int k = 0; k < 8; ++k) std::swap(w[best][k], w[c][k]);
        double inv = 1.0 / w[c][c];
        for (int k = 0; k < 8; ++k) w[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            double f = w[r][c];
            if (f == 0.0) continue;
            for (int k = 0; k < 8; ++k) w[r][k] -= f * w[c][k];
        }
    }
    // By now the left half is the identity and the right half the inverse. o is written only here,
    // so it may be the same array as m.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) o[4 * c + r] = w[r][4 + c];
    return 1;
}

double At(const double *m, int r, int c) { return m[4 * c + r]; }
double Dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
}  // namespace

void interp_mul(const float *a, const float *b, float *o) { Mul(a, b, o); }
void interp_mul_d(const double *a, const double *b, double *o) { Mul(a, b, o); }

int interp_inverse(const float *m, float *o) {
    double d[16], r[16];
    for (int i = 0; i < 16; ++i) d[i] = m[i];
    if (!Inverse(d, r, 1e-12)) return 0;
    for (int i = 0; i < 16; ++i) o[i] = static_cast<float>(r[i]);
    return 1;
}

int interp_inverse_d(const double *m, double *o) { return Inverse(m, o, 1e-300); }

// Column 2 of the inverse is the homogeneous point that the matrix sends to (0, 0, 1, 0); dividing
// by its W gives the eye. A W near zero means the eye lies at infinity, as with a parallel
// projection, and gives 0.
int interp_camera_centre(const double *screen, double *c) {
    double inv[16];
    if (!interp_inverse_d(screen, inv)) return 0;
    double w = At(inv, 3, 2);
    if (std::fabs(w) < 1e-300) return 0;
    double p[3] = {At(inv, 0, 2) / w, At(inv, 1, 2) / w, At(inv, 2, 2) / w};
    if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) return 0;
    for (int i = 0; i < 3; ++i) c[i] = p[i];
    return 1;
}

// The pivot is subtracted before the bone matrix is applied, and the screen matrix then takes the
// result with W = 1.
void interp_clip_pos(const Vu0Uniform &u, const float *v, float *s) {
    float d[4] = {v[0] - u.pivotA[0], v[1] - u.pivotA[1], v[2] - u.pivotA[2], 1.0f};
    float p[4];
    for (int r = 0; r < 4; ++r)
        p[r] = u.boneA[r] * d[0] + u.boneA[4 + r] * d[1] + u.boneA[8 + r] * d[2] + u.boneA[12 + r] * d[3];
    for (int r = 0; r < 4; ++r)
        s[r] = u.screen[r] * p[0] + u.screen[4 + r] * p[1] + u.screen[8 + r] * p[2] + u.screen[12 + r];
}

double GsCamera_Dot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// Takes the rows apart as W = scale * z, X = scale * (fx * r0 + cx * z) and Y = scale * (fy * r1 +
// cy * z), with r0, r1, z the camera axes. The W row comes first because the others are measured
// against it. *p is written only on success.
int GsCamera_Extract(const double *m, GsCameraPose *p) {
    double z[3] = {At(m, 3, 0), At(m, 3, 1), At(m, 3, 2)};
    double e = std::sqrt(Dot3(z, z));
    // The tests here are written as !(in range) so that NaN fails them too.
    if (!(e > 1e-12 && e < 1e12)) return 0;
    for (double &k : z) k /= e;
    double x[3], y[3];
    for (int c = 0; c < 3; ++c) x[c] = At(m, 0, c) / e, y[c] = At(m, 1, c) / e;
    double cx = Dot3(x, z), cy = Dot3(y, z);
    // Removing the part along z leaves the pure axis, whose length is the focal factor.
    for (int c = 0; c < 3; ++c) x[c] -= cx * z[c], y[c] -= cy * z[c];
    double fx = std::sqrt(Dot3(x, x)), fy = std::sqrt(Dot3(y, y));
    if (!(fx > 1e-8 && fy > 1e-8)) return 0;
    double r0[3], r1[3];
    for (int c = 0; c < 3; ++c) r0[c] = x[c] / fx, r1[c] = y[c] / fy;
    // Skewed axes cannot be expressed by the pose, so such a matrix is refused.
    if (!(std::fabs(Dot3(r0, r1)) <= 1e-4)) return 0;
    double cr[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2], r0[0] * r1[1] - r0[1] * r1[0]};
    double det = Dot3(cr, z);
    if (!(std::fabs(std::fabs(det) - 1.0) <= 1e-4)) return 0;
    // A quaternion cannot hold a reflection, so the mirroring moves into the sign of fy and r1 is
    // turned round. This must precede b1, which uses both.
    if (det < 0) {
        fy = -fy;
        for (double &k : r1) k = -k;
    }
    double m33 = At(m, 3, 3) / e;
    // The translation column is minus the axes times the eye, so the eye's coordinates along r0,
    // r1 and z can be solved one by one. With fx = 2, cx = 0, m33 = -5 and a scaled X translation
    // of -6, a = 5 and b0 = 3.
    double a = -m33;
    double b0 = -(At(m, 0, 3) / e - cx * m33) / fx;
    double b1 = -(At(m, 1, 3) / e - cy * m33) / fy;
    double eye[3];
    for (int c = 0; c < 3; ++c) {
        eye[c] = b0 * r0[c] + b1 * r1[c] + a * z[c];
        if (!(std::isfinite(eye[c]) && std::fabs(eye[c]) <= 1e9)) return 0;
    }
    double zr[3] = {At(m, 2, 0) / e, At(m, 2, 1) / e, At(m, 2, 2) / e};
    double zs = Dot3(zr, z);
    double zo = At(m, 2, 3) / e - m33 * zs;
    // The depth row must be a multiple of the W row's direction, since zs and zo alone describe
    // depth.
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(zr[c] - zs * z[c]) <= (std::fabs(zs) + 1.0) * 1e-5)) return 0;

    const double *rot[3] = {r0, r1, z};
    double q[4];
    double trace = r0[0] + r1[1] + z[2];
    if (trace > 0) {
        double s = 2.0 * std::sqrt(trace + 1.0);
        q[3] = s / 4;
        q[0] = (rot[2][1] - rot[1][2]) / s;
        q[1] = (rot[0][2] - rot[2][0]) / s;
        q[2] = (rot[1][0] - rot[0][1]) / s;
    } else {
        // Without a positive trace, w may be near zero and unfit as a divisor, so the largest
        // diagonal element picks the component to divide by. A half turn about x has diagonal (1,
        // -1, -1): i = 0, s = 4, q = (1, 0, 0, 0).
        int i = 0;
        if (rot[2][2] > std::max(rot[0][0], rot[1][1])) i = 2;
        else if (rot[1][1] > rot[0][0]) i = 1;
        int j = (i + 1) % 3, k = (i + 2) % 3;
        double s = 2.0 * std::sqrt(std::max(0.0, 1.0 + rot[i][i] - rot[j][j] - rot[k][k]));
        if (s < 1e-12) return 0;
        q[i] = s / 4;
        q[j] = (rot[i][j] + rot[j][i]) / s;
        q[k] = (rot[i][k] + rot[k][i]) / s;
        q[3] = (rot[k][j] - rot[j][k]) / s;
    }
    for (int c = 0; c < 3; ++c) p->eye[c] = eye[c];
    for (int c = 0; c < 4; ++c) p->q[c] = q[c];
    p->fx = fx, p->fy = fy, p->cx = cx, p->cy = cy, p->zs = zs, p->zo = zo, p->scale = e;
    return 1;
}

// Inverse of GsCamera_Extract; p.q must have unit length, or the axes come out scaled.
void GsCamera_Matrix(const GsCameraPose &p, double *m) {
    double x = p.q[0], y = p.q[1], z = p.q[2], w = p.q[3];
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    for (int c = 0; c < 3; ++c) {
        m[4 * c + 0] = (r[0][c] * p.fx + p.cx * r[2][c]) * p.scale;
        m[4 * c + 1] = (r[1][c] * p.fy + p.cy * r[2][c]) * p.scale;
        m[4 * c + 2] = p.zs * r[2][c] * p.scale;
        m[4 * c + 3] = r[2][c] * p.scale;
    }
    for (int row = 0; row < 4; ++row)
        m[12 + row] = -(m[row] * p.eye[0] + m[4 + row] * p.eye[1] + m[8 + row] * p.eye[2]);
    // Must follow the loop, which sets m[14]. The eye itself then lands on clip (0, 0, zo * scale,
    // 0).
    m[14] += p.zo * p.scale;
}

int GsCamera_Blend(const double *previous, const double *current, double t, double *out) {
    GsCameraPose a, b;
    if (!GsCamera_Extract(previous, &a) || !GsCamera_Extract(current, &b)) return 0;
    if (!(a.fy * b.fy > 0)) return 0;
    double dot = GsCamera_Dot(a.q, b.q);
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (dot < 0) {
        for (double &k : b.q) k = -k;
        dot = -dot;
    }
    dot = std::clamp(dot, 0.0, 1.0);
    double wa = 1 - t, wb = t;
    // For close rotations the sine nears zero, so plain linear weights serve instead. For a 90
    // degree turn at t = 0.5, dot is 0.707, angle 45 degrees and both weights are 0.541.
    if (dot < 0.9995) {
        double angle = std::acos(dot), s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    GsCameraPose o;
    double len2 = 0;
    for (int c = 0; c < 4; ++c) {
        o.q[c] = wa * a.q[c] + wb * b.q[c];
        len2 += o.q[c] * o.q[c];
    }
    if (!(len2 > 1e-12)) return 0;
    double len = std::sqrt(len2);
    // Linear weights give a slightly short quaternion, and GsCamera_Matrix needs unit length.
    for (double &k : o.q) k /= len;
    auto lerp = [t](double u, double v) { return u + (v - u) * t; };
    for (int c = 0; c < 3; ++c) o.eye[c] = lerp(a.eye[c], b.eye[c]);
    o.fx = lerp(a.fx, b.fx), o.fy = lerp(a.fy, b.fy), o.cx = lerp(a.cx, b.cx), o.cy = lerp(a.cy, b.cy);
    o.zs = lerp(a.zs, b.zs), o.zo = lerp(a.zo, b.zo), o.scale = lerp(a.scale, b.scale);
    GsCamera_Matrix(o, out);
    return 1;
}
