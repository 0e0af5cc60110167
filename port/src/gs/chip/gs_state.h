// The emulated graphics chip's register file, GIF packet reader and vertex queue.
// Packets arrive from DIRECT blocks of the VIF1 stream, GIF-channel transfers, vector unit 1
// output and the console GS library calls; each drawing kick hands a primitive to the draw
// layer (port/gs/gs_draw_ops.h) or, without a GPU, to the software rasteriser.
#pragma once
#include "port/core/types.h"
#include "port/gs/gs_regs.h"

// One queued vertex, in pixels relative to the context's XYOFFSET.
struct GsVertex {
    float x, y;
    u32 z;        // as written: 24 bits from XYZF2/3, 32 bits from XYZ2/3
    float s, t, q;
    int u, v;     // UV fields, 1/16 texel
    u8 r, g, b, a;
};

// Register images (in the GS's own bit layout), vertex queue and transfer state.
struct GsState {
    GsPrim prim;     // effective PRIM (attributes from PRMODE when PRMODECONT.AC is 0)
    GsPrim primRaw;  // last value written to PRIM
    GsRgbaq rgbaq;
    GsSt st;
    GsUv uv;
    GsTexa texa;
    GsPrmodecont prmodecont;
    GsPrim prmode;
    GsTex0 tex0[2];
    GsTex1 tex1[2];
    GsClamp clamp[2];
    GsXyoffset xyoffset[2];
    GsScissor scissor[2];
    GsAlpha alpha[2];
    GsTest test[2];
    GsFrame frame[2];
    GsZbuf zbuf[2];
    GsFba fba[2];
    GsBitbltbuf bitbltbuf;
    GsTrxpos trxpos;
    GsTrxreg trxreg;
    GsTrxdir trxdir;
    float q;          // current Q (RGBAQ or a packed ST)
    GsVertex vtx[3];  // vertex queue
    int vcount;       // vertices queued, 0-3
    int strip;        // vertices since the last PRIM write
    int transfer;     // a host-to-local image transfer is open
    u32 tx, ty;       // its destination corner
    u32 tw, th;       // its size in pixels
    u32 tpos;         // pixels written so far
    u32 tcarry;       // bytes of a 24-bit pixel cut by the end of an IMAGE chunk
    u32 tcarryBytes;  // how many of them (0-2)
};

// Process lifetime: zeroed except PRMODECONT = 1 (and at GsGif_ResetForTest).
extern GsState gGs;
// Non-zero while the list being translated is a re-simulated one (copied at each hand-off).
extern int gGsResim;

// Kinds of primitive handed onward.
enum GsDrawKind : int { kGsDrawPoint = 0, kGsDrawLine = 1, kGsDrawTriangle = 3, kGsDrawSprite = 6 };

// Reads `qwc` quadwords of GIF stream at host address `data`; a packet may continue in the
// next call.
void Gs_Gif(const void *data, u32 qwc);
// Writes GS register `addr` (0-0x7F; higher addresses are ignored) on the calling thread.
// Other modules use Gs_RegWrite (port/gs/gs_core.h), which picks the right thread.
void GsGif_RegWrite(u32 addr, u64 value);

// Diagnostics and tests: called with every effective register write in order, in register
// form (PACKED data converted, ST and vertex writes included). Null turns it off.
typedef void (*GsRegTrace)(u32 addr, u64 value);
void GsGif_SetTrace(GsRegTrace fn);

// Software targets: the frame pages drawn this frame (at most 16; later pages share the first).
struct GsTargetRec {
    u32 fbp;    // frame page
    u32 drawn;  // pixels the software path wrote this frame
};
int GsGif_Targets(GsTargetRec **out);

// Tests: register file, reader state, vertex queue, targets and seam table back to start.
void GsGif_ResetForTest();
