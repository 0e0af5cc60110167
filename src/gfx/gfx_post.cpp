// Post effects' shared passes over the picture, the Z-buffer marks and the work areas.
#include "gfx/gfx_post.h"

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/gfx_post_put.h"

namespace {
// Full-screen passes and register packets that the post effects are built from. The passes open a
// direct packet, write the context 1 registers, send the screen as 16 strips of 32 pixels and
// close the packet. Many leave registers changed, such as the frame or the window offset, so an
// effect chains them and then restores the screen with GfxPost_AddScreenFrame or the default
// environment. The end of the file holds a table of functions through which the effects ask about
// battle, camera and stage, and which a test can replace.
constexpr u32 kX0 = kGfxOffsetX, kY0 = kGfxOffsetY;
constexpr u32 kScreenH16 = 448 * 16;

// The 16 full-screen strips, textured from the same columns of a 512 x 448 texture; `half`
// samples at texel centres; rows run from y0 to y1 (12.4).
void PutStrips(PostPut &o, bool half, u32 z, u32 y0 = kY0, u32 y1 = kY0 + kScreenH16) {
    o.Tag(16, 1, 1, 4, 0x5353);
    u32 h = half ? 8 : 0;
    for (u32 i = 0; i < 16; i++)
        Post_UvSprite(o, i * 512 + h, h, kX0 + i * 512, y0, i * 512 + 512 + h, kScreenH16 + h, kX0 + i * 512 + 512, y1,
                      z);
}

void PutPlainStrips(PostPut &o) {
    o.Tag(16, 1, 1, 2, 0x55);
    for (u32 i = 0; i < 16; i++)
        o.Q(Post_Xyz(kX0 + i * 512, kY0), Post_Xyz(kX0 + i * 512 + 512, kY0 + kScreenH16));
}

// One or two A+D writes as their own DMA packet.
void AddRegs(u32 reg0, u64 v0, u32 reg1, u64 v1, int n) {
    GsQword q[4] = {};
    // The DMA count covers the GIF tag and n writes but not this quadword itself, hence n + 1 here
    // and n + 2 quadwords queued below. With n = 1, q[3] is filled but not sent.
    q[0].d[0] = Dma_Tag(kDmaTagCnt, static_cast<u32>(n + 1), 0);
    q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | static_cast<u32>(n + 1));
    q[1].d[0] = Gif_Tag(static_cast<u32>(n), 1, 0, 1);
    q[1].d[1] = kGifAd;
    q[2].d[0] = v0;
    q[2].d[1] = reg0;
    q[3].d[0] = v1;
    q[3].d[1] = reg1;
    Dma_AddData(q, 16 * (n + 2));
}
}  // namespace

// GfxPost_ClutPos gives the place where entry i is stored, so callers must come through here
// instead of indexing the table directly. The mask wraps i: 256 lands on entry 0.
void GfxPost_ClutSet(u32 *clut, int i, u32 rgba) { clut[GfxPost_ClutPos(i & 0xFF)] = rgba; }

u32 *GfxPost_Clut(GfxPostClut *work) { return Port_Ptr<u32>(work->clut); }

void GfxPost_UploadClut(GfxPostClut *work) {
    Dma_AddData(work->ref, 16);
    // Without the flush, the GS could go on using texels cached from before the upload.
    Dma_AddTexFlush();
}

void GfxPostQuad_Set(GfxPostQuad *q, int baseX, int baseY, int u0, int v0, int u1, int v1, int dx, int dy, int w, int h,
                     int halfTexel) {
    // Values are 12.4 fixed point, so 8 is half a texel and moves the samples to texel centres.
    int add = halfTexel ? 8 : 0;
    q->u0 = u0 * 16 + add;
    q->v0 = v0 * 16 + add;
    q->u1 = u1 * 16 + add;
    q->v1 = static_cast<u16>(v1) * 16 + add;
    q->dx = dx * 16;
    q->dy = dy * 16;
    q->w = w * 16;
    q->h = h * 16;
    // Corners are absolute, while dx, dy, w and h above stay relative. With baseX 1792, dx 10 and
    // w 64, x0 is 16 * 1802 = 28832 and x1 is 16 * 1866 = 29856.
    q->x0 = 16 * (baseX + dx);
    q->y0 = 16 * (baseY + dy);
    q->x1 = 16 * (baseX + dx + w);
    q->y1 = 16 * (baseY + dy + h);
    GfxPostQuad_SetColor(q, 128, 128, 128, 128);
}

void GfxPostQuad_SetColor(GfxPostQuad *q, int r, int g, int b, int a) {
    q->r = r;
    q->g = g;
    q->b = b;
    q->a = a;
}

void GfxPost_DrawDepthClut(int mode, u32 tbp, u32 cbp, u64 alpha) {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    // Mode 0 passes on any depth. Otherwise the test is strictly greater, so the strips, drawn at
    // Z 0xFFA8, cover just the pixels whose stored Z is lower.
    o.W(kGsTest_1, mode ? 0x70000 : 0x30000);
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTexflush, 0);
    o.W(kGsTexa, 0x8000000000ull);
    o.W(kGsTex1_1, 0);
    o.W(kGsTex0_1, GfxPost_T8H(tbp, cbp));
    o.W(kGsPrim, 0x156);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    PutStrips(o, true, mode ? 0xFFA8 : 0);
    Dma_EndDirect(o.p);
}

void GfxPost_DrawDepthClutAt(int bilinear, u32 tbp, u32 cbp, u64 alpha, int dx, int dy) {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsTest_1, 0x30000);
    // Turns clamping off, so blended colours wrap at 8 bits. Neither this nor the moved window
    // offset is put back here.
    o.W(kGsColclamp, 0);
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTexflush, 0);
    o.W(kGsTexa, 0x8000);
    // dx and dy are in sixteenths of a pixel and move the offset, not the strips, so the image
    // goes the other way: dx = 16 shifts it one pixel left.
    o.W(kGsXyoffset_1, Post_Xyoffset(kX0 + static_cast<u32>(dx), kY0 + static_cast<u32>(dy)));
    o.W(kGsTex1_1, bilinear ? 0x60 : 0);
    o.W(kGsTex0_1, GfxPost_T8H(tbp, cbp));
    o.W(kGsPrim, 0x156);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    PutStrips(o, bilinear != 0, 0);
    Dma_EndDirect(o.p);
}

void GfxPost_CopyAlphaToDepth() {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    // Treats the Z buffer at page 0xE0 as a 32-bit colour buffer and masks the low 24 bits: the
    // picture's alpha lands in the top byte of each word, which 24-bit Z does not use.
    o.W(kGsFrame_1, 0x00FFFFFF000800E0ull);
    // Must be off, since the frame and the Z buffer are the same memory during this pass.
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsAlpha_1, 0x8000000044ull);
    o.W(kGsTex1_1, 0);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_DrawBlock() | 0xE64020000ull);
    o.W(kGsPrim, 0x156);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    PutStrips(o, true, 0);
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.End();
    Dma_EndDirect(o.p);
}

void GfxPost_ShiftHighWord(u32 fbp, u32 tbp, int h) {
    u32 rows = static_cast<u32>(h);
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    // The mask covers 32-bit colour positions even for a 16-bit frame: 0x3FFF blocks the 5 red
    // bits and the low 3 green bits, the low byte of each 16-bit pixel, so just the high byte is
    // written.
    o.W(kGsFrame_1, fbp | 0x2080000ull | 0x3FFFull << 32);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, rows - 1));
    o.W(kGsTexflush, 0);
    o.W(kGsTexa, 0x8000000000ull);
    o.W(kGsTex1_1, 0);
    o.W(kGsTex0_1, tbp | 0x2B220000ull | 0xE80000000ull);
    o.W(kGsPrim, 0x116);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.W(kGsFba_1, 0);
    // Half a pixel more than kY0, which makes row 0 sample at V 0.5, the centre of its texel.
    o.W(kGsXyoffset_1, Post_Xyoffset(kX0, 0x7208));
    o.End();
    // Every other 8-column group of the source, moved right by 8.
    o.Tag(64, 1, 1, 2, 0x53);
    // Seen as 16-bit pixels, a block of 32-bit words has its low halves in columns 0 to 7 and its
    // high halves in 8 to 15. Moving 8 right, as in columns 16 to 23 onto 24 to 31 for k = 1,
    // copies low halves over high ones.
    for (u32 k = 0; k < 32; k++) {
        o.Q(Post_Uv(k * 256, 0), Post_Xyz(kX0 + k * 256 + 128, kY0));
        o.Q(Post_Uv(k * 256 + 128, rows * 16), Post_Xyz(kX0 + k * 256 + 256, kY0 + rows * 16));
    }
    o.Ad();
    // Scissor and offset are restored, but FRAME_1 still points at fbp with its mask, so the
    // caller has to set the next target.
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    o.W(kGsXyoffset_1, Post_Xyoffset(kX0, kY0));
    o.End();
    Dma_EndDirect(o.p);
}

namespace {
void DrawTex16(u32 tbp, u64 alpha, u64 test, u64 texa, u64 tex1) {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsTest_1, test);
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTexflush, 0);
    o.W(kGsTexa, texa);
    o.W(kGsTex1_1, tex1);
    o.W(kGsTex0_1, tbp | 0xE64220000ull);
    o.W(kGsPrim, 0x156);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    // One row higher: rows -1 .. 447.
    PutStrips(o, true, 0, kY0 - 16, kY0 + kScreenH16 - 16);
    Dma_EndDirect(o.p);
}
}  // namespace

// Both TEXA alphas are 0x80, so the texel's own alpha bit makes no difference and the whole image
// is drawn.
void GfxPost_DrawTex16(u32 tbp, u64 alpha) { DrawTex16(tbp, alpha, 0x30000, 0x8000000080ull, 0); }

// The alpha test drops texels whose alpha is 0. Those with the alpha bit set get 0 from TEXA, and
// so do black ones with it clear; the rest are drawn with alpha ta0.
void GfxPost_DrawTex16Texa(u32 tbp, u64 alpha, u32 ta0) { DrawTex16(tbp, alpha, 0x3000F, ta0 | 0x8000u, 0x60); }

void GfxPost_DrawTintRect(u64 alpha, const Vec4 *color) {
    Gfx_AddDefaultEnv();
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    // Components are whole numbers from 0 to 255, not 0 to 1; the mask wraps larger ones, so 256
    // becomes 0.
    u32 rgba = (color->x.toUint() & 0xFF) | (color->y.toUint() & 0xFF) << 8 | (color->z.toUint() & 0xFF) << 16 |
               (color->w.toUint() & 0xFF) << 24;
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, Post_Rgbaq(rgba));
    o.End();
    PutPlainStrips(o);
    Dma_EndDirect(o.p);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 0);
}

void GfxPost_FillBlend(u64 alpha, u64 rgbaq) {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsColclamp, 1);
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, rgbaq);
    o.End();
    PutPlainStrips(o);
    Dma_EndDirect(o.p);
}

void GfxPost_ClearWork(u32 fbp, u32 fbmsk) {
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsFrame_1, fbp | 0x2080000ull);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(kX0, kY0));
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, 0x3F80000000000000ull);
    o.End();
    PutPlainStrips(o);
    o.Ad();
    // The clear ran unmasked; from here on the work area stays the target, with the caller's mask
    // applied to whatever is drawn next.
    o.W(kGsFrame_1, fbp | 0x2080000ull | static_cast<u64>(fbmsk) << 32);
    o.End();
    Dma_EndDirect(o.p);
}

void GfxPost_DrawTexRect(u64 tex0, int x, int y, int w, int h, int fullHeight) {
    GfxPostQuad q;
    u32 tw = 1u << ((tex0 >> 26) & 0xF);
    // TEX0 stores sizes as powers of two, so 9 means 512. A 448-row picture has no such size, and
    // fullHeight sets its real height to keep the rows below it out.
    u32 th = fullHeight ? 448 : 1u << ((tex0 >> 30) & 0xF);
    GfxPostQuad_Set(&q, static_cast<int>(kGfxWindowX), static_cast<int>(kGfxWindowY), 0, 0, static_cast<int>(tw),
                    static_cast<int>(th), x, y, w, h, 0);
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x156);
    o.W(kGsTex1_1, 0);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, tex0);
    o.End();
    o.Tag(2, 1, 1, 2, 0x53);
    o.Q(Post_Uv(static_cast<u32>(q.u0), static_cast<u32>(q.v0)), Post_Xyz(static_cast<u32>(q.x0), static_cast<u32>(q.y0)));
    o.Q(Post_Uv(static_cast<u32>(q.u1), static_cast<u32>(q.v1)), Post_Xyz(static_cast<u32>(q.x1), static_cast<u32>(q.y1)));
    o.Ad();
    // Puts back the greater-or-equal Z test of the default environment; the other registers
    // written above stay changed.
    o.W(kGsTest_1, 0x50000);
    o.End();
    Dma_EndDirect(o.p);
}

void GfxPost_AddFrame16(u32 fbp, u32 fbmsk) {
    AddRegs(kGsFrame_1, fbp | 0x2080000ull | static_cast<u64>(fbmsk) << 32, 0, 0, 1);
}

void GfxPost_AddXyOffset(u32 x, u32 y) { AddRegs(kGsXyoffset_1, Post_Xyoffset(x, y), 0, 0, 1); }

void GfxPost_AddScreenFrame() {
    // Undoes a work target: the frame goes back to the current drawing buffer, unmasked by any
    // earlier fbmsk, and the window offset to the screen's corner.
    AddRegs(kGsFrame_1, Gfx_DrawFrameReg(), kGsXyoffset_1, Post_Xyoffset(kX0, kY0), 2);
}

void GfxPost_InitNop() {}
void GfxPost_TermNop() {}
void GfxPost_Nop106C70() {}
int GfxPost_Stub106C78() { return 0; }

// Neighbours -----------------------------------------------------------------------------------

#include "battle/camera/btl_cam.h"
#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "vu0/vu0.h"

namespace {
// The post effects only ask whether the cut-scene camera is in use: DemoCam_IsActive would reset a
// camera whose stop is pending in the middle of the drawing.
const GfxPostNeighbours kRealNeighbours = {
    Battle_IsSplitScreen, Battle_WorkFlags,    BtlCam_Exists,      BtlCam_GetWorld2View2,
    BtlCam_GetViewScissor, BtlCam_CurSplit,    DemoCam_IsInUse,    BtlStage_GetList40,
    BtlStage_GetList48,   BtlStage_GetList90,  BtlStage_GetLightVecA, BtlStage_GetWaterLevel,
};
const GfxPostNeighbours *sNeighbours = &kRealNeighbours;
}  // namespace

const GfxPostNeighbours &GfxPost_Neighbours() { return *sNeighbours; }

// Keeps the pointer, not a copy, so the table has to outlive its use; null brings the real
// functions back.
void GfxPost_SetNeighboursForTest(const GfxPostNeighbours *n) { sNeighbours = n ? n : &kRealNeighbours; }

int GfxPost_CameraY(int which, f32 *y) {
    Mtx44 w2v, cam;
    // Returns 0 and leaves *y untouched when there is no view.
    if (!sNeighbours->world2view2(which, &w2v)) return 0;
    // The inverse of a world-to-view matrix is the camera's placement in the world, and row 3 of
    // it is the camera's position.
    Mtx_InverseRT(&cam, &w2v);
    *y = cam.m[3][1];
    return 1;
}
