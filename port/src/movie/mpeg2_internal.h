// The decoder's pieces that tests and the benchmark reach on their own.
#pragma once
#include "port/core/types.h"

struct Mpeg2;

// One intra coefficient: magnitude * 2 * scale * weight / 32, or 2047 / -2048 when the product
// reaches 65,536.
int Mpeg2_Dequant(int magnitude, int negative, int scale, int weight);
// The reference integer inverse transform of one block in natural order, results 0..255.
void Mpeg2_Idct(int blk[64], u8 *dst, int stride);
// BT.601 in 16-bit fixed point, as stored: red, green, blue, 255.
void Mpeg2_YuvToRgba(int y, int cb, int cr, u8 out[4]);
// The decoded planes: luma (mbw * 16 wide), then blue and red chroma (mbw * 8 wide).
const u8 *Mpeg2_Planes(const Mpeg2 *m, int *mbw, int *mbh);
