// Writing GS packets into an open DIRECT block, shared by the post effects.
#pragma once
#include "gfx/dma.h"
#include "gfx/gfx.h"

struct PostPut {
    GsQword *p;
    GsQword *tag = nullptr;
    u32 count = 0;

    void Q(u64 lo, u64 hi) {
        p->d[0] = lo;
        p->d[1] = hi;
        p++;
    }
    void Tag(u32 nloop, u32 eop, u32 flg, u32 nreg, u64 regs) { Q(Gif_Tag(nloop, eop, flg, nreg), regs); }
    // An A+D tag whose count is filled in by End.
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

// UV and XYZ2 register data (12.4 coordinates).
constexpr u64 Post_Uv(u32 u, u32 v) { return (u & 0x3FFF) | static_cast<u64>(v & 0x3FFF) << 16; }
constexpr u64 Post_Xyz(u32 x, u32 y, u32 z = 0) {
    return (x & 0xFFFF) | static_cast<u64>(y & 0xFFFF) << 16 | static_cast<u64>(z) << 32;
}
constexpr u64 Post_Xyoffset(u32 x, u32 y) { return x | static_cast<u64>(y) << 32; }
constexpr u64 Post_Scissor(u32 x0, u32 x1, u32 y0, u32 y1) {
    return x0 | static_cast<u64>(x1) << 16 | static_cast<u64>(y0) << 32 | static_cast<u64>(y1) << 48;
}
// Region clamp (WMS = WMT = 2).
constexpr u64 Post_Clamp(u32 minu, u32 maxu, u32 minv, u32 maxv) {
    return 2 | 2 << 2 | static_cast<u64>(minu) << 4 | static_cast<u64>(maxu) << 14 | static_cast<u64>(minv) << 24 |
           static_cast<u64>(maxv) << 34;
}
// FRAME of a 32-bit target.
constexpr u64 Post_Frame(u32 page, u32 fbw, u32 fbmsk = 0) {
    return page | static_cast<u64>(fbw) << 16 | static_cast<u64>(fbmsk) << 32;
}
// TEX0 of a 32-bit texture: base block, width (64-pixel units), log2 sizes, TCC, TFX.
constexpr u64 Post_Tex32(u32 tbp, u32 tbw, u32 tw, u32 th, u32 tcc, u32 tfx) {
    return tbp | static_cast<u64>(tbw) << 14 | static_cast<u64>(tw) << 26 | static_cast<u64>(th) << 30 |
           static_cast<u64>(tcc) << 34 | static_cast<u64>(tfx) << 35;
}
constexpr u64 kPostCld = 1ull << 61;
constexpr u64 Post_Rgbaq(u32 rgba) { return rgba | 0x3F80000000000000ull; }

// The drawing buffer: its texture block and FRAME_1 (width 512, 32-bit).
inline u32 Post_DrawBlock() { return Gfx_DrawPage() * 32; }
// A sprite given by two UV and XYZ2 pairs (REGLIST UV, XYZ2, UV, XYZ2).
inline void Post_UvSprite(PostPut &o, u32 u0, u32 v0, u32 x0, u32 y0, u32 u1, u32 v1, u32 x1, u32 y1, u32 z = 0) {
    o.Q(Post_Uv(u0, v0), Post_Xyz(x0, y0, z));
    o.Q(Post_Uv(u1, v1), Post_Xyz(x1, y1, z));
}
