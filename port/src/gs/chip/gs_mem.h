// The emulated GS's 4 MiB local memory: the console's swizzled page, block and column layouts
// for every pixel format, image uploads, per-page generations and content hashes (so texture
// caches notice changed data), colour expansion and the game's picture read-back.
// Owned by the thread of the current GS job (see port/gs/gs_core.h).
#pragma once
#include "port/core/types.h"

enum : u32 {
    kGsVramWords = 1u << 20,  // 4 MiB
    kGsPageWords = 2048,      // 8 KiB
    kGsPages = 512,
    kGsBlockWords = 64,       // 256 bytes
};

// Page generations: grow whenever a page's content may have changed (0: never written).
extern u32 gGsPageGen[kGsPages];

// The memory itself (for state keep and restore and for tests).
u32 *Gs_Vram();

// One pixel of a buffer at block pointer `bp`, width `bw` (64-pixel units), format `psm`.
// Every address wraps inside the 4 MiB.
u32 Gs_VramRead(u32 bp, u32 bw, u32 psm, u32 x, u32 y);
// Writes only the pixel's own bits (a PSMCT24 write keeps bits 24-31, PSMT8H changes 24-31).
void Gs_VramWrite(u32 bp, u32 bw, u32 psm, u32 x, u32 y, u32 value);
// Host address of the 256-byte block that holds pixel (x, y).
u8 *Gs_BlockPtr(u32 bp, u32 bw, u32 psm, u32 x, u32 y);
// Bits per pixel (Z formats by their low 4 bits; unknown codes 32).
int Gs_PsmBits(u32 psm);
// Texel or palette colour as RGBA8 (R in bits 0-7) with TEXA's alpha rules.
u32 Gs_Expand(u32 c, u32 psm);
// Content hash of an 8 KiB page (page taken modulo 512), recomputed only when its generation
// changed.
u32 Gs_PageHash(u32 page);
// The game's picture read-back: `h` rows of `w` pixels (w cut to 512) as 3-byte RGB into
// `dst`, from the 512 x 448 32-bit buffer that holds block `sbp`. Zero-filled first.
void Gs_StoreImage(u32 sbp, u32 w, u32 h, void *dst);

// Tests: memory, generations, hash cache and read-back cache back to zero.
void GsMem_ResetForTest();
