// The stage's screen effects drawn by the software path over a synthetic frame: the front tint's
// fade from black and the crossfade's stored picture laid over the next frame, each compared with
// the picture the GS blend rules give.
#include <string>
#include <vector>

#include "battle/flow/btl_seq.h"
#include "battle/stage/stg_fx.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "post_fixture.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "vu0/vu0.h"

namespace {
// One 32-bit buffer of this size takes 512 x 448 x 4 / 256 = 3584 blocks, so the second buffer
// begins right behind block 0's.
constexpr int kW = 512, kH = 448;

u32 Ch(u32 c, int k) { return (c >> (8 * k)) & 0xFF; }
u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }
// The GS blend of one channel: ((a - b) x c >> 7) + d, clamped.
u32 Blend(int a, int b, int c, int d) {
    // The shift rounds towards minus infinity: a difference of -1 at c 64 gives -64 >> 7 = -1, not
    // 0. Dividing by 128 would leave darkened channels one too bright.
    int v = ((a - b) * c >> 7) + d;
    return static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Runs the real packets through the software GS and reads the picture back from video memory. A
// test fills the buffers, calls an effect, which only writes packets, and then Draw() to have them
// executed.
class StgFxPictureTest : public PostTest {
protected:
    void SetUp() override {
        PostTest::SetUp();
        Test_SoftGsPictures();
        Vu0_Init();
        gGfx.frame = 1;  // this frame draws into the buffer at block 0; block 3584 is on screen
        StgFx_Init();
    }
    void TearDown() override {
        StgFx_Term();
        Gs_ResetForTest();
        PostTest::TearDown();
    }
    static u32 Px(u32 block, int x, int y) {
        return Gs_VramRead(block, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y));
    }
    // Writes straight to video memory, not through a packet, so it takes effect at once and must
    // come before Draw().
    static void Fill(u32 block, u32 (*colour)(int, int)) {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                Gs_VramWrite(block, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), colour(x, y));
    }
    // Closes the chain with an end tag at the write position and runs it from the start of the
    // current buffer. gDmaCur is not moved past the tag; the reset afterwards empties the buffers,
    // so the next Draw() doesn't repeat this one.
    void Draw() {
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
    // Pixels whose colour differs from want(x, y) (alpha not compared); the first is reported.
    static int Differ(u32 (*want)(int, int, void *), void *arg, const std::string &name) {
        int n = 0;
        std::vector<u8> png(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const u32 got = Px(0, x, y), w = want(x, y, arg);
                for (int k = 0; k < 3; k++) png[(static_cast<size_t>(y) * kW + x) * 4 + k] = static_cast<u8>(Ch(got, k));
                png[(static_cast<size_t>(y) * kW + x) * 4 + 3] = 255;
                // The counter moves only on a mismatch, so every differing pixel is counted but
                // just the first is printed.
                if (((got ^ w) & 0xFFFFFF) && n++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y << ": want " << std::hex << w << " got "
                                  << got;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("stgfx-" + name) + "/" + name + ".png", kW, kH, png.data()));
        return n;
    }
};

u32 Picture(int x, int y) { return Rgba(static_cast<u32>(x) & 0xFF, static_cast<u32>(y) & 0xFF, 200, 0x80); }
u32 Shown(int x, int y) { return Rgba(40, static_cast<u32>(x + y) & 0xFF, static_cast<u32>(x) & 0xF0, 0x80); }

TEST_F(StgFxPictureTest, FrontTintFadesFromBlack) {
    // The duration is passed as the bits of a float in an int.
    StgTint_Start(3, 0, static_cast<int>(F32(0x3E800000).bits));  // 0.25 s: 7.5 frames
    for (int step = 0; step < 3; step++) {
        // Each step needs a fresh picture, because the previous draw has already darkened the
        // buffer.
        Fill(0, Picture);
        StgTint_DrawFront();
        Draw();
        // Read before the updates below move the fade on, so it belongs to the picture just drawn.
        const int a = StgTint_Work()->slot[3].color.w.toInt();
        struct Arg {
            int a;
        } arg{a};
        auto want = [](int x, int y, void *p) {
            const int alpha = static_cast<Arg *>(p)->a;
            const u32 c = Picture(x, y);
            // The source colour is black, so a channel is scaled by 1 - alpha / 128: 200 at alpha
            // 64 gives (-200 * 64 >> 7) + 200 = 100, and alpha 128 gives 0.
            return Rgba(Blend(0, static_cast<int>(Ch(c, 0)), alpha, static_cast<int>(Ch(c, 0))),
                        Blend(0, static_cast<int>(Ch(c, 1)), alpha, static_cast<int>(Ch(c, 1))),
                        Blend(0, static_cast<int>(Ch(c, 2)), alpha, static_cast<int>(Ch(c, 2))), 0);
        };
        EXPECT_EQ(Differ(want, &arg, "tint-" + std::to_string(step)), 0) << "alpha " << a;
        StgTint_Update();
        StgTint_Update();
    }
}

TEST_F(StgFxPictureTest, CrossfadeLaysTheShownPictureOverTheNext) {
    // Both buffers hold their pictures before the capture. The one on screen is stored and must
    // come out blended over the one in block 0.
    Fill(3584, Shown);
    Fill(0, Picture);
    ScrXfade_RequestCapture();
    ScrXfade_Start(1, kOne);
    ScrXfade_PostDraw();
    ScrXfade_Update();
    const int alpha = ScrXfade_Get()->alpha;
    // The expectation below has 123 written in, as its lambda cannot capture, so any other alpha
    // must stop the test here.
    ASSERT_EQ(alpha, 123);
    Draw();
    auto want = [](int x, int y, void *) {
        const u32 s = Shown(x, y), d = Picture(x, y);
        u32 out = 0;
        // At x = y = 0 the red is 40 over 0: 40 * 123 >> 7 = 38.
        for (int k = 0; k < 3; k++)
            out |= Blend(static_cast<int>(Ch(s, k)), static_cast<int>(Ch(d, k)), 123, static_cast<int>(Ch(d, k)))
                   << (8 * k);
        return out;
    };
    EXPECT_EQ(Differ(want, nullptr, "crossfade"), 0);
}
}  // namespace
