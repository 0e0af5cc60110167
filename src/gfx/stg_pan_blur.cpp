// Stage pan blur.
#include "gfx/stg_pan_blur.h"

#include <cstring>

#include "battle/flow/battle_work_flags.h"
#include "gfx/gfx_post_put.h"
#include "maths/levels.h"
#include "port/gs/gpu_services.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Blurs the stage's picture sideways as the camera moves. StgPanBlur_Draw compares a view's camera
// position with that of its previous update to get a strength and a sideways shift. It then runs a
// depth pass through a 256-entry palette, shrinks the picture into one work area, smears it in a
// second and lays the result back over the view. The state sits in one heap block at this address,
// so StgPanBlur_Init must come before drawing and StgPanBlur_Term after it. While the address is
// 0, drawing does nothing.
GAddr gStgPanBlur;

namespace {
constexpr u32 kWorkBytes = 1792;
constexpr f32 kMaxAlpha = F32(0x42CA0000);  // 101.0
constexpr f32 kLoss = F32(0xBE199999);      // -0.15
constexpr f32 kGain = F32(0x3DCCCCCC);      // 0.1
// In order, these four bit patterns are 2.5, 4.0, 100.0 and 32.0.
constexpr f32 kBlurSlowStep = F32(0x40200000);
constexpr f32 kBlurFastStep = F32(0x40800000);
constexpr f32 kBlurSideScale = F32(0x42C80000);
constexpr f32 kBackLayerAlphaDrop = F32(0x42000000);

StgPanBlurWork *Work() { return gStgPanBlur ? Port_Ptr<StgPanBlurWork>(gStgPanBlur) : nullptr; }

f32 LayerAlpha(f32 a) {
    int v = a.toInt();
    return f32::fromInt(v > 0 ? v : 0);
}
}  // namespace

void StgPanBlur_Init(int cbp) {
    gStgPanBlur = Heap_Alloc(static_cast<int>(kWorkBytes), 32, 0, 0);
    StgPanBlurWork *w = Work();
    if (!w) return;
    memset(w, 0, kWorkBytes);
    GfxClut_InitPacket(&w->tex, cbp);
    StgPanBlur_BuildClut(GfxPost_Clut(&w->tex));
    // The split is read once, here, so a change of layout needs a new Init.
    w->split = GfxPost_Neighbours().splitScreen() != 0;
    for (int i = 0; i < 2; i++) {
        StgPanBlurView &v = w->view[i];
        v.maxAlpha = kMaxAlpha;
        v.index = i;
        v.w = w->split ? 256 : 512;
        v.h = 448;
        v.x = i == 1 && w->split ? 256 : 0;
    }
}

// The alpha falls from 128 at index 0 to 1 at index 255; index 100 gives 128 - 50 = 78.
void StgPanBlur_BuildClut(u32 *clut) {
    for (int i = 0; i < 256; i++)
        GfxPost_ClutSet(clut, i, 0x808080u | static_cast<u32>((128 - i / 2) & 0xFF) << 24);
}

int StgPanBlur_UpdateView(StgPanBlurView *v) {
    v->prev = v->cur;
    Mtx44 w2v;
    // If no matrix is available, cur keeps its value and the frame counts as standing still.
    if (GfxPost_Neighbours().world2view2(v->index, &w2v)) Mtx_InverseRT(&v->cur, &w2v);
    // Row 3 holds the camera's position in the world; clearing its y part leaves only level
    // movement to be measured.
    v->cur.m[3][1] = kZero;
    v->prev.m[3][1] = kZero;
    Vec4 p, q, c, diff;
    Vec3_Normalize(&p, &v->cur.row[3]);
    Vec3_Normalize(&q, &v->prev.row[3]);
    // The y part of this cross product is the sine of the angle between the two positions seen
    // from the world's origin, and its sign gives the direction.
    Vec3_Cross(&c, &q, &p);
    Vec3_Sub(&diff, &v->prev.row[3], &v->cur.row[3]);
    f32 d = Vec3_Length(&diff);
    // Strength rises for d from 1 to below 2.5 and above 4, and falls below 1 and from 2.5 to
    // below 4; at exactly 4 it holds.
    if (d < kOne)
        v->strength += kLoss;
    else if (d < kBlurSlowStep)
        v->strength += kGain;
    else if (d < kBlurFastStep)
        v->strength += kLoss;
    else if (d > kBlurFastStep)
        v->strength += kGain;
    if (v->strength > kOne) v->strength = kOne;
    if (v->strength < kZero) {
        v->strength = kZero;
        return 0;
    }
    f32 side = kBlurSideScale * c.y;
    if (side > kOne) side = kOne;
    if (side < kMinusOne) side = kMinusOne;
    v->side = side;
    // At full strength this is 101, so the layers get 101 and 69. At strength 0.25 it is 25.25,
    // and the second layer's negative alpha becomes 0.
    f32 a = v->maxAlpha * v->strength;
    v->layer[0].ofs = Vec4{side, kZero, kZero, kOne};
    v->layer[0].color = Vec4{kColourFull, kColourFull, kColourFull, LayerAlpha(a)};
    v->layer[1].ofs = Vec4{side + side, kZero, kZero, kOne};
    v->layer[1].color = Vec4{kColourFull, kColourFull, kColourFull, LayerAlpha(a - kBackLayerAlphaDrop)};
    return 1;
}

void StgPanBlur_Draw() {
    StgPanBlurWork *w = Work();
    if (!w) return;
    Gfx_AddDefaultEnv();
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    bool paused = (GfxPost_Neighbours().battleFlags() & kBwPaused) != 0;
    int draw[2] = {1, w->split};
    // While paused, the last strengths and offsets are drawn again, so the blur neither fades nor
    // moves.
    if (!paused) {
        draw[0] = StgPanBlur_UpdateView(&w->view[0]);
        if (w->split)
            draw[1] = StgPanBlur_UpdateView(&w->view[1]);
        else if (!draw[0])
            return;
    }
    // The strengths have been updated by this point, so they keep following the camera while the
    // effect is switched off.
    if (Port_FxOff(32)) return;
    if (w->split && !draw[0] && !draw[1]) return;
    GfxPost_UploadClut(&w->tex);
    Dma_AddFrame(static_cast<int>(Gfx_DrawPage()), 8, 0xFFFFFF);
    GfxPost_DrawDepthClut(0, kPostZBlock, w->tex.cbp, kAlphaBlend);
    StgPanBlur_CopyScreen();
    for (int i = 0; i < 2; i++)
        if (draw[i]) StgPanBlur_DrawView(&w->view[i], w->split);
    StgPanBlur_RestoreEnv();
}

void StgPanBlur_CopyScreen() {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsColclamp, 1);
    o.W(kGsFba_1, 0);
    o.W(kGsFrame_1, Post_Frame(kPostW1Page, 4));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(0x7800, 0x7800));
    o.W(kGsScissor_1, Post_Scissor(0, 255, 0, 255));
    o.W(kGsClamp_1, Post_Clamp(0, 511, 0, 447));
    o.W(kGsTex1_1, 0x60);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(Post_DrawBlock(), 8, 9, 9, 1, 0) | kPostCld);
    o.W(kGsAlpha_1, kAlphaBlend);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsPrim, 0x116);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    o.Tag(16, 1, 1, 4, 0x5353);
    // Sixteen strips halve the width: strip 3 takes texels 96 to 128 to pixels 48 to 64, and 448
    // rows become 256.
    for (u32 i = 0; i < 16; i++)
        Post_UvSprite(o, i * 512, 0, 0x7800 + i * 256, 0x7800, i * 512 + 512, 448 * 16, 0x7800 + i * 256 + 256,
                      0x7800 + 4096);
    Dma_EndDirect(o.p);
}

void StgPanBlur_DrawView(const StgPanBlurView *v, int split) {
    const u32 s = split ? 1 : 0;
    const u32 srcX = v->index == 1 && split ? 128 : 0;
    const u32 base = 0x7C00;
    PostPut o{Dma_BeginDirect()};
    // 1: the small copy into W2 with the strength's alpha.
    o.Ad();
    o.W(kGsFrame_1, Post_Frame(kPostW2Page, 2));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(base, base));
    o.W(kGsScissor_1, Post_Scissor(0, 127, 0, 127));
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW1Block, 4, 8, 8, 1, 0));
    o.W(kGsClamp_1, Post_Clamp(0, 255, 0, 255));
    o.W(kGsPrim, 0x116);
    u32 a = static_cast<u32>((v->maxAlpha * v->strength).toInt()) & 0xFF;
    o.W(kGsRgbaq, Post_Rgbaq(0x808080u | a << 24));
    o.End();
    // Either way the strips fill 128 pixels: eight of 32 texels shrink to 16 pixels each or, when
    // split, four keep their width of 32.
    u32 n = 8 >> s;
    o.Tag(n, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < n; i++)
        Post_UvSprite(o, (srcX + 32 * i) * 16, 0, base + (16 * i << s) * 16, base, (srcX + 32 * i + 32) * 16, 256 * 16,
                      base + (16 * (i + 1) << s) * 16, base + 128 * 16);
    // 2..4: the two shifted layers over it, alpha kept.
    o.Ad();
    o.W(kGsFrame_1, Post_Frame(kPostW2Page, 2, 0xFF000000u));
    o.End();
    for (const StgPanBlurLayer &l : v->layer) {
        int g = l.ofs.x.toInt(), h = l.ofs.y.toInt(), r = l.size.toInt();
        o.Ad();
        o.W(kGsPrim, 0x156);
        o.W(kGsRgbaq, Post_Rgbaq(0x808080u | (l.color.w.toUint() & 0xFF) << 24));
        o.W(kGsUv, Post_Uv(srcX * 16 + 8, 8));
        o.W(kGsXyz2, Post_Xyz(static_cast<u32>(static_cast<int>(base) + (g - r) * 16),
                              static_cast<u32>(static_cast<int>(base) + (h - r) * 16)));
        o.W(kGsUv, Post_Uv((srcX + (256 >> s)) * 16 + 8, 256 * 16 + 8));
        o.W(kGsXyz2, Post_Xyz(static_cast<u32>(static_cast<int>(base) + (g + r + 128) * 16),
                              static_cast<u32>(static_cast<int>(base) + (h + r + 128) * 16)));
        o.End();
    }
    // 5: the blurred copy over the view's part of the picture, by the picture's alpha.
    const u64 tex0 = Post_Tex32(kPostW2Block, 2, 7, 7, 1, 0);
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg() | 0xFF000000ull << 32);
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsScissor_1, Post_Scissor(static_cast<u32>(v->x), static_cast<u32>(v->x + v->w - 1), static_cast<u32>(v->y),
                                   static_cast<u32>(v->y + v->h - 1)));
    o.W(kGsTex0_1, tex0);
    o.W(kGsAlpha_1, kAlphaBlend);
    o.W(kGsTexflush, 0);
    o.W(kGsPrim, 0x156);
    o.End();
    // A width of 512 gives 16 strips with f = 128, which is 8 texels each; 256 gives 8 strips of
    // 16 texels.
    int strips = v->w / 32;
    u32 f = strips > 0 ? 128u * 16 / static_cast<u32>(strips) : 0;
    for (int k = 0; k < strips; k++) {
        u32 x0 = kGfxOffsetX + static_cast<u32>(v->x + 32 * k) * 16;
        o.Tag(1, 1, 1, 8, 0xF4343160ull);
        o.Q(0x156, tex0);
        o.Q(kRgbaqGrey, Post_Uv(8 + static_cast<u32>(k) * f, 8));
        o.Q(Post_Xyz(x0, kGfxOffsetY) | 0xFFull << 56, Post_Uv(8 + static_cast<u32>(k + 1) * f, 2040));
        o.Q(Post_Xyz(x0 + 512, kGfxOffsetY + 448 * 16) | 0xFFull << 56, 0);
    }
    Dma_EndDirect(o.p);
}

// The work passes used their own targets, offsets and scissors; later drawing needs the screen's
// again.
void StgPanBlur_RestoreEnv() {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    o.W(kGsTest_1, 0x70000);
    o.W(kGsZbuf_1, kZbufOn);
    o.W(kGsClamp_1, 0);
    o.End();
    Dma_EndDirect(o.p);
}

void StgPanBlur_Term() {
    Heap_Free(gStgPanBlur);
    gStgPanBlur = 0;
}
