// End to end: a texture file is bound, kept and uploaded through the effect queue; a sprite, a
// triangle cut by the clip planes and an untextured mesh triangle go through the ordering table
// to the software path. The picture is written as a PNG; pixels are checked against the GS rules
// (texels, each layer's blend, the clipped edge).
#include <cstdlib>
#include <vector>

#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

u32 R(u32 c) { return c & 0xFF; }
u32 G(u32 c) { return (c >> 8) & 0xFF; }
u32 B(u32 c) { return (c >> 16) & 0xFF; }
u32 Clamp8(int v) { return static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v); }
// One channel of ((A - B) x C >> 7) + D.
u32 Blend(int a, int b, int c, int d) { return Clamp8(((a - b) * c >> 7) + d); }
u32 Rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

class EftPictureTest : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_SoftGsPictures();
    }
    void TearDown() override {
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftDrawTest::TearDown();
    }
    static u32 Px(int x, int y) {
        return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
    }
    void Send() {
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
};

TEST_F(EftPictureTest, TexturedSpriteClippedTriangleAndMeshThroughTheSoftwarePath) {
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
    // Image 0: index 1 (red, opaque) on the left, 2 (green, half) on the right; image 1: index 3
    // (blue, half) throughout.
    auto file = EftTexFile(
        2, [](u32 k, u32 x, u32) { return k       ? 3
                                          : x < 8 ? 1
                                                  : 2; },
        [](u32, u32 i) {
            const u32 c[4] = {0, 0x800000FF, 0x4000FF00, 0x40FF0000};
            return i < 4 ? c[i] : 0u;
        });
    GAddr pack = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(pack), file.data(), file.size());
    static EftAeTexSet4 set;
    EftTexSet_Load4(&set, pack);
    ASSERT_EQ(set.count, 2);
    EftVram_Init();
    EftTexSet_Keep4(&set, 1, 0);
    EftVram_UploadAll();
    EftVram_Reset();

    // Narrow planes (cull scale 0.5): the right-hand limit at x = 0.385 z, screen x 422.7.
    EftWorld().camCull = kHalf;
    EftGfx_UpdateClipPlanes();
    Vu0Cur_LoadMtx(&EftWorld().view.world2screen);

    // Sprite, layer 0 (ALPHA 0x44: blends by the source alpha), centre (126, 137), 81 x 94 pixels.
    Vec4 pos = P(-30, 20, 100), white = Rgba(128, 128, 128, 128);
    EftGfx_DrawSprite(&pos, &white, F32(0x43960000), F32(0x43960000), kZero, kZero, kOne, kOne, kZero, 0, 0,
                      set.tex[0].tex0);
    // Triangle, layer 1 (ALPHA 0x48: adds source x alpha), from x 299 to past the limit.
    RefClipVtx tri[3];
    const Vec4 tp[3] = {P(10, -2, 100), P(80, -2, 100), P(10, -25, 100)};
    Vec4 uv = P(0, 0, 0);
    uv.x = uv.y = kHalf;
    uv.z = kOne;
    for (int i = 0; i < 3; i++) ClipVtx_Set(&tri[i], &tp[i], &uv, &white);
    EftGfx_DrawPolyFixedZ(tri, 1, 0, 0, 0, 0, set.tex[1].tex0, 2000);
    // Untextured mesh triangle, layer 0, green 200.
    std::vector<EftMeshBytesVtx> mv = {{-50, -10, 100}, {-20, -10, 100}, {-50, -25, 100}};
    auto md = EftMeshBytes(mv, {{0, 1, 2, -1}}, {{0, 1}});
    GAddr mesh = Heap_Alloc(static_cast<int>(md.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(mesh), md.data(), md.size());
    for (u32 i = 0; i < 3; i++) {
        // colour (0, 200, 0, 128)
        f32 *c = Port_Ptr<f32>(mesh + Port_Ptr<s32>(mesh)[3] + 48 * i + 16);
        c[0] = kZero;
        c[1] = f32::fromInt(200);
        c[2] = kZero;
    }
    EftMesh m;
    EftMesh_Init(&m, mesh);
    ASSERT_EQ(m.data, mesh);
    EftMesh_Draw(&m);

    Ot_Draw();
    Send();

    std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            u32 c = Px(x, y);
            u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            o[0] = static_cast<u8>(R(c));
            o[1] = static_cast<u8>(G(c));
            o[2] = static_cast<u8>(B(c));
            o[3] = 255;
        }
    EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-picture") + "/effects.png", kW, kH, rgba.data()));

    const u32 grey = 0x40;
    const u32 green = Rgb(Blend(0, grey, 64, grey), Blend(255, grey, 64, grey), Blend(0, grey, 64, grey));
    const u32 blue = Rgb(grey, grey, Clamp8(255 * 64 / 128 + grey));
    struct Probe {
        const char *what;
        int x, y;
        u32 want;
    } probes[] = {
        {"sprite, opaque red texels", 80, 137, Rgb(255, 0, 0)},
        {"sprite, half green texels blended", 170, 137, green},
        {"outside the sprite", 126, 20, Rgb(grey, grey, grey)},
        {"triangle added by its alpha", 320, 236, blue},
        {"triangle cut at the clip plane", 428, 236, Rgb(grey, grey, grey)},
        {"mesh triangle", 60, 275, Rgb(0, 200, 0)},
    };
    for (const Probe &p : probes) EXPECT_EQ(Px(p.x, p.y), p.want) << p.what << std::hex << " got " << Px(p.x, p.y);
    // The cut runs down the plane's line: on every row the triangle covers, the last pixel
    // drawn lies at 422 or 423. (Colours interpolated to the cut carry an alpha a little under
    // 128, so the blue there is a few steps less.)
    auto added = [](u32 c) { return R(c) == 0x40 && G(c) == 0x40 && B(c) > 0xB0; };
    for (int y = 233; y < 242; y++) {
        int last = -1;
        for (int x = 300; x < 512; x++)
            if (added(Px(x, y))) last = x;
        EXPECT_TRUE(last == 422 || last == 423) << "row " << y << ": " << last;
    }
}
}  // namespace
