// Rigid bodies: set-up, frame start, forces and contacts, integration, rest and the matrix.
#include <random>

#include "maths/rigid.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0_test_util.h"

using RigidTest = Vu0Test;

namespace {
const Mtx44 kIdentity = IdentityMtx();

// Mass is replaced after Rigid_Init, so inertia keeps the value derived from the initial mass of 3
// pi / 4. The centre is updated last because it depends on the position and rotation just set.
RigidBody Placed(float mass, Vec4 pos) {
    RigidBody b;
    Rigid_Init(&b, 7, F(1), F(1));
    b.mass = F(mass);
    Rigid_SetTransform(&b, &pos, &kIdentity);
    Rigid_UpdateCenter(&b);
    return b;
}
// Compares every byte of the body, so a change to a field that a test doesn't name, or a zero of
// the other sign, is caught as well.
bool SameBytes(const RigidBody &a, const RigidBody &b) { return memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

TEST_F(RigidTest, InitSetsUpASphereAtTheOrigin) {
    RigidBody b;
    // Fills the body with a pattern first, so a field that Rigid_Init leaves unset can't pass as
    // zero by luck.
    memset(&b, 0xAB, sizeof b);
    Rigid_Init(&b, 42, F(1), F(1));
    EXPECT_EQ(b.flags, 1);
    EXPECT_EQ(b.user, 42);
    EXPECT_EQ(b.mass.bits, 0x4016CBE3u);                      // 3 pi / 4
    EXPECT_EQ(Hex(b.inertia), Hex(V4b(0x4196CBE3, 0x4196CBE3, 0x4196CBE3, kOneBits)));  // (2m / 5) x 20
    EXPECT_EQ(Hex(b.localCenter), Hex(V4(0, 0, 0, 1)));
    EXPECT_EQ(Hex(b.sphere.center), Hex(V4(0, 0, 0, 1)));
    EXPECT_EQ(b.sphere.radius.bits, kOneBits);
    EXPECT_EQ(b.sphere.radiusSq.bits, kOneBits);
    EXPECT_EQ(memcmp(&b.prevSphere, &b.sphere, sizeof b.sphere), 0);
    EXPECT_EQ(Hex(b.pos), Hex(V4b(0, 0, 0, 0)));  // everything else cleared
    EXPECT_EQ(b.forceSum.bits, 0u);

    Rigid_Init(&b, 1, F(0.5f), F(8));
    // Halving the radius divides the volume by 8 and the density of 8 makes up for it, so the mass
    // is the same as above.
    EXPECT_EQ(b.mass.bits, 0x4016CBE3u);  // 8 x 0.125 x 3 pi / 4
    EXPECT_EQ(b.sphere.radiusSq.bits, B(0.25f));
}

TEST_F(RigidTest, BeginFrameKeepsTheLowFlagsAndThePreviousState) {
    RigidBody b = Placed(2, V4(1, 2, 3, 1));
    b.flags = 0x1234;
    b.frameWord = 99;
    Rigid_BeginFrame(&b);
    EXPECT_EQ(b.prevFlags, 0x1234);
    // Only the low eight bits carry over into the new frame: 0x1234 becomes 0x34, while prevFlags
    // keeps the whole word.
    EXPECT_EQ(b.flags, 0x34);
    EXPECT_EQ(b.frameWord, 0);
    // The position and rotation saved here are what Rigid_CheckRest later measures against and
    // returns to.
    EXPECT_EQ(Hex(b.prevPos), Hex(V4(1, 2, 3, 1)));
    EXPECT_MTX_BITS(b.prevRot, kIdentity);
}

TEST_F(RigidTest, StepWithoutMotionKeepsThePositionAndReorthonormalises) {
    RigidBody b = Placed(2, V4(1, -2, 3, 5));
    // Even a body without velocity has its rotation rebuilt, so the identity must come through
    // without any rounding.
    Rigid_Step(&b, F32(0x3C888889));
    EXPECT_EQ(Hex(b.pos), Hex(V4(1, -2, 3, 5)));
    EXPECT_MTX_BITS(b.rot, kIdentity);
    // Rows rebuilt from rows 1 and 2 only; the w column and row 3 keep their values.
    Mtx44 skewed = Rows(V4(5, 5, 5, 0.5f), V4(0, 2, 0, 0.25f), V4(0, 0, 4, 0.125f), V4(7, 7, 7, 7));
    Vec4 pos = V4(0, 0, 0, 1);
    Rigid_SetTransform(&b, &pos, &skewed);
    Rigid_Step(&b, F(0.5f));
    // Row 2 is normalised to z = (0, 0, 1), row 1 x z = (2, 0, 0) gives x after normalising, and z
    // x x gives y = (0, 1, 0). The old row 0 of fives has no influence.
    EXPECT_MTX_BITS(b.rot, Rows(V4(1, 0, 0, 0.5f), V4(0, 1, 0, 0.25f), V4(0, 0, 1, 0.125f), V4(7, 7, 7, 7)));
}

TEST_F(RigidTest, StepMovesByVelocityTimesDt) {
    RigidBody b = Placed(2, V4(1, 2, 3, 1));
    Vec4 v = V4(2, 0, -4, 0), w = V4(0, 0, 0, 0);
    Rigid_SetVelocity(&b, &v, &w);
    Rigid_Step(&b, F(0.5f));
    // x goes from 1 to 1 + 0.5 x 2 = 2 and z from 3 to 3 - 0.5 x 4 = 1.
    EXPECT_EQ(Hex(b.pos), Hex(V4(2, 2, 1, 1)));
    EXPECT_EQ(Hex(b.vel), Hex(V4(2, 0, -4, 1)));
}

TEST_F(RigidTest, GravityIsIntegratedAndTheForcesCleared) {
    RigidBody b = Placed(2, V4(0, 0, 0, 1));
    Rigid_AddGravity(&b);
    EXPECT_EQ(b.force.y.bits, 0x419CCCCCu);  // 2 x 9.8 (0x411CCCCC)
    EXPECT_EQ(Hex(b.torque), Hex(V4(0, 0, 0, 1)));  // lever center - center
    Rigid_Integrate(&b, F(0.5f));
    // The velocity gained is force x dt / mass = 19.6 x 0.5 / 2.
    EXPECT_EQ(b.vel.y.bits, 0x409CCCCCu);  // 4.9
    EXPECT_EQ(Hex(b.force), Hex(V4(0, 0, 0, 1)));
    // forceSum adds up the force's length before the force is cleared, so it still holds 19.6
    // afterwards.
    EXPECT_NEAR(HostFloat(b.forceSum), 19.6f, 1e-5f);
}

TEST_F(RigidTest, ForceOffCentreAddsTorque) {
    RigidBody b = Placed(2, V4(0, 0, 0, 1));
    Vec4 at = V4(1, 0, 0, 1), f = V4(0, 3, 0, 0);
    Rigid_AddForceAt(&b, &at, &f);
    EXPECT_EQ(Hex(b.force), Hex(V4(0, 3, 0, 1)));
    // The lever (1, 0, 0) crossed with (0, 3, 0) gives 3 about z.
    EXPECT_EQ(Hex(b.torque), Hex(V4(0, 0, 3, 1)));  // r x f
}

TEST_F(RigidTest, DampScalesByOneMinusK) {
    RigidBody b = Placed(2, V4(0, 0, 0, 1));
    b.vel = V4(4, -8, 2, 9);
    b.angVelBody = V4(1, 2, 3, 9);
    Rigid_Damp(&b, F(0.25f));
    // With k = 0.25 the factor is 0.75, so 4 becomes 3; w keeps its 9.
    EXPECT_EQ(Hex(b.vel), Hex(V4(3, -6, 1.5f, 9)));
    EXPECT_EQ(Hex(b.angVelBody), Hex(V4(0.75f, 1.5f, 2.25f, 9)));
}

TEST_F(RigidTest, ContactPushesAlongTheNormal) {
    RigidBody b = Placed(2, V4(0, 1, 0, 1));
    Vec4 point = V4(0, 0, 0, 1), up = V4(0, 1, 0, 0);
    // The arguments after the normal are a factor on the approach speed, which has no effect on a
    // body at rest, then the friction and the depth.
    Rigid_AddContact(&b, &point, &up, F(0.5f), F(0), F(0.125f));
    // j = depth x (mass x 147-) + A x (vp . n) with vp = 0.
    f32 j = F(0.125f) * (F(2) * F32(0x4312FFFF));
    EXPECT_EQ(Hex(b.force), Hex(V4b(0, j.bits, 0, kOneBits)));
    EXPECT_EQ(Hex(b.torque), Hex(V4(0, 0, 0, 1)));  // through the centre
}

TEST_F(RigidTest, SeparatingContactAddsNothing) {
    RigidBody b = Placed(2, V4(0, 1, 0, 1));
    b.vel = V4(0, 50, 0, 0);  // leaving fast: j < 0
    RigidBody before = b;
    Vec4 point = V4(0, 0, 0, 1), up = V4(0, 1, 0, 0);
    Rigid_AddContact(&b, &point, &up, F(0.5f), F(1), F(0.125f));
    // A negative impulse would pull the body back to the surface, so the whole call has to leave
    // it untouched.
    EXPECT_TRUE(SameBytes(b, before));
}

TEST_F(RigidTest, FrictionUsesOnlyTheSignOfItsFactor) {
    // Runs the same sliding contact with a given friction, on a fresh body each time, so that the
    // results differ only through that argument.
    auto slide = [](float friction) {
        RigidBody b = Placed(2, V4(0, 1, 0, 1));
        b.vel = V4(3, -1, 0, 0);
        Vec4 point = V4(0, 0, 0, 1), up = V4(0, 1, 0, 0);
        Rigid_AddContact(&b, &point, &up, F(0.5f), F(friction), F(0.125f));
        return b;
    };
    RigidBody none = slide(0), small = slide(0.1f), large = slide(5.0f);
    EXPECT_TRUE(SameBytes(small, large));
    EXPECT_FALSE(SameBytes(none, small));
    EXPECT_EQ(none.force.x.bits, 0u);  // friction 0: only the normal impulse
    EXPECT_LT(HostFloat(small.force.x), 0.0f);  // friction against the slide
    // Friction acts at right angles to the normal, so the part along the normal is the same as
    // without it.
    EXPECT_EQ(small.force.y.bits, none.force.y.bits);
    // The contact lies one unit from the centre, so a sideways force there also turns the body.
    EXPECT_NE(small.torque.z.bits & 0x7FFFFFFF, 0u);
}

TEST_F(RigidTest, RestCheck) {
    RigidBody b = Placed(2, V4(0, 0, 0, 1));
    // Saves the position and rotation that the checks below are measured from.
    Rigid_BeginFrame(&b);
    b.pos = V4(0.1f, 0, 0, 1);  // moved more than 0.015
    b.angVel = V4(0.05f, -0.12f, 0.5f, 0);
    b.angVelBody = V4(0.2f, 0, 0, 0);
    EXPECT_EQ(Rigid_CheckRest(&b), 0);
    EXPECT_EQ(b.moved.bits, Vec3_Dist(&b.pos, &b.prevPos).bits);
    // Still slowed: below 0.1 by 0.2, then below 0.15 (world) or 0.25 (body) by 0.7.
    f32 x = (F(0.05f) * F32(0x3E4CCCCC)) * F32(0x3F333333);
    f32 y = F(-0.12f) * F32(0x3F333333);
    EXPECT_EQ(Hex(b.angVel), Hex(V4b(x.bits, y.bits, B(0.5f), 0)));
    EXPECT_EQ(b.angVelBody.x.bits, (F(0.2f) * F32(0x3F333333)).bits);
    EXPECT_EQ(Hex(b.pos), Hex(V4(0.1f, 0, 0, 1)));

    // Barely moved and barely spinning: at rest, snapped back to the frame start.
    b.angVel = V4(0.01f, 0, 0.02f, 0);
    b.pos = V4(0.001f, 0, 0, 1);
    // A quarter turn away from the saved rotation. It doesn't keep the body from counting as at
    // rest, and it must be undone together with the small move.
    Mtx44 turned = Rows(V4(0, 1, 0, 0), V4(-1, 0, 0, 0), V4(0, 0, 1, 0), V4(0, 0, 0, 1));
    Mtx_Copy(&b.rot, &turned);
    EXPECT_EQ(Rigid_CheckRest(&b), 1);
    EXPECT_EQ(Hex(b.pos), Hex(V4(0, 0, 0, 1)));
    EXPECT_MTX_BITS(b.rot, kIdentity);
}

TEST_F(RigidTest, SetVelocityKeepsOnlyTheTurnAboutY) {
    // With an upright body the y turn is added back after the whole turn is taken away.
    RigidBody b = Placed(2, V4(0, 0, 0, 1));
    Vec4 v = V4(1, 2, 3, 9), w = V4(0.5f, 0.25f, -1, 0);
    Rigid_SetVelocity(&b, &v, &w);
    EXPECT_EQ(Hex(b.vel), Hex(V4(1, 2, 3, 1)));
    // Rigid_Init left the spin at zero, so x and z end as 0 - 0.5 and 0 + 1, while y gets -0.25 +
    // 0.25 = 0. The w words of both velocities are set to 1, whatever was passed in.
    EXPECT_EQ(Hex(b.angVelBody), Hex(V4(-0.5f, 0, 1, 1)));
}

TEST_F(RigidTest, MatrixOfTheBody) {
    RigidBody b = Placed(2, V4(4, 5, 6, 3));
    Mtx44 r = Rows(V4(0, 1, 0, 8), V4(-1, 0, 0, 8), V4(0, 0, 1, 8), V4(8, 8, 8, 8));
    Mtx_Copy(&b.rot, &r);
    Mtx44 m;
    Rigid_GetMatrix(&m, &b);
    // Takes three columns of the rotation and the position as row 3, with the last column set to
    // 0, 0, 0, 1. The 8s and the position's w of 3 must not come through.
    EXPECT_MTX_BITS(m, Rows(V4(0, 1, 0, 0), V4(-1, 0, 0, 0), V4(0, 0, 1, 0), V4(4, 5, 6, 1)));
}

TEST_F(RigidTest, EulerAccelerationAndThreeByThreeHelpers) {
    Vec4 w = V4(1, 2, 3, 0), t = V4(0.5f, 0, 0, 0), I = V4(2, 4, 8, 1), out = V4(9, 9, 9, 9);
    Rigid_EulerAccel(&out, &w, &t, &I);
    // x is (0.5 - 24) / 2 = -11.75, y is 18 / 4 = 4.5 and z is -4 / 8 = -0.5; out keeps its w of
    // 9.
    EXPECT_EQ(Hex(out), Hex(V4((0.5f + (4 - 8) * 2 * 3) / 2, ((8 - 2) * 3 * 1) / 4.0f, ((2 - 4) * 1 * 2) / 8.0f, 9)));

    Mat3 a = Rows(V4(1, 2, 0, 7), V4(0, 1, 0, 7), V4(0, 0, 2, 7), V4(7, 7, 7, 7)), p;
    // The skew writes three columns and leaves the fourth as it was.
    Mat3 s = Rows(V4(0, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0));
    Vec4 v = V4(1, 2, 3, 0);
    Mat3_SetSkew(&s, &v);
    EXPECT_EQ(Hex(s.row[0]), Hex(V4b(0, B(3), B(-2), 0)));
    Mat3_Mul(&p, &a, &s);
    // The output vectors start as copies of x, so a w of 5 afterwards shows that the helpers don't
    // write it.
    Vec4 x = V4(0, 0, 1, 5), c = x, r = x;
    Mat3_MulVecCols(&c, &x, &a);
    Mat3_MulVecRows(&r, &x, &a);
    EXPECT_EQ(Hex(c), Hex(V4(0, 0, 2, 5)));
    EXPECT_EQ(Hex(r), Hex(V4(0, 0, 2, 5)));
    // The z axis gives the same answer in both helpers; this vector tells them apart, since column
    // 1 of a is (2, 1, 0) and row 1 is (0, 1, 0).
    Vec4 y = V4(0, 1, 0, 5);
    Mat3_MulVecCols(&c, &y, &a);
    Mat3_MulVecRows(&r, &y, &a);
    EXPECT_EQ(Hex(c), Hex(V4(2, 1, 0, 5)));  // a . v
    EXPECT_EQ(Hex(r), Hex(V4(0, 1, 0, 5)));  // a^T . v
    Mat3_Add(&p, &a, &a);
    // The w of the sum is compared with itself, so it is left out of the check.
    EXPECT_EQ(Hex(p.row[0]), Hex(V4b(B(2), B(4), 0, p.row[0].w.bits)));
    Vec4 n;
    Vec3_ScaleNeg(&n, &v, F(2));
    EXPECT_EQ(n.z.bits, B(-6));
    Mat3 skewed = Rows(V4(5, 5, 5, 0.5f), V4(0, 2, 0, 0.25f), V4(0, 0, 4, 0.125f), V4(7, 7, 7, 7));
    Mat3_Orthonormalize(&skewed);
    EXPECT_MTX_BITS(skewed, Rows(V4(1, 0, 0, 0.5f), V4(0, 1, 0, 0.25f), V4(0, 0, 1, 0.125f), V4(7, 7, 7, 7)));
}

namespace {
// The integrator's centre and step as they were first written (every product and sum done), kept
// to check the shortcuts of the zero terms against.
void ReferenceUpdateCenter(RigidBody *body) {
    // Turns the local centre from body to world axes before the position is added. The helper used
    // here is itself compared with ReferenceMulVec in the random test.
    Mat3_MulVecRows(&body->center, &body->localCenter, &body->rot);
    Vec4 &c = body->center;
    c.x = body->pos.x + c.x;
    c.y = body->pos.y + c.y;
    c.z = body->pos.z + c.z;
}

// The three-by-three products, the spin rule and the integration with every product and sum done.
void ReferenceMulVec(Vec4 *out, const Vec4 &v, const Mat3 &m, bool cols) {
    // Results are collected before any is stored, so out may be the same vector as v.
    f32 r[3];
    for (int i = 0; i < 3; i++) {
        auto e = [&](int k) { return cols ? m.m[i][k] : m.m[k][i]; };
        // The grouping of the sum is part of the expected result, as the comparison is by bits.
        // With cols set this takes world axes to body axes, and without it body to world, provided
        // that m is a rotation.
        r[i] = ((v.x * e(0)) + (v.y * e(1))) + (v.z * e(2));
    }
    out->x = r[0], out->y = r[1], out->z = r[2];
}

// x is stored before y and z are worked out, so out must be a different vector from w, t and I.
void ReferenceEulerAccel(Vec4 *out, const Vec4 &w, const Vec4 &t, const Vec4 &I) {
    out->x = (t.x + (((I.y - I.z) * w.y) * w.z)) / I.x;
    out->y = (t.y + (((I.z - I.x) * w.z) * w.x)) / I.y;
    out->z = (t.z + (((I.x - I.y) * w.x) * w.y)) / I.z;
}

// The lever runs from body->center, so the centre must be up to date before this is called. Only
// three components are added; the w words stay.
void ReferenceAddForceAt(RigidBody *body, const Vec4 &point, const Vec4 &f) {
    Vec4 r, tau;
    Vec4_Sub(&r, &point, &body->center);
    Vec3_Cross(&tau, &r, &f);
    for (int i = 0; i < 3; i++) {
        body->force[i] = f[i] + body->force[i];
        body->torque[i] = tau[i] + body->torque[i];
    }
}

void ReferenceIntegrate(RigidBody *body, f32 dt) {
    // Divides once and multiplies three times. Dividing each component by the mass instead could
    // round differently.
    f32 b = dt / body->mass;
    Vec4 &vel = body->vel;
    const Vec4 &force = body->force;
    // The operands stand in a different order here than in the two lines below; keep them so,
    // because the results are compared by bits.
    vel.x = vel.x + (force.x * b);
    vel.y = vel.y + (b * force.y);
    vel.z = vel.z + (b * force.z);
    Vec4 tb = Vec4{kZero, kZero, kZero, kOne}, a = tb;
    // The torque is brought into body axes, where the inertia is just three numbers and the spin
    // rule can divide by each one.
    ReferenceMulVec(&tb, body->torque, body->rot, true);
    ReferenceEulerAccel(&a, body->angVelBody, tb, body->inertia);
    Vec4 &avb = body->angVelBody;
    // The factor just under 1 scales only the spin gained in this step, not the spin that the body
    // already has.
    for (int i = 0; i < 3; i++) avb[i] = avb[i] + ((dt * a[i]) * F32(0x3F7FBE76));
    // The world spin is derived afresh from the body spin, so whatever angVel held before is lost.
    ReferenceMulVec(&body->angVel, body->angVelBody, body->rot, false);
    // Has to come before the force is cleared below, or the sum would never grow.
    body->forceSum = Port_sqrtf(Vec3_Dot(&force, &force)) + body->forceSum;
    body->force = Vec4{kZero, kZero, kZero, kOne};
    body->torque = body->force;
}

void ReferenceStep(RigidBody *body, f32 dt) {
    ReferenceIntegrate(body, dt);
    const Vec4 &pos = body->pos, &vel = body->vel;
    // Worked out here but stored only at the end, after the rotation.
    f32 p[3] = {pos.x + (dt * vel.x), pos.y + (dt * vel.y), pos.z + (dt * vel.z)};
    f32 c = dt * body->angVel.x, e = dt * body->angVel.y, f = dt * body->angVel.z;
    Mat3 S = {}, D = {};
    // Multiplying a row by this matrix gives (spin x dt) crossed with that row. With only f = 0.1,
    // the row (1, 0, 0) changes by (0, 0.1, 0).
    const f32 skew[3][3] = {{kZero, f, -e}, {-f, kZero, c}, {e, -c, kZero}};
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) S.m[r][k] = skew[r][k];
    Mat3_Mul(&D, &body->rot, &S);
    Vec4 y1 = {}, z1 = {}, x, y, z, t;
    // Row 0 isn't advanced, since it is rebuilt from the other two below.
    for (int k = 0; k < 3; k++) {
        y1[k] = body->rot.m[1][k] + D.m[1][k];
        z1[k] = body->rot.m[2][k] + D.m[2][k];
    }
    // z keeps its direction and is only normalised. x is then taken at right angles to y1 and z,
    // and y is recomputed from z and x, so any error in the angle between the rows ends up in y.
    Vec3_Normalize(&z, &z1);
    Vec3_Cross(&t, &y1, &z);
    Vec3_Normalize(&x, &t);
    Vec3_Cross(&y, &z, &x);
    const Vec4 *rows[3] = {&x, &y, &z};
    // Copies three columns, so the w column and row 3 of the rotation keep their words, as
    // SameBytes requires.
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) body->rot.m[r][k] = (*rows[r])[k];
    body->pos.x = p[0];
    body->pos.y = p[1];
    body->pos.z = p[2];
}

// Mostly ordinary values, with the patterns whose sums with a zero are not the other operand:
// zeros of both signs, denormals, exponent 255, and values that cancel to zero.
struct BodyDraw {
    // The seed is fixed, so the body number in a failure message leads to the same body on the
    // next run. Adding or removing a draw changes all the bodies after it.
    std::mt19937 rng{161};
    u32 Word() {
        static const u32 kSpecial[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x80800000,
                                       0x7F800000, 0xFF800001, 0x7F7FFFFF, 0x3F800000, 0xBF800000, 0x0C000000};
        // Of sixteen picks, three give a special pattern, two give any 32 bits, and eleven give a
        // number between -4 and 4.
        const u32 pick = rng() % 16;
        if (pick < 3) return kSpecial[rng() % (sizeof kSpecial / sizeof kSpecial[0])];
        if (pick < 5) return rng();  // any pattern
        std::uniform_real_distribution<float> d(-4.0f, 4.0f);
        return B(d(rng));
    }
    void Fill(Vec4 &v) {
        for (int i = 0; i < 4; i++) v[i] = F32(Word());
    }
    RigidBody Body() {
        RigidBody b;
        // Gives the fields that aren't drawn below a defined value, so that the whole body can be
        // copied and compared.
        Rigid_Init(&b, 3, F(1), F(1));
        for (Vec4 *v : {&b.inertia, &b.center, &b.pos, &b.vel, &b.angVel, &b.force, &b.torque, &b.angVelBody}) Fill(*v);
        for (int r = 0; r < 4; r++) Fill(b.rot.row[r]);
        // Zeros of either sign, or denormals, in the local centre most of the time (as debris
        // has it); some bodies have a real offset.
        if (rng() % 8) {
            // Each component gets a random sign, and its magnitude is zero three times in four and
            // otherwise uses the low 23 bits only, which makes it a denormal.
            for (int i = 0; i < 3; i++)
                b.localCenter[i] = F32((rng() & 1 ? 0x80000000u : 0u) | (rng() % 4 ? 0 : rng() & 0x7FFFFF));
        } else {
            Fill(b.localCenter);
        }
        // Rows near a turn, so that the step's sums cancel now and then.
        if (rng() % 4 == 0) b.rot.row[2] = b.rot.row[1];
        // The mass can be zero, negative or a special pattern, so the division of dt by it is
        // compared for those cases too.
        b.mass = F32(Word());
        return b;
    }
};
}  // namespace

// The shortcuts for zero terms may save work but must not change a single bit of the result. The
// body is therefore taken through each stage twice, once by the library and once by the reference
// functions.
TEST_F(RigidTest, CentreForcesAndStepEqualTheFullArithmeticOnRandomBodies) {
    BodyDraw draw;
    const f32 steps[] = {F32(0x3C889D80), F32(0x3C888889), F32(0x3F800000), F32(0x00000000), F32(0x80000000)};
    for (int n = 0; n < 200000; n++) {
        const RigidBody start = draw.Body();
        // Both copies go on from stage to stage, and each stage is compared before the next, so a
        // mismatch is reported where it first arises.
        RigidBody a = start, b = start;
        Rigid_UpdateCenter(&a);
        ReferenceUpdateCenter(&b);
        ASSERT_TRUE(SameBytes(a, b)) << "centre, body " << n << ": " << Hex(a.center) << " vs " << Hex(b.center);
        // Two bodies in three use a listed step, including zero of either sign; the rest take any
        // drawn word.
        const f32 dt = n % 3 ? steps[n % 5] : F32(draw.Word());
        // Gravity's force at the centre (no torque: as in flight), or a force at another point.
        Vec4 point = a.center, force{kZero, F32(draw.Word()), kZero, kZero};
        if (n % 4 == 0) draw.Fill(point), draw.Fill(force);
        if (n % 2) {
            Rigid_AddForceAt(&a, &point, &force);
            ReferenceAddForceAt(&b, point, force);
            ASSERT_TRUE(SameBytes(a, b)) << "force, body " << n << ": " << Hex(a.torque) << " vs " << Hex(b.torque);
        }
        // The helpers alone, on the body's own words.
        Vec4 got[3] = {a.vel, a.vel, a.vel}, want[3] = {a.vel, a.vel, a.vel};
        Mat3_MulVecCols(&got[0], &a.torque, &a.rot);
        ReferenceMulVec(&want[0], a.torque, a.rot, true);
        Mat3_MulVecRows(&got[1], &a.angVelBody, &a.rot);
        ReferenceMulVec(&want[1], a.angVelBody, a.rot, false);
        // Uses the torque as stored, without turning it into body axes: the helper is tested only
        // as arithmetic on arbitrary words.
        Rigid_EulerAccel(&got[2], &a.angVelBody, &a.torque, &a.inertia);
        ReferenceEulerAccel(&want[2], a.angVelBody, a.torque, a.inertia);
        for (int k = 0; k < 3; k++) ASSERT_EQ(Hex(got[k]), Hex(want[k])) << "helper " << k << ", body " << n;
        Rigid_Step(&a, dt);
        ReferenceStep(&b, dt);
        // Covers the cleared forces, the force sum and the velocities as well as the position and
        // rotation, though only the rotation is printed.
        ASSERT_TRUE(SameBytes(a, b)) << "step, body " << n << ":" << Hex(a.rot) << " vs" << Hex(b.rot);
    }
}
