// Texture decoding: texels read from GS memory through its swizzled addressing, palette-
// resolved or expanded to RGBA8 (alpha kept on the console's scale: 0x80 is opaque). Large
// textures are cut into bands of 16 rows that a small worker pool and the caller share.
#pragma once
#include "port/core/types.h"

// One conversion job (fields in this order).
struct TexDecode {
    u32 tbp;         // block pointer of the texels (TEX0 TBP0)
    u32 tbw;         // buffer width in 64-texel units
    u32 psm;         // texel format
    u32 bits;        // bits per texel of psm (Gs_PsmBits)
    u32 tw, th;      // size in texels, each at most 1,024
    const u32 *lut;  // palette (256 or 16 RGBA8) for formats of 8 bits or fewer
    u32 *px;         // output: tw x th RGBA8, top row first, R in bits 0-7
};

// Converts the whole texture into job->px, with the palette read at `cbp` in `cpsm` for
// formats of 8 bits or fewer (job->lut is then set to a table that lives during the call).
// Textures of 16,384 texels or more are shared with the workers. Returns when all is done.
void TexDecode_Run(TexDecode *job, u32 cbp, u32 cpsm);
// Converts rows y0 to y1 - 1 on the calling thread.
void TexDecode_Rows(const TexDecode *job, u32 y0, u32 y1);
// The palette as the GS's CSM1 arrangement holds it, 256 entries for 8-bit texels (index
// bits 3 and 4 exchanged) or 16 for 4-bit ones, each expanded in `cpsm`.
void TexDecode_Palette(u32 cbp, u32 cpsm, u32 bits, u32 *lut);
// Worker count: -1 until the first conversion starts the pool.
int TexDecode_Workers();
// The pool size rule: "QOR_TEX_THREADS" (base 10) when set, else the logical cores minus 2,
// limited to 0..7.
int TexDecode_PoolSize(const char *env, int cores);
// Bands converted by the pool's workers (not the caller) since the process started.
u32 TexDecode_WorkerBands();
