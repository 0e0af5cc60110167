// The four-corner strip packet (see eft_strip.h).
#include "eft_strip.h"

#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "gfx/dma.h"

namespace {
// Builds the packet of one textured four-corner strip and links it into a depth bucket. The
// entries taking float colours reduce them to packed bytes and end in EftStrip_PutRgba, the one
// writer of the packet. The caller passes the bucket, which EftStrip_Bucket can derive from the
// corners.
constexpr int kStripBytes = 144;
// Quadwords after the header: 144 / 16 is 9, less the header's own.
constexpr u32 kStripQwc = 8;
constexpr u32 kFrontZ = 0xFFFFFF;
constexpr int kLastBucket = 4095;
constexpr int kBucketShift = 10;
constexpr u64 kRegsCtx1 = 0x42142142142160ull;  // PRIM, TEX0_1, then RGBAQ, ST, XYZF2 x 4
constexpr u64 kRegsCtx2 = 0x42142142142170ull;  // the same with TEX0_2
constexpr u64 kPrimStrip = 0x5C;                // textured Gouraud strip, blended
constexpr u64 kPrimCtx2 = 0x200;
}  // namespace

// The 64-bit sum cannot overflow on four s32 depths. Four corners at 65536 sum to 262144 and give
// bucket 256; a negative sum gives 0.
int EftStrip_Bucket(const IVec4 scr[4]) {
    s64 zsum = 0;
    for (int i = 0; i < 4; i++) zsum += scr[i].z;
    const s64 b = zsum >> kBucketShift;
    return b < 0 ? 0 : b > kLastBucket ? kLastBucket : static_cast<int>(b);
}

u32 EftStrip_Rgba(const Vec4 *color) { return static_cast<u32>(EftPut_Rgbaq(color, kZero)); }

int EftStrip_Put(const IVec4 scr[4], const Vec4 stq[4], const Vec4 *color, int layer, int front, u64 tex0, int bucket) {
    const u32 c = EftStrip_Rgba(color);
    const u32 rgba[4] = {c, c, c, c};
    return EftStrip_PutRgba(scr, stq, rgba, layer, front, tex0, bucket);
}

int EftStrip_PutShaded(const IVec4 scr[4], const Vec4 stq[4], const Vec4 color[4], int layer, int front, u64 tex0,
                       int bucket) {
    const Vec4 *colors[4] = {&color[0], &color[1], &color[2], &color[3]};
    return EftStrip_PutEach(scr, stq, colors, layer, front, tex0, bucket);
}

int EftStrip_PutEach(const IVec4 scr[4], const Vec4 stq[4], const Vec4 *const color[4], int layer, int front, u64 tex0,
                     int bucket) {
    // Ribbons repeat a node's colour on both corners of its edge: equal bits convert alike.
    u32 rgba[4];
    // Only neighbours are compared, so colours A, A, B, B convert twice but A, B, A, B four times.
    // The i > 0 test keeps corner 0 from reading before the array.
    for (int i = 0; i < 4; i++)
        rgba[i] = i > 0 && memcmp(color[i], color[i - 1], sizeof(Vec4)) == 0 ? rgba[i - 1] : EftStrip_Rgba(color[i]);
    return EftStrip_PutRgba(scr, stq, rgba, layer, front, tex0, bucket);
}

int EftStrip_PutRgba(const IVec4 scr[4], const Vec4 stq[4], const u32 rgba[4], int layer, int front, u64 tex0,
                     int bucket) {
    auto *q = static_cast<GsQword *>(EftPut_Take(kStripBytes));
    if (!q) return 0;
    EftPut_Header(q, kStripQwc);
    // Fourteen registers: PRIM, TEX0 and three for each corner, filling seven quadwords.
    q[1].d[0] = Gif_Tag(1, 1, 1, 14);
    q[1].d[1] = layer < 2 ? kRegsCtx1 : kRegsCtx2;
    q[2].d[0] = kPrimStrip | (layer >= 2 ? kPrimCtx2 : 0u);
    q[2].d[1] = tex0;
    u64 *o = q[3].d;
    for (int i = 0; i < 4; i++) {
        // EftPut_Rgbaq's word: the colour bytes below Q's bits.
        o[3 * i] = rgba[i] | static_cast<u64>(stq[i].z.bits) << 32;
        o[3 * i + 1] = EftPut_St(stq[i].x, stq[i].y);
        // XYZF2 comes last for each corner because writing it submits the vertex with the colour
        // and ST set before it.
        o[3 * i + 2] = EftPut_Xyzf(scr[i].x, scr[i].y, front ? kFrontZ : static_cast<u32>(scr[i].z));
    }
    EftPut_Link(q, bucket, layer);
    return 1;
}
