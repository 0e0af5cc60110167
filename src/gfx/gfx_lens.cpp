// Lens flares.
#include "gfx/gfx_lens.h"

#include <cstring>

#include "gfx/gfx_post.h"
#include "gfx/gfx_post_put.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws up to eight lens flares that shrink as their life runs out. GfxLens_Start fills a free
// slot of gGfxLens and returns its index for the setters and GfxLens_Stop. GfxLens_Draw uploads
// the flare texture, captures the picture into W1 and sets up both GS contexts; GfxLens_DrawAll
// then ages, projects and culls the slots, and GfxLens_DrawOne draws those left. A flare's shape
// goes into destination alpha through context 2, and the captured picture is then blended through
// context 1 by that alpha.
GfxLensPool gGfxLens;

namespace {
// Corner offsets of the flare (x, y): four sprites meet at point 4; 5 and 6 span the capture.
constexpr s8 kTemplate[7][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}, {-1, -1}, {1, 1}};

bool Valid(int slot) { return slot >= 0 && slot < 8; }

// Neither end inside lo..hi and both on the same side.
bool Misses(s32 a, s32 b, s32 lo, s32 hi) {
    // With 0x7000 to 0x9000, ends at 0x6000 and 0x6800 miss, while 0x6F00 and 0x9100 do not: both
    // are outside, but the span covers the screen. The ends may come in either order.
    bool inA = a >= lo && a <= hi, inB = b >= lo && b <= hi;
    if (inA || inB) return false;
    bool across = (a < lo && b > hi) || (b < lo && a > hi);
    return !across;
}
}  // namespace

void GfxLens_Init() { memset(&gGfxLens, 0, sizeof gGfxLens); }
void GfxLens_Clear() { memset(gGfxLens.lens, 0, sizeof gGfxLens.lens); }
void GfxLens_Stub107758() {}

int GfxLens_Start(const Vec4 *pos, int life, u32 rgba, int blend, f32 size) {
    for (int i = 0; i < 8; i++) {
        GfxLens &l = gGfxLens.lens[i];
        // Life 0 marks a free slot, so life must be above 0; it is also the divisor for the size
        // later on. With all eight slots taken the call returns -1, which the setters and
        // GfxLens_Stop ignore.
        if (l.life != 0) continue;
        l.life = l.lifeMax = life;
        l.rgba = rgba;
        l.blend = blend;
        l.size = size;
        l.pos = *pos;
        return i;
    }
    return -1;
}

void GfxLens_Stop(int slot) {
    if (Valid(slot)) gGfxLens.lens[slot].life = 0;
}
void GfxLens_SetHold(int slot, int hold) {
    if (Valid(slot)) gGfxLens.lens[slot].hold = hold;
}
void GfxLens_SetPos(int slot, const Vec4 *pos) {
    if (Valid(slot)) gGfxLens.lens[slot].pos = *pos;
}

void GfxLens_DrawFull() { GfxLens_Draw(0, 0); }

void GfxLens_Draw(int split, int side) {
    bool any = false;
    for (const GfxLens &l : gGfxLens.lens) any |= l.life != 0;
    // Leaves before the upload and the capture, which are wasted when no slot is live.
    if (!any) return;
    const TexFile *file = gGfxLens.texFile ? Port_Ptr<TexFile>(gGfxLens.texFile) : nullptr;
    const TexEntry *first = file ? TexFile_Entry(file, 0) : nullptr;
    if (file) {
        TexFile_UploadPacked(file, 0x2F00, 0x2E00);
        Dma_AddTexFlush();
    }
    Gfx_AddDefaultEnv();
    PostPut o{Dma_BeginDirect()};
    o.p = GfxLens_PutCapture(o.p, split, side);
    o.Ad();
    o.W(kGsAlpha_1, kAlphaBlendAd);
    // 0x4A selects (0 - 0) * As + Cd, which leaves colour as it is; what context 2 draws therefore
    // shows up in destination alpha alone.
    o.W(kGsAlpha_2, 0x4A);
    o.W(kGsFba_1, 0);
    o.W(kGsFba_2, 0);
    o.W(kGsTest_1, 0x2000C);
    o.W(kGsTest_2, 0x2000C);
    o.W(kGsClamp_1, 5);
    o.W(kGsClamp_2, 5);
    o.W(kGsTex0_1, Post_Tex32(kPostW1Block, 4, 8, 8, 0, 0));
    // The constant puts 0x2F00 in the texture address bits and 0x2E00 in the CLUT address bits
    // (from bit 37). They must match the two addresses given to TexFile_UploadPacked.
    o.W(kGsTex0_2, (first ? first->tex0 : 0) | 0x5C00400002F00ull);
    o.End();
    Dma_EndDirect(o.p);
    Mtx44 w2v;
    // With no view to project through, nothing is drawn and no life is used up.
    if (GfxPost_Neighbours().world2view2(-1, &w2v)) GfxLens_DrawAll(&w2v, split, side);
}

GsQword *GfxLens_PutCapture(GsQword *packet, int split, int side) {
    PostPut o{packet};
    const u32 w1 = 0x7800;
    o.Ad();
    o.W(kGsColclamp, 1);
    o.W(kGsFba_1, 0);
    o.W(kGsFba_2, 0);
    o.W(kGsFrame_1, Post_Frame(kPostW1Page, 4));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(w1, w1));
    o.W(kGsScissor_1, Post_Scissor(0, 255, 0, 255));
    o.W(kGsClamp_1, Post_Clamp(0, 511, 0, 447));
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTex1_1, 0x60);
    o.W(kGsTest_1, 0x20000);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, Post_Rgbaq(0x80000000u));
    o.W(kGsXyz2, Post_Xyz(w1, w1));
    o.W(kGsXyz2, Post_Xyz(w1 + 4096, w1 + 4096));
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(Post_DrawBlock(), 8, 9, 9, 1, 0) | kPostCld);
    o.W(kGsAlpha_1, kAlphaBlend);
    o.W(kGsTest_1, 0);
    o.W(kGsPrim, 0x116);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    // The picture (or the side's half) squeezed into W1.
    o.Tag(16, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < 16; i++) {
        u32 u0, u1;
        if (split) {
            // A half is 256 columns, so it reaches W1 unscaled in width: side 1, strip 2 covers
            // columns 288 to 304. Side has to be 0 or 1.
            u0 = 256 * static_cast<u32>(side) + 16 * i;
            u1 = u0 + 16;
        } else {
            u0 = 32 * i;
            // The last strip runs from 480 to 511, ending on the last column instead of one past
            // it.
            u1 = i == 15 ? 511 : u0 + 32;
        }
        Post_UvSprite(o, u0 * 16, 0, w1 + i * 256, w1, u1 * 16, 448 * 16, w1 + i * 256 + 256, w1 + 4096);
    }
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    if (!split)
        o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    else
        o.W(kGsScissor_1, side ? Post_Scissor(256, 511, 0, 447) : Post_Scissor(0, 256, 0, 447));
    o.W(kGsTest_1, 0x70000);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsClamp_1, 0);
    o.End();
    // Returns the new write position, as the caller goes on in the same packet.
    return o.p;
}

void GfxLens_DrawAll(const Mtx44 *w2v, int split, int side) {
    if (!w2v) return;
    Mtx44 screen;
    Vu0Screen_StoreMtx(&screen);
    for (GfxLens &l : gGfxLens.lens) {
        if (l.life == 0) continue;
        // Lives fall per call, not per frame, and before any culling, so a flare that is off
        // screen ages too. A slot on hold keeps its life and size.
        if (!l.hold) l.life -= 1;
        f32 k = l.size * (f32::fromInt(l.life) / f32::fromInt(l.lifeMax));
        // The capture shrinks half as fast as the flare: with size 8 and half the life left, k is
        // 4 and midSize is 6. At life 0 the flare has no extent and the slot is free from the next
        // call on.
        f32 midSize = l.size * kHalf + k * kHalf;
        IVec4 pts[7];
        for (int i = 0; i < 7; i++) {
            f32 s = i < 5 ? k : midSize;
            Vec4 t{f32::fromInt(kTemplate[i][0]) * s, f32::fromInt(kTemplate[i][1]) * s, kZero, kZero};
            // R x t with R the transpose of world2view2: view offsets back into the world.
            Vec4 wpos;
            for (int r = 0; r < 3; r++)
                wpos[r] = l.pos[r] + ((w2v->m[r][0] * t.x + w2v->m[r][1] * t.y) + w2v->m[r][2] * t.z);
            wpos.w = kOne;
            Vec4 h, d;
            Mtx_MulVec4(&h, &screen, &wpos);
            d = Vec4{h.x / h.w, h.y / h.w, h.z / h.w, kOne};
            // The points become 12.4 window coordinates, the form that the bounds below and XYZ2
            // both use.
            Vec4_ToFixed4(&pts[i], &d);
        }
        // The centre stands for the whole flare: if it is not in front of the viewer, the flare is
        // skipped.
        if (pts[4].z <= 0) continue;
        // Points 0 and 3 are opposite corners of a square facing the view, so they are enough to
        // bound it.
        if (Misses(pts[0].x, pts[3].x, 0x7000, 0x9000) || Misses(pts[0].y, pts[3].y, 0x7200, 0x8E00)) continue;
        GfxLens_DrawOne(pts, split, side, l.rgba, l.blend);
    }
}

void GfxLens_DrawOne(const IVec4 *pt, int split, int side, u32 rgba, int blend) {
    // Resets ALPHA_1, TEST_1 and CLAMP_1, but not TEX0_1 or the context 2 registers; the drawing
    // below relies on those as GfxLens_Draw left them.
    Gfx_AddDefaultEnv();
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    // These modes weigh by destination alpha, which the sprites below fill with the flare's shape;
    // values other than 1 and 2 get the plain blend.
    o.W(kGsAlpha_1, blend == 2 ? kAlphaSubAd : blend == 1 ? kAlphaAddAd : kAlphaBlendAd);
    // The whole screen's destination alpha to 0 through context 2.
    o.W(kGsPrim, 0x246);
    o.W(kGsRgbaq, Post_Rgbaq(0));
    o.W(kGsXyz2, Post_Xyz(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsXyz2, Post_Xyz(kGfxOffsetX + 512 * 16, kGfxOffsetY + 448 * 16));
    for (int i = 0; i < 4; i++) {
        // Each sprite runs from an outer corner to the centre with the same texture coordinates,
        // so one quarter image is mirrored into four quadrants.
        o.W(kGsPrim, 0x356);
        o.W(kGsRgbaq, Post_Rgbaq(0x20808080u));
        o.W(kGsUv, Post_Uv(0, 0));
        o.W(kGsXyz2, Post_Xyz(static_cast<u32>(pt[i].x), static_cast<u32>(pt[i].y)));
        o.W(kGsUv, Post_Uv(255 * 16, 255 * 16));
        o.W(kGsXyz2, Post_Xyz(static_cast<u32>(pt[4].x), static_cast<u32>(pt[4].y)));
    }
    // The captured picture under the flare: S and T from the screen positions.
    o.W(kGsPrim, 0x56);
    o.W(kGsRgbaq, Post_Rgbaq(rgba));
    for (int i = 5; i < 7; i++) {
        f32 s = f32::fromInt(pt[i].x - static_cast<s32>(kGfxOffsetX)) / F32(0x45000000);  // / (512 x 16)
        f32 t = f32::fromInt(pt[i].y - static_cast<s32>(kGfxOffsetY)) / F32(0x44E00000);  // / (448 x 16)
        if (split) {
            s = s + s;
            if (side) s -= kOne;
        }
        o.W(kGsSt, static_cast<u64>(s.bits) | static_cast<u64>(t.bits) << 32);
        o.W(kGsXyz2, Post_Xyz(static_cast<u32>(pt[i].x), static_cast<u32>(pt[i].y)));
    }
    o.End();
    Dma_EndDirect(o.p);
}
