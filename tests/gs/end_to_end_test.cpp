// A whole frame from hand-built packets through the VIF1 chain and the software path: the
// double buffer's environment and clear, one filled rectangle, and a fade over everything.
// The picture is written as a PNG for people to look at.
#include <cstdio>
#include <string>

#include "gs_fixture.h"
#include "port/gs_lib.h"
#include "port/memory.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
using Writes = std::vector<std::pair<u32, u64>>;

class EndToEndTest : public GsFixture {
protected:
    void SetUp() override { Start("soft"); }
    // One block of the chain carrying `w` as A+D writes.
    void Block(GsPktBuf &p, u32 id, const Writes &w) {
        p.dmaTag(id, static_cast<u32>(w.size()) + 2);
        p.vif(kVifNop);
        p.vif(kVifNop);
        p.vif(kVifNop);
        p.vif(kVifDirect, 0, static_cast<u32>(w.size()) + 1);
        p.gifTag(static_cast<u32>(w.size()), kFlgPacked, 1, 0xE);
        for (const auto &r : w) p.ad(r.first, r.second);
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
}  // namespace
