// Underwater distortion.
#include "gfx/gfx_water.h"

#include <cstring>

#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "gfx/gfx_post.h"
#include "gfx/gfx_post_put.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"

// Zero until GfxWater_Init gets its block and again after GfxWater_Term. Work() turns that zero
// into null, so the functions below test one pointer before touching the views.
GAddr gGfxWater;

namespace {
constexpr f32 kSpeed1 = F32(0x3D75C28F);  // 0.06
constexpr f32 kSpeed2 = F32(0x3D23D70A);  // 0.04
constexpr u32 kColor = 0x80805C5C;
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kRippleFreq = F32(0x3E4CCCCC);  // 0.2 radians per texel from a wave's centre
// The two waves are centred at a fifth and four fifths of the screen.
constexpr f32 kWaveACentre = F32(0x3E4CCCCC);
constexpr f32 kWaveBCentre = F32(0x3F4CCCCC);
constexpr f32 kWaveSpan = F32(0x43600000);
// Peak push of one wave in texels: 3 * 16 = 48 units of 12.4. Two waves together can move a
// coordinate by at most about 6 texels on each axis.
constexpr f32 kWaveStrength = F32(0x40400000);
constexpr f32 kSubTexel = F32(0x41800000);  // 16: the offsets are 12.4 fixed point

GfxWaterWork *Work() { return gGfxWater ? Port_Ptr<GfxWaterWork>(gGfxWater) : nullptr; }

// Leaves the phases alone, so GfxWater_Reset restores speeds and colour without making the waves
// jump. GfxWater_Init gets its zero phases from the memset.
void Defaults(GfxWaterView &v) {
    v.speed1 = kSpeed1;
    v.speed2 = kSpeed2;
    v.color = kColor;
}

// The push of one wave centred at (cx, cy) on texel (tx, ty), 12.4.
void Wave(int tx, int ty, f32 cx, f32 cy, f32 phase, int *du, int *dv) {
    f32 dx = f32::fromInt(tx) - cx, dy = f32::fromInt(ty) - cy;
    // The division by d below needs a distance above zero. The grid passes whole texels, while the
    // centres fall between them, for example near (102.4, 44.8) at full width.
    f32 d = Port_sqrtf(dy * dy + dx * dx);
    f32 c = Port_cosf(kRippleFreq * d + phase);
    *du = (((dx / d) * c * kWaveStrength) * kSubTexel).toInt();
    *dv = (((dy / d) * c * kWaveStrength) * kSubTexel).toInt();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// One subtraction of a full turn is enough because the speeds are small: 3.12 + 0.06 = 3.18 passes
// pi and becomes about -3.10, which has the same cosine.
f32 Advance(f32 phase, f32 speed) {
    phase += speed;
    if (phase > kMathfPi) phase -= kTwoPi;
    return phase;
}
}  // namespace

void GfxWater_Init() {
    gGfxWater = Heap_Alloc(sizeof(GfxWaterWork), 32, 0, 0);
    GfxWaterWork *w = Work();
    if (!w) return;
    memset(w, 0, sizeof *w);
    for (GfxWaterView &v : w->view) Defaults(v);
}

void GfxWater_Reset() {
    if (GfxWaterWork *w = Work())
        for (GfxWaterView &v : w->view) Defaults(v);
}

void GfxWater_SetColor(int view, int r, int g, int b, int a) {
    GfxWaterWork *w = Work();
    if (!w || view < 0 || view > 1) return;
    // Red goes in the low byte and alpha in the top one. The parts are not masked, so each must
    // lie in 0 to 255 or it spills into its neighbours.
    w->view[view].color = static_cast<u32>(r) | static_cast<u32>(g) << 8 | static_cast<u32>(b) << 16 |
                          static_cast<u32>(a) << 24;
}

void GfxWater_LoadStageColor() {
    GAddr rec = GfxPost_Neighbours().stageList90();
    if (!rec) return;
    const GfxWaterStage *s = Port_Ptr<GfxWaterStage>(rec);
    if (!(s->flags & 1)) return;
    for (int i = 0; i < 2; i++) GfxWater_SetColor(i, s->r, s->g, s->b, s->a);
}

void GfxWater_Draw() {
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    if (!n.camExists()) return;
    f32 level, y;
    // Without an active split there is one full-width pass with the camera asked for as -1.
    // Otherwise each half is tested against its own camera, so one half may be distorted while the
    // other is not.
    if (!n.splitScreen() || n.demoCam() || !n.curSplit()) {
        if (n.waterLevel(&level) && GfxPost_CameraY(-1, &y) && level < y) GfxWater_DrawView(0, 0);
        return;
    }
    for (int i = 0; i < 2; i++)
        if (n.waterLevel(&level) && GfxPost_CameraY(i, &y) && level < y) GfxWater_DrawView(1, i);
}

void GfxWater_Grid(GfxWaterVertex *out, int split, int view, f32 phase1, f32 phase2) {
    const int w = split ? 256 : 512, x0 = split && view == 1 ? 256 : 0, cols = split ? 5 : 10;
    const f32 fw = f32::fromInt(w);
    const f32 ax = kWaveACentre * fw, bx = kWaveBCentre * fw;
    // Screen positions stay on a regular lattice and only the texture coordinates are pushed.
    // Integer division places the texel rows at 0, 44, 89, 134, 179 and 224.
    for (int r = 0; r < 6; r++) {
        int ty = r * 224 / 5, y = r * 448 / 5;
        for (int k = 0; k < cols; k++) {
            int tx = k * w / (cols - 1);
            GfxWaterVertex &v = out[r * cols + k];
            v.x = (static_cast<int>(kGfxWindowX) + x0 + tx) * 16;
            v.y = (static_cast<int>(kGfxWindowY) + y) * 16;
            v.tx = tx;
            v.ty = ty;
            v.u = 16 * tx;
            v.v = 16 * ty;
            // The top row keeps the plain coordinates set above, so the picture's upper edge
            // stands still.
            if (r == 0) continue;
            int duA, dvA, duB, dvB;
            Wave(tx, ty, ax, kWaveACentre * kWaveSpan, phase1, &duA, &dvA);
            Wave(tx, ty, bx, kWaveBCentre * kWaveSpan, phase2, &duB, &dvB);
            // Keeps the sample inside the half-height copy, whose far edges are w and 224 texels
            // (224 * 16 = 3584).
            v.u = Clamp(16 * tx + duA + duB, 0, 16 * w);
            v.v = Clamp(16 * ty + dvA + dvB, 0, 3584);
        }
    }
}

void GfxWater_DrawView(int split, int view) {
    GfxWaterWork *w = Work();
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    if (!w || view < 0 || view > 1) return;
    u64 flags = n.battleFlags();
    GAddr rec = n.stageList90();
    if ((flags & kBwStageLoad) || !rec || !(Port_Ptr<GfxWaterStage>(rec)->flags & 1)) return;
    GfxWaterView &wv = w->view[view];
    // A pause freezes the phases but the picture is still drawn distorted.
    if (!(flags & kBwPaused)) {
        wv.phase1 = Advance(wv.phase1, wv.speed1);
        wv.phase2 = Advance(wv.phase2, wv.speed2);
    }
    const u32 width = split ? 256 : 512, x0 = split && view == 1 ? 256 : 0;
    const int cols = split ? 5 : 10;
    GfxWaterVertex grid[60];
    GfxWater_Grid(grid, split, view, wv.phase1, wv.phase2);

    Gfx_AddDefaultEnv();
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsTex1_1, 0x60);
    o.W(kGsTex0_1, Post_Tex32(Post_DrawBlock(), 8, 9, 9, 0, 0));
    o.W(kGsFrame_1, Post_Frame(kPostW1Page, 8));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsScissor_1, Post_Scissor(0, width - 1, 0, 223));
    o.W(kGsClamp_1, Post_Clamp(x0, x0 + width, 0, 448));
    o.W(kGsAlpha_1, kAlphaBlend);
    o.End();
    o.Ad();
    o.W(kGsPrim, 0x116);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    // The view's picture at half height into W1.
    u32 strips = width / 32;
    // The copy is cut into strips 32 texels wide, 16 for the full width or 8 for a half. Each
    // squeezes 448 lines into 224.
    o.Tag(strips, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < strips; i++)
        Post_UvSprite(o, (x0 + 32 * i) * 16, 0, kGfxOffsetX + i * 512, kGfxOffsetY, (x0 + 32 * i + 32) * 16, 448 * 16,
                      kGfxOffsetX + i * 512 + 512, kGfxOffsetY + 224 * 16);
    o.Ad();
    // W1 now becomes the texture and the draw buffer the target. The copy starts at W1's left edge
    // for either view, so x0 applies to the scissor but not to the clamp.
    o.W(kGsTex0_1, Post_Tex32(kPostW1Block, 8, 9, 9, 0, 0));
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.W(kGsScissor_1, Post_Scissor(x0, x0 + width - 1, 0, 447));
    o.W(kGsClamp_1, Post_Clamp(0, width, 0, 224));
    o.End();
    for (int r = 0; r < 5; r++) {
        o.Tag(1, 0, 1, 2, 0x10);
        // 0x114 selects a textured triangle strip, so each Post_UvSprite call below supplies an
        // upper and a lower vertex, not a sprite. Ten columns give 18 triangles per row.
        o.Q(0x114, wv.color);
        o.Tag(static_cast<u32>(cols), 0, 1, 4, 0x5353);
        for (int k = 0; k < cols; k++) {
            const GfxWaterVertex &a = grid[r * cols + k], &b = grid[(r + 1) * cols + k];
            Post_UvSprite(o, static_cast<u32>(a.u), static_cast<u32>(a.v), static_cast<u32>(a.x), static_cast<u32>(a.y),
                          static_cast<u32>(b.u), static_cast<u32>(b.v), static_cast<u32>(b.x), static_cast<u32>(b.y));
        }
    }
    o.Ad();
    o.W(kGsZbuf_1, kZbufOn);
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    o.End();
    Dma_EndDirect(o.p);
}

void GfxWater_Term() {
    if (!gGfxWater) return;
    Heap_Free(gGfxWater);
    gGfxWater = 0;
}
