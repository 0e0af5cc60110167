// DMA packet buffers, the append operations, the GS register packets and the channel sends.
#include "gfx/dma.h"

#include <cstdio>
#include <cstring>

#include "port/console/dma_channel.h"
#include "port/console/sce_kernel.h"
#include "port/console/sce_sif.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/fpu/f32.h"
#include "sys/heap.h"
#include "sys/startup.h"

// Process lifetime: set by Dma_InitBuffers; the tails' size by the lend and reclaim calls.
GAddr gDmaBuf[2];
GAddr gDmaBufEnd[2];
u32 gDmaBufSize;
s32 gDmaBufIdx;
GAddr gDmaCur;

namespace {
// DMA controller and channel registers of the hardware-register region.
enum : u32 {
    kRegVif1Stat = 0x10003C00,
    kRegGifStat = 0x10003020,
    kRegD1Qwc = 0x10009020,
    kRegD1Tadr = 0x10009030,
    kRegD2Madr = 0x1000A010,
    kRegD2Qwc = 0x1000A020,
    kRegD2Tadr = 0x1000A030,
    kRegDCtrl = 0x1000E000,
    kRegDStat = 0x1000E010,
    kRegDPcr = 0x1000E020,
};
constexpr u32 kChcrStart = 0x100;
constexpr u32 kChcrChainStart = 0x145;   // from memory, chain mode, tag transfer, start
constexpr u32 kChcrNormalStart = 0x101;  // from memory, normal mode, start
// The status words are never set on this platform; the bound only keeps a stray bit from
// hanging the game thread.
constexpr int kWaitPolls = 1 << 16;

volatile u32 &Reg(u32 addr) { return *Port_Ptr<volatile u32>(addr); }

// Frame lifetime: cleared by Dma_Flush and Dma_ResetBuffers.
bool sDropping;     // this frame's further packets are dropped
bool sDroppedLast;  // the previous frame overflowed too (so the log line is not repeated)
// Process lifetime: where dropped packets are written (never sent).
GsQword *sSink;
constexpr u32 kSinkBytes = kDmaBufBytes;

GsQword *Sink() {
    if (!sSink) sSink = static_cast<GsQword *>(Port_LowAlloc(kSinkBytes));
    return sSink;
}

GAddr BufStart() { return gDmaBuf[gDmaBufIdx & 1]; }

// Bytes that may still be appended this frame (the closing packet's room kept back).
u32 Room() {
    GAddr start = BufStart();
    if (start == 0 || gDmaCur < start || gDmaBufSize < kDmaEndPacketBytes) return 0;
    u64 used = gDmaCur - start;
    u64 usable = gDmaBufSize - kDmaEndPacketBytes;
    return used >= usable ? 0 : static_cast<u32>(usable - used);
}

void StartDropping(u32 wanted) {
    if (sDropping) return;
    sDropping = true;
    if (!sDroppedLast)
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                 "qor: dma: packet buffer %d is full (%d bytes used, %u more asked): the rest of this "
                 "frame's packets are dropped\n",
                 gDmaBufIdx, Dma_GetUsedSize(), wanted);
}

// The write position when `bytes` fit, else null (and the frame starts dropping).
GsQword *Reserve(u32 bytes) {
    if (!sDropping && bytes <= Room()) return Port_Ptr<GsQword>(gDmaCur);
    StartDropping(bytes);
    return nullptr;
}

void Advance(u32 bytes) { gDmaCur += bytes; }

// A packet of one GIF tag and k A+D writes behind a cnt tag.
void AddRegPacket(u32 firstVif, u32 reg0, u64 data0, u32 reg1, u64 data1, int k) {
    u32 bytes = 32 + 16 * k;
    GsQword *q = Reserve(bytes);
    if (!q) return;
    q[0].d[0] = Dma_Tag(kDmaTagCnt, k + 1, 0);
    q[0].d[1] = Vif_Pair(firstVif, kVifCodeDirect | (k + 1));
    q[1].d[0] = Gif_Tag(k, 1, 0, 1);
    q[1].d[1] = kGifAd;
    q[2].d[0] = data0;
    q[2].d[1] = reg0;
    if (k == 2) {
        q[3].d[0] = data1;
        q[3].d[1] = reg1;
    }
    Advance(bytes);
}

void WaitVif1Idle() {
    for (int i = 0; i < kWaitPolls && ((Reg(kRegVif1Stat) & 0x1F000003) || (Reg(kRegGifStat) & 0xC00)); i++) {
    }
}

void WaitGifIdle() {
    for (int i = 0; i < kWaitPolls && ((*Port_DmaChcr(2) & kChcrStart) || (Reg(kRegGifStat) & 0xC00)); i++) {
    }
}

void StartVif1(GAddr tadr) {
    WaitVif1Idle();
    Reg(kRegD1Qwc) = 0;
    Reg(kRegD1Tadr) = tadr;
    Reg(kRegDStat) = 2;
    FlushCache(0);
    // The channel carries out the start armed by the previous store now, with the tag address
    // just written; this store arms the next one.
    *Port_DmaChcr(1) = kChcrChainStart;
}

void StartGifChain(GAddr tadr) {
    WaitGifIdle();
    Reg(kRegD2Qwc) = 0;
    Reg(kRegD2Tadr) = tadr;
    Reg(kRegDStat) = 4;
    FlushCache(0);
    *Port_DmaChcr(2) = kChcrChainStart;
}

void StartGifNormal(GAddr addr, int qwc) {
    WaitGifIdle();
    Reg(kRegD2Qwc) = static_cast<u32>(qwc);
    Reg(kRegD2Madr) = addr;
    FlushCache(0);
    *Port_DmaChcr(2) = kChcrNormalStart;
}
}  // namespace

// Buffer management ---------------------------------------------------------------------------

void Dma_InitBuffers() {
    for (int i = 0; i < 2; i++) {
        gDmaBuf[i] = Heap_Alloc(kDmaBufBytes, 32, 0, 2);
        gDmaBufEnd[i] = gDmaBuf[i] ? gDmaBuf[i] + kDmaBufBytes : 0;
    }
    gDmaBufSize = kDmaBufBytes;
    gDmaBufIdx = 0;
    gDmaCur = gDmaBuf[0];
    sDropping = sDroppedLast = false;
}

void Dma_ResetBuffers() {
    for (GAddr start : gDmaBuf) {
        if (!start) continue;
        GsQword *q = Port_Ptr<GsQword>(start);
        q->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        q->d[1] = 0;
    }
    gDmaCur = BufStart();
    sDropping = false;
}

int Dma_GetBufSize() { return static_cast<int>(gDmaBufSize); }

int Dma_GetUsedSize() { return static_cast<int>(gDmaCur - BufStart()); }

int Dma_GetFreeSize() {
    // Nothing more fits once the frame is dropping (differs from the console, which has no check).
    if (sDropping) return 0;
    return static_cast<int>(gDmaBufSize + BufStart() - gDmaCur);
}

void Dma_LendBufferTails(GAddr *tail0, GAddr *tail1, int *size) {
    gDmaBufSize = kDmaBufLentBytes;
    *tail0 = gDmaBuf[0] ? gDmaBuf[0] + kDmaBufLentBytes : 0;
    *tail1 = gDmaBuf[1] ? gDmaBuf[1] + kDmaBufLentBytes : 0;
    *size = kDmaBufBytes - kDmaBufLentBytes;
}

void Dma_ReclaimBufferTails() { gDmaBufSize = kDmaBufBytes; }

// Appending -----------------------------------------------------------------------------------

int Dma_AddData(const void *src, int size) {
    if (size <= 0) return 0;
    u32 advance = static_cast<u32>(size) & ~15u;
    // The copy may reach up to 15 bytes past the advance; both must stay inside the buffer.
    u32 need = (static_cast<u32>(size) + 15) & ~15u;
    GsQword *q = Reserve(need);
    if (!q) return static_cast<int>(advance);
    memcpy(q, src, static_cast<size_t>(size));
    Advance(advance);
    return static_cast<int>(advance);
}

void *Dma_Alloc(int size) {
    u32 bytes = size > 0 ? static_cast<u32>(size) & ~15u : 0;
    GsQword *q = Reserve(bytes);
    if (q) {
        Advance(bytes);
        return q;
    }
    // Dropped: the caller writes into the discard area instead (a request larger than it
    // cannot be honoured at all).
    return bytes <= kSinkBytes ? Sink() : nullptr;
}

GsQword *Dma_AddRef(GAddr addr, int size) {
    GsQword *q = Reserve(16);
    if (q) {
        q->d[0] = Dma_Tag(kDmaTagRef, static_cast<u32>(size) / 16, addr);
        q->d[1] = Vif_Pair(kVifCodeNop, kVifCodeNop);
        Advance(16);
    }
    return Port_Ptr<GsQword>(gDmaCur);
}

void Dma_AddNext(GAddr addr, u32 *record) {
    GsQword *q = Reserve(16);
    // Dropped: the link is left as it was; the chain that would lead back to it is never sent.
    if (!q) return;
    q->d[0] = Dma_Tag(kDmaTagNext, 0, addr);
    q->d[1] = Vif_Pair(kVifCodeNop, kVifCodeNop);
    Advance(16);
    record[1] = gDmaCur;
}

GsQword *Dma_BeginDirect() {
    GsQword *q = Reserve(kDmaDirectReserve);
    if (!q) q = Sink();
    q->d[0] = q->d[1] = 0;
    return q + 1;
}

GsQword *Dma_EndDirect(GsQword *end) {
    GsQword *header = end - 1;
    GsQword *cur = Port_Ptr<GsQword>(gDmaCur);
    GsQword *sink = sSink;
    bool inSink = sink && end > sink && end <= sink + kSinkBytes / 16;
    if (inSink || sDropping) return header;
    // The block must have been opened at the write position; only its end is known here.
    if (end <= cur) return cur;
    u32 bytes = static_cast<u32>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(cur));
    if (bytes == 16) return cur;  // nothing written: the block is dropped, the position stays
    if (bytes > Room()) {
        StartDropping(bytes);
        return cur;
    }
    u32 n = bytes / 16 - 1;
    cur->d[0] = Dma_Tag(kDmaTagCnt, n, 0);
    cur->d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | n);
    Advance(n * 16 + 16);
    return cur;
}

// GS register packets ---------------------------------------------------------------------------

void Dma_AddTexFlush() { AddRegPacket(kVifCodeFlushe, kGsTexflush, 0, 0, 0, 1); }

void Dma_AddFrame(int fbp, int fbw, u32 fbmsk) {
    u64 v = static_cast<u32>(fbp) | static_cast<u64>(static_cast<u32>(fbw)) << 16 | static_cast<u64>(fbmsk) << 32;
    AddRegPacket(kVifCodeFlushe, kGsFrame_1, v, kGsFrame_2, v, 2);
}

void Dma_AddClamp(int wms, int wmt, int minu, int maxu, int minv, int maxv) {
    u64 v = static_cast<u64>(static_cast<u32>(wms)) | static_cast<u64>(static_cast<u32>(wmt)) << 2 |
            static_cast<u64>(static_cast<u32>(minu)) << 4 | static_cast<u64>(static_cast<u32>(maxu)) << 14 |
            static_cast<u64>(static_cast<u32>(minv)) << 24 | static_cast<u64>(static_cast<u32>(maxv)) << 34;
    AddRegPacket(kVifCodeFlushe, kGsClamp_1, v, kGsClamp_2, v, 2);
}

void Dma_AddScissor(int x0, int x1, int y0, int y1) {
    u64 v = static_cast<u64>(static_cast<u32>(x0)) | static_cast<u64>(static_cast<u32>(x1)) << 16 |
            static_cast<u64>(static_cast<u32>(y0)) << 32 | static_cast<u64>(static_cast<u32>(y1)) << 48;
    AddRegPacket(kVifCodeFlushe, kGsScissor_1, v, kGsScissor_2, v, 2);
}

void Dma_AddXyOffset(int x, int y) {
    u64 v = static_cast<u64>(static_cast<u32>(x * 16)) | static_cast<u64>(static_cast<u32>(y * 16)) << 32;
    AddRegPacket(kVifCodeFlushe, kGsXyoffset_1, v, kGsXyoffset_2, v, 2);
}

void Dma_AddZbuf(int zbp, int zmsk) {
    u64 v = static_cast<u64>(static_cast<u32>(zbp)) | 0x31000000ull | static_cast<u64>(static_cast<u32>(zmsk)) << 32;
    AddRegPacket(kVifCodeFlushe, kGsZbuf_1, v, 0, 0, 1);
}

void Dma_AddTex0(u64 tex0) { AddRegPacket(kVifCodeFlushe, kGsTex0_1, tex0, 0, 0, 1); }
void Dma_AddTex1(u64 tex1) { AddRegPacket(kVifCodeFlushe, kGsTex1_1, tex1, 0, 0, 1); }
void Dma_AddFba(u64 fba) { AddRegPacket(kVifCodeFlushe, kGsFba_1, fba, 0, 0, 1); }
void Dma_AddColClamp(u64 value) { AddRegPacket(kVifCodeFlushe, kGsColclamp, value, 0, 0, 1); }
void Dma_AddAlpha(u64 alpha) { AddRegPacket(kVifCodeNop, kGsAlpha_1, alpha, 0, 0, 1); }

// Primitives ------------------------------------------------------------------------------------

void Dma_AddFillRect(int x, int y, int w, int h, u32 rgba) {
    int strips = w >= 32 ? w / 32 : 0;
    u32 bytes = 16 + 16 + 5 * 16 + 16 + 16 * static_cast<u32>(strips);
    GsQword *q = Reserve(bytes);
    if (!q) return;
    GsQword *p = q + 1;
    p->d[0] = Gif_Tag(5, 0, 0, 1);
    p->d[1] = kGifAd;
    p++;
    const u64 regs[5][2] = {{0x44, kGsAlpha_1},
                            {0x30000, kGsTest_1},
                            {0, kGsFba_1},
                            {0x46, kGsPrim},
                            {rgba | 0x3F80000000000000ull, kGsRgbaq}};
    for (const auto &r : regs) {
        p->d[0] = r[0];
        p->d[1] = r[1];
        p++;
    }
    p->d[0] = Gif_Tag(static_cast<u32>(strips), 1, 1, 2);
    p->d[1] = kGsXyz2 | kGsXyz2 << 4;
    p++;
    u32 x0 = static_cast<u32>(x * 16), y0 = static_cast<u32>(y * 16), y1 = static_cast<u32>((y + h) * 16);
    for (int i = 0; i < strips; i++) {
        u32 sx = x0 + static_cast<u32>(i) * 512;
        p->d[0] = (sx & 0xFFFF) | static_cast<u64>(y0 & 0xFFFF) << 16;
        p->d[1] = ((sx + 512) & 0xFFFF) | static_cast<u64>(y1 & 0xFFFF) << 16;
        p++;
    }
    Dma_EndDirect(p);
}

void Dma_PutTexStrips(GsQword **pp, int x0, int y0, int x1, int y1, int xFrac, int yFrac, int u0, int v0, int u1,
                      int v1, int uFrac, int vFrac, u32 rgba, int blend) {
    GsQword *p = *pp;
    int n = (u1 - u0) / 32;
    if (n < 0) n = 0;
    p->d[0] = Gif_Tag(2, 0, 0, 1);
    p->d[1] = kGifAd;
    p[1].d[0] = blend ? 0x156 : 0x116;
    p[1].d[1] = kGsPrim;
    p[2].d[0] = rgba | 0x3F80000000000000ull;
    p[2].d[1] = kGsRgbaq;
    p[3].d[0] = Gif_Tag(static_cast<u32>(n), 1, 1, 4);
    p[3].d[1] = 0x5353;
    p += 4;
    if (n > 0) {
        int width = (x1 - x0) * 16;
        int xBase = x0 * 16 + xFrac + 0x7000;
        bool even = width % n == 0;
        f32 s = f32::fromInt(width) / f32::fromInt(n);
        auto X = [&](int i) { return even ? xBase + i * (width / n) : xBase + (s * f32::fromInt(i)).toInt(); };
        u32 vTop = static_cast<u32>(v0 * 16 + vFrac), vBottom = static_cast<u32>(v1 * 16 + vFrac);
        u32 yTop = static_cast<u32>(y0 * 16 + yFrac + 0x7200), yBottom = static_cast<u32>(y1 * 16 + yFrac + 0x7200);
        for (int i = 0; i < n; i++) {
            u32 u = static_cast<u32>(u0 * 16 + uFrac + i * 512);
            u32 xl = static_cast<u32>(X(i)), xr = static_cast<u32>(X(i + 1));
            p[0].d[0] = (u & 0x3FFF) | static_cast<u64>(vTop & 0x3FFF) << 16;
            p[0].d[1] = (xl & 0xFFFF) | static_cast<u64>(yTop & 0xFFFF) << 16;
            p[1].d[0] = ((u + 512) & 0x3FFF) | static_cast<u64>(vBottom & 0x3FFF) << 16;
            p[1].d[1] = (xr & 0xFFFF) | static_cast<u64>(yBottom & 0xFFFF) << 16;
            p += 2;
        }
    }
    *pp = p;
}

// Sending ---------------------------------------------------------------------------------------

int Dma_Flush() {
    // The closing packet always fits: appends keep its room free. A write position moved
    // outside the buffer by hand loses the frame rather than writing past the buffer.
    GAddr start = BufStart();
    if (start != 0 && (gDmaCur < start || gDmaCur - start > gDmaBufSize - kDmaEndPacketBytes)) {
        Port_Log(LogArea::Gfx, LogLevel::Error, LogStream::Err,
                 "qor: dma: write position %08x is outside packet buffer %d: the frame is dropped\n", gDmaCur,
                 gDmaBufIdx);
        gDmaCur = start;
    }
    GsQword *q = Port_Ptr<GsQword>(gDmaCur);
    if (start != 0) {
        q[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
        q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 2);
        q[1].d[0] = Gif_Tag(1, 1, 0, 1);
        q[1].d[1] = kGifAd;
        q[2].d[0] = 0;
        q[2].d[1] = kGsFinish;
        q[3].d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        q[3].d[1] = Vif_Pair(kVifCodeNop, kVifCodeNop);
        StartVif1(BufStart());
    }
    int sent = gDmaBufIdx;
    gDmaBufIdx = sent ^ 1;
    gDmaCur = BufStart();
    sDroppedLast = sDropping;
    sDropping = false;
    return sent;
}

void Dma_SendVif1(GAddr chain) { StartVif1(chain); }

void Dma_SendVif1Sync(GAddr chain) {
    StartVif1(chain);
    WaitVif1Idle();
}

void Dma_SendVif1Spr(GAddr chain) { StartVif1(chain | 0x80000000u); }

void Dma_SendVif1SprSync(GAddr chain) {
    StartVif1(chain | 0x80000000u);
    WaitVif1Idle();
}

void Dma_SendGifChain(GAddr chain) { StartGifChain(chain); }

void Dma_SendGifChainSync(GAddr chain) {
    StartGifChain(chain);
    WaitGifIdle();
}

void Dma_SendGif(GAddr addr, int qwc) {
    StartGifNormal(addr, qwc);
    // The channel's next look carries the transfer out.
    WaitGifIdle();
}

void Dma_SendGifNoWait(GAddr addr, int qwc) { StartGifNormal(addr, qwc); }

void Dma_WaitGif() { WaitGifIdle(); }

void Dma_SendToIop(GAddr dest, GAddr data, int size) {
    FlushCache(0);
    SifDmaData request = {data, dest, size, 0};
    int id = sceSifSetDma(&request, 1);
    for (int i = 0; i < kWaitPolls && sceSifDmaStat(static_cast<unsigned>(id)) >= 0; i++) {
    }
}

void Dma_InitController() {
    Reg(kRegDCtrl) = 1;
    Reg(kRegDPcr) = 0x83FF0002;
    Reg(kRegDStat) = 0;
}

void Dma_WaitCond() {}
void Dma_WaitVu1() {}
int Dma_Stub101870() { return 0; }

void Dma_ResetForTest() {
    gDmaBuf[0] = gDmaBuf[1] = 0;
    gDmaBufEnd[0] = gDmaBufEnd[1] = 0;
    gDmaBufSize = 0;
    gDmaBufIdx = 0;
    gDmaCur = 0;
    sDropping = sDroppedLast = false;
}
