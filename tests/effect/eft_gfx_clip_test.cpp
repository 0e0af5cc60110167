// The polygon writers' inside test against the clip walk it stands in for: on turned and moved
// cameras, with corners at random, well inside, within a few units in the last place of a plane
// and at values the test does not take. Where it says inside the walk must cut nothing; the
// writers must leave the same packets and the same vector-unit register file either way.
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "eft_draw_fixture.h"
#include "gfx/ot.h"
#include "vu0/clip.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }

struct Draw {
    u32 s;
    u32 Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<u32>(hi - lo + 1)); }
    // A value in lo..hi with random low bits (not only whole numbers).
    f32 Val(int lo, int hi) { return F(In(lo, hi)) + F32(0x3F000000 | (Next() & 0x7FFFFF)) - kOne; }
};

RefClipVtx Corner(const Vec4 &pos, int alpha) {
    RefClipVtx v;
    Vec4 uv{kHalf, kHalf, kOne, kZero};
    Vec4 c = Rgba(200, 100, 50, alpha);
    ClipVtx_Set(&v, &pos, &uv, &c);
    return v;
}

// The distance of p to plane i by the unit's steps, as the walk takes it.
f32 UnitDist(int i, const Vec4 &p) {
    RefClipVtx v = Corner(p, 128);
    Vec4 d;
    ClipPlane_DistArray(&d, &v, &EftGfx_GetClipPlanes()[i], 1);
    return d.x;
}

// A camera turned by yaw and pitch (tenths of a radian) and moved; the planes follow it.
void TurnCamera(int yaw, int pitch, const Vec4 &at) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_RotateY(&m, &m, F(yaw) / F(10));
    Mtx_RotateX(&m, &m, F(pitch) / F(10));
    // world2view2 takes the world into the camera's frame: the inverse of the camera's place.
    m.row[3] = Vec4{at.x, at.y, at.z, kOne};
    Mtx_InverseRT(&EftWorld().view.world2view2, &m);
    EftGfx_UpdateClipPlanes();
}

// Where the camera looks from and along (w 0).
void CameraFrame(Vec4 *eye, Vec4 *fwd) {
    Mtx44 inv;
    Mtx_InverseRT(&inv, &EftWorld().view.world2view2);
    *eye = inv.row[3];
    *fwd = inv.row[2];
}

enum class Kind { kRandom, kWellInside, kOnAPlane, kOdd };

// One corner of the given kind for the current camera.
Vec4 MakeCorner(Draw &r, Kind kind) {
    Vec4 eye, fwd;
    CameraFrame(&eye, &fwd);
    Vec4 p{};
    switch (kind) {
    case Kind::kRandom:
        for (int k = 0; k < 3; k++) p[k] = eye[k] + r.Val(-700, 700);
        break;
    case Kind::kWellInside: {
        // Along the view axis at depth 20..600, a little off it.
        const f32 depth = r.Val(20, 600);
        for (int k = 0; k < 3; k++) p[k] = eye[k] + fwd[k] * depth + r.Val(-3, 3);
        break;
    }
    case Kind::kOnAPlane: {
        // A random point pushed onto plane i by its own distance, then a few units in the last place
        // of one coordinate either way: the walk's sign changes here.
        const int i = r.In(0, 4);
        const EftVec &pl = EftGfx_GetClipPlanes()[i];
        for (int k = 0; k < 3; k++) p[k] = eye[k] + fwd[k] * r.Val(1, 300) + r.Val(-200, 200);
        for (int pass = 0; pass < 2; pass++) {
            const f32 d = UnitDist(i, p);
            for (int k = 0; k < 3; k++) p[k] = p[k] - pl[k] * d;
        }
        const int k = r.In(0, 2);
        p[k].bits = static_cast<u32>(static_cast<int>(p[k].bits) + r.In(-6, 6));
        break;
    }
    case Kind::kOdd: {
        // Values the test does not take (2^30 and up, exponent 255) or takes as 0 (zeros, denormals).
        static const u32 kOdd[] = {0x4E800000, 0xCE800001, 0x7F800000, 0xFF7FFFFF, 0x00000001,
                                   0x80000000, 0x00000000, 0x807FFFFF};
        p = Vec4{eye.x + fwd.x * F(100), eye.y + fwd.y * F(100), eye.z + fwd.z * F(100), kOne};
        p[r.In(0, 2)] = F32(kOdd[r.In(0, 7)]);
        break;
    }
    }
    p.w = kOne;
    return p;
}

void MakeTriangle(Draw &r, RefClipVtx tri[3]) {
    const Kind kind = static_cast<Kind>(r.In(0, 3));
    for (int c = 0; c < 3; c++) {
        // Mostly one kind a triangle, sometimes mixed with well-inside corners.
        const Kind k = r.In(0, 3) == 0 ? Kind::kWellInside : kind;
        tri[c] = Corner(MakeCorner(r, k), r.In(0, 255));
    }
}

// 1 when no plane of the walk cuts the triangle or moves a corner.
bool WalkCutsNothing(const RefClipVtx tri[3]) {
    for (int i = 0; i < 5; i++) {
        RefClipVtx poly[kClipMaxOut];
        ClipVtx_CopyArray(poly, tri, 3);
        if (ClipPoly_ClipPlane(poly, &EftGfx_GetClipPlanes()[i], 3) != 3 || memcmp(poly, tri, 3 * sizeof *tri) != 0)
            return false;
    }
    return true;
}

class EftGfxClipTest : public EftDrawTest {
protected:
    void TearDown() override {
        EftGfx_SetFastClipForTest(1);
        EftDrawTest::TearDown();
    }
    void RandomCamera(Draw &r) {
        if (r.In(0, 3) == 0) {
            SetCamera(EftWorld().screenDist);  // straight along +z from the origin
            EftGfx_UpdateClipPlanes();
            return;
        }
        TurnCamera(r.In(-31, 31), r.In(-12, 12), Vec4{r.Val(-500, 500), r.Val(-100, 300), r.Val(-500, 500), kOne});
    }
};

TEST_F(EftGfxClipTest, InsideOnlyWhereTheWalkCutsNothing) {
    Draw r{0x2545F491u};
    int inside[4] = {}, made[4] = {}, cutNearPlane = 0;
    for (int cam = 0; cam < 60; cam++) {
        RandomCamera(r);
        for (int t = 0; t < 150; t++) {
            const Kind kind = static_cast<Kind>(t % 4);
            RefClipVtx tri[3];
            for (auto &c : tri) c = Corner(MakeCorner(r, kind), 128);
            const bool fast = EftGfx_TriangleInside(tri) != 0;
            const bool none = WalkCutsNothing(tri);
            ASSERT_TRUE(!fast || none) << "camera " << cam << " triangle " << t;
            made[t % 4]++;
            inside[t % 4] += fast;
            cutNearPlane += kind == Kind::kOnAPlane && !none;
        }
        // Mixed triangles too.
        for (int t = 0; t < 50; t++) {
            RefClipVtx tri[3];
            MakeTriangle(r, tri);
            ASSERT_TRUE(!EftGfx_TriangleInside(tri) || WalkCutsNothing(tri)) << "camera " << cam << " mixed " << t;
        }
    }
    // Corners well inside are taken (the writers skip the walk for them); the ones placed on a plane
    // do reach both sides of it, and the test leaves some of those to the walk.
    EXPECT_EQ(inside[static_cast<int>(Kind::kWellInside)], made[static_cast<int>(Kind::kWellInside)]);
    EXPECT_GT(cutNearPlane, made[static_cast<int>(Kind::kOnAPlane)] / 4);
    EXPECT_LT(inside[static_cast<int>(Kind::kOnAPlane)], made[static_cast<int>(Kind::kOnAPlane)]);
}

TEST_F(EftGfxClipTest, NothingIsTakenOffTheUnitsUsualAxisOrPastTheRange) {
    RefClipVtx tri[3] = {Corner(Vec4{F(0), F(0), F(100), kOne}, 128), Corner(Vec4{F(10), F(0), F(100), kOne}, 128),
                         Corner(Vec4{F(0), F(10), F(200), kOne}, 128)};
    EXPECT_EQ(EftGfx_TriangleInside(tri), 1);
    // The distance steps scale by vf3.x.
    const u32 axis = gRefVu0.vf[vf3].u[0];
    gRefVu0.vf[vf3].u[0] = 0x3F800001;
    EXPECT_EQ(EftGfx_TriangleInside(tri), 0);
    gRefVu0.vf[vf3].u[0] = axis;
    // The far corner's depth: -1 where only "inside means nothing is cut" is checked.
    struct Case {
        u32 bits;
        int taken;
    };
    const Case cases[] = {
        {0x42C80000, 1},   // 100
        {0x4E7FFFFF, -1},  // just under 2^30
        {0x4E800000, 0},   // 2^30: not taken
        {0x7F800000, 0},   // exponent 255
        {0x00000001, 0},   // a denormal counts as 0: behind the near plane
        {0x80000000, 0},   // -0, the same
    };
    for (const Case &c : cases) {
        RefClipVtx t2[3] = {tri[0], tri[1], tri[2]};
        t2[2].pos.z = F32(c.bits);
        const int got = EftGfx_TriangleInside(t2);
        EXPECT_TRUE(!got || WalkCutsNothing(t2)) << std::hex << c.bits;
        if (c.taken >= 0) {
            EXPECT_EQ(got, c.taken) << std::hex << c.bits;
        }
    }
}

// Packets (bucket, entry, bytes) and the whole register file after each writer, with the inside
// test and with the walk alone, from the same register file before.
TEST_F(EftGfxClipTest, WritersLeaveTheWalksPacketsAndRegisters) {
    Draw r{0x9E3779B9u};
    for (int cam = 0; cam < 20; cam++) {
        RandomCamera(r);
        for (int t = 0; t < 40; t++) {
            RefClipVtx tri[3];
            MakeTriangle(r, tri);
            RefVu0State before = gRefVu0;
            for (int k = 0; k < 4; k++) before.vf[vf6].u[k] = r.Next();  // the walk's scratch register
            const int variant = r.In(0, 3), front = r.In(0, 1), flip = r.In(0, 1), arg = r.In(-20, 20);
            u64 digest[2];
            for (int fast = 0; fast < 2; fast++) {
                EftGfx_SetFastClipForTest(fast);
                gRefVu0 = before;
                Ot_Reset();
                switch (variant) {
                case 0: EftGfx_DrawPolyFixedZ(tri, 1, 0, 0, front, flip, 0x1234, 100 + arg); break;
                case 1: EftGfx_DrawPolyAvgZ(tri, 2, 0, 0, flip, 0x1234, arg); break;
                case 2: EftGfx_DrawPolyAvgZFront(tri, 0, 0, 0, front, flip, 0x1234, arg); break;
                default: EftGfx_DrawPolyScaledZ(tri, 3, 0, 0, front, flip, 0x1234, F(2)); break;
                }
                digest[fast] = FoldFrame(kDigestStart);
            }
            ASSERT_EQ(digest[0], digest[1]) << "camera " << cam << " triangle " << t << " variant " << variant;
        }
    }
}
// A quad through one writer against its two triangles through two calls: the same packets and
// register file, whether both, one or neither triangle is cut, with the inside test or without.
TEST_F(EftGfxClipTest, QuadWritersLeaveTheirTwoTrianglesPacketsAndRegisters) {
    Draw r{0x85EBCA77u};
    int bothInside = 0;
    for (int cam = 0; cam < 20; cam++) {
        RandomCamera(r);
        for (int t = 0; t < 40; t++) {
            RefClipVtx quad[4];
            const Kind kind = static_cast<Kind>(r.In(0, 3));
            for (RefClipVtx &v : quad) {
                Vec4 uv{r.Val(0, 1), r.Val(0, 1), kOne, kZero};
                Vec4 c = Rgba(r.In(0, 255), 100, 50, r.In(0, 255));
                const Vec4 pos = MakeCorner(r, r.In(0, 2) == 0 ? Kind::kWellInside : kind);
                ClipVtx_Set(&v, &pos, &uv, &c);
            }
            bothInside += EftGfx_TriangleInside(&quad[0]) && EftGfx_TriangleInside(&quad[1]);
            RefVu0State before = gRefVu0;
            for (int k = 0; k < 4; k++) before.vf[vf6].u[k] = r.Next();
            for (int k = 0; k < 4; k++) before.vf[vf13].u[k] = r.Next();
            const int variant = r.In(0, 2), front = r.In(0, 1), arg = r.In(-20, 20), fast = r.In(0, 3) != 0;
            EftGfx_SetFastClipForTest(fast);
            u64 digest[2];
            for (int one = 0; one < 2; one++) {
                gRefVu0 = before;
                Ot_Reset();
                switch (variant) {
                case 0:
                    if (one) EftGfx_DrawQuadFixedZ(quad, 1, front, 0x1234, 100 + arg);
                    else
                        for (int k = 0; k < 2; k++)
                            EftGfx_DrawPolyFixedZ(&quad[k], 1, 0, 0, front, 0, 0x1234, 100 + arg);
                    break;
                case 1:
                    if (one) EftGfx_DrawQuadAvgZFront(quad, 0, front, 0x1234, arg);
                    else
                        for (int k = 0; k < 2; k++) EftGfx_DrawPolyAvgZFront(&quad[k], 0, 0, 0, front, 0, 0x1234, arg);
                    break;
                default:
                    if (one) EftGfx_DrawQuadScaledZ(quad, 3, front, 0x1234, F(2));
                    else
                        for (int k = 0; k < 2; k++) EftGfx_DrawPolyScaledZ(&quad[k], 3, 0, 0, front, 0, 0x1234, F(2));
                    break;
                }
                digest[one] = FoldFrame(kDigestStart);
            }
            ASSERT_EQ(digest[0], digest[1]) << "camera " << cam << " quad " << t << " variant " << variant;
        }
    }
    EftGfx_SetFastClipForTest(1);
    EXPECT_GT(bothInside, 100);  // the one-batch way was taken
}
}  // namespace
