// The OpenGL back end on Mesa's software rasteriser: every program builds, the pipeline table,
// and a whole frame from GS packets through the draw layer to a picture read back from the
// main page.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs_draw.h"
#include "gs_glsl.h"
#include "gs_shaders.h"
#include "gs_start.h"
#include "gs_state.h"
#include "gs_window.h"
#include "port/env.h"
#include "port/gs_core.h"
#include "port/gs_entry.h"
#include "port/gs_regs.h"
#include "port/net_session.h"
#include "port/sce_gs.h"
#include "port/settings.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
class GlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", "", 1);
        setenv("QOR_GS", "gpu", 1);
        setenv("QOR_GS_THREAD", "0", 1);
        setenv("QOR_GPU_API", "gl", 1);
        setenv("KRV_RENDER_TEST", "1", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Gs_ResetForTest();
        GsDraw_ResetForTest();
        GsGpu_StartResetForTest();
        GsGpu_FrameEndResetForTest();
        Gs_SetDrawOps(GsGpu_Ops());
        gPortResim = 0;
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
    auto xyz = [](u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; };
    auto rgba = [](u32 r, u32 g, u32 b, u32 a) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(a).raw; };
    const std::vector<std::pair<u32, u64>> writes = {
        {kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw},
        {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw},
        {kGsXyoffset_1, 0},
        {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
        {kGsTest_1, 0},
        {kGsPrim, 6},
        {kGsRgbaq, rgba(0, 0, 0, 0x80)},
        {kGsXyz2, xyz(0, 0)},
        {kGsXyz2, xyz(512, 448)},
        {kGsRgbaq, rgba(0xFF, 0, 0, 0x80)},
        {kGsXyz2, xyz(100, 80)},
        {kGsXyz2, xyz(300, 200)},
        {kGsFinish, 0},
    };
    u32 first = buf.here();
    buf.dmaTag(kTagEnd, static_cast<u32>(writes.size()) + 2);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifDirect, 0, static_cast<u32>(writes.size()) + 1);
    buf.gifTag(static_cast<u32>(writes.size()), kFlgPacked, 1, 0xE);
    for (const auto &w : writes) buf.ad(w.first, w.second);
    Port_GsVif1Chain(first, 0);

    int slot = GsDraw_TargetGet(0, 0);
    ASSERT_GE(slot, 0) << "the frame drew into page 0";
    EXPECT_EQ(gsTargets[slot].cleared, 1);
    std::vector<u8> pic(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, pic.data()), 1);
    int wrong = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            const u8 *px = &pic[(y * 512 + x) * 4];
            bool inside = x >= 100 && x < 300 && y >= 80 && y < 200;
            u8 want[3] = {static_cast<u8>(inside ? 0xFF : 0), 0, 0};
            if (memcmp(px, want, 3) != 0 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " "
                              << int(px[2]);
            pic[(y * 512 + x) * 4 + 3] = 0xFF;
        }
    EXPECT_EQ(wrong, 0);
    std::string png = Test_TempDir("gl_end_to_end") + "/frame.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, pic.data()));
    printf("picture: %s\n", png.c_str());
}
}  // namespace
