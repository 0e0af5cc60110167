// DMA packet buffers and GS register packets: every frame's drawing is a VIF1 DMA chain built
// in the current one of two packet buffers and handed to the graphics chip by Dma_Flush.
#pragma once
#include "port/core/types.h"
#include "port/gs/gs_regs.h"

// One quadword, the unit of every packet.
struct alignas(16) GsQword {
    union {
        u64 d[2];
        u32 w[4];
    };
};
static_assert(sizeof(GsQword) == 16);

// DMA tag ids (bits 28-30 of the tag's first word).
enum : u32 {
    kDmaTagCnt = 1,
    kDmaTagNext = 2,
    kDmaTagRef = 3,
    kDmaTagCall = 5,
    kDmaTagRet = 6,
    kDmaTagEnd = 7,
};

// VIF codes.
enum : u32 {
    kVifCodeNop = 0x00000000,
    kVifCodeFlushe = 0x10000000,
    kVifCodeDirect = 0x50000000,  // | quadword count
};

// GS register numbers (the A+D form's address word): port/gs/gs_regs.h, and these it lacks.
enum : u32 {
    kGsScanmsk = 0x22,
    kGsTexflush = 0x3F,
    kGsPabe = 0x49,
};

// GIF register descriptor meaning "A+D": 64 bits of data, then the register number.
constexpr u32 kGifAd = 0xE;

// First word pair of a DMA tag: QWC, ID and ADDR.
constexpr u64 Dma_Tag(u32 id, u32 qwc, GAddr addr) {
    return static_cast<u64>(qwc & 0xFFFF) | static_cast<u64>(id & 7) << 28 | static_cast<u64>(addr) << 32;
}
// Two VIF codes as the tag's upper half.
constexpr u64 Vif_Pair(u32 first, u32 second) { return first | static_cast<u64>(second) << 32; }
// Lower half of a GIF tag: NLOOP, EOP, FLG (0 PACKED, 1 REGLIST, 2 IMAGE) and NREG.
constexpr u64 Gif_Tag(u32 nloop, u32 eop, u32 flg, u32 nreg) {
    return static_cast<u64>(nloop & 0x7FFF) | static_cast<u64>(eop & 1) << 15 | static_cast<u64>(flg & 3) << 58 |
           static_cast<u64>(nreg & 15) << 60;
}

// The packet buffers. Reset only by Dma_InitBuffers (once per run).
extern GAddr gDmaBuf[2];     // start of buffer 0 and 1 (game heap, 1 MiB each)
extern GAddr gDmaBufEnd[2];  // end of each buffer
extern u32 gDmaBufSize;      // usable bytes: 0x100000, or 0x51000 while the tails are lent
extern s32 gDmaBufIdx;       // the buffer being filled
extern GAddr gDmaCur;        // write position in it

enum : u32 {
    kDmaBufBytes = 0x100000,
    kDmaBufLentBytes = 0x51000,
    kDmaEndPacketBytes = 64,  // the closing packet Dma_Flush writes behind the frame
    // A DIRECT block is opened in the buffer only while this much is free; writers that may put
    // more into one block ask Dma_GetFreeSize first.
    kDmaDirectReserve = 0x10000,
};

// Buffer management.
void Dma_InitBuffers();
void Dma_ResetBuffers();
int Dma_GetBufSize();
int Dma_GetUsedSize();
int Dma_GetFreeSize();
void Dma_LendBufferTails(GAddr *tail0, GAddr *tail1, int *size);
void Dma_ReclaimBufferTails();

// Appending at the write position. Every append is checked against the buffer's end (less the
// closing packet); once one does not fit, the rest of the frame's packets are dropped (one log
// line) until the next Dma_Flush or Dma_ResetBuffers. Dropped packets are written to a discard
// area that is never sent, so callers may always write what they asked for.
int Dma_AddData(const void *src, int size);
void *Dma_Alloc(int size);
GsQword *Dma_AddRef(GAddr addr, int size);
void Dma_AddNext(GAddr addr, u32 *record);
GsQword *Dma_BeginDirect();
GsQword *Dma_EndDirect(GsQword *end);

// GS register packets (a cnt tag, a GIF tag and one or two A+D writes).
void Dma_AddTexFlush();
void Dma_AddFrame(int fbp, int fbw, u32 fbmsk);
void Dma_AddClamp(int wms, int wmt, int minu, int maxu, int minv, int maxv);
void Dma_AddScissor(int x0, int x1, int y0, int y1);
void Dma_AddXyOffset(int x, int y);
void Dma_AddZbuf(int zbp, int zmsk);
void Dma_AddTex0(u64 tex0);
void Dma_AddTex1(u64 tex1);
void Dma_AddFba(u64 fba);
void Dma_AddColClamp(u64 value);
void Dma_AddAlpha(u64 alpha);

// Primitives.
void Dma_AddFillRect(int x, int y, int w, int h, u32 rgba);
void Dma_PutTexStrips(GsQword **p, int x0, int y0, int x1, int y1, int xFrac, int yFrac, int u0, int v0, int u1,
                      int v1, int uFrac, int vFrac, u32 rgba, int blend);

// Sending.
int Dma_Flush();
void Dma_SendVif1(GAddr chain);
void Dma_SendVif1Sync(GAddr chain);
void Dma_SendVif1Spr(GAddr chain);
void Dma_SendVif1SprSync(GAddr chain);
void Dma_SendGifChain(GAddr chain);
void Dma_SendGifChainSync(GAddr chain);
void Dma_SendGif(GAddr addr, int qwc);
void Dma_SendGifNoWait(GAddr addr, int qwc);
void Dma_WaitGif();
void Dma_SendToIop(GAddr dest, GAddr data, int size);
void Dma_InitController();
void Dma_WaitCond();
void Dma_WaitVu1();
int Dma_Stub101870();

// Tests: forget the buffers and the drop state (the buffers themselves are not freed).
void Dma_ResetForTest();
