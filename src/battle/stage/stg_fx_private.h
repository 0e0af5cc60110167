// Between the stage screen effects (stg_fx.cpp, stg_scr.cpp, stg_tint.cpp): short names over the
// post effects' GS packet writer and the battle state the effects read.
#pragma once
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stg_fx.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/gfx_post.h"
#include "gfx/gfx_post_put.h"
#include "port/gs/gs_regs.h"

namespace stgfx {
constexpr u32 kDepthBlock = 7168, kWorkBlock = 10752, kWorkPage = 336, kWorkBBlock = 11648, kWorkBPage = 364;
constexpr u64 kTestAlways = 0x30000;  // depth test always, no alpha test
constexpr u64 kPrimSprite = 0x116, kPrimSpriteBlend = 0x156, kPrimStrip = 0x154, kPrimStripGouraud = 0x15C;

using Put = PostPut;
constexpr u64 Uv(u32 u, u32 v) { return Post_Uv(u, v); }
constexpr u64 Xyz(u32 x, u32 y) { return Post_Xyz(x, y); }
constexpr u64 Scissor(u32 x0, u32 x1, u32 y0, u32 y1) { return Post_Scissor(x0, x1, y0, y1); }
constexpr u64 Clamp(u32 minu, u32 maxu, u32 minv, u32 maxv) { return Post_Clamp(minu, maxu, minv, maxv); }
constexpr u64 Frame(u32 page, u32 fbw, u32 fbmsk = 0) { return Post_Frame(page, fbw, fbmsk); }
constexpr u64 Tex32(u32 tbp, u32 tbw, u32 tw, u32 th, u32 tcc, u32 tfx) {
    return Post_Tex32(tbp, tbw, tw, th, tcc, tfx);
}
constexpr u64 Tex24(u32 tbp, u32 tbw, u32 tw, u32 th, u32 tfx) { return Tex32(tbp, tbw, tw, th, 0, tfx) | 1ull << 20; }
constexpr u64 Rgbaq(u32 rgba) { return Post_Rgbaq(rgba); }
// A pixel's place in 12.4 window coordinates.
constexpr u32 ScrX(int x) { return static_cast<u32>((1792 + x) * 16); }
constexpr u32 ScrY(int y) { return static_cast<u32>((1824 + y) * 16); }

inline u32 DrawBlock() { return Post_DrawBlock(); }
inline u64 DrawFrame(u32 fbmsk = 0) { return Frame(Gfx_DrawPage(), 8, fbmsk); }
inline bool Frozen() { return (GfxPost_Neighbours().battleFlags() & kBwPaused) != 0; }
// Opens a DIRECT block with the default environment in front.
inline Put Begin() {
    Put o{Dma_BeginDirect()};
    Gfx_PutDefaultEnv(&o.p);
    return o;
}
inline void Finish(Put &o) { Dma_EndDirect(o.p); }
}  // namespace stgfx
