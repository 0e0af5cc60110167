// A whole frame from hand-built packets through the VIF1 chain and the software path: the
// double buffer's environment and clear, one filled rectangle, and a fade over everything.
// The picture is written as a PNG for people to look at.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "gs_fixture.h"
#include "port/console/sce_gs.h"
#include "port/core/memory.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
using Writes = GsWrites;

class EndToEndTest : public GsFixture {
protected:
    void SetUp() override { Start("soft"); }
    // One block of the chain carrying `w` as A+D writes.
    void Block(GsPktBuf &p, u32 id, const Writes &w) {
        p.dmaTag(id, static_cast<u32>(w.size()) + 2);
        DirectAd(p, w);
    }
};

TEST_F(EndToEndTest, ClearedFrameWithARectangleAndAFade) {
    for (u32 i = 0; i < 224 * kGsPageWords; i++) Gs_Vram()[i] = 0x5A5A5A5A;  // yesterday's picture and depth
    auto *db = static_cast<sceGsDBuff *>(Port_LowAlloc(sizeof(sceGsDBuff)));
    sceGsSetDefDBuff(db, kPsmCt32, 512, 448, 3, kPsmZ24, 1);
    sceGsSwapDBuff(db, 0);  // buffer 0: its environment, and the clear
    ASSERT_EQ(gGsMainFbp, 0);

    const u32 ofx = 0x7000, ofy = 0x7200;  // the environment centres 512 x 448 on 0x8000
    auto xyz = [&](u32 x, u32 y, u32 z) { return GsXyz{}.set_x(ofx + x * 16).set_y(ofy + y * 16).set_z(z).raw; };
    GsPktBuf p;
    u32 first = p.here();
    Block(p, kTagCnt,
          {{kGsPrim, 6}, {kGsRgbaq, Rgba(0xC0, 0x60, 0x20, 0x80)}, {kGsXyz2, xyz(100, 80, 1)},
           {kGsXyz2, xyz(300, 200, 1)}});
    Block(p, kTagEnd,
          {{kGsAlpha_1, GsAlpha{}.set_a(0).set_b(1).set_c(0).set_d(1).raw},
           {kGsPrim, GsPrim{}.set_prim(6).set_abe(1).raw},
           {kGsRgbaq, Rgba(0, 0, 0, 0x40)},
           {kGsXyz2, xyz(0, 0, 2)},
           {kGsXyz2, xyz(512, 448, 2)},
           {kGsFinish, 0}});
    Port_GsVif1Chain(first, 0);
    EXPECT_EQ(gGsFrame, 1u);

    std::vector<u8> rgb(512 * 448 * 3);
    Gs_StoreImage(0, 512, 448, rgb.data());
    std::vector<u8> rgba(512 * 448 * 4);
    int wrong = 0;
    for (u32 y = 0; y < 448; y++)
        for (u32 x = 0; x < 512; x++) {
            const u8 *px = &rgb[(y * 512 + x) * 3];
            bool inside = x >= 100 && x < 300 && y >= 80 && y < 200;
            // The fade halves what is there: (0 - Cd) x 0x40 >> 7 + Cd.
            u8 want[3] = {static_cast<u8>(inside ? 0x60 : 0), static_cast<u8>(inside ? 0x30 : 0),
                          static_cast<u8>(inside ? 0x10 : 0)};
            if (memcmp(px, want, 3) != 0 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " "
                              << int(px[2]);
            memcpy(&rgba[(y * 512 + x) * 4], px, 3);
            rgba[(y * 512 + x) * 4 + 3] = 0xFF;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Gs_VramRead(0, 8, kPsmCt32, 150, 100) >> 24, 0x40u) << "the fade's alpha is written";
    EXPECT_EQ(Gs_VramRead(224 * 32, 8, kPsmZ24, 150, 100), 2u) << "depth of the last sprite";
    EXPECT_EQ(Gs_VramRead(112 * 32, 8, kPsmCt32, 150, 100), 0x5A5A5A5Au) << "the other buffer is untouched";

    std::string png = Test_TempDir("gs_end_to_end") + "/frame.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, rgba.data()));
    EXPECT_EQ(Test_ReadFile(png).substr(1, 3), "PNG");
    printf("picture: %s\n", png.c_str());
    Port_LowFree(db);
}

// The diagnostic switches: the dump frame prints its packets, and "QOR_SHOT" writes the
// software picture (16-bit pixels widened) as a 640 x 448 PPM.
TEST_F(EndToEndTest, DumpFrameAndScreenshots) {
    setenv("QOR_GS_DUMP", "0", 1);
    setenv("QOR_GS_PROBE", "3,2", 1);
    setenv("QOR_SHOT", "1", 1);
    Port_EnvResetForTest();
    std::string dir = Test_TempDir("gs_shots");
    std::filesystem::create_directories(dir + "/port/build/shots");
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    GsPktBuf p;
    u32 first = p.here();
    Block(p, kTagEnd,
          {{kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt16).raw},
           {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
           {kGsXyoffset_1, 0},
           {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_zmsk(1).raw},
           {kGsPrim, 6},
           {kGsRgbaq, Rgba(0xF8, 0x80, 0x08, 0x80)},
           {kGsXyz2, Xyz(0, 0)},
           {kGsXyz2, Xyz(8, 8)}});
    testing::internal::CaptureStderr();
    Port_GsVif1Chain(first, 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string shot = Test_ReadFile("port/build/shots/frame_00000.ppm");
    ASSERT_EQ(chdir(old), 0);
    for (const char *want : {"  dma tag at ", "  reg 4c = 2080000", "  prim 6 ctx 0 fbp 000",
                             "  probe: prim 6 z 00000000 src 800880f8", "  end of frame at (360,330)",
                             "  pixels: 0 outside scissor, 0 failed alpha test, 0 failed depth test, 64 written"})
        EXPECT_NE(err.find(want), std::string::npos) << want << " in:\n" << err;
    const std::string header = "P6\n640 448\n255\n";
    ASSERT_EQ(shot.size(), header.size() + 640 * 448 * 3);
    EXPECT_EQ(shot.substr(0, header.size()), header);
    const u8 *px = reinterpret_cast<const u8 *>(shot.data()) + header.size();
    EXPECT_EQ(px[(2 * 640 + 3) * 3], 0xF8);
    EXPECT_EQ(px[(2 * 640 + 3) * 3 + 1], 0x80);
    EXPECT_EQ(px[(2 * 640 + 3) * 3 + 2], 0x08);
    EXPECT_EQ(px[(2 * 640 + 8) * 3], 0);
}
}  // namespace
