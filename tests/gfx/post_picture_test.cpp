// Post effects drawn by the software path over a synthetic frame: each picture is compared with
// one worked out from the GS rules the effect relies on, or, where the effect resamples the
// picture, with the properties those rules promise. The pictures are written as PNG files (the
// expectation beside the result) for people to look at.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gfx/depth_tint.h"
#include "gfx/gfx.h"
#include "gfx/gfx_glow.h"
#include "gfx/gfx_water.h"
#include "gfx/obj_outline.h"
#include "gfx/stg_pan_blur.h"
#include "gs/chip/gs_mem.h"
#include "gs/soft/gs_soft.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "post_fixture.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kZBlock = 0x1C00;

u32 R(u32 c) { return c & 0xFF; }
u32 G(u32 c) { return (c >> 8) & 0xFF; }
u32 B(u32 c) { return (c >> 16) & 0xFF; }
u32 A(u32 c) { return c >> 24; }
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
u32 Clamp8(int v) { return static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v); }
// The GS blend of one channel: ((a - b) x c >> 7) + d, clamped.
u32 Blend(int a, int b, int c, int d) { return Clamp8(((a - b) * c >> 7) + d); }

using Picture = std::vector<u32>;

class PostPictureTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        Test_SoftGsPictures();
    }
    void TearDown() override {
        Gs_ResetForTest();
        PostTest::TearDown();
    }

    static u32 Px(int x, int y) { return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)); }
    static void SetPx(int x, int y, u32 c) { Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), c); }
    static u32 Mark(int x, int y) { return Gs_VramRead(kZBlock, 8, kPsmT8H, static_cast<u32>(x), static_cast<u32>(y)); }
    static void SetMark(int x, int y, u32 m) {
        Gs_VramWrite(kZBlock, 8, kPsmT8H, static_cast<u32>(x), static_cast<u32>(y), m);
    }
    static u32 Depth(int x, int y) { return Gs_VramRead(kZBlock, 8, kPsmZ24, static_cast<u32>(x), static_cast<u32>(y)); }
    static void SetDepth(int x, int y, u32 z) {
        Gs_VramWrite(kZBlock, 8, kPsmZ24, static_cast<u32>(x), static_cast<u32>(y), z);
    }

    // The synthetic frame: colour, marks and depth per pixel.
    static void Frame(const std::function<u32(int, int)> &colour, const std::function<u32(int, int)> &mark,
                      const std::function<u32(int, int)> &depth = nullptr) {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                SetPx(x, y, colour(x, y));
                if (depth) SetDepth(x, y, depth(x, y));
                SetMark(x, y, mark(x, y));
            }
    }
    static Picture Read() {
        Picture p(kW * kH);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) p[y * kW + x] = Px(x, y);
        return p;
    }
    // Hands what the packet buffer holds to the chip as one chain.
    void Draw() {
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
    // Expectation beside the result, alpha shown as opaque.
    static void Save(const std::string &name, const Picture &want, const Picture &got) {
        std::vector<u8> rgba(static_cast<size_t>(kW) * 2 * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < 2 * kW; x++) {
                u32 c = x < kW ? want[y * kW + x] : got[y * kW + x - kW];
                u8 *o = &rgba[(static_cast<size_t>(y) * 2 * kW + x) * 4];
                o[0] = static_cast<u8>(R(c));
                o[1] = static_cast<u8>(G(c));
                o[2] = static_cast<u8>(B(c));
                o[3] = 255;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("post-" + name) + "/" + name + ".png", 2 * kW, kH, rgba.data()));
    }
    // Counts the pixels that differ and reports the first.
    static int Differ(const Picture &want, const Picture &got, u32 mask = 0xFFFFFFFF) {
        int n = 0;
        for (int i = 0; i < kW * kH; i++)
            if ((want[i] ^ got[i]) & mask) {
                if (n++ == 0)
                    ADD_FAILURE() << "first difference at " << i % kW << "," << i / kW << ": want " << std::hex
                                  << want[i] << " got " << got[i];
            }
        return n;
    }
};

u32 Gradient(int x, int y) { return Rgba(x & 0xFF, y & 0xFF, (x + y) & 0xFF, 0x80); }

// ---- Exact pictures ----------------------------------------------------------------------------

TEST_F(PostPictureTest, AlphaToMarksCopiesThePictureAlphaAlone) {
    Frame([](int x, int y) { return Rgba(x & 0xFF, y & 0xFF, 7, (x ^ y) & 0xFF); }, [](int, int) { return 0u; },
          [](int x, int y) { return static_cast<u32>(x * 448 + y); });
    Picture before = Read();
    Gfx_AddDefaultEnv();
    GfxPost_CopyAlphaToDepth();
    Draw();
    int bad = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            bad += Mark(x, y) != static_cast<u32>((x ^ y) & 0xFF);
            bad += Depth(x, y) != static_cast<u32>(x * 448 + y);
        }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Differ(before, Read()), 0);
}

TEST_F(PostPictureTest, AlphaKeyTintsMarks244To254) {
    auto mark = [](int x, int y) { return static_cast<u32>(232 + (x / 16 + y / 64) % 24); };
    Frame(Gradient, mark);
    Picture want(kW * kH);
    u32 clut[256];
    GfxAlphaKey_BuildClut(clut);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            u32 p = Px(x, y), k = clut[GfxPost_ClutPos(static_cast<int>(mark(x, y)))];
            int a = static_cast<int>(A(k));
            want[y * kW + x] = Rgba(Blend(R(k), R(p), a, R(p)), Blend(G(k), G(p), a, G(p)), Blend(B(k), B(p), a, B(p)), A(k));
        }
    GfxAlphaKey_Init();
    Gfx_AddDefaultEnv();
    GfxAlphaKey_Draw();
    Draw();
    Picture got = Read();
    Save("alpha-key", want, got);
    EXPECT_EQ(Differ(want, got), 0);
    GfxAlphaKey_Term();
}

TEST_F(PostPictureTest, DepthTintAddsTheCurveColourByMark) {
    auto mark = [](int x, int) { return static_cast<u32>(x / 2); };
    Frame(Gradient, mark);
    StgDepthTint_Init(0x3E60);
    StgDepthTint_LoadParams();  // no stage record: additive, half grey, straight keys
    gStgDepthTint[0].enabled = 1;
    u32 *clut = GfxPost_Clut(&gStgDepthTint[0].tex);
    Picture want(kW * kH);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            u32 p = Px(x, y), k = clut[GfxPost_ClutPos(static_cast<int>(mark(x, y)))];
            // Cs x As + Cd with As 128.
            want[y * kW + x] = Rgba(Clamp8(static_cast<int>(R(k) + R(p))), Clamp8(static_cast<int>(G(k) + G(p))),
                                    Clamp8(static_cast<int>(B(k) + B(p))), 128);
        }
    StgDepthTint_Draw();
    Draw();
    Picture got = Read();
    Save("depth-tint", want, got);
    EXPECT_EQ(Differ(want, got), 0);
}

TEST_F(PostPictureTest, UnderwaterTintsAUniformPictureByTheWaterColour) {
    const u32 c = Rgba(200, 100, 50, 0x80);
    Frame([&](int, int) { return c; }, [](int, int) { return 0u; });
    GfxWater_Init();
    GAddr rec = Heap_Alloc(16, 16, 0, kHeapAny);
    *Port_Ptr<GfxWaterStage>(rec) = GfxWaterStage{1, 92, 92, 128, 128};
    PostWorld().list90 = rec;
    GfxWater_LoadStageColor();
    GfxWater_DrawView(0, 0);
    Draw();
    // Modulate: texel x vertex colour / 128; the copy's alpha is untouched by the grid's draw.
    Picture want(kW * kH, Rgba(200 * 92 >> 7, 100 * 92 >> 7, 50, 0x80));
    Picture got = Read();
    Save("water-uniform", want, got);
    EXPECT_EQ(Differ(want, got, 0x00FFFFFF), 0);
    // A gradient for the eye: the ripple shows.
    Frame(Gradient, [](int, int) { return 0u; });
    GfxWater_DrawView(0, 0);
    Draw();
    Picture ripple = Read();
    Save("water-gradient", ripple, ripple);
    GfxWater_Term();
    Heap_Free(rec);
}

// ---- Properties of the resampling effects ----------------------------------------------------

// Pixels of `got` that differ from `before` inside and outside a rectangle.
struct Change {
    int inside = 0, outside = 0;
};
Change Changed(const Picture &before, const Picture &got, int x0, int y0, int x1, int y1, u32 mask) {
    Change c;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            if ((before[y * kW + x] ^ got[y * kW + x]) & mask) (in ? c.inside : c.outside)++;
        }
    return c;
}

TEST_F(PostPictureTest, OutlineDarkensOnlyTheEdgesBetweenMarks) {
    struct Case {
        const char *name;
        bool square;
    } kCases[] = {{"outline-equal-marks", false}, {"outline-square", true}};
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.name);
        auto mark = [&](int x, int y) { return k.square && x >= 200 && x < 300 && y >= 150 && y < 250 ? 40u : 0u; };
        Frame([](int, int) { return Rgba(200, 180, 160, 0x80); }, mark);
        Picture before = Read();
        ObjOutline_Init();
        Gfx_AddDefaultEnv();
        ObjOutline_Draw();
        Draw();
        Picture got = Read();
        Save(k.name, before, got);
        // Colours change only within a few pixels of the square's border, and there they darken. The
        // last column has no right-hand neighbour for the horizontal difference, so it is an edge.
        Picture noLast = got;
        for (int y = 0; y < kH; y++) {
            EXPECT_LT(R(got[y * kW + 511]), R(before[y * kW + 511])) << y;
            noLast[y * kW + 511] = before[y * kW + 511];
        }
        Change far = Changed(before, noLast, 195, 145, 305, 255, 0x00FFFFFF);
        Change core = Changed(before, noLast, 205, 155, 295, 245, 0x00FFFFFF);
        EXPECT_EQ(far.outside, 0);
        EXPECT_EQ(core.inside, 0);
        int darker = 0;
        for (int i = 0; i < kW * kH; i++) darker += R(noLast[i]) < R(before[i]);
        // The software path clamps every blend (it has no COLCLAMP 0 wrap) and samples whole texels,
        // so of the square's sides only the one whose right-hand neighbour is darker shows there.
        if (k.square)
            EXPECT_GE(darker, 100);
        else
            EXPECT_EQ(darker, 0);
        ObjOutline_Term();
    }
}

TEST_F(PostPictureTest, ObjectGlowSpillsLightAroundMarkedPixels) {
    auto mark = [](int x, int y) { return x >= 240 && x < 272 && y >= 208 && y < 240 ? 7u : 0u; };
    Frame([&](int x, int y) { return mark(x, y) ? Rgba(255, 255, 255, 0x80) : Rgba(40, 40, 40, 0x80); }, mark);
    Picture before = Read();
    ObjGlow_Init();
    u8 table[256] = {};
    table[7] = 128;
    ObjGlow_SetAlphaTable(table);
    Gfx_AddDefaultEnv();
    ObjGlow_Draw();
    Draw();
    Picture got = Read();
    Save("object-glow", before, got);
    // The software path samples the nearest texel, so the one-texel blur copies move the glow up
    // and to the left instead of spreading it: light is added only there, within the blur's reach
    // (five texels of 8 screen pixels each way), and nothing gets darker.
    int brighter = 0, darker = 0;
    for (int i = 0; i < kW * kH; i++) {
        brighter += R(got[i]) > R(before[i]);
        darker += R(got[i]) < R(before[i]);
    }
    EXPECT_GT(brighter, 16 * 16);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(Changed(before, got, 240 - 64, 208 - 64, 272 + 8, 240 + 8, 0x00FFFFFF).outside, 0);
    ObjGlow_Term();
}

TEST_F(PostPictureTest, GlowWithoutMarksLeavesThePicture) {
    Frame(Gradient, [](int, int) { return 0u; });
    Picture before = Read();
    ObjGlow_Init();  // every alpha 0
    Gfx_AddDefaultEnv();
    ObjGlow_Draw();
    Draw();
    Picture got = Read();
    Save("glow-unmarked", before, got);
    EXPECT_EQ(Differ(before, got, 0x00FFFFFF), 0);
    ObjGlow_Term();
}

TEST_F(PostPictureTest, PanBlurSoftensStripesWhereTheMarksAllow) {
    // One-pixel stripes, which the shrunk copy cannot hold; the right half is marked 255 (palette
    // alpha 1: almost no blur).
    auto mark = [](int x, int) { return x < 256 ? 0u : 255u; };
    Frame([](int x, int) { return x % 2 ? Rgba(255, 255, 255, 0x80) : Rgba(0, 0, 0, 0x80); }, mark);
    Picture before = Read();
    StgPanBlur_Init(0x3E98);
    StgPanBlurWork *w = Port_Ptr<StgPanBlurWork>(gStgPanBlur);
    w->view[0].strength = kOne;
    PostWorld().w2v[0] = PostWorld_CameraAt(F32(0x40400000), kZero, F32(0x42C80000));  // moved 3 units
    StgPanBlur_Draw();
    Draw();
    Picture got = Read();
    Save("pan-blur", before, got);
    auto contrast = [&](const Picture &p, int x0) {
        int lo = 255, hi = 0;
        for (int x = x0; x < x0 + 64; x++) {
            int v = static_cast<int>(R(p[200 * kW + x]));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    EXPECT_LT(contrast(got, 64), contrast(before, 64) * 3 / 4) << "blurred where mark 0 gives alpha 128";
    EXPECT_GT(contrast(got, 384), contrast(before, 384) * 9 / 10) << "kept where mark 255 gives alpha 1";
    StgPanBlur_Term();
}

// The fog's colour-table pass runs while FRAME_1 still names the Z page with only its top byte
// written, so the value 255 - v lands in the marks of the far pixels (those below depth 0xFFA8)
// and the colours stay; the near pixels keep mark 0.
TEST_F(PostPictureTest, DepthFogClearsTheNearMarksAndMarksTheFar) {
    Frame(Gradient, [](int, int) { return 9u; }, [](int x, int) { return x < 256 ? 0xFFFFFFu : 0x000100u; });
    Picture before = Read();
    GfxDepthFog_Init(0x3E80);
    Gfx_AddDefaultEnv();
    GfxDepthFog_Draw();
    Draw();
    Picture got = Read();
    Picture marks(kW * kH);
    int bad = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            u32 m = Mark(x, y);
            marks[y * kW + x] = Rgba(m, m, m, 255);
            bad += m != (x < 256 ? 0u : 255 - A(Px(x, y)));
        }
    Save("depth-fog-marks", marks, got);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Differ(before, got, 0x00FFFFFF), 0);
}
}  // namespace
