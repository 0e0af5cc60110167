// The OpenGL back end on Mesa's software rasteriser: every program builds, the pipeline table,
// and a whole frame from GS packets through the draw layer to a picture read back from the
// main page.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/backend/gs_glsl.h"
#include "gs/backend/gs_shaders.h"
#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "port/netplay/net_session.h"
#include "red_sprite.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
class GlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Test_StartGpuGs();
    }
    void TearDown() override {
        Gs_ResetForTest();
        Test_ClearSwitches();
    }
    // Starts the renderer with its first packet (an empty GIF transfer), which starts OpenGL.
    void TurnOn() {
        Port_GsGifChannel(buf.base(), 0, 0);
        ASSERT_EQ(GsGpu_Enabled(), 1);
        ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    }
    GsPktBuf buf{1u << 16};
};

TEST_F(GlBackend, EveryProgramCompilesAndLinks) {
    TurnOn();
    EXPECT_EQ(GsGl_ProgramCount(), 13) << "nine GS and VU programs, outline, alpha key, depth table, present";
    EXPECT_NE(std::string(GsGl_Renderer()).find("llvmpipe"), std::string::npos) << GsGl_Renderer();
    // The look's programs are drawn only by the SDL GPU back end, but their texts translate too.
    EXPECT_EQ(GsGl_ProgramBuilds(kFxVertGlsl, kAvgFragGlsl), 1);
    EXPECT_EQ(GsGl_ProgramBuilds(kFxVertGlsl, kGradeFragGlsl), 1);
    EXPECT_EQ(GsGl_ProgramBuilds(kFxVertGlsl, "#version 450\nvoid main() { nonsense }\n"), 0);
}

TEST_F(GlBackend, AFullPipelineTableRefusesNewKeys) {
    TurnOn();
    GsGl_ResetPipesForTest();
    const GsBackend *b = GsDraw_Backend();
    ASSERT_NE(b, nullptr);
    for (u32 i = 0; i < 1024; i++) ASSERT_EQ(b->pipeGet(0x80000000u | i << 1), static_cast<int>(i));
    EXPECT_EQ(b->pipeGet(0x80000000u | 65u << 1), 65) << "a known key keeps its pipeline";
    EXPECT_LT(b->pipeGet(0x80000000u | 1024u << 1), 0) << "a new key once the table is full";
    GsGl_ResetPipesForTest();
}

// Clear to black, then a red untextured sprite, in one VIF chain; the main page read back.
TEST_F(GlBackend, ClearedFrameWithARedSpriteReadsBackRedInsideBlackOutside) {
    TurnOn();
    gGsMainFbp = 0;
    RedSpriteChain(buf);

    int slot = GsDraw_TargetGet(0, 0);
    ASSERT_GE(slot, 0) << "the frame drew into page 0";
    EXPECT_EQ(gsTargets[slot].cleared, 1);
    std::vector<u8> pic(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, pic.data()), 1);
    EXPECT_EQ(RedSpriteWrongPixels(pic), 0);
    for (size_t i = 3; i < pic.size(); i += 4) pic[i] = 0xFF;  // the PNG shows the picture opaque
    std::string png = Test_TempDir("gl_end_to_end") + "/frame.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, pic.data()));
    printf("picture: %s\n", png.c_str());
}
}  // namespace
