/*
 * Checks the builder of the double-buffered DMA chain by reading back the quadwords it writes and
 * the register writes they decode to. Appends advance the shared write position gDmaCur inside the
 * current buffer; a flush adds the closing packet and moves on to the other buffer, and hand-overs
 * are recorded in gGsHandOvers for inspection. The first part fixes the exact layout of each
 * packet. The later part fills, lends, misplaces or removes the buffers and checks that packets
 * are dropped without writing outside them.
 */
#include <algorithm>
#include <cstring>
#include <functional>

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx_fixture.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"

namespace {
// Bytes past a game-heap block, read past the sanitizer's poison.
std::vector<u8> HeapBytes(GAddr at, u32 n) {
    std::vector<u8> bytes(n);
    Heap_CopyRaw(bytes.data(), Port_Ptr(at), n);
    return bytes;
}
// The upper word is 1.0 as a float, the Q part of an RGBAQ write; a test ORs the 32-bit colour
// into the lower word.
constexpr u64 kRgbaQ1 = 0x3F80000000000000ull;

// Packs x in the low half and y from bit 16. Coordinates are in sixteenths of a pixel, so pixel
// 1792 is 0x7000 and pixel 1824 is 0x7200.
u64 Xy(u32 x, u32 y) { return x | static_cast<u64>(y) << 16; }

// Returns a copy, so a quadword fetched here keeps its value when the buffer is written again.
GsQword At(GAddr a) { return *Port_Ptr<GsQword>(a); }

// The channels' register blocks lie 0x1000 apart: channel 1 (VIF1) is at 0x10009000 and channel 2
// (GIF) at 0x1000A000.
u32 ChcrOf(int channel) { return *Port_Ptr<volatile u32>(0x10008000 + 0x1000 * channel); }
u32 Reg32(u32 addr) { return *Port_Ptr<volatile u32>(addr); }

class DmaTest : public GfxTest {};

// BeginDirect reserves a header quadword, and EndDirect takes it back when no data followed.
// Callers may therefore open a block before they know whether they will draw anything.
TEST_F(DmaTest, DirectBlockWithNothingWrittenLeavesTheWritePosition) {
    Dma_AddTexFlush();
    GAddr before = gDmaCur;
    GsQword *header = Dma_EndDirect(Dma_BeginDirect());
    EXPECT_EQ(gDmaCur, before);
    EXPECT_EQ(Port_Addr(header), before);
    // The next packet takes the same place.
    Dma_AddTexFlush();
    EXPECT_EQ(gDmaCur, before + 48);
    EXPECT_EQ(Pending().WritesTo(kGsTexflush).size(), 2u);
}

TEST_F(DmaTest, DirectBlockGetsItsHeaderWhenClosed) {
    GAddr start = gDmaCur;
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(1, 1, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = 0x44;
    p[1].d[1] = kGsAlpha_1;
    // The pointer passed in marks the end of the data. Two quadwords give QWC 2, and the position
    // moves by 16 bytes of header plus 32 of data.
    Dma_EndDirect(p + 2);
    EXPECT_EQ(gDmaCur, start + 48);
    GsQword h = At(start);
    EXPECT_EQ(h.d[0], 0x10000002u);  // cnt, QWC 2, ADDR 0
    EXPECT_EQ(h.d[1], Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 2));
}

struct FillCase {
    int w;
    u32 strips;
};

class FillRectTest : public GfxTest, public ::testing::WithParamInterface<FillCase> {};

// The size is one DMA tag, a GIF tag with five register writes, a second GIF tag and one quadword
// per strip. For 80 pixels that is 2 strips, QWC 9 and 160 bytes in all.
TEST_P(FillRectTest, WritesTheRegistersAndOneStripPer32Pixels) {
    const FillCase c = GetParam();
    GAddr start = gDmaCur;
    Dma_AddFillRect(1792, 1824, c.w, 16, 0x11223344);
    EXPECT_EQ(gDmaCur - start, 16 * (8 + c.strips));
    EXPECT_EQ(At(start).d[0], 0x10000000u | (7 + c.strips));
    EXPECT_EQ(At(start).d[1], Vif_Pair(kVifCodeFlushe, kVifCodeDirect | (7 + c.strips)));

    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.packets.size(), 2u);
    const PktGif &regs = f.packets[0];
    // The end-of-packet bit is left to the second GIF tag, since the strips belong to the same
    // transfer as the registers.
    EXPECT_EQ(regs.eop, 0u);
    std::vector<PktWrite> want = {{kGsAlpha_1, 0x44}, {kGsTest_1, 0x30000}, {kGsFba_1, 0}, {kGsPrim, 0x46},
                                     {kGsRgbaq, kRgbaQ1 | 0x11223344}};
    EXPECT_EQ(regs.writes, want) << Pkt_Describe(regs.writes);
    const PktGif &strips = f.packets[1];
    EXPECT_EQ(strips.nloop, c.strips);
    EXPECT_EQ(strips.eop, 1u);
    // Format 1 is the register list: two 64-bit values share a quadword, so a strip's two corners
    // cost only 16 bytes.
    EXPECT_EQ(strips.flg, 1u);
    EXPECT_EQ(strips.nreg, 2u);
    want.clear();
    for (u32 i = 0; i < c.strips; i++) {
        // A strip is 32 pixels, or 512 units, wide, and each starts where the one before it ends.
        // The height of 16 pixels adds 256 units, from 0x7200 to 0x7300.
        want.push_back({kGsXyz2, Xy(0x7000 + 512 * i, 0x7200)});
        want.push_back({kGsXyz2, Xy(0x7200 + 512 * i, 0x7300)});
    }
    EXPECT_EQ(strips.writes, want) << Pkt_Describe(strips.writes);
}

// 80 pixels: two strips (64); the remainder and anything below 32 are not drawn.
INSTANTIATE_TEST_SUITE_P(Widths, FillRectTest,
                         ::testing::Values(FillCase{80, 2}, FillCase{31, 0}, FillCase{32, 1}, FillCase{512, 16},
                                           FillCase{0, 0}, FillCase{-40, 0}));

// All 40 bytes are copied but the position moves by 32, so the next packet overwrites the last 8.
// Data that must survive has to be a multiple of 16 bytes long.
TEST_F(DmaTest, AddDataCopiesAllBytesButAdvancesByWholeQuadwords) {
    u8 src[40];
    for (int i = 0; i < 40; i++) src[i] = static_cast<u8>(0xA0 + i);
    GAddr start = gDmaCur;
    EXPECT_EQ(Dma_AddData(src, 40), 32);
    EXPECT_EQ(gDmaCur, start + 32);
    EXPECT_EQ(memcmp(Port_Ptr(start), src, 40), 0);
}

// Sizes round down to whole quadwords here too: 40 bytes reserve 32, and a reference to 100 bytes
// gets QWC 6. AddNext stores the address just behind its tag in record[1], here start + 48 + 16,
// so that the linked chain can lead back.
TEST_F(DmaTest, AllocRefAndNextAppendTheirTags) {
    GAddr start = gDmaCur;
    void *block = Dma_Alloc(40);
    EXPECT_EQ(Port_Addr(block), start);
    EXPECT_EQ(gDmaCur, start + 32);
    GsQword *after = Dma_AddRef(0x00123450, 100);
    EXPECT_EQ(Port_Addr(after), start + 48);
    EXPECT_EQ(At(start + 32).d[0], Dma_Tag(kDmaTagRef, 6, 0x00123450));
    EXPECT_EQ(At(start + 32).d[1], 0u);
    u32 record[4] = {};
    Dma_AddNext(0x00200000, record);
    EXPECT_EQ(At(start + 48).d[0], Dma_Tag(kDmaTagNext, 0, 0x00200000));
    EXPECT_EQ(record[1], start + 64);
}

struct RegCase {
    const char *name;
    std::function<void()> add;
    // The first VIF code of the DMA tag, which tells whether the packet waits for the vector unit
    // before its data is sent.
    u32 firstVif;
    std::vector<PktWrite> writes;
};

class RegPacketTest : public GfxTest, public ::testing::WithParamInterface<RegCase> {};

// With k writes the packet is 32 + 16 * k bytes, and the DMA tag counts k + 1 quadwords because
// the GIF tag is part of the data. TexFlush has one write, so 48 bytes and QWC 2; Frame has two,
// so 64 bytes and QWC 3.
TEST_P(RegPacketTest, IsOneCntTagOneGifTagAndItsWrites) {
    const RegCase &c = GetParam();
    GAddr start = gDmaCur;
    c.add();
    u32 k = static_cast<u32>(c.writes.size());
    ASSERT_EQ(gDmaCur - start, 32 + 16 * k);
    EXPECT_EQ(At(start).d[0], 0x10000000u | (k + 1));
    EXPECT_EQ(At(start).d[1], Vif_Pair(c.firstVif, kVifCodeDirect | (k + 1)));
    EXPECT_EQ(At(start + 16).d[0], (1ull << 60) | 0x8000 | k);
    EXPECT_EQ(At(start + 16).d[1], 0xEu);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.Writes(), c.writes) << Pkt_Describe(f.Writes());
}

// The frame, clamp, scissor and offset packets write the same value to the registers of both
// drawing contexts, the others to one register. Scissor shows the packing: 511 is 0x1FF and 447 is
// 0x1BF, each in the upper half of its word. The two Zbuf cases differ only in bit 32, the mask.
INSTANTIATE_TEST_SUITE_P(
    Registers, RegPacketTest,
    ::testing::Values(
        RegCase{"TexFlush", [] { Dma_AddTexFlush(); }, kVifCodeFlushe, {{0x3F, 0}}},
        RegCase{"Frame", [] { Dma_AddFrame(0x70, 8, 0xFF000000); }, kVifCodeFlushe,
                {{0x4C, 0xFF00000000080070ull}, {0x4D, 0xFF00000000080070ull}}},
        RegCase{"Clamp", [] { Dma_AddClamp(1, 2, 3, 4, 5, 6); }, kVifCodeFlushe,
                {{0x08, 1 | 2 << 2 | 3 << 4 | 4 << 14 | 5 << 24 | 6ull << 34},
                 {0x09, 1 | 2 << 2 | 3 << 4 | 4 << 14 | 5 << 24 | 6ull << 34}}},
        RegCase{"Scissor", [] { Dma_AddScissor(0, 511, 0, 447); }, kVifCodeFlushe,
                {{0x40, 0x01BF000001FF0000ull}, {0x41, 0x01BF000001FF0000ull}}},
        RegCase{"XyOffset", [] { Dma_AddXyOffset(1792, 1824); }, kVifCodeFlushe,
                {{0x18, 0x0000720000007000ull}, {0x19, 0x0000720000007000ull}}},
        RegCase{"ZbufMasked", [] { Dma_AddZbuf(224, 1); }, kVifCodeFlushe, {{0x4E, 0x1310000E0ull}}},
        RegCase{"ZbufOpen", [] { Dma_AddZbuf(224, 0); }, kVifCodeFlushe, {{0x4E, 0x310000E0ull}}},
        RegCase{"Tex0", [] { Dma_AddTex0(0x123456789ABCDEF0ull); }, kVifCodeFlushe, {{0x06, 0x123456789ABCDEF0ull}}},
        RegCase{"Tex1", [] { Dma_AddTex1(0x60); }, kVifCodeFlushe, {{0x14, 0x60}}},
        RegCase{"Fba", [] { Dma_AddFba(1); }, kVifCodeFlushe, {{0x4A, 1}}},
        RegCase{"ColClamp", [] { Dma_AddColClamp(1); }, kVifCodeFlushe, {{0x46, 1}}},
        // The alpha packet alone starts without waiting for the vector unit.
        RegCase{"Alpha", [] { Dma_AddAlpha(0x48); }, kVifCodeNop, {{0x42, 0x48}}}),
    [](const ::testing::TestParamInfo<RegCase> &i) { return std::string(i.param.name); });

TEST_F(DmaTest, FlushClosesTheChainAndTheFirstOnlyArmsTheChannel) {
    GAddr buf0 = gDmaBuf[0], buf1 = gDmaBuf[1];
    Dma_AddTexFlush();
    // Taken before the flush, because Dma_Flush moves gDmaCur to the other buffer.
    GAddr close = gDmaCur;
    EXPECT_EQ(Dma_Flush(), 0);
    // The closing packet: FINISH, then an end tag; not counted in the write position.
    EXPECT_EQ(At(close).d[0], 0x10000002u);
    // The closing packet takes 64 bytes: DMA tag, GIF tag, FINISH write and end tag. This is the
    // room that the overflow tests find kept free at the end of a buffer.
    EXPECT_EQ(At(close).d[1], Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 2));
    EXPECT_EQ(At(close + 16).d[0], 0x1000000000008001ull);
    EXPECT_EQ(At(close + 16).d[1], 0xEu);
    EXPECT_EQ(At(close + 32).d[0], 0u);
    EXPECT_EQ(At(close + 32).d[1], 0x61u);
    EXPECT_EQ(At(close + 48).d[0], 0x70000000u);
    EXPECT_EQ(At(close + 48).d[1], 0u);
    // Only armed: the channel holds the start and its registers, nothing was handed over.
    EXPECT_TRUE(gGsHandOvers.empty());
    EXPECT_EQ(ChcrOf(1), 0x145u);
    // The channel's tag address points to the first buffer, while its own quadword count stays 0
    // because the lengths come from the tags in the chain.
    EXPECT_EQ(Reg32(0x10009030), buf0);
    EXPECT_EQ(Reg32(0x10009020), 0u);
    EXPECT_EQ(Reg32(0x1000E010), 2u);
    EXPECT_EQ(gDmaBufIdx, 1);
    EXPECT_EQ(gDmaCur, buf1);

    // The next flush hands over its own buffer: here the end packet alone.
    EXPECT_EQ(Dma_Flush(), 1);
    ASSERT_EQ(gGsHandOvers.size(), 1u);
    const GsHandOver &h = gGsHandOvers[0];
    EXPECT_EQ(h.kind, GsHandOver::kVif1);
    EXPECT_EQ(h.addr, buf1);
    EXPECT_EQ(h.flag, 1);
    ASSERT_EQ(h.frame.error, "");
    ASSERT_EQ(h.frame.tags.size(), 2u);
    EXPECT_EQ(h.frame.tags[1].id, kDmaTagEnd);
    EXPECT_EQ(h.frame.Writes(), (std::vector<PktWrite>{{kGsFinish, 0}}));

    // Back in buffer 0, the new packets overwrite the old ones from the start, so only one
    // TEXFLUSH comes before FINISH.
    Dma_AddTexFlush();
    EXPECT_EQ(Dma_Flush(), 0);
    ASSERT_EQ(gGsHandOvers.size(), 2u);
    EXPECT_EQ(gGsHandOvers[1].addr, buf0);
    EXPECT_EQ(gGsHandOvers[1].frame.Writes(), (std::vector<PktWrite>{{kGsTexflush, 0}, {kGsFinish, 0}}));
}

TEST_F(DmaTest, GifSendIsCarriedOutBeforeItReturns) {
    static GsQword packet[2];
    packet[0].d[0] = Gif_Tag(1, 1, 0, 1);
    packet[0].d[1] = kGifAd;
    packet[1].d[0] = 0;
    packet[1].d[1] = kGsTexflush;
    Dma_SendGif(Port_Addr(packet), 2);
    ASSERT_EQ(gGsHandOvers.size(), 1u);
    EXPECT_EQ(gGsHandOvers[0].kind, GsHandOver::kGif);
    EXPECT_EQ(gGsHandOvers[0].addr, Port_Addr(packet));
    EXPECT_EQ(gGsHandOvers[0].qwc, 2u);
    EXPECT_EQ(gGsHandOvers[0].flag, 0);
    // The start bit is clear again on return, so the caller may reuse or change the packet at
    // once.
    EXPECT_EQ(ChcrOf(2) & 0x100, 0u);
}

// An end tag at the head of each buffer means that a chain started there before anything is
// appended stops at its first tag.
TEST_F(DmaTest, ResetWritesEndTagsAndRewinds) {
    Dma_AddTexFlush();
    Dma_ResetBuffers();
    EXPECT_EQ(gDmaCur, gDmaBuf[0]);
    for (GAddr b : gDmaBuf) {
        EXPECT_EQ(At(b).d[0], 0x70000000u);
        EXPECT_EQ(At(b).d[1], 0u);
    }
}

// Lending leaves 0x51000 bytes of each 0x100000-byte buffer for packets; the difference, 0xAF000,
// is the 716800 reported as the tail size. The size and the free space must shrink with it, or
// packets would run into the lent memory.
TEST_F(DmaTest, LentTailsShrinkTheBuffersUntilReclaimed) {
    GAddr t0, t1;
    int size;
    Dma_LendBufferTails(&t0, &t1, &size);
    EXPECT_EQ(t0, gDmaBuf[0] + 0x51000);
    EXPECT_EQ(t1, gDmaBuf[1] + 0x51000);
    EXPECT_EQ(size, 716800);
    EXPECT_EQ(Dma_GetBufSize(), 0x51000);
    EXPECT_EQ(Dma_GetFreeSize(), 0x51000);
    Dma_ReclaimBufferTails();
    EXPECT_EQ(Dma_GetBufSize(), 0x100000);
    Dma_AddTexFlush();
    EXPECT_EQ(Dma_GetUsedSize(), 48);
    EXPECT_EQ(Dma_GetFreeSize(), 0x100000 - 48);
}

// A width of 64 gives two strips. Texture coordinates start at 8, half a texel, and grow by 512
// per 32 texels, giving 8, 520 and 1032. The eight quadwords are a GIF tag, two register writes, a
// second GIF tag, and four quadwords for the eight packed values.
TEST_F(DmaTest, PutTexStripsSplitsTheWidthEvenly) {
    static GsQword buf[16];
    GsQword *p = buf;
    Dma_PutTexStrips(&p, 0, 0, 64, 32, 0, 0, 0, 0, 64, 32, 8, 8, 0x80808080, 0);
    EXPECT_EQ(p, buf + 8);
    PktFrame s = Pkt_Gif(buf, static_cast<u32>(8));
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.packets.size(), 2u);
    EXPECT_EQ(s.packets[0].writes, (std::vector<PktWrite>{{kGsPrim, 0x116}, {kGsRgbaq, kRgbaQ1 | 0x80808080}}));
    EXPECT_EQ(s.packets[1].regs, 0x5353u);
    std::vector<PktWrite> want = {
        {kGsUv, Xy(8, 8)},   {kGsXyz2, Xy(0x7000, 0x7200)}, {kGsUv, Xy(520, 520)},   {kGsXyz2, Xy(0x7200, 0x7400)},
        {kGsUv, Xy(520, 8)}, {kGsXyz2, Xy(0x7200, 0x7200)}, {kGsUv, Xy(1032, 520)}, {kGsXyz2, Xy(0x7400, 0x7400)},
    };
    EXPECT_EQ(s.packets[1].writes, want) << Pkt_Describe(s.packets[1].writes);
}

TEST_F(DmaTest, PutTexStripsPlacesUnevenStripsWithConsoleFloats) {
    static GsQword buf[16];
    GsQword *p = buf;
    // 100 pixels (1600 units) over 3 strips: 1600 / 3 and its multiples round toward zero, so
    // the last edge lands at 1599, one unit short.
    Dma_PutTexStrips(&p, 0, 0, 100, 10, 0, 0, 0, 0, 96, 10, 0, 0, 0x80808080, 1);
    PktFrame s = Pkt_Gif(buf, static_cast<u32>(static_cast<size_t>(p - buf)));
    ASSERT_EQ(s.packets.size(), 2u);
    // The final argument is 1 here and 0 in the test before; it adds 0x40 to PRIM, turning 0x116
    // into 0x156.
    EXPECT_EQ(s.packets[0].writes[0], (PktWrite{kGsPrim, 0x156}));
    std::vector<u64> xs;
    for (const PktWrite &w : s.packets[1].writes)
        if (w.reg == kGsXyz2) xs.push_back(w.value & 0xFFFF);
    // The edges are offsets 533, 1066 and 1599 from 0x7000. Each inner edge appears twice, as the
    // end of one strip and the start of the next, so truncation opens no gap between strips.
    EXPECT_EQ(xs, (std::vector<u64>{0x7000, 0x7215, 0x7215, 0x742A, 0x742A, 0x763F}));
}

TEST_F(DmaTest, PutTexStripsBelowOneStripWritesOnlyTheTags) {
    static GsQword buf[8];
    GsQword *p = buf;
    Dma_PutTexStrips(&p, 0, 0, 10, 10, 0, 0, 0, 0, 31, 10, 0, 0, 0, 0);
    // Four quadwords are still written: a GIF tag, PRIM, RGBAQ, and a second tag with a loop count
    // of 0.
    EXPECT_EQ(p, buf + 4);
    PktFrame s = Pkt_Gif(buf, static_cast<u32>(4));
    ASSERT_EQ(s.packets.size(), 2u);
    EXPECT_EQ(s.packets[1].nloop, 0u);
}

// Overflow: appends are checked; past the end the frame's further packets are dropped.

TEST_F(DmaTest, FullBufferDropsTheRestOfTheFrameWithOneLogLine) {
    GAddr start = gDmaBuf[0], end = gDmaBufEnd[0];
    // Copied before the overflow, to be compared with the same bytes after the flush.
    const std::vector<u8> beyond = HeapBytes(end, 256);
    // Leave room for exactly one 48-byte packet before the closing packet's room.
    Dma_Alloc(0x100000 - 64 - 48);
    testing::internal::CaptureStderr();
    Dma_AddTexFlush();
    EXPECT_EQ(gDmaCur, start + 0x100000 - 64);
    // The room for the closing packet counts as free until something is dropped; from then on the
    // free size reads 0.
    EXPECT_EQ(Dma_GetFreeSize(), 64);
    GAddr full = gDmaCur;
    // From here each kind of append is tried on the full buffer. A dropped Alloc or BeginDirect
    // still returns writable memory, so callers can fill in their packet without checking for
    // failure.
    Dma_AddTexFlush();
    Dma_AddFillRect(1792, 1824, 512, 448, 0);
    u8 src[64] = {};
    Dma_AddData(src, 64);
    Dma_AddRef(0x1000, 16);
    u32 record[4] = {1, 2, 3, 4};
    Dma_AddNext(0x1000, record);
    void *spare = Dma_Alloc(4096);
    GsQword *d = Dma_BeginDirect();
    d[0].d[0] = Gif_Tag(1, 1, 0, 1);
    Dma_EndDirect(d + 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gDmaCur, full);
    EXPECT_EQ(Dma_GetFreeSize(), 0);
    EXPECT_EQ(record[1], 2u);  // the link stays as it was
    // Dropped packets are written into a discard area outside both buffers.
    GAddr s = Port_Addr(spare);
    EXPECT_TRUE(s >= end || s + 4096 <= start);
    EXPECT_TRUE(Port_Addr(d) >= end || Port_Addr(d) < start);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("qor: dma: packet buffer 0 is full"), std::string::npos) << err;

    // The frame still closes inside the buffer, and nothing behind it was touched.
    Dma_Flush();
    // The closing packet fills the kept 64 bytes exactly, which puts its end tag in the last
    // quadword of the buffer.
    EXPECT_EQ(At(start + 0x100000 - 16).d[0], 0x70000000u);
    EXPECT_EQ(HeapBytes(end, static_cast<u32>(beyond.size())), beyond);
    // The next frame appends again.
    Dma_AddTexFlush();
    EXPECT_EQ(gDmaCur, gDmaBuf[1] + 48);
}

// The three full frames use both buffers in turn yet log a single line, so the log state belongs
// to the run and not to a buffer. One frame that fits ends the run, and the next overflow is
// logged again.
TEST_F(DmaTest, OverflowIsLoggedOncePerRunOfFullFrames) {
    auto overflowFrame = [] {
        // Asking for the whole buffer cannot succeed, because the closing packet's 64 bytes are
        // kept back.
        Dma_Alloc(0x100000);
        Dma_AddTexFlush();
        Dma_Flush();
    };
    testing::internal::CaptureStderr();
    overflowFrame();
    overflowFrame();
    overflowFrame();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    testing::internal::CaptureStderr();
    Dma_AddTexFlush();
    Dma_Flush();  // a frame that fits
    overflowFrame();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(DmaTest, LentTailsAreNeverWrittenByPackets) {
    GAddr t0, t1;
    int size;
    Dma_LendBufferTails(&t0, &t1, &size);
    memset(Port_Ptr(t0), 0xA5, static_cast<size_t>(size));
    testing::internal::CaptureStderr();
    // One of these rectangles takes 16 strips, or 384 bytes, so 2000 of them need 768000 bytes and
    // run far past the 0x51000 that are left.
    for (int i = 0; i < 2000; i++) {
        Dma_AddFillRect(1792, 1824, 512, 448, 0);
        Gfx_AddDefaultEnv();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_LE(gDmaCur, t0 - 64);
    Dma_Flush();
    std::vector<u8> pattern(static_cast<size_t>(size), 0xA5);
    EXPECT_EQ(memcmp(Port_Ptr(t0), pattern.data(), pattern.size()), 0);
}

// A block's length is known only when it is closed, so the check comes at opening and demands the
// full reserve. With exactly the reserve free the block opens, and closing it empty gives the
// space back. The 48-byte packet then leaves too little, and the next block is dropped with the
// position still at + 48.
TEST_F(DmaTest, DirectBlocksOpenOnlyWithTheReserveFree) {
    Dma_Alloc(0x100000 - 64 - kDmaDirectReserve);
    GAddr at = gDmaCur;
    GsQword *p = Dma_BeginDirect();
    EXPECT_EQ(Port_Addr(p), at + 16);
    Dma_EndDirect(p);
    Dma_AddTexFlush();  // now less than the reserve is free
    testing::internal::CaptureStderr();
    p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(0, 1, 0, 1);
    Dma_EndDirect(p + 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gDmaCur, at + 48);
    EXPECT_NE(err.find("full"), std::string::npos);
}

TEST_F(DmaTest, AWritePositionMovedOutsideTheBufferLosesTheFrame) {
    GAddr start = gDmaBuf[0], end = gDmaBufEnd[0];
    Dma_AddTexFlush();
    // The range reaches past end + 0x1000, so a closing packet written at the misplaced position
    // would show up in the comparison.
    const std::vector<u8> beyond = HeapBytes(end, 0x2000);
    gDmaCur = end + 0x1000;
    testing::internal::CaptureStderr();
    Dma_Flush();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: dma: write position"), std::string::npos) << err;
    EXPECT_EQ(HeapBytes(end, static_cast<u32>(beyond.size())), beyond);
    EXPECT_EQ(At(start).d[0], 0x10000002u);  // the closing packet alone, at the start
    // The lost TEXFLUSH packet began with the same 0x10000002 tag; the end tag 48 bytes in shows
    // that this is the closing packet.
    EXPECT_EQ(At(start + 48).d[0], 0x70000000u);
}

// With no buffers at all, Alloc still returns memory that can be written, while the flush returns
// 0 and hands nothing over. The write position has to stay 0.
TEST_F(DmaTest, WithoutBuffersEveryAppendIsDropped) {
    Dma_ResetForTest();  // as when the heap had no room at start-up
    testing::internal::CaptureStderr();
    Dma_AddTexFlush();
    void *p = Dma_Alloc(64);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(Dma_Flush(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gDmaCur, 0u);
    EXPECT_TRUE(gGsHandOvers.empty());
}
}  // namespace

// The layout marker's bytes are a wire format the renderer and the overlay read back.
TEST_F(DmaTest, MarkerIsTheFortyEightByteWriteToRegister7F) {
    GAddr start = gDmaCur;
    Port_GsMarker(0x40000123);
    ASSERT_EQ(gDmaCur, start + 48);
    // Spelled out as raw words, the expected bytes do not change along with Gif_Tag or Vif_Pair.
    // In order they hold the DMA tag, the VIF codes, the GIF tag with its register selector, the
    // marker value and the register number 0x7F.
    const u64 expected[6] = {0x0000000010000002ull, 0x5000000210000000ull, 0x1000000000008001ull,
                             0x000000000000000Eull, 0x0000000040000123ull, 0x000000000000007Full};
    EXPECT_EQ(memcmp(Port_Ptr(start), expected, sizeof(expected)), 0);
    EXPECT_EQ(Pending().WritesTo(kGsMarkerReg), std::vector<u64>{0x40000123});
}
