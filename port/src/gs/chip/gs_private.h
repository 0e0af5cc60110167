// Internals shared by the files of the emulated GS (front door, chain walk and VIF1, GIF reader,
// local memory, software rasteriser). Other modules include the public headers only.
#pragma once
#include "gs_state.h"
#include "port/core/types.h"
#include "port/gs/gs_draw_ops.h"

// Trace switches, read once when the renderer starts.
extern int gGsTraceFrom;            // "QOR_GS_FROM": first frame that draws
extern int gGsTraceDump;            // "QOR_GS_DUMP": frame whose packets are printed (-1: none)
extern int gGsProbeX, gGsProbeY;    // "QOR_GS_PROBE": pixel traced on the dump frame

// 1 when the GPU draw layer is on. gGsDraw: the table primitives go to (the GPU table when
// gGsGpu, else the software one; never null). gGsGpuOps: the registered GPU table or null.
extern int gGsGpu;
extern const GsDrawOps *gGsDraw;
extern const GsDrawOps *gGsGpuOps;

// Frame statistics, cleared at each frame end.
enum GsStat : int {
    kStatBlocks, kStatVifCodes, kStatDirect, kStatGifTags, kStatRegWrites, kStatVertices,
    kStatImage, kStatCount = 8,
};
extern u32 gGsStat[kStatCount];

// Chain walk and VIF1 (gs_vif.cpp). The walk calls `block` once per DMA tag in chain order.
typedef void (*GsBlockFn)(u32 tagAddr, u32 dataAddr, u32 qwc, int tte);
void GsVif_WalkChain(u32 tadr, int tte, GsBlockFn block);
// The direct block handler: the tag's upper words (with tte) and the data through the VIF.
void GsVif_ChainBlock(u32 tagAddr, u32 dataAddr, u32 qwc, int tte);
// Same work on a block already in host memory (a frozen record).
void GsVif_BlockRun(const u32 *tag, const u32 *data, u32 qwc, int tte);
void GsVif_Run(const u32 *words, u32 count);
void GsVif_ChainEnd();
// True when [addr, addr + bytes) lies inside the game's memory image (never wraps past 4 GB).
bool gs_readable(u32 addr, u64 bytes);
// Data bytes one chain may carry; beyond it the chain is cut (the frozen copy's bound too).
constexpr u64 kGsChainDataMax = 64ull << 20;
constexpr u32 kGsChainTagMax = 100000;

// Local memory (gs_mem.cpp).
u32 GsMem_VramRw(u32 bp, u32 bw, u32 psm, u32 x, u32 y, int write, u32 value);
// GIF IMAGE data while a host-to-local transfer is open: `qwc` quadwords at `data`.
void GsMem_XferImage(const u8 *data, u32 qwc);

// Software rasteriser (gs_soft.cpp).
enum GsPix : int { kPixScissor, kPixAlpha, kPixDepth, kPixWritten };
extern u32 gGsPix[4];
void GsSoft_Draw(int kind, int ctx, const GsVertex *v);
u32 GsSoft_Texel(int ctx, int u, int v);
// The per-pixel reference (gs_soft_ref.cpp): same results as GsSoft_Draw, register reads and
// addresses redone for every pixel. GsSoft_Draw sends it what its fast path does not cover.
void GsSoftRef_Draw(int kind, int ctx, const GsVertex *v);

// Rollback copy of the chip (gs_keep.cpp): allocated at the renderer's start; 0 when memory is
// short (keep and restore then do nothing, with one message).
int GsKeep_Init();
// Tests: the copies are freed and made again from `alloc` (null: malloc) at the next start;
// the kept copy is forgotten.
void GsKeep_SetAllocForTest(void *(*alloc)(unsigned long));
void GsKeep_ResetForTest();

// Monotonic clock in nanoseconds.
u64 gs_now_ns();
