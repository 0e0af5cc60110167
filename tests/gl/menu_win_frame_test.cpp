// The item window end to end: a generated menu pack (digit sheet, clip, texts), the money reward
// drawn by the clip player through the DMA channel and GS intake to the OpenGL back end, read
// back from the displayed page and written as a PNG.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "menu/core/menu_win.h"
#include "menu/font/font.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "support/menu_pack_file.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
class MenuWinFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Test_StartGpuGs();
        Test_StartGameGraphics();
        Flash_ResetForTest();
        Font_ResetForTest();
        MenuWin_ResetForTest();
    }
    void TearDown() override {
        GetWin_Term();
        Font_ResetForTest();
        Gs_ResetForTest();
        Gs_SetDrawOps(nullptr);
        Test_ClearSwitches();
    }
};

TEST_F(MenuWinFrameTest, MoneyRewardShowsFourDigitCellsOnTheOpenGlPage) {
    const clipfile::Bytes pack = menupack::ItemWindowPack();
    const GAddr at = Heap_Alloc(static_cast<int>(pack.size()), 64, 0, kHeapAny);
    ASSERT_NE(at, 0u);
    memcpy(Port_Ptr<u8>(at), pack.data(), pack.size());
    GetWin_Init(at, 1);
    ASSERT_TRUE(gGetWin);
    GetWin_Setup(6, 1200);
    GetWin_Open();
    for (int frame = 0; frame < 30; frame++) {
        Gfx_BeginFrame();
        Gfx_ClearScreen(0, 0x80000000u);
        GetWin_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
    }
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    const int slot = GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0);
    ASSERT_GE(slot, 0) << "the displayed page was drawn";
    std::vector<u8> rgba(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, rgba.data()), 1);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
    const std::string png = Test_TempDir("menu_win_frame") + "/money.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, rgba.data()));
    printf("picture: %s\n", png.c_str());

    // Digit clip i (units at i 0) lies at x 300 - 40 i, y 200; its cell's colour tells the digit.
    const int want[7] = {0, 0, 2, 1, -1, -1, -1};
    for (int i = 0; i < 7; i++) {
        const u8 *px = &rgba[((200 + 16) * 512 + 300 - 40 * i + 16) * 4];
        if (want[i] < 0) {
            EXPECT_LT(px[0] + px[1] + px[2], 8) << "leading position " << i << " is hidden";
            continue;
        }
        EXPECT_NEAR(px[0], 40 + 20 * want[i], 3) << "position " << i;
        EXPECT_NEAR(px[1], 0x40, 3) << "position " << i;
        EXPECT_NEAR(px[2], 255 - 20 * want[i], 3) << "position " << i;
    }
    const u8 *gap = &rgba[((200 + 16) * 512 + 300 - 40 + 36) * 4];
    EXPECT_LT(gap[0] + gap[1] + gap[2], 8) << "between two cells";
}
}  // namespace
