// The whole-sequence host forms (sine/cosine, rotation rows, plane distances) against the
// step-by-step forms they stand in for. Counting calls turns the host forms off, so the same
// library call run with counting on is the old form.
#include <cstring>
#include <random>

#include "port/fpu/vu_seq.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vec_batch.h"
#include "vu0_test_util.h"

using Vu0HostSeqTest = Vu0Test;

namespace {

bool HostFormsExpected() { return __builtin_cpu_supports("avx512f"); }

// Any pattern, weighted towards the ones the host forms must hand back: zeros, denormals,
// exponent 255, the range edges, and ordinary values.
u32 OddWord(std::mt19937 &rng) {
    static const u32 kOdd[] = {0,          0x80000000, 1,          0x807FFFFF, 0x00800000, 0x80800000,
                               0x7F800000, 0xFF800001, 0x7F7FFFFF, 0xFF7FFFFF, 0x3F800000, 0xBF800000};
    switch (rng() % 6) {
    case 0:
        return kOdd[rng() % (sizeof kOdd / sizeof kOdd[0])];
    case 1:
        return rng();  // every exponent field
    case 2:
        return (rng() & 0x807FFFFFu) | ((1 + rng() % 40) << 23);  // products fall below the range
    default:
        return (rng() & 0x80000000u) | ((110 + rng() % 30) << 23) | (rng() & 0x7FFFFF);
    }
}

// Runs `call` from the same register file twice, the old form (counting on) and the new one;
// the whole register file must match.
template <class Call>
void ExpectSameFile(Call call, const char *what, int n) {
    const RefVu0State start = gRefVu0;
    Fpu_SetCounting(1);
    call();
    Fpu_SetCounting(0);
    const RefVu0State old = gRefVu0;
    gRefVu0 = start;
    call();
    ASSERT_EQ(memcmp(&old, &gRefVu0, sizeof old), 0) << what << " case " << n << " vf12 " << Hex(gRefVu0.vf[12])
                                                     << " want " << Hex(old.vf[12]) << " status " << std::hex
                                                     << gRefVu0.status << " want " << old.status;
}

}  // namespace

TEST_F(Vu0HostSeqTest, SinCosMatchesItsStepsOnAnyInput) {
    std::mt19937 rng(901);
    for (int n = 0; n < 60000; n++) {
        for (int r = 1; r < 32; r++)
            for (u32 &w : gRefVu0.vf[r].u) w = OddWord(rng);
        for (u32 &w : gRefVu0.gpr[0].u) w = rng();
        gRefVu0.status = rng() & 0xFFF;
        gRefVu0.q = rng();
        // vf0 stays (0, 0, 0, 1) but for an odd case, which the steps must then take.
        if (n % 16 == 0) gRefVu0.vf[0].u[rng() % 4] = OddWord(rng);
        const f32 angle = F32(OddWord(rng));
        ExpectSameFile([&] { Vu0_SinCos(angle); }, "sincos", n);
        gRefVu0.vf[0] = Q(0, 0, 0, 0x3F800000);
    }
}

// Angles that come back (as an emitter's do for each of its items) from register files that
// differ only where the sequence ignores them, and where it does not: the sign of vf12.y, the
// signed zeros of vf12.zw, an odd vf0, the sticky bits.
TEST_F(Vu0HostSeqTest, SinCosOfARecentAngleMatchesItsSteps) {
    std::mt19937 rng(906);
    u32 angles[6];
    for (u32 &a : angles) a = (rng() & 0x80000000u) | ((120 + rng() % 9) << 23) | (rng() & 0x7FFFFF);
    angles[5] = 0;
    for (int n = 0; n < 60000; n++) {
        for (int r = 1; r < 32; r++)
            for (u32 &w : gRefVu0.vf[r].u) w = rng();
        for (u32 &w : gRefVu0.gpr[0].u) w = rng();
        RefVec4 &v12 = gRefVu0.vf[12];
        v12.u[1] = n % 7 ? (rng() & 0x80000000u) | ((100 + rng() % 40) << 23) | (rng() & 0x7FFFFF) : OddWord(rng);
        v12.u[2] = n % 9 ? rng() & 0x80000000u : OddWord(rng);
        v12.u[3] = n % 11 ? rng() & 0x80000000u : OddWord(rng);
        gRefVu0.status = rng() & 0xFFF;
        if (n % 13 == 0) gRefVu0.vf[0].u[rng() % 4] = n % 26 ? OddWord(rng) : 0x80000000u;
        const f32 angle = F32(angles[rng() % 6]);
        ExpectSameFile([&] { Vu0_SinCos(angle); }, "sincos again", n);
        gRefVu0.vf[0] = Q(0, 0, 0, 0x3F800000);
    }
}

TEST_F(Vu0HostSeqTest, RotationsMatchTheirStepsOnAnyInput) {
    std::mt19937 rng(902);
    void (*const mtx[])(Mtx44 *, const Mtx44 *, f32) = {Mtx_RotateX, Mtx_RotateY, Mtx_RotateZ};
    void (*const cur[])(f32) = {Vu0Cur_RotateX, Vu0Cur_RotateY, Vu0Cur_RotateZ,
                                StgVu_RotateX,  StgVu_RotateY,  StgVu_RotateZ};
    for (int n = 0; n < 30000; n++) {
        Mtx44 src, got[2];
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) src.r[r].u[c] = OddWord(rng), gRefVu0.vf[kVu0Cur + r].u[c] = OddWord(rng);
        for (u32 &w : gRefVu0.vf[12].u) w = OddWord(rng);
        for (u32 &w : gRefVu0.acc.u) w = rng();
        gRefVu0.status = rng() & 0xFFF;
        if (n % 16 == 0) gRefVu0.vf[0].u[rng() % 4] = OddWord(rng);
        const f32 angle = F32(OddWord(rng));
        const int which = n % 9;
        int pass = 0;
        ExpectSameFile(
            [&] {
                if (which < 3) mtx[which](&got[pass++], &src, angle);
                else cur[which - 3](angle);
            },
            "rotation", n);
        if (which < 3) {
            ASSERT_EQ(memcmp(&got[0], &got[1], sizeof got[0]), 0) << "case " << n;
        }
        gRefVu0.vf[0] = Q(0, 0, 0, 0x3F800000);
    }
}

TEST_F(Vu0HostSeqTest, PlaneDistancesMatchTheirStepsOnAnyInput) {
    std::mt19937 rng(903);
    for (int n = 0; n < 40000; n++) {
        const int count = 1 + n % kClipMaxOut;
        RefClipVtx poly[kClipMaxOut];
        for (RefClipVtx &v : poly)
            for (int k = 0; k < 4; k++) v.pos[k] = F32(OddWord(rng)), v.uv[k] = v.col[k] = F32(rng());
        Vec4 plane;
        for (int k = 0; k < 4; k++) plane[k] = F32(n % 3 ? OddWord(rng) : 0x3F800000 ^ (rng() & 0x80000000u));
        for (u32 &w : gRefVu0.vf[6].u) w = rng();
        gRefVu0.vf[3].u[0] = n % 5 ? 0x3F800000 : OddWord(rng);
        Vec4 dist[2][kClipMaxOut];
        int pass = 0;
        ExpectSameFile([&] { ClipPlane_DistArray(dist[pass++], poly, &plane, count); }, "plane", n);
        ASSERT_EQ(memcmp(dist[0], dist[1], count * sizeof(Vec4)), 0) << "case " << n;
    }
}

// The host forms must actually run on ordinary values (they could decline everything and the
// tests above would still pass).
TEST_F(Vu0HostSeqTest, HostFormsTakeOrdinaryValues) {
    if (!HostFormsExpected()) GTEST_SKIP() << "no AVX-512: the steps always run";
    FpuVuSinCos sc;
    EXPECT_TRUE(Port_FastVuSinCos(B(0.5f), gRefVu0.vf[0].u, gRefVu0.vf[12].u, &sc));
    EXPECT_EQ(sc.vf12[0], 0x3EF57748u);  // sin 0.5
    EXPECT_EQ(sc.vf12[1], 0x3F60A93Fu);  // cos 0.5
    const u32 plane[4] = {0, B(1), 0, B(-2)}, pos[6] = {B(1), B(5), B(3), B(0.5f), B(-1), 0};
    u32 d[2];
    ASSERT_TRUE(Port_FastVuPlaneDist(plane, B(1), pos, 3, 2, d));
    EXPECT_EQ(d[0], B(3));
    EXPECT_EQ(d[1], B(-3));
    // A denormal coordinate is read as 0 by the console, not by the host: declined.
    const u32 tiny[3] = {B(1), 1, B(3)};
    EXPECT_FALSE(Port_FastVuPlaneDist(plane, B(1), tiny, 3, 1, d));
    Fpu_SetCounting(1);
    EXPECT_FALSE(Port_FastVuSinCos(B(0.5f), gRefVu0.vf[0].u, gRefVu0.vf[12].u, &sc));
    Fpu_SetCounting(0);
}

TEST_F(Vu0HostSeqTest, BatchProjectionsMatchTheirStepsOnAnyInput) {
    std::mt19937 rng(904);
    for (int n = 0; n < 20000; n++) {
        const int count = 1 + n % 20;  // past one batch too
        Vec4 v[20], uv[20];
        for (int i = 0; i < count; i++)
            for (int k = 0; k < 4; k++) {
                // Mostly ordinary points in front of the camera, so that runs go past the first.
                v[i][k] = F32(n % 4 ? 0x42000000u + rng() % 0x02000000u : OddWord(rng));
                uv[i][k] = F32(OddWord(rng));
            }
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                gRefVu0.vf[kVu0Cur + r].u[c] = n % 3 ? (r == c ? 0x3F800000u : 0u) : OddWord(rng);
        gRefVu0.vf[kVu0AxisZ].u[2] = n % 5 ? 0x3F800000 : OddWord(rng);
        for (u32 &w : gRefVu0.vf[13].u) w = rng();
        // Outputs past the first point off screen are never written: both runs leave the fill.
        IVec4 out[2][20];
        Vec4 stq[2][20];
        memset(out, 0xA5, sizeof out);
        memset(stq, 0xA5, sizeof stq);
        int ret[2], pass = 0;
        const bool withStq = n % 2;
        ExpectSameFile(
            [&] {
                ret[pass] = withStq ? Vu0Cur_ProjectPointsStq(out[pass], stq[pass], v, uv, count)
                                    : Vu0Cur_ProjectPoints(out[pass], v, count);
                pass++;
            },
            "projection", n);
        ASSERT_EQ(ret[0], ret[1]) << "case " << n;
        ASSERT_EQ(memcmp(out[0], out[1], sizeof out[0]), 0) << "case " << n;
        ASSERT_EQ(memcmp(stq[0], stq[1], sizeof stq[0]), 0) << "case " << n;
    }
}

// The on-screen answer (open bounds 0 and 4096, w above 0) at and around its edges: signed
// zeros, denormals, the smallest normal, 4096 and its neighbours, exponent 255, both signs.
TEST_F(Vu0HostSeqTest, OnScreenAnswerMatchesTheSubtractsAtItsEdges) {
    static const u32 kEdge[] = {0,          0x80000000, 1,          0x807FFFFF, 0x00800000, 0x80800000,
                                0x3F800000, 0xBF800000, 0x45000000, 0x457FFFFF, 0x45800000, 0x45800001,
                                0xC5800000, 0x7F7FFFFF, 0x7F800000, 0xFF800000, 0x7FFFFFFF, 0xFFFFFFFF};
    static const u32 kW[] = {0x3F800000, 0xBF800000, 0, 0x80000000, 1, 0x00800000, 0x7F800000, 0x40000000};
    const Mtx44 id = IdentityMtx();
    for (int r = 0; r < 4; r++) gRefVu0.vf[kVu0Cur + r] = id.r[r];
    int n = 0, seen[2] = {0, 0};
    for (u32 x : kEdge)
        for (u32 y : kEdge)
            for (u32 w : kW) {
                Vec4 v[2], uv[2];
                v[0] = Vec4{F32(x), F32(y), F32(0x40A00000), F32(w)};
                v[1] = Vec4{F32(y), F32(x), F32(0x40A00000), F32(w)};
                uv[0] = uv[1] = Vec4{F32(0x3F000000), F32(0x3F000000), kOne, kOne};
                IVec4 out[2][2];
                Vec4 stq[2][2];
                int ret[2][3], pass = 0;
                memset(out, 0xA5, sizeof out);
                memset(stq, 0xA5, sizeof stq);
                ExpectSameFile(
                    [&] {
                        ret[pass][0] = Vu0Cur_ProjectPoint(&out[pass][0], &v[0]);
                        ret[pass][1] = Vu0Cur_ProjectPoints(out[pass], v, 2);
                        ret[pass][2] = Vu0Cur_ProjectPointsStq(out[pass], stq[pass], v, uv, 2);
                        pass++;
                    },
                    "on-screen edge", n);
                for (int k = 0; k < 3; k++) ASSERT_EQ(ret[0][k], ret[1][k]) << "case " << n << " call " << k;
                ASSERT_EQ(memcmp(out[0], out[1], sizeof out[0]), 0) << "case " << n;
                ASSERT_EQ(memcmp(stq[0], stq[1], sizeof stq[0]), 0) << "case " << n;
                seen[ret[1][0]]++;
                n++;
            }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// The clipped polygon's projection (products and perspective step of every vertex at once)
// against the vertex-by-vertex steps, through the current matrix and a caller's.
TEST_F(Vu0HostSeqTest, ClippedPolygonProjectionMatchesItsStepsOnAnyInput) {
    std::mt19937 rng(905);
    for (int n = 0; n < 20000; n++) {
        const int count = 1 + n % kClipMaxOut;
        RefClipVtx poly[kClipMaxOut];
        for (RefClipVtx &v : poly)
            for (int k = 0; k < 4; k++) {
                v.pos[k] = F32(n % 4 ? 0x42000000u + rng() % 0x02000000u : OddWord(rng));
                v.uv[k] = F32(n % 3 ? 0x3E000000u + rng() % 0x01000000u : OddWord(rng));
                v.col[k] = F32(rng());
            }
        Mtx44 m;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                gRefVu0.vf[kVu0Cur + r].u[c] = n % 3 ? (r == c ? 0x3F800000u : 0u) : OddWord(rng);
                m.r[r].u[c] = n % 5 ? 0x3F000000u + rng() % 0x01000000u : OddWord(rng);
            }
        gRefVu0.vf[kVu0AxisZ].u[2] = n % 5 ? 0x3F800000 : OddWord(rng);
        if (n % 16 == 0) gRefVu0.vf[0].u[3] = OddWord(rng);
        for (u32 &w : gRefVu0.vf[13].u) w = rng();
        IVec4 scr[2][kClipMaxOut];
        Vec4 stq[2][kClipMaxOut];
        memset(scr, 0xA5, sizeof scr);
        memset(stq, 0xA5, sizeof stq);
        int pass = 0;
        const bool cur = n % 2;
        ExpectSameFile(
            [&] {
                if (cur) ClipPoly_ProjectCur(scr[pass], stq[pass], poly, count);
                else ClipPoly_ProjectMtx(scr[pass], stq[pass], &m, poly, count);
                pass++;
            },
            "clipped projection", n);
        ASSERT_EQ(memcmp(scr[0], scr[1], sizeof scr[0]), 0) << "case " << n;
        ASSERT_EQ(memcmp(stq[0], stq[1], sizeof stq[0]), 0) << "case " << n;
        gRefVu0.vf[0] = Q(0, 0, 0, 0x3F800000);
    }
}

// Squared distances from one point to several in one host pass against one by one.
TEST_F(Vu0HostSeqTest, DistancesToSeveralPointsMatchOneByOne) {
    std::mt19937 rng(907);
    for (int n = 0; n < 40000; n++) {
        const int count = 1 + n % 16;
        Vec4 a, b[16];
        // Mostly points at the scale of bodies and flames, so that whole batches go the host way.
        auto word = [&] {
            return n % 4 ? (rng() & 0x80000000u) | ((125 + rng() % 20) << 23) | (rng() & 0x7FFFFF) : OddWord(rng);
        };
        for (int k = 0; k < 4; k++) a[k] = F32(word());
        for (Vec4 &v : b)
            for (int k = 0; k < 4; k++) v[k] = F32(word());
        if (n % 7 == 0) b[rng() % count] = a;  // a distance of zero
        gRefVu0.vf[3].u[0] = n % 5 ? 0x3F800000 : OddWord(rng);
        f32 got[16], want[16];
        Vec3_DistSqN(got, &a, b, count);
        for (int i = 0; i < count; i++) want[i] = Vec3_DistSq(&a, &b[i]);
        for (int i = 0; i < count; i++) ASSERT_EQ(got[i].bits, want[i].bits) << "case " << n << " point " << i;
    }
    if (!HostFormsExpected()) return;
    // Ordinary values take the host pass.
    const u32 p[3] = {B(1), B(2), B(3)}, q[8] = {B(1), B(2), B(5), 0, B(4), B(6), B(3), 0};
    u32 d[2];
    ASSERT_TRUE(Port_FastVuDistSq(p, B(1), q, 4, 2, d));
    EXPECT_EQ(d[0], B(4));
    EXPECT_EQ(d[1], B(25));
}

// The normalisation and the scaled add against their steps (counting on) from the same register
// file, on any input and on the body-scale vectors the effects feed them; ordinary values must
// take the host way.
TEST_F(Vu0HostSeqTest, NormalizeAndScaleAddMatchTheirStepsOnAnyInput) {
    std::mt19937 rng(911);
    int taken = 0;
    for (int n = 0; n < 60000; n++) {
        auto word = [&] {
            return n % 3 ? (rng() & 0x80000000u) | ((115 + rng() % 30) << 23) | (rng() & 0x7FFFFF) : OddWord(rng);
        };
        Vec4 v, b;
        for (int k = 0; k < 4; k++) v[k] = F32(word()), b[k] = F32(word());
        if (n % 11 == 0) v = Vec4{};  // a zero length
        const f32 s = F32(word());
        gRefVu0.vf[0].u[0] = n % 5 ? 0 : OddWord(rng);
        gRefVu0.vf[0].u[3] = n % 5 ? 0x3F800000 : OddWord(rng);
        gRefVu0.vf[3].u[0] = n % 7 ? 0x3F800000 : OddWord(rng);
        Vec4 want[2], got[2];
        Fpu_SetCounting(1);
        Vec3_Normalize(&want[0], &v);
        Vec3_ScaleAdd(&want[1], &v, &b, s);
        Fpu_SetCounting(0);
        const RefVu0State before = gRefVu0;
        Vec3_Normalize(&got[0], &v);
        Vec3_ScaleAdd(&got[1], &v, &b, s);
        ASSERT_EQ(memcmp(&before, &gRefVu0, sizeof before), 0) << "case " << n << ": no register is written";
        for (int f = 0; f < 2; f++)
            for (int k = 0; k < 4; k++)
                ASSERT_EQ(got[f][k].bits, want[f][k].bits)
                    << (f ? "scale-add" : "normalize") << " case " << n << " lane " << k;
        const u32 w[3] = {v.x.bits, v.y.bits, v.z.bits}, c[3] = {b.x.bits, b.y.bits, b.z.bits};
        u32 o[4];
        taken += Port_FastVuNormalize(w, gRefVu0.vf[3].u[0], gRefVu0.vf[0].u[0], gRefVu0.vf[0].u[3], o) +
                 Port_FastVuScaleAdd(w, c, s.bits, gRefVu0.vf[0].u[3], o);
    }
    if (!HostFormsExpected()) return;
    EXPECT_GT(taken, 40000) << "ordinary vectors go the host way";
    const u32 v[3] = {B(3), B(0), B(-4)}, base[3] = {B(1), B(2), B(3)};
    u32 o[4];
    ASSERT_TRUE(Port_FastVuNormalize(v, B(1), 0, B(1), o));
    EXPECT_EQ(o[0], B(0.6f) - 1) << "0.6 cut toward zero";
    EXPECT_EQ(o[2], B(-0.8f) - 1);
    EXPECT_EQ(o[3], 0u);
    ASSERT_TRUE(Port_FastVuScaleAdd(v, base, B(2), B(1), o));
    EXPECT_EQ(o[0], B(7));
    EXPECT_EQ(o[2], B(-5));
    const u32 zero[3] = {0, 0, 0};
    EXPECT_FALSE(Port_FastVuNormalize(zero, B(1), 0, B(1), o)) << "a zero length is the steps' case";
}

// A batch through a caller's matrix gives each point as projecting it alone does, on screen,
// off it or behind, with the host forms on or off (counting), and writes no register.
TEST_F(Vu0HostSeqTest, ABatchThroughAMatrixGivesEachPointAsAlone) {
    std::mt19937 rng(913);
    for (int n = 0; n < 20000; n++) {
        const int count = 1 + n % 16;
        Vec4 v[16];
        for (int i = 0; i < count; i++)
            for (int k = 0; k < 4; k++) v[i][k] = F32(n % 4 ? 0x42000000u + rng() % 0x02000000u : OddWord(rng));
        if (n % 3 == 0) v[rng() % count].z = F32(0xC3000000u);  // one behind
        Mtx44 m;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m.m[r][c] =
                    F32(n % 3 ? (r == c ? 0x3F800000u : 0u) + (r == 3 ? rng() % 0x01000000u : 0u) : OddWord(rng));
        const bool counted = n % 5 == 0;
        Fpu_SetCounting(counted);
        IVec4 alone[16], batch[16];
        for (int i = 0; i < count; i++) Mtx_ProjectPoint(&alone[i], &m, &v[i]);
        const RefVu0State before = gRefVu0;
        Mtx_ProjectEach(batch, &m, v, count);
        Fpu_SetCounting(0);
        ASSERT_EQ(memcmp(&before, &gRefVu0, sizeof before), 0) << "case " << n;
        ASSERT_EQ(memcmp(alone, batch, sizeof(IVec4) * static_cast<size_t>(count)), 0) << "case " << n;
    }
}

// Single-vertex distances (each unclipped triangle's last corner) take their own host form: a
// vertex, plane or vf3.x gives what its steps give, each time leaving vf6 as they do.
TEST_F(Vu0HostSeqTest, SingleDistancesMatchTheirSteps) {
    std::mt19937 rng(917);
    RefClipVtx pool[6];
    for (RefClipVtx &v : pool)
        for (int k = 0; k < 4; k++) v.pos[k] = F32(0x42000000u + rng() % 0x02000000u), v.uv[k] = v.col[k] = F32(rng());
    pool[5].pos.x = F32(1);  // a denormal: the steps' case
    const Vec4 planes[3] = {{kZero, kOne, kZero, F32(0xC2C80000u)},
                            {kOne, kZero, kZero, kZero},
                            {F32(0x3F3504F3u), kZero, F32(0x3F3504F3u), F32(0x42480000u)}};
    const u32 axis[2] = {0x3F800000u, 0x40000000u};
    for (int n = 0; n < 3000; n++) {
        const RefClipVtx &v = pool[rng() % 6];
        const Vec4 &plane = planes[rng() % 3];
        gRefVu0.vf[3].u[0] = axis[rng() % 2];
        for (u32 &w : gRefVu0.vf[6].u) w = rng();
        Vec4 dist[2];
        int pass = 0;
        ExpectSameFile([&] { ClipPlane_DistArray(&dist[pass++], &v, &plane, 1); }, "single", n);
        ASSERT_EQ(memcmp(&dist[0], &dist[1], sizeof(Vec4)), 0) << "case " << n;
    }
}
