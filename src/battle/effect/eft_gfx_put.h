// Packet helpers the effect writers share (eft_gfx, eft_mesh, eft_spr).
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

// Packet memory from the ordering table's pool; null without a table. A request past the pool's
// end gets the pool's discard area, which EftPut_Link never links.
void *EftPut_Take(int bytes);
// Appends the packet at the tail of entry (layer < 2 ? max(layer, 0) : layer - 2) of the bucket
// (clamped to 0..4,095).
void EftPut_Link(void *packet, int bucket, int layer);
// The 16-byte header: qwc, tag id 0x2000, next 0, FLUSHE and DIRECT qwc.
void EftPut_Header(void *packet, u32 qwc);
// RGBAQ from colour floats 0..255 (unsigned truncation, low byte) and Q.
u64 EftPut_Rgbaq(const Vec4 *c, f32 q);
u64 EftPut_St(f32 s, f32 t);
u64 EftPut_Xyzf(int x, int y, u32 z);
// The ten doublewords of a textured triangle: RGBAQ (Q from stq.z), ST and XYZF per corner, then a zero pad.
void EftPut_TexTri(u64 *d, const IVec4 *const p[3], const Vec4 *const c[3], const Vec4 *const stq[3]);
// The 128-byte billboard packet: one colour, four corners in strip order.
void EftPut_Billboard(void *packet, int ctx, u64 tex0, u64 rgbaq, const int cx[4], const int cy[4], const f32 s[4],
                      const f32 t[4], u32 z);
