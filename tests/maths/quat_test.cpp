// Quaternions: packing, unpacking of damaged words, products, slerp, matrices and Euler angles.
#include <cmath>
#include <unistd.h>

#include "maths/mathf.h"
#include "maths/quat.h"
#include "port/fpu/mathf.h"
#include "vu0_test_util.h"

using QuatTest = Vu0Test;

namespace {
// F wraps each host float as the game's own f32, so the tests can give plain literals.
Quat Qt(float x, float y, float z, float w) { return Quat{F(x), F(y), F(z), F(w)}; }
// Prints the raw bits of all four words, so comparing two Hex strings is an exact test that tells
// -0 from +0.
std::string Hex(const Quat &q) {
    char s[64];
    snprintf(s, sizeof s, "(%08X %08X %08X %08X)", q.x.bits, q.y.bits, q.z.bits, q.w.bits);
    return s;
}
// Same rotation within `tol` (q and -q are the same rotation).
void ExpectRotation(const Quat &a, const Quat &b, float tol, const char *what) {
    // For unit quaternions d is the cosine of half the angle between the two rotations, and fabs
    // lets q and -q both give 1. The tolerance is on that cosine, not on a component: 2e-6
    // corresponds to a turn of about 0.004 radians.
    float d = HostFloat(a.x) * HostFloat(b.x) + HostFloat(a.y) * HostFloat(b.y) + HostFloat(a.z) * HostFloat(b.z) + HostFloat(a.w) * HostFloat(b.w);
    EXPECT_NEAR(std::fabs(d), 1.0f, tol) << what << " " << Hex(a) << " " << Hex(b);
}
// Compares component by component, so unlike ExpectRotation it also fails when the result is the
// negated quaternion.
void ExpectNear(const Quat &a, const Quat &b, float tol, const char *what) {
    EXPECT_NEAR(HostFloat(a.x), HostFloat(b.x), tol) << what;
    EXPECT_NEAR(HostFloat(a.y), HostFloat(b.y), tol) << what;
    EXPECT_NEAR(HostFloat(a.z), HostFloat(b.z), tol) << what;
    EXPECT_NEAR(HostFloat(a.w), HostFloat(b.w), tol) << what;
}
const Quat kIdentity = Qt(0, 0, 0, 1);
}  // namespace

TEST_F(QuatTest, PackOfTheIdentity) {
    // The top four bits hold the index of the dropped component (3, w) and three 20-bit fields
    // hold the others. A zero component is stored as 0x7FFFF, the middle of 0 to 0xFFFFF.
    EXPECT_EQ(Quat_Pack(&kIdentity), 0x37FFFF7FFFF7FFFFull);
    Quat negW = Qt(0, 0, 0, -1);
    EXPECT_EQ(Quat_Pack(&negW), 0x37FFFF7FFFF7FFFFull);  // sign-normalised: the same rotation
    Quat q;
    Quat_Unpack(&q, 0x37FFFF7FFFF7FFFFull);
    // The fields have no exact zero, so x, y and z come back slightly off. One field step is about
    // 1.41 / 1048575 = 1.35e-6, which the tolerance covers.
    ExpectNear(q, kIdentity, 2e-6f, "identity back");
}

TEST_F(QuatTest, PackDropsTheLargestComponentAndRebuildsIt) {
    struct Case {
        Quat q;
        u32 index;
    } cases[] = {
        {Qt(0.8f, 0.36f, 0.48f, 0), 0},
        {Qt(0.1f, -0.9f, 0.3f, 0.3f), 1},          // negative largest: all four flipped
        {Qt(0.5f, 0.5f, 0.5f, 0.5f), 0},           // ties keep the earlier index
        {Qt(-0.2f, 0.1f, -0.7f, 0.68f), 2},
    };
    for (const Case &c : cases) {
        Quat n;
        // The cases are given to a few digits, so they are brought to unit length first: the
        // dropped component can only be rebuilt from the other three if the length is 1.
        Quat_Normalize(&n, &c.q);
        u64 packed = Quat_Pack(&n);
        // The index follows the largest magnitude, not the largest value: in the last case -0.7
        // beats 0.68, giving 2.
        EXPECT_EQ(packed >> 60, c.index) << Hex(n);
        Quat back;
        Quat_Unpack(&back, packed);
        // A case whose largest component is negative comes back as -n, so the comparison has to
        // accept either sign.
        ExpectRotation(back, n, 2e-6f, "round trip");
        EXPECT_GE(HostFloat(back[c.index]), 0.0f);
    }
}

TEST_F(QuatTest, FieldsSaturateAtTheirRange) {
    // A component beyond 1/sqrt(2) cannot occur in a unit quaternion; it clamps to the field.
    Quat odd = Qt(0.9f, -0.95f, 0.1f, 1.0f);
    // w is the largest at 1.0, so it is dropped, and x and y both lie outside the range of about
    // -0.707 to 0.707 that a field covers.
    u64 packed = Quat_Pack(&odd);
    EXPECT_EQ(packed >> 60, 3u);
    // The lowest field is x: 0.9 is held at the top value and must not carry into the field above.
    EXPECT_EQ(packed & 0xFFFFF, 0xFFFFFu);
    // The next field is y: -0.95 is held at 0 and must not borrow from its neighbours.
    EXPECT_EQ((packed >> 20) & 0xFFFFF, 0u);
}

TEST_F(QuatTest, DamagedPackedWordEndsTheProcess) {
    // The top four bits here are 4, 8 and 12, and only 0 to 3 name a component.
    for (u64 bad : {0x4000000000000000ull, 0x8000000000000000ull, 0xC123456789ABCDEFull}) {
        char expected[80];
        snprintf(expected, sizeof expected, "krv: invalid packed quaternion %08x%08x", (u32)(bad >> 32), (u32)bad);
        // The statement runs in a child process, so its exit and the redirected descriptor don't
        // touch the test run. The expected text is matched against the child's standard error,
        // hence the dup2.
        EXPECT_EXIT(
            {
                dup2(2, 1);  // the message goes to standard output
                Quat q;
                Quat_Unpack(&q, bad);
            },
            ::testing::ExitedWithCode(2), expected);
    }
}

TEST_F(QuatTest, AxisAngleAndDegenerateAxis) {
    Quat q;
    // A zero axis has no direction to normalise, so the result is the identity whatever the angle.
    Quat_FromAxisAngle(&q, F(0), F(0), F(0), F(1.5f));
    EXPECT_EQ(Hex(q), Hex(kIdentity));
    Quat_FromAxisAngle(&q, F(0), F(0), F(2), F(1));  // axis need not be unit length
    // The angle is halved, so a turn of 1 stores the sine and cosine of 0.5. The bits match
    // exactly although the axis had length 2.
    EXPECT_EQ(q.z.bits, Port_sinf(F(0.5f)).bits);
    EXPECT_EQ(q.w.bits, Port_cosf(F(0.5f)).bits);
    EXPECT_EQ(q.x.bits, 0u);
    EXPECT_NEAR(HostFloat(Quat_GetAngle(&q)), 1.0f, 2e-6f);
    EXPECT_NEAR(HostFloat(Quat_Length(&q)), 1.0f, 2e-7f);
}

TEST_F(QuatTest, ProductMayOverwriteAnInput) {
    Quat a = Qt(0.1f, 0.2f, 0.3f, 0.9f), b = Qt(-0.4f, 0.5f, 0.1f, 0.7f), ref, q;
    Quat_Mul(&ref, &a, &b);
    q = a;
    // All input components must be read before the first output is written. Each operand is
    // overwritten in turn, because a fault could show on one side only.
    Quat_Mul(&q, &q, &b);
    EXPECT_EQ(Hex(q), Hex(ref));
    q = b;
    Quat_Mul(&q, &a, &q);
    EXPECT_EQ(Hex(q), Hex(ref));
    // Hamilton order: i * j = k.
    Quat i = Qt(1, 0, 0, 0), j = Qt(0, 1, 0, 0);
    Quat_Mul(&q, &i, &j);
    EXPECT_EQ(Hex(q), Hex(Qt(0, 0, 1, 0)));
}

TEST_F(QuatTest, ConjugateInverseAndRotatingAVector) {
    // Four halves give a squared length of exactly 1, so the inverse has no rounding from a
    // division by the length.
    Quat q = Qt(0.5f, -0.5f, 0.5f, 0.5f), c, inv;
    Quat_Conjugate(&c, &q);
    EXPECT_EQ(Hex(c), Hex(Qt(-0.5f, 0.5f, -0.5f, 0.5f)));
    Quat_Inverse(&inv, &q);
    EXPECT_EQ(Hex(inv), Hex(c));  // unit length: the conjugate exactly
    // A quarter turn about z takes x to y.
    Quat r, x = Qt(1, 0, 0, 0), out;
    Quat_FromAxisAngle(&r, F(0), F(0), F(1), F32(0x3FC90FDB));
    // The vector goes in as a quaternion with w = 0, and w has to come back as 0 too.
    Quat_ConjugateBy(&out, &x, &r);
    ExpectNear(out, Qt(0, 1, 0, 0), 1e-6f, "rotated x");
}

TEST_F(QuatTest, SlerpEndsAndShorterArc) {
    Quat q;
    Quat_Slerp(&q, &kIdentity, &kIdentity, F(0.5f));  // theta = 0: a itself
    EXPECT_EQ(Hex(q), Hex(kIdentity));
    Quat a, b, negB;
    Quat_FromAxisAngle(&a, F(0), F(1), F(0), F(0.2f));
    Quat_FromAxisAngle(&b, F(0), F(1), F(0), F(1.0f));
    // negB is the same rotation as b, but its dot product with a is negative, which forces the
    // sign change inside the slerp.
    negB = Quat{-b.x, -b.y, -b.z, -b.w};
    Quat viaPos, viaNeg, mid;
    Quat_Slerp(&viaPos, &a, &b, F(0.5f));
    Quat_Slerp(&viaNeg, &a, &negB, F(0.5f));  // d < 0: interpolates towards -(-b)
    ExpectRotation(viaNeg, viaPos, 1e-6f, "shorter arc");
    Quat_FromAxisAngle(&mid, F(0), F(1), F(0), F(0.6f));
    // Halfway between turns of 0.2 and 1.0 about one axis is a turn of 0.6.
    ExpectNear(viaPos, mid, 2e-6f, "half way");
    Quat_Slerp(&q, &a, &negB, F(1));
    ExpectNear(q, b, 2e-6f, "t = 1 reaches -(-b)");
}

TEST_F(QuatTest, SlerpFromTheIdentityAndFromVectors) {
    Quat q, half, expected;
    Quat_FromAxisAngle(&q, F(1), F(0), F(0), F(1.2f));
    Quat_SlerpIdentity(&half, &q, F(0.5f));
    Quat_FromAxisAngle(&expected, F(1), F(0), F(0), F(0.6f));
    ExpectNear(half, expected, 2e-6f, "half of the turn");
    Quat_SlerpIdentity(&half, &kIdentity, F(0.5f));
    EXPECT_EQ(Hex(half), Hex(kIdentity));

    Vec4 from = V4(2, 0, 0, 0), to = V4(0, 0, 3, 0);
    // The inputs have lengths 2 and 3, so only their directions may count.
    Quat_FromVectors(&q, &from, &to, F(1));
    Quat_FromAxisAngle(&expected, F(0), F(-1), F(0), F32(0x3FC90FDB));  // x onto z: about -y
    ExpectNear(q, expected, 2e-6f, "from vectors");
    Quat_FromVectors(&half, &from, &to, F(0.5f));
    // The last argument scales the angle: t = 0.5 turns a quarter turn into an eighth.
    Quat_FromAxisAngle(&expected, F(0), F(-1), F(0), F32(0x3F490FDB));
    ExpectNear(half, expected, 2e-6f, "scaled by t");
}

TEST_F(QuatTest, LimitAngle) {
    Quat q, out, expected;
    Quat_FromAxisAngle(&q, F(0), F(0), F(1), F(1.0f));
    Quat_LimitAngle(&out, &q, F(0.5f));
    // The axis is taken from q itself, not written as (0, 0, 1), so that the same input is
    // normalised and the bits can be compared.
    Quat_FromAxisAngle(&expected, q.x, q.y, q.z, F(0.5f));
    EXPECT_EQ(Hex(out), Hex(expected));
    Quat_LimitAngle(&out, &q, F(2.0f));  // within the limit: unchanged
    EXPECT_EQ(Hex(out), Hex(q));
    Quat_LimitAngle(&out, &q, F(4.0f));  // limits of pi or more are ignored
    EXPECT_EQ(Hex(out), Hex(q));
    Quat_LimitAngle(&out, &kIdentity, F(0.1f));  // w beyond 0.999999: unchanged
    EXPECT_EQ(Hex(out), Hex(kIdentity));
}

TEST_F(QuatTest, MatrixRoundTripsThroughEveryBranch) {
    // Small angles take the trace branch; half turns about x, y and z take the three others.
    struct Case {
        // The axes need not be unit length. At nearly half a turn the trace is close to -1, and
        // the largest axis component decides which diagonal element leads.
        float ax, ay, az, angle;
    } cases[] = {{0.3f, -0.4f, 0.5f, 0.7f}, {1, 0, 0, 3.14159f}, {0, 1, 0, 3.14159f}, {0, 0, 1, 3.14159f},
                 {0.2f, 0.9f, -0.1f, 3.14159f}, {0.9f, 0.2f, 0.3f, 3.14159f}, {0.1f, -0.3f, -0.9f, 3.14159f}};
    for (const Case &c : cases) {
        Quat q, back;
        Quat_FromAxisAngle(&q, F(c.ax), F(c.ay), F(c.az), F(c.angle));
        Mtx44 m;
        // Fills the matrix with a value that isn't expected in the fixed words, so a word that
        // Quat_ToMtx leaves unwritten shows up below.
        for (auto &row : m.row) row = V4(9, 9, 9, 9);
        Quat_ToMtx(&m, &q);
        EXPECT_EQ(Hex(m.row[3]), Hex(V4(0, 0, 0, 1)));
        // Joining the bits with OR demands +0 in all three words, since a -0 would leave the sign
        // bit set.
        EXPECT_EQ(m.m[0][3].bits | m.m[1][3].bits | m.m[2][3].bits, 0u);
        Quat_FromMtx(&back, &m);
        ExpectRotation(back, q, 2e-6f, "matrix round trip");
    }
}

TEST_F(QuatTest, EulerAngles) {
    Vec4 zero = V4(0, 0, 0, 0), out;
    Quat q;
    Quat_FromEuler(&q, &zero);
    EXPECT_EQ(Hex(q), Hex(kIdentity));
    Quat_ToEuler(&out, &kIdentity);
    EXPECT_EQ(out.x.bits & 0x7FFFFFFF, 0u);  // may be -0
    EXPECT_EQ(out.y.bits, 0u);
    EXPECT_EQ(out.z.bits, 0u);
    EXPECT_EQ(out.w.bits, 0u);

    Vec4 angles = V4(0.3f, -0.6f, 0.2f, 0);
    Quat_FromEuler(&q, &angles);
    // The x angle comes from an arcsine, so only angles within a quarter turn either way, such as
    // 0.3, can come back unchanged.
    Quat_ToEuler(&out, &q);
    EXPECT_NEAR(HostFloat(out.x), 0.3f, 2e-6f);
    EXPECT_NEAR(HostFloat(out.y), -0.6f, 2e-6f);
    EXPECT_NEAR(HostFloat(out.z), 0.2f, 2e-6f);
}

TEST_F(QuatTest, EulerAtTheGimbalLimit) {
    // With m[2][1] at 1 or -1 the x angle is a quarter turn, and the y and z turns share an axis.
    // The whole turn is then reported in y, from m[1][0] = 0.8 and m[0][0] = 0.6, and z is 0.
    Mtx44 m = Rows(V4(0.6f, 0, 0, 0), V4(0.8f, 0, 1, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 1));
    m.m[2][1] = F(1);
    Vec4 out;
    Mtx_ToEuler(&out, &m);
    EXPECT_EQ(out.x.bits, Mathf_Asin(F(-1)).bits);
    // The XOR flips only the sign bit: y is the negated arctangent at this end and the plain one
    // at the other.
    EXPECT_EQ(out.y.bits, Port_atan2f(F(0.8f), F(0.6f)).bits ^ kNegZero);
    EXPECT_EQ(out.z.bits, 0u);
    m.m[2][1] = F(-1);
    Mtx_ToEuler(&out, &m);
    EXPECT_EQ(out.x.bits, Mathf_Asin(F(1)).bits);
    EXPECT_EQ(out.y.bits, Port_atan2f(F(0.8f), F(0.6f)).bits);
    EXPECT_EQ(out.z.bits, 0u);
    m.m[2][1] = F(1.5f);  // beyond 1: clamped to -1 before the arcsine
    Mtx_ToEuler(&out, &m);
    EXPECT_EQ(out.x.bits, Mathf_Asin(F(-1)).bits);
}

TEST_F(QuatTest, HermiteHitsItsEnds) {
    // The points have w = 9 and out has w = 42, so the checks also show that only x, y and z are
    // written.
    Vec4 p0 = V4(1.1f, -2.3f, 3.7f, 9), p1 = V4(-4.9f, 5.3f, 0.1f, 9), t0 = V4(7, 8, 9, 0), t1 = V4(-1, 2, -3, 0);
    Vec4 out = V4(0, 0, 0, 42);
    Vec3_Hermite(&out, &p0, &p1, &t0, &t1, F(0));
    EXPECT_EQ(Hex(out), Hex(V4(1.1f, -2.3f, 3.7f, 42)));
    Vec3_Hermite(&out, &p0, &p1, &t0, &t1, F(1));
    EXPECT_EQ(Hex(out), Hex(V4(-4.9f, 5.3f, 0.1f, 42)));
    Vec4 a = V4(0, 0, 0, 0), b = V4(2, 2, 2, 0), t = V4(2, 2, 2, 0);
    // At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125. Equal tangents cancel, which leaves
    // 0.5 x 0 + 0.5 x 2 = 1.
    Vec3_Hermite(&out, &a, &b, &t, &t, F(0.5f));  // straight line at constant speed
    EXPECT_EQ(Hex(out), Hex(V4(1, 1, 1, 42)));
}
