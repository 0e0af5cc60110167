// Byte-pair compressed data: a little-endian header (u32 decoded size, s32 packed length)
// followed by blocks, each a pair table, a big-endian 16-bit packed size and the packed bytes.
#pragma once
#include "port/core/types.h"

// Decodes `src` into `dst` of `dstSize` bytes, or into a new game-heap block of the decoded size
// when `dst` is 0 (the caller frees it; `dstSize` is then not read). Stores the header's decoded
// size in `rawSize` first when given. Returns the output address, or 0 when a block was needed
// and the heap had none, or when the decoded size passes `dstSize` or the packed length passes
// the source's game-heap block (one "qor:" line; nothing written). Damaged data is decoded no
// further than it holds up: never read past the packed length nor written past the decoded
// size (one line on standard error).
GAddr Bpe_Decode(GAddr src, GAddr dst, u32 dstSize, u32 *rawSize);
