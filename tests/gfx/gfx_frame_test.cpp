/*
 * Checks start-up, frame end, display registers, screen clear and default environment by what they
 * leave behind: recorded GIF transfers, the memory that stands for the display registers, and the
 * packet buffer read by Pending. GfxFrameTest zeroes the register memory and takes sBlankBase for
 * each test. Gfx_Init itself sends three transfers and waits two blanks, so tests that measure a
 * later call first clear gGsHandOvers or take sBlankBase again. The parity of gGfx.frame picks the
 * buffer that packets being built draw into: odd means page 0, even page 0x70.
 */
#include <cstring>

#include "gfx/gfx.h"
#include "gfx_fixture.h"
#include "port/core/memory.h"
#include "port/pacing/vblank.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
u64 GsReg(u32 addr) { return *Port_Ptr<volatile u64>(addr); }

// Vertical blanks run since `sBlankBase` was taken.
u32 sBlankBase;
int Blanks() { return static_cast<int>(gPortVBlanks - sBlankBase); }

class GfxFrameTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Port_VBlankResetForTest();
        memset(Port_Ptr(kPortGsRegBase), 0, 0x100);
        // Taken after the reset, so that whatever the reset does to the counter is not counted as
        // blanks.
        sBlankBase = gPortVBlanks;
    }
    void TearDown() override {
        // DisplayOffsetTest points this at a block in its own test's heap; the next test must
        // start without it.
        gSaveData = {};
        GfxTest::TearDown();
    }
};

// The A+D writes of one GIF transfer handed straight to the chip.
std::vector<PktWrite> GifWrites(const GsHandOver &h) {
    EXPECT_EQ(h.kind, GsHandOver::kGif);
    PktFrame s = Pkt_Gif(h.gifData.data(), h.gifData.size());
    EXPECT_EQ(s.error, "");
    std::vector<PktWrite> all;
    for (const PktGif &p : s.packets) all.insert(all.end(), p.writes.begin(), p.writes.end());
    return all;
}

// The environment and clear packet of a 512x448 buffer at `page`, as the frame end sends it.
std::vector<PktWrite> EnvPacket(u64 page) {
    return {{0x4C, 0x00080000 | page},
            {0x4E, 0x310000E0},
            {0x18, 0x0000720000007000ull},
            {0x40, 0x01BF000001FF0000ull},
            {0x1A, 1},
            {0x46, 1},
            {0x45, 0},
            {0x47, 0x70000},
            {0x47, 0x30000},
            {0x00, 6},
            {0x01, 0x3F80000000000000ull},
            {0x05, 0x72007000},
            {0x05, 0x8E009000},
            {0x47, 0x70000}};
}

TEST_F(GfxFrameTest, InitSendsItsPacketsAndFillsTheDoubleBuffer) {
    Gfx_Init();
    EXPECT_EQ(gGfx.frame, 0u);
    EXPECT_EQ(gGfx.field, 1);
    EXPECT_EQ(Blanks(), 2);
    // The initial register packet, then both 640x448 environments with their clears.
    ASSERT_EQ(gGsHandOvers.size(), 3u);
    EXPECT_EQ(gGsHandOvers[0].qwc, 6u);
    EXPECT_EQ(GifWrites(gGsHandOvers[0]), (std::vector<PktWrite>{{0x49, 0}, {0x22, 0}, {0x45, 0}, {0x08, 0}, {0x09, 0}}));
    for (int i = 1; i <= 2; i++) {
        std::vector<PktWrite> w = GifWrites(gGsHandOvers[i]);
        ASSERT_EQ(w.size(), 14u);
        EXPECT_EQ(w[0].reg, 0x4Cu);
        // 640 pixels are 10 pages and 448 lines are 14, so the second buffer starts at page 140
        // and Z at 280.
        EXPECT_EQ(w[0].value & 0x1FF, i == 1 ? 0u : 140u) << "640x448 pages";
        EXPECT_EQ(w[0].value >> 16 & 0x3F, 10u);
        EXPECT_EQ(w[1].value, 0x01000000u | 280u);  // Z after both colour buffers; 4-bit format field
        EXPECT_EQ(w[9].value, 6u);                   // the clear sprite
    }
    // The double buffer is left in the 512-wide layout, unlike the 640-wide packets just sent:
    // width field 8 and a second buffer at page 0x70. In dispfb the width sits at bit 9, so 8 << 9
    // = 0x1000.
    const sceGsDBuff &db = gGfx.db;
    EXPECT_EQ(db.draw0.frame1, 0x00080000u);
    EXPECT_EQ(db.draw1.frame1, 0x00080070u);
    EXPECT_EQ(db.disp[0].dispfb, 0x1000u);
    EXPECT_EQ(db.disp[1].dispfb, 0x1070u);
    for (const sceGsDrawEnv1 *d : {&db.draw0, &db.draw1}) {
        EXPECT_EQ(d->xyoffset1, 0x0000720000007000ull);
        EXPECT_EQ(d->scissor1, 0x01BF000001FF0000ull);
        EXPECT_EQ(d->zbuf1, 0x310000E0u);
    }
    for (const sceGsClear *c : {&db.clear0, &db.clear1}) {
        EXPECT_EQ(c->xyz2a, 0x72007000u);
        EXPECT_EQ(c->xyz2b, 0x8E009000u);
        EXPECT_EQ(c->rgbaq, 0x3F80000000000000ull);
    }
}

TEST_F(GfxFrameTest, FirstFrameEndSendsEnvironmentOneAndShowsPageZero) {
    Gfx_Init();
    gGsHandOvers.clear();
    sBlankBase = gPortVBlanks;
    Gfx_EndFrame(1);
    EXPECT_EQ(gGfx.frame, 1u);
    EXPECT_EQ(gGfx.field, 0);
    EXPECT_EQ(Blanks(), 1);
    ASSERT_EQ(gGsHandOvers.size(), 1u);
    EXPECT_EQ(gGsHandOvers[0].addr, Port_Addr(gGfx.db.giftag1));
    EXPECT_EQ(gGsHandOvers[0].qwc, 15u);
    std::vector<PktWrite> w = GifWrites(gGsHandOvers[0]);
    EXPECT_EQ(w, EnvPacket(0x70)) << Pkt_Describe(w);
    EXPECT_EQ(GsReg(kGsRegPmode), 0x7F23u);
    EXPECT_EQ(GsReg(kGsRegDispFb2), 0x1000u);
    EXPECT_EQ(GsReg(kGsRegDispFb1), 0x1000u);
    EXPECT_EQ(GsReg(kGsRegBgColor), 0u);
    EXPECT_EQ(GsReg(kGsRegDisplay2), Gfx_DisplayReg(2, 0, 0));

    // The next frame draws into page 0: environment 0 is sent and page 0x70 is shown.
    gGsHandOvers.clear();
    Gfx_EndFrame(1);
    ASSERT_EQ(gGsHandOvers.size(), 1u);
    EXPECT_EQ(gGsHandOvers[0].addr, Port_Addr(gGfx.db.giftag0));
    EXPECT_EQ(GifWrites(gGsHandOvers[0]), EnvPacket(0));
    EXPECT_EQ(GsReg(kGsRegDispFb2), 0x1070u);
    EXPECT_EQ(gGfx.field, 1);
}

TEST_F(GfxFrameTest, BattleFramesWaitTwoBlanks) {
    Gfx_Init();
    // The wait steps up, repeats and steps down, so a count carried over from the frame before
    // would show.
    for (int n : {1, 2, 2, 1}) {
        sBlankBase = gPortVBlanks;
        Gfx_EndFrame(n);
        EXPECT_EQ(Blanks(), n);
    }
}

// The expected fields follow dx = 636 + 4x and dy2 = 50 + 2y, with dy1 one line further: x 5, y -4
// gives 656, 42 and 43.
struct OffsetCase {
    int x, y;
    u32 dx, dy2, dy1;
};

class DisplayOffsetTest : public GfxFrameTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(DisplayOffsetTest, ScreenPositionMovesBothCircuits) {
    const OffsetCase c = GetParam();
    GAddr save = Heap_Alloc(sizeof(SaveData), 16, 0, kHeapAny);
    memset(Port_Ptr(save), 0, sizeof(SaveData));
    gSaveData.addr = save;
    gSaveData->screenX = c.x;
    gSaveData->screenY = c.y;
    Gfx_SetDisplayRegs(0, 1);
    for (u32 reg : {kGsRegDisplay2, kGsRegDisplay1}) {
        u64 v = GsReg(reg);
        EXPECT_EQ(v & 0xFFF, c.dx);
        EXPECT_EQ(v >> 12 & 0x7FF, reg == kGsRegDisplay2 ? c.dy2 : c.dy1);
        EXPECT_EQ(v >> 23 & 0xF, 4u);   // MAGH
        EXPECT_EQ(v >> 27 & 0x3, 0u);   // MAGV
        // Sizes are stored less one: 2560 clocks at MAGH + 1 = 5 clocks a pixel show 512 pixels,
        // and 447 stands for 448 lines.
        EXPECT_EQ(v >> 32 & 0xFFF, 2559u);
        EXPECT_EQ(v >> 44 & 0x7FF, 447u);
    }
    Gfx_SetDisplayRegs(0, 0);
    EXPECT_EQ(GsReg(kGsRegPmode), 0xFF23u);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DisplayOffsetTest,
                         ::testing::Values(OffsetCase{0, 0, 636, 50, 51}, OffsetCase{-2, 3, 628, 56, 57},
                                           OffsetCase{5, -4, 656, 42, 43}));

TEST_F(GfxFrameTest, WithoutASaveImageThePictureIsCentred) {
    Gfx_SetDisplayRegs(0, 1);
    EXPECT_EQ(GsReg(kGsRegDisplay2) & 0x7FFFFF, 636u | 50u << 12);
}

TEST_F(GfxFrameTest, ClearScreenRestoresTheMaskAndZWrites) {
    gGfx.frame = 3;  // odd: page 0
    Gfx_ClearScreen(0x00FFFFFF, 0x80000000);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    // The first argument becomes the write mask in FRAME_1's upper word, where set bits are kept:
    // 0x00FFFFFF leaves the colour alone and clears alpha only.
    EXPECT_EQ(f.WritesTo(kGsFrame_1), (std::vector<u64>{0x00FFFFFF00080000ull, 0x00080000}));
    EXPECT_EQ(f.WritesTo(kGsZbuf_1), (std::vector<u64>{0x1310000E0ull, 0x310000E0}));
    EXPECT_EQ(f.WritesTo(kGsScissor_1), (std::vector<u64>{0x01BF000001FF0000ull}));
    EXPECT_EQ(f.WritesTo(kGsRgbaq), (std::vector<u64>{0x3F80000080000000ull}));
    EXPECT_EQ(f.WritesTo(kGsXyz2).size(), 32u);
    // The last writes leave FRAME_1 unmasked and Z writes on.
    std::vector<PktWrite> all = f.Writes();
    EXPECT_EQ(all[all.size() - 2], (PktWrite{kGsFrame_1, 0x00080000}));
    EXPECT_EQ(all.back(), (PktWrite{kGsFrame_2, 0x00080000}));
}

TEST_F(GfxFrameTest, DefaultEnvironmentFollowsTheDrawingBuffer) {
    for (u32 frame : {0u, 1u}) {
        Dma_ResetBuffers();
        gGfx.frame = frame;
        Gfx_AddDefaultEnv();
        PktFrame f = Pending();
        ASSERT_EQ(f.error, "");
        std::vector<PktWrite> want = {
            {0x3B, 0x8000000000ull}, {0x18, 0x0000720000007000ull}, {0x40, 0x01BF000001FF0000ull},
            {0x4C, frame & 1 ? 0x00080000u : 0x00080070u},        {0x47, 0x50000},
            {0x4A, 0},               {0x4E, 0x310000E0},           {0x42, 0x44},
            {0x08, 5},               {0x1A, 1},                    {0x46, 1},
            {0x14, 0x60}};
        EXPECT_EQ(f.Writes(), want) << Pkt_Describe(f.Writes());
        // Twelve register writes, their GIF tag and the DMA tag; without the DMA tag it is the
        // thirteen quadwords of Gfx_PutDefaultEnv.
        EXPECT_EQ(Used(), 16u * 14);
    }
}

TEST_F(GfxFrameTest, PutDefaultEnvironmentAdvancesThirteenQuadwords) {
    static GsQword buf[16];
    GsQword *p = buf;
    Gfx_PutDefaultEnv(&p);
    EXPECT_EQ(p, buf + 13);
    PktFrame s = Pkt_Gif(buf, static_cast<u32>(13));
    ASSERT_EQ(s.packets.size(), 1u);
    EXPECT_EQ(s.packets[0].writes.size(), 12u);
}
}  // namespace
