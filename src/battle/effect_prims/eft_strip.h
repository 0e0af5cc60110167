// The projected four-corner strip the families write in the sprite writer's packet layout (keyed
// quads, line billboards, arc chains): one 144-byte packet, Gouraud strip, colour as bytes, STQ
// per corner.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

// The depth bucket of four projected corners: the sum of their depths >> 10, clamped to 0..4095.
int EftStrip_Bucket(const IVec4 scr[4]);
// Writes the packet (layer below 2: context 1, else context 2) and links it into `bucket`; front
// sets every depth to 0xFFFFFF. 0 when no ordering table exists (nothing written).
int EftStrip_Put(const IVec4 scr[4], const Vec4 stq[4], const Vec4 *color, int layer, int front, u64 tex0, int bucket);
// The same with a colour per corner (Gouraud shading along a ribbon).
int EftStrip_PutShaded(const IVec4 scr[4], const Vec4 stq[4], const Vec4 color[4], int layer, int front, u64 tex0,
                       int bucket);
int EftStrip_PutEach(const IVec4 scr[4], const Vec4 stq[4], const Vec4 *const color[4], int layer, int front, u64 tex0,
                     int bucket);
// The colour bytes of a corner's RGBAQ word (the word without Q), so corners and strips that share
// a colour convert it once.
u32 EftStrip_Rgba(const Vec4 *color);
// The same packet from each corner's colour bytes.
int EftStrip_PutRgba(const IVec4 scr[4], const Vec4 stq[4], const u32 rgba[4], int layer, int front, u64 tex0,
                     int bucket);
