// The effect writers' packets, read back from the ordering table byte for byte, and where they
// land: sprite, clipped polygons and their depth rules, single triangles, billboards and quads,
// palettes and the clip planes.
#include <cstring>
#include <string>

#include "battle/effect/eft_gfx.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "vu0/vu0.h"

namespace {
constexpr u64 kTex0 = 0x123456789ABCDEF0ull;
constexpr u64 kQ1 = 0x3F800000ull << 32;
constexpr int kC = 32767;  // screen centre in 12.4 as the projection gives it

u64 Xyz(int x, int y, u32 z) {
    return static_cast<u64>(static_cast<u32>(x) & 0xFFFF) | static_cast<u64>(static_cast<u32>(y) & 0xFFFF) << 16 |
           static_cast<u64>(z & 0xFFFFFF) << 32 | 0xFFull << 56;
}
u64 St(f32 s, f32 t) { return s.bits | static_cast<u64>(t.bits) << 32; }

IVec4 I4(int x, int y, int z) {
    IVec4 v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

RefClipVtx V(const Vec4 &pos, int alpha = 128) {
    RefClipVtx v;
    Vec4 uv{};
    uv.z = kOne;
    Vec4 c = Rgba(200, 100, 50, alpha);
    ClipVtx_Set(&v, &pos, &uv, &c);
    return v;
}

using EftGfxTest = EftDrawTest;

// A sprite at depth 100 straight ahead: screen centre (32767, 32767) in 12.4 (the unit's 1 / w
// leaves it a sixteenth short of 2048), depth 167,772 (bucket 655), k = trunc(433 x 4096 / 100) = 17,735, half size 10
// -> 43 units; the y offset gets the pixel aspect 7/6: 50.
TEST_F(EftGfxTest, SpriteWritesItsPacketByteForByteAtTheBucketTail) {
    struct Case {
        int layer, front;
        int entry;
        u64 regs, prim;
        u32 z;
    } cases[] = {
        {0, 0, 0, 0x42142142142160ull, 0x5C, 167772},
        {1, 0, 1, 0x42142142142160ull, 0x5C, 167772},
        {2, 0, 0, 0x42142142142170ull, 0x25C, 167772},
        {3, 1, 1, 0x42142142142170ull, 0x25C, 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SetUp();
        // Something linked before: the sprite must go behind it.
        Vec4 col = Rgba(255, 128, 7, 64);
        Vec4 pos = P(0, 0, 100);
        const f32 s0 = F32(0x3E800000), t0 = kHalf, s1 = kOne, t1 = F32(0x40000000);
        EftGfx_DrawSprite(&pos, &col, F32(0x41200000), F32(0x41200000), s0, t0, s1, t1, kZero, c.layer, c.front, kTex0);
        EftGfx_DrawSprite(&pos, &col, F32(0x41200000), F32(0x41200000), s0, t0, s1, t1, kZero, c.layer, c.front,
                          kTex0 + 1);
        auto got = Linked(655, c.entry);
        ASSERT_EQ(got.size(), 2u) << c.layer;
        const u8 *p = got[0];
        EXPECT_EQ(Rd32(p, 0), 0x20000008u);
        EXPECT_EQ(Rd32(p, 4), Port_Addr(got[1])) << "the second is linked behind the first";
        EXPECT_EQ(Rd32(got[1], 4), 0u);
        EXPECT_EQ(Rd64(p, 8), 0x5000000810000000ull);
        EXPECT_EQ(Rd64(p, 16), 0xE400000000008001ull);
        EXPECT_EQ(Rd64(p, 24), c.regs);
        EXPECT_EQ(Rd64(p, 32), c.prim);
        EXPECT_EQ(Rd64(p, 40), kTex0);
        const int x[4] = {kC - 43, kC - 43, kC + 43, kC + 43};
        const int y[4] = {kC - 50, kC + 50, kC - 50, kC + 50};
        const f32 s[4] = {s0, s0, s1, s1}, t[4] = {t0, t1, t0, t1};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(Rd64(p, 48 + 24 * i), 0x400780FFull | kQ1) << i;
            EXPECT_EQ(Rd64(p, 56 + 24 * i), St(s[i], t[i])) << i;
            EXPECT_EQ(Rd64(p, 64 + 24 * i), Xyz(x[i], y[i], c.z)) << c.layer << " corner " << i;
        }
        TearDown();
    }
}

TEST_F(EftGfxTest, SpriteTooSmallOffScreenOrBehindWritesNothing) {
    struct Case {
        const char *name;
        Vec4 pos;
        f32 half;
    } cases[] = {
        {"half size 1", P(0, 0, 100), F32(0x3F000000)},  // 0.5 -> trunc 0
        {"projected below 2", P(0, 0, 2000), kOne},      // k = 886: 1 x 886 >> 12 = 0
        {"corner past 65519", P(4000, 0, 100), F32(0x41200000)},
        {"behind the camera", P(0, 0, -100), F32(0x41200000)},
    };
    for (const Case &c : cases) {
        SetUp();
        GAddr before = gOtCur;
        Vec4 col = Rgba(255, 255, 255, 128);
        EftGfx_DrawSprite(&c.pos, &col, c.half, c.half, kZero, kZero, kOne, kOne, kZero, 0, 0, kTex0);
        EXPECT_EQ(gOtCur, before) << c.name;
        EXPECT_TRUE(AllLinked().empty()) << c.name;
        TearDown();
    }
}

// Without a table, or with its pool used up, nothing is linked and nothing is written past it.
TEST_F(EftGfxTest, WritersDoNothingWithoutATableAndDropWhatDoesNotFit) {
    Vec4 col = Rgba(255, 255, 255, 128);
    Vec4 pos = P(0, 0, 100);
    RefClipVtx tri[3] = {V(P(0, 0, 100)), V(P(10, 0, 100)), V(P(0, 10, 100))};
    // Fill the pool to 16 bytes short of its end.
    const OtTable *t = Port_Ptr<OtTable>(gOt);
    Ot_Alloc(static_cast<int>(t->pool + t->poolSize - gOtCur - 16));
    EftGfx_DrawSprite(&pos, &col, F32(0x41200000), F32(0x41200000), kZero, kZero, kOne, kOne, kZero, 0, 0, kTex0);
    EftGfx_DrawPolyFixedZ(tri, 0, 0, 0, 0, 0, kTex0, 7);
    EXPECT_TRUE(AllLinked().empty());
    EXPECT_EQ(gOtCur, t->pool + t->poolSize - 16);
    Ot_Term();
    ASSERT_EQ(gOt, 0u);
    EftGfx_DrawSprite(&pos, &col, F32(0x41200000), F32(0x41200000), kZero, kZero, kOne, kOne, kZero, 0, 0, kTex0);
    EftGfx_DrawPolyAvgZ(tri, 0, 0, 0, 0, kTex0, 0);
    Ot_Init();
}

TEST_F(EftGfxTest, TriangleBehindTheNearPlaneWritesNothing) {
    RefClipVtx tri[3] = {V(P(0, 0, -5)), V(P(10, 0, -5)), V(P(0, 10, -1))};
    GAddr before = gOtCur;
    EftGfx_DrawPolyAvgZ(tri, 0, 0, 0, 0, kTex0, 0);
    EftGfx_DrawPolyFixedZ(tri, 0, 0, 0, 0, 0, kTex0, 7);
    EXPECT_EQ(gOtCur, before);
}

// Cut by a side plane, the triangle is a quad: two fan triangles, each in the bucket of its own
// three depths; with front set the second averages two 0xFFFFFF depths and goes last.
TEST_F(EftGfxTest, CutTriangleBecomesAFanWithABucketEach) {
    struct Case {
        const char *name;
        int front;
    } cases[] = {{"plain", 0}, {"front", 1}};
    for (const Case &c : cases) {
        SetUp();
        RefClipVtx tri[3] = {V(P(200, 0, 100)), V(P(0, 0, 200)), V(P(0, 20, 50))};
        EftGfx_DrawPolyAvgZFront(tri, 1, 0, 0, c.front, 0, kTex0, 0);
        auto all = AllLinked();
        ASSERT_EQ(all.size(), 2u) << c.name;
        for (const At &a : all) {
            EXPECT_EQ(a.entry, 1);
            EXPECT_EQ(Rd64(a.p, 16), 0xC400000000008001ull);
            EXPECT_EQ(Rd64(a.p, 32), 0x5Bull);
            u32 z[3];
            for (int i = 0; i < 3; i++) z[i] = static_cast<u32>(Rd64(a.p, 64 + 24 * i) >> 32) & 0xFFFFFF;
            if (c.front) {
                for (u32 zz : z) EXPECT_EQ(zz, 0xFFFFFFu) << c.name;
            } else {
                EXPECT_EQ(a.bucket, static_cast<int>((z[0] + z[1] + z[2]) / 3 >> 8)) << c.name;
            }
        }
        if (c.front) {
            EXPECT_LT(all[0].bucket, 1000);
            EXPECT_EQ(all[1].bucket, 4095);
        }
        TearDown();
    }
}

// The four depth rules over one whole triangle at depths 100, 200, 400 (buckets 655, 327, 163:
// average depth (167772 + 83886 + 41943) / 3 = 97867, bucket 382).
TEST_F(EftGfxTest, EachVariantPicksItsBucket) {
    struct Case {
        const char *name;
        int which, flip, front;
        int arg;
        f32 scale;
        int bucket;
    } cases[] = {
        {"fixed", 0, 0, 0, 77, kZero, 77},
        {"fixed flipped", 0, 1, 0, 77, kZero, 4096 - 77},
        {"average plus offset", 1, 0, 0, 5, kZero, 382 + 5},
        {"average flipped", 1, 1, 0, 0, kZero, 4096 - 382},
        {"average front", 2, 0, 1, 3, kZero, 382 + 3},
        {"scaled half", 3, 0, 0, 0, kHalf, 191},
        {"scaled flipped", 3, 1, 0, 0, kHalf, (4096 - 382) / 2},
        {"past the end", 0, 0, 0, 5000, kZero, 4095},
        {"below zero", 0, 0, 0, -3, kZero, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        RefClipVtx tri[3] = {V(P(0, 0, 100)), V(P(30, 0, 200)), V(P(0, 40, 400))};
        switch (c.which) {
        case 0: EftGfx_DrawPolyFixedZ(tri, 0, 0, 0, c.front, c.flip, kTex0, c.arg); break;
        case 1: EftGfx_DrawPolyAvgZ(tri, 0, 0, 0, c.flip, kTex0, c.arg); break;
        case 2: EftGfx_DrawPolyAvgZFront(tri, 0, 0, 0, c.front, c.flip, kTex0, c.arg); break;
        default: EftGfx_DrawPolyScaledZ(tri, 0, 0, 0, c.front, c.flip, kTex0, c.scale); break;
        }
        auto all = AllLinked();
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].bucket, c.bucket) << c.name;
        TearDown();
    }
}

// A vertex 0.5 ahead projects to depth 2^25: written as 0xFFFFFF, after its bucket was taken
// from the depth it had (so the average lands past the last bucket).
TEST_F(EftGfxTest, DepthsPastTwentyFourBitsAreWrittenAsTheLargest) {
    Vec4 nearPos = P(0, 0, 0);
    nearPos.z = kHalf;
    RefClipVtx tri[3] = {V(nearPos), V(P(10, 0, 100)), V(P(0, 10, 100))};
    EftGfx_DrawPolyAvgZ(tri, 0, 0, 0, 0, kTex0, 0);
    auto all = AllLinked();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].bucket, 4095);
    const u32 want[3] = {0xFFFFFF, 167772, 167772};
    for (int i = 0; i < 3; i++) EXPECT_EQ(static_cast<u32>(Rd64(all[0].p, 64 + 24 * i) >> 32) & 0xFFFFFF, want[i]) << i;
}

TEST_F(EftGfxTest, TriangleLayersAlphaAndWallBit) {
    struct Case {
        const char *name;
        int layer, alpha0, boundary;
        int entry;
        u64 regs, prim;
        bool written;
    } cases[] = {
        {"layer 0", 0, 128, 0, 0, 0xF42142142160ull, 0x5B, true},
        {"no blending", -1, 128, 0, 0, 0xF42142142160ull, 0x1B, true},
        {"context 2", 3, 128, 0, 1, 0xF42142142170ull, 0x25B, true},
        {"wall", 1, 128, 1, 1, 0xF42142142160ull, 0x5B | 1ull << 32, true},
        {"all faint", 0, 0, 0, 0, 0, 0, false},
        {"one above the floor", 0, 1, 0, 0, 0xF42142142160ull, 0x5B, true},
    };
    for (const Case &c : cases) {
        SetUp();
        EftWorld().boundary = c.boundary;
        IVec4 p[3] = {I4(100, 200, 0x1234567), I4(300, 400, 5), I4(500, 600, 7)};
        // 0.01 exactly is faint; the first vertex's alpha decides the rest of the table.
        Vec4 faint = Rgba(1, 2, 3, 0);
        faint.w = F32(0x3C23D70A);
        Vec4 c0 = c.alpha0 == 128 ? Rgba(10, 20, 30, 128) : faint;
        if (c.alpha0 == 1) c0.w = F32(0x3C23D70B);
        Vec4 stq[3];
        for (int i = 0; i < 3; i++) stq[i] = P(i, 2 * i, 3 + i);
        EftPrim_DrawTriangle(&p[0], &p[1], &p[2], &c0, &faint, &faint, &stq[0], &stq[1], &stq[2], 0, 0, c.layer, 9,
                             kTex0);
        auto got = Linked(9, c.entry);
        if (!c.written) {
            EXPECT_TRUE(AllLinked().empty()) << c.name;
            TearDown();
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.name;
        const u8 *q = got[0];
        EXPECT_EQ(Rd64(q, 0), 0x20000007ull);
        EXPECT_EQ(Rd64(q, 8), 0x5000000710000000ull);
        EXPECT_EQ(Rd64(q, 24), c.regs) << c.name;
        EXPECT_EQ(Rd64(q, 32), c.prim) << c.name;
        EXPECT_EQ(Rd64(q, 40), kTex0);
        EXPECT_EQ(Rd64(q, 64), Xyz(100, 200, 0x234567)) << "low 24 bits of z";
        EXPECT_EQ(Rd64(q, 56 + 24), St(stq[1].x, stq[1].y));
        EXPECT_EQ(Rd64(q, 48 + 48) >> 32, stq[2].z.bits) << "Q is the vertex's q";
        EXPECT_EQ(Rd64(q, 120), 0u);
        TearDown();
    }
}

TEST_F(EftGfxTest, ScreenTestBounds) {
    struct Case {
        int x, y, z, off;
    } cases[] = {{0, 100, 5, 1}, {1, 65519, 1, 0}, {65520, 100, 5, 1},
                 {100, 0, 5, 1}, {100, 100, 0, 1}, {100, 100, -1, 1}};
    for (const Case &c : cases) EXPECT_EQ(EftPrim_IsOffScreen(c.x, c.y, c.z), c.off) << c.x << "," << c.y << "," << c.z;
}

TEST_F(EftGfxTest, BillboardAndQuadsLandAtTheirCentresDepth) {
    Vec4 col = Rgba(255, 255, 255, 128);
    Vec4 pos = P(0, 0, 100);
    EftPrim_DrawBillboard(&pos, &col, 2, 0, kTex0, F32(0x41200000), F32(0x41200000), kZero, kZero, kOne, kOne, kZero,
                          kHalf);
    auto bb = Linked(655 / 2, 0);
    ASSERT_EQ(bb.size(), 1u);
    EXPECT_EQ(Rd64(bb[0], 24), 0xF42424242170ull);
    EXPECT_EQ(Rd64(bb[0], 32), 0x254ull);
    EXPECT_EQ(Rd64(bb[0], 48), 0x80FFFFFFull | kQ1);
    EXPECT_EQ(Rd64(bb[0], 64), Xyz(kC - 43, kC - 50, 167772));
    // A quad: two clipped triangles, both in the centre's bucket (655), texture corners in order.
    EftPrim_DrawQuadDepth(&pos, &col, 1, 0, kTex0, F32(0x41200000), F32(0x41200000), kZero, kZero, kOne, kOne, kZero);
    EXPECT_EQ(Linked(655, 1).size(), 2u);
    EftPrim_DrawQuadDepthScaled(&pos, &col, F32(0x41200000), F32(0x41200000), kZero, kZero, kOne, kOne, kZero, 0, 0,
                                kTex0, F32(0x40000000));
    EXPECT_EQ(Linked(1310, 0).size(), 2u);
    // Centre behind the camera: nothing, though corners may lie in front.
    GAddr before = gOtCur;
    Vec4 behind = P(0, 0, -1);
    EftPrim_DrawQuadDepth(&behind, &col, 0, 0, kTex0, F32(0x42C80000), F32(0x42C80000), kZero, kZero, kOne, kOne,
                          F32(0x3F000000));
    EXPECT_EQ(gOtCur, before);
}

TEST_F(EftGfxTest, DiffusePaletteAlphaFollowsTheLight) {
    u8 nrm[1024], dst[1024];
    for (int i = 0; i < 256; i++) {
        // Normals along +z (facing the light), -z (away) and +x (side on).
        const u8 n[3][3] = {{128, 128, 255}, {128, 128, 1}, {255, 128, 128}};
        memcpy(nrm + 4 * i, n[i % 3], 3);
        nrm[4 * i + 3] = 0;
        dst[4 * i] = 250;
        dst[4 * i + 1] = 10;
        dst[4 * i + 2] = 20;
        dst[4 * i + 3] = 200;
    }
    Vec4 light = P(0, 0, 1);
    EftGfx_LightClutDiffuse(dst, nrm, &light, 10, 20, 30);
    // Facing: the unit's normalise lands just under 1, so d = 127 and v = 63: 200 + 95 wraps to 39;
    // away and side on: + 32.
    const u8 want[3] = {static_cast<u8>(200 + 63 + 32), 232, 232};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(dst[4 * i], 4) << "8-bit wrap";
        EXPECT_EQ(dst[4 * i + 1], 30);
        EXPECT_EQ(dst[4 * i + 2], 50);
        EXPECT_EQ(dst[4 * i + 3], want[i % 3]) << i;
    }
    // A light of length 3 facing: the gain stops at 96 + 32.
    for (int i = 0; i < 256; i++) dst[4 * i + 3] = 0;
    Vec4 strong = P(0, 0, 3);
    EftGfx_LightClutDiffuse(dst, nrm, &strong, 0, 0, 0);
    EXPECT_EQ(dst[3], 128);
    EXPECT_EQ(dst[7], 32);
    u8 a[1024], b[1024], o[1024];
    for (int i = 0; i < 1024; i++) {
        a[i] = 200;
        b[i] = 100;
    }
    const struct {
        f32 t;
        u8 want;
    } lerps[] = {{kHalf, 150}, {F32(0x40000000), 200}, {kMinusOne, 100}};
    for (const auto &l : lerps) {
        EftGfx_LerpClut(o, a, b, l.t);
        EXPECT_EQ(o[0], l.want);
        EXPECT_EQ(o[1023], l.want);
    }
}

// View the identity, eye along +z, the light's third row along -z (so c = (0, 0, 1)): a +z normal
// mirrors the eye onto +z and is lit fully (times the intensity), a +x normal mirrors it away.
TEST_F(EftGfxTest, SpecularPaletteLightsTheMirrorDirectionAndFlipsAlpha) {
    struct Case {
        f32 intensity;
        u8 lit;
    } cases[] = {{kOne, 254}, {kHalf, 127}, {F32(0x40000000), 255}};  // the normal is just under 1
    for (const Case &c : cases) {
        u8 nrm[1024], dst[1024];
        for (int i = 0; i < 256; i++) {
            const u8 n[2][3] = {{128, 128, 255}, {255, 128, 128}};
            memcpy(nrm + 4 * i, n[i % 2], 3);
            nrm[4 * i + 3] = 0;
            dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = 0;
            dst[4 * i + 3] = 0x10;
        }
        Vec4 eye = P(0, 0, 1);
        Mtx44 view;
        Mtx_StoreIdentity(&view);
        Vec4 light[4] = {P(0, 0, 0), P(0, 0, 0), P(0, 0, -1), P(0, 0, 0)};
        EftGfx_LightClutSpecular(dst, nrm, &eye, &view, light, c.intensity);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(dst[4 * i + 3], 0x90) << i;
            EXPECT_EQ(dst[4 * i + 1], i % 2 ? 0 : c.lit) << i;
        }
    }
}

// Planes of a camera at the origin looking along +z: a point ahead is inside all five, one 0.2
// ahead is outside the near plane only, one far up outside plane 0's opposite.
TEST_F(EftGfxTest, ClipPlanesFollowTheCameraAndItsZoom) {
    const EftVec *pl = EftGfx_GetClipPlanes();
    auto dist = [&](int i, const Vec4 &p) { return pl[i].x * p.x + pl[i].y * p.y + pl[i].z * p.z + pl[i].w; };
    Vec4 ahead = P(0, 0, 10);
    for (int i = 0; i < 5; i++) EXPECT_TRUE(dist(i, ahead) > kZero) << i;
    Vec4 near = ahead;
    near.z = F32(0x3E4CCCCD);  // 0.2
    EXPECT_TRUE(dist(4, near) < kZero);
    EXPECT_TRUE(dist(0, near) >= kZero);
    Vec4 up = P(0, 7, 10), down = P(0, -7, 10), right = P(9, 0, 10);
    EXPECT_TRUE(dist(1, up) < kZero) << "the upper limit";
    EXPECT_TRUE(dist(0, down) < kZero) << "the lower limit";
    EXPECT_TRUE(dist(2, right) < kZero) << "a side limit";
    // 7/6 wider presentation keeps the vertical limit and moves the side one out.
    EftWorld().wide = F32(0x3FAAAAAB);  // 4/3
    EftGfx_UpdateClipPlanes();
    EXPECT_TRUE(dist(2, right) >= kZero);
    // A cull scale of 0.5 narrows the vertical field: atan(tan 30 / 2) is about 16 degrees.
    EftWorld().wide = kOne;
    EftWorld().camCull = kHalf;
    EftGfx_UpdateClipPlanes();
    Vec4 mid = P(0, 4, 10);
    EXPECT_TRUE(dist(1, mid) < kZero);
    // The camera moved to z = 100: the origin is behind its near plane.
    EftWorld().view.world2view2.m[3][2] = F32(0xC2C80000);
    EftGfx_UpdateClipPlanes();
    EXPECT_TRUE(dist(4, P(0, 0, 0)) < kZero);
    EXPECT_TRUE(dist(4, P(0, 0, 101)) > kZero);
}
}  // namespace
