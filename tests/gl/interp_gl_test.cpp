// In-between pictures end to end on OpenGL (Mesa's software rasteriser under the test display): two GS frames,
// each a still model served on the host beside a red triangle that moves 10 px; the in-between picture shown at
// the second frame's end has the triangle half way, the real frame after it where the game put it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "gs/window/gs_start.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "red_sprite.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
class InterpGl : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        setenv("QOR_INTERP", "1", 1);
        Test_StartGpuGs();
        GsInterp_ResetForTest();
        GsInterp_ShowResetForTest();
        gPortVBlanks = 0;
    }
    void TearDown() override {
        GsInterp_ShowResetForTest();
        GsInterp_ResetForTest();
        Gs_ResetForTest();
        Test_ClearSwitches();
    }
    // Register writes as one VIF chain (DIRECT).
    void Chain(const std::vector<std::pair<u32, u64>> &writes) {
        GsPktBuf buf(1u << 14);
        DirectChain(buf, writes);
    }
    static u64 Xyz(u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; }
    static u64 Rgba(u32 r, u32 g, u32 b) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(0x80).raw; }
    void Reg(u32 addr, u64 value) {
        GsPktBuf p(64);
        p.gifTag(1, kFlgPacked, 1, 0xE);
        p.ad(addr, value);
        Port_GsGifChannel(p.base(), 2, 0);
    }
    // One game frame two blanks after the last (a chain ends a frame): the still model, then the black page and the
    // red triangle at x.
    void Frame(u32 x) {
        GsGpu_InterpPump(0, 1);  // the blanks before the frame show what is left of the last tick
        gPortVBlanks += 2;
        Reg(kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw);
        Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw);
        Reg(kGsXyoffset_1, 0);
        Reg(kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw);
        Reg(kGsTest_1, 0);
        Reg(kGsPrim, 4);
        std::vector<float> v(4 * 12, 0.25f), consts(96, 0.0f);
        for (u32 i = 0; i < 4; i++) {
            u32 flag = 0;
            memcpy(&v[i * 12 + 3], &flag, 4);
            v[i * 12] = static_cast<float>(i);
        }
        consts[0] = 1.0f;
        GsGpu_DrawVu0(0, 0, v.data(), 4, consts.data());
        Chain({
            {kGsPrim, 6},
            {kGsRgbaq, Rgba(0, 0, 0)},
            {kGsXyz2, Xyz(0, 0)},
            {kGsXyz2, Xyz(512, 448)},
            {kGsPrim, 3},
            {kGsRgbaq, Rgba(0xFF, 0, 0)},
            {kGsXyz2, Xyz(x, 100)},
            {kGsXyz2, Xyz(x + 60, 100)},
            {kGsXyz2, Xyz(x, 160)},
            {kGsFinish, 0},
        });
    }
    // The main page as the last presentation left it, written out as a PNG; the red pixels' left edge on row 110.
    int ReadLeftEdge(const char *name) {
        int slot = GsDraw_TargetGet(0, 0);
        EXPECT_GE(slot, 0);
        if (slot < 0) return -1;
        std::vector<u8> pic(512 * 448 * 4);
        EXPECT_EQ(GsDraw_Backend()->targetRead(slot, pic.data()), 1);
        for (size_t i = 3; i < pic.size(); i += 4) pic[i] = 0xFF;
        std::string png = Test_TempDir("gl_interp") + "/" + name + ".png";
        EXPECT_TRUE(Test_WritePng(png, 512, 448, pic.data()));
        printf("picture: %s\n", png.c_str());
        for (int x = 0; x < 512; ++x)
            if (pic[(110 * 512 + x) * 4] > 0x80) return x;
        return -1;
    }
};

TEST_F(InterpGl, TriangleMovedTenPixelsIsHalfWayInTheInBetweenPicture) {
    Port_GsGifChannel(GsPktBuf(64).base(), 0, 0);  // the first packet starts OpenGL
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    gGsMainFbp = 0;
    Frame(100);
    EXPECT_EQ(ReadLeftEdge("frame1"), 100);
    Frame(110);
    ASSERT_EQ(GsInterp_Next(), 2) << "the in-between picture was shown at frame end";
    EXPECT_NEAR(ReadLeftEdge("inbetween"), 105, 1);
    GsGpu_InterpPump(0, 1);
    EXPECT_EQ(GsInterp_Next(), 0);
    EXPECT_EQ(ReadLeftEdge("frame2"), 110);
}
}  // namespace
