// Console GS library calls: the double-buffer record and what a swap sends.
#include <string>

#include "gs_fixture.h"
#include "port/console/sce_gs.h"
#include "port/core/memory.h"

namespace {
using Writes = std::vector<std::pair<u32, u64>>;

// One setup: the arguments of sceGsSetDefDBuff, then the raw register values its packet must
// carry. The values are those of buffer 0; buffer 1 differs only in FRAME, whose low bits then
// hold `pages`.
struct DBuffCase {
    const char *name;
    short psm, w, h, ztest, zpsm, clear;
    u32 pages;  // frame pages of one buffer
    u64 frame0, zbuf, xyoffset, scissor, dthe, test;
    u64 corner0, corner1;
};
class DBuffTest : public GsFixture, public ::testing::WithParamInterface<DBuffCase> {
protected:
    void SetUp() override {
        Start("soft");
        db = static_cast<sceGsDBuff *>(Port_LowAlloc(sizeof(sceGsDBuff)));
    }
    void TearDown() override {
        // The record is freed before the base fixture undoes Start, the reverse of the order in
        // SetUp.
        Port_LowFree(db);
        GsFixture::TearDown();
    }
    // The pairs one buffer's packet writes, as the record should hold them.
    static Writes Env(const DBuffCase &c, u32 page) {
        // Order matters, as the tests compare whole lists. The page can be ORed in because frame0
        // has its low bits clear in each setup.
        Writes w = {{kGsFrame_1, c.frame0 | page}, {kGsZbuf_1, c.zbuf},       {kGsXyoffset_1, c.xyoffset},
                    {kGsScissor_1, c.scissor},    {kGsPrmodecont, 1},         {kGsColclamp, 1},
                    {kGsDthe, c.dthe},            {kGsTest_1, c.test}};
        if (c.clear) {
            // The clear is a sprite of colour 0 over the whole picture. The first TEST value makes
            // the depth test always pass, so old depth cannot reject it; the last puts the setup's
            // own test back.
            Writes clr = {{kGsTest_1, 0x30000}, {kGsPrim, 6},          {kGsRgbaq, 0},
                          {kGsXyz2, c.corner0}, {kGsXyz2, c.corner1}, {kGsTest_1, c.test}};
            w.insert(w.end(), clr.begin(), clr.end());
        }
        return w;
    }
    sceGsDBuff *db = nullptr;
};

TEST_P(DBuffTest, RecordHoldsBothEnvironments) {
    const DBuffCase &c = GetParam();
    // Filled with junk first, so that a field the call leaves unwritten cannot pass for a zero.
    memset(db, 0xCD, sizeof *db);
    EXPECT_EQ(sceGsSetDefDBuff(db, c.psm, c.w, c.h, c.ztest, c.zpsm, c.clear), 0);
    for (int b = 0; b < 2; b++) {
        const u64 *tag = b ? db->giftag1 : db->giftag0;
        // The low 15 bits count the writes: 0xE is 8 for the environment plus 6 for the clear. Bit
        // 15 marks the end of the packet. Decoding takes one quadword more, for the tag itself.
        EXPECT_EQ(tag[0], c.clear ? 0x100000000000800Eull : 0x1000000000008008ull);
        EXPECT_EQ(tag[1], 0xEull);
        // The record's quadwords read as the GIF packet they are.
        Writes got = GsPkt_DecodeGif(tag, c.clear ? 15 : 9).regs();
        EXPECT_EQ(got, Env(c, b ? c.pages : 0)) << "buffer " << b;
    }
    if (!c.clear) {  // the clear is in the record all the same, just not sent
        EXPECT_EQ(db->clear1.prim, 6u);
        EXPECT_EQ(db->clear1.xyz2b, c.corner1);
    }
    for (const sceGsDispEnv &d : db->disp) EXPECT_EQ(d.pmode | d.smode2 | d.dispfb | d.display | d.bgcolor, 0u);
}

TEST_P(DBuffTest, SwapSendsTheBuffersPacketAndShowsItsPage) {
    const DBuffCase &c = GetParam();
    sceGsSetDefDBuff(db, c.psm, c.w, c.h, c.ztest, c.zpsm, c.clear);
    EXPECT_EQ(gGsMainFbp, -1);
    // Frame 3 takes buffer 1 and frame 4 below takes buffer 0, both for the packet sent and the
    // page shown.
    EXPECT_EQ(sceGsSwapDBuff(db, 3), 0);
    EXPECT_EQ(gGsMainFbp, static_cast<int>(c.pages));
    EXPECT_EQ(RegWrites(), Env(c, c.pages));
    ClearRegs();
    sceGsSwapDBuff(db, 4);
    EXPECT_EQ(gGsMainFbp, 0);
    EXPECT_EQ(RegWrites(), Env(c, 0));
    ClearRegs();
    EXPECT_EQ(sceGsPutDrawEnv(db->giftag1), 0);
    EXPECT_EQ(RegWrites(), Env(c, c.pages));
    EXPECT_EQ(gGsMainFbp, 0) << "sending an environment does not change the picture shown";
}

// First row: 512x448 is 8 by 14 pages of 64x32, so 112 pages, and depth follows both buffers at
// 224. The offset 0x7000 is (2048 - 256) * 16, the far corner 0x9000 is (2048 + 256) * 16. A ztest
// of 3 gives 0x10000 | 3 << 17 = 0x70000.
const DBuffCase kDBuffCases[] = {
    {"Ct32_512x448", kPsmCt32, 512, 448, 3, kPsmZ24, 1, 112, 0x80000, 224 | 1ull << 24, 0x0000720000007000,
     0x01BF000001FF0000, 0, 0x70000, 0x72007000, 0x8E009000},
    {"Ct16_512x448", kPsmCt16, 512, 448, 2, kPsmZ16, 1, 56, 0x2080000, 112 | 2ull << 24, 0x0000720000007000,
     0x01BF000001FF0000, 1, 0x50000, 0x72007000, 0x8E009000},
    {"Ct32_640x448_NoDepthNoClear", kPsmCt32, 640, 448, 0, kPsmZ32, 0, 140, 0xA0000, 280 | 1ull << 32,
     0x0000720000006C00, 0x01BF0000027F0000, 0, 0, 0x72006C00, 0x8E009400},
};
INSTANTIATE_TEST_SUITE_P(Setups, DBuffTest, ::testing::ValuesIn(kDBuffCases),
                         [](const auto &info) { return std::string(info.param.name); });
}  // namespace
