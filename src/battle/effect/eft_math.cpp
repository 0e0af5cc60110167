// Effect geometry and aim. Each step uses the float operation the console sequence uses (FPU
// singles for scalars, the vector unit for vector products), so results match bit for bit.
#include "battle/effect/eft_math.h"

#include <climits>

#include "battle/fighter/btl_char.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Supplies the curves, rotations and aiming that effects use to place and steer themselves. The
// splines differ only in their integer basis table and control rows, which Curve combines with the
// powers of t. The aim functions start from the fighter's facing or the direction to the opponent,
// and EftAim_Home turns a direction by a limited angle through EftMath_RotateAboutAxis. Directions
// are normalized before they are compared, since the dot products are read as cosines.
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kMaxLeadFrames = F32(0x41700000);  // 15: aim at most this many frames ahead
constexpr int kAimNode = 17;

Vec4 V(f32 x, f32 y, f32 z, f32 w) {
    Vec4 v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

f32 C(int i) { return f32::fromInt(i); }

// T = (t^3, t^2, t, 1), W = T x B, P = W x G.
Vec4 Curve(const Mtx44 &basis, const Mtx44 &ctrl, f32 t) {
    f32 t2 = t * t;
    Vec4 tv = V(t2 * t, t2, t, kOne), w{}, p{};
    Mtx_MulVec4(&w, &basis, &tv);
    Mtx_MulVec4(&p, &ctrl, &w);
    return p;
}

// Rows stand for the powers of t, from t^3 down to 1, and columns for the control rows.
Mtx44 Basis(const int (&b)[4][4]) {
    Mtx44 m{};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = C(b[r][c]);
    return m;
}

// Builds a level direction from the yaw alone: yaw 0 gives (0, 0, 1).
Vec4 Facing(int objId) {
    Vec4 rot{};
    BtlCharApi_GetRot(objId, &rot);
    return V(Port_sinf(rot.y), kZero, Port_cosf(rot.y), kOne);
}
}  // namespace

namespace {
// |k| of a saturated conversion: a huge or non-number angle converts to INT_MIN, which has no
// opposite in an int.
int TurnCount(f32 turns) {
    int k = turns.toInt();
    if (k == INT_MIN) return INT_MAX;
    return k < 0 ? -k : k;
}
}  // namespace

// Brings an angle into the range of -pi to pi by whole turns. 7 gives count 0 and loses one turn,
// about 0.72; 10 gives count 1 and loses two, about -2.57.
f32 EftMath_WrapAngle(f32 a) {
    if (EftMath_Lt(F32(kMathfPi.bits ^ 0x80000000u), a) && EftMath_Lt(a, kMathfPi)) return a;
    if (!EftMath_Lt(a, kMathfPi)) return a - (C(TurnCount((a - kMathfPi) / kTwoPi)) * kTwoPi + kTwoPi);
    return a + (C(TurnCount((a + kMathfPi) / kTwoPi)) * kTwoPi + kTwoPi);
}

int EftMath_MtxFromDir(EftMtx *out, const EftVec *dir, f32 roll) {
    Vec4 d{};
    Vec3_Normalize(&d, dir);
    // A zero direction has no frame: the answer is 0 and out is left untouched.
    if (d.x == kZero && d.y == kZero && d.z == kZero) return 0;
    Vec4 up = V(kZero, kMinusOne, kZero, kZero), side{}, up2{};
    Vec3_Cross(&side, &up, &d);
    Vec3_Normalize(&side, &side);
    Vec3_Cross(&up2, &side, &d);
    Vec3_Normalize(&up2, &up2);
    Mtx44 m{};
    Mtx_StoreIdentity(&m);
    // The direction becomes row 2. For (0, 0, 1) the rows are (-1, 0, 0), (0, 1, 0) and (0, 0, 1).
    m.row[0] = V(side.x, side.y, side.z, kZero);
    m.row[1] = V(up2.x, up2.y, up2.z, kZero);
    m.row[2] = V(d.x, d.y, d.z, kZero);
    if (roll != kZero) {
        Mtx44 id{}, r{};
        Mtx_StoreIdentity(&id);
        Mtx_RotateZ(&r, &id, roll);
        Mtx_Mul(&m, &m, &r);
    }
    *out = m;
    return 1;
}

void EftMath_CalcTangentFrame(EftMtx *out, const EftVec pos[3], const EftVec uv[3]) {
    Vec4 b0{}, b1{};
    // Solves one coordinate per pass: the cross product of (position, u, v) edges gives its change
    // per u in b0 and per v in b1. c.x is the uv triangle's doubled area and the divisor, so the
    // uv corners must not lie on one line.
    for (int k = 0; k < 3; k++) {
        Vec4 e1 = V(pos[1].lane[k] - pos[0].lane[k], uv[1].x - uv[0].x, uv[1].y - uv[0].y, kOne);
        Vec4 e2 = V(pos[2].lane[k] - pos[0].lane[k], uv[2].x - uv[0].x, uv[2].y - uv[0].y, kOne);
        Vec4 c{};
        Vec3_Cross(&c, &e1, &e2);
        b0.lane[k] = -c.y / c.x;
        b1.lane[k] = -c.z / c.x;
    }
    Vec4 n{};
    Vec3_Cross(&n, &b0, &b1);
    // b1 is rebuilt from the normal and b0, which keeps the frame at right angles even when the uv
    // mapping is skewed.
    Vec3_Cross(&b1, &n, &b0);
    Vec3_Normalize(&b0, &b0);
    Vec3_Normalize(&b1, &b1);
    Vec3_Normalize(&n, &n);
    b0.w = b1.w = n.w = kOne;
    out->row[0] = b0;
    out->row[1] = b1;
    out->row[2] = n;
    out->row[3] = V(kZero, kZero, kZero, kOne);
}

// Runs from p[0] at t 0 to p[1] at t 1, with p[2] only bending the curve. The table holds doubled
// weights, hence the division by 2.
void EftMath_Spline3(EftVec *out, const EftVec p[3], f32 t) {
    static const int kB[4][4] = {{0, 0, 0, 0}, {0, 1, -2, 1}, {0, -3, 4, -1}, {0, 2, 0, 0}};
    Mtx44 g{};
    g.row[1] = p[0];
    g.row[2] = p[1];
    g.row[3] = p[2];
    Vec4 r = Curve(Basis(kB), g, t);
    Vec4_Div(out, &r, kTwo);
    out->w = kOne;
}

// The companion piece, from p[1] at t 0 to p[2] at t 1, with p[0] shaping the start.
void EftMath_Spline3B(EftVec *out, const EftVec p[3], f32 t) {
    static const int kB[4][4] = {{0, 0, 0, 0}, {1, -2, 1, 0}, {-1, 0, 1, 0}, {0, 2, 0, 0}};
    Mtx44 g{};
    g.row[0] = p[0];
    g.row[1] = p[1];
    g.row[2] = p[2];
    Vec4 r = Curve(Basis(kB), g, t);
    Vec4_Div(out, &r, kTwo);
}

// Passes through p[1] at t 0 and p[2] at t 1. At t 0.5 the weights are -1/16, 9/16, 9/16 and
// -1/16.
void EftMath_CatmullRom(EftVec *out, const EftVec p[4], f32 t) {
    static const int kB[4][4] = {{-1, 3, -3, 1}, {2, -5, 4, -1}, {-1, 0, 1, 0}, {0, 2, 0, 0}};
    Mtx44 g{};
    for (int i = 0; i < 4; i++) g.row[i] = p[i];
    Vec4 r = Curve(Basis(kB), g, t);
    Vec4_Div(out, &r, kTwo);
}

void EftMath_Bezier(EftVec *out, const EftVec p[4], f32 t) {
    static const int kB[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
    Mtx44 g{};
    for (int i = 0; i < 4; i++) g.row[i] = p[i];
    *out = Curve(Basis(kB), g, t);
}

// Rows 0 and 1 are the end points p[1] and p[2], rows 2 and 3 the tangents there. With all three
// settings 0 the tangents are half of p[2] - p[0] and p[3] - p[1], the Catmull-Rom curve; tension
// 1 makes both zero.
void EftMath_TcbSpline(EftVec *out, const EftVec p[4], f32 t, f32 tension, f32 bias, f32 continuity) {
    static const int kB[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    f32 c = kOne - tension;
    f32 e = c * (kOne + bias);
    f32 f = kOne + continuity;
    f32 l = kOne - continuity;
    f32 h = c * (kOne - bias);
    f32 g = kHalf * (e * f), o = kHalf * (h * l), u = kHalf * (h * f), v = kHalf * (e * l);
    Vec4 d10{}, d21{}, d32{}, a{}, b{};
    Vec4_Sub(&d10, &p[1], &p[0]);
    Vec4_Sub(&d21, &p[2], &p[1]);
    Vec4_Sub(&d32, &p[3], &p[2]);
    Mtx44 m{};
    m.row[0] = p[1];
    m.row[1] = p[2];
    Vec4_Scale(&a, &d10, g);
    Vec4_Scale(&b, &d21, o);
    Vec4_Add(&m.row[2], &a, &b);
    Vec4_Scale(&a, &d21, u);
    Vec4_Scale(&b, &d32, v);
    Vec4_Add(&m.row[3], &a, &b);
    *out = Curve(Basis(kB), m, t);
}

// Rodrigues' formula, so axis must have unit length. out is written only after v's last use, which
// allows both to be the same vector.
void EftMath_RotateAboutAxis(EftVec *out, const EftVec *v, const EftVec *axis, f32 angle) {
    f32 c = Port_cosf(angle), s = Port_sinf(angle);
    Vec4 a1{}, a2{}, a3{}, sum{};
    f32 w = v->w;
    Vec3_Scale(&a1, v, c);
    Vec3_Cross(&a2, axis, v);
    Vec3_Scale(&a2, &a2, s);
    f32 e = (kOne - c) * Vec3_Dot(axis, v);
    Vec3_Scale(&a3, axis, e);
    Vec3_Add(&sum, &a1, &a2);
    Vec3_Add(out, &sum, &a3);
    out->w = w;
}

int EftAim_GetDir(EftVec *out, const EftVec *from, int objId) {
    if (BtlCharApi_IsLockedOn(objId)) BtlCharApi_CalcAimDir45(objId, from, out);
    else *out = Facing(objId);
    Vec3_Normalize(out, out);
    return 1;
}

int EftAim_GetDirKeep(EftHitSrc *src, EftVec *out, const EftVec *from, int objId) {
    Vec4 fwd = Facing(objId);
    if (!BtlCharApi_IsLockedOn(objId)) {
        *out = fwd;
        return 1;
    }
    if (!src) return 1;
    const EftHitDef *def = src->def ? Port_Ptr<EftHitDef>(src->def) : nullptr;
    // With an aimMode set, the first aim is stored in src and reused by later calls, so the shot
    // does not follow the opponent's movement.
    bool keep = def && def->aimMode != 0;
    if (keep && (src->aimFlags & kEftAimKept)) {
        *out = src->aimDir;
    } else {
        BtlCharApi_CalcAimDir45(objId, from, out);
        if (keep) {
            src->aimDir = *out;
            src->aimFlags |= kEftAimKept;
        }
    }
    Vec3_Normalize(out, out);
    Vec4 flat = V(out->x, kZero, out->z, out->w);
    // Aims over 60 degrees off the facing fall back to it. The flattened vector is not normalized
    // again, so steep aims fail too: straight ahead but 70 degrees up gives about 0.34.
    if (Vec3_Dot(&flat, &fwd) < kHalf) *out = fwd;
    return 1;
}

void EftAim_Home(EftVec *out, const EftVec *pos, EftVec *dir, int objId, f32 speed, f32 maxTurn) {
    Vec3_Normalize(dir, dir);
    if (!BtlCharApi_IsLockedOn(objId)) {
        *out = *dir;
        return;
    }
    int opp = BtlCharApi_GetOpponentObjId(objId);
    Vec4 target{}, to{}, move{}, d{}, m{};
    BtlCharApi_GetNodePos(opp, kAimNode, &target);
    Vec3_Sub(&to, &target, pos);
    // n is the flight time in frames. Distance 40 at speed 2 gives 20, capped to a lead of 15, and
    // the target is moved on by 7.5 frames of the opponent's movement.
    f32 n = Port_sqrtf(Vec3_Dot(&to, &to)) / speed;
    f32 lead = n > kMaxLeadFrames ? kMaxLeadFrames : n;
    BtlCharApi_GetFrameMove(opp, &move);
    Vec3_ScaleAdd(&target, &move, &target, lead * kHalf);
    Vec3_Sub(&to, &target, pos);
    Vec3_Normalize(&d, &to);
    Vec3_Normalize(&m, dir);
    f32 c = Vec3_Dot(&d, &m);
    // A target 90 degrees or more off the course is not chased; the direction stays as it is.
    if (c <= kZero) {
        *out = m;
    } else {
        f32 a = Port_acosf(c < kOne ? c : kOne);
        // Far targets are turned to gradually: at n 20 an angle of 0.6 becomes 0.06, and maxTurn
        // then limits the result.
        if (n > kTwo) a = a / (n * kHalf);
        f32 turn = maxTurn < a ? maxTurn : a;
        Vec4 axis{}, r{};
        Vec3_Cross(&axis, &m, &d);
        Vec3_Normalize(&axis, &axis);
        EftMath_RotateAboutAxis(&r, &m, &axis, turn);
        Vec3_Normalize(out, &r);
    }
    Vec3_Normalize(out, out);
}
