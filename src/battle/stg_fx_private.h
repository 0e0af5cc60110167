// Between the stage screen effects (stg_fx.cpp, stg_scr.cpp, stg_tint.cpp): the GS packet writer
// of an open DIRECT block and the battle state the effects read.
#pragma once
#include "battle/stg_fx.h"
#include "port/gs_regs.h"
#include "sys/dma.h"
#include "sys/gfx.h"
#include "sys/gfx_post.h"

namespace stgfx {
// A page is 32 blocks, so each work page and block pair names one place: 336 * 32 = 10752. A
// 256x224 picture at 32 bits takes 28 pages, so the second buffer starts right where the first
// ends.
constexpr u32 kDepthBlock = 7168, kWorkBlock = 10752, kWorkPage = 336, kWorkBBlock = 11648, kWorkBPage = 364;
constexpr u64 kFreeze = 1ull << 8;
constexpr u64 kTestAlways = 0x30000;  // depth test always, no alpha test
constexpr u64 kPrimSprite = 0x116, kPrimSpriteBlend = 0x156, kPrimStrip = 0x154, kPrimStripGouraud = 0x15C;

// A write cursor over the open block. Pass it by reference: Finish closes the block at p, so
// writes through a copy would be lost.
struct Put {
    GsQword *p;
    GsQword *tag = nullptr;
    u32 count = 0;

    void Q(u64 lo, u64 hi) {
        p->d[0] = lo;
        p->d[1] = hi;
        p++;
    }
    void Tag(u32 nloop, u32 flg, u32 nreg, u64 regs) { Q(Gif_Tag(nloop, 1, flg, nreg), regs); }
    // Reserves the tag's quadword; End fills in its loop count once the writes are known. Between
    // the two use W alone, since Q and Tag aren't counted.
    void Ad() {
        tag = p;
        count = 0;
        Q(0, kGifAd);
    }
    void W(u32 reg, u64 value) {
        Q(value, reg);
        count++;
    }
    void End() { tag->d[0] = Gif_Tag(count, 1, 0, 1); }
};

constexpr u64 Uv(u32 u, u32 v) { return (u & 0x3FFF) | static_cast<u64>(v & 0x3FFF) << 16; }
constexpr u64 Xyz(u32 x, u32 y) { return (x & 0xFFFF) | static_cast<u64>(y & 0xFFFF) << 16; }
constexpr u64 Scissor(u32 x0, u32 x1, u32 y0, u32 y1) {
    return x0 | static_cast<u64>(x1) << 16 | static_cast<u64>(y0) << 32 | static_cast<u64>(y1) << 48;
}
constexpr u64 Clamp(u32 minu, u32 maxu, u32 minv, u32 maxv) {
    // The two 2s select region clamp for U and V, which makes the limits inclusive texel bounds.
    return 2 | 2 << 2 | static_cast<u64>(minu) << 4 | static_cast<u64>(maxu) << 14 | static_cast<u64>(minv) << 24 |
           static_cast<u64>(maxv) << 34;
}
constexpr u64 Frame(u32 page, u32 fbw, u32 fbmsk = 0) {
    return page | static_cast<u64>(fbw) << 16 | static_cast<u64>(fbmsk) << 32;
}
constexpr u64 Tex32(u32 tbp, u32 tbw, u32 tw, u32 th, u32 tcc, u32 tfx) {
    return tbp | static_cast<u64>(tbw) << 14 | static_cast<u64>(tw) << 26 | static_cast<u64>(th) << 30 |
           static_cast<u64>(tcc) << 34 | static_cast<u64>(tfx) << 35;
}
constexpr u64 Tex24(u32 tbp, u32 tbw, u32 tw, u32 th, u32 tfx) { return Tex32(tbp, tbw, tw, th, 0, tfx) | 1ull << 20; }
// The upper half is 1.0 as a float, for Q.
constexpr u64 Rgbaq(u32 rgba) { return rgba | 0x3F80000000000000ull; }
// A pixel's place in 12.4 window coordinates.
constexpr u32 ScrX(int x) { return static_cast<u32>((1792 + x) * 16); }
constexpr u32 ScrY(int y) { return static_cast<u32>((1824 + y) * 16); }

inline u32 DrawBlock() { return Gfx_DrawPage() * 32; }
inline u64 DrawFrame(u32 fbmsk = 0) { return Frame(Gfx_DrawPage(), 8, fbmsk); }
inline bool Frozen() { return (GfxPost_Neighbours().battleFlags() & kFreeze) != 0; }
// Opens a DIRECT block with the default environment in front.
inline Put Begin() {
    Put o{Dma_BeginDirect()};
    // Takes the cursor's address, so later writes follow the environment.
    Gfx_PutDefaultEnv(&o.p);
    return o;
}
inline void Finish(Put &o) { Dma_EndDirect(o.p); }
}  // namespace stgfx
