// The game's own frame packets (frame begin and end, a clear, one filled rectangle, a colour
// fade) through the DMA channel start, the VIF1 chain and the software path. The last picture
// is written as a PNG for people to look at.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "gs_fixture.h"
#include "port/console/sce_gs.h"
#include "port/core/memory.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
constexpr u32 kClear = 0x80402010;  // A B G R: a dark blue
constexpr u32 kWhite = 0x80FFFFFF;

class GameFrameTest : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        Test_StartGameGraphics();
    }
    // One menu frame as every menu loop builds it.
    void Frame() {
        Gfx_BeginFrame();
        Gfx_ClearScreen(0, kClear);
        Dma_AddFillRect(kGfxWindowX + 64, kGfxWindowY + 64, 128, 64, kWhite);
        ColorFade_Update();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
    }
    // The picture the display shows, as RGB.
    std::vector<u8> Shown() {
        std::vector<u8> rgb(512 * 448 * 3);
        Gs_StoreImage(static_cast<u32>(gGsMainFbp) * 32, 512, 448, rgb.data());
        return rgb;
    }
    static const u8 *Px(const std::vector<u8> &rgb, int x, int y) { return &rgb[(y * 512 + x) * 3]; }
};

TEST_F(GameFrameTest, FadeInEndsOnTheClearedFrameWithItsRectangle) {
    ColorFade_StartIn(0, 0, 0, 8);
    std::vector<std::vector<u8>> pictures;
    for (int i = 0; i < 12; i++) {
        Frame();
        pictures.push_back(Shown());
    }
    ASSERT_GE(gGsFrame, 10u) << "the frames reach the chip";

    // Faded in: the clear colour everywhere but the rectangle, which is white.
    const std::vector<u8> &last = pictures.back();
    int wrong = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            bool inside = x >= 64 && x < 192 && y >= 64 && y < 128;
            const u8 want[3] = {static_cast<u8>(inside ? 0xFF : 0x10), static_cast<u8>(inside ? 0xFF : 0x20),
                                static_cast<u8>(inside ? 0xFF : 0x40)};
            if (memcmp(Px(last, x, y), want, 3) != 0 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(Px(last, x, y)[0]) << " "
                              << int(Px(last, x, y)[1]) << " " << int(Px(last, x, y)[2]);
        }
    EXPECT_EQ(wrong, 0);

    // While fading in, the rectangle brightens frame by frame from darker than it ends.
    int firstLit = -1;
    for (size_t i = 0; i < pictures.size(); i++)
        if (Px(pictures[i], 100, 100)[0] != 0) {
            firstLit = static_cast<int>(i);
            break;
        }
    ASSERT_GE(firstLit, 0);
    EXPECT_LT(Px(pictures[firstLit], 100, 100)[0], 0xFF) << "the first lit frame is still faded";
    for (size_t i = firstLit + 1; i < pictures.size(); i++)
        EXPECT_GE(Px(pictures[i], 100, 100)[0], Px(pictures[i - 1], 100, 100)[0]) << "frame " << i;

    std::vector<u8> rgba(512 * 448 * 4);
    for (int i = 0; i < 512 * 448; i++) {
        memcpy(&rgba[i * 4], &last[i * 3], 3);
        rgba[i * 4 + 3] = 0xFF;
    }
    std::string png = Test_TempDir("game_frame") + "/frame.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, rgba.data()));
    printf("picture: %s\n", png.c_str());
}
}  // namespace
